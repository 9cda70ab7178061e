// Conversion: duplicate tiles and their flips, palette banks, the layouts of
// map entries, object cells and bitmaps, and every reason to refuse a picture.
#include <gtest/gtest.h>

#include <array>

#include "convert.hpp"
#include "pictures.hpp"

namespace kivgfx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::setColour;
using test::setIndex;

// Black, the background on which most of the drawn pictures are built. colour() gives every colour
// blue 77, so no drawn colour is ever equal to this one.
const Rgb8 kClear{0, 0, 0};

// Colours that stay distinct in 15 bits: red and green are 5-bit values widened exactly.
std::uint8_t widened(int v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); }
// The low five bits of i go to red and the next five to green, so i from 0 to 1023 gives 1,024
// different colours before they repeat. For example, i = 33 gives red 8, green 8, blue 77.
Rgb8 colour(int i) { return {widened(i % 32), widened(i / 32 % 32), 77}; }

// Returns a reference into c, so the Converted must outlive it. A part that is missing throws,
// which GoogleTest reports as a failure of the running test.
const Bytes& block(const Converted& c, const std::string& part) {
    for (const Block& b : c.blocks)
        if (b.part == part) return b.bytes;
    throw std::runtime_error("no " + part);
}

long count(const Converted& c, const std::string& what) {
    for (const auto& [name, value] : c.counts)
        if (name == what) return value;
    throw std::runtime_error("no " + what);
}

// Reads map element i of `size` bytes, low byte first: the bytes 01 20 with size 2 give 0x2001.
// The index counts elements, not bytes, and at() throws if the map is too short.
std::uint32_t element(const Bytes& map, std::size_t i, int size) {
    std::uint32_t v = 0;
    // The byte is widened to 32 bits before the shift, so that the top byte of a 4-byte element,
    // moved by 24, cannot overflow a signed int.
    for (int k = 0; k < size; ++k) v |= std::uint32_t{map.at(i * size + k)} << (8 * k);
    return v;
}

// Entry i is the two bytes at 2 * i, low byte first, so i counts colours and not bytes.
std::uint16_t paletteEntry(const Bytes& palette, std::size_t i) { return static_cast<std::uint16_t>(palette.at(2 * i) | (palette.at(2 * i + 1) << 8)); }

// Pixel (x, y) of tile t as its palette index.
int tilePixel(const Bytes& tiles, int bpp, std::uint32_t t, int x, int y) {
    // With 256 colours a tile is 64 bytes, one for each pixel, row by row.
    if (bpp == 8) return tiles.at(t * 64 + y * 8 + x);
    // With 16 colours a tile is 32 bytes, 4 to a row, and two pixels share a byte. Pixel (2, 1) of
    // tile 1 is in byte 32 + 4 + 1 = 37.
    const std::uint8_t b = tiles.at(t * 32 + y * 4 + x / 2);
    // The left pixel of each pair is the low nibble and the right one the high nibble.
    return x & 1 ? b >> 4 : b & 15;
}

// Draws a background from its tiles, map and palette the way the console
// would over its backdrop, and compares every pixel's colour with the picture's.
void expectRedrawsAs(const Converted& c, const Picture& picture, Kind kind, int bpp, int elementSize, int fixedBank = 0) {
    const Bytes &tiles = block(c, "tiles"), &map = block(c, "map"), &palette = block(c, "palette");
    const int mapWidth = picture.width / 8;
    int wrong = 0;
    // Both loops stop after five wrong pixels, so a broken layout does not bury the report under a
    // failure for every pixel.
    for (int y = 0; y < picture.height && wrong < 5; ++y)
        for (int x = 0; x < picture.width && wrong < 5; ++x) {
            // The map has one element for each 8 x 8 tile, row by row. This needs a picture width
            // that is a multiple of 8, or mapWidth would be cut short and the rows would slip.
            const std::uint32_t e = element(map, static_cast<std::size_t>(y / 8 * mapWidth + x / 8), elementSize);
            const bool text = kind == Kind::TextBackground;
            // A text entry packs the tile number in its low 10 bits, the two flips above it and
            // the bank in the top 4 bits. In the other kinds the whole element is the tile number.
            const std::uint32_t tile = text ? e & 0x3FF : e;
            const bool h = text && (e & kEntryHFlip), v = text && (e & kEntryVFlip);
            // Elements of the other kinds hold no bank, so the caller names the one that all tiles
            // share. With 256 colours the bank is not used, because the index already covers the
            // whole palette.
            const int bank = text && bpp == 4 ? static_cast<int>(e >> 12) : fixedBank;
            // A flipped entry is drawn by reading the stored tile mirrored: with a horizontal
            // flip, screen column 2 comes from tile column 5.
            const int index = tilePixel(tiles, bpp, tile, h ? 7 - x % 8 : x % 8, v ? 7 - y % 8 : y % 8);
            // Index 0 is transparent in every bank: the backdrop, entry 0, shows through.
            const std::uint16_t shown = paletteEntry(palette, static_cast<std::size_t>(bpp == 4 && index != 0 ? bank * 16 + index : index));
            // Both sides are compared as 15-bit palette entries, because the 8-bit channels of the
            // picture do not survive the conversion.
            const std::uint16_t want = kivtools::toPaletteEntry(picture.at(x, y));
            if (shown != want) {
                ++wrong;
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << shown << ", the picture has " << want;
            }
        }
}

