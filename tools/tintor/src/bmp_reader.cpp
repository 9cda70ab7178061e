#include "bmp_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "image_reader.hpp"

namespace tintor {
namespace {

// Compression values. 3 and 4 mean something else in an OS/2 bitmap.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitfields = 3;    // OS/2: Huffman 1D, which is not read
constexpr std::uint32_t kJpegOrRle24 = 4;  // Windows: a JPEG file; OS/2: 24-bit run-length data
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitfields = 6;

constexpr std::uint64_t kFileHeaderSize = 14;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 2> kJpegStart = {0xFF, 0xD8};

// Little-endian fields of the file, and whether they are there at all.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool has(std::uint64_t at, std::uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    std::uint32_t u8(std::uint64_t at) const { return bytes_[at]; }
    std::uint32_t u16(std::uint64_t at) const { return u8(at) | (u8(at + 1) << 8); }
    std::uint32_t u24(std::uint64_t at) const { return u16(at) | (u8(at + 2) << 16); }
    std::uint32_t u32(std::uint64_t at) const { return u16(at) | (u16(at + 2) << 16); }
    template <std::size_t N>
    bool startsWith(std::uint64_t at, const std::array<std::uint8_t, N>& prefix) const {
        return has(at, N) && std::equal(prefix.begin(), prefix.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::span<const std::uint8_t> from(std::uint64_t at) const { return bytes_.subspan(at); }

private:
    std::span<const std::uint8_t> bytes_;
};

// An OS/2 2.x header may end after its bit count or after any later field;
// the fields it leaves out are zero.
bool isOs2HeaderLength(std::uint32_t length) {
    static constexpr std::uint32_t kFieldEnds[] = {16, 20, 24, 28, 32, 36, 40, 42, 44, 46, 48, 52, 56, 60, 64};
    return std::find(std::begin(kFieldEnds), std::end(kFieldEnds), length) != std::end(kFieldEnds);
}

// 40 is the plain Windows header (and an OS/2 2.x one cut short), 52 and 56
// add the colour masks, 108 and 124 colour space information.
bool isWindowsHeaderLength(std::uint32_t length) {
    return length == 40 || length == 52 || length == 56 || length == 108 || length == 124;
}

struct ColourMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

bool isOneRunOfBits(std::uint32_t mask) {
    if (mask == 0) return false;
    const std::uint32_t low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

// Each colour takes a run of bits of its own within the pixel. Alpha is never
// read, so its mask does not matter.
bool areUsable(const ColourMasks& m, unsigned bitsPerPixel) {
    const std::uint64_t pixelBits = (std::uint64_t{1} << bitsPerPixel) - 1;
    for (const std::uint32_t mask : {m.red, m.green, m.blue})
        if (!isOneRunOfBits(mask) || (mask & ~pixelBits) != 0) return false;
    return (m.red & m.green) == 0 && (m.red & m.blue) == 0 && (m.green & m.blue) == 0;
}

// Everything the headers say that matters for column 0.
struct Layout {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool topDown = false;
    unsigned bitsPerPixel = 0;
    ColourMasks masks;            // for pixels that are not palette indices
    std::vector<Rgb8> palette;    // for pixels that are
    std::uint64_t dataOffset = 0;
};

Rgb8 paletteColour(const Layout& layout, std::uint32_t index) {
    // An index past the end of the palette gives black.
    return index < layout.palette.size() ? layout.palette[index] : Rgb8{};
}

Rgb8 splitByMasks(std::uint32_t pixel, const ColourMasks& m) {
    return {widenChannel(pixel, m.red), widenChannel(pixel, m.green), widenChannel(pixel, m.blue)};
}

// Rows are padded to whole 32-bit words; the last row's padding may be left
// out of the file.
std::optional<std::vector<Rgb8>> uncompressedColumn(const Bytes& in, const Layout& layout) {
    const unsigned bpp = layout.bitsPerPixel;
    const std::uint64_t rowBits = layout.width * bpp;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    if (!in.has(layout.dataOffset, stride * (layout.height - 1) + (rowBits + 7) / 8)) return std::nullopt;

    std::vector<Rgb8> column(layout.height);
    for (std::uint64_t n = 0; n < layout.height; ++n) {
        const std::uint64_t at = layout.dataOffset + n * stride;
        Rgb8 colour;
        switch (bpp) {
            case 16: colour = splitByMasks(in.u16(at), layout.masks); break;
            case 24: colour = splitByMasks(in.u24(at), layout.masks); break;
            case 32: colour = splitByMasks(in.u32(at), layout.masks); break;
            default: colour = paletteColour(layout, in.u8(at) >> (8 - bpp)); break;  // the leftmost pixel is in the top bits
        }
        column[layout.topDown ? n : layout.height - 1 - n] = colour;
    }
    return column;
}

// Run-length data of 4-, 8- or 24-bit pixels, bottom row first. Only what
// lands in column 0 is kept: the first pixel of a run that starts there.
// Runs that overshoot a row are cut off at its end, as they never reach the
// next row. Pixels the data skips (by a jump or an early end of line or of
// the bitmap) keep the colour of palette entry 0, or black without one.
std::optional<std::vector<Rgb8>> runLengthColumn(const Bytes& in, const Layout& layout) {
    const unsigned bpp = layout.bitsPerPixel;
    const Rgb8 skipped = bpp == 24 || layout.palette.empty() ? Rgb8{} : layout.palette[0];
    std::vector<Rgb8> column(layout.height, skipped);
    auto pixelAt = [&](std::uint64_t at) {
        if (bpp == 24) return Rgb8{static_cast<std::uint8_t>(in.u8(at + 2)), static_cast<std::uint8_t>(in.u8(at + 1)),
                                   static_cast<std::uint8_t>(in.u8(at))};
        return paletteColour(layout, bpp == 4 ? in.u8(at) >> 4 : in.u8(at));
    };
    const std::uint64_t pixelBytes = bpp == 24 ? 3 : 1;

    std::uint64_t at = layout.dataOffset;
    std::uint64_t x = 0;
    std::uint64_t y = 0;  // counted from the bottom row
    for (;;) {
        if (!in.has(at, 2)) return std::nullopt;  // no end-of-bitmap code: cut short
        const std::uint32_t count = in.u8(at);
        const std::uint32_t code = in.u8(at + 1);
        at += 2;
        if (count != 0) {  // one value repeated (two alternating ones for 4 bits)
            const std::uint64_t valueAt = at - 1;
            if (bpp == 24) {
                if (!in.has(at, 2)) return std::nullopt;
                at += 2;
            }
            if (x == 0 && y < layout.height) column[layout.height - 1 - y] = pixelAt(valueAt);
            x += count;
            continue;
        }
        switch (code) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return column;
            case 2:  // jump right and up
                if (!in.has(at, 2)) return std::nullopt;
                x += in.u8(at);
                y += in.u8(at + 1);
                at += 2;
                break;
            default: {  // `code` pixels stored as they are, padded to a 16-bit boundary
                const std::uint64_t bytes = bpp == 4 ? (code + 1) / 2 : code * pixelBytes;
                if (!in.has(at, bytes + bytes % 2)) return std::nullopt;
                if (x == 0 && y < layout.height) column[layout.height - 1 - y] = pixelAt(at);
                x += code;
                at += bytes + bytes % 2;
                break;
            }
        }
    }
}

}  // namespace

bool hasBmpSignature(std::span<const std::uint8_t> file) {
    return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

std::optional<BmpContent> readBmp(std::span<const std::uint8_t> file) {
    const Bytes in(file);
    if (!hasBmpSignature(file) || !in.has(0, kFileHeaderSize + 4)) return std::nullopt;
    const std::uint32_t headerLength = in.u32(kFileHeaderSize);
    const bool core = headerLength == 12;
    const bool os2 = isOs2HeaderLength(headerLength);
    const bool windows = isWindowsHeaderLength(headerLength);
    if ((!core && !os2 && !windows) || !in.has(kFileHeaderSize, headerLength)) return std::nullopt;

    // A field of the information header by its offset in it; zero past its end.
    auto field16 = [&](std::uint32_t at) { return at + 2 <= headerLength ? in.u16(kFileHeaderSize + at) : 0; };
    auto field32 = [&](std::uint32_t at) { return at + 4 <= headerLength ? in.u32(kFileHeaderSize + at) : 0; };

    std::int64_t width;
    std::int64_t height;
    std::uint32_t planes;
    Layout layout;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    if (core) {  // 16-bit sizes, no compression
        width = field16(4);
        height = field16(6);
        planes = field16(8);
        layout.bitsPerPixel = field16(10);
    } else {
        width = static_cast<std::int32_t>(field32(4));
        height = static_cast<std::int32_t>(field32(8));
        planes = field16(12);
        layout.bitsPerPixel = field16(14);
        compression = field32(16);
        coloursUsed = field32(32);
    }
    // Only a Windows header may give a negative height, for rows stored top
    // first; the sizes in an OS/2 2.x header are unsigned, and one past 2^31
    // is far too large anyway.
    layout.topDown = height < 0 && windows;
    if (width <= 0 || height == 0 || (height < 0 && !windows) || planes != 1) return std::nullopt;
    layout.width = static_cast<std::uint64_t>(width);
    layout.height = static_cast<std::uint64_t>(height < 0 ? -height : height);
    if (layout.width * layout.height > kMaxPixels) return std::nullopt;

    layout.dataOffset = in.u32(10);
    std::uint64_t headersEnd = kFileHeaderSize + headerLength;
    const unsigned bpp = layout.bitsPerPixel;
    const bool indexed = bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8;
    bool runLength = false;

    switch (compression) {
        case kRgb:
            // OS/2 knows 1, 4, 8 and 24 bits per pixel; Windows adds 2, 16
            // and 32. Anything else, such as 16 bits per channel, is refused.
            if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24) break;
            if (!windows || (bpp != 2 && bpp != 16 && bpp != 32)) return std::nullopt;
            if (bpp == 16) layout.masks = {0x7C00, 0x03E0, 0x001F};
            if (bpp == 32) layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};
            break;
        case kRle8:
        case kRle4:
            // Run-length data always starts at the bottom row.
            if (bpp != (compression == kRle8 ? 8u : 4u) || layout.topDown) return std::nullopt;
            runLength = true;
            break;
        case kBitfields:
        case kAlphaBitfields: {
            // A one-bit OS/2 bitmap with compression 3 is Huffman coded: refused.
            if (!windows || (bpp != 16 && bpp != 32)) return std::nullopt;
            std::uint64_t masksAt = kFileHeaderSize + 40;  // in the header from 52 bytes on
            if (headerLength == 40) {  // just after the header
                headersEnd += compression == kAlphaBitfields ? 16 : 12;
                if (!in.has(masksAt, headersEnd - masksAt)) return std::nullopt;
            }
            layout.masks = {in.u32(masksAt), in.u32(masksAt + 4), in.u32(masksAt + 8)};
            if (!areUsable(layout.masks, bpp)) return std::nullopt;
            break;
        }
        case kJpegOrRle24:
            if (windows && in.startsWith(layout.dataOffset, kJpegStart)) break;
            if (!os2 || bpp != 24 || layout.topDown) return std::nullopt;
            runLength = true;
            break;
        case kPng:
            if (!windows || !in.startsWith(layout.dataOffset, kPngSignature)) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    if (layout.dataOffset < headersEnd || layout.dataOffset > file.size()) return std::nullopt;

    if (compression == kPng || (compression == kJpegOrRle24 && !runLength)) {
        // The embedded file holds its rows top first whatever the header says,
        // so a top-down claim makes no sense.
        if (layout.topDown) return std::nullopt;
        return EmbeddedPicture{compression == kPng ? EmbeddedPicture::Format::Png : EmbeddedPicture::Format::Jpeg,
                               in.from(layout.dataOffset), static_cast<std::uint32_t>(layout.width),
                               static_cast<std::uint32_t>(layout.height)};
    }

    if (indexed) {
        // The colour table follows the headers: 2^bpp entries unless the
        // header says fewer, and never more than fit before the pixel data.
        const std::uint64_t entrySize = core ? 3 : 4;
        std::uint64_t entries = std::uint64_t{1} << bpp;
        if (coloursUsed != 0) entries = std::min<std::uint64_t>(entries, coloursUsed);
        entries = std::min(entries, (layout.dataOffset - headersEnd) / entrySize);
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t at = headersEnd + i * entrySize;
            layout.palette.push_back({static_cast<std::uint8_t>(in.u8(at + 2)), static_cast<std::uint8_t>(in.u8(at + 1)),
                                      static_cast<std::uint8_t>(in.u8(at))});
        }
    } else if (bpp == 24 && !runLength) {
        layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};  // blue, green, red in byte order
    }

    auto column = runLength ? runLengthColumn(in, layout) : uncompressedColumn(in, layout);
    if (!column) return std::nullopt;
    return BmpContent{std::move(*column)};
}

}  // namespace tintor
