// The control channel: debug-port lines by which a ROM asks the runner for something.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivrun {

inline constexpr std::string_view kControlPrefix = "@@kiv:";
inline constexpr size_t kMaxShotNameLength = 64;

struct ControlCommand {
  enum class Kind { Exit, Keys, Shot, AssertScreen, Layers, Capture, Invalid };
  Kind kind = Kind::Invalid;
  // Exit: the code, or nothing when the ROM sent one we cannot pass on
  // (the run then stops and fails, see error).
  std::optional<int> exitCode;
  uint32_t keys = 0;      // Keys
  uint32_t layers = 0;    // Layers
  uint32_t address = 0;   // Capture
  std::string shotName;   // Shot
  std::string error;      // Invalid, and Exit without a usable code
};

bool isControlLine(std::string_view line);

// A name the ROM may give a screenshot: 1 to 64 of [A-Za-z0-9_-]. The ROM is
// outside input, so nothing else (no '/', no '.', no empty name) can reach a path.
bool isValidShotName(std::string_view name);

// Parses a line that starts with the control prefix.
ControlCommand parseControlCommand(std::string_view line);

}  // namespace kivrun
