/*
 * Builds test pictures from formulas and turns converted data back into pixels. The three
 * generators compute each pixel from its position, so a test needs no image files; colour sums may
 * leave 0 to 255 and are clamped by one helper. The decoder finds the palette, tiles, map or
 * bitmap by part name, works out a palette index for each pixel and looks up its 15-bit entry. Its
 * result has the same row-by-row layout as the original's entries, so the two can be compared
 * element by element.
 */
#include "scenes.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace kivgfx::test {
namespace {

// Rounds before clamping, so 254.6 gives 255, and sums such as 272 or -5 end at 255 and 0 instead
// of wrapping round.
std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The reference points into `c`, which must outlive it. The first block with the name wins; a
// missing one throws, so it suits only parts that must be there.
const std::vector<std::uint8_t>& block(const Converted& c, const std::string& part) {
    for (const Block& b : c.blocks)
        if (b.part == part) return b.bytes;
    throw std::runtime_error("no " + part);
}

}  // namespace

Picture photoLike(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    // The fixed seed makes repeated runs draw the same grain.
    std::mt19937 engine(3);
    std::normal_distribution<double> grain(0, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double light = 0.6 + 0.4 * std::sin(3.1 * u + 1.7 * v) * std::cos(2.3 * v - u);
            const double r = 128 + 110 * std::sin(6.0 * u + 2.0 * std::sin(5.0 * v));
            const double g = 120 + 100 * std::sin(4.0 * v + 3.0 * u * u + 1.0);
            const double b = 140 + 100 * std::cos(5.0 * u * v + 2.5 * v);
            // Each pixel takes three draws, so the grain differs between channels. Braces evaluate
            // left to right, which fixes the order as red, green, blue.
            p.pixels.push_back({byte(r * light + grain(engine)), byte(g * light + grain(engine)), byte(b * light + grain(engine))});
        }
    return p;
}

Picture gameScene(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    const double horizon = height * 0.55;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb8 c;
            // y grows downwards, so this is the ridge's row, up to 44 rows either side of the
            // horizon. At height 160 the horizon is 88 and the ridge stays within 44 to 132.
            const double hill = horizon - 30 * std::sin(x * 0.021) - 14 * std::sin(x * 0.057 + 1.0);
            const double sunX = width * 0.75, sunY = height * 0.2, sunD = std::hypot(x - sunX, y - sunY);
            // The order of the tests is the order of overlap: lake over wall, wall over hills,
            // hills over sun, sun over sky.
            if (y > height * 0.8) {
                // A lake: blue, darker with depth, rippled.
                const double t = (y - height * 0.8) / (height * 0.2);
                const double ripple = 12 * std::sin(x * 0.3 + y * 0.9);
                c = {byte(30 + 20 * (1 - t) + ripple / 2), byte(90 + 50 * (1 - t) + ripple), byte(170 + 60 * (1 - t) + ripple)};
            } else if (y > height * 0.7 && x < width / 3) {
                // A brick wall: reddish bricks, each its own shade, grey mortar.
                const int row = y / 6, col = (x + (row % 2) * 8) / 16;
                // Bricks are 16 x 6 with the top row and left column as mortar; odd rows shift by
                // 8. At y = 7 (row 1), x = 8 gives (8 + 8) % 16 = 0, a joint, where row 0 has its
                // joints at 0 and 16.
                const bool mortar = y % 6 == 0 || (x + (row % 2) * 8) % 16 == 0;
                const double shade = 0.8 + 0.2 * std::sin(row * 7.1 + col * 3.7);
                c = mortar ? Rgb8{150, 145, 140} : Rgb8{byte(190 * shade), byte(80 * shade), byte(50 * shade)};
            } else if (y > hill) {
                // Hills in greens, shaded by slope and depth.
                const double depth = (y - hill) / (height - hill);
                // Here y > hill and y < height, so the divisor above is positive and depth stays
                // between 0 and 1.
                const double slope = std::cos(x * 0.021) * 0.5 + 0.5;
                c = {byte(40 + 50 * slope), byte(110 + 80 * (1 - depth) + 30 * slope), byte(40 + 20 * depth)};
            } else if (sunD < 18) {
                c = {255, byte(240 - sunD * 3), byte(120 - sunD * 4)};
            } else {
                // Sky: from deep blue at the top to pale near the horizon, warmer near the sun.
                const double t = y / horizon, warm = std::max(0.0, 1 - sunD / (width * 0.5));
                c = {byte(40 + 160 * t + 60 * warm), byte(90 + 130 * t + 30 * warm), byte(200 + 50 * t - 40 * warm)};
            }
            p.pixels[static_cast<std::size_t>(y) * width + x] = c;
        }
    return p;
}

