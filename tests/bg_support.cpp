/*
 * Defines the tests' two shared tile sets, one per colour mode.
 */
#include "bg_support.h"

namespace bgt {
alignas(4) constexpr Tiles<8> kTiles16 = MakeTiles<8>();
alignas(4) constexpr Tiles<16> kTiles256 = MakeTiles<16>();
}  // namespace bgt
