/*
 * Builds pictures in memory for tests and encodes them as PNG through SDL surfaces. An indexed
 * picture holds each pixel twice, as a palette index and as the resolved colour, and the two must
 * agree. Pictures therefore start out uniform and are then changed pixel by pixel through the
 * setters. Encoding goes through a file on disk, which is read back when a test wants bytes.
 */
#include "pictures.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

#include "bmp_writer.hpp"
#include "process.hpp"

namespace kivgfx::test {

Picture solid(int width, int height, Rgb8 fill) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return p;
}

Picture indexedPicture(int width, int height, std::vector<Rgb8> palette) {
    // Must come before the move below; an empty palette throws here.
    Picture p = solid(width, height, palette.at(0));
    p.palette = std::move(palette);
    p.indices.assign(p.pixels.size(), 0);
    return p;
}

void setIndex(Picture& p, int x, int y, std::uint8_t index) {
    const std::size_t at = static_cast<std::size_t>(y) * p.width + x;
    // The checked access comes first and covers the unchecked one below, since both vectors have
    // the same size.
    p.indices.at(at) = index;
    p.pixels[at] = p.palette.at(index);
}

// Leaves indices untouched, so on an indexed picture savePng would still write the old index.
void setColour(Picture& p, int x, int y, Rgb8 colour) { p.pixels.at(static_cast<std::size_t>(y) * p.width + x) = colour; }

Picture distinctTiles(int n) {
    // Rounds up to full rows: n = 33 gives 2 rows, and slots 33 to 63 repeat tile 0.
    const int columns = 32, rows = (n + columns - 1) / columns;
    Picture p = indexedPicture(columns * 8, rows * 8, {{0, 0, 0}, {255, 255, 255}});
    for (int slot = 0; slot < columns * rows; ++slot) {
        const int k = slot < n ? slot : 0;
        const int x0 = slot % columns * 8, y0 = slot / columns * 8;
        // A mark at the top left (no flipped copy has it there), k's bits in rows 1 and 2.
        setIndex(p, x0, y0, 1);
        // For k = 9, bits 0 and 3 set columns 0 and 3 of row 1. Sixteen bits keep tiles distinct
        // up to n = 65536.
        for (int bit = 0; bit < 16; ++bit)
            if (k >> bit & 1) setIndex(p, x0 + bit % 8, y0 + 1 + bit / 8, 1);
    }
    return p;
}

void savePng(const Picture& picture, const std::string& path) {
    const bool indexed = picture.indexed(), alpha = !picture.seeThrough.empty();
    // A palette takes precedence, so seeThrough is ignored for indexed pictures.
    const int bytes = indexed ? 1 : alpha ? 4 : 3;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, picture.width, picture.height, bytes * 8, indexed ? SDL_PIXELFORMAT_INDEX8 : alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) throw std::runtime_error(SDL_GetError());
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are pitch bytes apart, which may exceed width * bytes because of padding.
        std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < picture.width; ++x) {
            if (indexed) {
                row[x] = picture.indexAt(x, y);
            } else {
                const Rgb8& c = picture.at(x, y);
                row[bytes * x] = c.r;
                row[bytes * x + 1] = c.g;
                row[bytes * x + 2] = c.b;
                if (alpha) row[bytes * x + 3] = picture.seeThrough[static_cast<std::size_t>(y) * picture.width + x] ? 0 : 255;
            }
        }
    }
    if (indexed) {
        std::vector<SDL_Color> colours;
        for (const Rgb8& c : picture.palette) colours.push_back({c.r, c.g, c.b, 255});
        SDL_SetPaletteColors(surface->format->palette, colours.data(), 0, static_cast<int>(colours.size()));
    }
    const int result = IMG_SavePNG(surface, path.c_str());
    // Freed before the result check, so a failed save doesn't leak the surface.
    SDL_FreeSurface(surface);
    if (result != 0) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> pngBytes(const Picture& picture) {
    tintor::test::ScratchDirectory dir;
    const std::string path = (dir / "picture.png").string();
    savePng(picture, path);
    return tintor::test::readFile(path);
}

}  // namespace kivgfx::test
