#include <gtest/gtest.h>

#include <SDL_image.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_writer.hpp"
#include "colour.hpp"
#include "image_reader.hpp"
#include "jpeg_writer.hpp"
#include "png_writer.hpp"
#include "process.hpp"

namespace tintor {
namespace {

using test::BmpHeader;
using test::BmpLayout;
using test::BmpOptions;
using test::Picture;
using test::Rgb;

bool isIndexed(BmpLayout l) {
    return l == BmpLayout::Indexed1 || l == BmpLayout::Indexed2 || l == BmpLayout::Indexed4 || l == BmpLayout::Indexed8 ||
           l == BmpLayout::Rle4 || l == BmpLayout::Rle8;
}
bool isRunLength(BmpLayout l) { return l == BmpLayout::Rle4 || l == BmpLayout::Rle8 || l == BmpLayout::Rle24; }
bool isSixteenBit(BmpLayout l) {
    return l == BmpLayout::Rgb555 || l == BmpLayout::Bitfields555 || l == BmpLayout::Bitfields565;
}
bool isThirtyTwoBit(BmpLayout l) { return l == BmpLayout::Rgb32 || l == BmpLayout::Bitfields32; }
std::size_t colourLimit(BmpLayout l) {
    switch (l) {
        case BmpLayout::Indexed1: return 2;
        case BmpLayout::Indexed2: return 4;
        case BmpLayout::Indexed4:
        case BmpLayout::Rle4: return 16;
        default: return 256;
    }
}

// Distinct colours for indexed pictures (37 is odd, so k * 37 mod 256 never repeats).
Rgb paletteColour(std::size_t k) {
    return {static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k * 91 + 3), static_cast<std::uint8_t>(255 - k * 13)};
}

// Rows differ from each other, and column 0 differs from column 1, so reading
// the wrong column or the rows in the wrong order shows. Away from column 0
// the rows have runs of three, which run-length data codes as repeats.
Picture indexedPicture(int width, int height, std::size_t colours) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t k = (5u * y + (x == 0 ? 0u : 1u + x / 3u)) % colours;
            p.at(x, y) = paletteColour(k);
        }
    return p;
}

Picture trueColourPicture(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = {static_cast<std::uint8_t>(y * 8 + x), static_cast<std::uint8_t>(255 - y * 5 - x),
                          static_cast<std::uint8_t>(x * 40 + y * 3)};
    return p;
}

// Every 5-bit value in every channel, one per row; the 16-bit layouts keep
// exactly these top bits.
struct FiveBit {
    int r, g, b;
};
FiveBit fiveBitRow(int y) { return {y, (y + 11) % 32, 31 - y}; }

Picture fiveBitPicture(int width) {
    Picture p(width, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < width; ++x) {
            const FiveBit v = fiveBitRow(x == 0 ? y : (y + x) % 32);
            p.at(x, y) = {static_cast<std::uint8_t>(v.r << 3), static_cast<std::uint8_t>(v.g << 3),
                          static_cast<std::uint8_t>(v.b << 3)};
        }
    return p;
}

std::vector<Rgb8> leftColumn(const Picture& p) {
    std::vector<Rgb8> column;
    for (int y = 0; y < p.height; ++y) column.push_back({p.at(0, y).r, p.at(0, y).g, p.at(0, y).b});
    return column;
}

void putLittleEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<Rgb8> read(const std::vector<std::uint8_t>& bytes) {
    const auto column = readLeftColumn(bytes);
    return column ? *column : std::vector<Rgb8>{};
}

// ---------------------------------------------------------------------------
// Every bitmap layout that paint programs write.

struct Variant {
    BmpLayout layout;
    BmpHeader header;
    bool topDown;
    std::uint8_t spareByte;
    std::uint32_t os2Length;
};

std::vector<Variant> allVariants() {
    std::vector<Variant> variants;
    const BmpLayout layouts[] = {BmpLayout::Indexed1, BmpLayout::Indexed2, BmpLayout::Indexed4, BmpLayout::Indexed8,
                                 BmpLayout::Rle4,     BmpLayout::Rle8,     BmpLayout::Rle24,    BmpLayout::Rgb555,
                                 BmpLayout::Bitfields555, BmpLayout::Bitfields565, BmpLayout::Rgb24, BmpLayout::Rgb32,
                                 BmpLayout::Bitfields32};
    // Windows headers: every layout but the OS/2 one, rows either way up
    // (run-length data always starts at the bottom).
    for (BmpLayout layout : layouts)
        for (BmpHeader header : {BmpHeader::Info, BmpHeader::V2, BmpHeader::V3, BmpHeader::V4, BmpHeader::V5})
            for (bool topDown : {false, true}) {
                if (layout == BmpLayout::Rle24 || (topDown && isRunLength(layout))) continue;
                // The spare byte is often 0 even where the header calls it alpha:
                // the colour must come out either way.
                for (std::uint8_t spare : {0, 255})
                    if (spare == 0 || isThirtyTwoBit(layout)) variants.push_back({layout, header, topDown, spare, 0});
            }
    // OS/2 headers: 1-, 4-, 8- and 24-bit pixels, run-length data where the
    // header is long enough to name a compression.
    for (BmpLayout layout : {BmpLayout::Indexed1, BmpLayout::Indexed4, BmpLayout::Indexed8, BmpLayout::Rgb24,
                             BmpLayout::Rle4, BmpLayout::Rle8, BmpLayout::Rle24}) {
        if (!isRunLength(layout)) {
            variants.push_back({layout, BmpHeader::Core, false, 0, 0});
            variants.push_back({layout, BmpHeader::Os2, false, 0, 16});
        }
        variants.push_back({layout, BmpHeader::Os2, false, 0, 40});
        variants.push_back({layout, BmpHeader::Os2, false, 0, 64});
    }
    return variants;
}

