/*
 * Packs colours into palette bytes, low byte first whatever the host's byte order: pure red is
 * entry 0x001F and gives 1F 00.
 */
#include "kivtools/colour.hpp"

namespace kivtools {

std::vector<std::uint8_t> encodePalette(std::span<const Rgb8> colours) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(colours.size() * 2);
    for (const Rgb8& colour : colours) {
        const std::uint16_t entry = toPaletteEntry(colour);
        bytes.push_back(static_cast<std::uint8_t>(entry & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(entry >> 8));
    }
    return bytes;
}

}  // namespace kivtools
