// Reading pictures (PNG and Windows bitmaps) into memory for conversion.
#pragma once

#include <kivtools/read_file.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <kivtools/colour.hpp>

namespace kivgfx {

using kivtools::Rgb8;

struct Picture {
    int width = 0;
    int height = 0;
    // The stored colour of every pixel, row by row, top row first.
    std::vector<Rgb8> pixels;
    // For palette pictures (PNG with a palette, 1-, 4- and 8-bit bitmaps): each
    // pixel's index and the file's palette. Empty for true-colour pictures.
    std::vector<std::uint8_t> indices;
    std::vector<Rgb8> palette;
    // For true-colour pictures with an alpha channel: which pixels are see-through
    // (alpha below one half). Empty when the picture has no alpha channel.
    std::vector<bool> seeThrough;

    bool indexed() const { return !palette.empty(); }
    const Rgb8& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t indexAt(int x, int y) const { return indices[static_cast<std::size_t>(y) * width + x]; }
};

// Pictures of more pixels than this are refused (the decoder holds the whole
// picture in memory): 4096 x 4096, room for four times the largest tile set.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 24;

// The picture in a PNG or Windows bitmap file held in memory; nothing when the
// data is not a picture in one of those formats, is damaged, or is larger than
// kMaxPixels, or a palette picture has a pixel index past its palette.
std::optional<Picture> decodePicture(std::span<const std::uint8_t> fileBytes);
// The same, with the reason for a refusal in `why`.
std::optional<Picture> decodePicture(std::span<const std::uint8_t> fileBytes, std::string& why);

// Every bitmap of kMaxPixels pixels fits, at 32 bits a pixel, with its headers.
inline constexpr std::uint64_t kMaxFileBytes = kMaxPixels * 4 + (std::uint64_t{1} << 20);

using kivtools::readWholeFile;  // the file's bytes, or nothing

}  // namespace kivgfx
