// Background text on the console: both writers, the character table, formatting,
// clearing, and entries on 64-wide maps.
#include <string.h>

#include "bg_support.h"
#include "doctest_console.h"
#include "kivtest.h"

using namespace bgt;

namespace {

alignas(4) u8 gTextBuffer[KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY];
alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
u16 gRomToRam[kRomTiles];
u16 gRamTables[3 * 256];
u16 gLut[256];

// A font of 1 x 2 tiles for " !ABD": character k's entries are 10k+1 and 10k+2.
const char kCharSet[] = " !ABD";
const u16 kTallFont[] = {1, 2, 11, 12, 21, 22, 31, 32, 41, 42};
// A font of 1 x 1 tiles for the digits and letters, entries = ROM tile numbers.
const char kSmallSet[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.:x";
u16 gSmallFont[sizeof kSmallSet];

struct TextFixture {
    explicit TextFixture(u8 size = 0) {
        ResetHam();
        kiv_BgTextInit(gTextBuffer);
        kiv_TileInit(gTileBuffer);
        for (u32 i = 0; i < sizeof gSmallFont / 2; ++i) gSmallFont[i] = static_cast<u16>(100 + i);
        ham_bg[1].mi = ham_InitMapEmptySet(size, 0);
    }
    ~TextFixture() {
        kiv_TileQuit();
        kiv_BgTextQuit();
        ResetHam();
    }
    // A plain text system on background 1 with the background layer's own tile set.
    void Plain(u8 w, u8 h, const u16 *font, const char *set) {
        ham_bg[1].ti = ham_InitTileSet(nullptr, 16, 0, 0);
        kiv_BgTextCreate(1, w, h, font, set, gLut, BGTEXT_FLAGS_MAKELUT);
    }
    void Dtr() {
        kiv_TileCreate(1, kTiles16.words, kRomTiles, gRomToRam, 256, gRamTables, 0, 0, 0);
        kiv_BgTextCreate(1, 1, 1, gSmallFont, kSmallSet, gLut, BGTEXT_FLAGS_MAKELUT | BGTEXT_FLAGS_DTR);
    }
};

u16 At(u32 x, u32 y) { return *HwEntry(1, x, y); }

}  // namespace

TEST_CASE("every check of the text module" * doctest::test_suite("checks")) {
    TextFixture fixture;
    static const kivt::CheckCase cases[] = {
        {"init null", [] { kiv_BgTextInit(nullptr); }, "pBuffer != NULL", "kiv_BgTextInit", "pBuffer must not be NULL. It must point to a buffer of KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY allocated bytes."},
        {"char width", [] { kiv_BgTextCreate(1, 0, 0, nullptr, nullptr, nullptr, 0); }, "CharW > 0", "kiv_BgTextCreate", "CharW must not be zero. It must hold the width in tiles of one character."},
        {"char height", [] { kiv_BgTextCreate(1, 1, 0, nullptr, nullptr, nullptr, 0); }, "CharH > 0", "kiv_BgTextCreate", "CharH must not be zero. It must hold the height in tiles of one character."},
        {"map", [] { kiv_BgTextCreate(1, 1, 1, nullptr, nullptr, nullptr, 0); }, "pMap != NULL", "kiv_BgTextCreate", "pMap must not be NULL. It must point to the map the text should using."},
        {"lut", [] { kiv_BgTextCreate(1, 1, 1, kTallFont, nullptr, nullptr, 0); }, "pCharLUT != NULL", "kiv_BgTextCreate", "pCharLUT must not be NULL. It must point to a buffer of at least 256 halfwords."},
        {"odd map", [] { kiv_BgTextCreate(1, 1, 1, reinterpret_cast<const u16 *>(reinterpret_cast<const u8 *>(kTallFont) + 1), nullptr, gLut, 0); }, "ADDR_HALFWORDALIGNED(pMap)", "kiv_BgTextCreate", "pMap must be halfword-aligned: the console reads a halfword at an odd address rotated. Declare the font map as u16 or add ATTR_ALIGNED(2)."},
        {"odd lut", [] { kiv_BgTextCreate(1, 1, 1, kTallFont, nullptr, reinterpret_cast<u16 *>(reinterpret_cast<u8 *>(gLut) + 1), 0); }, "ADDR_HALFWORDALIGNED(pCharLUT)", "kiv_BgTextCreate", "pCharLUT must be halfword-aligned: the console reads a halfword at an odd address rotated. Declare the table as u16 or add ATTR_ALIGNED(2)."},
        {"no tile set", [] { kiv_BgTextCreate(1, 1, 1, kTallFont, nullptr, gLut, 0); }, "ham_bg[BgNo].ti != NULL", "kiv_BgTextCreate", "Before you can create a text-system, you have to initialize a tileset for this background."},
        {"no map set", [] { ham_bg[2].ti = ham_bg[1].ti = ham_InitTileSet(nullptr, 16, 0, 0); kiv_BgTextCreate(2, 1, 1, kTallFont, kCharSet, gLut, BGTEXT_FLAGS_DTR | BGTEXT_FLAGS_MAKELUT); }, "ham_bg[BgNo].mi != NULL", "kiv_BgTextCreate", "You must initialize an empty mapset first.\nSee ham docs for ham_InitMapEmptySet."},
        {"print uncreated", [] { kiv_BgTextPrint(3, 0, 0, 0, "x"); }, "(GetTextInfo(BgNo).Flags&BGTEXT_FLAGS_CREATED) != 0", "kiv_BgTextPrint", "A bg text system for the specified background number has not been created yet."},
        {"printf uncreated", [] { kiv_BgTextPrintF(0, 0, 0, 0, "%d", 1); }, "(GetTextInfo(BgNo).Flags&BGTEXT_FLAGS_CREATED) != 0", "kiv_BgTextPrint", "A bg text system for the specified background number has not been created yet."},
        {"delete uncreated", [] { kiv_BgTextDelete(0); }, "(GetTextInfo(BgNo).Flags&BGTEXT_FLAGS_CREATED) != 0", "kiv_BgTextDelete", "A bg text system for the specified background number has not been created yet."},
    };
    kivt::ExpectChecks("src/kivBgText", cases);
    __kiv_KeptString = nullptr;
    kiv_BgTextInit(gTextBuffer);
    CHECK(__kiv_KeptString == KIVBGTEXT_C);
    CHECK(doctest::String(KIVBGTEXT_C) == "KIV Library 2.5 Background-Text Module");
    // The DTR check comes after the table was made.
    CHECK(gLut['D'] == 4);
    ham_bg[2].ti = nullptr;
    // Deleted is as never created.
    kiv_BgTextCreate(1, 1, 1, kTallFont, nullptr, gLut, 0);
    kiv_BgTextDelete(1);
    CHECK(kivt::Provoke([] { kiv_BgTextPrint(1, 0, 0, 0, "A"); }));
}

TEST_CASE("the character table and tall characters") {
    TextFixture fixture;
    fixture.Plain(1, 2, kTallFont, kCharSet);
    CHECK(gLut[' '] == 0);
    CHECK(gLut['!'] == 2);
    CHECK(gLut['A'] == 4);
    CHECK(gLut['B'] == 6);
    CHECK(gLut['D'] == 8);
    CHECK(gLut['Z'] == 0);
    CHECK(gLut[0xFF] == 0);
    kiv_BgTextPrint(1, 2, 3, 0, "AB\nD");
    CHECK(At(2, 3) == 21);
    CHECK(At(2, 4) == 22);
    CHECK(At(3, 3) == 31);
    CHECK(At(3, 4) == 32);
    CHECK(At(2, 5) == 41);
    CHECK(At(2, 6) == 42);
    CHECK(At(4, 3) == 0);
    // A character outside the set shows the first one, the space.
    kiv_BgTextPrint(1, 9, 0, 0, "Z");
    CHECK(At(9, 0) == 1);
    CHECK(At(9, 1) == 2);
    // A character given twice keeps its last place.
    kiv_BgTextCreate(1, 1, 2, kTallFont, "AA", gLut, BGTEXT_FLAGS_MAKELUT);
    CHECK(gLut['A'] == 2);
}

TEST_CASE("empty text and line feeds change nothing on screen") {
    TextFixture fixture;
    fixture.Plain(1, 2, kTallFont, kCharSet);
    kiv_BgTextPrint(1, 0, 0, 0, "A");
    static u16 before[32 * 32];
    const volatile u16 *map = HwEntry(1, 0, 0);
    for (u32 i = 0; i < 32 * 32; ++i) before[i] = map[i];
    kiv_BgTextPrint(1, 4, 4, 0, "");
    kiv_BgTextPrint(1, 4, 4, 0, "\n\n\n");
    u32 changed = 0;
    for (u32 i = 0; i < 32 * 32; ++i) changed += map[i] != before[i];
    CHECK(changed == 0);
}

TEST_CASE("formatted text prints as plain text, and is cut to its buffer") {
    TextFixture fixture(1);  // 64 x 32
    fixture.Plain(1, 1, gSmallFont, kSmallSet);
    kiv_BgTextPrintF(1, 0, 0, 0, "%d", 42);
    kiv_BgTextPrint(1, 0, 1, 0, "42");
    CHECK(At(0, 0) == At(0, 1));
    CHECK(At(1, 0) == At(1, 1));
    CHECK(At(0, 0) == 100 + 5);
    // 200 characters in lines of 50: only the first 127 are printed, the 25th
    // character of the third line being the last.
    static char text[201];
    for (u32 i = 0; i < 200; ++i) text[i] = (i % 51 == 50) ? '\n' : 'x';
    text[200] = 0;
    kiv_BgTextClear(1, ' ');
    kiv_BgTextPrintF(1, 0, 2, 0, "%s", text);
    const u16 x = gSmallFont[strchr(kSmallSet, 'x') - kSmallSet];
    CHECK(At(49, 3) == x);
    CHECK(At(24, 4) == x);
    CHECK(At(25, 4) == gLut[' ']);
}

TEST_CASE("clear writes the table entry itself into every entry") {
    TextFixture fixture;
    fixture.Plain(1, 2, kTallFont, kCharSet);
    kiv_BgTextClear(1, 'B');
    CHECK(At(0, 0) == 6);
    CHECK(At(31, 31) == 6);
    kiv_BgTextClear(1, 0x141);  // the low byte: 'A'
    CHECK(At(17, 9) == 4);
}

TEST_CASE("64-wide maps: characters land where the console shows them") {
    TextFixture fixture(1);
    fixture.Plain(1, 1, gSmallFont, kSmallSet);
    kiv_BgTextPrint(1, 30, 1, 0, "0123");
    // Columns 32 and 33 of row 1 lie in the second screen block.
    for (u32 i = 0; i < 4; ++i) CHECK(At(30 + i, 1) == 101 + i);
    CHECK(*reinterpret_cast<volatile u16 *>(MEM_VRAM + 0x800u * ham_bg[1].mi->ScreenBase + 2048 + 64) == 103);
    // Characters of several tiles take the same way.
    kiv_BgTextCreate(1, 1, 2, kTallFont, kCharSet, gLut, BGTEXT_FLAGS_MAKELUT);
    kiv_BgTextPrint(1, 31, 4, 0, "AB");
    CHECK(At(31, 4) == 21);
    CHECK(At(31, 5) == 22);
    CHECK(At(32, 4) == 31);
    CHECK(At(32, 5) == 32);
}

TEST_CASE("dynamic tile reloading text: every entry counted, prints balanced") {
    TextFixture fixture(1);
    fixture.Dtr();
    const TileInfo &info = *__kiv_TileSystemInfo[1].pTileInfo;
    // Creation shows the space everywhere, one reference per entry.
    CHECK(info.RamTileListPos == 1);
    CHECK(info.pRefCount[0] == 64 * 32);
    CHECK(RamTileHolds(info, 0, 100));
    kiv_BgTextPrint(1, 30, 2, 0, "AB\nA");
    const u32 a = At(30, 2);
    CHECK(RamTileHolds(info, a, gSmallFont[strchr(kSmallSet, 'A') - kSmallSet]));
    CHECK(At(30, 3) == a);
    CHECK(RamTileHolds(info, At(31, 2), gSmallFont[strchr(kSmallSet, 'B') - kSmallSet]));
    CHECK(info.pRefCount[a] == 2);
    CHECK(info.pRefCount[0] == 64 * 32 - 3);
    // Past column 31 on a 64-wide map, from the second row on.
    kiv_BgTextPrint(1, 33, 5, 0, "9");
    CHECK(RamTileHolds(info, At(33, 5), gSmallFont[strchr(kSmallSet, '9') - kSmallSet]));
    // Spaces over the text free its tiles again.
    kiv_BgTextPrint(1, 30, 2, 0, "  \n ");
    kiv_BgTextPrint(1, 33, 5, 0, " ");
    CHECK(info.RamTileListPos == 1);
    CHECK(info.pRefCount[0] == 64 * 32);
}
