// Maps larger than the hardware map: records, creation, bounds, conversions, the
// row and column updates behind every drawer call, scrolling and the transmit of
// positions.
#include <stddef.h>

#include "kivMapDrawInternal.h"

#define KIV_SOURCE "src/kivMap"

using namespace kiv::map;

extern "C" {

const char KIVMAP_C[] = "KIV Library 2.5 Map Module";

// In internal RAM: every map function reads it first.
KIV_IWRAM_DATA MapScrollInfo *__kiv_MapScrollInfo = nullptr;

// Unused: every direction allowed, writing on scroll, the visible area kept.
const MapScrollInfo __KIV_INITIALMAPSCROLLINFO = {
    kUnused, {0, 0}, 0, nullptr, 0, {0, 0},
    MAP_FLAGS_SCROLLLEFT | MAP_FLAGS_SCROLLRIGHT | MAP_FLAGS_SCROLLUP | MAP_FLAGS_SCROLLDOWN | MAP_FLAGS_TRANSMITONSCROLL |
        MAP_FLAGS_VISIBLEAREA,
    nullptr, nullptr, {0, 0}, 0, 0, 0, 0, 0,
};
static_assert(MAP_FLAGS_SCROLLLEFT + MAP_FLAGS_SCROLLRIGHT + MAP_FLAGS_SCROLLUP + MAP_FLAGS_SCROLLDOWN +
                  MAP_FLAGS_TRANSMITONSCROLL + MAP_FLAGS_VISIBLEAREA == 0x23E0);

}  // extern "C"

namespace {

KIV_INLINE void UpdateBandRows(MapScrollInfo *m, s32 firstRow, u32 mode) {
    for (s32 i = 0; i < m->UpdateQuantity.Y; ++i) kiv_MapUpdateRow(m, firstRow + i, mode);
}

KIV_INLINE s32 Abs(s32 v) { return v < 0 ? -v : v; }

}  // namespace

extern "C" {

void kiv_MapInit(void *pBuffer) {
    KeepString(KIVMAP_C);
    KIV_CHECK(ADDR(pBuffer) < MEM_ROM0, "pBuffer must not be located in ROM. Put buffer in EWRAM.");
    KIV_CHECK(pBuffer != NULL, "pBuffer must not be NULL. It must point to a buffer of KIV_SUBSYSTEM_MAP_REQUIREDMEMORY bytes.");
    KIV_CHECK(ADDR_WORDALIGNED(pBuffer), "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    __kiv_MapScrollInfo = static_cast<MapScrollInfo *>(GetNextWordAlignedMemoryAddr(pBuffer, 0));
    for (u32 bg = 0; bg <= BG_VIRTUAL; ++bg) Record(bg) = __KIV_INITIALMAPSCROLLINFO;
}

void kiv_MapQuit(void) {
    KIV_MAP_STARTED();
    for (u32 bg = 0; bg <= BG_VIRTUAL; ++bg)
        if (Record(bg).BgNo != kUnused) kiv_MapDelete(bg);
    __kiv_MapScrollInfo = nullptr;
}

void kiv_MapCreate(u32 BgNo, u32 Width, u32 Height, const void *pData, u8 DataTypeSize, u32 Flags) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    const MapDesc desc = {
        static_cast<u8>(BgNo),
        {static_cast<s32>(Width), static_cast<s32>(Height)},
        Flags & 3,
        pData,
        DataTypeSize,
        {0, 0},
        Flags & ~static_cast<u32>(MAP_FLAGS_CUSTOMDRAWER),
        nullptr,
        nullptr,
        0,
        0,
        static_cast<s32>(Width << kTileShift),
        static_cast<s32>(Height << kTileShift),
        MAP_BOUND_LEFT | MAP_BOUND_RIGHT | MAP_BOUND_TOP | MAP_BOUND_BOTTOM,
    };
    kiv_MapCreateIndirect(&desc);
}

void kiv_MapCreateIndirect(const MapDesc *pDesc) {
    KIV_MAP_STARTED();
    const u32 BgNo = pDesc->BgNo;
    KIV_MAP_CHECK_BGNO();
    KIV_CHECK(pDesc->DataTypeSize > 0, "DataTypeSize must not be 0. It must represent the size in bytes of one element in pData.");
    // The text drawers read 16-bit entries: from an odd address the console returns
    // the halfword rotated, which shows as wrong tiles, not as a crash.
    KIV_CHECK_TEXT(BgNo == BG_VIRTUAL || (pDesc->Flags & (MAP_FLAGS_ROTATION | MAP_FLAGS_CUSTOMDRAWER)) ||
                       ADDR_HALFWORDALIGNED(pDesc->pData),
                   "ADDR_HALFWORDALIGNED(pDesc->pData)",
                   "pData must be halfword-aligned for a text map: the drawers read 16-bit entries, and the console reads a halfword at an odd address rotated. Declare the map data as u16 or add ATTR_ALIGNED(2).");
    MapScrollInfo &m = Record(BgNo);
    m.BgNo = BgNo;
    m.Size = pDesc->Size;
    m.ScreenSize = pDesc->ScreenSize;
    m.pData = pDesc->pData;
    m.DataTypeSize = pDesc->DataTypeSize;
    m.Position = pDesc->Position;
    m.Flags = pDesc->Flags;
    m.pColumnFunc = pDesc->pColumnFunc;
    m.pRowFunc = pDesc->pRowFunc;
    m.UpdateQuantity = {0, 0};
    m.Left = pDesc->Left;
    m.Top = pDesc->Top;
    m.Right = pDesc->Right;
    m.Bottom = pDesc->Bottom;
    m.BoundMask = pDesc->BoundMask;
    if (BgNo == BG_VIRTUAL) return;

    const u32 rot = (m.Flags & MAP_FLAGS_ROTATION) ? 1 : 0;
    ham_bg[BgNo].mi = ham_InitMapEmptySet(static_cast<u8>(m.ScreenSize & 0xFF), static_cast<u8>(rot));
    ham_bg[BgNo].rot = static_cast<u8>(rot);
    if (rot && (BgNo == 2 || BgNo == 3)) {
        kiv::hw::BgControl(BgNo) |= KIV_BGCNT_WRAP;
        kiv::hw::SetAffineIdentity(BgNo);
    }
    const s32 width = kiv::hw::kMapSizes[rot * 4 + (m.Flags & 3)].Width;
    const s32 height = kiv::hw::kMapSizes[rot * 4 + (m.Flags & 3)].Height;
    if (m.Flags & MAP_FLAGS_VISIBLEAREA) {
        // A band wider or taller than the hardware map (the visible area on a
        // 16 x 16 rotation map) would draw over its own first columns and rows:
        // there the band is the whole hardware map.
        m.UpdateQuantity = {width < 31 ? width : 31, height < 21 ? height : 21};
    } else {
        m.UpdateQuantity = {width, height};
    }
    kiv_MapSetMapDrawerFunctions(BgNo);
    WritePosition(m);
}

void kiv_MapDelete(u32 BgNo) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    if (BgNo != BG_VIRTUAL) {
        KIV_CHECK(ham_bg[BgNo].mi != NULL, "The map from specified background is uninitialized already.");
        ham_DeInitMapSet(ham_bg[BgNo].mi);
        ham_bg[BgNo].mi = nullptr;
    }
    Record(BgNo) = __KIV_INITIALMAPSCROLLINFO;
}

