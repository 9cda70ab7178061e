// The background layer: tile sets and map sets placed in background video RAM by
// screen block, and the background control registers built from them.
#include "ham.h"
#include "hw/bg.h"

namespace {

#define HAM_SOURCE "platform/ham"
// Checks as the library's own: made in the debug variant, gone from the release one,
// condition and all (no work may hide inside a check).
#ifndef KIV_RELEASE
#define HAM_CHECK(cond, description) \
    do { \
        if (__builtin_expect(!(cond), 0)) kiv_DebugAssert(#cond, HAM_SOURCE, __func__, __LINE__, description); \
    } while (0)
#else
#define HAM_CHECK(cond, description) ((void)sizeof(!(cond)))
#endif

using kiv::hw::BgControl;
using kiv::hw::kMapSizes;
using kiv::hw::MapSize;

constexpr u32 kScreenBlocks = 32;
constexpr u32 kScreenBlockBytes = KIV_HW_SCREEN_BLOCK_BYTES;
constexpr u32 kBlocksPerCharBase = kiv::hw::kBlocksPerCharBlock;
constexpr u32 kCharBases = 4;
constexpr u32 kMapSets = 8;

constexpr u32 kDispCntMode = KIV_DISPCNT_MODE_MASK;
constexpr u32 kDispCntForcedBlank = KIV_DISPCNT_FORCED_BLANK;
constexpr u32 kDispCntBg0 = KIV_DISPCNT_BG0;
constexpr u32 kBgCntWrap = KIV_BGCNT_WRAP;

HamTileSet gTileSets[kCharBases];
// In internal RAM (96 bytes): the map scroll reads its background's set on every step.
KIV_IWRAM_BSS HamMapSet gMapSets[kMapSets];
u32 gUsedBlocks;  // bit n: screen block n belongs to a set

u32 BlockMask(u32 first, u32 count) {
    return (count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1)) << first;
}

bool Free(u32 first, u32 count) {
    return first + count <= kScreenBlocks && (gUsedBlocks & BlockMask(first, count)) == 0;
}

}  // namespace