Picture shadedSprites(int cells) {
    Picture p;
    p.width = 32 * 8;
    // Rounds up to whole rows of eight: 9 cells give (9 + 7) / 8 = 2 rows, 64 pixels. Cells left
    // over in the last row stay magenta.
    p.height = 32 * ((cells + 7) / 8);
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, Rgb8{255, 0, 255});
    const double hues[8][3] = {{230, 60, 50}, {60, 200, 80}, {70, 110, 230}, {240, 200, 60},
                               {180, 80, 220}, {60, 210, 210}, {240, 140, 60}, {200, 200, 200}};
    for (int c = 0; c < cells; ++c) {
        const int x0 = c % 8 * 32, y0 = c / 8 * 32;
        const double* hue = hues[c % 8];
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The centre lies between pixels and moves down 0, 1 or 2 pixels with the cell's
                // row, so balls of one hue differ between neighbouring rows; cells 0 and 24 are
                // alike again. Even moved by 2, radius 14 fits in the cell.
                const double dx = x - 15.5, dy = y - 15.5 - (c / 8) % 3, r = std::hypot(dx, dy);
                if (r > 14) continue;
                // Lit from the top left, with a highlight and a dark rim.
                const double light = std::clamp(1.05 - 0.035 * std::hypot(dx + 5, dy + 5), 0.15, 1.0);
                const double spot = std::max(0.0, 1 - std::hypot(dx + 6, dy + 6) / 4);
                Rgb8 colour{byte(hue[0] * light + 200 * spot), byte(hue[1] * light + 200 * spot), byte(hue[2] * light + 200 * spot)};
                // The rim replaces the lit colour in the outermost pixel of the radius. Green
                // never falls to 0 in rim or ball, so no ball pixel equals the magenta key.
                if (r > 13) colour = {byte(hue[0] * 0.25), byte(hue[1] * 0.25), byte(hue[2] * 0.25)};
                p.pixels[static_cast<std::size_t>(y0 + y) * p.width + x0 + x] = colour;
            }
    }
    return p;
}

std::vector<std::uint16_t> entriesOf(const Picture& picture) {
    std::vector<std::uint16_t> out;
    for (const Rgb8& c : picture.pixels) out.push_back(kivtools::toPaletteEntry(c));
    return out;
}

