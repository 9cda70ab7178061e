// Damaged pictures must give a read error or a palette: never a crash, an
// out-of-bounds access (this test is built with AddressSanitizer and UBSan)
// or a hang (ctest's timeout). The damage is made by a fixed-seed loop, so
// every run checks the same inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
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
using test::Picture;

// Pairs of equal pixels, or with `mixed` no two neighbours alike, so that
// run-length data holds runs or stretches stored as they are.
Picture smallPicture(int width, int height, std::size_t colours, bool mixed = false) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t k = (3u * y + (mixed ? x * 5u : x / 2u)) % colours;
            p.at(x, y) = {static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k * 91), static_cast<std::uint8_t>(k * 13)};
        }
    return p;
}

// A bit-field bitmap of raw pixel values spread over the masks' bits.
std::vector<std::uint8_t> bitfieldSeed(int bitsPerPixel, test::Masks masks, BmpHeader header, bool alphaBitfields,
                                       bool topDown) {
    test::BitfieldBitmap bitmap{7, 9, bitsPerPixel, {}, masks};
    for (int i = 0; i < bitmap.width * bitmap.height; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(i) * 2654435761u;
        bitmap.pixels.push_back(bitsPerPixel == 16 ? value >> 16 : value);
    }
    return test::encodeBitfieldBmp(bitmap, header, alphaBitfields, topDown);
}

// A bitmap holding a whole PNG or JPEG file as its pixel data.
std::vector<std::uint8_t> embeddedSeed(const std::vector<std::uint8_t>& file, std::uint32_t compression, int width,
                                       int height) {
    test::BmpParts parts;
    parts.width = width;
    parts.height = height;
    parts.bitsPerPixel = 0;
    parts.compression = compression;
    parts.pixelData = file;
    return test::assembleBmp(parts);
}