extern "C" {

// In internal RAM: the map scroll reads a background's map set on every step.
KIV_IWRAM_BSS HamBg ham_bg[4];

u32 ham_GetUsedScreenBlocks(void) { return gUsedBlocks; }

HamTileSet *ham_InitTileSet(const void *pSrc, u16 SizeInHalfwords, u8 ColMode, u8 Param) {
    HAM_CHECK(SizeInHalfwords != 0, "A tile set must hold at least one halfword.");
    HAM_CHECK(ColMode < 2, "ColMode must be 0 or 1.");
    HAM_CHECK(Param <= kCharBases, "Param must be 0 (any character base block) or 1..4 (block Param - 1).");
#ifndef KIV_RELEASE
    // The tiles are copied by halfwords: from an odd address the console reads them rotated.
    if (pSrc != nullptr && (ADDR(pSrc) < MEM_VRAM || ADDR(pSrc) >= MEM_OAM))
        HAM_CHECK(ADDR_HALFWORDALIGNED(pSrc), "pSrc must be halfword-aligned: the tiles are copied by halfwords, and the console reads a halfword at an odd address rotated. Declare the tiles as u16 or u32, or add ATTR_ALIGNED(4).");
#endif
    const u32 bytes = SizeInHalfwords * 2u;
    const u32 blocks = (bytes + kScreenBlockBytes - 1) / kScreenBlockBytes;
    u32 base = kCharBases;
    for (u32 n = Param ? Param - 1u : 0; n < kCharBases; ++n) {
        if (Free(n * kBlocksPerCharBase, blocks)) {
            base = n;
            break;
        }
        if (Param) break;
    }
    HAM_CHECK(base < kCharBases, "No room in background video RAM for the tile set: release a tile or map set first.");
    HamTileSet *set = nullptr;
    for (HamTileSet &candidate : gTileSets)
        if (!candidate.InUse) {
            set = &candidate;
            break;
        }
    // Sets never overlap and each starts at a character base block, so four is the most.
    HAM_CHECK(set != nullptr, "All tile sets are in use.");
    gUsedBlocks |= BlockMask(base * kBlocksPerCharBase, blocks);
    *set = HamTileSet{ColMode, static_cast<u8>(base), Param, static_cast<u16>(blocks), 1};
    // A source in video RAM (the library passes the start of it) only reserves the room.
    const u32 src = ADDR(pSrc);
    if (pSrc != nullptr && (src < MEM_VRAM || src >= MEM_OAM)) {
        volatile u16 *dest = reinterpret_cast<volatile u16 *>(kiv::hw::CharBlock(base));
        const u16 *from = static_cast<const u16 *>(pSrc);
        for (u32 i = 0; i < SizeInHalfwords; ++i) dest[i] = from[i];
    }
    return set;
}

void ham_DeInitTileSet(HamTileSet *pSet) {
    if (pSet == nullptr || !pSet->InUse) return;
    gUsedBlocks &= ~BlockMask(pSet->CharBase * kBlocksPerCharBase, pSet->Blocks);
    pSet->InUse = 0;
}

HamMapSet *ham_InitMapEmptySet(u8 SizeCode, u8 Rotation) {
    HAM_CHECK(SizeCode < 4, "SizeCode must be 0..3.");
    HAM_CHECK(Rotation < 2, "Rotation must be 0 or 1.");
    const u32 index = Rotation * 4u + SizeCode;
    const MapSize size = kMapSizes[index];
    const u32 bytes = size.Width * size.Height * (Rotation ? 1u : 2u);
    const u32 blocks = (bytes + kScreenBlockBytes - 1) / kScreenBlockBytes;
    // Maps from the top of video RAM down, tile sets from the bottom up: the two
    // meet as late as possible.
    u32 base = kScreenBlocks;
    for (u32 first = kScreenBlocks - blocks + 1; first-- > 0;)
        if (Free(first, blocks)) {
            base = first;
            break;
        }
    HAM_CHECK(base < kScreenBlocks, "No room in background video RAM for the map set: release a tile or map set first.");
    HamMapSet *set = nullptr;
    for (HamMapSet &candidate : gMapSets)
        if (!candidate.InUse) {
            set = &candidate;
            break;
        }
    HAM_CHECK(set != nullptr, "All map sets are in use.");
    gUsedBlocks |= BlockMask(base, blocks);
    *set = HamMapSet{static_cast<u8>(base), SizeCode, Rotation, static_cast<u8>(blocks), size.Width, size.Height, 1, 0};
    volatile u32 *map = reinterpret_cast<volatile u32 *>(kiv::hw::ScreenBlock(base));
    for (u32 i = 0; i < bytes / 4; ++i) map[i] = 0;
    return set;
}

void ham_DeInitMapSet(HamMapSet *pSet) {
    if (pSet == nullptr || !pSet->InUse) return;
    gUsedBlocks &= ~BlockMask(pSet->ScreenBase, pSet->Blocks);
    pSet->InUse = 0;
}

void ham_InitBg(u32 BgNo, u32 Active, u32 Prio, u32 Mosaic) {
    HAM_CHECK(BgNo < 4, "BgNo must be 0..3.");
    HAM_CHECK(ham_bg[BgNo].ti != NULL, "The background has no tile set.");
    HAM_CHECK(ham_bg[BgNo].mi != NULL, "The background has no map set.");
    HAM_CHECK(Prio < 4, "Prio must be 0..3.");
    const HamTileSet &tiles = *ham_bg[BgNo].ti;
    const HamMapSet &map = *ham_bg[BgNo].mi;
    volatile u16 &control = BgControl(BgNo);
    const u32 wrap = map.Rotation ? (control & kBgCntWrap) : 0;
    control = static_cast<u16>(Prio | tiles.CharBase << KIV_BGCNT_CHAR_BASE_SHIFT | (Mosaic ? KIV_BGCNT_MOSAIC : 0u) |
                               (tiles.ColMode ? KIV_BGCNT_256_COLOURS : 0u) | map.ScreenBase << KIV_BGCNT_SCREEN_BASE_SHIFT |
                               wrap | map.SizeCode << KIV_BGCNT_SIZE_SHIFT);
    ham_SetBgVisible(BgNo, Active);
}

void ham_SetBgVisible(u32 BgNo, u32 Visible) {
    HAM_CHECK(BgNo < 4, "BgNo must be 0..3.");
    volatile u16 &display = KIV_REG_DISPCNT;
    const u32 bit = kDispCntBg0 << BgNo;
    display = static_cast<u16>(Visible ? (display | bit) : (display & ~bit));
}

void ham_SetBgMode(u32 Mode) {
    HAM_CHECK(Mode <= 5, "Mode must be 0..5.");
    volatile u16 &display = KIV_REG_DISPCNT;
    display = static_cast<u16>((display & ~(kDispCntMode | kDispCntForcedBlank)) | Mode);
}

}  // extern "C"
