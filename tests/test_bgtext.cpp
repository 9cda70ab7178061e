// Background text on the console: both writers, the character table, formatting,
// clearing, and entries on 64-wide maps.
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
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
    void Dtr(u8 w = 1, u8 h = 1, const u16 *font = gSmallFont, const char *set = kSmallSet, u8 pal = 0) {
        kiv_TileCreate(1, kTiles16.words, kRomTiles, gRomToRam, 256, gRamTables, 0, pal, 0);
        kiv_BgTextCreate(1, w, h, font, set, gLut, BGTEXT_FLAGS_MAKELUT | BGTEXT_FLAGS_DTR);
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

namespace {

// The standard library's own formatting, bounded like the text's buffer.
void Reference(char *text, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, KIV_BGTEXT_PRINTF_BUFFER, format, args);
    va_end(args);
}

// Prints the format with kiv_BgTextPrintF and, on a cleared map, vsnprintf's text
// with kiv_BgTextPrint: the two maps must be the same. The font shows each code as
// an entry of its own (entry = code), so every character, its place and where the
// text ends show in the map.
template <typename... Args>
void ExpectFormat(const char *format, Args... args) {
    static char expected[KIV_BGTEXT_PRINTF_BUFFER];
    static u16 want[32 * 32];
    Reference(expected, format, args...);
    kiv_BgTextClear(1, 0);
    kiv_BgTextPrint(1, 0, 0, 0, expected);
    const volatile u16 *map = HwEntry(1, 0, 0);
    for (u32 i = 0; i < 32 * 32; ++i) want[i] = map[i];
    kiv_BgTextClear(1, 0);
    kiv_BgTextPrintF(1, 0, 0, 0, format, args...);
    u32 differ = 0, first = 0;
    for (u32 i = 0; i < 32 * 32; ++i)
        if (map[i] != want[i] && differ++ == 0) first = i;
    INFO("format \"", format, "\", vsnprintf gives \"", expected, "\"");
    INFO("first difference at entry ", first, ": ", map[first], " instead of ", want[first]);
    CHECK(differ == 0);
}

u16 gIdentity[256];

}  // namespace

TEST_CASE("formatted text is exactly what vsnprintf makes of the format") {
    TextFixture fixture;
    for (u32 i = 0; i < 256; ++i) gIdentity[i] = gLut[i] = static_cast<u16>(i);
    ham_bg[1].ti = ham_InitTileSet(nullptr, 16, 0, 0);
    kiv_BgTextCreate(1, 1, 1, gIdentity, nullptr, gLut, 0);
    static char longText[200];
    memset(longText, 'q', sizeof longText - 1);
    const char *const text126 = longText + sizeof longText - 1 - 126;

    // Integers: signs, limits, widths, zero padding, left alignment, 'l'.
    ExpectFormat("%d|%d|%d", 42, -42, 0);
    ExpectFormat("%d %d", INT_MIN, INT_MAX);
    ExpectFormat("%i %li", -7, -123456l);
    ExpectFormat("[%5d][%-5d][%05d][%-05d][%0-5d]", 42, 42, -42, -42, 7);
    ExpectFormat("[%1d][%2d][%03d][%003d]", 12345, -1, -1, 5);
    ExpectFormat("%u %lu %08u", 4294967295u, 4000000000ul, 123u);
    ExpectFormat("%u %d", -1, 4294967295u);
    ExpectFormat("%x %X %lx %lX", 0xDEADBEEFu, 0xDEADBEEFu, 0ul, 0xA0B0C0D0ul);
    ExpectFormat("[%08X][%-8x][%8x][%x]", 0xABCu, 0xabcu, 0x1234567u, -1);
    ExpectFormat("X:%03ld Y:%03ld GEMS:%lu/%lu", -5l, 123l, 2ul, 4ul);
    // Characters and strings.
    ExpectFormat("%c%c%c|%3c|%-3c|", 'a', 'Z', '\x7F', 'B', 'C');
    ExpectFormat("A%cB", 0);  // the text ends at the zero character
    ExpectFormat("[%s][%8s][%-8s][%s][%2s]", "hello", "hi", "hi", "", "long");
    ExpectFormat("%s", "\xC3\xA9\xFF");
    ExpectFormat("%%|100%% %d%%", 5);
    ExpectFormat("line\nfeed %d\n%s", 7, "end");
    // Cut to 127 characters wherever the cut falls.
    ExpectFormat("%s%s", longText, longText);
    ExpectFormat("%s%d", text126, 12345);
    ExpectFormat("%s%-5d|", text126, 1);
    ExpectFormat("%127d", -3);
    ExpectFormat("%-127c|", 'x');
    // Everything else goes to the C library whole, even past the cut.
    ExpectFormat("%+d % d %#x %#o %o", 5, 5, 255u, 8u, 8u);
    ExpectFormat("%.3d %5.2d %.2s %.0d", 7, 3, "abcdef", 0);
    ExpectFormat("%hd %hhu %hx", 70000, 300, 0x12345);
    ExpectFormat("%lld %llx", 1ll << 40, 0x123456789abcull);
    ExpectFormat("%*d|%-*d|", 6, 42, 6, 42);
    ExpectFormat("%p", reinterpret_cast<void *>(0x02001234));
    ExpectFormat("[%s]", static_cast<const char *>(nullptr));
    ExpectFormat("[%05s][%05c]", "ab", 'c');
    ExpectFormat("[%5%][%-%][%l%]", 1);
    ExpectFormat("[%lc][%ls]", 'A', L"wide");
    ExpectFormat("[%y][%d]", 1, 2);
    ExpectFormat("%d ends in %", 1);
    ExpectFormat("%128d", 1);
    ExpectFormat("%s%+d", longText, 1);
    ExpectFormat("%1$d", 9);
}

