/*
 * Renders an OutputSet as files in memory; nothing here touches the disk. cSourceFiles builds the
 * header and the source, ties them together with one stamp and returns the pair, while binaryFiles
 * gives each array's bytes a file name of their own. The set's name is pasted into identifiers,
 * macros and file names without a check, so a caller must pass one that isIdentifier accepts or
 * identifierFrom made.
 */
#include "output.hpp"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace kivgfx {
namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char above 127 can have.
std::string upper(const std::string& s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Makes the part the second half of an array's name: level and tiles give levelTiles.
std::string capitalised(const std::string& s) {
    std::string out = s;
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

const char* formatName(Compression c) {
    switch (c) {
        case Compression::Lz77: return "LZ77";
        case Compression::RunLength: return "run-length";
        default: return "uncompressed";
    }
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// FNV-1a, 32 bits: a stamp that tells two runs' outputs apart.
template <typename Text>
std::uint32_t stampOf(const Text& text, std::uint32_t hash = 2166136261u) {
    // A result passed in as the starting hash continues the stamp over a second text; cSourceFiles
    // chains header and source this way.
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

std::vector<OutputFile> cSourceFiles(const OutputSet& set) {
    const std::string macro = upper(set.name);
    // The guard keeps the name's own case, so level.png and Level.png differ.
    const std::string guard = "KIV_ASSET_" + set.name + "_H";
    std::ostringstream h;
    h << "/* " << set.name << ": " << set.description << ". " << kGeneratedMarker << " */\n"
      << "#ifndef " << guard << "\n#define " << guard << "\n\n";
    for (const OutputArray& a : set.arrays) {
        const std::string m = macro + "_" + upper(a.part);
        h << "#define " << m << "_SIZE " << a.bytes.size() << "u";
        // For a compressed part _SIZE is the length of the stream and _DECODED_SIZE the room it
        // unpacks to: 1000 bytes of tiles stored in 400 give LEVEL_TILES_SIZE 400u and
        // LEVEL_TILES_DECODED_SIZE 1000u.
        if (a.compression != Compression::None)
            h << "  /* " << formatName(a.compression) << " stream of " << a.decodedSize << " bytes */\n#define " << m
              << "_DECODED_SIZE " << a.decodedSize << "u\n";
        else
            h << '\n';
    }
    for (const auto& [what, value] : set.counts) h << "#define " << macro << '_' << what << ' ' << value << '\n';
    h << "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
    for (const OutputArray& a : set.arrays)
        h << "extern const unsigned char " << set.name << capitalised(a.part) << '[' << macro << '_' << upper(a.part)
          << "_SIZE] __attribute__((aligned(4)));\n";
    h << "\n#ifdef __cplusplus\n}\n#endif\n";

    // The arrays' text, written straight into the bytes of the source (a
    // 16 MB array makes about 100 MB of text: it is held once, not copied).
    std::vector<std::uint8_t> source;
    std::size_t textSize = 0;
    for (const OutputArray& a : set.arrays) textSize += a.bytes.size() * 6 + 256;
    source.reserve(textSize + 1024);
    auto append = [&source](const std::string& text) { source.insert(source.end(), text.begin(), text.end()); };
    for (const OutputArray& a : set.arrays) {
        append("\n/* " + std::string(formatName(a.compression)) + " */\nconst unsigned char " + set.name + capitalised(a.part) +
               '[' + macro + '_' + upper(a.part) + "_SIZE] __attribute__((aligned(4))) = {");
        static const char kHex[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < a.bytes.size(); ++i) {
            if (i % 16 == 0) {
                source.push_back('\n');
                source.insert(source.end(), 4, ' ');
            } else {
                source.push_back(' ');
            }
            const std::uint8_t byte = a.bytes[i];
            // Five characters without a terminating zero: byte 0x3C takes '3' from its high half
            // and 'C' from its low half. C allows the comma after the last element.
            const char text[5] = {'0', 'x', kHex[byte >> 4], kHex[byte & 15], ','};
            source.insert(source.end(), text, text + 5);
        }
        append("\n};\n");
    }

    // A header and source of different runs (an interrupted run, two at once)
    // must never build quietly: the stamp covers both, and the source checks it.
    const std::string headerText = h.str();
    char stamp[16];
    // Taken before the text that quotes the stamp is added, since a stamp cannot cover itself. The
    // include guard is still open in headerText; the #endif added below closes it.
    std::snprintf(stamp, sizeof stamp, "0x%08Xu", stampOf(source, stampOf(headerText)));
    const std::string stampMacro = "KIV_ASSET_" + set.name + "_STAMP";
    const std::string header =
        headerText + "\n/* Ties this header to the source written with it. */\n#define " + stampMacro + ' ' + stamp + "\n\n#endif\n";
    const std::string opening = "/* " + set.name + ": " + set.description + ". " + kGeneratedMarker + " */\n#include \"" +
                                set.name + ".h\"\n\n#if !defined(" + stampMacro + ") || " + stampMacro + " != " + stamp +
                                "\n#error \"" + set.name + ".h and " + set.name +
                                ".c come from different runs of kiv-gfx: convert the picture again\"\n#endif\n";
    // Put in front last, because it quotes the stamp computed from the arrays' text that follows
    // it.
    source.insert(source.begin(), opening.begin(), opening.end());
    std::vector<OutputFile> files;
    files.push_back({set.name + ".h", bytesOf(header)});
    files.push_back({set.name + ".c", std::move(source)});
    return files;
}

// Sizes, counts and the kind of compression are not recorded in this form; the files hold the
// stored bytes alone.
std::vector<OutputFile> binaryFiles(const OutputSet& set) {
    std::vector<OutputFile> files;
    for (const OutputArray& a : set.arrays) files.push_back({set.name + "." + a.part + ".bin", a.bytes});
    return files;
}

// "art/3d-cave.v2.png" gives _3d_cave.
std::string identifierFrom(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searching from position 1 keeps a leading dot from leaving an empty name: ".cave.png" gives
    // _cave.
    const std::size_t dot = base.find('.', 1);
    if (dot != std::string::npos) base.resize(dot);
    std::string id;
    for (char c : base) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id.insert(id.begin(), '_');
    return id;
}

bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace kivgfx