std::string variantName(const testing::TestParamInfo<Variant>& info) {
    const Variant& v = info.param;
    std::string name = test::layoutName(v.layout) + "_" + test::headerName(v.header);
    if (v.header == BmpHeader::Os2) name += std::to_string(v.os2Length);
    name += v.topDown ? "_TopDown" : "_BottomUp";
    if (isThirtyTwoBit(v.layout)) name += "_Spare" + std::to_string(v.spareByte);
    return name;
}

class BitmapVariant : public testing::TestWithParam<Variant> {};

TEST_P(BitmapVariant, GivesTheLeftColumnTopRowFirst) {
    const Variant v = GetParam();
    const BmpOptions options{v.layout, v.header, v.topDown, v.spareByte, v.os2Length};
    if (isSixteenBit(v.layout)) {
        // A 5-bit channel in a 16-bit bitmap must come out as the same 5-bit value.
        const Picture picture = fiveBitPicture(7);
        std::vector<std::uint8_t> expected;
        for (int y = 0; y < 32; ++y) {
            const FiveBit c = fiveBitRow(y);
            const unsigned entry = c.r | (c.g << 5) | (c.b << 10);
            expected.push_back(static_cast<std::uint8_t>(entry & 0xFF));
            expected.push_back(static_cast<std::uint8_t>(entry >> 8));
        }
        EXPECT_EQ(encodePalette(read(test::encodeBmp(picture, options))), expected);
    } else {
        // Odd widths leave padding at the end of each row.
        for (const int width : {1, 13}) {
            const Picture picture = isIndexed(v.layout) ? indexedPicture(width, 21, colourLimit(v.layout))
                                                        : trueColourPicture(width, 21);
            EXPECT_EQ(read(test::encodeBmp(picture, options)), leftColumn(picture)) << "width " << width;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, BitmapVariant, testing::ValuesIn(allVariants()), variantName);

TEST(SixteenBitBitmap, SixBitGreenGoesToTheNearestFiveBitValue) {
    Picture picture(3, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 3; ++x) picture.at(x, y) = {0, static_cast<std::uint8_t>(((y + x) % 64) << 2), 0};
    const auto column = read(test::encodeBmp(picture, {BmpLayout::Bitfields565, BmpHeader::V5}));
    ASSERT_EQ(column.size(), 64u);
    for (int g6 = 0; g6 < 64; ++g6) {
        const int k = toFiveBits(column[static_cast<std::size_t>(g6)].g);
        // |g6 * 31 / 63 - k| < 1/2
        EXPECT_LT(std::abs(2 * (31 * g6 - 63 * k)), 63) << "6-bit green " << g6 << " gave " << k;
    }
}

TEST(RunLengthBitmap, LongRowsSplitIntoSeveralRunsAndLiteralStretches) {
    // Rows of 600 pixels need runs and absolute stretches longer than one
    // count byte can hold, so the writer splits them.
    for (BmpLayout layout : {BmpLayout::Rle4, BmpLayout::Rle8, BmpLayout::Rle24}) {
        const std::size_t colours = colourLimit(layout);
        Picture picture(600, 6);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                std::size_t k;
                if (x < 300) k = y % colours;                    // one long repeat
                else if (x < 580) k = (x * 7 + y) % colours;     // no two neighbours alike
                else k = (y + (x % 2)) % colours;                // alternating pair
                picture.at(x, y) = paletteColour(k);
            }
        const BmpHeader header = layout == BmpLayout::Rle24 ? BmpHeader::Os2 : BmpHeader::Info;
        EXPECT_EQ(read(test::encodeBmp(picture, {layout, header})), leftColumn(picture)) << test::layoutName(layout);
    }
}

// A run-length bitmap of one red pixel followed by "end of bitmap", with the
// stated size patched in: a few dozen bytes that describe the whole picture.
std::vector<std::uint8_t> runLengthBitmapClaiming(std::int32_t width, std::int32_t height) {
    Picture one(1, 1, {255, 0, 0});
    std::vector<std::uint8_t> bytes = test::encodeBmp(one, {BmpLayout::Rle8, BmpHeader::Info});
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
        bytes[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    return bytes;
}

TEST(PictureSize, UpToTheLimitIsReadBeyondItIsRefusedBeforeDecoding) {
    // 8192 x 8192 is exactly the limit: read, every row coloured like pixel 0.
    const auto largest = readLeftColumn(runLengthBitmapClaiming(8192, 8192));
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->size(), 8192u);
    EXPECT_EQ(largest->back(), (Rgb8{255, 0, 0}));
    EXPECT_EQ(kMaxPixels, 8192u * 8192u);

    // One row more, and sizes that would need gigabytes, are refused.
    EXPECT_FALSE(readLeftColumn(runLengthBitmapClaiming(8192, 8193)).has_value());
    EXPECT_FALSE(readLeftColumn(runLengthBitmapClaiming(65536, 65536)).has_value());
    EXPECT_FALSE(readLeftColumn(runLengthBitmapClaiming(1, 1 << 27)).has_value());
    EXPECT_FALSE(readLeftColumn(runLengthBitmapClaiming(0x7FFFFFFF, 0x7FFFFFFF)).has_value());
}

// Bottom row first: a jump over row 0; a run overshooting row 1; an absolute
// stretch in row 2; a jump to x = 2 in row 3; an index past the colour table
// in row 4; the end of the bitmap before row 5.
const std::vector<std::uint8_t> kRunLengthEdgeCases = {
    0, 2, 0, 1,              // jump up one row
    10, 1, 0, 0,             // ten pixels in a row of four, end of line
    0, 3, 2, 3, 1, 0, 0, 0,  // absolute 2, 3, 1 (padded), end of line
    0, 2, 2, 0, 2, 3, 0, 0,  // jump right two, two pixels, end of line
    1, 9, 0, 0,              // index 9 of a 4-entry table, end of line
    0, 1,                    // end of bitmap
};

std::vector<std::uint8_t> runLengthEdgeCaseBitmap(std::vector<std::uint8_t> data) {
    test::BmpParts parts;
    parts.width = 4;
    parts.height = 6;
    parts.bitsPerPixel = 8;
    parts.compression = 1;
    parts.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    parts.pixelData = std::move(data);
    return test::assembleBmp(parts);
}

TEST(RunLengthBitmap, SkippedPixelsTakeEntryZeroAndRunsNeverSpillIntoTheNextRow) {
    const Rgb8 red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    EXPECT_EQ(read(runLengthEdgeCaseBitmap(kRunLengthEdgeCases)), (std::vector<Rgb8>{red, black, red, blue, green, red}));
}

TEST(RunLengthBitmap, RowsSaidToBeTopFirstAreRefused) {
    // Run-length data always starts at the bottom row: a negative height
    // makes no sense with it.
    for (BmpLayout layout : {BmpLayout::Rle4, BmpLayout::Rle8}) {
        std::vector<std::uint8_t> bytes = test::encodeBmp(indexedPicture(5, 6, 16), {layout, BmpHeader::Info});
        ASSERT_TRUE(readLeftColumn(bytes).has_value());
        putLittleEndian32(bytes, 22, static_cast<std::uint32_t>(-6));
        EXPECT_FALSE(readLeftColumn(bytes).has_value()) << test::layoutName(layout);
    }
}

TEST(RunLengthBitmap, DataWithoutItsEndCodeIsRefused) {
    std::vector<std::uint8_t> cut = kRunLengthEdgeCases;
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(readLeftColumn(runLengthEdgeCaseBitmap(cut)).has_value());
    cut.resize(cut.size() - 1);  // and cut inside a code
    EXPECT_FALSE(readLeftColumn(runLengthEdgeCaseBitmap(cut)).has_value());
}

// ---------------------------------------------------------------------------
// The colour table of indexed bitmaps.

// An 8-bit bitmap one pixel wide whose rows hold the given indices (top row
// first), with a table of `entries` colours.
test::BmpParts indexColumn(const std::vector<std::uint8_t>& indices, std::size_t entries, BmpHeader header) {
    test::BmpParts parts;
    parts.header = header;
    parts.width = 1;
    parts.height = static_cast<std::int32_t>(indices.size());
    parts.bitsPerPixel = 8;
    for (std::size_t k = 0; k < entries; ++k) parts.palette.push_back(paletteColour(k));
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) parts.pixelData.insert(parts.pixelData.end(), {*it, 0, 0, 0});
    return parts;
}

