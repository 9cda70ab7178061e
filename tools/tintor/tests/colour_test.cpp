/*
 * Pins the rounding of 8-bit channels to five bits and the byte layout of palette entries. The
 * channel tests go from a nearest-value check over all 256 inputs to exact boundaries and step
 * size. The encoding tests compare with bytes written out by hand, so a wrong channel order, shift
 * or byte order shows even when the rounding is right.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "colour.hpp"

namespace tintor {
namespace {

// |c * 31 / 255 - k| < 1/2, kept in integers: |62c - 510k| < 255.
bool isNearestFiveBitValue(int c, int k) { return std::abs(62 * c - 510 * k) < 255; }

// The difference 62c - 510k is even and 255 is odd, so there is never a tie and just one k can
// pass: c = 5 gives 200 for k = 1 but 310 for k = 0.
TEST(ChannelConversion, EveryChannelValueRoundsToTheNearestFiveBitValue) {
    for (int c = 0; c <= 255; ++c) {
        const int k = toFiveBits(static_cast<std::uint8_t>(c));
        EXPECT_TRUE(isNearestFiveBitValue(c, k)) << "channel value " << c << " gave " << k;
    }
}

TEST(ChannelConversion, OutputValuesBeginAtTheDocumentedThresholds) {
    struct Threshold {
        int value;
        int firstInput;
    };
    const Threshold thresholds[] = {
        {1, 5}, {2, 13}, {3, 21}, {4, 29}, {8, 62}, {15, 120}, {16, 128}, {24, 194}, {30, 243}, {31, 251},
    };
    // Testing both sides fixes a boundary exactly: 4 * 31 / 255 is 0.486 and rounds to 0, 5 * 31 /
    // 255 is 0.608 and rounds to 1.
    for (const Threshold& t : thresholds) {
        EXPECT_EQ(toFiveBits(static_cast<std::uint8_t>(t.firstInput)), t.value) << "at " << t.firstInput;
        EXPECT_EQ(toFiveBits(static_cast<std::uint8_t>(t.firstInput - 1)), t.value - 1) << "below " << t.firstInput;
    }
    // The end values cover five inputs each, the inner ones eight or nine, because rounding leaves
    // the ends about half a step.
    for (int c = 0; c <= 4; ++c) EXPECT_EQ(toFiveBits(static_cast<std::uint8_t>(c)), 0) << c;
    for (int c = 251; c <= 255; ++c) EXPECT_EQ(toFiveBits(static_cast<std::uint8_t>(c)), 31) << c;
    EXPECT_EQ(toFiveBits(127), 15);
    EXPECT_EQ(toFiveBits(128), 16);
}

// Steps of at most one from 0 up to a final 31 mean that each five-bit value is reached.
TEST(ChannelConversion, OutputNeverDecreasesAndSkipsNoValue) {
    int previous = 0;
    for (int c = 1; c <= 255; ++c) {
        const int k = toFiveBits(static_cast<std::uint8_t>(c));
        EXPECT_TRUE(k == previous || k == previous + 1) << "at " << c;
        previous = k;
    }
    EXPECT_EQ(previous, 31);
}

TEST(PaletteEncoding, PureColoursGiveTheirLittleEndianEntries) {
    struct Case {
        Rgb8 colour;
        std::uint8_t low;
        std::uint8_t high;
    };
    const Case cases[] = {
        {{255, 0, 0}, 0x1F, 0x00},     // red in bits 0-4
        {{0, 255, 0}, 0xE0, 0x03},     // green in bits 5-9
        {{0, 0, 255}, 0x00, 0x7C},     // blue in bits 10-14
        {{255, 255, 255}, 0xFF, 0x7F}, // white: bit 15 stays clear
        {{0, 0, 0}, 0x00, 0x00},
        {{128, 127, 0}, 0xF0, 0x01},   // 16 red, 15 green
    };
    for (const Case& c : cases) {
        const Rgb8 one[] = {c.colour};
        const std::vector<std::uint8_t> expected = {c.low, c.high};
        EXPECT_EQ(encodePalette(one), expected)
            << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
    }
}

TEST(PaletteEncoding, EntriesFollowTheColourOrderTwoBytesEach) {
    // The third colour rounds to 1, 2 and 31, so its entry is 1 + 2 * 32 + 31 * 1024 = 0x7C41,
    // stored low byte first.
    const std::vector<Rgb8> colours = {{255, 0, 0}, {0, 0, 0}, {8, 16, 255}, {0, 255, 0}};
    const std::vector<std::uint8_t> expected = {0x1F, 0x00, 0x00, 0x00, 0x41, 0x7C, 0xE0, 0x03};
    EXPECT_EQ(encodePalette(colours), expected);
    EXPECT_TRUE(encodePalette({}).empty());
}

}  // namespace
}  // namespace tintor