u32 kiv_MapExists(u32 BgNo) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    return Record(BgNo).BgNo != kUnused ? TRUE : FALSE;
}

u32 kiv_MapGetFlags(u32 BgNo) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    return Record(BgNo).Flags;
}

void kiv_MapSetFlags(u32 BgNo, u32 Flags) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    const u32 OldDtr = Record(BgNo).Flags & MAP_FLAGS_DTR;
    const u32 NewDtr = Flags & MAP_FLAGS_DTR;
    KIV_CHECK(OldDtr == NewDtr, "The dynamic tile reloading flag must not be changed after creation.Please refer to the API documentation for example code.");
    Record(BgNo).Flags = Flags;
}

void kiv_MapSetBounds(u32 BgNo, s32 Left, s32 Top, s32 Right, s32 Bottom, u32 BoundMask) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    if (BoundMask != 0) {
        KIV_CHECK(Left <= Right, "Left must be smaller than Right.");
        KIV_CHECK(Top <= Bottom, "Top must be smaller than Bottom.");
    }
    MapScrollInfo &m = Record(BgNo);
    m.BoundMask = BoundMask;
    m.Left = Left;
    m.Top = Top;
    m.Right = Right;
    m.Bottom = Bottom;
}

void kiv_MapGetPosition(u32 BgNo, s32 *pX, s32 *pY) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    *pX = Record(BgNo).Position.X;
    *pY = Record(BgNo).Position.Y;
}

void kiv_MapConvertPositionToTiles(u32 BgNo, s32 X, s32 Y, s32 *pTileX, s32 *pTileY) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    const MapScrollInfo &m = Record(BgNo);
    s32 tx = kiv_SwiMod(X >> kTileShift, m.Size.X);
    if (tx < 0) tx += m.Size.X;
    s32 ty = kiv_SwiMod(Y >> kTileShift, m.Size.Y);
    if (ty < 0) ty += m.Size.Y;
    *pTileX = tx;
    *pTileY = ty;
}

const void *kiv_MapGetTilePtrAt(u32 BgNo, s32 X, s32 Y) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    const MapScrollInfo &m = Record(BgNo);
    s32 tx, ty;
    kiv_MapConvertPositionToTiles(BgNo, X + m.Position.X, Y + m.Position.Y, &tx, &ty);
    return static_cast<const u8 *>(m.pData) + (ty * m.Size.X + tx) * m.DataTypeSize;
}

void kiv_MapRedrawEx(u32 BgNo, u32 Mode) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    MapScrollInfo &m = Record(BgNo);
    UpdateBandRows(&m, m.Position.Y >> kTileShift, Mode);
}

void kiv_MapRedraw(u32 BgNo) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    kiv_MapRedrawEx(BgNo, MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE);
}

void kiv_MapSetMapDrawerFunctions(u32 BgNo) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    MapScrollInfo &m = Record(BgNo);
    if (m.BgNo == kUnused) return;
    if (!(m.Flags & MAP_FLAGS_CUSTOMDRAWER)) {
        if (m.Flags & MAP_FLAGS_ROTATION) {
            m.pColumnFunc = __kiv_MapDrawerRotationColumnFunc;
            m.pRowFunc = __kiv_MapDrawerRotationRowFunc;
        } else if (m.Flags & MAP_FLAGS_DTR) {
            m.pColumnFunc = __kiv_MapDrawerTileColumnFuncImplementation;
            m.pRowFunc = __kiv_MapDrawerTileRowFuncImplementation;
        } else {
            m.pColumnFunc = __kiv_MapDrawerStandardColumnFuncImplementation;
            m.pRowFunc = __kiv_MapDrawerStandardRowFuncImplementation;
        }
    }
    if (BgNo == BG_VIRTUAL) return;
    if (m.pRowFunc == __kiv_MapDrawerTileRowFuncImplementation)
        KIV_CHECK_TEXT(__kiv_TileSystemInfo != NULL && __kiv_TileSystemInfo[BgNo].pTileInfo != NULL,
                       "__kiv_TileSystemInfo[BgNo].pTileInfo != NULL",
                       "A map with MAP_FLAGS_DTR draws through the tile system, and the background has no tile set of it. "
                       "Call kiv_TileCreate (or kiv_TileShare) for the background first.");
    // Exactly the hardware map: two bytes an entry on a text map, one on a rotation
    // map, whatever the size of the application's elements.
    const HamMapSet &set = *ham_bg[BgNo].mi;
    const u32 bytes = static_cast<u32>(set.Width) * set.Height * (set.Rotation ? 1 : 2);
    kiv_DmaSet16(reinterpret_cast<void *>(HardwareMap(set)), 0, bytes / 2);
    UpdateBandRows(&m, m.Position.Y >> kTileShift, MAP_UPDATE_DRAW);
}