// An asymmetric tile drawn at tile column `column`, flipped as asked.
void drawMarkTile(Picture& p, int column, bool h, bool v) {
    // The dots are placed so that the tile differs from each of its mirror images. A symmetric
    // tile would be found again without any flip bits, and the tests could not tell the flips
    // apart.
    const std::array<std::array<int, 2>, 4> dots = {{{0, 0}, {1, 0}, {0, 1}, {5, 6}}};
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const int x = h ? 7 - dots[i][0] : dots[i][0], y = v ? 7 - dots[i][1] : dots[i][1];
        setColour(p, column * 8 + x, y, colour(static_cast<int>(i) + 1));
    }
}

// Sets just the kind and the depth. Everything else keeps the defaults of ConvertOptions, so each
// test shows the options that matter to it.
ConvertOptions optionsFor(Kind kind, int bpp = 4) {
    ConvertOptions o;
    o.kind = kind;
    o.bitsPerPixel = bpp;
    return o;
}

TEST(Backgrounds, DuplicatesAndTheirFlipsShareOneTile) {
    Picture p = test::solid(48, 8, kClear);
    drawMarkTile(p, 0, false, false);
    drawMarkTile(p, 1, true, false);
    drawMarkTile(p, 2, false, true);
    drawMarkTile(p, 3, true, true);
    drawMarkTile(p, 4, false, false);  // column 5 stays clear

    // One way to convert the same picture: `tiles` is the number of stored tiles, and `entries`
    // the expected map elements from left to right.
    struct Expect {
        const char* name;
        Kind kind;
        int bpp;
        bool flips;
        int elementSize;
        long tiles;
        std::vector<std::uint32_t> entries;
    };
    // Tiles are numbered in order of first appearance. With flips, the four mirrored marks share
    // tile 0, marked 0x400 for horizontal, 0x800 for vertical and 0xC00 for both, and the plain
    // tile is 1. Without them each mirror image is a tile of its own and the plain one is 4, but
    // the exact repeat in column 4 still finds tile 0. Dynamic tiles and rotation maps have no
    // flip bits, so they store 5 tiles even though `flips` is set.
    const Expect table[] = {
        {"text, 16 colours", Kind::TextBackground, 4, true, 2, 2, {0, 0x400, 0x800, 0xC00, 0, 1}},
        {"text, 256 colours", Kind::TextBackground, 8, true, 2, 2, {0, 0x400, 0x800, 0xC00, 0, 1}},
        {"text without flips", Kind::TextBackground, 4, false, 2, 5, {0, 1, 2, 3, 0, 4}},
        {"dynamic tiles", Kind::DynamicTiles, 4, true, 2, 5, {0, 1, 2, 3, 0, 4}},
        {"dynamic tiles, 256 colours, 4-byte elements", Kind::DynamicTiles, 8, true, 4, 5, {0, 1, 2, 3, 0, 4}},
        {"dynamic tiles, 1-byte elements", Kind::DynamicTiles, 4, true, 1, 5, {0, 1, 2, 3, 0, 4}},
        {"rotation", Kind::RotationBackground, 8, true, 1, 5, {0, 1, 2, 3, 0, 4}},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        ConvertOptions o = optionsFor(e.kind, e.bpp);
        o.flips = e.flips;
        o.mapElementSize = e.elementSize;
        const ConvertResult r = convert(p, o);
        // Must be an ASSERT, since the lines below dereference the optional. It leaves the whole
        // test, so later rows of the table do not run after a refusal.
        ASSERT_TRUE(r.converted) << r.error.message;
        EXPECT_EQ(count(*r.converted, "TILE_COUNT"), e.tiles);
        // A tile has 64 pixels of bpp bits, which is bpp * 8 bytes: 32 with 16 colours and 64 with
        // 256.
        EXPECT_EQ(block(*r.converted, "tiles").size(), static_cast<std::size_t>(e.tiles * e.bpp * 8));
        const Bytes& map = block(*r.converted, "map");
        ASSERT_EQ(map.size(), e.entries.size() * e.elementSize);
        for (std::size_t i = 0; i < e.entries.size(); ++i) EXPECT_EQ(element(map, i, e.elementSize), e.entries[i]) << "entry " << i;
        expectRedrawsAs(*r.converted, p, e.kind, e.bpp, e.elementSize);
    }
}

