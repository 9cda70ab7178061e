// The tile placement shared by the tile module, the dynamic tile reloading drawers
// and background text: inlined into each, so that a drawer pays no call and no
// profiling hooks per entry.
#ifndef KIV_TILE_INTERNAL_H
#define KIV_TILE_INTERNAL_H

#include <stddef.h>

#include "ham.h"
#include "kivInternal.h"

static_assert(sizeof(TileInfo) == 60);
static_assert(offsetof(TileInfo, RamTileListPos) == 28);
static_assert(offsetof(TileInfo, TileSizeWords) == 56);
static_assert(sizeof(TileSystemInfo) == 12);
static_assert(sizeof(HamBg) == 12);

namespace kiv::tile {

constexpr u32 kRamTileMask = 0x03FF;  // the tile number of a text map entry

KIV_INLINE TileSystemInfo &Entry(u32 bgNo) { return __kiv_TileSystemInfo[bgNo]; }

// One tile's graphics from ROM (or RAM) into video RAM. Video RAM takes no byte
// stores; whole words are copied when the source allows, else halfwords.
KIV_INLINE void CopyTile(u32 dest, const u8 *src, u32 bytes) {
    if ((ADDR(src) & 3) == 0) {
        u32 *d = static_cast<u32 *>(__builtin_assume_aligned(reinterpret_cast<void *>(dest), 4));
        const u32 *s = static_cast<const u32 *>(__builtin_assume_aligned(src, 4));
        if (bytes == 32)
            __builtin_memcpy(d, s, 32);
        else
            __builtin_memcpy(d, s, 64);
    } else {
        volatile u16 *d = reinterpret_cast<volatile u16 *>(dest);
        const u16 *s = reinterpret_cast<const u16 *>(src);
        for (u32 i = 0; i < bytes / 2; ++i) d[i] = s[i];
    }
}

// Drops one reference of the RAM tile that a map entry names. An entry that names
// no RAM tile of the set, or one without references (a cleared map), drops nothing.
KIV_INLINE void Release(TileInfo &info, u32 mapEntry) {
    const u32 ram = mapEntry & kRamTileMask;
    if (ram >= info.NumTilesRam) return;
    u16 &count = info.pRefCount[ram];
    if (count == 0) return;
    if (--count == 0) {
        info.pRomToRam[info.pRamTileAux[ram]] = TILE_UNUSED;
        info.pRamTileList[--info.RamTileListPos] = static_cast<u16>(ram);
    }
}

// Places ROM tile `rom` into *entry with `mode` (1 draw, 2 release, 3 both).
// `function` names the caller in a report. Where the new tile is loaded already,
// it is counted before the old entry is released, so a tile that stays is never
// freed and copied again; where it is not, the old one is released first, so
// that its RAM tile can serve when the set is full.
KIV_INLINE void Place(const TileSystemInfo &bg, volatile u16 *entry, u32 rom, u32 mode, const char *function) {
    TileInfo &info = *bg.pTileInfo;
    const u32 old = *entry;
    if (!(mode & MAP_UPDATE_DRAW)) {
        Release(info, old);
        return;
    }
    if (__builtin_expect(rom >= info.NumTilesRom, 0))
        kiv_DebugAssert("RomTileNo < pTileInfo->NumTilesRom", KIV_SOURCE, function, __LINE__,
                        "The map entry names a ROM tile past the end of the tile set.");
    u32 ram = info.pRomToRam[rom];
    if (ram != TILE_UNUSED) {
        ++info.pRefCount[ram];
        if (mode & MAP_UPDATE_RELEASE) Release(info, old);
    } else {
        if (mode & MAP_UPDATE_RELEASE) Release(info, old);
        if (__builtin_expect(info.RamTileListPos >= info.NumTilesRam, 0))
            kiv_DebugAssert("pTileInfo->RamTileListPos < pTileInfo->NumTilesRam", KIV_SOURCE, function, __LINE__,
                            "All RAM tiles are in use: no room to load another ROM tile. Create the tile set with more RAM tiles.");
        ram = info.pRamTileList[info.RamTileListPos++];
        info.pRomToRam[rom] = static_cast<u16>(ram);
        info.pRamTileAux[ram] = static_cast<u16>(rom);
        info.pRefCount[ram] = 1;
        const u32 shift = info.TileSizeShift;
        CopyTile(info.VramTileBase + (ram << shift), static_cast<const u8 *>(info.pTileData) + (rom << shift),
                 info.TileSizeBytes);
    }
    *entry = static_cast<u16>(ram | bg.PalBits);
}

}  // namespace kiv::tile

#endif
