/*
 * Builds small bitmap files in memory from a picture or from raw pixel values, with a choice of
 * header, pixel layout and row order. The encoding functions turn pixels into file-order rows,
 * collect them with the palette and masks in a BmpParts, and hand that to assembleBmp, which lays
 * out the headers, masks, colour table and data. Combinations the format cannot express are
 * refused in the encoders, while assembleBmp checks little and so can also build odd files.
 * Unusable arguments and failed file access are reported by exceptions.
 */
#include "bmp_writer.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tintor::test {
namespace {

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitfields = 3;
constexpr std::uint32_t kCompressionRle24 = 4;  // in an OS/2 2.x header
// Like kCompressionBitfields, but a plain Info header is then followed by four masks, alpha last,
// instead of three.
constexpr std::uint32_t kCompressionAlphaBitfields = 6;

// Growing buffer that takes multi-byte numbers lowest byte first, the order BMP files use,
// whatever the host's own byte order.
class ByteSink {
public:
    // Keeps the low 8 bits only; the wider writers rely on this and pass shifted values without
    // masking them.
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) { u8(v); u8(v >> 8); }
    void u24(std::uint32_t v) { u16(v); u8(v >> 16); }
    void u32(std::uint32_t v) { u16(v); u16(v >> 16); }
    void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // Counts from rowStart, not from the start of the buffer. A row of 11 pixels at 3 bytes is 33
    // bytes long, so three zeros bring it to 36.
    void pad4(std::size_t rowStart) {
        while ((bytes.size() - rowStart) % 4 != 0) u8(0);
    }
    // Overwrites four bytes that must already exist; it neither grows the buffer nor checks pos.
    void put32At(std::size_t pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::vector<std::uint8_t> bytes;
};

int bitsPerPixel(BmpLayout layout) {
    switch (layout) {
        case BmpLayout::Indexed1: return 1;
        case BmpLayout::Indexed2: return 2;
        case BmpLayout::Indexed4:
        case BmpLayout::Rle4: return 4;
        case BmpLayout::Indexed8:
        case BmpLayout::Rle8: return 8;
        case BmpLayout::Rgb555:
        case BmpLayout::Bitfields555:
        case BmpLayout::Bitfields565: return 16;
        case BmpLayout::Rgb24:
        case BmpLayout::Rle24: return 24;
        case BmpLayout::Rgb32:
        case BmpLayout::Bitfields32: return 32;
    }
    throw std::logic_error("unknown layout");
}

// Rgb555 falls under the default because uncompressed 16-bit pixels are read as 5-5-5 without any
// masks. Rle24 shares its number with another meaning in Windows headers, so encodeBmp allows it
// with Os2 only.
std::uint32_t compressionOf(BmpLayout layout) {
    switch (layout) {
        case BmpLayout::Rle4: return kCompressionRle4;
        case BmpLayout::Rle8: return kCompressionRle8;
        case BmpLayout::Rle24: return kCompressionRle24;
        case BmpLayout::Bitfields555:
        case BmpLayout::Bitfields565:
        case BmpLayout::Bitfields32: return kCompressionBitfields;
        default: return kCompressionNone;
    }
}

// Tells whether the header itself has room for an alpha mask. V2 stops after the blue mask at 52
// bytes; V3 adds the four alpha bytes, giving 56.
bool hasAlphaMask(BmpHeader header) {
    return header == BmpHeader::V3 || header == BmpHeader::V4 || header == BmpHeader::V5;
}

// The masks must agree with the shifts used when encodeBmp packs a pixel. For Bitfields32 the
// alpha mask covers the top byte, which is where options.spareByte lands, so that byte counts as
// alpha only under V3, V4 and V5.
Masks masksOf(BmpLayout layout, BmpHeader header) {
    switch (layout) {
        case BmpLayout::Bitfields555: return {0x7C00, 0x03E0, 0x001F, 0};
        case BmpLayout::Bitfields565: return {0xF800, 0x07E0, 0x001F, 0};
        case BmpLayout::Bitfields32: return {0x00FF0000, 0x0000FF00, 0x000000FF, hasAlphaMask(header) ? 0xFF000000u : 0u};
        default: return {};
    }
}

// Headers too short to hold a colour count have a full table of 2^bpp entries.
bool hasColourCount(BmpHeader header, std::uint32_t os2Length) {
    // The colour count is the last of the fields filling bytes 32 to 35 of the header, so a
    // shorter OS/2 header cuts it off.
    return header != BmpHeader::Core && (header != BmpHeader::Os2 || os2Length >= 36);
}

// Colour table in order of first appearance, and each pixel's index into it.
struct Indexed {
    std::vector<Rgb> palette;
    std::vector<std::uint32_t> indices;  // same order as the picture's pixels
};

// Looks each pixel up by linear search, which is enough for at most 256 colours. Pixels A, B, A
// give the palette A, B and the indices 0, 1, 0.
Indexed indexColours(const Picture& picture, std::size_t maxColours) {
    Indexed out;
    out.indices.reserve(picture.pixels.size());
    for (const Rgb& p : picture.pixels) {
        auto it = std::find(out.palette.begin(), out.palette.end(), p);
        if (it == out.palette.end()) {
            // Tested before adding, so exactly maxColours distinct colours are accepted and the
            // next new one throws.
            if (out.palette.size() == maxColours) throw std::invalid_argument("too many colours for an indexed bitmap");
            out.palette.push_back(p);
            // push_back may move the palette's storage and invalidate the iterator, so it is taken
            // afresh.
            it = out.palette.end() - 1;
        }
        out.indices.push_back(static_cast<std::uint32_t>(it - out.palette.begin()));
    }
    return out;
}

// Length of the run of equal values starting at i, at most 255.
int runLength(const std::uint32_t* row, int width, int i) {
    // The result is at least 1 and needs i < width. The cap exists because the count is stored in
    // one byte; a longer run simply continues as another one.
    int n = 1;
    while (i + n < width && n < 255 && row[i + n] == row[i]) ++n;
    return n;
}

// Length of the alternating a,b,a,b... pattern starting at i (a != b), at most 255.
int alternatingLength(const std::uint32_t* row, int width, int i) {
    // The last pixel, or one equal to its neighbour, starts no pattern. Otherwise n % 2 picks
    // which of the two first values must come next: 3 7 3 7 3 gives 5.
    if (i + 1 >= width || row[i] == row[i + 1]) return 1;
    int n = 2;
    while (i + n < width && n < 255 && row[i + n] == row[i + (n % 2)]) ++n;
    return n;
}

// One value of run-length data: a colour index, or blue, green and red.
void putRleValue(ByteSink& out, std::uint32_t value, int bpp) {
    if (bpp == 24) out.u24(value);
    else out.u8(value);
}

// One row of run-length data: repeats as encoded runs, stretches of distinct
// pixels in absolute mode (at least 3 pixels), short stretches as runs of one.
// The 4-bit form also codes alternating pairs as one encoded run.
void encodeRleRow(ByteSink& out, const std::uint32_t* row, int width, int bpp) {
    // With 8 bits, the row 5 5 5 1 2 3 becomes 03 05 for the run, then 00 03 01 02 03 00 for the
    // stretch stored as it is.
    const bool fourBit = bpp == 4;
    int i = 0;
    while (i < width) {
        const int run = runLength(row, width, i);
        // Runs are tried first, so the code below can count on row[i] differing from its right
        // neighbour.
        if (run >= 2) {
            out.u8(run);
            // A 4-bit run alternates between the two halves of its byte, so a plain run holds the
            // index in both: three pixels of index 5 are 03 55.
            putRleValue(out, fourBit ? (row[i] << 4) | row[i] : row[i], bpp);
            i += run;
            continue;
        }
        if (fourBit) {
            const int alt = alternatingLength(row, width, i);
            // Four pixels 3 7 3 7 fit in 04 37. Shorter patterns are left to the code below.
            if (alt >= 4) {
                out.u8(alt);
                out.u8((row[i] << 4) | row[i + 1]);
                i += alt;
                continue;
            }
        }
        // Collects pixels until one starts a run. Pixel i itself does not, so the stretch holds at
        // least one pixel and the outer loop always advances.
        int end = i;
        while (end < width && end - i < 255 && runLength(row, width, end) < 2) ++end;
        const int count = end - i;
        // After a zero byte, the values 0, 1 and 2 mean end of line, end of bitmap and a position
        // jump, so a stretch of one or two pixels cannot be written in absolute mode.
        if (count < 3) {
            for (int k = 0; k < count; ++k) {
                out.u8(1);
                putRleValue(out, fourBit ? (row[i + k] << 4) : row[i + k], bpp);
            }
        } else {
            out.u8(0);
            out.u8(count);
            const std::size_t start = out.bytes.size();
            if (fourBit) {
                for (int k = 0; k < count; k += 2) {
                    const std::uint32_t hi = row[i + k];
                    // An odd count leaves the last low half unused, and it is filled with zero.
                    const std::uint32_t lo = k + 1 < count ? row[i + k + 1] : 0;
                    out.u8((hi << 4) | lo);
                }
            } else {
                for (int k = 0; k < count; ++k) putRleValue(out, row[i + k], bpp);
            }
            // Five 4-bit pixels take 3 bytes and get one more; three 24-bit pixels take 9 and get
            // one too.
            if ((out.bytes.size() - start) % 2 != 0) out.u8(0);  // absolute runs end on a 16-bit boundary
        }
        i = end;
    }
}

// Blue sits in the lowest byte, so u24 writes blue, green, red, the order the file needs. The
// number also serves as the value compared when looking for 24-bit runs.
std::uint32_t packed24(const Rgb& c) { return (std::uint32_t{c.r} << 16) | (c.g << 8) | c.b; }

}  // namespace

