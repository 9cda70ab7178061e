// The entries an artist fixes with --palette: a .pal file of 15-bit entries,
// or a picture whose palette (or, in true colour, whose pixels row by row)
// gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivgfx {

// The entries, from entry 0 on (at most 256), or nothing with `problem` saying why.
std::optional<std::vector<std::uint16_t>> loadFixedPalette(const std::string& path, std::string& problem);

}  // namespace kivgfx
