// Map drawers: runs of hardware map entries written along a row or down a column,
// copied as they are (standard), placed through the tile system (dynamic tile
// reloading), or as the one-byte entries of a rotation map.
#include "kivMapDrawInternal.h"

#define KIV_SOURCE "src/kivMapDrawer"

// The text map drawers run from internal work RAM as ARM code: they write every
// entry that scrolling uncovers.
#define KIV_MAPDRAWER_IWRAM(name) __attribute__((target("arm"), section(".iwram.kivMapDrawer." name), noinline))

namespace {

using namespace kiv::map;

// The public offset tables: entry (x, y) of a text map W wide lies at
// X[x] + Y[(W & ~63) + y]. The drawers compute the same offsets instead.
struct Luts {
    u16 x[64];
    u16 y[128];
};
constexpr Luts MakeLuts() {
    Luts l{};
    for (u32 i = 0; i < 64; ++i) {
        l.x[i] = static_cast<u16>(MapColumnOffset(i));
        l.y[i] = static_cast<u16>(MapRowOffset(i, kiv::hw::MapRowShift(32)));
        l.y[64 + i] = static_cast<u16>(MapRowOffset(i, kiv::hw::MapRowShift(64)));
    }
    return l;
}
constexpr Luts kLuts = MakeLuts();
static_assert(kLuts.x[33] == 2048 + 2 && kLuts.y[64 + 33] == 4096 + 64 && kLuts.y[40] == 2560);

// Video RAM takes no byte stores: a rotation entry is replaced inside its halfword.
KIV_INLINE void StoreByte(u8 *address, u32 value) {
    volatile u16 &half = *reinterpret_cast<volatile u16 *>(ADDR(address) & ~1u);
    const u32 old = half;
    half = static_cast<u16>((ADDR(address) & 1) ? (old & 0x00FF) | (value << 8) : (old & 0xFF00) | value);
}

// A tile drawer's job with the mode fixed, so that each mode gets a loop without
// tests of it. Everything is inlined into the drawers in internal work RAM: a call
// into ROM per entry would cost more than the entry.
template <u32 Mode>
KIV_INLINE void TileRowJob(const MapScrollInfo *m, const MapDrawerJob *job, const char *function) {
    kiv::tile::Placer placer(kiv::tile::Entry(m->BgNo));
    TileRowRun<Mode>(placer, job, function);
}

template <u32 Mode>
KIV_INLINE void TileColumnJob(const MapScrollInfo *m, const MapDrawerJob *job, const char *function) {
    kiv::tile::Placer placer(kiv::tile::Entry(m->BgNo));
    TileColumnRun<Mode>(placer, job, static_cast<u32>(m->Size.X), function);
}

}  // namespace

extern "C" {

const char KIVMAPDRAWER_C[] = "KIV Library 2.5 Map Drawer Module";

extern const u16 KIV_SETMAPTILE_LUT_X[64];
extern const u16 KIV_SETMAPTILE_LUT_Y[128];
const u16 KIV_SETMAPTILE_LUT_X[64] = {
#define X(i) kLuts.x[i]
#define X8(i) X(i), X(i + 1), X(i + 2), X(i + 3), X(i + 4), X(i + 5), X(i + 6), X(i + 7)
    X8(0), X8(8), X8(16), X8(24), X8(32), X8(40), X8(48), X8(56),
#undef X
#undef X8
};
const u16 KIV_SETMAPTILE_LUT_Y[128] = {
#define Y(i) kLuts.y[i]
#define Y8(i) Y(i), Y(i + 1), Y(i + 2), Y(i + 3), Y(i + 4), Y(i + 5), Y(i + 6), Y(i + 7)
    Y8(0),  Y8(8),  Y8(16), Y8(24), Y8(32), Y8(40), Y8(48), Y8(56),
    Y8(64), Y8(72), Y8(80), Y8(88), Y8(96), Y8(104), Y8(112), Y8(120),
#undef Y
#undef Y8
};

KIV_MAPDRAWER_IWRAM("row")
void __kiv_MapDrawerStandardRowFuncImplementation(MapScrollInfo *, const MapDrawerJob *pJob) {
    if (!(pJob->Mode & MAP_UPDATE_DRAW)) return;
    StandardRowRun(pJob);
}

KIV_MAPDRAWER_IWRAM("column")
void __kiv_MapDrawerStandardColumnFuncImplementation(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob) {
    if (!(pJob->Mode & MAP_UPDATE_DRAW)) return;
    StandardColumnRun(pJob, static_cast<u32>(pMapInfo->Size.X));
}

KIV_MAPDRAWER_IWRAM("tilerow")
void __kiv_MapDrawerTileRowFuncImplementation(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob) {
    switch (pJob->Mode) {
    case MAP_UPDATE_DRAW:
        TileRowJob<MAP_UPDATE_DRAW>(pMapInfo, pJob, __func__);
        break;
    case MAP_UPDATE_RELEASE:
        TileRowJob<MAP_UPDATE_RELEASE>(pMapInfo, pJob, __func__);
        break;
    case MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE:
        TileRowJob<MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE>(pMapInfo, pJob, __func__);
        break;
    }
}

KIV_MAPDRAWER_IWRAM("tilecolumn")
void __kiv_MapDrawerTileColumnFuncImplementation(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob) {
    switch (pJob->Mode) {
    case MAP_UPDATE_DRAW:
        TileColumnJob<MAP_UPDATE_DRAW>(pMapInfo, pJob, __func__);
        break;
    case MAP_UPDATE_RELEASE:
        TileColumnJob<MAP_UPDATE_RELEASE>(pMapInfo, pJob, __func__);
        break;
    case MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE:
        TileColumnJob<MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE>(pMapInfo, pJob, __func__);
        break;
    }
}

// Rotation maps: one byte an entry, rows of Width bytes.
void __kiv_MapDrawerRotationRowFunc(MapScrollInfo *, const MapDrawerJob *pJob) {
    if (!(pJob->Mode & MAP_UPDATE_DRAW)) return;
    const u8 *src = static_cast<const u8 *>(pJob->pSource);
    u8 *base = static_cast<u8 *>(pJob->pDest) + pJob->Row * pJob->Width;
    const u32 mask = pJob->Width - 1;
    for (u32 i = 0, n = pJob->Count; i < n; ++i) StoreByte(base + ((pJob->Column + i) & mask), src[i]);
}

void __kiv_MapDrawerRotationColumnFunc(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob) {
    if (!(pJob->Mode & MAP_UPDATE_DRAW)) return;
    const u8 *src = static_cast<const u8 *>(pJob->pSource);
    const u32 pitch = static_cast<u32>(pMapInfo->Size.X);
    u8 *dest = static_cast<u8 *>(pJob->pDest) + pJob->Column;
    const u32 mask = pJob->Height - 1;
    for (u32 i = 0, n = pJob->Count; i < n; ++i, src += pitch) StoreByte(dest + ((pJob->Row + i) & mask) * pJob->Width, *src);
}

}  // extern "C"
