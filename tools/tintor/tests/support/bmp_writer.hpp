// Writes Windows bitmaps in every layout that paint programs produce, so the
// tests can make their own input files instead of shipping binary fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tintor::test {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pixels row by row, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Picture(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

enum class BmpLayout {
    Indexed1,
    Indexed4,
    Indexed8,
    Rle4,          // run-length compressed, 4 bits per pixel
    Rle8,          // run-length compressed, 8 bits per pixel
    Rgb555,        // 16 bits, no masks: x-5-5-5
    Bitfields555,  // 16 bits with explicit 5-5-5 masks
    Bitfields565,  // 16 bits with 5-6-5 masks
    Rgb24,
    Rgb32,         // B, G, R and an unused byte
    Bitfields32,   // 32 bits with explicit masks (x8r8g8b8, or a8r8g8b8 with a V4/V5 header)
};

enum class BmpHeader {
    Core,  // 12-byte OS/2 header: 16-bit sizes, 3-byte palette entries
    Info,  // 40-byte header
    V4,    // 108-byte header with masks and colour space
    V5,    // 124-byte header
};

struct BmpOptions {
    BmpLayout layout = BmpLayout::Rgb24;
    BmpHeader header = BmpHeader::Info;
    bool topDown = false;        // negative height; not allowed for run-length data or the core header
    std::uint8_t spareByte = 0;  // value of the unused (or alpha) byte in 32-bit pixels
};

std::string layoutName(BmpLayout layout);
std::string headerName(BmpHeader header);

// The colour values that reach the file. 16-bit layouts keep only the top
// bits of each channel; everything else stores the picture as it is.
// Indexed layouts need a picture with at most 2, 16 or 256 colours.
std::vector<std::uint8_t> encodeBmp(const Picture& picture, const BmpOptions& options);

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::string& path);

}  // namespace tintor::test
