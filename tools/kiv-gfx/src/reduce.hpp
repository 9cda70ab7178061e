// Choosing a picture's palette: colours reduced to what the palette holds,
// measured in the console's own 15-bit colours, and for 16-colour graphics the
// banks chosen together with the bank of every tile or object cell. Entries
// the artist fixed keep their colours, and only the banks allowed are used.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kivgfx {

struct ReduceInput {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> colours;  // each pixel's 15-bit entry, row by row
    std::vector<std::uint8_t> clear;     // 1 where the pixel is transparent (entry 0 of its bank)
};

struct ReduceSettings {
    bool lossy = false;   // colours may change; otherwise only a colour-for-colour fit is accepted
    bool dither = false;  // error diffusion while pixels take their entries (lossy only)
    // 16-colour banks: the picture is cut into units of this size, row by row,
    // and every unit's pixels come from one bank. 0: one palette of up to 256 entries.
    int unitWidth = 0;
    int unitHeight = 0;
    int firstBank = 0;  // the banks of 16 entries the picture may use
    int lastBank = 15;
    bool entryZeroShown = false;  // mode-4 bitmaps: entry 0 is a colour like any other
    std::uint16_t entryZero = 0;  // entry 0's colour when no fixed entry gives it
    std::vector<std::uint16_t> fixed;  // entries fixed by the artist, from entry 0 on
};

struct Reduced {
    std::vector<std::uint8_t> indices;   // per pixel: its entry in the whole palette (bank * 16 + entry with banks)
    std::vector<int> unitBank;           // per unit, with banks
    std::vector<std::uint16_t> palette;  // from entry 0 to the last entry (or bank) used or fixed
    std::size_t coloursBefore = 0;       // distinct 15-bit colours of the shown pixels
    std::size_t coloursAfter = 0;        // distinct colours they show now
    int banksUsed = 0;
    bool exact = false;                  // every pixel shows its own colour
    double psnr = 0;                     // of the shown pixels, in 5-bit channels (infinite when exact)
};

// The palette and entries for the picture, or nothing when an exact fit was
// required and there is none. The result is deterministic.
std::optional<Reduced> reduceColours(const ReduceInput& input, const ReduceSettings& settings);

// Peak signal-to-noise ratio, in dB, of `shown` against `original` over the
// pixels that are not clear, on 5-bit channels (peak 31); infinite when equal.
double psnr5(const std::vector<std::uint16_t>& original, const std::vector<std::uint16_t>& shown,
             const std::vector<std::uint8_t>& clear);

}  // namespace kivgfx
