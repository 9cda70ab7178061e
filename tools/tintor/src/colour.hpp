// Conversion of 8-bit colours to the console's 15-bit palette entries: the rule
// is shared with the other host tools (tools/common).
#pragma once

#include <kivtools/colour.hpp>

namespace tintor {

using kivtools::encodePalette;
using kivtools::Rgb8;
using kivtools::toFiveBits;
using kivtools::toPaletteEntry;

}  // namespace tintor