namespace {

// A font of 2 x 2 tiles for " AB".
const char kSquareSet[] = " AB";
const u16 kSquareFont[] = {50, 51, 52, 53, 60, 61, 62, 63, 70, 71, 72, 73};

// What tile reloading text should show: the ROM tile of every entry, printed the
// way the text module prints, but entry by entry in (x, y).
struct TextModel {
    u32 w, h;
    const u16 *font;
    u16 rom[32][64];
    void Print(u32 X, u32 Y, const char *text) {
        u32 x = X, y = Y;
        for (const u8 *p = reinterpret_cast<const u8 *>(text); *p != 0; ++p) {
            if (*p == '\n') {
                x = X;
                y += h;
                continue;
            }
            const u16 *glyph = font + gLut[*p];
            for (u32 i = 0; i < h; ++i)
                for (u32 j = 0; j < w; ++j) rom[y + i][x + j] = *glyph++;
            x += w;
        }
    }
};

// Every entry names a RAM tile that holds the model's ROM tile, with the set's
// palette, and each RAM tile counts exactly the entries that name it.
void ExpectShows(const TextModel &model) {
    const TileInfo &info = *__kiv_TileSystemInfo[1].pTileInfo;
    const HamMapSet &set = *ham_bg[1].mi;
    static u16 refs[256];
    memset(refs, 0, sizeof refs);
    u32 wrong = 0, wrongX = 0, wrongY = 0;
    for (u32 y = 0; y < set.Height; ++y)
        for (u32 x = 0; x < set.Width; ++x) {
            const u32 entry = *HwEntry(1, x, y);
            const u32 ram = entry & 0x3FF;
            if ((entry >> 12) != 3 || ram >= 256 || !RamTileHolds(info, ram, model.rom[y][x])) {
                if (wrong++ == 0) wrongX = x, wrongY = y;
                continue;
            }
            ++refs[ram];
        }
    INFO("first wrong entry (", wrongX, ", ", wrongY, "): ", *HwEntry(1, wrongX, wrongY), ", should show ROM tile ",
         model.rom[wrongY][wrongX]);
    CHECK(wrong == 0);
    u32 miscounted = 0;
    for (u32 t = 0; t < 256; ++t) miscounted += info.pRefCount[t] != refs[t];
    CHECK(miscounted == 0);
}

}  // namespace

