// Windows and OS/2 bitmaps, read straight from the file: only the leftmost
// pixel column is decoded, so no picture is ever held in memory whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "colour.hpp"

namespace tintor {

// Pixel data that is a whole PNG or JPEG file, as a bitmap may hold. The
// picture is that file's; the bitmap's header only states its size.
struct EmbeddedPicture {
    enum class Format { Png, Jpeg };
    Format format;
    std::span<const std::uint8_t> data;  // from the start of the pixel data to the end of the file
    std::uint32_t width;
    std::uint32_t height;
};

// The leftmost column of a bitmap, top row first, or the embedded picture
// that holds it.
using BmpContent = std::variant<std::vector<Rgb8>, EmbeddedPicture>;

// Whether the data starts like a bitmap file.
bool hasBmpSignature(std::span<const std::uint8_t> file);

// Nothing when the data is not a bitmap, is damaged, is larger than
// kMaxPixels, or uses a layout or compression that cannot be decoded exactly.
std::optional<BmpContent> readBmp(std::span<const std::uint8_t> file);

}  // namespace tintor
