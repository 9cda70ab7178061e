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

class ByteSink {
public:
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) { u8(v); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v); u16(v >> 16); }
    void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void pad4(std::size_t rowStart) {
        while ((bytes.size() - rowStart) % 4 != 0) u8(0);
    }
    void put32At(std::size_t pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::vector<std::uint8_t> bytes;
};

int bitsPerPixel(BmpLayout layout) {
    switch (layout) {
        case BmpLayout::Indexed1: return 1;
        case BmpLayout::Indexed4:
        case BmpLayout::Rle4: return 4;
        case BmpLayout::Indexed8:
        case BmpLayout::Rle8: return 8;
        case BmpLayout::Rgb555:
        case BmpLayout::Bitfields555:
        case BmpLayout::Bitfields565: return 16;
        case BmpLayout::Rgb24: return 24;
        case BmpLayout::Rgb32:
        case BmpLayout::Bitfields32: return 32;
    }
    throw std::logic_error("unknown layout");
}

std::uint32_t compressionOf(BmpLayout layout) {
    switch (layout) {
        case BmpLayout::Rle4: return kCompressionRle4;
        case BmpLayout::Rle8: return kCompressionRle8;
        case BmpLayout::Bitfields555:
        case BmpLayout::Bitfields565:
        case BmpLayout::Bitfields32: return kCompressionBitfields;
        default: return kCompressionNone;
    }
}

struct Masks {
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

Masks masksOf(BmpLayout layout, BmpHeader header) {
    switch (layout) {
        case BmpLayout::Bitfields555: return {0x7C00, 0x03E0, 0x001F, 0};
        case BmpLayout::Bitfields565: return {0xF800, 0x07E0, 0x001F, 0};
        case BmpLayout::Bitfields32:
            return {0x00FF0000, 0x0000FF00, 0x000000FF,
                    header == BmpHeader::V4 || header == BmpHeader::V5 ? 0xFF000000u : 0u};
        default: return {};
    }
}

std::uint32_t headerSize(BmpHeader header) {
    switch (header) {
        case BmpHeader::Core: return 12;
        case BmpHeader::Info: return 40;
        case BmpHeader::V4: return 108;
        case BmpHeader::V5: return 124;
    }
    throw std::logic_error("unknown header");
}

// Colour table in order of first appearance, and each pixel's index into it.
struct Indexed {
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;  // same order as the picture's pixels
};

Indexed indexColours(const Picture& picture, std::size_t maxColours) {
    Indexed out;
    out.indices.reserve(picture.pixels.size());
    for (const Rgb& p : picture.pixels) {
        auto it = std::find(out.palette.begin(), out.palette.end(), p);
        if (it == out.palette.end()) {
            if (out.palette.size() == maxColours) throw std::invalid_argument("too many colours for an indexed bitmap");
            out.palette.push_back(p);
            it = out.palette.end() - 1;
        }
        out.indices.push_back(static_cast<std::uint8_t>(it - out.palette.begin()));
    }
    return out;
}

// Length of the run of equal values starting at i, at most 255.
int runLength(const std::uint8_t* row, int width, int i) {
    int n = 1;
    while (i + n < width && n < 255 && row[i + n] == row[i]) ++n;
    return n;
}

// Length of the alternating a,b,a,b... pattern starting at i (a != b), at most 255.
int alternatingLength(const std::uint8_t* row, int width, int i) {
    if (i + 1 >= width || row[i] == row[i + 1]) return 1;
    int n = 2;
    while (i + n < width && n < 255 && row[i + n] == row[i + (n % 2)]) ++n;
    return n;
}

// One row of run-length data: repeats as encoded runs, stretches of distinct
// pixels in absolute mode (at least 3 pixels), short stretches as runs of one.
// The 4-bit form also codes alternating pairs as one encoded run.
void encodeRleRow(ByteSink& out, const std::uint8_t* row, int width, bool fourBit) {
    int i = 0;
    while (i < width) {
        const int run = runLength(row, width, i);
        if (run >= 2) {
            out.u8(run);
            out.u8(fourBit ? (row[i] << 4) | row[i] : row[i]);
            i += run;
            continue;
        }
        if (fourBit) {
            const int alt = alternatingLength(row, width, i);
            if (alt >= 4) {
                out.u8(alt);
                out.u8((row[i] << 4) | row[i + 1]);
                i += alt;
                continue;
            }
        }
        int end = i;
        while (end < width && end - i < 255 && runLength(row, width, end) < 2) ++end;
        const int count = end - i;
        if (count < 3) {
            for (int k = 0; k < count; ++k) {
                out.u8(1);
                out.u8(fourBit ? (row[i + k] << 4) : row[i + k]);
            }
        } else {
            out.u8(0);
            out.u8(count);
            const std::size_t start = out.bytes.size();
            if (fourBit) {
                for (int k = 0; k < count; k += 2) {
                    const int hi = row[i + k];
                    const int lo = k + 1 < count ? row[i + k + 1] : 0;
                    out.u8((hi << 4) | lo);
                }
            } else {
                for (int k = 0; k < count; ++k) out.u8(row[i + k]);
            }
            if ((out.bytes.size() - start) % 2 != 0) out.u8(0);  // absolute runs end on a 16-bit boundary
        }
        i = end;
    }
}

}  // namespace

