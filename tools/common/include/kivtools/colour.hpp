// Conversion of 8-bit colours to the console's 15-bit palette entries. Every
// host tool converts colours through this one rule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kivtools {

struct Rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// c / 255 * 31 rounded to the nearest integer. c * 31 / 255 is never exactly
// half way between two integers for c in 0..255, so the way ties would be
// broken never matters and exact integer arithmetic gives the same answer as
// any floating-point evaluation: floor((62c + 255) / 510).
constexpr std::uint8_t toFiveBits(std::uint8_t c) {
    return static_cast<std::uint8_t>((c * 62 + 255) / 510);
}

// Red in bits 0-4, green in 5-9, blue in 10-14, bit 15 clear.
constexpr std::uint16_t toPaletteEntry(Rgb8 colour) {
    return static_cast<std::uint16_t>(toFiveBits(colour.r) | (toFiveBits(colour.g) << 5) | (toFiveBits(colour.b) << 10));
}

// The bytes of a palette: one little-endian entry per colour, in order.
std::vector<std::uint8_t> encodePalette(std::span<const Rgb8> colours);

}  // namespace kivtools
