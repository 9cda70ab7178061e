#include "screen.h"

#include <png.h>

#include <cstring>

namespace kivrun {

bool writePng(const std::string& path, const RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

bool readPng(const std::string& path, RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  // A screen is 240 x 160; refuse sizes that would only waste memory.
  constexpr png_uint_32 kMaxSide = 4096;
  if (png.width > kMaxSide || png.height > kMaxSide) {
    error = "image of " + std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels is too large";
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

ImageDifference compareImages(const RgbImage& expected, const RgbImage& actual) {
  ImageDifference difference;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (std::memcmp(expected.at(x, y), actual.at(x, y), 3) != 0) {
        if (difference.count == 0) {
          difference.firstX = x;
          difference.firstY = y;
        }
        ++difference.count;
      }
    }
  }
  return difference;
}

}  // namespace kivrun