// A value outside the enum gives "?" here, whereas bitsPerPixel throws for it.
std::string layoutName(BmpLayout layout) {
    switch (layout) {
        case BmpLayout::Indexed1: return "Indexed1";
        case BmpLayout::Indexed2: return "Indexed2";
        case BmpLayout::Indexed4: return "Indexed4";
        case BmpLayout::Indexed8: return "Indexed8";
        case BmpLayout::Rle4: return "Rle4";
        case BmpLayout::Rle8: return "Rle8";
        case BmpLayout::Rle24: return "Rle24";
        case BmpLayout::Rgb555: return "Rgb555";
        case BmpLayout::Bitfields555: return "Bitfields555";
        case BmpLayout::Bitfields565: return "Bitfields565";
        case BmpLayout::Rgb24: return "Rgb24";
        case BmpLayout::Rgb32: return "Rgb32";
        case BmpLayout::Bitfields32: return "Bitfields32";
    }
    return "?";
}

std::string headerName(BmpHeader header) {
    switch (header) {
        case BmpHeader::Core: return "Core";
        case BmpHeader::Os2: return "Os2";
        case BmpHeader::Info: return "Info";
        case BmpHeader::V2: return "V2";
        case BmpHeader::V3: return "V3";
        case BmpHeader::V4: return "V4";
        case BmpHeader::V5: return "V5";
    }
    return "?";
}

