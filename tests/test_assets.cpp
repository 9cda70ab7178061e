// Assets converted by kiv-gfx when this ROM was built: every compressed array,
// decoded by the BIOS through kiv_SwiUnComp into work RAM and video RAM, gives
// the uncompressed array of the same picture byte for byte.
#include <string.h>

#include "doctest_console.h"
#include "kivtest.h"
#include "level.h"
#include "levelDynamic.h"
#include "levelDynamicLz.h"
#include "levelLz.h"
#include "levelRl.h"

namespace {

struct Stream {
    const char *name;
    const u8 *packed;
    u32 packedSize;
    const u8 *plain;
    u32 plainSize;
    bool lz77;
};

const Stream kStreams[] = {
    {"text tiles, LZ77", levelLzTiles, LEVELLZ_TILES_SIZE, levelTiles, LEVEL_TILES_SIZE, true},
    {"text map, LZ77", levelLzMap, LEVELLZ_MAP_SIZE, levelMap, LEVEL_MAP_SIZE, true},
    {"palette, LZ77", levelLzPalette, LEVELLZ_PALETTE_SIZE, levelPalette, LEVEL_PALETTE_SIZE, true},
    {"text tiles, run-length", levelRlTiles, LEVELRL_TILES_SIZE, levelTiles, LEVEL_TILES_SIZE, false},
    {"text map, run-length", levelRlMap, LEVELRL_MAP_SIZE, levelMap, LEVEL_MAP_SIZE, false},
    {"palette, run-length", levelRlPalette, LEVELRL_PALETTE_SIZE, levelPalette, LEVEL_PALETTE_SIZE, false},
    {"dynamic tile set, LZ77", levelDynamicLzTiles, LEVELDYNAMICLZ_TILES_SIZE, levelDynamicTiles, LEVELDYNAMIC_TILES_SIZE, true},
    {"dynamic map, LZ77", levelDynamicLzMap, LEVELDYNAMICLZ_MAP_SIZE, levelDynamicMap, LEVELDYNAMIC_MAP_SIZE, true},
};

static_assert(LEVELLZ_TILES_DECODED_SIZE == LEVEL_TILES_SIZE && LEVELRL_MAP_DECODED_SIZE == LEVEL_MAP_SIZE,
              "the header states the uncompressed sizes");
static_assert(LEVEL_MAP_WIDTH == 32 && LEVEL_MAP_HEIGHT == 32 && LEVEL_MAP_SIZE == 32 * 32 * 2, "one 32 x 32 screen of entries");
static_assert(LEVELDYNAMIC_MAP_ELEMENT_SIZE == 2 && LEVELDYNAMIC_TILE_COUNT >= LEVEL_TILE_COUNT,
              "plain tile numbers, without flipped copies merged");

constexpr u32 kLargest = 8192;
constexpr u32 kMargin = 32;
kivt::Guarded<kLargest + kMargin> gWork;
u8 *const kVideo = reinterpret_cast<u8 *>(MEM_VRAM + 0x8000);

u8 Pattern(u32 i) { return static_cast<u8>(0x5A ^ (i * 7)); }

// Decodes into the region and compares the decoded bytes, and the pattern in
// the margin after them, which must stay as it was.
void ExpectDecoded(const Stream &s, u8 *dst, u32 type) {
    for (u32 i = 0; i < s.plainSize + kMargin; i += 2)
        *reinterpret_cast<volatile u16 *>(dst + i) = static_cast<u16>(Pattern(i) | (Pattern(i + 1) << 8));
    kiv_SwiUnComp(dst, s.packed, type);
    u32 wrong = 0, first = 0xFFFFFFFF;
    for (u32 i = 0; i < s.plainSize; ++i)
        if (dst[i] != s.plain[i]) {
            if (first == 0xFFFFFFFF) first = i;
            ++wrong;
        }
    INFO("first difference at byte " << first);
    CHECK(wrong == 0);
    u32 margin = 0;
    for (u32 i = s.plainSize; i < s.plainSize + kMargin; ++i) margin += dst[i] != Pattern(i);
    CHECK(margin == 0);
}

}  // namespace

TEST_CASE("converted pictures decode through kiv_SwiUnComp to their uncompressed arrays") {
    for (const Stream &s : kStreams) {
        INFO(s.name);
        REQUIRE(s.plainSize <= kLargest);
        // The header word: format and the uncompressed size.
        const u32 header = s.packed[0] | (s.packed[1] << 8) | (s.packed[2] << 16) | (static_cast<u32>(s.packed[3]) << 24);
        CHECK(header == ((s.plainSize << 8) | (s.lz77 ? 0x10u : 0x30u)));
        CHECK(s.packedSize < s.plainSize + 4);
        CHECK((reinterpret_cast<u32>(s.packed) & 3) == 0);

        gWork.Reset(0);
        ExpectDecoded(s, gWork.data, s.lz77 ? KIV_COMPRESSION_LZ77_WRAM : KIV_COMPRESSION_RL_WRAM);
        CHECK(gWork.Intact());
        // Video RAM takes halfwords only: LZ77 from the tool never refers back one byte.
        ExpectDecoded(s, kVideo, s.lz77 ? KIV_COMPRESSION_LZ77_VRAM : KIV_COMPRESSION_RL_VRAM);
    }
}

TEST_CASE("the converted palette holds the picture's sky as colour 0 of each bank") {
    // The top-left pixel is the transparent colour, (56, 104, 200) in the picture.
    const u16 sky = static_cast<u16>(7 | (13 << 5) | (24 << 10));
    REQUIRE(LEVEL_PALETTE_COUNT % 16 == 0);
    for (u32 bank = 0; bank < LEVEL_PALETTE_COUNT / 16; ++bank) {
        INFO("bank " << bank);
        CHECK((levelPalette[bank * 32] | (levelPalette[bank * 32 + 1] << 8)) == sky);
    }
}
