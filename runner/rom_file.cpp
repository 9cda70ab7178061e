/*
 * Decides from a file's bytes whether it may go to the emulator, and words the refusal if not. The
 * file is first read under the cartridge limit; if that fails, its first four bytes are looked at,
 * and only an ELF signature earns a second read under the larger limit. An image with that
 * signature must then pass the header and segment checks, while any other image is accepted on its
 * size alone.
 */
#include "rom_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <kivtools/read_file.hpp>

namespace kivrun {
namespace {

// ELF files carry symbols and debugging data besides what is loaded; only
// the loaded segments must fit a cartridge.
constexpr uint64_t kMaxElfBytes = uint64_t{512} << 20;

// The top byte is widened before its shift because 0x80 or more, shifted by 24, does not fit a
// signed int. Nothing here checks bounds: the caller makes sure that at + 3 lies inside the file.
uint32_t little32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint32_t little16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

bool checkElf(const std::vector<uint8_t>& f, std::string& why) {
  constexpr size_t kHeader = 52, kProgramHeader = 32;
  constexpr uint32_t kLoad = 1, kArm = 40;
  if (f.size() < kHeader) {
    why = "is cut short: an ELF header alone is 52 bytes";
    return false;
  }
  if (f[4] != 1 || f[5] != 1 || little16(f, 18) != kArm) {
    why = "is not a 32-bit little-endian ARM ELF file";
    return false;
  }
  // Held in 64 bits so that the sum below cannot wrap: an offset of 0xfffffff0 plus one 32-byte
  // entry gives 0x100000010 and is refused, where 32 bits would give 0x10 and pass.
  const uint64_t phoff = little32(f, 28), phentsize = little16(f, 42), phnum = little16(f, 44);
  if (phnum == 0 || phentsize < kProgramHeader || phoff + phentsize * phnum > f.size()) {
    why = "is cut short or damaged: its program headers lie outside the file";
    return false;
  }
  uint64_t loaded = 0;
  for (uint64_t i = 0; i < phnum; ++i) {
    const size_t at = static_cast<size_t>(phoff + i * phentsize);
    if (little32(f, at) != kLoad) continue;
    // Offset 16 is the segment's size in the file, not in memory, so zero-filled data counts
    // neither here nor towards the cartridge limit.
    const uint64_t offset = little32(f, at + 4), size = little32(f, at + 16);
    if (offset + size > f.size()) {
      why = "is cut short: a loaded segment runs past the end of the file";
      return false;
    }
    loaded += size;
  }
  if (loaded == 0) {
    why = "has nothing to load";
    return false;
  }
  if (loaded > kMaxRomBytes) {
    why = "loads " + std::to_string(loaded) + " bytes; a cartridge holds at most 32 MB";
    return false;
  }
  return true;
}

}  // namespace

bool checkRomFile(const std::string& path, std::string& error) {
  std::string why;
  // An image is read in full only when it may be one: a cartridge image of
  // at most 32 MB, or anything larger that starts like an ELF file.
  const auto start = kivtools::readInputFile(path, kMaxRomBytes, why);
  uint64_t limit = kMaxRomBytes;
  if (!start) {
    const auto head = kivtools::readFileStart(path, 4, why);
    if (!head) {
      error = "cannot read " + path + ": " + why;
      return false;
    }
    if (head->size() < 4 || std::memcmp(head->data(), "\x7f" "ELF", 4) != 0) {
      error = path + " is over 32 MB: a cartridge holds at most 32 MB";
      return false;
    }
    limit = kMaxElfBytes;
  }
  const auto bytes = start ? start : kivtools::readInputFile(path, limit, why);
  if (!bytes) {
    error = "cannot read " + path + ": " + why;
    return false;
  }
  const bool elf = bytes->size() >= 4 && std::memcmp(bytes->data(), "\x7f" "ELF", 4) == 0;
  if (elf) {
    if (!checkElf(*bytes, why)) {
      error = path + " " + why;
      return false;
    }
  }
  return true;
}

}  // namespace kivrun
