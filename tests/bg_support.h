// Shared by the background tests: ROM tiles made at compile time, and readers of
// the hardware map and the tile system's tables.
#ifndef BG_SUPPORT_H
#define BG_SUPPORT_H

#include "ham.h"
#include "kiv.h"

extern "C" const char *volatile __kiv_KeptString;

namespace bgt {

constexpr u32 kRomTiles = 400;

// Word i of ROM tile r in either colour mode: tells tile and word apart.
constexpr u32 TileWord(u32 r, u32 i) { return 0xA5000000u ^ (r << 8) ^ i ^ (r << 20); }

template <u32 Words>
struct Tiles {
    u32 words[kRomTiles * Words];
};
template <u32 Words>
constexpr Tiles<Words> MakeTiles() {
    Tiles<Words> t{};
    for (u32 r = 0; r < kRomTiles; ++r)
        for (u32 i = 0; i < Words; ++i) t.words[r * Words + i] = TileWord(r, i);
    return t;
}
extern const Tiles<8> kTiles16;
extern const Tiles<16> kTiles256;

// The hardware map of a background: entry (x, y) in the console's layout.
inline volatile u16 *HwEntry(u32 bg, u32 x, u32 y) {
    const HamMapSet &set = *ham_bg[bg].mi;
    const u32 base = MEM_VRAM + 0x800u * set.ScreenBase;
    const u32 offset = (y >> 5) * (set.Width == 64 ? 4096u : 2048u) + (x >> 5) * 2048u + (y & 31) * 64u + (x & 31) * 2u;
    return reinterpret_cast<volatile u16 *>(base + offset);
}

// True when RAM tile `ram` of the set in video RAM holds ROM tile `rom`.
inline bool RamTileHolds(const TileInfo &info, u32 ram, u32 rom) {
    const volatile u32 *vram = reinterpret_cast<const volatile u32 *>(info.VramTileBase + ram * info.TileSizeBytes);
    for (u32 i = 0; i < info.TileSizeWords; ++i)
        if (vram[i] != TileWord(rom, i)) return false;
    return true;
}

// Releases every set of the background layer that a test left behind.
inline void ResetHam() {
    for (HamBg &bg : ham_bg) {
        ham_DeInitMapSet(bg.mi);
        ham_DeInitTileSet(bg.ti);
        bg = HamBg{};
    }
}

}  // namespace bgt

#endif