Rgb8 tableColour(std::size_t k) {
    const Rgb c = paletteColour(k);
    return {c.r, c.g, c.b};
}

TEST(ColourTable, IndicesPastTheTableGiveBlack) {
    const std::vector<std::uint8_t> indices = {0, 2, 3, 1, 200};
    const std::vector<Rgb8> expected = {tableColour(0), tableColour(2), {}, tableColour(1), {}};
    // A table of 8 entries of which the header counts 3.
    std::vector<std::uint8_t> counted = test::assembleBmp(indexColumn(indices, 8, BmpHeader::Info));
    putLittleEndian32(counted, 14 + 32, 3);
    EXPECT_EQ(read(counted), expected);
    // An OS/2 1.x table (which has no count) cut short by the pixel data.
    EXPECT_EQ(read(test::assembleBmp(indexColumn(indices, 3, BmpHeader::Core))), expected);
}

TEST(ColourTable, BytesBetweenTableAndPixelsAreSkipped) {
    const std::vector<std::uint8_t> indices = {5, 0, 7};
    for (BmpHeader header : {BmpHeader::Core, BmpHeader::Info, BmpHeader::V5}) {
        std::vector<std::uint8_t> bytes = test::assembleBmp(indexColumn(indices, 8, header));
        const std::uint32_t offset = bytes[10] | (bytes[11] << 8);
        bytes.insert(bytes.begin() + offset, 12, 0x07);  // would pass for table entries, or for pixels
        putLittleEndian32(bytes, 10, offset + 12);
        EXPECT_EQ(read(bytes), (std::vector<Rgb8>{tableColour(5), tableColour(0), tableColour(7)})) << test::headerName(header);
    }
}

