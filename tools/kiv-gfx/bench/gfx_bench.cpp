// Sizes and speed of the compressors on the host: the LZ77 compressor against
// the greedy longest-match yardstick and the uncompressed size, on generated
// data, on pictures made here and on the pictures named on the command line.
// Prints a Markdown table; --quick runs on small data only (for ctest).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compress.hpp"
#include "convert.hpp"
#include "greedy_lz77.hpp"
#include "median_cut.hpp"
#include "pictures.hpp"
#include "reduce.hpp"
#include "scenes.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kivgfx::Picture;
using kivgfx::Rgb8;

// 4-bit tiles like a game's: solid, striped, checked, gradients and noisy ones.
Bytes tileSet(std::size_t tiles, std::uint32_t seed) {
    // A fixed seed gives the same tiles on each run, so sizes can be compared between runs. Each
    // tile adds 8 rows of 4 bytes, 32 bytes in all.
    std::mt19937 engine(seed);
    Bytes out;
    for (std::size_t t = 0; t < tiles; ++t) {
        // Two colours and one of six patterns, drawn once and kept for the whole tile.
        const unsigned a = engine() & 15, b = engine() & 15, kind = engine() % 6;
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; x += 2) {
                // Colour of column c in the current row. The default pattern draws a new random
                // number for each pixel, which leaves the compressors little to find.
                auto px = [&](unsigned c) {
                    switch (kind) {
                        case 0: return a;
                        case 1: return (y & 2) ? a : b;
                        case 2: return ((c + y) & 1) ? a : b;
                        case 3: return (a + c / 2 + y) & 15;
                        case 4: return c == y || c == 7 - y ? a : b;
                        default: return static_cast<unsigned>(engine() & 15);
                    }
                };
                // Two pixels share a byte with the left one in the low half: colours 3 and 10 give
                // 0xA3.
                out.push_back(static_cast<std::uint8_t>(px(x) | (px(x + 1) << 4)));
            }
    }
    return out;
}

// A side-scrolling level: sky with clouds, hills, ground and bricks, 16 colours.
Picture level(int width, int height) {
    Picture p = kivgfx::test::solid(width, height, {80, 160, 248});
    std::mt19937 engine(7);
    const Rgb8 cloud{248, 248, 248}, hill{40, 160, 64}, ground{136, 88, 40}, brick{200, 72, 32}, mortar{96, 48, 16};
    // One cloud for every 48 columns, so 21 of them in a level 1024 wide.
    for (int c = 0; c < width / 48; ++c) {
        // The centre is at row 16 or lower and a cloud reaches 6 rows up, so the drawing loop
        // needs no check for negative rows. The modulo needs a height of at least 4.
        const int cx = static_cast<int>(engine() % width), cy = 16 + static_cast<int>(engine() % (height / 4));
        for (int y = -6; y <= 6; ++y)
            for (int x = -14; x <= 14; ++x)
                if (x * x / 4 + y * y * 2 < 60 && cx + x >= 0 && cx + x < width && cy + y < height) kivgfx::test::setColour(p, cx + x, cy + y, cloud);
    }
    for (int x = 0; x < width; ++x) {
        // The hilltops form a zigzag with a period of 128 columns, whose height of 20, 40 or 60
        // rows changes every 64 columns. With a height of 256 the base is row 170: column 0 rises
        // 20 rows to 150, column 64 stays at 170 and column 128 rises 60 rows to 110.
        const int top = height * 2 / 3 - static_cast<int>(20 * (1 + (x / 64 % 3)) * std::abs(((x % 128) - 64)) / 64);
        // A low picture can put the hilltop above row 0, so the start is clamped.
        for (int y = std::max(0, top); y < height * 3 / 4; ++y) kivgfx::test::setColour(p, x, y, hill);
        for (int y = height * 3 / 4; y < height; ++y) {
            // Mortar fills every eighth row and one column in sixteen, shifted by 8 in every other
            // course. Row 201 is in course 25, an odd one, so its joints are at columns 8, 24, 40
            // and so on.
            const bool isMortar = y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0;
            kivgfx::test::setColour(p, x, y, y < height * 3 / 4 + 8 ? ground : isMortar ? mortar : brick);
        }
    }
    return p;
}

