/*
 * Copies pictures into SDL surfaces and has SDL_image save them as PNG files. One path writes
 * direct colour, with a uniform alpha channel if asked; the other collects the distinct colours
 * into a palette and stores an index byte per pixel. A surface that cannot be created or a save
 * that fails ends in an exception.
 */
#include "png_writer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tintor::test {

namespace {

// The picture in an RGB surface, or an RGBA one with every pixel given the same alpha.
SDL_Surface* surfaceOf(const Picture& picture, std::optional<std::uint8_t> alpha) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, alpha ? 32 : 24,
                                                          alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) throw std::runtime_error(SDL_GetError());
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < picture.height; ++y) {
        // Each row starts from the pitch, since SDL may pad rows: 5 RGB pixels take 15 bytes, but
        // the pitch is 16.
        std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& c = picture.at(x, y);
            *p++ = c.r;
            *p++ = c.g;
            *p++ = c.b;
            if (alpha) *p++ = *alpha;
        }
    }
    return surface;
}

}  // namespace

void writePng(const Picture& picture, const std::string& path, std::uint8_t alpha) {
    // 255 becomes no alpha at all, which selects the 24-bit surface; 0 is still a value and gives
    // a fully transparent RGBA image.
    SDL_Surface* surface = surfaceOf(picture, alpha != 255 ? std::optional<std::uint8_t>(alpha) : std::nullopt);
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (result != 0) throw std::runtime_error("cannot write " + path);
}

void writeIndexedPngWithTransparentEntry(const Picture& picture, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 8, SDL_PIXELFORMAT_INDEX8);
    if (surface == nullptr) throw std::runtime_error(SDL_GetError());
    std::vector<Rgb> colours;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& c = picture.at(x, y);
            // An index is the colour's position in order of first appearance, so pixels A, B, A
            // are stored as 0, 1, 0. A byte can address 256 entries, hence the limit below.
            auto it = std::find(colours.begin(), colours.end(), c);
            if (it == colours.end()) {
                if (colours.size() == 256) throw std::invalid_argument("too many colours for a palette PNG");
                colours.push_back(c);
                it = colours.end() - 1;
            }
            pixels[static_cast<std::ptrdiff_t>(y) * surface->pitch + x] = static_cast<std::uint8_t>(it - colours.begin());
        }
    std::vector<SDL_Color> palette;
    // The palette is empty only while its first entry is built, so the top-left pixel's colour
    // gets alpha 0, wherever it occurs, and the others 255.
    for (const Rgb& c : colours) palette.push_back({c.r, c.g, c.b, static_cast<Uint8>(palette.empty() ? 0 : 255)});
    SDL_SetPaletteColors(surface->format->palette, palette.data(), 0, static_cast<int>(palette.size()));
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (result != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace tintor::test