// ---------------------------------------------------------------------------
// Bit-field bitmaps: each channel comes from its own mask, whatever its
// place and width, and is scaled exactly to 8 bits before the conversion.

struct MaskCase {
    const char* name;
    int bitsPerPixel;
    test::Masks masks;
};

const MaskCase kMaskCases[] = {
    {"5-5-5", 16, {0x7C00, 0x03E0, 0x001F, 0}},
    {"5-5-5 blue on top", 16, {0x001F, 0x03E0, 0x7C00, 0}},
    {"2-3-1", 16, {0x0030, 0x000E, 0x0001, 0}},
    {"3-10-3", 16, {0xE000, 0x1FF8, 0x0007, 0}},
    {"4-4-4 and 4 alpha", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {"1-9-2 and 4 alpha", 16, {0x0800, 0x07FC, 0x0003, 0xF000}},
    {"8-8-8 off byte boundaries", 32, {0xFF000000, 0x00000FF0, 0x00FF0000, 0}},
    {"11-11-10", 32, {0xFFE00000, 0x001FFC00, 0x000003FF, 0}},
    {"7-18-7", 32, {0xFE000000, 0x01FFFF80, 0x0000007F, 0}},
    {"16-8-8", 32, {0xFFFF0000, 0x0000FF00, 0x000000FF, 0}},
    {"10-10-10 and 2 alpha", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
    {"8-12-8 and 4 alpha", 32, {0x0FF00000, 0x000FFF00, 0x000000FF, 0xF0000000}},
    {"1-1-1 far apart", 32, {0x00000001, 0x00010000, 0x80000000, 0}},
};

class Noise {
public:
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ ^ (state_ >> 16);
    }

private:
    std::uint32_t state_ = 12345;
};

std::uint32_t place(std::uint32_t value, std::uint32_t mask) { return (value << std::countr_zero(mask)) & mask; }
std::uint32_t largest(std::uint32_t mask) { return mask >> std::countr_zero(mask); }

// Channel values for column 0 of row y: 0 and the largest value first, then
// a spread of the others.
std::uint32_t channelValue(int y, std::uint32_t mask, std::uint32_t salt) {
    const std::uint32_t top = largest(mask);
    if (y == 0) return 0;
    if (y == 1) return top;
    const std::uint64_t spread = std::uint64_t{static_cast<std::uint32_t>(y) * 2654435761u} + salt;
    return static_cast<std::uint32_t>(spread % (std::uint64_t{top} + 1));
}

std::uint8_t scaledTo8Bits(std::uint32_t value, std::uint32_t mask) {
    return static_cast<std::uint8_t>(std::lround(value * 255.0 / largest(mask)));
}

TEST(BitfieldBitmap, EveryChannelIsTakenFromItsMaskAndScaledExactly) {
    struct HeaderCase {
        BmpHeader header;
        bool alphaBitfields;
    };
    const HeaderCase headers[] = {{BmpHeader::Info, false}, {BmpHeader::Info, true}, {BmpHeader::V2, false},
                                  {BmpHeader::V3, false},   {BmpHeader::V4, false},  {BmpHeader::V5, false},
                                  {BmpHeader::V5, true}};
    for (const MaskCase& m : kMaskCases) {
        const std::uint32_t used = m.masks.red | m.masks.green | m.masks.blue;
        test::BitfieldBitmap bitmap{5, 40, m.bitsPerPixel, {}, m.masks};
        std::vector<Rgb8> expected;
        Noise noise;
        for (int y = 0; y < bitmap.height; ++y) {
            const std::uint32_t r = channelValue(y, m.masks.red, 1);
            const std::uint32_t g = channelValue(y, m.masks.green, 7);
            const std::uint32_t b = channelValue(y, m.masks.blue, 3);
            expected.push_back(
                {scaledTo8Bits(r, m.masks.red), scaledTo8Bits(g, m.masks.green), scaledTo8Bits(b, m.masks.blue)});
            // Bits outside the colour masks (alpha, or unused) hold noise, and
            // so does every pixel right of column 0.
            bitmap.pixels.push_back(place(r, m.masks.red) | place(g, m.masks.green) | place(b, m.masks.blue) |
                                    (noise.next() & ~used));
            for (int x = 1; x < bitmap.width; ++x) bitmap.pixels.push_back(noise.next());
        }
        if (m.bitsPerPixel == 16)
            for (std::uint32_t& p : bitmap.pixels) p &= 0xFFFF;
        for (const HeaderCase& h : headers)
            for (bool topDown : {false, true})
                EXPECT_EQ(read(test::encodeBitfieldBmp(bitmap, h.header, h.alphaBitfields, topDown)), expected)
                    << m.name << ", header " << test::headerName(h.header)
                    << (h.alphaBitfields ? " with alpha bit fields" : "") << (topDown ? ", top down" : "");
    }
}

// The entries themselves, worked out by hand, for two cases: the channels of
// the first are off byte boundaries and in an unusual order, the second has
// channels of 2, 3 and 1 bits.
TEST(BitfieldBitmap, UnusualMasksGiveTheseEntries) {
    struct Row {
        std::uint32_t r, g, b;
    };
    const struct {
        MaskCase masks;
        std::vector<Row> rows;
        std::vector<std::uint8_t> entries;
    } cases[] = {
        {kMaskCases[6],
         {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 127, 0}},
         {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F, 0xF0, 0x01}},
        // 2-bit 1 is 85, giving 10; 3-bit 3 is 109, giving 13; 2-bit 2 is 170
        // and 3-bit 5 is 182, both giving 21 and 22.
        {kMaskCases[2],
         {{0, 0, 0}, {1, 3, 1}, {2, 5, 0}, {3, 7, 1}, {3, 0, 0}},
         {0x00, 0x00, 0xAA, 0x7D, 0xD5, 0x02, 0xFF, 0x7F, 0x1F, 0x00}},
    };
    for (const auto& c : cases) {
        test::BitfieldBitmap bitmap{1, static_cast<int>(c.rows.size()), c.masks.bitsPerPixel, {}, c.masks.masks};
        for (const Row& row : c.rows)
            bitmap.pixels.push_back(place(row.r, c.masks.masks.red) | place(row.g, c.masks.masks.green) |
                                    place(row.b, c.masks.masks.blue));
        EXPECT_EQ(encodePalette(read(test::encodeBitfieldBmp(bitmap, BmpHeader::Info))), c.entries) << c.masks.name;
    }
}

