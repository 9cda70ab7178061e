// Conversion of 8-bit colours to the console's 15-bit palette entries.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace tintor {

struct Rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// One channel of a pixel widened (or narrowed) to 8 bits by exact scaling,
// rounded: the channel's value v of n bits becomes the 8-bit value nearest
// v * 255 / (2^n - 1), so a 5-bit value comes back as itself through
// toFiveBits. The quotient is never exactly half way (the divisor is odd),
// so no tie needs breaking. The mask is one run of set bits; zero gives 0.
constexpr std::uint8_t widenChannel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint64_t largest = mask >> shift;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
}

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

// The bytes of a .pal file: one little-endian entry per colour, in order.
std::vector<std::uint8_t> encodePalette(std::span<const Rgb8> colours);

}  // namespace tintor