// A sheet of 32 x 32 object cells: round figures in 15 colours, each a little different.
Picture spriteSheet(int cells) {
    // Eight cells to a row, with the number of rows rounded up: 32 cells make a sheet of 256 x
    // 128. Pixels outside the figures keep the fill colour.
    Picture p = kivgfx::test::solid(32 * 8, 32 * ((cells + 7) / 8), {255, 0, 255});
    for (int c = 0; c < cells; ++c) {
        const int x0 = c % 8 * 32, y0 = c / 8 * 32;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The figure's centre moves down by 0 to 3 rows from cell to cell, so that
                // neighbouring cells aren't plain copies of each other.
                const int dx = x - 16, dy = y - 14 - (c % 4);
                const int r2 = dx * dx + dy * dy;
                if (r2 > 150) continue;
                // The shade runs from 0 to 14, and at 14 the channels are 224, 192 and 88, so the
                // casts to a byte lose nothing.
                const int shade = (r2 / 12 + (x + c) / 6) % 15;
                kivgfx::test::setColour(p, x0 + x, y0 + y, {static_cast<std::uint8_t>(16 * shade), static_cast<std::uint8_t>(80 + 8 * shade), static_cast<std::uint8_t>(200 - 8 * shade)});
            }
    }
    return p;
}

double milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Compresses the same bytes in three ways and prints one table line. The saving is relative to the
// greedy size: 1000 bytes against 950 is 5.0%.
void row(const std::string& name, const Bytes& data) {
    const std::size_t greedy = kivgfx::bench::greedyLz77(data).size();
    const std::size_t optimal = kivgfx::compressLz77(data).size();
    const std::size_t rle = kivgfx::compressRunLength(data).size();
    std::printf("| %-44s | %9zu | %9zu | %9zu | %6.1f%% | %9zu |\n", name.c_str(), data.size(), greedy, optimal,
                greedy == 0 ? 0.0 : 100.0 * (static_cast<double>(greedy) - static_cast<double>(optimal)) / static_cast<double>(greedy), rle);
}

// Converts the picture and prints a line for each block of the result. A failed conversion becomes
// a line with its message, and the run goes on.
void pictureRows(const std::string& name, const Picture& picture, kivgfx::ConvertOptions options) {
    const kivgfx::ConvertResult r = kivgfx::convert(picture, options);
    if (!r.converted) {
        std::printf("| %-44s | cannot convert: %s |\n", name.c_str(), r.error.message.c_str());
        return;
    }
    // Palette and bank blocks are left out, so the table compares only the remaining parts.
    for (const kivgfx::Block& b : r.converted->blocks)
        if (b.part != "palette" && b.part != "banks") row(name + ", " + b.part, b.bytes);
}