// One intact file of every layout and header, bitmaps holding PNG and JPEG
// files, and two PNG files.
std::vector<std::vector<std::uint8_t>> seeds() {
    struct Seed {
        BmpLayout layout;
        BmpHeader header;
        bool topDown;
        std::size_t colours;
        std::uint32_t os2Length = 64;
        bool mixed = false;
    };
    const Seed list[] = {
        {BmpLayout::Indexed1, BmpHeader::Info, false, 2},     {BmpLayout::Indexed1, BmpHeader::Core, false, 2},
        {BmpLayout::Indexed2, BmpHeader::V3, true, 4},        {BmpLayout::Indexed4, BmpHeader::Info, true, 16},
        {BmpLayout::Indexed4, BmpHeader::Core, false, 16},    {BmpLayout::Indexed8, BmpHeader::Info, false, 40},
        {BmpLayout::Indexed8, BmpHeader::V5, true, 40},       {BmpLayout::Indexed8, BmpHeader::Os2, false, 40, 16},
        {BmpLayout::Indexed4, BmpHeader::Os2, false, 16, 42}, {BmpLayout::Rle4, BmpHeader::Info, false, 16},
        {BmpLayout::Rle4, BmpHeader::V4, false, 5},           {BmpLayout::Rle8, BmpHeader::Info, false, 40},
        {BmpLayout::Rle8, BmpHeader::V5, false, 3},           {BmpLayout::Rle8, BmpHeader::Os2, false, 40, 20},
        {BmpLayout::Rle24, BmpHeader::Os2, false, 1000},      {BmpLayout::Rle24, BmpHeader::Os2, false, 1000, 40, true},
        {BmpLayout::Rle4, BmpHeader::Info, false, 16, 64, true}, {BmpLayout::Rle8, BmpHeader::Info, false, 40, 64, true},
        {BmpLayout::Rgb555, BmpHeader::Info, false, 1000},    {BmpLayout::Bitfields555, BmpHeader::V4, true, 1000},
        {BmpLayout::Bitfields565, BmpHeader::Info, false, 1000}, {BmpLayout::Bitfields565, BmpHeader::V5, false, 1000},
        {BmpLayout::Rgb24, BmpHeader::Core, false, 1000},     {BmpLayout::Rgb24, BmpHeader::Info, true, 1000},
        {BmpLayout::Rgb24, BmpHeader::Os2, false, 1000, 24},  {BmpLayout::Rgb32, BmpHeader::Info, false, 1000},
        {BmpLayout::Bitfields32, BmpHeader::Info, false, 1000}, {BmpLayout::Bitfields32, BmpHeader::V5, true, 1000},
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (const Seed& s : list)
        out.push_back(test::encodeBmp(smallPicture(11, 9, s.colours, s.mixed),
                                      {s.layout, s.header, s.topDown, 0, s.os2Length}));

    out.push_back(bitfieldSeed(16, {0x0030, 0x000E, 0x0001, 0}, BmpHeader::Info, false, false));
    out.push_back(bitfieldSeed(16, {0xE000, 0x1FF8, 0x0007, 0}, BmpHeader::V3, false, true));
    out.push_back(bitfieldSeed(16, {0x0800, 0x07FC, 0x0003, 0xF000}, BmpHeader::Info, true, false));
    out.push_back(bitfieldSeed(32, {0xFF000000, 0x00000FF0, 0x00FF0000, 0}, BmpHeader::Info, false, false));
    out.push_back(bitfieldSeed(32, {0xFE000000, 0x01FFFF80, 0x0000007F, 0}, BmpHeader::V2, false, false));
    out.push_back(bitfieldSeed(32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, BmpHeader::V5, true, true));

    test::ScratchDirectory dir;
    test::writePng(smallPicture(6, 5, 1000), (dir / "a.png").string());
    test::writePng(smallPicture(3, 4, 1000), (dir / "b.png").string(), 128);
    const auto png = test::readFile((dir / "a.png").string());
    out.push_back(png);
    out.push_back(test::readFile((dir / "b.png").string()));
    out.push_back(embeddedSeed(png, 5, 6, 5));
    out.push_back(embeddedSeed(test::encodeJpeg(smallPicture(9, 8, 1000)), 4, 9, 8));
    out.push_back(embeddedSeed(test::encodeJpeg(smallPicture(17, 9, 1000), {75, true, 1}), 4, 17, 9));
    return out;
}

// Intact files that must be refused: compressions that are not decoded
// (Huffman 1D, an unknown one) and 16 bits per channel.
std::vector<std::vector<std::uint8_t>> refusedSeeds() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& [bitsPerPixel, compression] : {std::pair{1, 3}, std::pair{24, 7}, std::pair{64, 0}}) {
        test::BmpParts parts;
        parts.header = BmpHeader::Os2;
        parts.width = 9;
        parts.height = 11;
        parts.bitsPerPixel = static_cast<std::uint16_t>(bitsPerPixel);
        parts.compression = static_cast<std::uint32_t>(compression);
        if (bitsPerPixel == 1) parts.palette = {{0, 0, 0}, {255, 255, 255}};
        for (int i = 0; i < 9 * 11 * 8; ++i) parts.pixelData.push_back(static_cast<std::uint8_t>(i * 29 + 3));
        out.push_back(test::assembleBmp(parts));
    }
    return out;
}

// Small deterministic generator (the standard engines are fully specified;
// the standard distributions are not, so they are avoided).
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    std::size_t below(std::size_t n) { return n == 0 ? 0 : engine_() % n; }
    bool oneIn(std::size_t n) { return below(n) == 0; }

