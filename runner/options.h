// Command line of kiv-run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivrun {

// Key bits as the console's key register numbers them; a set bit means "held".
inline constexpr uint32_t kKeyA = 0x001;
inline constexpr uint32_t kKeyB = 0x002;
inline constexpr uint32_t kKeySelect = 0x004;
inline constexpr uint32_t kKeyStart = 0x008;
inline constexpr uint32_t kKeyRight = 0x010;
inline constexpr uint32_t kKeyLeft = 0x020;
inline constexpr uint32_t kKeyUp = 0x040;
inline constexpr uint32_t kKeyDown = 0x080;
inline constexpr uint32_t kKeyR = 0x100;
inline constexpr uint32_t kKeyL = 0x200;
inline constexpr uint32_t kKeyMaskAll = 0x3FF;

// Limits on what one option may ask for, so that a typing slip cannot
// make the runner print megabytes or allocate without bound.
inline constexpr uint32_t kMaxMemoryBytes = 4096;

// A non-negative number: decimal, or hexadecimal with 0x. Nothing else may follow.
std::optional<uint64_t> parseNumber(std::string_view text);

// One name of a bit set given on the command line.
struct MaskName {
  std::string_view name;
  uint32_t bits;
};

// A bit set: a number up to `all` (as parseNumber), NONE, or names of `names`
// joined with '+', in any case.
std::optional<uint32_t> parseNamedMask(std::string_view text, std::span<const MaskName> names, uint32_t all);

// A set of held keys: a number (as parseNumber) or key names joined with '+'
// (A, B, SELECT, START, RIGHT, LEFT, UP, DOWN, R, L, any case; NONE for no key).
std::optional<uint32_t> parseKeyMask(std::string_view text);

enum class ActionKind { Keys, Shot, Compare, Peek, Expect };

// Something to do once a given number of frames has completed.
struct FrameAction {
  ActionKind kind = ActionKind::Keys;
  uint32_t frame = 0;
  uint32_t keys = 0;               // Keys
  std::string path;                // Shot, Compare
  uint32_t address = 0;            // Peek, Expect
  uint32_t count = 0;              // Peek
  std::vector<uint8_t> bytes;      // Expect
  std::string spelling;            // the option as given, for messages
};

// A reference picture that every frame from frame F on must show, cropped at the
// scroll position of a background (see frames.h).
struct ModelCheck {
  uint32_t frame = 0;
  int bg = 0;
  std::string path;
  std::string spelling;
};

struct Options {
  std::string romPath;
  uint32_t frameLimit = 3600;
  unsigned timeoutSeconds = 600;
  std::optional<uint32_t> endAt;
  std::string shotDir = ".";
  std::string diffDir;  // empty: do not write actual screens
  std::string biosPath;  // empty: the emulator's built-in BIOS replacement
  bool verbose = false;
  std::optional<uint16_t> gdbPort;  // wait for a GDB client on this loopback port
  std::string profilePrefix;  // not empty: write PREFIX.txt and PREFIX.png, a profile of the run
  std::vector<FrameAction> actions;  // in command-line order
  uint32_t layers = 0x1F;  // layers drawn from power-on (frames.h)
  std::vector<ModelCheck> models;
};

struct ParsedCommandLine {
  enum class Status { Run, Help, Error };
  Status status = Status::Error;
  Options options;
  std::string error;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

std::string usageText();

}  // namespace kivrun
