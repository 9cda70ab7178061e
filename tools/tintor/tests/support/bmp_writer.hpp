// Writes Windows and OS/2 bitmaps in every layout the formats allow, so the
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
    Indexed2,
    Indexed4,
    Indexed8,
    Rle4,          // run-length compressed, 4 bits per pixel
    Rle8,          // run-length compressed, 8 bits per pixel
    Rle24,         // run-length compressed, 24 bits per pixel: OS/2 2.x headers only
    Rgb555,        // 16 bits, no masks: x-5-5-5
    Bitfields555,  // 16 bits with explicit 5-5-5 masks
    Bitfields565,  // 16 bits with 5-6-5 masks
    Rgb24,
    Rgb32,         // B, G, R and an unused byte
    Bitfields32,   // 32 bits with explicit masks (x8r8g8b8, or a8r8g8b8 with a header that has an alpha mask)
};

enum class BmpHeader {
    Core,  // 12-byte OS/2 1.x header: 16-bit sizes, 3-byte palette entries
    Os2,   // OS/2 2.x header, 16 to 64 bytes long (BmpOptions::os2Length)
    Info,  // 40-byte header; bit-field masks follow it
    V2,    // 52-byte header with red, green and blue masks
    V3,    // 56-byte header, adding the alpha mask
    V4,    // 108-byte header with masks and colour space
    V5,    // 124-byte header
};

struct BmpOptions {
    BmpLayout layout = BmpLayout::Rgb24;
    BmpHeader header = BmpHeader::Info;
    bool topDown = false;            // negative height; not allowed for run-length data or OS/2 headers
    std::uint8_t spareByte = 0;      // value of the unused (or alpha) byte in 32-bit pixels
    std::uint32_t os2Length = 64;    // length of an OS/2 2.x header: the end of one of its fields
};

std::string layoutName(BmpLayout layout);
std::string headerName(BmpHeader header);

// The colour values that reach the file. 16-bit layouts keep only the top
// bits of each channel; everything else stores the picture as it is.
// Indexed layouts need a picture with at most 2, 4, 16 or 256 colours.
std::vector<std::uint8_t> encodeBmp(const Picture& picture, const BmpOptions& options);

struct Masks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
};

// A 16- or 32-bit bit-field bitmap of raw pixel values, top row first,
// with any masks. With alphaBitfields the compression says so (6) and a
// 40-byte header is followed by four masks rather than three.
struct BitfieldBitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    std::vector<std::uint32_t> pixels;
    Masks masks;
};
std::vector<std::uint8_t> encodeBitfieldBmp(const BitfieldBitmap& bitmap, BmpHeader header, bool alphaBitfields = false,
                                            bool topDown = false);

// Every field the headers can hold, and the bytes that follow them, for
// bitmaps no layout above describes.
struct BmpParts {
    BmpHeader header = BmpHeader::Info;
    std::uint32_t os2Length = 64;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative for rows stored top first
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    // Written where the header keeps them: in the V2 to V5 headers, and after
    // a 40-byte one when the compression is 3 (three masks) or 6 (four).
    Masks masks;
    // Stored as it is; its size is also the colour count in headers that
    // have one, so pad it to 2^bpp entries for those that do not.
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> pixelData;
};
std::vector<std::uint8_t> assembleBmp(const BmpParts& parts);

// The header length a picture with these options gets.
std::uint32_t headerLength(BmpHeader header, std::uint32_t os2Length = 64);

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::string& path);

}  // namespace tintor::test
