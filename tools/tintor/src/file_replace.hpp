// Replacing a file whole (tools/common), with tintor's own temporary names.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <kivtools/file_replace.hpp>

namespace tintor {

// Makes `path` a file holding exactly `bytes`. The data goes to a new file in
// the same directory, which is then renamed over `path`: whatever fails, an
// existing file of that name is either left as it was or replaced whole, and
// no partly written file remains.
inline bool replaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes, std::string* why = nullptr) {
    return kivtools::replaceFileContents(path, bytes, ".tintor-", why);
}

}  // namespace tintor