TEST(Backgrounds, WithoutDedupeEveryTileIsStored) {
    Picture p = test::solid(24, 8, kClear);
    drawMarkTile(p, 0, false, false);
    drawMarkTile(p, 1, false, false);
    ConvertOptions o = optionsFor(Kind::TextBackground);
    // Columns 0 and 1 hold the same mark. With dedupe off the second copy is stored again, so
    // there are 3 tiles and map entry 1 names tile 1 instead of 0.
    o.dedupe = false;
    const ConvertResult r = convert(p, o);
    ASSERT_TRUE(r.converted);
    EXPECT_EQ(count(*r.converted, "TILE_COUNT"), 3);
    EXPECT_EQ(element(block(*r.converted, "map"), 1, 2), 1u);
}

// Tiles 0 and 1 have 15 colours each with none in common; tile 2 uses some of
// tile 1's; tile 3 is clear. Two banks: tile 2 must go with tile 1.
TEST(Backgrounds, TrueColourTilesArePackedIntoPaletteBanks) {
    Picture p = test::solid(32, 8, kClear);
    // Fifteen colours fill the first row of a tile and seven pixels of the second. Tile 0 gets
    // colours 1 to 15 and tile 1 colours 16 to 30, so each fills a bank by itself.
    for (int i = 0; i < 15; ++i) {
        setColour(p, i % 8, i / 8, colour(1 + i));
        setColour(p, 8 + i % 8, i / 8, colour(16 + i));
    }
    // Colours 20 and 25 are both among tile 1's 16 to 30, so this tile fits into that bank without
    // adding a colour.
    setColour(p, 16, 0, colour(20));
    setColour(p, 17, 3, colour(25));
    ConvertOptions clear = optionsFor(Kind::TextBackground);
    // Were colour(1) in the corner taken as transparent instead, black would be an ordinary colour
    // and tile 1 would need 16, one more than a bank holds.
    clear.transparent = kClear;  // the top-left pixel is a colour here
    const ConvertResult r = convert(p, clear);
    ASSERT_TRUE(r.converted) << r.error.message;
    const Bytes& map = block(*r.converted, "map");
    // Which bank gets which number is left open; the checks below ask just whether the tiles share
    // a bank or not.
    const std::uint32_t bank0 = element(map, 0, 2) >> 12, bank1 = element(map, 1, 2) >> 12, bank2 = element(map, 2, 2) >> 12;
    EXPECT_NE(bank0, bank1);
    EXPECT_EQ(bank2, bank1);
    EXPECT_EQ(count(*r.converted, "PALETTE_COUNT"), 32);
    const Bytes& palette = block(*r.converted, "palette");
    // Entry 0 of each bank is kept for the transparent colour, which is why a bank of 16 holds 15
    // colours of its own.
    for (std::size_t b = 0; b < 2; ++b) EXPECT_EQ(paletteEntry(palette, b * 16), kivtools::toPaletteEntry(kClear)) << "bank " << b;
    expectRedrawsAs(*r.converted, p, Kind::TextBackground, 4, 2);

    // The transparent colour can be named; then the top-left pixel is just a colour.
    ConvertOptions o = optionsFor(Kind::TextBackground, 8);
    // No pixel of the picture has colour(31), so entry 0 is set aside for it and every pixel must
    // be drawn from the other entries.
    o.transparent = colour(31);
    const ConvertResult named = convert(p, o);
    ASSERT_TRUE(named.converted);
    EXPECT_EQ(paletteEntry(block(*named.converted, "palette"), 0), kivtools::toPaletteEntry(colour(31)));
    expectRedrawsAs(*named.converted, p, Kind::TextBackground, 8, 2);
}