Shown recompose(const Converted& converted, const ConvertOptions& options, int width, int height) {
    const std::vector<std::uint8_t>& palette = block(converted, "palette");
    // Entries are stored low byte first: 0x1F, 0x7C gives 0x7C1F. `at` throws if an index points
    // past the palette, so bad data fails the test instead of reading stray memory.
    auto entry = [&](std::size_t i) { return static_cast<std::uint16_t>(palette.at(2 * i) | palette.at(2 * i + 1) << 8); };
    Shown shown;
    shown.colours.assign(static_cast<std::size_t>(width) * height, 0);
    shown.clear.assign(shown.colours.size(), 0);
    const Kind kind = options.kind;
    // One byte per pixel, with no tiles or banks; `clear` stays 0 throughout, even for index 0.
    if (kind == Kind::Bitmap4) {
        const std::vector<std::uint8_t>& bitmap = block(converted, "bitmap");
        for (std::size_t i = 0; i < shown.colours.size(); ++i) shown.colours[i] = entry(bitmap.at(i));
        return shown;
    }
    const int bpp = kind == Kind::RotationBackground ? 8 : options.bitsPerPixel;
    const std::vector<std::uint8_t>& tiles = block(converted, "tiles");
    // An 8-bit tile takes 64 bytes, a 4-bit one 32 with the left pixel in the low half. For x = 5,
    // y = 2 that is byte 10 of the tile, high half.
    auto pixelOf = [&](std::size_t tile, int x, int y) {
        if (bpp == 8) return static_cast<int>(tiles.at(tile * 64 + static_cast<std::size_t>(y * 8 + x)));
        const std::uint8_t b = tiles.at(tile * 32 + static_cast<std::size_t>(y * 4 + x / 2));
        return x & 1 ? b >> 4 : b & 15;
    };
    auto show = [&](int x, int y, int index, int bank) {
        const std::size_t at = static_cast<std::size_t>(y) * width + x;
        shown.clear[at] = index == 0;
        // Bank 2, index 5 reads entry 37. Index 0 reads entry 0 of the whole palette whatever the
        // bank, and 8-bit pixels ignore the bank.
        shown.colours[at] = entry(static_cast<std::size_t>(bpp == 4 && index != 0 ? bank * 16 + index : index));
    };
    if (kind == Kind::Objects) {
        // The banks part is optional, so it is searched for here rather than through `block`,
        // which would throw; without it each cell uses bank 0.
        const std::vector<std::uint8_t>* banks = nullptr;
        for (const Block& b : converted.blocks)
            if (b.part == "banks") banks = &b.bytes;
        const int cw = options.cellWidth, ch = options.cellHeight, across = width / cw;
        // Only whole cells are decoded; pixels beyond them keep colour 0 and are not marked clear.
        for (int cell = 0; cell < across * (height / ch); ++cell) {
            const int bank = banks ? banks->at(static_cast<std::size_t>(cell)) : 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    // A cell's tiles follow one another, row by row. With 16 x 16 cells, cell 3 at
                    // x = 9, y = 12 reads tile 3 * 4 + 1 * 2 + 1 = 15.
                    const std::size_t tile = static_cast<std::size_t>(cell * (cw / 8) * (ch / 8) + y / 8 * (cw / 8) + x / 8);
                    show(cell % across * cw + x, cell / across * ch + y, pixelOf(tile, x % 8, y % 8), bank);
                }
        }
        return shown;
    }
    const std::vector<std::uint8_t>& map = block(converted, "map");
    const int size = kind == Kind::TextBackground ? 2 : kind == Kind::RotationBackground ? 1 : options.mapElementSize;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t e = 0;
            // The map is one plain grid with width / 8 elements a row, so the width must be a
            // multiple of 8. At width 240, pixel (17, 9) uses element 30 + 2 = 32, byte 64 when
            // elements take two bytes.
            const std::size_t at = static_cast<std::size_t>(y / 8 * (width / 8) + x / 8) * static_cast<std::size_t>(size);
            for (int k = 0; k < size; ++k) e |= std::uint32_t{map.at(at + static_cast<std::size_t>(k))} << (8 * k);
            const bool text = kind == Kind::TextBackground;
            // Only text entries share their bits with flips and a bank: 0x1405 names tile 5. In
            // the other kinds the whole element is the tile number.
            const std::uint32_t tile = text ? e & 0x3FF : e;
            const bool h = text && (e & kEntryHFlip), v = text && (e & kEntryVFlip);
            // A dynamic tile set shows through the one bank it was given.
            const int bank = text ? static_cast<int>(e >> kEntryBankShift) : options.banks ? options.banks->first : 0;
            // A flip mirrors the coordinate within the tile, so column 2 reads column 5; the
            // tile's place on the screen does not change.
            show(x, y, pixelOf(tile, h ? 7 - x % 8 : x % 8, v ? 7 - y % 8 : y % 8), bank);
        }
    return shown;
}

}  // namespace kivgfx::test
