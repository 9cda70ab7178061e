/*
 * Drives libpng over a byte span and hands finished rows to the caller's sink. decodePng checks
 * the signature, sets up libpng with one Source as both its input and its error record, and runs
 * decode, whose setjmp catches errors raised while decoding. A failure comes back as false, with
 * the text left in Source or the refused flag set; decodePng then frees libpng's structures and
 * words the reason. Rows may already have reached the sink when a later error makes the result
 * false.
 */
#include "kivtools/png_reader.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace kivtools {
namespace {

struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    char message[160] = {};
};

// Running out of data is an error: the file is cut short.
void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto& source = *static_cast<Source*>(png_get_io_ptr(png));
    // Compared by subtraction because at never passes the size, whereas at + length could wrap.
    // With 10 bytes held and at 8, a request for 4 fails.
    if (source.bytes.size() - source.at < length) png_error(png, "the file ends early");
    std::memcpy(out, source.bytes.data() + source.at, length);
    source.at += length;
}

void onError(png_structp png, png_const_charp message) {
    auto& source = *static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source.message, sizeof source.message, "%s", message ? message : "damaged");
    // libpng requires an error handler not to return. The jump lands at the setjmp in decode, so
    // that call must still be active.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Memory the decoder needs, owned outside the function that calls setjmp so
// that a jump out of libpng skips no destructor.
struct Buffers {
    PngLayout layout;
    std::vector<std::uint8_t> image;
    std::vector<png_bytep> rows;
};

bool decode(png_structp png, png_infop info, std::uint64_t maxPixels, const PngSink& sink, Buffers& b,
            bool& refused) {
    if (setjmp(png_jmpbuf(png))) return false;

    // A damaged ancillary chunk is as much damage as a damaged image chunk.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    // Bounds on what any chunk may make the decoder allocate.
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_chunk_cache_max(png, 1000);
    // Raises libpng's own width and height limits to the largest the format allows, so that
    // maxPixels decides what is too large.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);

    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    b.layout.width = width;
    b.layout.height = height;
    // Widened to 64 bits before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass.
    // Returning without png_error leaves message empty, so refused picks the wording in decodePng.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > maxPixels) {
        refused = true;
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);

    PngLayout& layout = b.layout;
    layout.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    layout.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    if (layout.indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) != PNG_INFO_PLTE || count <= 0) png_error(png, "no palette");
        for (int i = 0; i < count; ++i) layout.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        // Spreads packed 1, 2 or 4-bit indices to one byte each without changing their values.
        if (bitDepth < 8) png_set_packing(png);
    } else {
        if (bitDepth == 16) png_set_scale_16(png);
        if (!(colourType & PNG_COLOR_MASK_COLOR)) {
            if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        if (!layout.alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Checks that the transforms gave the layout promised to the sink: a 10-pixel RGB row is 40
    // bytes here, an indexed one 10.
    if (rowBytes != std::size_t{width} * (layout.indexed ? 1 : 4)) png_error(png, "unexpected row layout");

    if (sink.begin && !sink.begin(layout)) png_error(png, "refused");
    // Row by row when the file allows it; an interlaced picture arrives in
    // passes over the whole picture and is held whole.
    if (passes == 1) {
        // One buffer serves every row, so the pointer given to the sink holds that row only until
        // the callback returns.
        b.image.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, b.image.data(), nullptr);
            sink.row(y, b.image.data());
        }
    } else {
        b.image.resize(rowBytes * height);
        b.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) b.rows[y] = b.image.data() + rowBytes * y;
        png_read_image(png, b.rows.data());
        for (png_uint_32 y = 0; y < height; ++y) sink.row(y, b.rows[y]);
    }
    // The rest of the file up to its end chunk must be whole too.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool isPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool decodePng(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels, const PngSink& sink, std::string& why) {
    if (!isPng(bytes)) {
        why = "not a PNG file";
        return false;
    }
    Source source;
    source.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
    if (!png) {
        why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return false;
    }
    png_set_read_fn(png, &source, readFromMemory);

    Buffers buffers;
    bool refused = false;
    const bool ok = decode(png, info, maxPixels, sink, buffers, refused);
    // Reached after success and failure alike, because decode turns a jump into an ordinary
    // return.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        if (refused)
            why = "too large: " + std::to_string(buffers.layout.width) + " x " + std::to_string(buffers.layout.height) +
                  " pixels, at most " + std::to_string(maxPixels) + " in all";
        else
            why = std::string("damaged PNG file (") + source.message + ")";
    }
    return ok;
}

}  // namespace kivtools
