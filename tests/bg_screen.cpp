// A map with dynamic tile reloading, scrolled in small steps, with text printed
// over it on a second background, also through the tile system. Compared with a
// reviewed screenshot (tests/golden/bg-screen.png): at X 78, Y 28 the vertical
// grid lines of the map (every 64 pixels) are at screen x 50, 114 and 178, the
// horizontal ones at y 36 and 100; the text stays put in rows 1 and 17.
#include "ham.h"
#include "kiv.h"

namespace {

constexpr u32 kMapW = 80, kMapH = 60;

// ---------------------------------------------------------------- the map tiles

// 16-colour tiles of palette bank 0. Tile 0 is the grid line crossing, 1 and 2
// the horizontal and vertical grid lines, 3.. plain blocks with a darker border
// in colours 3..10.
struct Tile {
    u32 rows[8];
};
constexpr u32 kMapTiles = 11;

constexpr Tile MakeMapTile(u32 t) {
    Tile tile{};
    for (u32 y = 0; y < 8; ++y) {
        u32 row = 0;
        for (u32 x = 0; x < 8; ++x) {
            u32 c;
            if (t == 0) c = (x < 2 || y < 2) ? 1 : 2;
            else if (t == 1) c = y < 2 ? 1 : 2;
            else if (t == 2) c = x < 2 ? 1 : 2;
            else c = (x == 7 || y == 7) ? 2 : t;
            row |= c << (4 * x);
        }
        tile.rows[y] = row;
    }
    return tile;
}

struct MapTiles {
    Tile t[kMapTiles];
};
constexpr MapTiles MakeMapTiles() {
    MapTiles m{};
    for (u32 i = 0; i < kMapTiles; ++i) m.t[i] = MakeMapTile(i);
    return m;
}
alignas(4) constexpr MapTiles kMapGfx = MakeMapTiles();

// Grid lines every 8 tiles (64 pixels); the blocks between them take their
// colour from the block's place.
u16 gMap[kMapW * kMapH];
void MakeMap() {
    for (u32 y = 0; y < kMapH; ++y)
        for (u32 x = 0; x < kMapW; ++x) {
            const bool gx = x % 8 == 0, gy = y % 8 == 0;
            u16 t;
            if (gx && gy) t = 0;
            else if (gy) t = 1;
            else if (gx) t = 2;
            else t = static_cast<u16>(3 + (x / 8 + 3 * (y / 8)) % 8);
            gMap[y * kMapW + x] = t;
        }
}

// ---------------------------------------------------------------- the font

constexpr char kChars[] = " 0123456789KIVMAPXYTLES:";
constexpr const char *kGlyphs[][7] = {
    {"     ", "     ", "     ", "     ", "     ", "     ", "     "},
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
    {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {" ### ", "#   #", "    #", "  ## ", " #   ", "#    ", "#####"},
    {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
    {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"},
    {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "},
    {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"},
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},
    {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "},
    {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"},
    {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},
    {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "},
    {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "},
};
constexpr u32 kGlyphCount = sizeof kGlyphs / sizeof kGlyphs[0];
static_assert(kGlyphCount == sizeof kChars - 1);

// Colour 1 of bank 1 for the strokes, colour 2 for a shadow below and to the right.
constexpr bool Ink(u32 g, s32 x, s32 y) {
    return x >= 1 && x < 6 && y >= 0 && y < 7 && kGlyphs[g][y][x - 1] == '#';
}
struct Font {
    Tile t[kGlyphCount];
};
constexpr Font MakeFont() {
    Font f{};
    for (u32 g = 0; g < kGlyphCount; ++g)
        for (s32 y = 0; y < 8; ++y) {
            u32 row = 0;
            for (s32 x = 0; x < 8; ++x) {
                const u32 c = Ink(g, x, y) ? 1 : Ink(g, x - 1, y - 1) ? 2 : 0;
                row |= c << (4 * x);
            }
            f.t[g].rows[y] = row;
        }
    return f;
}
alignas(4) constexpr Font kFontGfx = MakeFont();

// The font map: character k is ROM tile k of the font's tile set.
u16 gFontMap[kGlyphCount];
u16 gCharLut[256];

alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
alignas(4) u8 gTextBuffer[KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY];
u16 gMapRomToRam[kMapTiles];
u16 gMapRamTables[3 * 16];
u16 gFontRomToRam[kGlyphCount];
u16 gFontRamTables[3 * 32];

void WaitFrame() {
    volatile u16 &status = *reinterpret_cast<volatile u16 *>(0x04000004);
    while (status & 1) {
    }
    while (!(status & 1)) {
    }
}

void SetPalette() {
    volatile u16 *pal = reinterpret_cast<volatile u16 *>(MEM_PAL);
    static const u16 kColours[11] = {0x0000, 0x7FFF, 0x2108, 0x001F, 0x03E0, 0x7C00, 0x03FF,
                                     0x7C1F, 0x7FE0, 0x021F, 0x4210};
    for (u32 i = 0; i < 11; ++i) pal[i] = kColours[i];
    pal[16 + 1] = 0x7FFF;  // bank 1: white strokes
    pal[16 + 2] = 0x0000;  // and a black shadow
}

}  // namespace

int main() {
    MakeMap();
    for (u32 i = 0; i < kGlyphCount; ++i) gFontMap[i] = static_cast<u16>(i);
    SetPalette();
    ham_SetBgMode(0);
    kiv_TileInit(gTileBuffer);
    kiv_MapInit(gMapBuffer);
    kiv_BgTextInit(gTextBuffer);

    // The map: 11 ROM tiles, 16 RAM tiles (the band never shows more than 11).
    kiv_TileCreate(0, kMapGfx.t, kMapTiles, gMapRomToRam, 16, gMapRamTables, 0, 0, 0);
    kiv_MapCreate(0, kMapW, kMapH, gMap, 2, 0x21E0 | MAP_FLAGS_DTR | 1);  // 64 x 32 hardware map
    ham_InitBg(0, 1, 1, 0);

    // The text: its own tile set in palette bank 1, on a 64-wide map as well.
    kiv_TileCreate(1, kFontGfx.t, kGlyphCount, gFontRomToRam, 32, gFontRamTables, 0, 1, 0);
    ham_bg[1].mi = ham_InitMapEmptySet(1, 0);
    kiv_BgTextCreate(1, 1, 1, gFontMap, kChars, gCharLut, BGTEXT_FLAGS_MAKELUT | BGTEXT_FLAGS_DTR);
    ham_InitBg(1, 1, 0, 0);

    // Thirty small steps, 2.625 pixels right and 0.9375 down each, the position
    // written in the vertical blank.
    for (u32 i = 0; i < 30; ++i) {
        kiv_MapScroll(0, 0x2A00, 0x0F00);
        WaitFrame();
        kiv_MapTransmit();
    }
    s32 x, y;
    kiv_MapGetPosition(0, &x, &y);
    kiv_BgTextPrintF(1, 1, 1, 0, "KIV MAP X:%ld Y:%ld", static_cast<long>(x >> 12), static_cast<long>(y >> 12));
    kiv_BgTextPrint(1, 1, 17, 0, "TILES 0123456789");
    for (;;) WaitFrame();
}