TEST_CASE("tile reloading text: every entry shows its character and is counted once") {
    struct Font {
        u8 w, h;
        const u16 *map;
        const char *set;
    };
    const Font fonts[] = {{1, 1, gSmallFont, kSmallSet}, {1, 2, kTallFont, kCharSet}, {2, 2, kSquareFont, kSquareSet}};
    for (u32 size = 0; size < 2; ++size)
        for (const Font &font : fonts) {
            INFO("map size ", size, ", font ", u32{font.w}, " x ", u32{font.h});
            TextFixture fixture(static_cast<u8>(size));
            fixture.Dtr(font.w, font.h, font.map, font.set, 3);
            static TextModel model;
            model.w = font.w, model.h = font.h, model.font = font.map;
            for (auto &row : model.rom)
                for (u16 &rom : row) rom = font.map[gLut[' ']];
            ExpectShows(model);
            // Text, text over text, a line feed, a block boundary on 64-wide maps.
            // On a 64-wide map "ABAB" crosses from the first screen block into the second.
            const u32 right = size ? 30 : 32 - 4 * font.w;
            const struct {
                u32 x, y;
                const char *text;
            } prints[] = {{2, 3, "AB\nBA"}, {3, 3, "A B"}, {right, 1, "ABAB"}, {0, 9, "BBBB"}, {1, 9, "AAA"}};
            for (const auto &print : prints) {
                kiv_BgTextPrint(1, print.x, print.y, 0, print.text);
                model.Print(print.x, print.y, print.text);
                ExpectShows(model);
            }
            kiv_BgTextPrintF(1, 1, 12, 0, "%c%s%-3c|%d", 'B', "AB", 'A', 5);
            model.Print(1, 12, "BABA  |5");
            ExpectShows(model);
            // Spaces over all of it: the space alone is loaded, named by every entry.
            for (const auto &print : prints) {
                static char blank[16];
                u32 n = 0;
                for (const char *c = print.text; *c; ++c) blank[n++] = *c == '\n' ? '\n' : ' ';
                blank[n] = 0;
                kiv_BgTextPrint(1, print.x, print.y, 0, blank);
                model.Print(print.x, print.y, blank);
            }
            kiv_BgTextPrint(1, 1, 12, 0, "        ");
            model.Print(1, 12, "        ");
            ExpectShows(model);
        }
}

TEST_CASE("a direct call of either character writer writes into its own background's map") {
    // Printing on background 2 last leaves its map in __kiv_BgTextCache; a writer
    // called for background 1 must still reach background 1's map, on a 32-wide and
    // on a 64-wide one (column 33 lies in the second screen block there).
    const u16 a = gSmallFont[strchr(kSmallSet, 'A') - kSmallSet];
    for (u8 size = 0; size < 2; ++size)
        for (u32 dtr = 0; dtr < 2; ++dtr) {
            INFO("map size ", u32{size}, dtr ? ", tile reloading writer" : ", plain writer");
            TextFixture fixture(size);
            if (dtr)
                fixture.Dtr();
            else
                fixture.Plain(1, 1, gSmallFont, kSmallSet);
            ham_bg[2].mi = ham_InitMapEmptySet(size, 0);
            ham_bg[2].ti = ham_InitTileSet(nullptr, 16, 0, 0);
            kiv_BgTextCreate(2, 1, 1, gSmallFont, kSmallSet, gLut, BGTEXT_FLAGS_MAKELUT);
            kiv_BgTextPrint(2, 0, 0, 0, "7");
            const u32 x = size ? 33 : 5;
            const u16 other = *HwEntry(2, x, 4);
            const u16 before = At(x, 4);
            (dtr ? __kiv_BgTextPrintCharDTR : __kiv_BgTextPrintChar)(1, x, 4, 'A');
            CHECK(*HwEntry(2, x, 4) == other);
            CHECK(At(x, 4) != before);
            if (dtr) {
                const TileInfo &info = *__kiv_TileSystemInfo[1].pTileInfo;
                CHECK(RamTileHolds(info, At(x, 4), a));
                CHECK(info.pRefCount[At(x, 4)] == 1);
                CHECK(info.pRefCount[0] == (size ? 64u : 32u) * 32 - 1);
            } else {
                CHECK(At(x, 4) == a);
            }
        }
}

TEST_CASE("32 x 64 maps: text from row 32 on lands in the lower screen block") {
    // Every path that addresses an entry: printing, the plain writer called
    // directly, and both again through tile reloading.
    for (u32 dtr = 0; dtr < 2; ++dtr) {
        INFO("writers: ", dtr ? "tile reloading" : "plain");
        TextFixture fixture(2);
        if (dtr)
            fixture.Dtr();
        else
            fixture.Plain(1, 1, gSmallFont, kSmallSet);
        kiv_BgTextPrint(1, 30, 31, 0, "12\n34");
        (dtr ? __kiv_BgTextPrintCharDTR : __kiv_BgTextPrintChar)(1, 7, 63, '5');
        const struct {
            u32 x, y;
            char c;
        } expected[] = {{30, 31, '1'}, {31, 31, '2'}, {30, 32, '3'}, {31, 32, '4'}, {7, 63, '5'}};
        for (const auto &e : expected) {
            INFO("entry ", e.x, ", ", e.y);
            const u16 rom = gSmallFont[strchr(kSmallSet, e.c) - kSmallSet];
            if (dtr)
                CHECK(RamTileHolds(*__kiv_TileSystemInfo[1].pTileInfo, At(e.x, e.y), rom));
            else
                CHECK(At(e.x, e.y) == rom);
        }
    }
}
