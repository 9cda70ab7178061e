#include "image_reader.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace tintor {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct RWopsCloser {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using RWopsPtr = std::unique_ptr<SDL_RWops, RWopsCloser>;

class SurfaceLock {
public:
    explicit SurfaceLock(SDL_Surface& surface) : surface_(surface), locked_(SDL_LockSurface(&surface) == 0) {}
    ~SurfaceLock() {
        if (locked_) SDL_UnlockSurface(&surface_);
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool locked() const { return locked_; }

private:
    SDL_Surface& surface_;
    bool locked_;
};

// The raw value of the first pixel of a row, in the surface's own format.
Uint32 firstPixelOfRow(const Uint8* row, int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            return row[0];
        case 2: {
            Uint16 value;
            std::memcpy(&value, row, sizeof value);
            return value;
        }
        case 3:
            // SDL reads three-byte pixels in memory byte order.
            if (SDL_BYTEORDER == SDL_LIL_ENDIAN) return row[0] | (row[1] << 8) | (Uint32{row[2]} << 16);
            return (Uint32{row[0]} << 16) | (row[1] << 8) | row[2];
        default: {
            Uint32 value;
            std::memcpy(&value, row, sizeof value);
            return value;
        }
    }
}

// Widens one channel of a pixel to 8 bits by exact scaling, rounded: a 5-bit
// value v becomes the 8-bit value nearest v * 255 / 31, which converts back
// to v, and a 6-bit green goes to the 5-bit value nearest its own. (SDL's own
// widening truncates, which turns the 6-bit greens 56, 58, 60 and 62 into a
// 5-bit value one too low.)
Uint8 widenChannel(Uint32 pixel, Uint32 mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint64_t largest = mask >> shift;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<Uint8>((value * 255 + largest / 2) / largest);
}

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
        const Uint32 value = firstPixelOfRow(pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch, format.BytesPerPixel);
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

std::uint32_t littleEndian32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

std::uint32_t bigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// Width times height as the file's header states them, or nothing when the
// header is too short to say. The decoder allocates the whole picture before
// it reads a single pixel, and run-length or deflated data lets a file of a
// few hundred bytes claim gigabytes, so the claim is checked first.
std::optional<std::uint64_t> statedPixelCount(std::span<const std::uint8_t> bytes, bool isBmp) {
    if (isBmp) {
        if (bytes.size() < 26) return std::nullopt;
        if (littleEndian32(bytes, 14) == 12) {  // the old core header: 16-bit sizes
            const std::uint64_t width = bytes[18] | (bytes[19] << 8);
            const std::uint64_t height = bytes[20] | (bytes[21] << 8);
            return width * height;
        }
        // A negative height means rows stored top first; the size is the same.
        const std::int64_t width = static_cast<std::int32_t>(littleEndian32(bytes, 18));
        const std::int64_t height = static_cast<std::int32_t>(littleEndian32(bytes, 22));
        return static_cast<std::uint64_t>(width < 0 ? -width : width) * static_cast<std::uint64_t>(height < 0 ? -height : height);
    }
    if (bytes.size() < 24) return std::nullopt;  // PNG: signature, then the IHDR chunk
    return std::uint64_t{bigEndian32(bytes, 16)} * bigEndian32(bytes, 20);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

std::optional<std::vector<Rgb8>> readLeftColumn(std::span<const std::uint8_t> fileBytes) {
    if (fileBytes.empty() || fileBytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    RWopsPtr source(SDL_RWFromConstMem(fileBytes.data(), static_cast<int>(fileBytes.size())));
    if (!source) return std::nullopt;

    // Only the two formats the tool promises are decoded; anything else the
    // library happens to know is refused rather than half supported.
    const bool isBmp = IMG_isBMP(source.get()) != 0;
    if (!isBmp && IMG_isPNG(source.get()) == 0) return std::nullopt;
    const auto pixels = statedPixelCount(fileBytes, isBmp);
    if (pixels && *pixels > kMaxPixels) return std::nullopt;

    SurfacePtr surface(isBmp ? IMG_LoadBMP_RW(source.get()) : IMG_LoadPNG_RW(source.get()));
    if (!surface) return std::nullopt;
    return leftColumnOf(*surface);
}

}  // namespace tintor
