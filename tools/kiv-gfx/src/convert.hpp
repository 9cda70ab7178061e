// Turning a picture into the data the console shows: tiles and maps, object
// cells, bitmaps and palettes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture.hpp"

namespace kivgfx {

enum class Kind {
    TextBackground,     // tiles and a map of text-background entries
    DynamicTiles,       // a tile set and a map of plain tile numbers, for dynamic tile reloading
    RotationBackground, // 256-colour tiles and a map of one-byte entries
    Objects,            // object graphics, cell after cell
    Bitmap3,            // 15-bit pixels, up to 240 x 160
    Bitmap4,            // 8-bit palette indices, up to 240 x 160, and the palette
    Bitmap5,            // 15-bit pixels, up to 160 x 128
    Palette,            // the palette only
};

struct ConvertOptions {
    Kind kind = Kind::TextBackground;
    int bitsPerPixel = 4;          // 4 or 8 for tiles and objects
    bool dedupe = true;            // background tiles: store each distinct tile once
    bool flips = true;             // text backgrounds: flipped copies count as duplicates
    int cellWidth = 8;             // objects: the cell size in pixels, an object shape and size
    int cellHeight = 8;
    int mapElementSize = 2;        // dynamic tiles: bytes per map element (1, 2 or 4)
    std::optional<Rgb8> transparent;  // colour of index 0 for true-colour pictures; default the top-left pixel
    // Choosing colours (see reduce.hpp). Without any of these a picture
    // converts colour for colour or not at all, as it always did.
    bool reduce = false;                     // reduce the colours to what the kind holds
    bool dither = false;                     // with reduce: diffuse the error
    std::vector<std::uint16_t> fixedPalette;  // entries the artist fixed, from entry 0 on
    std::optional<std::pair<int, int>> banks;  // the first and last palette bank the picture may use
};

// One array of the output.
struct Block {
    std::string part;   // "tiles", "map", "palette", "bitmap", "banks"
    std::vector<std::uint8_t> bytes;
};

struct Converted {
    std::vector<Block> blocks;
    // Counts worth a constant: tile count, map width and height, cell count...
    std::vector<std::pair<std::string, long>> counts;
    // Lines for the report: how the colours were chosen, and what was lost.
    std::vector<std::string> notes;
};

// The reason a picture cannot be converted, worded for the user.
struct ConvertError {
    std::string message;
    bool reducible = false;  // too many colours, or colours that do not fit: --reduce would convert it
};

// Limits of what the console can address.
inline constexpr std::size_t kMaxTextTiles = 1024;
inline constexpr std::size_t kMaxRotationTiles = 256;
inline constexpr std::size_t kMaxDynamicTiles = 65535;
inline constexpr int kMaxBanks = 16;

// Map entry bits of a text background.
inline constexpr std::uint16_t kEntryHFlip = 0x0400;
inline constexpr std::uint16_t kEntryVFlip = 0x0800;
inline constexpr int kEntryBankShift = 12;

// The cell sizes objects can have: width x height for each shape and size.
bool isObjectSize(int width, int height);

// Converts the picture; on failure the error says why.
struct ConvertResult {
    std::optional<Converted> converted;
    ConvertError error;
};
ConvertResult convert(const Picture& picture, const ConvertOptions& options);

}  // namespace kivgfx