// The length includes the header's own 4-byte length field. os2Length matters for Os2 only and is
// ignored for the rest.
std::uint32_t headerLength(BmpHeader header, std::uint32_t os2Length) {
    switch (header) {
        case BmpHeader::Core: return 12;
        case BmpHeader::Os2: return os2Length;
        case BmpHeader::Info: return 40;
        case BmpHeader::V2: return 52;
        case BmpHeader::V3: return 56;
        case BmpHeader::V4: return 108;
        case BmpHeader::V5: return 124;
    }
    throw std::logic_error("unknown header");
}

// Writes the parts as given, without checking that bit depth, compression, palette and pixel data
// fit together. Callers must supply pixelData already padded and in file order.
std::vector<std::uint8_t> assembleBmp(const BmpParts& parts) {
    const BmpHeader header = parts.header;
    const std::uint32_t length = headerLength(header, parts.os2Length);
    // Sixteen bytes is the shortest header that still holds the length, width, height, planes and
    // bits per pixel.
    if (header == BmpHeader::Os2 && (length < 16 || length > 64))
        throw std::invalid_argument("OS/2 2.x headers are 16 to 64 bytes");
    const bool core = header == BmpHeader::Core;

    ByteSink out;
    // File header; size and data offset are filled in at the end.
    out.u8('B');
    out.u8('M');
    out.u32(0);
    out.u32(0);
    out.u32(0);

    out.u32(length);
    if (core) {
        // The core header has 16-bit sizes, so higher bits are dropped and a negative height
        // cannot be expressed.
        out.u16(static_cast<std::uint32_t>(parts.width));
        out.u16(static_cast<std::uint32_t>(parts.height));
        out.u16(parts.planes);
        out.u16(parts.bitsPerPixel);
    } else {
        out.s32(parts.width);
        // A negative height marks rows stored from the top down.
        out.s32(parts.height);
        out.u16(parts.planes);
        out.u16(parts.bitsPerPixel);
        out.u32(parts.compression);
        out.u32(static_cast<std::uint32_t>(parts.pixelData.size()));
        out.u32(2835);  // 72 dpi
        out.u32(2835);
        out.u32(static_cast<std::uint32_t>(parts.palette.size()));
        out.u32(0);
        // From V2 on the masks are part of the header and are written whatever the compression is.
        if (header != BmpHeader::Info && header != BmpHeader::Os2) {
            out.u32(parts.masks.red);
            out.u32(parts.masks.green);
            out.u32(parts.masks.blue);
            if (header != BmpHeader::V2) out.u32(parts.masks.alpha);
            if (header == BmpHeader::V4 || header == BmpHeader::V5) {
                out.u32(0x73524742);  // 'sRGB'
                for (int i = 0; i < 9; ++i) out.u32(0);  // end points
                for (int i = 0; i < 3; ++i) out.u32(0);  // gamma
            }
            if (header == BmpHeader::V5) {
                out.u32(4);  // rendering intent: pictures
                out.u32(0);
                out.u32(0);
                out.u32(0);
            }
        }
        // An OS/2 2.x header ends after any of its fields; its own fields past
        // the common 40 bytes (units, recording, rendering...) are all zero.
        if (header == BmpHeader::Os2) out.bytes.resize(14 + length, 0);
    }
    // A plain Info header has no mask fields, so the masks follow it, ahead of the colour table.
    // The later headers already hold them and must not get a second set.
    if (header == BmpHeader::Info && parts.compression == kCompressionBitfields) {
        out.u32(parts.masks.red);
        out.u32(parts.masks.green);
        out.u32(parts.masks.blue);
    } else if (header == BmpHeader::Info && parts.compression == kCompressionAlphaBitfields) {
        out.u32(parts.masks.red);
        out.u32(parts.masks.green);
        out.u32(parts.masks.blue);
        out.u32(parts.masks.alpha);
    }

    for (const Rgb& c : parts.palette) {
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        // Core colour tables have 3-byte entries; the other headers use 4 bytes with the last one
        // zero.
        if (!core) out.u8(0);
    }

    // Taken after the headers, masks and palette and before the pixels, since their total length
    // varies.
    const std::size_t dataOffset = out.bytes.size();
    out.bytes.insert(out.bytes.end(), parts.pixelData.begin(), parts.pixelData.end());
    out.put32At(2, static_cast<std::uint32_t>(out.bytes.size()));
    out.put32At(10, static_cast<std::uint32_t>(dataOffset));
    return out.bytes;
}

