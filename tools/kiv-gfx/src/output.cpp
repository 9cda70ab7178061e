#include "output.hpp"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace kivgfx {
namespace {

std::string upper(const std::string& s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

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
std::uint32_t stampOf(const std::string& text, std::uint32_t hash = 2166136261u) {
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

    std::ostringstream data;
    for (const OutputArray& a : set.arrays) {
        data << "\n/* " << formatName(a.compression) << " */\nconst unsigned char " << set.name << capitalised(a.part) << '['
          << macro << '_' << upper(a.part) << "_SIZE] __attribute__((aligned(4))) = {";
        char hex[8];
        for (std::size_t i = 0; i < a.bytes.size(); ++i) {
            std::snprintf(hex, sizeof hex, "0x%02X,", a.bytes[i]);
            data << (i % 16 == 0 ? "\n    " : " ") << hex;
        }
        data << "\n};\n";
    }

    // A header and source of different runs (an interrupted run, two at once)
    // must never build quietly: the stamp covers both, and the source checks it.
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "0x%08Xu", stampOf(data.str(), stampOf(h.str())));
    const std::string stampMacro = "KIV_ASSET_" + set.name + "_STAMP";
    h << "\n/* Ties this header to the source written with it. */\n#define " << stampMacro << ' ' << stamp << "\n\n#endif\n";
    std::ostringstream c;
    c << "/* " << set.name << ": " << set.description << ". " << kGeneratedMarker << " */\n"
      << "#include \"" << set.name << ".h\"\n\n"
      << "#if !defined(" << stampMacro << ") || " << stampMacro << " != " << stamp << "\n"
      << "#error \"" << set.name << ".h and " << set.name
      << ".c come from different runs of kiv-gfx: convert the picture again\"\n#endif\n"
      << data.str();
    return {{set.name + ".h", bytesOf(h.str())}, {set.name + ".c", bytesOf(c.str())}};
}

std::vector<OutputFile> binaryFiles(const OutputSet& set) {
    std::vector<OutputFile> files;
    for (const OutputArray& a : set.arrays) files.push_back({set.name + "." + a.part + ".bin", a.bytes});
    return files;
}

std::string identifierFrom(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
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
