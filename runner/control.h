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
  enum class Kind { Exit, Keys, Shot, AssertScreen, Layers, Capture, ScreenIs, Invalid };
  Kind kind = Kind::Invalid;
  // Exit: the code, or nothing when the ROM sent one we cannot pass on
  // (the run then stops and fails, see error).
  std::optional<int> exitCode;
  uint32_t keys = 0;      // Keys
  uint32_t layers = 0;    // Layers
  uint32_t address = 0;   // Capture; ScreenIs: the expected picture in the console's memory
  std::string shotName;   // Shot
  std::string error;      // Invalid, and Exit without a usable code
};

bool isControlLine(std::string_view line);

// A name the ROM may give a screenshot: 1 to 64 of [A-Za-z0-9_-]. The ROM is
// outside input, so nothing else (no '/', no '.', no empty name) can reach a path.
bool isValidShotName(std::string_view name);

// ScreenIs: the expected picture is 240 x 160 pixels of the console's 15-bit colours
// (red in bits 0-4, green 5-9, blue 10-14, bit 15 ignored), row after row, two bytes a
// pixel, little-endian: a mode-3 frame buffer's layout.
inline constexpr uint32_t kScreenModelBytes = 240 * 160 * 2;

// Parses a line that starts with the control prefix.
ControlCommand parseControlCommand(std::string_view line);

}  // namespace kivrun
