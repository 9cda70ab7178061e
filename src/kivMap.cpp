// Maps larger than the hardware map: records, creation, bounds, conversions, the
// row and column updates behind every drawer call, scrolling and the transmit of
// positions.
#include <stddef.h>

#include "kivMapDrawInternal.h"

#define KIV_SOURCE "src/kivMap"

using namespace kiv::map;

extern "C" {

const char KIVMAP_C[] = "KIV Library 2.5 Map Module";

MapScrollInfo *__kiv_MapScrollInfo = nullptr;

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

struct TileScrollJob {
    // What the passes take from the set and its free queue, read once by the
    // scroll in the order the loops load them; the queue's head and length are
    // written back at its end.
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
    u32 unused;
    // The band and its hardware map.
    u8 *hwMap;
    u32 widthMask;   // hardware width - 1
    u32 heightMask;  // hardware height - 1
    u32 rowShift;    // of the lower blocks: 6, or 7 on a map 64 wide
    const u16 *pData;
    u32 sizeX, sizeY;
    u32 quantityX, quantityY;  // both at least 1: a band of none jumps
    // `columns` columns released from `columnRelease` on, then as many drawn from
    // `columnDraw` on, over the band's rows from `columnFirst`; then the rows.
    s32 columnRelease, columnDraw;
    u32 columns;
    s32 columnFirst;
    s32 rowRelease, rowDraw;
    u32 rows;
    s32 rowFirst;
    u32 counter;
    TileScrollPass pass;
};
static_assert(offsetof(TileScrollJob, head) == 16 && offsetof(TileScrollJob, vramBase) == 36 &&
              offsetof(TileScrollJob, set) == 44 && offsetof(TileScrollJob, hwMap) == 52 &&
              offsetof(TileScrollJob, quantityY) == 84 && offsetof(TileScrollJob, columnRelease) == 88 &&
              offsetof(TileScrollJob, rowFirst) == 116 && offsetof(TileScrollJob, pass) == 124);
static_assert(offsetof(TileInfo, RamTileListPos) == 28 && offsetof(TileInfo, VramTileBase) == 40);

extern "C" {
// The passes of one scroll, in the order of kiv_MapScrollBy*: the columns that
// leave, those uncovered, the rows that leave, those uncovered.
void __kiv_MapScrollTileSteps(TileScrollJob *job);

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

@ \v = \v modulo \n (registers r4 to r11); the division only outside the map.
.macro kivWrap v, n
    cmp \v, \n
    blo 1f
    push {r0-r3, r12, lr}
    mov r0, \v
    mov r1, \n
    bl __kiv_MapScrollWrap
    mov \v, r0
    pop {r0-r3, r12, lr}
1:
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
    and lr, r2, #32
    add r3, r3, lr, lsl #6      @ the right-hand blocks
.else
    ldr r3, [r0, #60]           @ heightMask
    and r2, r2, r3
    ldr r3, [r0, #52]
    and lr, r2, #31
    add r3, r3, lr, lsl #6
    and lr, r2, #32
    ldr r11, [r0, #64]          @ rowShift
    add r3, r3, lr, lsl r11     @ the lower blocks
.endif
.endm

@ r3 = the entry at position r11 = \p & 31 (with bit 5 in \p) of the pass;
@ lr = the mask of its positions.
.macro kivPieceEntry col, p
    ldr r3, [r0, #124]
.if \col
    add r3, r3, r11, lsl #6
    and r11, \p, #32
    ldr lr, [r0, #64]
    add r3, r3, r11, lsl lr
    ldr lr, [r0, #60]
.else
    add r3, r3, r11, lsl #1
    and r11, \p, #32
    add r3, r3, r11, lsl #6
    ldr lr, [r0, #56]
.endif
.endm

@ The release: r1 romToRam, r2 the free queue, r4 the counts, r5 twice the RAM
@ tiles, r6 the queue's length (written back at the end), r7 ramTileAux, r8
@ 0x7FE, r9 the piece, r12 the pass's position | its entries left << 8; four
@ entries a turn.
.macro kivReleaseOne step, free, back
    ldrh r10, [r3], \step
    and r10, r8, r10, lsl #1    @ the entry's RAM tile * 2
    cmp r10, r5
    bhs \back
    ldrh r11, [r4, r10]
    subs r11, r11, #1           @ carry clear: no references to drop
    strcsh r11, [r4, r10]
    beq \free                   @ the last one
\back:
.endm
@ The ROM tile is no longer loaded; its RAM tile goes to the back of the queue.
.macro kivReleaseFree back
    ldrh lr, [r7, r10]          @ the ROM tile it held
    add lr, r1, lr, lsl #1
    mvn r11, #0
    strh r11, [lr]
    ldr lr, [r0, #16]           @ head
    add lr, lr, r5, lsr #1
    sub lr, lr, r6              @ the back: head + free tiles
    cmp lr, r5, lsr #1
    subhs lr, lr, r5, lsr #1
    sub r6, r6, #1
    mov lr, lr, lsl #1
    mov r11, r10, lsr #1
    strh r11, [r2, lr]
    b \back
.endm
@ The column (\col 1) or row of the job's index over the band.
.macro kivTileRelease col, step, next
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
    add r2, r0, #12
    ldm r2, {r2, r4, r5, r6, r7} @ ramTileList, head, numRam, used, ramTileAux
    ldm r0, {r1, r4}            @ romToRam, refCount
    mov r5, r5, lsl #1
    mov r8, #0x800
    sub r8, r8, #2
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
    add pc, pc, r11, lsl #5     @ eight instructions an entry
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
    str r6, [r0, #24]
    b \next
.LfreeA\@:
    kivReleaseFree .LbackA\@
.LfreeB\@:
    kivReleaseFree .LbackB\@
.LfreeC\@:
    kivReleaseFree .LbackC\@
.LfreeD\@:
    kivReleaseFree .LbackD\@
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
.macro kivTileDraw col, srcStep, destStep, head7, next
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
    beq .Ldone\@
    add r10, r0, #128
    ldm r10, {r10, r11, lr}     @ p, n (again), left
    cmp lr, #0
    bne .Lpiece\@
    ldr r2, [r0, #140]          @ the map wraps
    ldr lr, [r0, #144]
    b .Lpiece\@
.Ldone\@:
.if \head7
    str r7, [r0, #16]
.endif
    b \next
.LloadA\@:
    kivDrawLoad \destStep, \head7, .LbackA\@
.LloadB\@:
    kivDrawLoad \destStep, \head7, .LbackB\@
.LloadC\@:
    kivDrawLoad \destStep, \head7, .LbackC\@
.LloadD\@:
    kivDrawLoad \destStep, \head7, .LbackD\@
.endm

@ The next pass while the count at 120 lasts, its index at \index advanced.
.macro kivPassLoop index, again
    ldr r12, [r0, #120]
    subs r12, r12, #1
    beq 1f
    str r12, [r0, #120]
    ldr r12, [r0, #\index]
    add r12, r12, #1
    str r12, [r0, #\index]
    b \again
1:
.endm

@ r0 the job.
    .global __kiv_MapScrollTileSteps
    .type __kiv_MapScrollTileSteps, %function
__kiv_MapScrollTileSteps:
    push {r4-r11, lr}
    ldr r1, [r0, #44]           @ the set
    ldm r1, {r2-r9}             @ tileData, numRom, romToRam, numRam, ramTileAux, refCount, ramTileList, used
    ldr r10, [r1, #40]          @ VramTileBase
    ldr r11, [r0, #40]
    ldrh r11, [r11]             @ the free queue's head
    str r4, [r0]
    str r7, [r0, #4]
    str r8, [r0, #12]
    str r11, [r0, #16]
    str r5, [r0, #20]
    str r9, [r0, #24]
    str r6, [r0, #28]
    str r2, [r0, #32]
    str r10, [r0, #36]
    ldr r12, [r0, #96]          @ columns
    cmp r12, #0
    beq .Lrows
    str r12, [r0, #120]
.Lrelease_column:
    kivTileRelease 1, #64, .Lrelease_column_done
.Lrelease_column_done:
    kivPassLoop 88, .Lrelease_column
    ldr r12, [r0, #96]
    str r12, [r0, #120]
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
    kivTileDraw 1, r7, #64, 0, .Ldraw_column_done
.Ldraw_column_done:
    kivPassLoop 92, .Ldraw_column
.Lrows:
    ldr r12, [r0, #112]         @ rows
    cmp r12, #0
    beq .Ldone
    str r12, [r0, #120]
.Lrelease_row:
    kivTileRelease 0, #2, .Lrelease_row_done
.Lrelease_row_done:
    kivPassLoop 104, .Lrelease_row
    ldr r12, [r0, #112]
    str r12, [r0, #120]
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
    kivTileDraw 0, #2, #2, 1, .Ldraw_row_done
.Ldraw_row_done:
    kivPassLoop 108, .Ldraw_row
.Ldone:
    ldr r1, [r0, #44]
    ldr r2, [r0, #24]
    str r2, [r1, #28]           @ RamTileListPos
    ldr r1, [r0, #40]
    ldr r2, [r0, #16]
    strh r2, [r1]               @ the queue's head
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
    .text
)");

// One axis of a scroll, as kiv_MapScrollBy* steps it (kivMapScroll.cpp): the count
// of rows or columns crossed, released from `release` on and then drawn from
// `draw` on. A step past the band leaves the position, as there.
KIV_INLINE u32 TileStepRange(s32 &pos, s32 length, u32 band, s32 &release, s32 &draw) {
    const s32 next = pos + length;
    const s32 oldFirst = pos >> kTileShift;
    const s32 newFirst = next >> kTileShift;
    const s32 size = static_cast<s32>(band);
    s32 crossed;
    if (length > 0) {
        crossed = newFirst - oldFirst;
        release = oldFirst;
        draw = oldFirst + size;
    } else {
        crossed = oldFirst - newFirst;
        release = newFirst + size;
        draw = newFirst;
    }
    if (crossed > size) return 0;
    pos = next;
    return crossed > 0 ? static_cast<u32>(crossed) : 0u;
}

// The steps of a scroll on a tile reloading map.
KIV_INLINE void TileSteps(MapScrollInfo &m, const TileSystemInfo &entry, TileInfo &set, s32 dX, s32 dY) {
    const HamMapSet &hw = *ham_bg[m.BgNo].mi;
    TileScrollJob job;
    job.palBits = entry.PalBits;
    job.listHead = kiv::tile::ListHead(&set);
    job.set = &set;
    job.hwMap = reinterpret_cast<u8 *>(HardwareMap(hw));
    job.widthMask = hw.Width - 1u;
    job.heightMask = hw.Height - 1u;
    job.rowShift = kiv::hw::MapRowShift(hw.Width);
    job.pData = static_cast<const u16 *>(m.pData);
    job.sizeX = static_cast<u32>(m.Size.X);
    job.sizeY = static_cast<u32>(m.Size.Y);
    job.quantityX = static_cast<u32>(m.UpdateQuantity.X);
    job.quantityY = static_cast<u32>(m.UpdateQuantity.Y);
    s32 x = m.Position.X, y = m.Position.Y;
    job.columnFirst = y >> kTileShift;
    job.columns = TileStepRange(x, dX, job.quantityX, job.columnRelease, job.columnDraw);
    job.rowFirst = x >> kTileShift;
    job.rows = TileStepRange(y, dY, job.quantityY, job.rowRelease, job.rowDraw);
    __kiv_MapScrollTileSteps(&job);
    m.Position = {x, y};
}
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
    if (rowFunc == __kiv_MapDrawerTileRowFuncImplementation && columnFunc == __kiv_MapDrawerTileColumnFuncImplementation) {
        const TileSystemInfo &entry = kiv::tile::Entry(m.BgNo);
        TileInfo &set = *entry.pTileInfo;
        // 16-colour tiles from word-aligned graphics, the usual set, take the inline
        // path; any other goes through the drawers (a second inline copy would cost
        // 4 KB more of internal RAM).
        // The loops read 16-bit elements: other element sizes go through the drawers too.
        if (set.TileSizeShift != 5 || (ADDR(set.pTileData) & 3) != 0 || m.DataTypeSize != 2) return false;
        TileSteps(m, entry, set, dX, dY);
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
    }
    const u32 result = (PixelX(m) != oldX ? 1u : 0u) | (PixelY(m) != oldY ? 2u : 0u);
    if (result != 0 && (m.Flags & MAP_FLAGS_TRANSMITONSCROLL) && !(m.Flags & MAP_FLAGS_NOTRANSMIT)) WritePosition(m);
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