void kiv_MapTransmit(void) {
    if (__kiv_MapScrollInfo == nullptr) return;
    for (u32 bg = 0; bg < 4; ++bg) {
        const MapScrollInfo &m = Record(bg);
        if (m.BgNo == kUnused || (m.Flags & (MAP_FLAGS_TRANSMITONSCROLL | MAP_FLAGS_NOTRANSMIT))) continue;
        WritePosition(m);
    }
}

// A row of the band: the map row wraps around the map, the band's columns around
// the map's width (one job for each piece of the map row) and the hardware row and
// columns around the hardware map. ForEachRowJob (kivMapDrawInternal.h) cuts the
// same jobs for the release variant's scroll; here the record is read again after
// each drawer call, which may change it.
void kiv_MapUpdateRow(MapScrollInfo *pMapInfo, s32 Row, u32 Mode) {
    MapScrollInfo &m = *pMapInfo;
    u32 remaining = static_cast<u32>(m.UpdateQuantity.X);
    if (remaining == 0) return;
    const HamMapSet &set = *ham_bg[m.BgNo].mi;
    const s32 column = m.Position.X >> kTileShift;
    u32 mapColumn = Wrap(column, m.Size.X);
    const u8 *row = static_cast<const u8 *>(m.pData) + Wrap(Row, m.Size.Y) * m.Size.X * m.DataTypeSize;
    MapDrawerJob job = {nullptr, static_cast<u32>(column) & (set.Width - 1u), static_cast<u32>(Row) & (set.Height - 1u),
                        reinterpret_cast<void *>(HardwareMap(set)), 0, Mode, set.Width, set.Height};
    for (;;) {
        const u32 run = remaining < static_cast<u32>(m.Size.X) - mapColumn ? remaining : m.Size.X - mapColumn;
        job.pSource = row + mapColumn * m.DataTypeSize;
        job.Count = run;
        m.pRowFunc(pMapInfo, &job);
        remaining -= run;
        if (remaining == 0) break;
        job.Column = (job.Column + run) & (set.Width - 1u);
        mapColumn = 0;
    }
}

void kiv_MapUpdateColumn(MapScrollInfo *pMapInfo, s32 Column, u32 Mode) {
    MapScrollInfo &m = *pMapInfo;
    u32 remaining = static_cast<u32>(m.UpdateQuantity.Y);
    if (remaining == 0) return;
    const HamMapSet &set = *ham_bg[m.BgNo].mi;
    const s32 row = m.Position.Y >> kTileShift;
    u32 mapRow = Wrap(row, m.Size.Y);
    const u8 *column = static_cast<const u8 *>(m.pData) + Wrap(Column, m.Size.X) * m.DataTypeSize;
    const u32 pitch = m.Size.X * m.DataTypeSize;
    MapDrawerJob job = {nullptr, static_cast<u32>(Column) & (set.Width - 1u), static_cast<u32>(row) & (set.Height - 1u),
                        reinterpret_cast<void *>(HardwareMap(set)), 0, Mode, set.Width, set.Height};
    for (;;) {
        const u32 run = remaining < static_cast<u32>(m.Size.Y) - mapRow ? remaining : m.Size.Y - mapRow;
        job.pSource = column + mapRow * pitch;
        job.Count = run;
        m.pColumnFunc(pMapInfo, &job);
        remaining -= run;
        if (remaining == 0) break;
        job.Row = (job.Row + run) & (set.Height - 1u);
        mapRow = 0;
    }
}

// ------------------------------------------------------------- scrolling

}  // extern "C"

#ifdef KIV_RELEASE
// The release variant scrolls from internal work RAM as ARM code and, with the
// library's own text drawers, draws the rows and columns inline: no call per step,
// row or job, the record's fields read once, and on a tile reloading map the tile
// set's fields and free queue held on the stack for the whole scroll.
#define KIV_MAP_SCROLL_CODE __attribute__((target("arm"), section(".iwram.kivMap.scroll"), noinline))

