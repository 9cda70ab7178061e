// The tile placement shared by the tile module, the dynamic tile reloading drawers
// and background text: inlined into each, so that a drawer pays no call and no
// profiling hooks per entry.
#ifndef KIV_TILE_INTERNAL_H
#define KIV_TILE_INTERNAL_H

#include <stddef.h>

#include "ham.h"
#include "hw/bg.h"
#include "kivInternal.h"

static_assert(sizeof(TileInfo) == 60);
static_assert(offsetof(TileInfo, RamTileListPos) == 28);
static_assert(offsetof(TileInfo, TileSizeWords) == 56);
static_assert(sizeof(TileSystemInfo) == 12);
static_assert(KIV_SUBSYSTEM_TILE_REQUIREDMEMORY == 4 * sizeof(TileInfo) + 4 * sizeof(TileSystemInfo));
static_assert(sizeof(HamBg) == 12);

// Takes a free RAM tile of the set for ROM tile `rom`, copies the tile's graphics
// into it and counts one reference; reports under `function` when every RAM
// tile is in use. ARM code in internal work RAM, outside the trace: the drawers
// call it for every tile they load. The caller passes the fields it holds in
// registers already, since each field read from the record costs about seven
// cycles.
extern "C" u32 __kiv_TileLoad(TileInfo *pTileInfo, u32 rom, u16 *pRomToRam, u16 *pRefCount, u32 numRam,
                              u16 *pListHead, const char *function);

// Where the free RAM tiles of each record's ring start (the next one to take), by
// record index. The free tiles form a queue in pRamTileList: a tile freed by a
// scroll goes to its back, so it is taken again only after every tile that was
// free before it. The scroll that frees a tile runs while the screen still shows
// the old position, and the tile's old graphics with it, until the next transmit;
// with as many RAM tiles as the band plus the rows and columns one step can uncover
// (kiv.h), the tiles taken before the transmit are never those still on screen.
extern "C" u16 __kiv_TileListHead[4];

// Members of the helpers below: inlined and out of the trace, like KIV_INLINE.
#define KIV_MEMBER_INLINE inline __attribute__((always_inline, no_instrument_function))

namespace kiv::tile {

// The placement's checks are the tile module's, whichever module places; the
// report names the function that placed.
constexpr const char kSource[] = "src/kivTile";

KIV_INLINE TileSystemInfo &Entry(u32 bgNo) { return __kiv_TileSystemInfo[bgNo]; }

// The free-list head of a record: records are 60 bytes apart, and offset x 1093 >> 16
// divides the four offsets by 60 without a division.
static_assert(sizeof(TileInfo) == 60 && (180u * 1093u) >> 16 == 3 && (60u * 1093u) >> 16 == 1);
KIV_INLINE u16 *ListHead(const TileInfo *info) {
    return &__kiv_TileListHead[((ADDR(info) - ADDR(__kiv_TileInfo)) * 1093u) >> 16];
}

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

// What placing an entry does, shared by the placers below: `Self` holds the
// tables and says how a RAM tile is loaded and freed.
template <class Self>
struct PlaceLogic {
    // Drops one reference of the RAM tile that a map entry names. An entry that
    // names no RAM tile of the set, or one without references (a cleared map),
    // drops nothing.
    KIV_MEMBER_INLINE void Release(u32 mapEntry) {
        Self &s = static_cast<Self &>(*this);
        const u32 ram = mapEntry & kiv::hw::kMapEntryTileMask;
        if (ram >= s.numRam) return;
        const u32 count = s.refCount[ram];
        if (count == 0) return;
        s.refCount[ram] = static_cast<u16>(count - 1);
        if (count == 1) s.Free(ram);
    }

    // Places ROM tile `rom` into *entry with `mode` (1 draw, 2 release, 3 both);
    // `function` names the caller in a report. Where the new tile is loaded
    // already, it is counted before the old entry is released, so a tile that
    // stays is never freed and copied again; where it is not, the old one is
    // released first, so that its RAM tile can serve when the set is full.
    KIV_MEMBER_INLINE void Place(volatile u16 *entry, u32 rom, u32 mode, const char *function) {
        Self &s = static_cast<Self &>(*this);
        // Only a release reads the entry: video RAM reads are not free either.
        const u32 old = (mode & MAP_UPDATE_RELEASE) ? *entry : 0;
        if (!(mode & MAP_UPDATE_DRAW)) {
            Release(old);
            return;
        }
        if (__builtin_expect(rom >= s.numRom, 0))
            KIV_REPORT("RomTileNo < pTileInfo->NumTilesRom", kSource, function, __LINE__,
                            "The map entry names a ROM tile past the end of the tile set.");
        // Read signed, TILE_UNUSED is -1: compared without a constant from memory.
        static_assert(TILE_UNUSED == 0xFFFF);
        u32 ram = static_cast<u32>(reinterpret_cast<const s16 *>(s.romToRam)[rom]);
        if (static_cast<s32>(ram) != -1) {
            ++s.refCount[ram];
            if (mode & MAP_UPDATE_RELEASE) Release(old);
        } else {
            if (mode & MAP_UPDATE_RELEASE) Release(old);
            ram = s.Load(rom, function);
        }
        *entry = static_cast<u16>(ram | s.palBits);
    }
};

// The tables of one background's tile set that every entry needs, held in
// registers for a run of entries: the set's record lies in external RAM, where
// every field read costs about seven cycles, and each call that loads a tile
// would make the compiler read every field again. The fields that only loading and
// freeing a RAM tile need are read from the record when that happens.
struct Placer : PlaceLogic<Placer> {
    TileInfo *info;
    u16 *romToRam;
    u16 *refCount;
    u32 numRom;
    u32 numRam;
    u32 palBits;
    u16 *listHead;

    KIV_MEMBER_INLINE explicit Placer(const TileSystemInfo &bg)
        : info(bg.pTileInfo),
          romToRam(info->pRomToRam),
          refCount(info->pRefCount),
          numRom(info->NumTilesRom),
          numRam(info->NumTilesRam),
          palBits(bg.PalBits),
          listHead(ListHead(info)) {}

    // The last reference is gone: the ROM tile is no longer loaded, and its RAM
    // tile goes to the back of the free queue.
    KIV_MEMBER_INLINE void Free(u32 ram) {
        TileInfo &set = *info;
        romToRam[set.pRamTileAux[ram]] = TILE_UNUSED;
        const u32 used = set.RamTileListPos;
        u32 back = *listHead + numRam - used;
        if (back >= numRam) back -= numRam;
        set.pRamTileList[back] = static_cast<u16>(ram);
        set.RamTileListPos = used - 1;
    }

    KIV_MEMBER_INLINE u32 Load(u32 rom, const char *function) { return __kiv_TileLoad(info, rom, romToRam, refCount, numRam, listHead, function); }
};

}  // namespace kiv::tile

#endif
