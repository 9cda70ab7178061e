// Frame checks: which layers the console draws, a reference picture that every
// frame must show at a background's scroll position, and frames copied into the
// console's memory for a ROM to compare with its own model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen.h"

namespace kivrun {

// Layer bits for --layers and the layers command.
inline constexpr uint32_t kLayerBg0 = 0x01;
inline constexpr uint32_t kLayerBg1 = 0x02;
inline constexpr uint32_t kLayerBg2 = 0x04;
inline constexpr uint32_t kLayerBg3 = 0x08;
inline constexpr uint32_t kLayerObj = 0x10;
inline constexpr uint32_t kLayerAll = 0x1F;

// A number up to 0x1f, or layer names joined with '+' (BG0, BG1, BG2, BG3, OBJ,
// any case), ALL or NONE.
std::optional<uint32_t> parseLayerMask(std::string_view text);

// A captured frame: 240 x 160 console colours (red in bits 0-4, green 5-9, blue
// 10-14), row by row, 76,800 bytes. It must lie in external work RAM.
inline constexpr uint32_t kCaptureBytes = 240 * 160 * 2;
inline constexpr uint32_t kEwramStart = 0x02000000;
inline constexpr uint32_t kEwramEnd = 0x02040000;
bool captureFits(uint32_t address);
uint16_t consoleColour(const uint8_t* rgb);

// What one background shows, from its registers: where the screen's top-left
// pixel lies in the background's plane, and after how many pixels that plane
// repeats (0: it does not repeat).
struct BgView {
  bool enabled = false;   // on in the display control register and drawn in this mode
  bool affine = false;
  bool identity = true;   // affine: the matrix maps one screen pixel to one map pixel
  int64_t originX = 0;
  int64_t originY = 0;
  uint32_t periodX = 0;
  uint32_t periodY = 0;
};

// The registers of background `bg` as the console reads them for drawing.
struct BgRegisters {
  uint16_t dispcnt = 0;
  uint16_t bgcnt = 0;
  uint16_t hofs = 0, vofs = 0;
  int32_t refX = 0, refY = 0;  // affine reference point, 8.8 pixels, 28-bit signed
  int16_t pa = 0, pb = 0, pc = 0, pd = 0;
  bool operator==(const BgRegisters&) const = default;
};
BgView bgView(int bg, const BgRegisters& registers);

struct ModelMismatch {
  size_t count = 0;     // differing pixels at the closest candidate position
  int64_t x = 0, y = 0;  // that position in the picture
  int firstX = -1, firstY = -1;  // first differing screen pixel there
};

// Compares the screen with the picture cropped at every position the view allows
// (the plane repeats every period pixels, the picture every width/height pixels,
// so positions congruent to the origin modulo both are candidates). Colours are
// compared at the console's 5 bits a channel, each 8-bit channel taken to the
// nearest 5-bit value as the asset tools convert it. Nothing when one candidate
// matches.
std::optional<ModelMismatch> compareWithModel(const RgbImage& screen, const RgbImage& picture, const BgView& view);

}  // namespace kivrun
