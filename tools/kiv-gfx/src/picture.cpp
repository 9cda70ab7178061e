/*
 * Decodes the bytes of a PNG or Windows bitmap into a Picture. decodePicture chooses by content,
 * not by file name: PNG data goes to decodePng, which fills the picture row by row through a sink,
 * and a bitmap goes through the image library to a surface that pictureOf copies. Both ways fill
 * the same members: palette, indices and pixels for an indexed picture, pixels alone for true
 * colour, with seeThrough added when there is alpha. An index past the palette refuses the whole
 * picture.
 */
#include "picture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <kivtools/png_reader.hpp>
#include <kivtools/sdl_surface.hpp>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kivgfx {
namespace {

using kivtools::rawPixel;
using kivtools::RWopsPtr;
using kivtools::SurfaceLock;
using kivtools::SurfacePtr;

// Widens a channel to 8 bits by exact scaling, rounded, so that a 5-bit value
// comes back as the same 5-bit value through the shared colour rule (the image
// library's own widening truncates, which shifts some 6-bit greens).
Uint8 widenChannel(Uint32 pixel, Uint32 mask) {
    // A mask of 0 means the channel is absent; going on would make largest 0 and divide by it.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint64_t largest = mask >> shift;
    const std::uint64_t value = (pixel & mask) >> shift;
    // Adding half of largest rounds to the nearest value: 5-bit 16 gives (4080 + 15) / 31 = 132,
    // and 132 >> 3 is 16 again. 64 bits hold the product even for a mask of 32 bits.
    return static_cast<Uint8>((value * 255 + largest / 2) / largest);
}

std::optional<Picture> pictureOf(SDL_Surface& surface) {
    const SDL_PixelFormat& format = *surface.format;
    // Loaders widen packed 1- and 4-bit pixels to a byte each; anything else
    // is not a layout this reader can address.
    if (format.BitsPerPixel < 8 || format.BytesPerPixel < 1 || format.BytesPerPixel > 4) return std::nullopt;
    if (surface.w <= 0 || surface.h <= 0 || surface.pixels == nullptr) return std::nullopt;
    const bool indexed = SDL_ISPIXELFORMAT_INDEXED(format.format);
    if (indexed && (format.palette == nullptr || format.palette->ncolors <= 0 || format.BytesPerPixel != 1)) return std::nullopt;

    SurfaceLock lock(surface);
    if (!lock.locked()) return std::nullopt;

    Picture picture;
    picture.width = surface.w;
    picture.height = surface.h;
    const std::size_t count = static_cast<std::size_t>(surface.w) * static_cast<std::size_t>(surface.h);
    picture.pixels.resize(count);
    if (indexed) {
        const SDL_Palette& palette = *format.palette;
        // Indices are stored as bytes, so entries past the first 256 could not be reached.
        const int colours = palette.ncolors > 256 ? 256 : palette.ncolors;
        for (int i = 0; i < colours; ++i) picture.palette.push_back({palette.colors[i].r, palette.colors[i].g, palette.colors[i].b});
        picture.indices.resize(count);
    } else if (format.Amask != 0) {
        picture.seeThrough.resize(count);
    }
    const auto* base = static_cast<const Uint8*>(surface.pixels);
    for (int y = 0; y < surface.h; ++y) {
        // Rows start pitch bytes apart, which can be more than the pixels take because of padding.
        const Uint8* row = base + static_cast<std::ptrdiff_t>(y) * surface.pitch;
        for (int x = 0; x < surface.w; ++x) {
            const Uint32 value = rawPixel(row + static_cast<std::ptrdiff_t>(x) * format.BytesPerPixel, format.BytesPerPixel);
            const std::size_t at = static_cast<std::size_t>(y) * surface.w + x;
            if (indexed) {
                // The palette may hold fewer than 256 entries, so a byte can point past its end;
                // the test must come before the lookup below.
                if (value >= picture.palette.size()) return std::nullopt;
                picture.indices[at] = static_cast<std::uint8_t>(value);
                picture.pixels[at] = picture.palette[value];
            } else {
                picture.pixels[at] = {widenChannel(value, format.Rmask), widenChannel(value, format.Gmask),
                                      widenChannel(value, format.Bmask)};
                // The boundary is half: alpha 127 counts as see-through, 128 as solid. decodePng
                // keeps the same one.
                if (format.Amask != 0) picture.seeThrough[at] = widenChannel(value, format.Amask) < 128;
            }
        }
    }
    return picture;
}

// The last byte is widened before its shift because, as an int, a value of 128 or more moved by 24
// would reach the sign bit. There is no bounds check: the caller makes sure that at + 3 lies
// inside.
std::uint32_t littleEndian32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Width times height as the header states them. The decoder allocates the
// whole picture before it reads a pixel, and compressed data lets a tiny file
// claim gigabytes, so the claim is checked first.
std::optional<std::uint64_t> statedPixelCount(std::span<const std::uint8_t> bytes, bool isBmp) {
    if (isBmp) {
        // 26 bytes reach to the end of the height field, which starts at 22. A shorter file states
        // no size; decodePicture then leaves it to the loader and to the check after loading.
        if (bytes.size() < 26) return std::nullopt;
        if (littleEndian32(bytes, 14) == 12) {  // the old core header: 16-bit sizes
            const std::uint64_t width = bytes[18] | (bytes[19] << 8);
            const std::uint64_t height = bytes[20] | (bytes[21] << 8);
            return width * height;
        }
        // The fields are signed, and a bitmap stored top row first has a negative height, so the
        // magnitudes count. 64 bits are needed because negating the smallest 32-bit value, or
        // multiplying two large sizes, would overflow 32.
        const std::int64_t width = static_cast<std::int32_t>(littleEndian32(bytes, 18));
        const std::int64_t height = static_cast<std::int32_t>(littleEndian32(bytes, 22));
        return static_cast<std::uint64_t>(width < 0 ? -width : width) * static_cast<std::uint64_t>(height < 0 ? -height : height);
    }
    return std::nullopt;
}

// A PNG file through the shared decoder, which refuses damage and checks the
// stated size before decoding. Palette pictures keep their indices; grey ones
// are true colour like any other.
std::optional<Picture> decodePng(std::span<const std::uint8_t> fileBytes, std::string& why) {
    Picture picture;
    kivtools::PngLayout layout;
    bool indexPastPalette = false;
    kivtools::PngSink sink;
    sink.begin = [&](const kivtools::PngLayout& l) {
        layout = l;
        picture.width = static_cast<int>(l.width);
        picture.height = static_cast<int>(l.height);
        const std::size_t count = std::size_t{l.width} * l.height;
        picture.pixels.resize(count);
        if (l.indexed) {
            picture.palette.assign(l.palette.begin(), l.palette.begin() + std::min<std::size_t>(l.palette.size(), 256));
            picture.indices.resize(count);
        } else if (l.alpha) {
            picture.seeThrough.resize(count);
        }
        return true;
    };
    sink.row = [&](std::uint32_t y, const std::uint8_t* row) {
        const std::size_t first = std::size_t{y} * layout.width;
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            const std::size_t at = first + x;
            if (layout.indexed) {
                const std::uint8_t index = row[x];
                if (index >= picture.palette.size()) {
                    // The row function returns nothing and so cannot stop the decoder; it sets
                    // this flag, and the picture is refused once decoding ends.
                    indexPastPalette = true;
                    continue;
                }
                picture.indices[at] = index;
                picture.pixels[at] = picture.palette[index];
            } else {
                // Rows that are not indexed come as four bytes a pixel, with alpha in the fourth.
                const std::uint8_t* p = row + 4 * std::size_t{x};
                picture.pixels[at] = {p[0], p[1], p[2]};
                if (layout.alpha) picture.seeThrough[at] = p[3] < 128;
            }
        }
    };
    if (!kivtools::decodePng(fileBytes, kMaxPixels, sink, why)) return std::nullopt;
    if (indexPastPalette) {
        why = "a pixel's index lies past the end of the palette";
        return std::nullopt;
    }
    return picture;
}

}  // namespace

