#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_writer.hpp"
#include "colour.hpp"
#include "image_reader.hpp"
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
    return l == BmpLayout::Indexed1 || l == BmpLayout::Indexed4 || l == BmpLayout::Indexed8 || l == BmpLayout::Rle4 ||
           l == BmpLayout::Rle8;
}
bool isRunLength(BmpLayout l) { return l == BmpLayout::Rle4 || l == BmpLayout::Rle8; }
bool isSixteenBit(BmpLayout l) {
    return l == BmpLayout::Rgb555 || l == BmpLayout::Bitfields555 || l == BmpLayout::Bitfields565;
}
std::size_t colourLimit(BmpLayout l) {
    switch (l) {
        case BmpLayout::Indexed1: return 2;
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
};

std::vector<Variant> allVariants() {
    std::vector<Variant> variants;
    for (BmpLayout layout : {BmpLayout::Indexed1, BmpLayout::Indexed4, BmpLayout::Indexed8, BmpLayout::Rle4,
                             BmpLayout::Rle8, BmpLayout::Rgb555, BmpLayout::Bitfields555, BmpLayout::Bitfields565,
                             BmpLayout::Rgb24, BmpLayout::Rgb32, BmpLayout::Bitfields32})
        for (BmpHeader header : {BmpHeader::Core, BmpHeader::Info, BmpHeader::V4, BmpHeader::V5})
            for (bool topDown : {false, true}) {
                const bool thirtyTwo = layout == BmpLayout::Rgb32 || layout == BmpLayout::Bitfields32;
                if (header == BmpHeader::Core && !(isIndexed(layout) && !isRunLength(layout)) && layout != BmpLayout::Rgb24)
                    continue;  // the core header has no compression field and no 16- or 32-bit pixels
                if (topDown && (isRunLength(layout) || header == BmpHeader::Core)) continue;
                if (thirtyTwo) {
                    // The spare byte is often 0 even where a V4/V5 header calls it alpha:
                    // the colour must come out either way.
                    variants.push_back({layout, header, topDown, 0});
                    variants.push_back({layout, header, topDown, 255});
                } else {
                    variants.push_back({layout, header, topDown, 0});
                }
            }
    return variants;
}

std::string variantName(const testing::TestParamInfo<Variant>& info) {
    const Variant& v = info.param;
    std::string name = test::layoutName(v.layout) + "_" + test::headerName(v.header) + (v.topDown ? "_TopDown" : "_BottomUp");
    if (v.layout == BmpLayout::Rgb32 || v.layout == BmpLayout::Bitfields32) name += "_Spare" + std::to_string(v.spareByte);
    return name;
}

class BitmapVariant : public testing::TestWithParam<Variant> {};

TEST_P(BitmapVariant, GivesTheLeftColumnTopRowFirst) {
    const Variant v = GetParam();
    const BmpOptions options{v.layout, v.header, v.topDown, v.spareByte};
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
    for (BmpLayout layout : {BmpLayout::Rle4, BmpLayout::Rle8}) {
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
        EXPECT_EQ(read(test::encodeBmp(picture, {layout, BmpHeader::Info})), leftColumn(picture)) << test::layoutName(layout);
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
