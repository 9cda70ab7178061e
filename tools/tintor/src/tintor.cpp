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

std::optional<std::vector<Rgb8>> loadLeftColumn(const std::string& path) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    return readLeftColumn(*bytes);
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
        const auto column = loadLeftColumn(input);
        if (!column) {
            sayLine(console, "ERROR: Cannot read '" + input + "'");
            std::fflush(console);
            return 1;
        }

        const std::string output = paletteNameFor(input);
        say(console, "Writing '" + output + "'...");
        std::fflush(console);

        // Every entry is converted before anything is written, so the file
        // on disk is only ever replaced by a complete palette.
        const std::vector<std::uint8_t> palette = encodePalette(*column);
        if (!replaceFileContents(output, palette)) {
            sayLine(console, "failed");
            sayLine(console, "ERROR: Cannot write '" + output + "'");
            std::fflush(console);
            return 1;
        }
        sayLine(console, "ok");
    }
    std::fflush(console);
    return 0;
}

}  // namespace tintor
