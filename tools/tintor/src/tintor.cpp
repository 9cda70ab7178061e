#include "tintor.hpp"

#include <string_view>

#include "colour.hpp"
#include "file_replace.hpp"
#include "image_reader.hpp"
#include "output_name.hpp"

namespace tintor {
namespace {

// Console lines end with CR LF on every system.
void say(std::FILE* console, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), console);
}

void sayLine(std::FILE* console, std::string_view text) {
    say(console, text);
    say(console, "\r\n");
}

// Every bitmap of kMaxPixels pixels fits, at 32 bits a pixel, with room for
// its headers and colour table.
constexpr std::uint64_t kMaxFileBytes = kMaxPixels * 4 + (std::uint64_t{1} << 20);

std::optional<std::vector<Rgb8>> loadLeftColumn(const std::string& path, std::string& why) {
    const auto bytes = kivtools::readInputFile(path, kMaxFileBytes, why);
    if (!bytes) return std::nullopt;
    auto column = readLeftColumn(*bytes);
    if (!column) why = "not a bitmap or PNG picture that can be read (damaged, or of a kind not read)";
    return column;
}

}  // namespace

int run(std::span<const std::string> inputs, std::FILE* console) {
    sayLine(console, "Tintor v0.1");
    sayLine(console, "");
    if (inputs.empty()) {
        sayLine(console, "Usage: tintor.exe bitmap(s)...");
        std::fflush(console);
        return 1;
    }

    for (const std::string& input : inputs) {
        std::string why;
        const auto column = loadLeftColumn(input, why);
        if (!column) {
            sayLine(console, "ERROR: Cannot read '" + input + "': " + why);
            std::fflush(console);
            return 1;
        }

        const std::string output = paletteNameFor(input);
        say(console, "Writing '" + output + "'...");
        std::fflush(console);

        // Every entry is converted before anything is written, so the file
        // on disk is only ever replaced by a complete palette.
        const std::vector<std::uint8_t> palette = encodePalette(*column);
        // A picture named like its palette (art.pal) is never replaced by it.
        const bool isInput = kivtools::sameFile(input, output);
        if (isInput) why = "it is the picture being read";
        if (isInput || !replaceFileContents(output, palette, &why)) {
            sayLine(console, "failed");
            sayLine(console, "ERROR: Cannot write '" + output + "': " + why);
            std::fflush(console);
            return 1;
        }
        sayLine(console, "ok");
    }
    std::fflush(console);
    return 0;
}

}  // namespace tintor