TEST(Backgrounds, SeeThroughPixelsOfAnAlphaPictureBecomeEntryZero) {
    // An opaque top-left pixel, and see-through pixels whose stored colour is green.
    const Rgb8 red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    Picture p = test::solid(16, 8, red);
    p.seeThrough.assign(p.pixels.size(), false);
    // The see-through run covers columns 4 to 11 and so crosses from tile 0 into tile 1.
    for (int x = 4; x < 12; ++x) {
        setColour(p, x, 3, green);
        p.seeThrough[static_cast<std::size_t>(3 * 16 + x)] = true;
    }
    setColour(p, 15, 7, blue);
    // The picture goes through a PNG and back, so the flags used below are those read from the
    // file's alpha and not the ones set above.
    const auto read = decodePicture(test::pngBytes(p));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->seeThrough, p.seeThrough);
    for (int bpp : {4, 8}) {
        SCOPED_TRACE(bpp);
        const ConvertResult r = convert(*read, optionsFor(Kind::TextBackground, bpp));
        ASSERT_TRUE(r.converted) << r.error.message;
        const Bytes& palette = block(*r.converted, "palette");
        // Entry 0 takes the colour stored under the see-through pixels, which lets the redraw
        // below match the picture there too.
        EXPECT_EQ(paletteEntry(palette, 0), kivtools::toPaletteEntry(green));
        const Bytes& tiles = block(*r.converted, "tiles");
        EXPECT_NE(tilePixel(tiles, bpp, 0, 0, 0), 0) << "the opaque top-left pixel";
        EXPECT_EQ(tilePixel(tiles, bpp, 0, 4, 3), 0);
        expectRedrawsAs(*r.converted, *read, Kind::TextBackground, bpp, 2);
    }
    // A named transparent colour joins the see-through pixels.
    ConvertOptions o = optionsFor(Kind::TextBackground, 8);
    o.transparent = blue;
    const ConvertResult named = convert(*read, o);
    ASSERT_TRUE(named.converted);
    // Entry 0 now holds blue, while the see-through pixels are still stored as green. A comparison
    // of colours would differ there, so the indices are checked: the blue pixel (15, 7) is pixel
    // (7, 7) of tile 1.
    EXPECT_EQ(paletteEntry(block(*named.converted, "palette"), 0), kivtools::toPaletteEntry(blue));
    EXPECT_EQ(tilePixel(block(*named.converted, "tiles"), 8, 1, 7, 7), 0);
    EXPECT_EQ(tilePixel(block(*named.converted, "tiles"), 8, 0, 4, 3), 0);
}

// An index in a palette picture already names its bank: 33 is bank 2, entry 1, and 47 is bank 2,
// entry 15. The conversion must keep that split and the palette's order instead of packing the
// colours anew.
TEST(Backgrounds, PalettePicturesKeepTheirIndicesAndBanks) {
    std::vector<Rgb8> palette;
    for (int i = 0; i < 48; ++i) palette.push_back(colour(i));
    Picture p = test::indexedPicture(24, 8, palette);
    setIndex(p, 0, 0, 3);
    setIndex(p, 9, 1, 33);
    setIndex(p, 10, 1, 47);  // tile 1: bank 2 with index 0 beside it
    const ConvertResult r = convert(p, optionsFor(Kind::TextBackground));
    ASSERT_TRUE(r.converted) << r.error.message;
    const Bytes& map = block(*r.converted, "map");
    EXPECT_EQ(element(map, 0, 2), 0x0000u);
    // Bank 2 in the top four bits and tile 1 in the low ten.
    EXPECT_EQ(element(map, 1, 2), 0x2001u);
    EXPECT_EQ(element(map, 2, 2), 0x0002u);  // a clear tile is bank 0
    const Bytes& tiles = block(*r.converted, "tiles");
    EXPECT_EQ(tiles[0], 0x03);
    // Tile 1 starts at byte 32 and its row 1 at byte 36. Pixel 1 is the high nibble of that byte,
    // and pixel 2 the low nibble of the next.
    EXPECT_EQ(tiles[32 + 4], 0x10);  // tile 1, row 1: pixels 1 and 2 are 1 and 15
    EXPECT_EQ(tiles[32 + 5], 0x0F);
    EXPECT_EQ(block(*r.converted, "palette"), kivtools::encodePalette(palette));
    expectRedrawsAs(*r.converted, p, Kind::TextBackground, 4, 2);

    // 256 colours take the indices as they are.
    const ConvertResult wide = convert(p, optionsFor(Kind::TextBackground, 8));
    ASSERT_TRUE(wide.converted);
    // Tile 1, row 1, pixel 1 at one byte a pixel: the index stays 33, with no bank taken off.
    EXPECT_EQ(block(*wide.converted, "tiles")[64 + 8 + 1], 33);
    expectRedrawsAs(*wide.converted, p, Kind::TextBackground, 8, 2);

    // A dynamic tile set shares one bank: all in bank 2 is fine.
    Picture one = test::indexedPicture(16, 8, palette);
    setIndex(one, 1, 1, 40);
    setIndex(one, 9, 1, 35);
    const ConvertResult dynamic = convert(one, optionsFor(Kind::DynamicTiles));
    ASSERT_TRUE(dynamic.converted) << dynamic.error.message;
    // The map elements hold no bank, so the redraw is told to use bank 2, where 40 and 35 are
    // entries 8 and 3.
    expectRedrawsAs(*dynamic.converted, one, Kind::DynamicTiles, 4, 2, 2);
}