// ---------------------------------------------------------------------------
// OS/2 bitmaps.

TEST(Os2Bitmap, EveryHeaderLengthTheFormatAllowsIsRead) {
    for (std::uint32_t length : {16u, 20u, 24u, 28u, 32u, 36u, 40u, 42u, 44u, 46u, 48u, 52u, 56u, 60u, 64u})
        for (BmpLayout layout : {BmpLayout::Indexed1, BmpLayout::Indexed4, BmpLayout::Indexed8, BmpLayout::Rgb24,
                                 BmpLayout::Rle4, BmpLayout::Rle8, BmpLayout::Rle24}) {
            if (isRunLength(layout) && length < 20) continue;  // no compression field yet
            const Picture picture = isIndexed(layout) ? indexedPicture(13, 21, colourLimit(layout)) : trueColourPicture(13, 21);
            EXPECT_EQ(read(test::encodeBmp(picture, {layout, BmpHeader::Os2, false, 0, length})), leftColumn(picture))
                << test::layoutName(layout) << ", header of " << length << " bytes";
        }
}

TEST(Os2Bitmap, OtherHeaderLengthsAreRefused) {
    // Lengths that end inside a field, or belong to no header at all.
    std::vector<std::uint8_t> bytes = test::encodeBmp(trueColourPicture(3, 4), {BmpLayout::Rgb24, BmpHeader::Os2});
    ASSERT_TRUE(readLeftColumn(bytes).has_value());
    for (std::uint32_t length : {0u, 11u, 13u, 14u, 18u, 38u, 41u, 50u, 62u, 63u, 100u, 128u, 0xFFFFFFFFu}) {
        putLittleEndian32(bytes, 14, length);
        EXPECT_FALSE(readLeftColumn(bytes).has_value()) << length;
    }
}

// ---------------------------------------------------------------------------
// PNG and JPEG files inside a bitmap.

constexpr std::uint32_t kEmbeddedJpeg = 4;
constexpr std::uint32_t kEmbeddedPng = 5;

std::vector<std::uint8_t> bitmapAround(const std::vector<std::uint8_t>& file, std::uint32_t compression, int width,
                                       int height, BmpHeader header = BmpHeader::Info) {
    test::BmpParts parts;
    parts.header = header;
    parts.width = width;
    parts.height = height;
    parts.bitsPerPixel = 0;  // the embedded file says
    parts.compression = compression;
    parts.pixelData = file;
    return test::assembleBmp(parts);
}

TEST(EmbeddedPicture, PngIsDecodedAsPng) {
    test::ScratchDirectory dir;
    const Picture picture = trueColourPicture(7, 19);
    test::writePng(picture, (dir / "inner.png").string());
    const auto png = test::readFile((dir / "inner.png").string());
    for (BmpHeader header : {BmpHeader::Info, BmpHeader::V4, BmpHeader::V5})
        EXPECT_EQ(read(bitmapAround(png, kEmbeddedPng, 7, 19, header)), leftColumn(picture)) << test::headerName(header);
}

// Rows of one colour on the left half and another on the right: JPEG
// blurs only a little within each half.
Picture twoHalves(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = x < width / 2 ? Rgb{static_cast<std::uint8_t>(y * 7), 200, static_cast<std::uint8_t>(255 - y * 7)}
                                       : Rgb{0, static_cast<std::uint8_t>(y * 7), 40};
    return p;
}