namespace {

// One axis, one direction, as kiv_MapScrollBy* steps (kivMapScroll.cpp): the rows
// or columns left behind are released, then those uncovered drawn.
template <class Release, class Draw>
KIV_INLINE void StepInline(s32 &pos, s32 length, u32 band, Release &&release, Draw &&draw) {
    const s32 next = pos + length;
    const s32 oldFirst = pos >> kTileShift;
    const s32 newFirst = next >> kTileShift;
    const bool forward = length > 0;
    const s32 crossed = forward ? newFirst - oldFirst : oldFirst - newFirst;
    if (crossed <= 0) {
        pos = next;
        return;
    }
    const s32 size = static_cast<s32>(band);
    if (crossed > size) return;
    for (s32 i = 0; i < crossed; ++i) release(forward ? oldFirst + i : newFirst + size + i);
    pos = next;
    for (s32 i = 0; i < crossed; ++i) draw(forward ? oldFirst + size + i : newFirst + i);
}

// A scroll on a tile reloading map of 16-colour tiles runs in one call of
// hand-written ARM below: the set's fields and the free queue's head and length
// are read once into the job, and each pass (a column or row that leaves,
// released, or one uncovered, drawn) keeps the tables every entry needs in
// registers, with the common case, a tile loaded already, falling through;
// loading and freeing a tile branch out of the loop.
//
// A pass runs from hardware position `p` (column or row) for `n` entries from
// `base`, the first entry of its row or column; a draw reads the map from its
// source, `left` elements before the map wraps to `first` (then `length` more).
struct TileScrollPass {
    u8 *base;
    u32 p;
    u32 n;
    u32 left;
    const u16 *first;
    u32 length;
};
static_assert(offsetof(TileScrollPass, left) == 12 && sizeof(TileScrollPass) == 24);

// The job, on the scroll's stack: what the passes read, laid out for the loops'
// block loads. Written by the scroll's start; the queue's head and length go back
// to the set at its end.
struct TileScrollJob {
    // From the set and its free queue.
    const s16 *romToRam;  // TILE_UNUSED read signed is -1
    u16 *refCount;
    u32 palBits;
    u16 *ramTileList;
    u32 head;
    u32 numRam;
    u32 used;
    u16 *ramTileAux;
    const u8 *tileData;
    u32 vramBase;
    u16 *listHead;
    TileInfo *set;
    s32 columnDrawsLeft;
    // The band and its hardware map.
    u8 *hwMap;
    u32 widthMask;   // hardware width - 1
    u32 heightMask;  // hardware height - 1
    u32 rowShift;    // of the lower blocks: 6, or 7 on a map 64 wide
    const u16 *pData;
    u32 sizeX, sizeY;
    u32 quantityX, quantityY;  // both at least 1: a band of none jumps
    // Columns released from `columnRelease` on, then as many drawn from
    // `columnDraw` on, over the band's rows from `columnFirst`; then the rows.
    // The passes left are counted down from the count less one (-1: none).
    s32 columnRelease, columnDraw;
    s32 columnsLeft;
    s32 columnFirst;
    s32 rowRelease, rowDraw;
    s32 rowsLeft;
    s32 rowFirst;
    s32 rowDrawsLeft;
    TileScrollPass pass;
};
static_assert(offsetof(TileScrollJob, head) == 16 && offsetof(TileScrollJob, vramBase) == 36 &&
              offsetof(TileScrollJob, set) == 44 && offsetof(TileScrollJob, hwMap) == 52 &&
              offsetof(TileScrollJob, quantityY) == 84 && offsetof(TileScrollJob, columnRelease) == 88 &&
              offsetof(TileScrollJob, rowFirst) == 116 && offsetof(TileScrollJob, pass) == 124 &&
              sizeof(TileScrollJob) == 148);
// What the scroll's start reads of the record, the set, its background entry and
// the background layer.
static_assert(offsetof(MapScrollInfo, DataTypeSize) == 20 && offsetof(MapScrollInfo, Position) == 24 &&
              offsetof(MapScrollInfo, UpdateQuantity) == 44);
static_assert(offsetof(TileInfo, RamTileListPos) == 28 && offsetof(TileInfo, VramTileBase) == 40 &&
              offsetof(TileInfo, TileSizeShift) == 44);
static_assert(sizeof(TileSystemInfo) == 12 && offsetof(TileSystemInfo, PalBits) == 4 &&
              offsetof(TileSystemInfo, pTileInfo) == 8);
static_assert(sizeof(HamBg) == 12 && offsetof(HamBg, mi) == 0 && offsetof(HamMapSet, ScreenBase) == 0 &&
              offsetof(HamMapSet, Width) == 4 && offsetof(HamMapSet, Height) == 6);
static_assert(kiv::hw::ScreenBlock(1) - kiv::hw::ScreenBlock(0) == 0x800 && kiv::hw::ScreenBlock(0) == 0x06000000);

extern "C" {
// One scroll of less than a band on a tile reloading map: the position moved and
// the passes run in the order of kiv_MapScrollBy* (the columns that leave, those
// uncovered, the rows that leave, those uncovered). Returns 0, having changed
// nothing, for a set or map the passes do not take.
u32 __kiv_MapScrollTileSteps(MapScrollInfo *m, s32 dX, s32 dY);

// A row or column outside the map, wrapped into it.
KIV_MAP_SCROLL_CODE u32 __kiv_MapScrollWrap(s32 v, s32 n) { return Wrap(v, n); }
}

// The pieces of a pass are cut where the hardware entries stop being evenly spaced
// (a 32-entry screen block) and, for a draw, where the map wraps; the entries go in
// the same order as through the drawers, so that the free queue comes out the same.
asm(R"(
    .section .iwram.kivMap.scroll,"ax",%progbits
    .arm
    .align 2

@ \v = \v modulo \n (registers r4 to r11); the division only outside the map,
@ out of line.
.macro kivWrap v, n
    cmp \v, \n
    bhs 2f
1:
    .subsection 1
2:
    push {r0-r3, r12, lr}
    mov r0, \v
    mov r1, \n
    bl __kiv_MapScrollWrap
    mov \v, r0
    pop {r0-r3, r12, lr}
    b 1b
    .subsection 0
.endm

@ r3 = the first entry of hardware column (\col 1) or row (\col 0) r2, masked
@ here; r11 and lr scratch.
.macro kivPassBase col
.if \col
    ldr r3, [r0, #56]           @ widthMask
    and r2, r2, r3
    ldr r3, [r0, #52]           @ hwMap
    and lr, r2, #31
    add r3, r3, lr, lsl #1
    tst r2, #32
    addne r3, r3, #0x800        @ the right-hand blocks
.else
    ldr r3, [r0, #60]           @ heightMask
    and r2, r2, r3
    ldr r3, [r0, #52]
    and lr, r2, #31
    add r3, r3, lr, lsl #6
    tst r2, #32
    ldrne r11, [r0, #64]        @ rowShift
    movne lr, #32
    addne r3, r3, lr, lsl r11   @ the lower blocks
.endif
.endm

@ r3 = the entry at position r11 = \p & 31 (with bit 5 in \p) of the pass;
@ lr = the mask of its positions.
.macro kivPieceEntry col, p
    ldr r3, [r0, #124]
.if \col
    add r3, r3, r11, lsl #6
    tst \p, #32
    ldrne lr, [r0, #64]
    movne r11, #32
    addne r3, r3, r11, lsl lr   @ the lower blocks
    ldr lr, [r0, #60]
.else
    add r3, r3, r11, lsl #1
    and r11, \p, #32
    add r3, r3, r11, lsl #6
    ldr lr, [r0, #56]
.endif
.endm

@ The release: r1 romToRam, r2 the counts, r4 the free queue, r5 0x7FE, r6
@ twice the RAM tiles less one, r7 the queue's length (written back at the end),
@ r8 ramTileAux, r9 the piece, r12 the pass's position | its entries left << 8;
@ four entries a turn.
.macro kivReleaseOne step, free, back
    ldrh r10, [r3], \step
    and r10, r5, r10, lsl #1    @ the entry's RAM tile * 2
    cmp r6, r10                 @ above: a RAM tile of the set (never equal: r6 is odd)
    ldrhih r11, [r2, r10]
    subhis r11, r11, #1         @ carry clear: no references to drop, or no tile
    strcsh r11, [r2, r10]
    beq \free                   @ the last one
\back:
.endm
@ The ROM tile is no longer loaded; its RAM tile goes to the back of the queue.
.macro kivReleaseFree back
    ldrh lr, [r8, r10]          @ the ROM tile it held
    add lr, r1, lr, lsl #1
    mvn r11, #0
    strh r11, [lr]
    ldr lr, [r0, #16]           @ head
    add lr, lr, r6, lsr #1      @ + RAM tiles - 1
    sub lr, lr, r7
    add lr, lr, #1              @ the back: head + free tiles
    cmp lr, r6, lsr #1
    subhi lr, lr, r6, lsr #1
    subhi lr, lr, #1            @ wrapped
    sub r7, r7, #1
    mov lr, lr, lsl #1
    mov r11, r10, lsr #1
    strh r11, [r4, lr]
    b \back
.endm
@ The column (\col 1) or row of the job's index over the band.
.macro kivTileRelease col, step
.if \col
    ldr r2, [r0, #88]
    kivPassBase 1
    ldr r12, [r0, #100]         @ the band's first row
    ldr lr, [r0, #60]
    ldr r1, [r0, #84]           @ its rows
.else
    ldr r2, [r0, #104]
    kivPassBase 0
    ldr r12, [r0, #116]         @ the band's first column
    ldr lr, [r0, #56]
    ldr r1, [r0, #80]           @ its columns
.endif
    and r12, r12, lr
    orr r12, r12, r1, lsl #8
    str r3, [r0, #124]          @ the pass's base
    ldm r0, {r1-r8}             @ romToRam, refCount, -, ramTileList, -, numRam, used, ramTileAux
    mov r5, #0x800
    sub r5, r5, #2
    mov r6, r6, lsl #1
    sub r6, r6, #1
.Lpiece\@:
    and r11, r12, #31
    rsb r9, r11, #32
    cmp r9, r12, lsr #8
    movhi r9, r12, lsr #8       @ the piece: up to the end of the 32-entry block
    sub r12, r12, r9, lsl #8
    kivPieceEntry \col, r12
    add r11, r12, r9
    and r11, r11, lr
    bic r12, r12, #0xFF
    orr r12, r12, r11           @ the position past the piece
    rsb r11, r9, #0
    and r11, r11, #3            @ the turn's entries to skip
    add r9, r9, r11
    rsb r11, r11, r11, lsl #3
    add pc, pc, r11, lsl #2     @ seven instructions an entry
    nop
.Lentry\@:
    kivReleaseOne \step, .LfreeA\@, .LbackA\@
    kivReleaseOne \step, .LfreeB\@, .LbackB\@
    kivReleaseOne \step, .LfreeC\@, .LbackC\@
    kivReleaseOne \step, .LfreeD\@, .LbackD\@
    subs r9, r9, #4
    bne .Lentry\@
    cmp r12, #0x100
    bhs .Lpiece\@
    str r7, [r0, #24]
    .subsection 1
.LfreeA\@:
    kivReleaseFree .LbackA\@
.LfreeB\@:
    kivReleaseFree .LbackB\@
.LfreeC\@:
    kivReleaseFree .LbackC\@
.LfreeD\@:
    kivReleaseFree .LbackD\@
    .subsection 0
.endm

@ The draw: r2 the source, r3 the entry, r4 romToRam, r5 the counts, r6 the
@ palette bits, r9 the piece, four entries a turn; \srcStep and \destStep an
@ immediate or r7; with \head7 the queue's head in r7 (the steps immediate).
@ The pass's position, entries left and map elements left before the wrap are
@ in the job between pieces.
.macro kivDrawOne srcStep, destStep, load, back
    ldrh r10, [r2], \srcStep    @ the ROM tile
    mov r12, r10, lsl #1
    ldrsh r11, [r4, r12]        @ its RAM tile, -1 when not loaded
    movs r12, r11, lsl #1
    bmi \load
    ldrh lr, [r5, r12]
    add lr, lr, #1
    strh lr, [r5, r12]
    orr r11, r11, r6
    strh r11, [r3], \destStep
\back:
.endm
@ The oldest free RAM tile, its tables, the entry, and the graphics from ROM. r1
@ and r8 serve as scratch.
.macro kivDrawLoad destStep, head7, back
    add r1, r0, #12
    ldm r1, {r1, r8, r11, r12}  @ ramTileList, head, numRam, used
.if \head7
    mov lr, r7, lsl #1
    ldrh lr, [r1, lr]           @ the RAM tile
    add r7, r7, #1
    cmp r7, r11
    moveq r7, #0
    add r12, r12, #1
    str r12, [r0, #24]
.else
    mov lr, r8, lsl #1
    ldrh lr, [r1, lr]           @ the RAM tile
    add r8, r8, #1
    cmp r8, r11
    moveq r8, #0
    add r12, r12, #1
    add r1, r0, #16
    stm r1, {r8, r11, r12}      @ head, numRam, used
.endif
    mov r12, r10, lsl #1
    strh lr, [r4, r12]          @ romToRam[rom] = ram
    add r1, r0, #28
    ldm r1, {r1, r8, r11}       @ ramTileAux, tileData, vramBase
    mov r12, lr, lsl #1
    strh r10, [r1, r12]         @ ramTileAux[ram] = rom
    mov r1, #1
    strh r1, [r5, r12]          @ refCount[ram] = 1
    add r10, r8, r10, lsl #5    @ its graphics
    add r8, r11, lr, lsl #5     @ the RAM tile's
    orr lr, lr, r6
    strh lr, [r3], \destStep
    ldm r10!, {r1, r11, r12, lr}
    stm r8!, {r1, r11, r12, lr}
    ldm r10, {r1, r11, r12, lr}
    stm r8, {r1, r11, r12, lr}
    b \back
.endm
@ Enters with r10 the pass's position, r12 its entries, lr the map elements
@ before the wrap.
.macro kivTileDraw col, srcStep, destStep, head7
    ldm r0, {r4, r5, r6}        @ romToRam, refCount, palBits
.if \head7
    ldr r7, [r0, #16]           @ head
.endif
.Lpiece\@:
    and r11, r10, #31
    rsb r9, r11, #32
    cmp r9, r12
    movhi r9, r12
    cmp r9, lr
    movhi r9, lr                @ the piece: to the block's end or the map's
    sub lr, lr, r9
    str lr, [r0, #136]
    sub r12, r12, r9
    str r12, [r0, #132]
    kivPieceEntry \col, r10
    add r10, r10, r9
    and r10, r10, lr
    str r10, [r0, #128]
    rsb r11, r9, #0
    and r11, r11, #3            @ the turn's entries to skip
    add r9, r9, r11
    add r12, r11, r11, lsl #2
    add pc, pc, r12, lsl #3     @ ten instructions an entry
    nop
.Lentry\@:
    kivDrawOne \srcStep, \destStep, .LloadA\@, .LbackA\@
    kivDrawOne \srcStep, \destStep, .LloadB\@, .LbackB\@
    kivDrawOne \srcStep, \destStep, .LloadC\@, .LbackC\@
    kivDrawOne \srcStep, \destStep, .LloadD\@, .LbackD\@
    subs r9, r9, #4
    bne .Lentry\@
    ldr r12, [r0, #132]
    cmp r12, #0
    bne .Lmore\@
.if \head7
    str r7, [r0, #16]
.endif
    .subsection 1
.Lmore\@:
    add r10, r0, #128
    ldm r10, {r10, r11, lr}     @ p, n (again), left
    cmp lr, #0
    bne .Lpiece\@
    ldr r2, [r0, #140]          @ the map wraps
    ldr lr, [r0, #144]
    b .Lpiece\@
.LloadA\@:
    kivDrawLoad \destStep, \head7, .LbackA\@
.LloadB\@:
    kivDrawLoad \destStep, \head7, .LbackB\@
.LloadC\@:
    kivDrawLoad \destStep, \head7, .LbackC\@
.LloadD\@:
    kivDrawLoad \destStep, \head7, .LbackD\@
    .subsection 0
.endm

@ Another pass while the passes left at \left last, its index at \index advanced
@ (out of line: a step of one row or column is the rule).
.macro kivPassLoop left, index, again
    ldr r12, [r0, #\left]
    subs r12, r12, #1
    bpl 2f
    .subsection 1
2:
    str r12, [r0, #\left]
    ldr r12, [r0, #\index]
    add r12, r12, #1
    str r12, [r0, #\index]
    b \again
    .subsection 0
.endm

@ One axis of the scroll, as kiv_MapScrollBy* steps it: \pos moved by \d, the
@ rows or columns crossed released from \rel on and then drawn from \draw on;
@ their count less one (-1: none) at \left and \left2. A step of a band or more
@ jumps before it gets here. r3 to r6 scratch.
.macro kivStepRange pos, d, band, rel, draw, left, left2
    mov r3, \pos, asr #15       @ the first row or column before
    add \pos, \pos, \d
    mov r4, \pos, asr #15       @ and after
    cmp \d, #0
    subgt r5, r4, r3
    addgt r6, r3, \band
    strgt r3, [r0, #\rel]       @ forward: those from the first before on leave
    strgt r6, [r0, #\draw]      @ and as many past the band enter
    suble r5, r3, r4
    addle r6, r4, \band
    strle r6, [r0, #\rel]
    strle r4, [r0, #\draw]
    sub r5, r5, #1
    str r5, [r0, #\left]
    str r5, [r0, #\left2]
.endm

    .align 2
.Lsystems:
    .word __kiv_TileSystemInfo
.Lsets:
    .word __kiv_TileInfo
.Lheads:
    .word __kiv_TileListHead
.Lbackgrounds:
    .word ham_bg

@ r0 the record, r1 and r2 the step; the job on the stack. Returns 0, having
@ changed nothing, when the set or the map is not of the kind the passes take.
    .global __kiv_MapScrollTileSteps
    .type __kiv_MapScrollTileSteps, %function
__kiv_MapScrollTileSteps:
    push {r4-r11, lr}
    sub sp, sp, #148
    mov r12, r0                 @ the record
    mov r0, sp                  @ the job
    ldm r12, {r3-r8}            @ BgNo, Size, ScreenSize, pData, DataTypeSize
    cmp r8, #2                  @ the loops read 16-bit elements
    bne .Lnot_mine
    ldr r9, .Lsystems
    ldr r9, [r9]
    add r9, r9, r3, lsl #2
    add r9, r9, r3, lsl #3      @ the background's use of its set
    add r10, r9, #4
    ldm r10, {r8, r10}          @ PalBits, the set
    add r11, r10, #40
    ldm r11, {r6, r11}          @ VramTileBase, TileSizeShift
    cmp r11, #5                 @ 16-colour tiles
    bne .Lnot_mine
    str r6, [r0, #36]
    str r7, [r0, #68]           @ pData
    str r4, [r0, #72]           @ sizeX
    str r5, [r0, #76]           @ sizeY
    str r10, [r0, #44]
    str r8, [r0, #8]            @ palBits
    ldm r10, {r4-r9, r11, lr}   @ tileData, numRom, romToRam, numRam, ramTileAux, refCount, ramTileList, used
    tst r4, #3                  @ from word-aligned graphics
    bne .Lnot_mine
    str r6, [r0]
    str r9, [r0, #4]
    str r11, [r0, #12]
    str r7, [r0, #20]
    str lr, [r0, #24]
    str r8, [r0, #28]
    str r4, [r0, #32]
    ldr r8, .Lsets
    ldr r8, [r8]
    sub r8, r10, r8             @ the set's offset among the four, 60 bytes apart
    add r9, r8, r8, lsl #4
    add r9, r8, r9, lsl #4
    add r8, r8, r9, lsl #2
    mov r8, r8, lsr #16         @ x 1093 >> 16: its index
    ldr r9, .Lheads
    add r9, r9, r8, lsl #1
    ldrh r8, [r9]               @ the queue's head
    str r9, [r0, #40]           @ listHead
    str r8, [r0, #16]
    ldr r9, .Lbackgrounds
    add r9, r9, r3, lsl #2
    add r9, r9, r3, lsl #3
    ldr r9, [r9]                @ the background's map set
    ldrb r8, [r9]               @ its screen block
    ldr r9, [r9, #4]            @ Width | Height << 16
    mov r8, r8, lsl #11
    add r8, r8, #0x06000000
    str r8, [r0, #52]           @ hwMap
    mov r8, r9, lsl #16
    mov r8, r8, lsr #16
    sub r10, r8, #1
    str r10, [r0, #56]          @ widthMask
    cmp r8, #64
    moveq r10, #7
    movne r10, #6
    str r10, [r0, #64]          @ rowShift
    mov r9, r9, lsr #16
    sub r9, r9, #1
    str r9, [r0, #60]           @ heightMask
    add r8, r12, #24
    ldm r8, {r8, r9}            @ Position
    ldr r10, [r12, #44]
    ldr r11, [r12, #48]
    str r10, [r0, #80]          @ UpdateQuantity
    str r11, [r0, #84]
    mov r3, r9, asr #15
    str r3, [r0, #100]          @ the columns' first row
    kivStepRange r8, r1, r10, 88, 92, 96, 48
    mov r3, r8, asr #15
    str r3, [r0, #116]          @ the rows' first column, after the columns' step
    kivStepRange r9, r2, r11, 104, 108, 112, 120
    add r12, r12, #24
    stm r12, {r8, r9}           @ the new position
    ldr r12, [r0, #96]          @ columns
    cmn r12, #1
    beq .Lrows
.Lrelease_column:
    kivTileRelease 1, #64
    kivPassLoop 96, 88, .Lrelease_column
.Ldraw_column:
    ldr r2, [r0, #92]
    mov r4, r2                  @ the column
    kivPassBase 1
    str r3, [r0, #124]          @ the pass's base
    ldr r3, [r0, #100]          @ the band's first row
    add r8, r0, #68
    ldm r8, {r8-r10}            @ pData, sizeX, sizeY
    kivWrap r4, r9              @ the map column
    add r8, r8, r4, lsl #1
    str r8, [r0, #140]          @ first: the column's top
    str r10, [r0, #144]         @ length
    mov r4, r3
    kivWrap r4, r10             @ the first map row
    sub lr, r10, r4             @ left
    mul r12, r4, r9
    add r2, r8, r12, lsl #1     @ the source
    mov r7, r9, lsl #1          @ its step: a map row
    ldr r10, [r0, #60]
    and r10, r3, r10            @ p
    ldr r12, [r0, #84]          @ n: the band's rows
    kivTileDraw 1, r7, #64, 0
    kivPassLoop 48, 92, .Ldraw_column
.Lrows:
    ldr r12, [r0, #112]         @ rows
    cmn r12, #1
    beq .Ldone
.Lrelease_row:
    kivTileRelease 0, #2
    kivPassLoop 112, 104, .Lrelease_row
.Ldraw_row:
    ldr r2, [r0, #108]
    mov r4, r2                  @ the row
    kivPassBase 0
    str r3, [r0, #124]          @ the pass's base
    ldr r3, [r0, #116]          @ the band's first column
    add r8, r0, #68
    ldm r8, {r8-r10}            @ pData, sizeX, sizeY
    kivWrap r4, r10             @ the map row
    mul r12, r4, r9
    add r8, r8, r12, lsl #1
    str r8, [r0, #140]          @ first: the row's start
    str r9, [r0, #144]          @ length
    mov r4, r3
    kivWrap r4, r9              @ the first map column
    add r2, r8, r4, lsl #1      @ the source
    sub lr, r9, r4              @ left
    ldr r10, [r0, #56]
    and r10, r3, r10            @ p
    ldr r12, [r0, #80]          @ n: the band's columns
    kivTileDraw 0, #2, #2, 1
    kivPassLoop 120, 108, .Ldraw_row
.Ldone:
    ldr r1, [r0, #44]
    ldr r2, [r0, #24]
    str r2, [r1, #28]           @ RamTileListPos
    ldr r1, [r0, #40]
    ldr r2, [r0, #16]
    strh r2, [r1]               @ the queue's head
    add sp, sp, #148
    mov r0, #1
    pop {r4-r11, lr}
    bx lr
.Lnot_mine:
    add sp, sp, #148
    mov r0, #0
    pop {r4-r11, lr}
    bx lr
    .size __kiv_MapScrollTileSteps, .-__kiv_MapScrollTileSteps
    .purgem kivWrap
    .purgem kivPassBase
    .purgem kivPieceEntry
    .purgem kivReleaseOne
    .purgem kivReleaseFree
    .purgem kivTileRelease
    .purgem kivDrawOne
    .purgem kivDrawLoad
    .purgem kivTileDraw
    .purgem kivPassLoop
    .purgem kivStepRange
    .text
)");

// Both axes of a scroll of less than a band on a map drawn by the library's own
// text drawers; false leaves the scroll to kiv_MapScrollBy*, as in the debug variant.
KIV_INLINE bool ScrollInline(MapScrollInfo &m, s32 dX, s32 dY) {
    if (m.BgNo == BG_VIRTUAL) return false;
    // No tile boundary crossed: nothing to draw or release.
    const s32 x = m.Position.X, y = m.Position.Y;
    if (((x ^ (x + dX)) >> kTileShift) == 0 && ((y ^ (y + dY)) >> kTileShift) == 0) {
        m.Position = {x + dX, y + dY};
        return true;
    }
    const PMapDrawerFunc rowFunc = m.pRowFunc, columnFunc = m.pColumnFunc;
    if (rowFunc == __kiv_MapDrawerTileRowFuncImplementation && columnFunc == __kiv_MapDrawerTileColumnFuncImplementation) {
        // 16-colour tiles from word-aligned graphics and 16-bit map elements, the
        // usual set, take the passes; any other goes through the drawers (a second
        // copy of the passes would cost 3 KB more of internal RAM).
        return __kiv_MapScrollTileSteps(&m, dX, dY) != 0;
    }
    if (rowFunc == __kiv_MapDrawerStandardRowFuncImplementation && columnFunc == __kiv_MapDrawerStandardColumnFuncImplementation) {
        // The standard drawers release nothing.
        BandView b(m);
        const u32 pitch = static_cast<u32>(b.sizeX);
        auto none = [](s32) KIV_LAMBDA_INLINE {};
        if (dX != 0)
            StepInline(b.posX, dX, b.quantityX, none, [&](s32 column) KIV_LAMBDA_INLINE {
                ForEachColumnJob(b, column, MAP_UPDATE_DRAW, [&](const MapDrawerJob &job) KIV_LAMBDA_INLINE { StandardColumnRun(&job, pitch); });
            });
        if (dY != 0)
            StepInline(b.posY, dY, b.quantityY, none, [&](s32 row) KIV_LAMBDA_INLINE {
                ForEachRowJob(b, row, MAP_UPDATE_DRAW, [&](const MapDrawerJob &job) KIV_LAMBDA_INLINE { StandardRowRun(&job); });
            });
        m.Position = {b.posX, b.posY};
        return true;
    }
    return false;
}

}  // namespace
#else
#define KIV_MAP_SCROLL_CODE
#endif

extern "C" {


KIV_MAP_SCROLL_CODE u32 kiv_MapScroll(u32 BgNo, s32 dX, s32 dY) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    MapScrollInfo &m = Record(BgNo);
    const u32 flags = m.Flags;
    if (!(flags & MAP_FLAGS_SCROLLLEFT) && dX < 0) dX = 0;
    if (!(flags & MAP_FLAGS_SCROLLRIGHT) && dX >= 0) dX = 0;
    if (!(flags & MAP_FLAGS_SCROLLUP) && dY < 0) dY = 0;
    if (!(flags & MAP_FLAGS_SCROLLDOWN) && dY >= 0) dY = 0;
    s32 nX = m.Position.X + dX;
    s32 nY = m.Position.Y + dY;
    const u32 bounds = m.BoundMask;
    if ((bounds & MAP_BOUND_RIGHT) && nX >= m.Right - kScreenWidth) nX = m.Right - kScreenWidth;
    if ((bounds & MAP_BOUND_LEFT) && nX < m.Left) nX = m.Left;
    if ((bounds & MAP_BOUND_BOTTOM) && nY >= m.Bottom - kScreenHeight) nY = m.Bottom - kScreenHeight;
    if ((bounds & MAP_BOUND_TOP) && nY < m.Top) nY = m.Top;
    dX = nX - m.Position.X;
    dY = nY - m.Position.Y;
    const bool jumpX = (static_cast<u32>(Abs(dX)) >> kTileShift) >= static_cast<u32>(m.UpdateQuantity.X);
    const bool jumpY = (static_cast<u32>(Abs(dY)) >> kTileShift) >= static_cast<u32>(m.UpdateQuantity.Y);
    if (jumpX || jumpY) {
        UpdateBandRows(&m, m.Position.Y >> kTileShift, MAP_UPDATE_RELEASE);
        m.Position.X = nX;
        m.Position.Y = nY;
        UpdateBandRows(&m, nY >> kTileShift, MAP_UPDATE_DRAW);
        if (BgNo != BG_VIRTUAL) WritePosition(m);
        return (jumpX ? 1u : 0u) | (jumpY ? 2u : 0u);
    }
    const s32 oldX = PixelX(m);
    const s32 oldY = PixelY(m);
    // The inline steps end exactly at (nX, nY); the position is read back only
    // after the public steps.
    s32 endX = nX, endY = nY;
#ifdef KIV_RELEASE
    if (!ScrollInline(m, dX, dY))
#endif
    {
        if (dX > 0)
            kiv_MapScrollByRight(&m, dX);
        else if (dX < 0)
            kiv_MapScrollByLeft(&m, dX);
        if (dY > 0)
            kiv_MapScrollByDown(&m, dY);
        else if (dY < 0)
            kiv_MapScrollByUp(&m, dY);
        endX = m.Position.X;
        endY = m.Position.Y;
    }
    const u32 result = ((endX >> kPixelShift) != oldX ? 1u : 0u) | ((endY >> kPixelShift) != oldY ? 2u : 0u);
    if (result != 0 && (flags & MAP_FLAGS_TRANSMITONSCROLL) && !(flags & MAP_FLAGS_NOTRANSMIT)) WritePosition(m);
    return result;
}

void kiv_MapSetPosition(u32 BgNo, s32 X, s32 Y) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    const MapScrollInfo &m = Record(BgNo);
    kiv_MapScroll(BgNo, X - m.Position.X, Y - m.Position.Y);
}

void kiv_MapJumpTo(u32 BgNo, u32 Where) {
    KIV_MAP_STARTED();
    KIV_MAP_CHECK_BGNO();
    if (Where == 0) return;
    const MapScrollInfo &m = Record(BgNo);
    const s32 x = (Where & MAP_BOUND_LEFT) ? m.Left : (Where & MAP_BOUND_RIGHT) ? m.Right - kScreenWidth : 0;
    const s32 y = (Where & MAP_BOUND_TOP) ? m.Top : (Where & MAP_BOUND_BOTTOM) ? m.Bottom - kScreenHeight : 0;
    kiv_MapSetPosition(BgNo, x, y);
}

}  // extern "C"