TEST(Objects, CellsAreCutIntoTilesRowByRow) {
    // Two 16 x 16 cells; each 8 x 8 quarter has its own index.
    std::vector<Rgb8> palette;
    for (int i = 0; i < 40; ++i) palette.push_back(colour(i));
    Picture p = test::indexedPicture(32, 16, palette);
    // The first cell uses bank 0 and the second bank 2 with the same low nibbles, so the two cells
    // differ in their bank numbers but not in their tile data.
    const int quarter[2][2][2] = {{{1, 2}, {3, 4}}, {{33, 34}, {35, 36}}};  // [cell][row][column]
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) setIndex(p, x, y, static_cast<std::uint8_t>(quarter[x / 16][y / 8][x % 16 / 8]));
    ConvertOptions o = optionsFor(Kind::Objects);
    o.cellWidth = 16;
    o.cellHeight = 16;
    const ConvertResult r = convert(p, o);
    ASSERT_TRUE(r.converted) << r.error.message;
    const Bytes& tiles = block(*r.converted, "tiles");
    ASSERT_EQ(tiles.size(), 8u * 32);
    const int expected[8] = {1, 2, 3, 4, 1, 2, 3, 4};  // low nibbles; the second cell is bank 2
    // Byte 17 is row 4, pixels 2 and 3. Both lie in the same quarter, so the nibbles are equal:
    // tile 1 gives 0x22.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(tiles[static_cast<std::size_t>(t) * 32 + 17], expected[t] | (expected[t] << 4)) << "tile " << t;
    // One bank number for each cell, not for each tile.
    EXPECT_EQ(block(*r.converted, "banks"), (Bytes{0, 2}));
    EXPECT_EQ(count(*r.converted, "CELL_COUNT"), 2);
    EXPECT_EQ(count(*r.converted, "CELL_TILES"), 4);

    // A wide cell: 32 x 8 is four tiles side by side.
    o.cellWidth = 32;
    o.cellHeight = 8;
    o.bitsPerPixel = 8;
    const ConvertResult wide = convert(p, o);
    ASSERT_TRUE(wide.converted) << wide.error.message;
    const Bytes& wideTiles = block(*wide.converted, "tiles");
    const int row0[4] = {1, 2, 33, 34};
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wideTiles[static_cast<std::size_t>(t) * 64], row0[t]) << "tile " << t;
    EXPECT_EQ(wideTiles[4 * 64], 3);  // second cell: the lower half
}

