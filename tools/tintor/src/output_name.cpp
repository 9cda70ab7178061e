/*
 * Cuts the name at its last dot unless a separator follows, then appends .pal: art.v2.bmp gives
 * art.v2.pal, dir.v2/picture gives dir.v2/picture.pal.
 */
#include "output_name.hpp"

namespace tintor {

std::string paletteNameFor(std::string_view input) {
    const std::size_t dot = input.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && input.find_first_of("/\\:", dot) == std::string_view::npos;
    std::string name(hasExtension ? input.substr(0, dot) : input);
    name += ".pal";
    return name;
}

}  // namespace tintor
