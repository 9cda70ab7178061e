// PNG files written by the tests and the benchmark themselves: true-colour, or
// palette pictures with exactly the palette and indices the test gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.hpp"

namespace kivgfx::test {

// A true-colour picture filled with one colour.
Picture solid(int width, int height, Rgb8 fill = {});
// A palette picture, all pixels index 0.
Picture indexedPicture(int width, int height, std::vector<Rgb8> palette);
void setIndex(Picture& p, int x, int y, std::uint8_t index);
void setColour(Picture& p, int x, int y, Rgb8 colour);

// A palette picture of n tiles (up to 65,536), no two alike even when flipped,
// 32 tiles a row; the last row is filled up with copies of the first tile.
Picture distinctTiles(int n);

// Saves the picture as a PNG file (palette PNG when it has a palette, RGBA
// when it has see-through pixels).
void savePng(const Picture& picture, const std::string& path);
// The bytes of that PNG file.
std::vector<std::uint8_t> pngBytes(const Picture& picture);

}  // namespace kivgfx::test
