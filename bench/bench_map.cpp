// Backgrounds: scrolling a map one tile right and one down (standard, and with
// dynamic tile reloading with every drawn tile to load or all loaded already),
// the pieces of the placement path, and printing text.
#include <stdio.h>

#include "bench.h"
#include "ham.h"

namespace {

constexpr u32 kMapW = 100, kMapH = 50;
// Band cells 21 rows apart share a ROM tile; no two cells of a 21-row band do, so
// every tile a step draws is loaded then (the row that leaves frees its tiles first).
constexpr u32 kRomTiles = 2100;
constexpr s32 T = 1 << 15;

struct Tiles {
    u32 words[kRomTiles * 8];
};
constexpr Tiles MakeTiles() {
    Tiles t{};
    for (u32 r = 0; r < kRomTiles; ++r)
        for (u32 i = 0; i < 8; ++i) t.words[r * 8 + i] = r * 0x01010101u + i;
    return t;
}
alignas(4) constexpr Tiles kTiles = MakeTiles();

alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
alignas(4) u8 gTextBuffer[KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY];
// The same modules' buffers in internal RAM, as the guide suggests.
KIV_IWRAM_BSS alignas(4) u8 gMapBufferFast[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
KIV_IWRAM_BSS alignas(4) u8 gTileBufferFast[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
u16 gRomToRam[kRomTiles];
u16 gRamTables[3 * 1024];
u16 gDistinct[kMapW * kMapH];
u16 gFew[kMapW * kMapH];
u16 gLut[256];
u16 gFont[96];

void Start(bool internal = false) {
    kiv_TileInit(internal ? gTileBufferFast : gTileBuffer);
    kiv_MapInit(internal ? gMapBufferFast : gMapBuffer);
    for (u32 i = 0; i < kMapW * kMapH; ++i) {
        gDistinct[i] = static_cast<u16>(i % kRomTiles);
        gFew[i] = static_cast<u16>((i % kMapW + i / kMapW) % 16);
    }
}

void Stop() {
    kiv_MapQuit();
    kiv_TileQuit();
}

void DtrMap(const u16 *data) {
    kiv_TileCreate(0, kTiles.words, kRomTiles, gRomToRam, 1024, gRamTables, 0, 0, 0);
    kiv_MapCreate(0, kMapW, kMapH, data, 2, 0x23E0 | MAP_FLAGS_DTR);
}

u32 ScrollOneTile() {
    return kivb::MeasureWarm([] { kiv_MapScroll(0, T, T); });
}

}  // namespace

KIV_BENCH("Maps: one tile right and one down, band 31 x 21") {
    Start();
    kiv_MapCreate(0, kMapW, kMapH, gDistinct, 2, 0x23E0);
    kivb::Row("kiv_MapScroll, standard map (52 entries)", ScrollOneTile(), 52);
    Stop();

    Start();
    DtrMap(gDistinct);
    const TileInfo &info = *__kiv_TileSystemInfo[0].pTileInfo;
    const u32 loadsBefore = info.RamTileListPos;
    kivb::Row("kiv_MapScroll, tiles, every tile loaded (52)", ScrollOneTile(), 52);
    // The band keeps its size: 651 tiles in use before and after.
    if (info.RamTileListPos != loadsBefore) kivb::Note("(the band's tile count changed)");
    Stop();

    Start();
    DtrMap(gFew);
    kivb::Row("kiv_MapScroll, tiles, all loaded already (52)", ScrollOneTile(), 52);
    Stop();

    // The map and tile modules' buffers in internal RAM; the set's tables stay.
    Start(true);
    kiv_MapCreate(0, kMapW, kMapH, gDistinct, 2, 0x23E0);
    kivb::Row("kiv_MapScroll, standard, buffers internal (52)", ScrollOneTile(), 52);
    Stop();

    Start(true);
    DtrMap(gFew);
    kivb::Row("kiv_MapScroll, tiles loaded, buffers internal (52)", ScrollOneTile(), 52);
    Stop();
}

KIV_BENCH("Maps: where the cycles of the tile path go") {
    Start();
    DtrMap(gDistinct);
    MapScrollInfo *m = &__kiv_MapScrollInfo[0];
    // One drawer call over a run: the slope is the cost of one entry.
    static MapDrawerJob job;
    job = {nullptr, 0, 0, reinterpret_cast<void *>(MEM_VRAM + 0x800u * ham_bg[0].mi->ScreenBase), 0, 3, 32, 32};
    static u32 row;
    row = 0;
    auto drawer = [&](u32 n, u32 mode, bool fresh) {
        // A fresh run names tiles not yet loaded: the band holds columns 0..30
        // of rows 0..20, and each ROM tile appears once in 21 rows.
        job.pSource = fresh ? &gDistinct[(row++) * kMapW + 40] : &gDistinct[5 * kMapW];
        job.Count = n;
        job.Mode = mode;
        return kivb::Measure([&] { __kiv_MapDrawerTileRowFuncImplementation(m, &job); });
    };
    // Mode 1 over entries not yet loaded: find a free RAM tile, copy 32 bytes.
    {
        const u32 c1 = drawer(8, 1, true), c2 = drawer(24, 1, true);
        kivb::Slope("tile row drawer, mode 1, each to load", c1, 8, c2, 24);
    }
    // Mode 3 over entries already naming the same loaded tile: count, release.
    {
        job.pSource = &gDistinct[5 * kMapW];
        job.Count = 24;
        job.Mode = 1;
        __kiv_MapDrawerTileRowFuncImplementation(m, &job);
        const u32 c1 = drawer(8, 3, false), c2 = drawer(24, 3, false);
        kivb::Slope("tile row drawer, mode 3, loaded", c1, 8, c2, 24);
    }
    static u16 entry;
    static const u16 source = 5;
    kiv_TileSetMapTile(0, &entry, &source, 1);
    kivb::Row("kiv_TileSetMapTile, public call, loaded", kivb::MeasureWarm([] { kiv_TileSetMapTile(0, &entry, &source, 3); }), 1);
    kivb::Row("kiv_MapUpdateRow, tiles, mode 3 (31 loaded)",
              kivb::MeasureWarm([&] { kiv_MapUpdateRow(m, m->Position.Y >> 15, 3); }), 31);
    Stop();
    // The same scroll's calls on a standard map, whose drawers do nothing to release.
    Start();
    kiv_MapCreate(0, kMapW, kMapH, gDistinct, 2, 0x23E0);
    m = &__kiv_MapScrollInfo[0];
    kivb::Row("kiv_MapUpdateRow, standard, release (no entry)", kivb::MeasureWarm([&] { kiv_MapUpdateRow(m, 3, 2); }), 1);
    kivb::Row("kiv_MapUpdateRow, standard, draw (31)", kivb::MeasureWarm([&] { kiv_MapUpdateRow(m, 3, 1); }), 31);
    kivb::Row("kiv_MapUpdateColumn, standard, draw (21)", kivb::MeasureWarm([&] { kiv_MapUpdateColumn(m, 3, 1); }), 21);
    kivb::Row("kiv_MapScroll, no tile crossed", kivb::MeasureWarm([] { kiv_MapScroll(0, 0x10, 0); }), 1);
    Stop();
    kivb::Note("Debug variant: a scroll of one tile right and down is 11 traced calls (scroll, two");
    kivb::Note("scroll-by, four row or column updates, four drawer calls), about 130 cycles each with the");
    kivb::Note("hooks. The drawers cut each job where the hardware entries stop being evenly spaced (a");
    kivb::Note("32-entry screen block) and run each piece with a pointer step; the tile drawers place each");
    kivb::Note("entry inline from internal work RAM and call the load, also there, for a tile not loaded");
    kivb::Note("yet; a public kiv_TileSetMapTile call per entry would cost about 440.");
    kivb::Note("Release variant: kiv_MapScroll is ARM code in internal work RAM (5.7 KB with its tile");
    kivb::Note("passes) and, on a map with the library's own text drawers, runs their loops inline: no call");
    kivb::Note("per step, row, job or entry. On a tile reloading map of 16-colour tiles one hand-written ARM");
    kivb::Note("routine takes the whole scroll: it reads the record's, the set's and the hardware map's");
    kivb::Note("fields once, with block loads, into a job on the stack, moves the position, and runs each");
    kivb::Note("pass (the column or row that leaves, released; the one uncovered, drawn) with the tables in");
    kivb::Note("registers, four entries a turn, a tile loaded already falling through and a load (8 words");
    kivb::Note("copied with two load/store-multiple pairs) or a free branching out of line; other sets go");
    kivb::Note("through the drawers. Where the cycles go: about 270 for the call, the record's fields, the");
    kivb::Note("bounds and the position (the row \"no tile crossed\"); about 450 to start the tile scroll (the");
    kivb::Note("drawer test and about 20 words from external RAM at 6 cycles a word, the job written) and");
    kivb::Note("to write the queue back; about 110 for each of the four passes (its set-up and its cut");
    kivb::Note("where the hardware row or column crosses a 32-entry block, as a 31-entry row of the band");
    kivb::Note("nearly always does); 44 an entry with the tile loaded already (27 to draw: the map element,");
    kivb::Note("its RAM tile and its count read, the count and the entry written; 17 to release: the old");
    kivb::Note("entry and its count read, the count written); about 120 more for a tile freed and another");
    kivb::Note("loaded (the oldest free RAM tile from the queue, five table writes, 8 words from ROM, about");
    kivb::Note("50 of them the copy). The floor is that memory traffic: about 33 an entry loaded already and");
    kivb::Note("80 more for a load and a free, so about 1,700 and 5,900 for the two tile rows; for the");
    kivb::Note("standard map an unrolled ARM copy from ROM, 437. What is left above it: the start's fields");
    kivb::Note("and the passes' set-up. The free queue, which keeps a tile that a scroll frees off the");
    kivb::Note("screen until the transmit, costs about 20 cycles a loaded tile over a stack.");
}

KIV_BENCH("Background text") {
    // The formatted line: four integer conversions giving the 30 characters of kLine.
    static const char kFormat[] = "SCORE:%06lu X:%04ld Y:%04ld %03lX";
    static const char kLine[] = "SCORE:123456 X:-012 Y:0345 ABC";
    static const char kOther[] = "1234 THE QUICK BROWN FOX JUMPS";
    static const char kText[] = "THE QUICK BROWN FOX JUMPS 1234";
    static const char kCharSet[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto printF = [] { kiv_BgTextPrintF(1, 0, 2, 0, kFormat, 123456ul, -12l, 345l, 0xABCul); };
    auto printLine = [] { kiv_BgTextPrint(1, 0, 2, 0, kLine); };
    for (u32 i = 0; i < 96; ++i) gFont[i] = static_cast<u16>(i);

    kiv_BgTextInit(gTextBuffer);
    ham_bg[1].ti = ham_InitTileSet(nullptr, 16, 0, 0);
    ham_bg[1].mi = ham_InitMapEmptySet(0, 0);
    kiv_BgTextCreate(1, 1, 1, gFont, kCharSet, gLut, BGTEXT_FLAGS_MAKELUT);
    kivb::Row("kiv_BgTextPrint, plain, 30 characters",
              kivb::MeasureWarm([] { kiv_BgTextPrint(1, 0, 2, 0, kText); }), 30);
    const u32 plainLine = kivb::MeasureWarm(printLine);
    const u32 plainF = kivb::MeasureWarm(printF);
    kivb::Row("kiv_BgTextPrint, plain, the formatted line", plainLine, 30);
    kivb::Row("kiv_BgTextPrintF, plain, 4 conversions (30)", plainF, 30);
    kiv_BgTextQuit();
    ham_DeInitMapSet(ham_bg[1].mi);
    ham_DeInitTileSet(ham_bg[1].ti);
    ham_bg[1] = HamBg{};

    // Tile reloading: the font's entries are ROM tiles of a tile set; creation shows
    // the space in every entry of the 32 x 32 map.
    kiv_TileInit(gTileBuffer);
    kiv_BgTextInit(gTextBuffer);
    kiv_TileCreate(1, kTiles.words, kRomTiles, gRomToRam, 128, gRamTables, 0, 0, 0);
    ham_bg[1].mi = ham_InitMapEmptySet(0, 0);
    kiv_BgTextCreate(1, 1, 1, gFont, kCharSet, gLut, BGTEXT_FLAGS_MAKELUT | BGTEXT_FLAGS_DTR);
    // Every glyph of the texts loaded once elsewhere, so that the rows below load
    // and free nothing: each entry counts its new tile and releases the old one.
    kiv_BgTextPrint(1, 0, 10, 0, kText);
    kiv_BgTextPrint(1, 0, 11, 0, kOther);
    kiv_BgTextPrint(1, 0, 12, 0, kLine);
    static const char *over;
    static const char *text;
    auto printOver = [] {
        kiv_BgTextPrint(1, 0, 2, 0, over);
        return kivb::Measure([] { kiv_BgTextPrint(1, 0, 2, 0, text); });
    };
    over = kOther, text = kText;
    printOver();
    kivb::Row("kiv_BgTextPrint, tiles, over other text (30)", printOver(), 30);
    kivb::Row("kiv_BgTextPrint, tiles, over the same text (30)",
              kivb::MeasureWarm([] { kiv_BgTextPrint(1, 0, 2, 0, kText); }), 30);
    over = kOther, text = kLine;
    printOver();
    kivb::Row("kiv_BgTextPrint, tiles, the formatted line", printOver(), 30);
    kiv_BgTextPrint(1, 0, 2, 0, kOther);
    printF();
    kiv_BgTextPrint(1, 0, 2, 0, kOther);
    kivb::Row("kiv_BgTextPrintF, tiles, 4 conversions (30)", kivb::Measure(printF), 30);
    kiv_BgTextQuit();
    kiv_TileQuit();
    ham_DeInitMapSet(ham_bg[1].mi);
    ham_bg[1] = HamBg{};
    kivb::Note("kiv_BgTextPrintF formats %d %i %u %x %X %c %s and %% (flags - and 0, a width, l) itself, in ARM");
    kivb::Note("code in internal RAM, into its 128-byte buffer on the stack, then prints the buffer; any other");
    kivb::Note("format goes whole to vsnprintf, which takes about 13,800 cycles for this line. Formatting the");
    kivb::Note("line adds about 1,070 cycles to printing it: a multiplication by the reciprocal of ten per");
    kivb::Note("decimal digit, no division. With tile reloading the release variant places each entry inline");
    kivb::Note("from ARM code in internal RAM, as the tile map drawers do, with no call per character or entry:");
    kivb::Note("about 90 cycles a character over a loaded glyph (the character's table and font entries, the");
    kivb::Note("old entry read from video RAM, the new tile counted and the old one released in the count tables");
    kivb::Note("in external RAM, the entry written), and about 430 once per call (the call, the switch to ARM");
    kivb::Note("code, the records' fields). The floor is that memory traffic, about 55 cycles a character; a");
    kivb::Note("glyph not loaded yet adds its load (about 185, as in the drawers). The debug variant calls the");
    kivb::Note("public kiv_TileSetMapTile for each entry, with its checks and its call-stack frame.");
}
