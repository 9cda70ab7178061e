/*
 * Reads the fixed palette entries as 15-bit values in one of two ways, chosen by the file's
 * extension: a .pal file is taken as raw entries, and anything else goes through decodePicture and
 * has its colours converted by the shared rule. Both ways refuse more than 256 entries. The
 * messages in problem leave out the path, which run puts in front.
 */
#include "palette_file.hpp"

#include <algorithm>
#include <cctype>

#include "picture.hpp"

namespace kivgfx {

std::optional<std::vector<std::uint16_t>> loadFixedPalette(const std::string& path, std::string& problem) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return problem = "cannot read the palette file", std::nullopt;
    // Only the last four characters count, in either case, so "cave.PAL" is read as a .pal file.
    std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<std::uint16_t> entries;
    if (extension == ".pal") {
        // Little-endian entries as palette memory holds them; bit 15 is not shown.
        if (bytes->size() % 2 != 0 || bytes->empty() || bytes->size() > 512)
            return problem = "a .pal file holds 1 to 256 entries of 2 bytes, not " + std::to_string(bytes->size()) + " bytes", std::nullopt;
        // The low byte comes first: FF 83 reads as 0x83FF, and the mask drops bit 15 to give
        // 0x03FF.
        for (std::size_t i = 0; i < bytes->size(); i += 2)
            entries.push_back(static_cast<std::uint16_t>(((*bytes)[i] | (*bytes)[i + 1] << 8) & 0x7FFF));
        return entries;
    }
    const auto picture = decodePicture(*bytes);
    if (!picture) return problem = "not a .pal file, nor a PNG or Windows bitmap that can be read", std::nullopt;
    const std::vector<Rgb8>& colours = picture->indexed() ? picture->palette : picture->pixels;
    if (colours.size() > 256)
        return problem = "gives " + std::to_string(colours.size()) + " entries, more than the 256 of the palette (a true-colour picture gives one entry a pixel)",
               std::nullopt;
    for (const Rgb8& c : colours) entries.push_back(kivtools::toPaletteEntry(c));
    return entries;
}

}  // namespace kivgfx
