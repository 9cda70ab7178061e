// Maps larger than the hardware map: records, creation, bounds, conversions, the
// row and column updates behind every drawer call, scrolling and the transmit of
// positions.
#include <type_traits>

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

// The steps of a scroll on a tile reloading map, with one placer for all of them.
template <class P>
KIV_INLINE void TileSteps(MapScrollInfo &m, BandView &b, P placer, s32 dX, s32 dY) {
    const u32 pitch = static_cast<u32>(b.sizeX);
    auto column = [&](s32 index, auto mode) KIV_LAMBDA_INLINE {
        ForEachColumnJob(b, index, 0, [&](const MapDrawerJob &job) KIV_LAMBDA_INLINE {
            TileColumnRun<decltype(mode)::value>(placer, &job, pitch, "kiv_MapScroll");
        });
    };
    auto row = [&](s32 index, auto mode) KIV_LAMBDA_INLINE {
        ForEachRowJob(b, index, 0, [&](const MapDrawerJob &job) KIV_LAMBDA_INLINE {
            TileRowRun<decltype(mode)::value>(placer, &job, "kiv_MapScroll");
        });
    };
    using Release = std::integral_constant<u32, MAP_UPDATE_RELEASE>;
    using Draw = std::integral_constant<u32, MAP_UPDATE_DRAW>;
    if (dX != 0)
        StepInline(b.posX, dX, b.quantityX, [&](s32 i) KIV_LAMBDA_INLINE { column(i, Release{}); },
                   [&](s32 i) KIV_LAMBDA_INLINE { column(i, Draw{}); });
    if (dY != 0)
        StepInline(b.posY, dY, b.quantityY, [&](s32 i) KIV_LAMBDA_INLINE { row(i, Release{}); },
                   [&](s32 i) KIV_LAMBDA_INLINE { row(i, Draw{}); });
    placer.Flush();
    m.Position = {b.posX, b.posY};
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
        BandView b(m);
        const TileInfo &set = *kiv::tile::Entry(b.bgNo).pTileInfo;
        // 16-colour tiles from word-aligned graphics, the usual set, take the inline
        // path; any other goes through the drawers (a second inline copy would cost
        // 4 KB more of internal RAM).
        if (set.TileSizeShift != 5 || (ADDR(set.pTileData) & 3) != 0) return false;
        TileSteps(m, b, kiv::tile::CachedPlacer<5>(kiv::tile::Entry(b.bgNo)), dX, dY);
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
