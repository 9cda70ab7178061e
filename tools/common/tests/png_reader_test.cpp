// The shared PNG decoder: what editors save reads as drawn, and damage of any
// kind is an error that comes back at once.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "kivtools/png_reader.hpp"

namespace kivtools {
namespace {

// Reads a whole file from the directory the build names in KIVTOOLS_TEST_DATA. A file that can't
// be opened gives an empty vector instead of an error, so callers have to notice that themselves.
std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(KIVTOOLS_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// All that one decode delivered, copied so that tests can look at it after the sink is gone. The
// layout keeps its defaults and the rows stay empty when the decoder fails before calling begin.
struct Decoded {
    bool ok = false;
    std::string why;
    PngLayout layout;
    std::vector<std::vector<std::uint8_t>> rows;
    std::chrono::milliseconds took{};
};

// Runs the decoder with a sink that accepts every layout and collects the rows. The default limit
// is 1048576 pixels; only the decoder call itself is timed.
Decoded decode(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels = 1 << 20) {
    Decoded d;
    PngSink sink;
    sink.begin = [&](const PngLayout& layout) {
        d.layout = layout;
        return true;
    };
    sink.row = [&](std::uint32_t y, const std::uint8_t* pixels) {
        // Rows have to arrive from the top without gaps or repeats: the next y equals the number
        // of rows already stored.
        EXPECT_EQ(y, d.rows.size());
        // An indexed row has one byte per pixel, any other row four (red, green, blue, alpha).
        // This relies on begin having stored the layout before the first row comes.
        const std::size_t n = d.layout.width * (d.layout.indexed ? 1 : 4);
        d.rows.emplace_back(pixels, pixels + n);
    };
    const auto start = std::chrono::steady_clock::now();
    d.ok = decodePng(bytes, maxPixels, sink, d.why);
    d.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return d;
}

const char* const kEditorFiles[] = {"editor-palette.png", "editor-rgb.png", "editor-grey-alpha.png", "editor-grey4.png"};

TEST(PngReader, EditorSavedFilesReadAsDrawn) {
    // The fixtures' pixels are a formula of x and y (make_pictures.py).
    const Decoded palette = decode(fixture("editor-palette.png"));
    ASSERT_TRUE(palette.ok) << palette.why;
    EXPECT_TRUE(palette.layout.indexed);
    ASSERT_EQ(palette.layout.palette.size(), 6u);
    EXPECT_EQ(palette.layout.palette[5], (Rgb8{128, 64, 32}));
    // Column 10 of row 3 holds palette index 13 % 6 = 1.
    EXPECT_EQ(palette.rows[3][10], (10 + 3) % 6);

    const Decoded rgb = decode(fixture("editor-rgb.png"));
    ASSERT_TRUE(rgb.ok) << rgb.why;
    EXPECT_FALSE(rgb.layout.indexed);
    EXPECT_FALSE(rgb.layout.alpha);  // a transparent colour is no alpha channel
    // The pixel at x = 5, y = 7, which starts at byte 5 * 4 = 20 of its row: red 80, green 224,
    // blue 200, opaque.
    const std::vector<std::uint8_t> expected{5 * 16, 7 * 32, 200, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.rows[7].begin() + 20, rgb.rows[7].begin() + 24), expected);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.rows[0].begin(), rgb.rows[0].begin() + 4), (std::vector<std::uint8_t>{0, 0, 200, 255}));

    // Grey comes as true colour, grey in every channel.
    const Decoded greyAlpha = decode(fixture("editor-grey-alpha.png"));
    ASSERT_TRUE(greyAlpha.ok) << greyAlpha.why;
    EXPECT_FALSE(greyAlpha.layout.indexed);
    EXPECT_TRUE(greyAlpha.layout.alpha);
    // Bytes 12 to 15 are the pixel at x = 3. Its alpha is 0 and its grey of 51 is still expected,
    // so the decoder must not clear the colour of transparent pixels.
    EXPECT_EQ(std::vector<std::uint8_t>(greyAlpha.rows[2].begin() + 12, greyAlpha.rows[2].begin() + 16),
              (std::vector<std::uint8_t>{51, 51, 51, 0}));
    EXPECT_EQ(greyAlpha.rows[2][15 * 4 + 3], 255);

    const Decoded grey4 = decode(fixture("editor-grey4.png"));
    ASSERT_TRUE(grey4.ok) << grey4.why;
    EXPECT_FALSE(grey4.layout.indexed);
    // Level 5 of 15 widens to 5 * 17.
    EXPECT_EQ(std::vector<std::uint8_t>(grey4.rows[1].begin() + 16, grey4.rows[1].begin() + 20),
              (std::vector<std::uint8_t>{85, 85, 85, 255}));
}

// Cuts each file at every length from nothing to one byte short of whole. The last cut only loses
// a byte of the final chunk's CRC, so the decoder can't stop as soon as it has all the pixels.
TEST(PngReader, EveryTruncationIsAnErrorAndComesBackAtOnce) {
    for (const char* name : kEditorFiles) {
        const auto whole = fixture(name);
        // An empty fixture would let the loop below pass without testing anything.
        ASSERT_GT(whole.size(), 100u) << name;
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const Decoded d = decode(std::span(whole).first(length));
            EXPECT_FALSE(d.ok) << name << " cut to " << length << " bytes";
            EXPECT_LT(d.took.count(), 1000) << name << " cut to " << length << " bytes";
        }
    }
}