// Quality and time of --reduce: PSNR on 5-bit channels against a yardstick
// (plain median cut for 256 colours; one shared bank of 15 colours for
// 16-colour banks), and the time of the whole conversion.
void reduceRow(const std::string& name, const Picture& picture, kivgfx::ConvertOptions options, bool dither = false) {
    // The options were passed by value, so switching on reduction here doesn't change the caller's
    // copy for later rows.
    options.reduce = true;
    options.dither = dither;
    // Only the conversion is timed; rebuilding the picture and computing the yardstick happen
    // after the clock is read.
    const auto start = std::chrono::steady_clock::now();
    const kivgfx::ConvertResult r = kivgfx::convert(picture, options);
    const double ms = milliseconds(std::chrono::steady_clock::now() - start);
    if (!r.converted) {
        std::printf("| %-40s | cannot convert: %s |\n", name.c_str(), r.error.message.c_str());
        return;
    }
    // The converted blocks are turned back into the colours they show, so the PSNR measures the
    // finished result and not an intermediate step.
    const kivgfx::test::Shown shown = kivgfx::test::recompose(*r.converted, options, picture.width, picture.height);
    const std::vector<std::uint16_t> entries = kivgfx::test::entriesOf(picture);
    const double ours = kivgfx::psnr5(entries, shown.colours, shown.clear);
    double yardstick = 0;
    const char* what;
    // Banks of 16 colours apply to 4-bit output except for the Bitmap4 and RotationBackground
    // kinds. The others are compared with a single palette of 256 colours.
    const bool banked = options.bitsPerPixel == 4 && options.kind != kivgfx::Kind::Bitmap4 && options.kind != kivgfx::Kind::RotationBackground;
    if (!banked) {
        std::vector<std::uint16_t> shownEntries;
        for (std::size_t i = 0; i < entries.size(); ++i) shownEntries.push_back(entries[i]);
        yardstick = kivgfx::psnr5(entries, kivgfx::bench::medianCut(entries, 256), {});
        what = "median cut, 256";
    } else {
        // The yardstick converts the same picture again as dynamic tiles without dithering.
        // Reduction stays on, since it was set in the options copied here.
        kivgfx::ConvertOptions shared = options;
        shared.kind = kivgfx::Kind::DynamicTiles;
        shared.dither = false;
        const kivgfx::ConvertResult one = kivgfx::convert(picture, shared);
        const kivgfx::test::Shown s = kivgfx::test::recompose(*one.converted, shared, picture.width, picture.height);
        yardstick = kivgfx::psnr5(entries, s.colours, s.clear);
        what = "one shared bank";
    }
    std::printf("| %-40s | %6.2f | %6.2f (%s) | %8.1f |\n", name.c_str(), ours, yardstick, what, ms);
}

void reduceTable(bool quick) {
    std::printf("Colour reduction (--reduce): PSNR in dB on 5-bit channels, and time of the whole conversion\n\n");
    std::printf("| picture, kind | PSNR | yardstick PSNR | ms |\n|---|---:|---:|---:|\n");
    kivgfx::ConvertOptions bitmap4;
    bitmap4.kind = kivgfx::Kind::Bitmap4;
    bitmap4.bitsPerPixel = 8;
    // Left at the defaults, which the table calls text.
    kivgfx::ConvertOptions text;
    kivgfx::ConvertOptions objects;
    objects.kind = kivgfx::Kind::Objects;
    objects.cellWidth = objects.cellHeight = 32;
    // A quick run prints this one small row and skips the large pictures below.
    if (quick) {
        reduceRow("photograph-like 64 x 32, text", kivgfx::test::photoLike(64, 32), text);
        return;
    }
    const Picture photo = kivgfx::test::photoLike(240, 160), scene = kivgfx::test::gameScene(240, 160);
    reduceRow("photograph-like 240 x 160, bitmap4", photo, bitmap4);
    reduceRow("photograph-like 240 x 160, text", photo, text);
    reduceRow("photograph-like 240 x 160, text, dither", photo, text, true);
    reduceRow("game scene 240 x 160, bitmap4", scene, bitmap4);
    reduceRow("game scene 240 x 160, text", scene, text);
    reduceRow("sprite sheet 256 x 128, objects 32 x 32", kivgfx::test::shadedSprites(32), objects);
    const Picture big = kivgfx::test::photoLike(1024, 1024), bigScene = kivgfx::test::gameScene(1024, 1024);
    kivgfx::ConvertOptions dynamic;
    dynamic.kind = kivgfx::Kind::DynamicTiles;
    dynamic.mapElementSize = 2;
    // Copied from dynamic, so it keeps that kind and map element size and differs only in its 8
    // bits per pixel.
    kivgfx::ConvertOptions tiles256 = dynamic;
    tiles256.bitsPerPixel = 8;
    // Copied from objects; only the cell size changes from 32 to 8.
    kivgfx::ConvertOptions tiles = objects;
    tiles.cellWidth = tiles.cellHeight = 8;
    reduceRow("photograph-like 1024 x 1024, objects 8 x 8", big, tiles);
    reduceRow("game scene 1024 x 1024, objects 8 x 8", bigScene, tiles);
    reduceRow("game scene 1024 x 1024, dynamic, 256 colours", bigScene, tiles256);
    std::printf("\n");
}

}  // namespace

