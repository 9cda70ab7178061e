#include "frames.h"

#include <array>
#include <cctype>
#include <limits>
#include <numeric>
#include <vector>

#include "options.h"

namespace kivrun {
namespace {

constexpr std::array<MaskName, 7> kLayerNames{{
    {"BG0", kLayerBg0},
    {"BG1", kLayerBg1},
    {"BG2", kLayerBg2},
    {"BG3", kLayerBg3},
    {"OBJ", kLayerObj},
    {"ALL", kLayerAll},
    {"NONE", 0},
}};

int64_t floorMod(int64_t value, int64_t n) {
  const int64_t r = value % n;
  return r < 0 ? r + n : r;
}

// Positions in [0, size) that the plane's origin can stand for: congruent to it
// modulo gcd(period, size); only the origin itself when the plane does not repeat.
std::vector<int64_t> candidates(int64_t origin, uint32_t period, int size) {
  if (period == 0) {
    return {floorMod(origin, size)};
  }
  const int64_t step = std::gcd(static_cast<int64_t>(period), static_cast<int64_t>(size));
  std::vector<int64_t> out;
  for (int64_t x = floorMod(origin, step); x < size; x += step) {
    out.push_back(x);
  }
  return out;
}

// An 8-bit channel as the console's 5 bits: the nearest value to c x 31 / 255, the
// rule the asset tools convert pictures by. The screen's widened channels
// (c << 3 | c >> 2) come back as they were.
constexpr unsigned fiveBits(uint8_t c) { return (c * 31u + 127u) / 255u; }
static_assert(fiveBits(0) == 0 && fiveBits(255) == 31 && fiveBits(132) == 16 && fiveBits(168) == 20);

bool sameColour(const uint8_t* a, const uint8_t* b) {
  return fiveBits(a[0]) == fiveBits(b[0]) && fiveBits(a[1]) == fiveBits(b[1]) && fiveBits(a[2]) == fiveBits(b[2]);
}

// Differing pixels of the screen against the picture cropped at (x0, y0); stops
// counting at `limit`.
ModelMismatch differences(const RgbImage& screen, const RgbImage& picture, int64_t x0, int64_t y0, size_t limit) {
  ModelMismatch result;
  result.x = x0;
  result.y = y0;
  for (int y = 0; y < screen.height && result.count < limit; ++y) {
    const int py = static_cast<int>((y0 + y) % picture.height);
    for (int x = 0; x < screen.width; ++x) {
      const int px = static_cast<int>((x0 + x) % picture.width);
      if (!sameColour(screen.at(x, y), picture.at(px, py))) {
        if (result.count++ == 0) {
          result.firstX = x;
          result.firstY = y;
        }
      }
    }
  }
  return result;
}

}  // namespace

std::optional<uint32_t> parseLayerMask(std::string_view text) {
  return parseNamedMask(text, kLayerNames, kLayerAll);
}

bool captureFits(uint32_t address) {
  return address % 2 == 0 && address >= kEwramStart && address <= kEwramEnd - kCaptureBytes;
}

uint16_t consoleColour(const uint8_t* rgb) {
  return static_cast<uint16_t>((rgb[0] >> 3) | (rgb[1] >> 3) << 5 | (rgb[2] >> 3) << 10);
}

BgView bgView(int bg, const BgRegisters& r) {
  BgView view;
  const unsigned mode = r.dispcnt & 7;
  const bool drawn = mode == 0 || (mode == 1 && bg <= 2) || (mode == 2 && bg >= 2);
  view.enabled = drawn && (r.dispcnt & (0x100u << bg)) != 0;
  view.affine = (mode == 1 && bg == 2) || (mode == 2 && bg >= 2);
  const unsigned size = (r.bgcnt >> 14) & 3;
  if (view.affine) {
    view.identity = r.pa == 0x100 && r.pb == 0 && r.pc == 0 && r.pd == 0x100;
    // Whole pixels of the 8.8 reference point, rounded toward minus infinity.
    view.originX = static_cast<int64_t>(r.refX) >> 8;
    view.originY = static_cast<int64_t>(r.refY) >> 8;
    const bool wraps = (r.bgcnt & 0x2000) != 0;
    view.periodX = view.periodY = wraps ? 128u << size : 0;
  } else {
    view.originX = r.hofs & 0x1FF;
    view.originY = r.vofs & 0x1FF;
    view.periodX = (size & 1) ? 512 : 256;
    view.periodY = (size & 2) ? 512 : 256;
  }
  return view;
}

std::optional<ModelMismatch> compareWithModel(const RgbImage& screen, const RgbImage& picture, const BgView& view) {
  const auto xs = candidates(view.originX, view.periodX, picture.width);
  const auto ys = candidates(view.originY, view.periodY, picture.height);
  for (const int64_t y : ys) {
    for (const int64_t x : xs) {
      if (differences(screen, picture, x, y, 1).count == 0) {
        return std::nullopt;
      }
    }
  }
  // No candidate matches: report the closest one.
  ModelMismatch best;
  best.count = std::numeric_limits<size_t>::max();
  for (const int64_t y : ys) {
    for (const int64_t x : xs) {
      const ModelMismatch m = differences(screen, picture, x, y, best.count);
      if (m.count < best.count) {
        best = m;
      }
    }
  }
  return best;
}

}  // namespace kivrun