std::string layoutName(BmpLayout layout) {
    switch (layout) {
        case BmpLayout::Indexed1: return "Indexed1";
        case BmpLayout::Indexed4: return "Indexed4";
        case BmpLayout::Indexed8: return "Indexed8";
        case BmpLayout::Rle4: return "Rle4";
        case BmpLayout::Rle8: return "Rle8";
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
        case BmpHeader::Info: return "Info";
        case BmpHeader::V4: return "V4";
        case BmpHeader::V5: return "V5";
    }
    return "?";
}

std::vector<std::uint8_t> encodeBmp(const Picture& picture, const BmpOptions& options) {
    const BmpLayout layout = options.layout;
    const int bpp = bitsPerPixel(layout);
    const std::uint32_t compression = compressionOf(layout);
    const bool isRle = compression == kCompressionRle4 || compression == kCompressionRle8;
    const bool core = options.header == BmpHeader::Core;
    const bool withV4Fields = options.header == BmpHeader::V4 || options.header == BmpHeader::V5;

    if (picture.width <= 0 || picture.height <= 0) throw std::invalid_argument("empty picture");
    if (options.topDown && (isRle || core)) throw std::invalid_argument("top-down rows need an uncompressed bitmap with a Windows header");
    if (core && (compression != kCompressionNone || bpp == 16 || bpp == 32))
        throw std::invalid_argument("the core header holds only indexed and 24-bit bitmaps");

    Indexed indexed;
    if (bpp <= 8) indexed = indexColours(picture, std::size_t{1} << bpp);

    ByteSink out;
    // File header; size and data offset are filled in at the end.
    out.u8('B');
    out.u8('M');
    out.u32(0);
    out.u32(0);
    out.u32(0);

    const Masks masks = masksOf(layout, options.header);
    const std::size_t sizeImagePos = 14 + 20;
    out.u32(headerSize(options.header));
    if (core) {
        out.u16(picture.width);
        out.u16(picture.height);
        out.u16(1);
        out.u16(bpp);
    } else {
        out.s32(picture.width);
        out.s32(options.topDown ? -picture.height : picture.height);
        out.u16(1);
        out.u16(bpp);
        out.u32(compression);
        out.u32(0);     // image size, filled in below
        out.u32(2835);  // 72 dpi
        out.u32(2835);
        out.u32(bpp <= 8 ? indexed.palette.size() : 0);
        out.u32(0);
        if (withV4Fields) {
            out.u32(masks.red);
            out.u32(masks.green);
            out.u32(masks.blue);
            out.u32(masks.alpha);
            out.u32(0x73524742);  // 'sRGB'
            for (int i = 0; i < 9; ++i) out.u32(0);  // end points
            for (int i = 0; i < 3; ++i) out.u32(0);  // gamma
            if (options.header == BmpHeader::V5) {
                out.u32(4);  // rendering intent: pictures
                out.u32(0);
                out.u32(0);
                out.u32(0);
            }
        } else if (compression == kCompressionBitfields) {
            out.u32(masks.red);
            out.u32(masks.green);
            out.u32(masks.blue);
        }
    }

    // The core header has no colour count: its table always has 2^bpp entries.
    if (core && bpp <= 8) indexed.palette.resize(std::size_t{1} << bpp);
    for (const Rgb& c : indexed.palette) {
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        if (!core) out.u8(0);
    }

    const std::size_t dataOffset = out.bytes.size();
    for (int n = 0; n < picture.height; ++n) {
        const int y = options.topDown ? n : picture.height - 1 - n;
        const std::size_t rowStart = out.bytes.size();
        if (isRle) {
            const std::uint8_t* row = indexed.indices.data() + static_cast<std::size_t>(y) * picture.width;
            encodeRleRow(out, row, picture.width, compression == kCompressionRle4);
            out.u8(0);
            out.u8(n + 1 == picture.height ? 1 : 0);  // end of bitmap after the last row, else end of line
            continue;
        }
        if (bpp <= 8) {
            std::uint32_t acc = 0;
            int filled = 0;
            for (int x = 0; x < picture.width; ++x) {
                acc = (acc << bpp) | indexed.indices[static_cast<std::size_t>(y) * picture.width + x];
                filled += bpp;
                if (filled == 8) {
                    out.u8(acc);
                    acc = 0;
                    filled = 0;
                }
            }
            if (filled != 0) out.u8(acc << (8 - filled));
        } else {
            for (int x = 0; x < picture.width; ++x) {
                const Rgb& c = picture.at(x, y);
                switch (layout) {
                    case BmpLayout::Rgb555:
                    case BmpLayout::Bitfields555:
                        out.u16(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
                        break;
                    case BmpLayout::Bitfields565:
                        out.u16(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
                        break;
                    case BmpLayout::Rgb24:
                        out.u8(c.b);
                        out.u8(c.g);
                        out.u8(c.r);
                        break;
                    default:
                        out.u8(c.b);
                        out.u8(c.g);
                        out.u8(c.r);
                        out.u8(options.spareByte);
                        break;
                }
            }
        }
        out.pad4(rowStart);
    }

    out.put32At(2, static_cast<std::uint32_t>(out.bytes.size()));
    out.put32At(10, static_cast<std::uint32_t>(dataOffset));
    if (!core) out.put32At(sizeImagePos, static_cast<std::uint32_t>(out.bytes.size() - dataOffset));
    return out.bytes;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace tintor::test
