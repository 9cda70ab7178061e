#pragma once

#include <string>
#include <string_view>

namespace tintor {

// The palette file written for an input: the input's extension replaced by
// ".pal", or ".pal" appended when it has none. The extension starts at the
// last dot, unless a path separator ('/', '\\' or ':') follows that dot, in
// which case the dot belongs to a directory name and there is no extension.
std::string paletteNameFor(std::string_view input);

}  // namespace tintor
