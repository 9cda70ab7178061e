#pragma once

#include <cstdint>
#include <string>

#include "bmp_writer.hpp"

namespace tintor::test {

// Saves the picture as a PNG file: plain RGB, or RGBA with every pixel given
// the same alpha when alpha is below 255.
void writePng(const Picture& picture, const std::string& path, std::uint8_t alpha = 255);

// Saves the picture (at most 256 colours) as a palette PNG in which the first
// colour of the palette is marked fully transparent.
void writeIndexedPngWithTransparentEntry(const Picture& picture, const std::string& path);

}  // namespace tintor::test