TEST(Bitmaps, PixelsInEachModesLayout) {
    Picture p = test::solid(3, 2, {255, 0, 0});
    setColour(p, 1, 0, {0, 255, 0});
    setColour(p, 2, 1, {0, 0, 255});
    for (Kind kind : {Kind::Bitmap3, Kind::Bitmap5}) {
        const ConvertResult r = convert(p, optionsFor(kind));
        ASSERT_TRUE(r.converted);
        // Two bytes a pixel, low byte first, with red in the lowest five bits: red is 0x001F,
        // green 0x03E0 and blue 0x7C00. Rows follow each other without padding, even at this odd
        // width.
        EXPECT_EQ(block(*r.converted, "bitmap"), (Bytes{0x1F, 0x00, 0xE0, 0x03, 0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00, 0x7C}));
    }
    const ConvertResult four = convert(p, optionsFor(Kind::Bitmap4));
    ASSERT_TRUE(four.converted);
    // Mode 4 stores one byte a pixel although the options ask for 4 bits. Colours are numbered as
    // they first appear, so red is 0, green 1 and blue 2.
    EXPECT_EQ(block(*four.converted, "bitmap"), (Bytes{0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(block(*four.converted, "palette"), (Bytes{0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C}));
    const ConvertResult pal = convert(p, optionsFor(Kind::Palette));
    ASSERT_TRUE(pal.converted);
    EXPECT_EQ(block(*pal.converted, "palette"), block(*four.converted, "palette"));
}

TEST(Limits, TileCountsAtAndPastEachLimit) {
    struct Limit {
        Kind kind;
        int bpp, elementSize, tiles;
        bool ok;
        const char* message;
    };
    // Each limit is tried at its last allowed count and one past it. The ten tile bits of a text
    // entry reach 1,024 tiles, and a one-byte element reaches 256.
    const Limit table[] = {
        {Kind::TextBackground, 4, 2, 1024, true, ""},
        {Kind::TextBackground, 4, 2, 1025, false, "has 1,025 distinct tiles, more than the 1,024 a text-background map can address"},
        {Kind::RotationBackground, 8, 1, 256, true, ""},
        {Kind::RotationBackground, 8, 1, 257, false, "has 257 distinct tiles, more than the 256 a rotation-background map can address"},
        {Kind::DynamicTiles, 4, 1, 256, true, ""},
        {Kind::DynamicTiles, 4, 1, 257, false, "has 257 tiles, more than one-byte map elements can number"},
        {Kind::DynamicTiles, 4, 2, 65535, true, ""},
        {Kind::DynamicTiles, 8, 2, 65536, false, "has 65,536 distinct tiles, more than the 65,535 a tile set for dynamic tile reloading can hold"},
    };
    for (const Limit& l : table) {
        SCOPED_TRACE(l.tiles);
        ConvertOptions o = optionsFor(l.kind, l.bpp);
        o.mapElementSize = l.elementSize;
        const ConvertResult r = convert(test::distinctTiles(l.tiles), o);
        // An EXPECT, so that one wrong limit does not keep the rest of the table from being tried.
        EXPECT_EQ(r.converted.has_value(), l.ok);
        if (!l.ok) {
            EXPECT_EQ(r.error.message, l.message);
        }
    }
}

TEST(Limits, EveryReasonToRefuseAPicture) {
    // Gives a picture of exactly n colours, counting black, which stays at the top-left pixel
    // because i starts at 1. It needs w * h of at least n.
    auto manyColours = [](int w, int h, int n) {
        Picture p = test::solid(w, h, kClear);
        for (int i = 1; i < n; ++i) setColour(p, i % w, i / w, colour(i));
        return p;
    };
    // 17 tiles of 15 colours each, none shared: one bank each.
    Picture seventeenBanks = test::solid(17 * 8, 8, kClear);
    // The colours run from 1 to 255 without a repeat, and pixel 0 of each tile stays black.
    for (int t = 0; t < 17; ++t)
        for (int i = 1; i <= 15; ++i) setColour(seventeenBanks, t * 8 + i % 8, i / 8, colour(t * 15 + i));
    Picture twoBanks = test::solid(16, 8, kClear);
    // Tile 0 fills a bank with 15 colours and tile 1 adds one more, so the smallest possible
    // excess forces a second bank.
    for (int i = 1; i <= 15; ++i) setColour(twoBanks, i % 8, i / 8, colour(i));
    setColour(twoBanks, 8, 0, colour(40));
    std::vector<Rgb8> palette(48);
    Picture mixed = test::indexedPicture(8, 8, palette);
    // Indices 1 and 17 lie in banks 0 and 1. All 48 palette entries are the same black, so the
    // refusal must come from the indices and not from the colours.
    setIndex(mixed, 0, 0, 1);
    setIndex(mixed, 1, 0, 17);

    struct Refusal {
        const char* name;
        Picture picture;
        ConvertOptions options;
        std::string message;
    };
    auto with = [](Kind kind, int bpp, int cw = 8, int ch = 8) {
        ConvertOptions o = optionsFor(kind, bpp);
        o.cellWidth = cw;
        o.cellHeight = ch;
        return o;
    };
    // Whole messages are compared, so a change of wording must be made here too. In the cell case
    // the 16 colours fall 8 and 8 into two tiles, each of which would fit a bank alone; the
    // refusal shows that colours are counted over the whole cell, since a cell has one bank.
    const Refusal table[] = {
        {"257 colours", manyColours(32, 16, 257), with(Kind::TextBackground, 8),
         "has 257 colours (counting the transparent one), more than the 256 of a 256-colour palette"},
        {"257 colours, mode 4", manyColours(32, 16, 257), with(Kind::Bitmap4, 8),
         "has 257 colours (counting the transparent one), more than the 256 of a 256-colour palette"},
        {"16 colours in a tile", manyColours(8, 8, 17), with(Kind::TextBackground, 4),
         "the 8 x 8 tile at (0, 0) has 16 colours besides the transparent one, more than the 15 of a 16-colour palette bank"},
        {"16 colours in a cell", manyColours(16, 16, 17), with(Kind::Objects, 4, 16, 16),
         "the 16 x 16 cell at (0, 0) has 16 colours besides the transparent one, more than the 15 of a 16-colour palette bank"},
        {"17 banks", seventeenBanks, with(Kind::TextBackground, 4),
         "needs 17 palette banks of 15 colours, more than 16 16-colour palette banks"},
        {"two banks for dynamic tiles", twoBanks, with(Kind::DynamicTiles, 4),
         "needs 2 palette banks of 15 colours, more than one 16-colour palette bank (a tile set for dynamic tile reloading shares one)"},
        {"a tile across two banks", mixed, with(Kind::TextBackground, 4),
         "the 8 x 8 tile at (0, 0) uses colours of more than one 16-colour palette bank"},
        {"width not in tiles", test::solid(12, 8), with(Kind::TextBackground, 4), "is 12 x 8 pixels, not a multiple of the 8 x 8 tile"},
        {"height not in tiles", test::solid(8, 9), with(Kind::RotationBackground, 8), "is 8 x 9 pixels, not a multiple of the 8 x 8 tile"},
        {"not in cells", test::solid(24, 16), with(Kind::Objects, 4, 16, 16), "is 24 x 16 pixels, not a multiple of the 16 x 16 object cell"},
        {"not an object size", test::solid(24, 8), with(Kind::Objects, 4, 24, 8), "24 x 8 is not an object size"},
        {"mode 3 too wide", test::solid(241, 160), with(Kind::Bitmap3, 4), "is 241 x 160 pixels, larger than the 240 x 160 screen of mode 3"},
        {"mode 4 too high", test::solid(240, 161), with(Kind::Bitmap4, 4), "is 240 x 161 pixels, larger than the 240 x 160 screen of mode 4"},
        {"mode 5 too wide", test::solid(161, 128), with(Kind::Bitmap5, 4), "is 161 x 128 pixels, larger than the 160 x 128 screen of mode 5"},
    };
    for (const Refusal& r : table) {
        const ConvertResult result = convert(r.picture, r.options);
        EXPECT_FALSE(result.converted.has_value()) << r.name;
        EXPECT_EQ(result.error.message, r.message) << r.name;
    }
    // Just inside the limits.
    EXPECT_TRUE(convert(manyColours(32, 8, 256), with(Kind::TextBackground, 8)).converted);
    EXPECT_TRUE(convert(manyColours(8, 8, 16), with(Kind::TextBackground, 4)).converted);
    EXPECT_TRUE(convert(test::solid(240, 160), with(Kind::Bitmap3, 4)).converted);
    EXPECT_TRUE(convert(test::solid(160, 128), with(Kind::Bitmap5, 4)).converted);
}

// Of the 16 pairs of sides from 8, 16, 32 and 64, the console has 12. The four left out pair 64
// with 8 or 16, either way round.
TEST(Objects, EveryObjectSizeIsKnown) {
    int sizes = 0;
    for (int w = 8; w <= 64; w *= 2)
        for (int h = 8; h <= 64; h *= 2) sizes += isObjectSize(w, h);
    EXPECT_EQ(sizes, 12);
    EXPECT_TRUE(isObjectSize(64, 32));
    EXPECT_TRUE(isObjectSize(8, 32));
    EXPECT_FALSE(isObjectSize(8, 64));
    EXPECT_FALSE(isObjectSize(64, 16));
}

}  // namespace
}  // namespace kivgfx