// The left column of a JPEG file as the image library decodes it on its own.
std::vector<Rgb8> decodedJpegColumn(const std::vector<std::uint8_t>& jpeg) {
    SDL_Surface* loaded = IMG_LoadJPG_RW(SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size())));
    if (loaded == nullptr) return {};
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    std::vector<Rgb8> column;
    for (int y = 0; rgb != nullptr && y < rgb->h; ++y) {
        const auto* p = static_cast<const std::uint8_t*>(rgb->pixels) + static_cast<std::ptrdiff_t>(y) * rgb->pitch;
        column.push_back({p[0], p[1], p[2]});
    }
    SDL_FreeSurface(rgb);
    return column;
}

TEST(EmbeddedPicture, JpegIsDecodedAsJpeg) {
    // 80 x 32 pixels are ten blocks of 16 x 16: restart markers after each
    // go through all eight numbers.
    const Picture picture = twoHalves(80, 32);
    std::vector<std::uint8_t> withFillBytes = test::encodeJpeg(picture);
    withFillBytes.insert(withFillBytes.end() - 2, {0xFF, 0xFF});  // before the end marker
    const struct {
        const char* what;
        std::vector<std::uint8_t> jpeg;
    } forms[] = {
        {"one scan", test::encodeJpeg(picture)},
        {"several scans", test::encodeJpeg(picture, {90, true, 0})},
        {"restart markers", test::encodeJpeg(picture, {90, false, 1})},
        {"fill bytes", withFillBytes},
    };
    for (const auto& form : forms) {
        const std::vector<Rgb8> expected = decodedJpegColumn(form.jpeg);
        ASSERT_EQ(expected.size(), 32u) << form.what;
        for (int y = 0; y < 32; ++y) {  // the picture survived the trip, near enough
            const Rgb& c = picture.at(0, y);
            const Rgb8& e = expected[static_cast<std::size_t>(y)];
            EXPECT_LT(std::abs(e.r - c.r) + std::abs(e.g - c.g) + std::abs(e.b - c.b), 40) << form.what << ", row " << y;
        }
        for (BmpHeader header : {BmpHeader::Info, BmpHeader::V5})
            EXPECT_EQ(read(bitmapAround(form.jpeg, kEmbeddedJpeg, 80, 32, header)), expected)
                << form.what << ", header " << test::headerName(header);
    }
}

TEST(EmbeddedPicture, RefusedWhenBitmapAndFileDisagreeOrTheFileIsNotWhole) {
    test::ScratchDirectory dir;
    test::writePng(trueColourPicture(7, 19), (dir / "inner.png").string());
    const auto png = test::readFile((dir / "inner.png").string());
    const auto jpeg = test::encodeJpeg(twoHalves(16, 16));
    ASSERT_EQ(jpeg.end()[-2], 0xFF);
    ASSERT_EQ(jpeg.end()[-1], 0xD9);

    // The library makes a picture of a JPEG file that stops early, filling
    // in the rest: refusing such a file is up to the reader.
    const std::vector<std::uint8_t> cutJpeg(jpeg.begin(), jpeg.end() - 40);
    SDL_Surface* filledIn = IMG_LoadJPG_RW(SDL_RWFromConstMem(cutJpeg.data(), static_cast<int>(cutJpeg.size())));
    EXPECT_NE(filledIn, nullptr);
    SDL_FreeSurface(filledIn);

    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"PNG, height differs", bitmapAround(png, kEmbeddedPng, 7, 20)},
        {"PNG, width differs", bitmapAround(png, kEmbeddedPng, 6, 19)},
        {"PNG, rows said to be top first", bitmapAround(png, kEmbeddedPng, 7, -19)},
        {"PNG in an OS/2 header", bitmapAround(png, kEmbeddedPng, 7, 19, BmpHeader::Os2)},
        {"PNG cut short", bitmapAround({png.begin(), png.end() - 20}, kEmbeddedPng, 7, 19)},
        {"PNG compression, no PNG file", bitmapAround(std::vector<std::uint8_t>(600, 0x80), kEmbeddedPng, 7, 19)},
        {"JPEG, size differs", bitmapAround(jpeg, kEmbeddedJpeg, 16, 15)},
        {"JPEG cut short", bitmapAround(cutJpeg, kEmbeddedJpeg, 16, 16)},
        {"JPEG without its end marker", bitmapAround({jpeg.begin(), jpeg.end() - 2}, kEmbeddedJpeg, 16, 16)},
        {"JPEG compression, no JPEG file",
         bitmapAround(std::vector<std::uint8_t>(800, 0x80), kEmbeddedJpeg, 16, 16, BmpHeader::V5)},
    };
    for (const auto& c : cases) EXPECT_FALSE(readLeftColumn(c.bytes).has_value()) << c.what;
}

// ---------------------------------------------------------------------------
// Layouts that are read, next to near copies that cannot be decoded exactly
// and must be refused: never a palette from bytes that were not decoded.