std::optional<Picture> decodePicture(std::span<const std::uint8_t> fileBytes) {
    std::string why;
    return decodePicture(fileBytes, why);
}

std::optional<Picture> decodePicture(std::span<const std::uint8_t> fileBytes, std::string& why) {
    if (kivtools::isPng(fileBytes)) return decodePng(fileBytes, why);
    why = "not a PNG or Windows bitmap that can be read";
    // SDL takes the size as an int, so a larger buffer could not be described to it.
    if (fileBytes.empty() || fileBytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    RWopsPtr source(SDL_RWFromConstMem(fileBytes.data(), static_cast<int>(fileBytes.size())));
    if (!source || IMG_isBMP(source.get()) == 0) return std::nullopt;
    const auto stated = statedPixelCount(fileBytes, true);
    if (stated && *stated > kMaxPixels) {
        why = "too large: more than 4096 x 4096 pixels";
        return std::nullopt;
    }

    // IMG_isBMP puts the stream back where it was, so the loader starts at the first byte. The
    // loader does not close the stream; source still owns it.
    SurfacePtr surface(IMG_LoadBMP_RW(source.get()));
    if (!surface) {
        why = "damaged Windows bitmap";
        return std::nullopt;
    }
    // Checks the size as loaded, which also covers a file whose header gave no stated size.
    if (static_cast<std::uint64_t>(surface->w) * static_cast<std::uint64_t>(surface->h) > kMaxPixels) {
        why = "too large: more than 4096 x 4096 pixels";
        return std::nullopt;
    }
    auto picture = pictureOf(*surface);
    if (!picture) why = "a bitmap of a layout that cannot be read, or with an index past its palette";
    return picture;
}


}  // namespace kivgfx
