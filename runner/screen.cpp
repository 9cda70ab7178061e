#include "screen.h"

#include <png.h>

#include <cstring>

#include <kivtools/file_replace.hpp>
#include <kivtools/read_file.hpp>

namespace kivrun {

bool writePng(const std::string& path, const RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // Encoded in memory first, then written beside the target and renamed over
  // it: a failure (a full disk) keeps the old file, and a symbolic link at
  // the target is replaced, never written through.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  bytes.resize(size);
  return kivtools::replaceFileContents(path, bytes, ".kiv-run-", &error);
}

bool readPng(const std::string& path, RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  // Regular files only, and of a sane size: a FIFO or a device never blocks the run.
  constexpr uint64_t kMaxFileBytes = 64u << 20;
  const auto file = kivtools::readInputFile(path, kMaxFileBytes, error);
  if (!file) {
    return false;
  }
  if (!png_image_begin_read_from_memory(&png, file->data(), file->size())) {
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
