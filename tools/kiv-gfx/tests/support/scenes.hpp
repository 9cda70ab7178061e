// True-colour pictures as artists draw them, for the colour reduction's tests
// and benchmark, and the recomposition of converted data into what the console
// shows.
#pragma once

#include <cstdint>
#include <vector>

#include "convert.hpp"
#include "picture.hpp"

namespace kivgfx::test {

// A photograph-like picture: smooth colour fields, shading and fine grain;
// tens of thousands of colours.
Picture photoLike(int width, int height);
// A drawn game scene: a sky gradient, a sun, shaded hills in greens, a brick
// wall and a lake; each region has its own hues.
Picture gameScene(int width, int height);
// A sheet of 32 x 32 object cells on a magenta key: shaded balls of eight hues.
Picture shadedSprites(int cells);

// What the console shows for converted data, pixel by pixel (15-bit entries),
// and which pixels are transparent (entry 0 of their bank). Decodes tiles and
// map (text, dynamic and rotation), object cells with their banks, or a mode-4
// bitmap, with the palette.
struct Shown {
    std::vector<std::uint16_t> colours;
    std::vector<std::uint8_t> clear;
};
Shown recompose(const Converted& converted, const ConvertOptions& options, int width, int height);

// The picture's pixels as 15-bit entries.
std::vector<std::uint16_t> entriesOf(const Picture& picture);

}  // namespace kivgfx::test