// A bitmap one pixel wide whose data would give a palette if it were read
// as plain rows.
test::BmpParts layoutOf(BmpHeader header, std::uint16_t bitsPerPixel, std::uint32_t compression,
                        std::uint32_t os2Length = 64) {
    test::BmpParts parts;
    parts.header = header;
    parts.os2Length = os2Length;
    parts.width = 1;
    parts.height = 64;
    parts.bitsPerPixel = bitsPerPixel;
    parts.compression = compression;
    if (bitsPerPixel <= 8) parts.palette = {{0, 0, 0}, {255, 255, 255}};
    if (bitsPerPixel <= 8 && header == BmpHeader::Core) parts.palette.resize(std::size_t{1} << bitsPerPixel);
    for (int i = 0; i < 64 * 8; ++i) parts.pixelData.push_back(static_cast<std::uint8_t>(i * 37 + 1));
    return parts;
}

test::BmpParts withMasks(test::BmpParts parts, test::Masks masks) {
    parts.masks = masks;
    return parts;
}

test::BmpParts withPlanes(test::BmpParts parts, std::uint16_t planes) {
    parts.planes = planes;
    return parts;
}

test::BmpParts upsideDown(test::BmpParts parts) {
    parts.height = -parts.height;
    return parts;
}

TEST(Layouts, EachIsReadOrRefusedAsItsHeaderSays) {
    const test::Masks rgb555{0x7C00, 0x03E0, 0x001F, 0};
    const struct {
        const char* what;
        test::BmpParts parts;
        bool read;
    } cases[] = {
        {"1-bit, OS/2 2.x", layoutOf(BmpHeader::Os2, 1, 0), true},
        {"1-bit Huffman 1D, OS/2 2.x", layoutOf(BmpHeader::Os2, 1, 3), false},
        {"1-bit Huffman 1D, 40-byte OS/2 2.x header", layoutOf(BmpHeader::Os2, 1, 3, 40), false},
        {"1-bit, compression 4", layoutOf(BmpHeader::Os2, 1, 4), false},
        {"8-bit, compression 4", layoutOf(BmpHeader::Os2, 8, 4), false},
        {"24-bit, compression 4 in a Windows-only header", layoutOf(BmpHeader::V4, 24, 4), false},
        {"24-bit", layoutOf(BmpHeader::Info, 24, 0), true},
        {"24-bit, rows top first", upsideDown(layoutOf(BmpHeader::Info, 24, 0)), true},
        {"24-bit, rows top first, OS/2 2.x", upsideDown(layoutOf(BmpHeader::Os2, 24, 0)), false},
        {"24-bit, compression 3", withMasks(layoutOf(BmpHeader::Info, 24, 3), {0xFF0000, 0xFF00, 0xFF, 0}), false},
        {"24-bit, compression 7", layoutOf(BmpHeader::Info, 24, 7), false},
        {"24-bit, compression 11", layoutOf(BmpHeader::Info, 24, 11), false},
        {"24-bit, compression 13", layoutOf(BmpHeader::Info, 24, 13), false},
        {"24-bit, compression 2^31", layoutOf(BmpHeader::Info, 24, 0x80000000), false},
        {"24-bit, no planes", withPlanes(layoutOf(BmpHeader::Info, 24, 0), 0), false},
        {"24-bit, two planes", withPlanes(layoutOf(BmpHeader::Info, 24, 0), 2), false},
        {"64-bit: 16 bits per channel", layoutOf(BmpHeader::V5, 64, 0), false},
        {"0-bit", layoutOf(BmpHeader::Info, 0, 0), false},
        {"3-bit", layoutOf(BmpHeader::Info, 3, 0), false},
        {"15-bit", layoutOf(BmpHeader::Info, 15, 0), false},
        {"2-bit", layoutOf(BmpHeader::Info, 2, 0), true},
        {"2-bit, OS/2 2.x", layoutOf(BmpHeader::Os2, 2, 0), false},
        {"16-bit", layoutOf(BmpHeader::Info, 16, 0), true},
        {"16-bit, OS/2 2.x", layoutOf(BmpHeader::Os2, 16, 0), false},
        {"16-bit, OS/2 1.x", layoutOf(BmpHeader::Core, 16, 0), false},
        {"32-bit, OS/2 2.x", layoutOf(BmpHeader::Os2, 32, 0), false},
        {"16-bit bit fields", withMasks(layoutOf(BmpHeader::Info, 16, 3), rgb555), true},
        {"16-bit bit fields, OS/2 2.x", withMasks(layoutOf(BmpHeader::Os2, 16, 3), rgb555), false},
        {"16-bit, compression 6", withMasks(layoutOf(BmpHeader::Info, 16, 6), rgb555), true},
        {"8-bit, compression 6", withMasks(layoutOf(BmpHeader::Info, 8, 6), rgb555), false},
        {"bit fields, no red", withMasks(layoutOf(BmpHeader::Info, 16, 3), {0, 0x03E0, 0x001F, 0}), false},
        {"bit fields, green in two pieces", withMasks(layoutOf(BmpHeader::Info, 16, 3), {0x7C00, 0x03A0, 0x001F, 0}), false},
        {"bit fields, red and green overlap", withMasks(layoutOf(BmpHeader::Info, 16, 3), {0x7C00, 0x07E0, 0x001F, 0}), false},
        {"bit fields, blue and red overlap",
         withMasks(layoutOf(BmpHeader::V3, 32, 3), {0x00FF0000, 0x0000FF00, 0x01FE0000, 0}), false},
        {"bit fields past the pixel", withMasks(layoutOf(BmpHeader::Info, 16, 3), {0x1F0000, 0x03E0, 0x001F, 0}), false},
        {"bit fields, any alpha", withMasks(layoutOf(BmpHeader::V5, 16, 3), {0x7C00, 0x03E0, 0x001F, 0xFFFFFFFF}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(readLeftColumn(test::assembleBmp(c.parts)).has_value(), c.read) << c.what;
}

TEST(Layouts, TheLastRowMayLackItsPaddingButNotItsPixels) {
    const Picture picture = trueColourPicture(1, 3);  // rows of 3 bytes and 1 of padding
    std::vector<std::uint8_t> bytes = test::encodeBmp(picture, {});
    bytes.pop_back();
    EXPECT_EQ(read(bytes), leftColumn(picture));
    bytes.pop_back();
    EXPECT_FALSE(readLeftColumn(bytes).has_value());
}

TEST(Layouts, PixelDataMayNotStartInsideTheHeaders) {
    // The masks after a 40-byte header count as part of the headers.
    for (const test::BmpParts& parts : {layoutOf(BmpHeader::Info, 24, 0), layoutOf(BmpHeader::Core, 24, 0),
                                        withMasks(layoutOf(BmpHeader::Info, 16, 3), {0x7C00, 0x03E0, 0x001F, 0})}) {
        std::vector<std::uint8_t> bytes = test::assembleBmp(parts);
        ASSERT_TRUE(readLeftColumn(bytes).has_value());
        const std::uint32_t headersEnd = 14 + test::headerLength(parts.header) + (parts.compression == 3 ? 12 : 0);
        putLittleEndian32(bytes, 10, headersEnd - 1);
        EXPECT_FALSE(readLeftColumn(bytes).has_value()) << test::headerName(parts.header);
    }
}

// ---------------------------------------------------------------------------
// PNG input.

TEST(PngPicture, GivesTheLeftColumn) {
    test::ScratchDirectory dir;
    const Picture picture = trueColourPicture(9, 40);
    test::writePng(picture, (dir / "opaque.png").string());
    EXPECT_EQ(read(test::readFile((dir / "opaque.png").string())), leftColumn(picture));
}

TEST(PngPicture, TransparentPixelsKeepTheirStoredColour) {
    test::ScratchDirectory dir;
    const Picture picture = trueColourPicture(3, 17);
    test::writePng(picture, (dir / "clear.png").string(), 0);
    EXPECT_EQ(read(test::readFile((dir / "clear.png").string())), leftColumn(picture));
}

TEST(PngPicture, PaletteImageWithATransparentEntryGivesItsStoredColours) {
    // The loader turns the transparent entry into a colour key; the colour
    // itself must still come out, not the background a blit would leave.
    test::ScratchDirectory dir;
    const Picture picture = indexedPicture(5, 30, 24);
    test::writeIndexedPngWithTransparentEntry(picture, (dir / "palette.png").string());
    const auto bytes = test::readFile((dir / "palette.png").string());
    ASSERT_EQ(bytes[25], 3) << "not a palette PNG";
    EXPECT_EQ(read(bytes), leftColumn(picture));
}

// ---------------------------------------------------------------------------
// What is not a readable picture.

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Unreadable, DataThatIsNoPictureIsRefused) {
    const std::vector<std::uint8_t> good = test::encodeBmp(trueColourPicture(4, 4), {});
    const std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 54);
    const std::vector<std::uint8_t> halfTheRows(good.begin(), good.begin() + 54 + 16);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", bytesOf("Palette: red, green, blue\n")},
        {"signature only", bytesOf("BM")},
        {"header without pixels", headerOnly},
        {"truncated pixels", halfTheRows},
    };
    for (const auto& c : cases) EXPECT_FALSE(readLeftColumn(c.bytes).has_value()) << c.what;
}

TEST(Unreadable, OtherPictureFormatsAreRefusedEvenWhenTheLibraryKnowsThem) {
    // A 1 x 1 GIF.
    const std::vector<std::uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, ',', 0, 0,
        0,   0,   1,   0,   1,   0,   0, 2, 2, 'D', 1,    0, ';'};
    SDL_RWops* rw = SDL_RWFromConstMem(gif.data(), static_cast<int>(gif.size()));
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    ASSERT_NE(decoded, nullptr) << "the sample must be a real GIF for this test to mean anything";
    SDL_FreeSurface(decoded);

    EXPECT_FALSE(readLeftColumn(gif).has_value());
}

TEST(Unreadable, MissingFilesAndDirectoriesHaveNoContent) {
    test::ScratchDirectory dir;
    EXPECT_FALSE(readWholeFile((dir / "missing.bmp").string()).has_value());
    EXPECT_FALSE(readWholeFile(dir.path().string()).has_value());
    test::writeFile((dir / "empty.bmp").string(), {});
    const auto empty = readWholeFile((dir / "empty.bmp").string());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace tintor
