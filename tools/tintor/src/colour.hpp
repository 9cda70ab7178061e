// Conversion of 8-bit colours to the console's 15-bit palette entries: the rule
// is shared with the other host tools (tools/common).
#pragma once

#include <bit>
#include <cstdint>

#include <kivtools/colour.hpp>

namespace tintor {

using kivtools::encodePalette;
using kivtools::Rgb8;
using kivtools::toFiveBits;
using kivtools::toPaletteEntry;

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

}  // namespace tintor