// Chunk starts (offset of the length field) of a whole file.
std::vector<std::size_t> chunkStarts(const std::vector<std::uint8_t>& file) {
    // Follows the length fields from chunk to chunk, starting after the 8-byte signature. A chunk
    // takes 4 bytes of length, 4 of type, its data and 4 of CRC, so after an IHDR with 13 bytes of
    // data the next one starts at 8 + 12 + 13 = 33.
    std::vector<std::size_t> starts;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        starts.push_back(at);
        const std::size_t length = (std::size_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        at += 12 + length;
    }
    return starts;
}

TEST(PngReader, WrongChunkLengthsAreErrorsAndComeBackAtOnce) {
    for (const char* name : kEditorFiles) {
        const auto whole = fixture(name);
        const auto starts = chunkStarts(whole);
        ASSERT_GE(starts.size(), 8u) << name;  // IHDR, gAMA, pHYs, tIME, tEXt, two IDAT, IEND
        for (const std::size_t at : starts) {
            const std::uint32_t length = (std::uint32_t{whole[at]} << 24) | (whole[at + 1] << 16) | (whole[at + 2] << 8) | whole[at + 3];
            // Data starts 8 bytes after the length field, so a chunk of this length would end 8
            // bytes beyond the file, before its CRC is even counted.
            const std::uint32_t pastTheEnd = static_cast<std::uint32_t>(whole.size() - at);
            // The values cover lengths slightly off, lengths beyond the file, and both sides of
            // 2^31, since PNG allows at most 2^31 - 1. For an empty chunk such as IEND, length - 1
            // wraps to 0xFFFFFFFF.
            for (const std::uint32_t wrong : {length + 1, length - 1, length + 4, pastTheEnd, pastTheEnd + 1000,
                                              0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0u}) {
                // An empty chunk already has length 0, and writing that back would leave the file
                // undamaged.
                if (wrong == length) continue;
                auto damaged = whole;
                // PNG numbers are stored high byte first, so the first byte takes the top eight
                // bits.
                for (int i = 0; i < 4; ++i) damaged[at + i] = static_cast<std::uint8_t>(wrong >> (24 - 8 * i));
                const Decoded d = decode(damaged);
                EXPECT_FALSE(d.ok) << name << ": chunk at " << at << " said to be " << wrong << " bytes";
                EXPECT_LT(d.took.count(), 1000) << name << ": chunk at " << at << " said to be " << wrong << " bytes";
            }
        }
    }
}

// A picture can be drawn without its ancillary chunks, but a wrong CRC in one of them must still
// fail the whole decode.
TEST(PngReader, DamagedAncillaryChunkIsAnError) {
    auto damaged = fixture("editor-rgb.png");
    const auto starts = chunkStarts(damaged);
    damaged[starts[1] + 8] ^= 0x01;  // a byte of the gamma value: its CRC no longer matches
    const Decoded d = decode(damaged);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.why.find("damaged"), std::string::npos) << d.why;
}

TEST(PngReader, SizeIsRefusedFromTheHeaderAlone) {
    // A tiny file claiming 8192 x 8192: refused before any pixel memory.
    auto claim = fixture("editor-grey4.png");
    // 0x2000 is 8192, high byte first. The IHDR data starts at byte 16, after the signature,
    // length and type, with the width in its first four bytes and the height in the next four.
    const std::uint8_t side[4] = {0, 0, 0x20, 0};
    std::copy(side, side + 4, claim.begin() + 16);
    std::copy(side, side + 4, claim.begin() + 20);
    // Without a fresh CRC the file would be refused as damaged and the size check never reached.
    // The 17 bytes from offset 12 are 4 of type and 13 of data, which puts the stored CRC at 12 +
    // 17 = 29.
    const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, claim.data() + 12, 17));  // type and data of IHDR
    for (int i = 0; i < 4; ++i) claim[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    bool began = false;
    PngSink sink;
    // The assignment also returns true, so this sink would accept the picture and a refusal can
    // only come from the decoder.
    sink.begin = [&](const PngLayout&) { return began = true; };
    sink.row = [](std::uint32_t, const std::uint8_t*) {};
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    // The limit is 16777216 pixels and the header claims 67108864, four times as many.
    EXPECT_FALSE(decodePng(claim, std::uint64_t{1} << 24, sink, why));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_FALSE(began);
    EXPECT_EQ(why, "too large: 8192 x 8192 pixels, at most 16777216 in all");

    // The limit is inclusive.
    EXPECT_TRUE(decode(fixture("editor-grey4.png"), 16 * 8).ok);
    // The picture has 16 * 8 = 128 pixels: a limit of 128 lets it through, 127 does not.
    EXPECT_FALSE(decode(fixture("editor-grey4.png"), 16 * 8 - 1).ok);
}

// When begin returns false the decode as a whole must fail, and the row callback must not run at
// all.
TEST(PngReader, TheSinkMayRefuse) {
    PngSink sink;
    sink.begin = [](const PngLayout&) { return false; };
    sink.row = [](std::uint32_t, const std::uint8_t*) { ADD_FAILURE() << "a row after a refusal"; };
    std::string why;
    EXPECT_FALSE(decodePng(fixture("editor-rgb.png"), 1 << 20, sink, why));
}

}  // namespace
}  // namespace kivtools
