#include "image_reader.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <variant>

#include <kivtools/png_reader.hpp>
#include <kivtools/sdl_surface.hpp>

#include "bmp_reader.hpp"

namespace tintor {
namespace {

using kivtools::RWopsPtr;
using kivtools::SurfaceLock;
using kivtools::SurfacePtr;

// Reads the pixels of column 0 straight from the surface: a palette index is
// looked up, anything else is split by the format's channel masks. Alpha,
// colour keys and blend modes play no part: the stored colour counts.
std::optional<std::vector<Rgb8>> leftColumnOf(SDL_Surface& surface) {
    const SDL_PixelFormat& format = *surface.format;
    // Loaders widen packed 1- and 4-bit pixels to one byte each; any other
    // layout is not something this reader knows how to address.
    if (format.BitsPerPixel < 8 || format.BytesPerPixel < 1 || format.BytesPerPixel > 4) return std::nullopt;
    if (surface.w <= 0 || surface.h <= 0 || surface.pixels == nullptr) return std::nullopt;
    const bool indexed = SDL_ISPIXELFORMAT_INDEXED(format.format);
    if (indexed && format.palette == nullptr) return std::nullopt;

    SurfaceLock lock(surface);
    if (!lock.locked()) return std::nullopt;

    std::vector<Rgb8> column(static_cast<std::size_t>(surface.h));
    const auto* pixels = static_cast<const Uint8*>(surface.pixels);
    for (int y = 0; y < surface.h; ++y) {
        const Uint32 value = kivtools::rawPixel(pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch, format.BytesPerPixel);
        Rgb8& colour = column[static_cast<std::size_t>(y)];
        if (indexed) {
            // SDL gives black for an index past the end of the palette.
            SDL_GetRGB(value, &format, &colour.r, &colour.g, &colour.b);
        } else {
            colour = {widenChannel(value, format.Rmask), widenChannel(value, format.Gmask), widenChannel(value, format.Bmask)};
        }
    }
    return column;
}

std::uint32_t bigEndian16(std::span<const std::uint8_t> b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

using Format = EmbeddedPicture::Format;

struct Size {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The size a JPEG file states in its frame header, for a file that is whole:
// start of image, one frame, at least one scan, end of image. The decoder
// fills a file that stops early up with grey and calls it a success, so a
// file without its end is refused here rather than read.
std::optional<Size> jpegSize(std::span<const std::uint8_t> d) {
    if (d.size() < 2 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
    std::optional<Size> frame;
    bool scanned = false;
    std::size_t at = 2;
    for (;;) {
        if (d.size() - at < 2 || d[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9) return scanned ? frame : std::nullopt;  // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a segment
        if (d.size() - at < 2) return std::nullopt;
        const std::size_t length = bigEndian16(d, at);
        if (length < 2 || length > d.size() - at) return std::nullopt;
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            // One frame only, and its height given here rather than after the first scan.
            if (frame || length < 8 || bigEndian16(d, at + 3) == 0) return std::nullopt;
            frame = Size{bigEndian16(d, at + 5), bigEndian16(d, at + 3)};
        }
        at += length;
        if (marker == 0xDA) {  // start of scan: coded data up to the next marker
            if (!frame) return std::nullopt;
            scanned = true;
            // FF 00 is a coded FF byte, FF D0 to FF D7 restart markers within the scan.
            while (d.size() - at >= 2 && !(d[at] == 0xFF && d[at + 1] != 0x00 && (d[at + 1] < 0xD0 || d[at + 1] > 0xD7)))
                ++at;
        }
    }
}

// The left column of a PNG file, through the shared decoder, which refuses
// damage and checks the stated size before decoding. An expected size (an
// embedded picture's) must be the file's.
std::optional<std::vector<Rgb8>> decodePngColumn(std::span<const std::uint8_t> bytes, std::optional<Size> expected) {
    std::vector<Rgb8> column;
    kivtools::PngLayout layout;
    kivtools::PngSink sink;
    sink.begin = [&](const kivtools::PngLayout& l) {
        if (expected && (l.width != expected->width || l.height != expected->height)) return false;
        layout = l;
        column.reserve(l.height);
        return true;
    };
    sink.row = [&](std::uint32_t, const std::uint8_t* pixels) {
        if (layout.indexed) {
            // An index past the end of the palette gives black.
            column.push_back(pixels[0] < layout.palette.size() ? layout.palette[pixels[0]] : Rgb8{});
        } else {
            column.push_back({pixels[0], pixels[1], pixels[2]});
        }
    };
    std::string why;
    if (!kivtools::decodePng(bytes, kMaxPixels, sink, why)) return std::nullopt;
    return column;
}

// Decodes a PNG or JPEG file, provided it states the size expected of it (a
// stand-alone PNG file may state any size up to the limit), and gives its
// left column.
std::optional<std::vector<Rgb8>> decodeWithLibrary(std::span<const std::uint8_t> bytes, Format format,
                                                   std::optional<Size> expected) {
    if (format == Format::Png) return decodePngColumn(bytes, expected);
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const auto stated = jpegSize(bytes);
    if (!stated || stated->width * stated->height > kMaxPixels) return std::nullopt;
    if (expected && (stated->width != expected->width || stated->height != expected->height)) return std::nullopt;

    RWopsPtr source(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    if (!source) return std::nullopt;
    SurfacePtr surface(IMG_LoadJPG_RW(source.get()));
    if (!surface) return std::nullopt;
    if (static_cast<std::uint64_t>(surface->w) != stated->width || static_cast<std::uint64_t>(surface->h) != stated->height)
        return std::nullopt;
    return leftColumnOf(*surface);
}

}  // namespace


std::optional<std::vector<Rgb8>> readLeftColumn(std::span<const std::uint8_t> fileBytes) {
    if (hasBmpSignature(fileBytes)) {
        auto content = readBmp(fileBytes);
        if (!content) return std::nullopt;
        if (auto* column = std::get_if<std::vector<Rgb8>>(&*content)) return std::move(*column);
        const auto& embedded = std::get<EmbeddedPicture>(*content);
        return decodeWithLibrary(embedded.data, embedded.format, Size{embedded.width, embedded.height});
    }

    // Besides bitmaps only PNG is read; anything else is refused rather than
    // half supported.
    if (!kivtools::isPng(fileBytes)) return std::nullopt;
    return decodePngColumn(fileBytes, std::nullopt);
}

}  // namespace tintor
