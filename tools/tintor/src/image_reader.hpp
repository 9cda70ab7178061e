// Reading pictures: Windows and OS/2 bitmaps, and PNG.
#pragma once

#include <kivtools/read_file.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "colour.hpp"

namespace tintor {

using kivtools::readWholeFile;  // the file's bytes, or nothing

// Pictures of more pixels than this are refused (the PNG and JPEG decoders
// hold the whole picture in memory, and a tall column is held whole too):
// 8192 x 8192, or one column 64 Mi pixels high.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// The colours of the leftmost pixel column, top row first, of a bitmap or PNG
// image held in memory; nothing when the data is not a picture in one of
// those formats, is damaged, is larger than kMaxPixels, or is stored in a way
// that cannot be decoded exactly.
std::optional<std::vector<Rgb8>> readLeftColumn(std::span<const std::uint8_t> fileBytes);

}  // namespace tintor
