// Damaged pictures through the reader and the converter, built with
// AddressSanitizer and UBSan: each gives an error or a result, never a crash
// or a hang (ctest's timeout). The damage comes from a fixed-seed loop, so
// every run checks the same inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bmp_writer.hpp"
#include "compress.hpp"
#include "convert.hpp"
#include "picture.hpp"
#include "pictures.hpp"

namespace kivgfx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tintor::test::BmpHeader;
using tintor::test::BmpLayout;

tintor::test::Picture bmpPicture(int width, int height, std::size_t colours) {
    tintor::test::Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t k = (3u * y + x / 2u) % colours;
            p.at(x, y) = {static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k * 91), static_cast<std::uint8_t>(k * 13)};
        }
    return p;
}

Picture pngPicture(int width, int height, bool indexed) {
    std::vector<Rgb8> palette;
    for (int i = 0; i < 20; ++i) palette.push_back({static_cast<std::uint8_t>(i * 12), static_cast<std::uint8_t>(255 - i * 9), 40});
    Picture p = indexed ? test::indexedPicture(width, height, palette) : test::solid(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int k = (x * 7 + y * 3) % 20;
            if (indexed) test::setIndex(p, x, y, static_cast<std::uint8_t>(k));
            else test::setColour(p, x, y, palette[static_cast<std::size_t>(k)]);
        }
    return p;
}

// Intact files: bitmaps of the common layouts and PNG files, sized in whole tiles.
std::vector<Bytes> seeds() {
    const struct {
        BmpLayout layout;
        BmpHeader header;
        std::size_t colours;
    } list[] = {
        {BmpLayout::Indexed1, BmpHeader::Info, 2},  {BmpLayout::Indexed4, BmpHeader::Core, 16}, {BmpLayout::Indexed8, BmpHeader::V5, 40},
        {BmpLayout::Rle4, BmpHeader::Info, 16},     {BmpLayout::Rle8, BmpHeader::Info, 40},     {BmpLayout::Bitfields565, BmpHeader::V4, 300},
        {BmpLayout::Rgb24, BmpHeader::Info, 300},   {BmpLayout::Rgb32, BmpHeader::Info, 300},
    };
    std::vector<Bytes> out;
    for (const auto& s : list) out.push_back(tintor::test::encodeBmp(bmpPicture(16, 8, s.colours), {s.layout, s.header, false}));
    out.push_back(test::pngBytes(pngPicture(16, 16, false)));
    out.push_back(test::pngBytes(pngPicture(16, 8, true)));
    Picture alpha = pngPicture(8, 16, false);
    alpha.seeThrough.assign(alpha.pixels.size(), false);
    for (std::size_t i = 0; i < alpha.seeThrough.size(); i += 3) alpha.seeThrough[i] = true;
    out.push_back(test::pngBytes(alpha));
    return out;
}

void mutate(Bytes& bytes, std::mt19937& dice) {
    static constexpr std::uint32_t kWords[] = {0, 1, 8, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0};
    const unsigned steps = 1 + dice() % 4;
    for (unsigned i = 0; i < steps && !bytes.empty(); ++i) {
        // Headers decide the most, so half of the damage goes to the first 128 bytes.
        const std::size_t span = dice() % 2 ? std::min<std::size_t>(bytes.size(), 128) : bytes.size();
        const std::size_t at = dice() % span;
        switch (dice() % 5) {
            case 0: bytes[at] ^= static_cast<std::uint8_t>(1u << dice() % 8); break;
            case 1: bytes[at] = static_cast<std::uint8_t>(dice()); break;
            case 2: {
                const std::uint32_t w = kWords[dice() % std::size(kWords)];
                for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = static_cast<std::uint8_t>(w >> (8 * k));
                break;
            }
            case 3: bytes.resize(at); break;
            default: {
                const std::size_t length = std::min<std::size_t>(1 + dice() % 32, bytes.size() - at);
                const Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(dice() % (bytes.size() + 1)), chunk.begin(), chunk.end());
                break;
            }
        }
    }
}

struct Outcome {
    int converted = 0, refused = 0, unreadable = 0;
};

// Reads the bytes and converts what can be read in several ways; every
// result must be whole, and compressed data must decode to itself.
void feed(const Bytes& bytes, Outcome& outcome) {
    const auto picture = decodePicture(bytes);
    if (!picture) {
        ++outcome.unreadable;
        return;
    }
    ASSERT_EQ(picture->pixels.size(), static_cast<std::size_t>(picture->width) * picture->height);
    // A damaged header can make a huge, mostly empty picture; converting it
    // says nothing more about damage, only costs time.
    if (picture->pixels.size() > 65536) return;
    for (Kind kind : {Kind::TextBackground, Kind::Objects, Kind::Bitmap4}) {
        ConvertOptions options;
        options.kind = kind;
        options.bitsPerPixel = kind == Kind::TextBackground ? 8 : 4;
        const ConvertResult result = convert(*picture, options);
        if (!result.converted) {
            ASSERT_FALSE(result.error.message.empty());
            ++outcome.refused;
            continue;
        }
        ++outcome.converted;
        const Bytes& first = result.converted->blocks.front().bytes;
        const auto back = decodeLz77(compressLz77(first));
        ASSERT_TRUE(back && back->bytes == first);
    }
}

TEST(DamagedPictures, IntactSeedsConvert) {
    for (const Bytes& seed : seeds()) {
        const auto picture = decodePicture(seed);
        ASSERT_TRUE(picture.has_value());
        ConvertOptions options;
        options.bitsPerPixel = 8;
        const ConvertResult result = convert(*picture, options);
        EXPECT_TRUE(result.converted.has_value()) << result.error.message;
    }
}

TEST(DamagedPictures, EveryTruncationGivesAnErrorOrAResult) {
    Outcome outcome;
    for (const Bytes& seed : seeds())
        for (std::size_t length = 0; length < seed.size(); ++length) {
            feed(Bytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(length)), outcome);
            if (testing::Test::HasFatalFailure()) return;
        }
    EXPECT_GT(outcome.unreadable, 0);
    std::printf("truncations: %d converted, %d refused, %d unreadable\n", outcome.converted, outcome.refused, outcome.unreadable);
}

TEST(DamagedPictures, MutatedFilesGiveAnErrorOrAResult) {
    const auto corpus = seeds();
    std::mt19937 dice(20261216);
    Outcome outcome;
    constexpr int kCases = 4000;
    for (int i = 0; i < kCases; ++i) {
        Bytes bytes = corpus[dice() % corpus.size()];
        mutate(bytes, dice);
        feed(bytes, outcome);
        if (testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "case " << i;
            return;
        }
    }
    // Both outcomes must occur, or the damage was too mild or too wild to test anything.
    EXPECT_GT(outcome.converted, kCases / 20);
    EXPECT_GT(outcome.unreadable, kCases / 20);
    std::printf("mutations: %d converted, %d refused, %d unreadable\n", outcome.converted, outcome.refused, outcome.unreadable);
}

}  // namespace
}  // namespace kivgfx
