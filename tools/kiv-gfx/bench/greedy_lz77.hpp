// The yardstick for the LZ77 compressor: at each position the longest
// back-reference (3 to 18 bytes, distance 2 to 4096, found by trying every
// distance), else a literal. Slow and plain on purpose.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kivgfx::bench {

std::vector<std::uint8_t> greedyLz77(std::span<const std::uint8_t> data);

}  // namespace kivgfx::bench
