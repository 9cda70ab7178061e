// The yardstick for colour reduction: plain median cut (Heckbert) in the
// console's 15-bit colours. The box with the most pixels and a colour range is
// cut at its median pixel across its longest side, until there are k boxes;
// each box's colour is its mean. Pixels then take the nearest colour. No
// refinement, on purpose.
#pragma once

#include <cstdint>
#include <vector>

namespace kivgfx::bench {

// The colour every pixel shows after reducing `colours` (15-bit entries) to k.
std::vector<std::uint16_t> medianCut(const std::vector<std::uint16_t>& colours, std::size_t k);

}  // namespace kivgfx::bench