// Checks the combination first, then converts the rows in file order and leaves the layout of the
// file to assembleBmp.
std::vector<std::uint8_t> encodeBmp(const Picture& picture, const BmpOptions& options) {
    const BmpLayout layout = options.layout;
    const BmpHeader header = options.header;
    const int bpp = bitsPerPixel(layout);
    const std::uint32_t compression = compressionOf(layout);
    const bool isRle =
        compression == kCompressionRle4 || compression == kCompressionRle8 || compression == kCompressionRle24;
    const bool os2 = header == BmpHeader::Core || header == BmpHeader::Os2;

    if (picture.width <= 0 || picture.height <= 0) throw std::invalid_argument("empty picture");
    if (options.topDown && (isRle || os2)) throw std::invalid_argument("top-down rows need an uncompressed Windows bitmap");
    if (os2 && (bpp == 2 || bpp == 16 || bpp == 32))
        throw std::invalid_argument("OS/2 bitmaps have 1, 4, 8 or 24 bits per pixel");
    if (header == BmpHeader::Core && compression != kCompressionNone)
        throw std::invalid_argument("the core header has no compression");
    // The compression field fills bytes 16 to 19, so a header must be at least 20 bytes long to
    // hold it.
    if (header == BmpHeader::Os2 && compression != kCompressionNone && options.os2Length < 20)
        throw std::invalid_argument("an OS/2 2.x header this short has no compression field");
    // In a Windows header the same compression number stands for embedded JPEG data.
    if (layout == BmpLayout::Rle24 && header != BmpHeader::Os2)
        throw std::invalid_argument("24-bit run-length data needs an OS/2 2.x header");

    BmpParts parts;
    parts.header = header;
    parts.os2Length = options.os2Length;
    parts.width = picture.width;
    parts.height = options.topDown ? -picture.height : picture.height;
    parts.bitsPerPixel = static_cast<std::uint16_t>(bpp);
    parts.compression = compression;
    parts.masks = masksOf(layout, header);

    Indexed indexed;
    if (bpp <= 8) {
        indexed = indexColours(picture, std::size_t{1} << bpp);
        parts.palette = indexed.palette;
        // Without a colour count a reader assumes a full table, so a 4-bit Core bitmap with 5
        // colours still needs 16 entries. The added ones are at the end, so no index changes.
        if (!hasColourCount(header, options.os2Length)) parts.palette.resize(std::size_t{1} << bpp);
    }

    ByteSink data;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(picture.width));
    for (int n = 0; n < picture.height; ++n) {
        // Bitmaps normally store the bottom row first: with 9 rows, n = 0 takes y = 8.
        const int y = options.topDown ? n : picture.height - 1 - n;
        for (int x = 0; x < picture.width; ++x)
            row[static_cast<std::size_t>(x)] = bpp <= 8 ? indexed.indices[static_cast<std::size_t>(y) * picture.width + x]
                                                        : packed24(picture.at(x, y));
        const std::size_t rowStart = data.bytes.size();
        // Run-length rows end with a two-byte marker instead of being padded to 4 bytes.
        if (isRle) {
            encodeRleRow(data, row.data(), picture.width, bpp);
            data.u8(0);
            data.u8(n + 1 == picture.height ? 1 : 0);  // end of bitmap after the last row, else end of line
            continue;
        }
        if (bpp <= 8) {
            // The leftmost pixel goes into the highest bits. Each allowed depth divides 8, so
            // filled reaches exactly 8 and no index is split between bytes.
            std::uint32_t acc = 0;
            int filled = 0;
            for (const std::uint32_t index : row) {
                acc = (acc << bpp) | index;
                filled += bpp;
                if (filled == 8) {
                    data.u8(acc);
                    acc = 0;
                    filled = 0;
                }
            }
            // Moves a partly filled byte up to its high end: 11 one-bit pixels leave 3 bits, which
            // are shifted by 5.
            if (filled != 0) data.u8(acc << (8 - filled));
        } else {
            for (int x = 0; x < picture.width; ++x) {
                const Rgb& c = picture.at(x, y);
                switch (layout) {
                    case BmpLayout::Rgb555:
                    case BmpLayout::Bitfields555:
                        // Drops the low 3 bits of each channel: red 255, green 128, blue 0 becomes
                        // 0x7E00.
                        data.u16(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
                        break;
                    case BmpLayout::Bitfields565:
                        // Green keeps 6 bits here, so it loses only 2 and red moves up to bit 11.
                        data.u16(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
                        break;
                    case BmpLayout::Rgb24:
                        data.u24(packed24(c));
                        break;
                    // Both 32-bit layouts come here; the spare byte follows red and so forms the
                    // top byte of the pixel.
                    default:
                        data.u24(packed24(c));
                        data.u8(options.spareByte);
                        break;
                }
            }
        }
        data.pad4(rowStart);
    }
    parts.pixelData = std::move(data.bytes);
    return assembleBmp(parts);
}

// Stores raw pixel values without converting colours, so masks of any width or position can be
// tried. Pixels are given top row first whatever topDown says. With an Info header the alpha mask
// reaches the file only if alphaBitfields is set.
std::vector<std::uint8_t> encodeBitfieldBmp(const BitfieldBitmap& bitmap, BmpHeader header, bool alphaBitfields,
                                            bool topDown) {
    if (bitmap.bitsPerPixel != 16 && bitmap.bitsPerPixel != 32)
        throw std::invalid_argument("bit fields need 16 or 32 bits per pixel");
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height)
        throw std::invalid_argument("one value per pixel");
    BmpParts parts;
    parts.header = header;
    parts.width = bitmap.width;
    parts.height = topDown ? -bitmap.height : bitmap.height;
    parts.bitsPerPixel = static_cast<std::uint16_t>(bitmap.bitsPerPixel);
    parts.compression = alphaBitfields ? kCompressionAlphaBitfields : kCompressionBitfields;
    parts.masks = bitmap.masks;

    ByteSink data;
    for (int n = 0; n < bitmap.height; ++n) {
        const int y = topDown ? n : bitmap.height - 1 - n;
        const std::size_t rowStart = data.bytes.size();
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint32_t value = bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x];
            if (bitmap.bitsPerPixel == 16) data.u16(value);
            else data.u32(value);
        }
        // Matters for 16-bit rows of odd width: 7 pixels take 14 bytes and are padded to 16. Rows
        // of 32-bit pixels already fit.
        data.pad4(rowStart);
    }
    parts.pixelData = std::move(data.bytes);
    return assembleBmp(parts);
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this test also covers a path that
    // cannot be opened.
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators pass on every byte, whitespace included; an empty file gives an
    // empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace tintor::test
