// Checks of a ROM file before the emulator sees it: the emulator itself runs
// whatever it is given, even a cut ELF file as an empty cartridge.
#pragma once

#include <cstdint>
#include <string>

namespace kivrun {

// The largest image a cartridge holds.
inline constexpr uint64_t kMaxRomBytes = uint64_t{32} << 20;

// True when `path` is a regular file that is either a cartridge image of at
// most 32 MB or a whole 32-bit ARM ELF file whose program headers and loaded
// segments lie inside the file. Otherwise false, with a message in `error`.
bool checkRomFile(const std::string& path, std::string& error);

}  // namespace kivrun
