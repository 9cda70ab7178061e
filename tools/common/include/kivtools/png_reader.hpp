// Decoding PNG files held in memory, shared by the host tools. Damage of any
// kind (a cut, a wrong chunk length or CRC, a broken compressed stream) is an
// error, never a warning to read past, and the picture's size is checked
// against a limit before any pixel memory is allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kivtools/colour.hpp"

namespace kivtools {

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Palette images give one index byte a pixel and their palette (whatever
    // their bit depth). Every other kind gives four bytes a pixel, R, G, B, A,
    // 8 bits each: grey is spread over the three channels, 16-bit channels are
    // scaled to 8 bits with rounding, and A is 255 unless the file has an
    // alpha channel. A transparency chunk plays no part: stored colours count.
    bool indexed = false;
    bool alpha = false;  // the file has an alpha channel (grey or colour with alpha)
    std::vector<Rgb8> palette;
};

struct PngSink {
    // Called once the header is read, before any pixel is decoded; false
    // refuses the picture (nothing more is decoded).
    std::function<bool(const PngLayout&)> begin;
    // Called for each row, top row first.
    std::function<void(std::uint32_t y, const std::uint8_t* pixels)> row;
};

// Whether the data starts with the PNG signature.
bool isPng(std::span<const std::uint8_t> bytes);

// Decodes a whole PNG file. Pictures of more than maxPixels pixels are
// refused from their header alone. False with a reason in `why` for anything
// that is not a complete, undamaged PNG file.
bool decodePng(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels, const PngSink& sink, std::string& why);

}  // namespace kivtools
