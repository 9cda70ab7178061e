// Reading a whole file, shared by the host tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivtools {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

}  // namespace kivtools
