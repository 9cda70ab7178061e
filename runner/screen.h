// Screen images: 8-bit RGB pixels, PNG files, pixel-exact comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivrun {

inline constexpr int kScreenWidth = 240;
inline constexpr int kScreenHeight = 160;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major, 3 bytes (R, G, B) a pixel, no padding

  const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The console keeps 5 bits a channel; PNG files get 8, with the top bits
// repeated in the low ones so that 0 stays 0 and 31 becomes 255.
constexpr uint8_t expandChannel(unsigned fiveBits) {
  return static_cast<uint8_t>(fiveBits << 3 | fiveBits >> 2);
}

bool writePng(const std::string& path, const RgbImage& image, std::string& error);
bool readPng(const std::string& path, RgbImage& image, std::string& error);

struct ImageDifference {
  size_t count = 0;  // pixels that differ
  int firstX = -1;   // first differing pixel in reading order
  int firstY = -1;
};

// Both images must have the same size.
ImageDifference compareImages(const RgbImage& expected, const RgbImage& actual);

}  // namespace kivrun