private:
    std::mt19937 engine_;
};

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void mutate(std::vector<std::uint8_t>& bytes, Dice& dice) {
    // Besides edge values: compression values, header lengths, masks and
    // JPEG marker bytes.
    static constexpr std::uint8_t kBytes[] = {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFE, 0xFF, 0xD0, 0xD9, 0xDA, 0xC0};
    static constexpr std::uint32_t kWords[] = {0,          1,          2,          3,          4,          5,
                                               6,          12,         16,         40,         52,         64,
                                               124,        0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF,
                                               0x80000000, 0xFFFFFFFF, 0xFFFFFFF0, 0x00FF0000, 0x0000F800, 0x000007E0,
                                               0x0000001F, 0xFF000000, 0x00000FF0, 0x01FFFF80};
    const std::size_t steps = 1 + dice.below(4);
    for (std::size_t i = 0; i < steps && !bytes.empty(); ++i) {
        // Headers decide the most, so half of the damage goes to the first 128 bytes.
        const std::size_t span = dice.oneIn(2) ? std::min<std::size_t>(bytes.size(), 128) : bytes.size();
        const std::size_t at = dice.below(span);
        switch (dice.below(6)) {
            case 0: bytes[at] ^= static_cast<std::uint8_t>(1u << dice.below(8)); break;
            case 1: bytes[at] = kBytes[dice.below(std::size(kBytes))]; break;
            case 2: put32(bytes, at & ~std::size_t{1}, kWords[dice.below(std::size(kWords))]); break;
            case 3: bytes[at] = static_cast<std::uint8_t>(dice.below(256)); break;
            case 4: bytes.resize(at); break;
            default: {  // repeat a stretch, as a damaged copy might
                const std::size_t length = std::min<std::size_t>(1 + dice.below(32), bytes.size() - at);
                const std::vector<std::uint8_t> chunk(bytes.begin() + at, bytes.begin() + at + length);
                bytes.insert(bytes.begin() + dice.below(bytes.size() + 1), chunk.begin(), chunk.end());
                break;
            }
        }
    }
}

struct Outcome {
    int palettes = 0;
    int readErrors = 0;
};

void feed(const std::vector<std::uint8_t>& bytes, Outcome& outcome) {
    const auto column = readLeftColumn(bytes);
    if (!column) {
        ++outcome.readErrors;
        return;
    }
    const std::vector<std::uint8_t> palette = encodePalette(*column);
    ASSERT_EQ(palette.size(), column->size() * 2);
    ASSERT_FALSE(column->empty());
    ++outcome.palettes;
}

// Every seed, the refused ones too: damage can make them readable.
std::vector<std::vector<std::uint8_t>> corpus() {
    auto all = seeds();
    for (auto& refused : refusedSeeds()) all.push_back(std::move(refused));
    return all;
}

TEST(DamagedPictures, IntactSeedsAllReadOrAreRefused) {
    for (const auto& seed : seeds()) EXPECT_TRUE(readLeftColumn(seed).has_value());
    for (const auto& seed : refusedSeeds()) EXPECT_FALSE(readLeftColumn(seed).has_value());
}

TEST(DamagedPictures, EveryTruncationGivesAnErrorOrAPalette) {
    Outcome outcome;
    for (const auto& seed : corpus())
        for (std::size_t length = 0; length < seed.size(); ++length) {
            const std::vector<std::uint8_t> cut(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(length));
            feed(cut, outcome);
            if (testing::Test::HasFatalFailure()) return;
        }
    EXPECT_GT(outcome.readErrors, 0);
    std::printf("truncations: %d palettes, %d read errors\n", outcome.palettes, outcome.readErrors);
}

TEST(DamagedPictures, MutatedFilesGiveAnErrorOrAPalette) {
    const auto files = corpus();
    Dice dice(20240601);
    Outcome outcome;
    constexpr int kCases = 12000;
    for (int i = 0; i < kCases; ++i) {
        std::vector<std::uint8_t> bytes = files[dice.below(files.size())];
        mutate(bytes, dice);
        feed(bytes, outcome);
        if (testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "case " << i;
            return;
        }
    }
    // Both outcomes must occur, or the damage was too mild or too wild to test anything.
    EXPECT_GT(outcome.palettes, kCases / 20);
    EXPECT_GT(outcome.readErrors, kCases / 20);
    std::printf("mutations: %d palettes, %d read errors\n", outcome.palettes, outcome.readErrors);
}

}  // namespace
}  // namespace tintor