// Prints the reduction table, then the compression times, then the sizes. Any argument other than
// --quick is taken as the path of a picture, a mistyped option included.
int main(int argc, char** argv) {
    bool quick = false;
    std::vector<std::string> pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") quick = true;
        else pictures.push_back(a);
    }

    reduceTable(quick);

    // At 32 bytes a tile this is 256 KB, or 32 KB in a quick run. The same data serves for the
    // timings and for the first line of the size table.
    const Bytes big = tileSet(quick ? 1024 : 8192, 1);
    double best = 1e300;
    std::size_t size = 0;
    // The fastest of three runs is kept, because other load on the machine can only make a run
    // slower. The size is the same each time.
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        size = kivgfx::compressLz77(big).size();
        best = std::min(best, milliseconds(std::chrono::steady_clock::now() - start));
    }
    const auto start = std::chrono::steady_clock::now();
    const std::size_t rleSize = kivgfx::compressRunLength(big).size();
    const double rleTime = milliseconds(std::chrono::steady_clock::now() - start);
    std::printf("Compression time, %zu KB tile set (best of 3)\n\n", big.size() / 1024);
    std::printf("| compressor | ms | bytes out |\n|---|---:|---:|\n");
    std::printf("| LZ77, shortest parse | %.1f | %zu |\n| run-length | %.1f | %zu |\n\n", best, size, rleTime, rleSize);

    std::printf("Sizes in bytes (LZ77 never uses distance 1, in either compressor; \"saved\" is LZ77 against greedy)\n\n");
    std::printf("| data | uncompressed | greedy LZ77 | LZ77 | saved | run-length |\n|---|---:|---:|---:|---:|---:|\n");
    row("generated tile set, " + std::to_string(big.size() / 1024) + " KB", big);
    if (!quick) {
        kivgfx::ConvertOptions text;
        pictureRows("level 1024 x 256, text background", level(1024, 256), text);
        kivgfx::ConvertOptions dynamic;
        dynamic.kind = kivgfx::Kind::DynamicTiles;
        pictureRows("level 1024 x 256, dynamic tiles", level(1024, 256), dynamic);
        kivgfx::ConvertOptions objects;
        objects.kind = kivgfx::Kind::Objects;
        objects.cellWidth = objects.cellHeight = 32;
        pictureRows("sprite sheet, 32 cells of 32 x 32", spriteSheet(32), objects);
        kivgfx::ConvertOptions bitmap;
        bitmap.kind = kivgfx::Kind::Bitmap3;
        pictureRows("level 240 x 160, mode 3", level(240, 160), bitmap);
    }
    // Named pictures are measured in quick runs too. The first one that can't be read or decoded
    // ends the program with status 1, after the lines printed so far.
    for (const std::string& path : pictures) {
        const auto bytes = kivgfx::readWholeFile(path);
        // Decoding is tried only if the file could be read; both failures end in the same message.
        const auto picture = bytes ? kivgfx::decodePicture(*bytes) : std::nullopt;
        if (!picture) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        // Only the part after the last slash goes into the table, to keep the name column short.
        const std::size_t slash = path.find_last_of('/');
        pictureRows((slash == std::string::npos ? path : path.substr(slash + 1)) + ", text background", *picture, {});
    }
    return 0;
}
