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

}  // namespace

std::vector<OutputFile> cSourceFiles(const OutputSet& set) {
    const std::string macro = upper(set.name);
    std::ostringstream h;
    h << "/* " << set.name << ": " << set.description << ". Made by kiv-gfx; do not edit. */\n"
      << "#ifndef KIV_ASSET_" << macro << "_H\n#define KIV_ASSET_" << macro << "_H\n\n";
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
    h << "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";

    std::ostringstream c;
    c << "/* " << set.name << ": " << set.description << ". Made by kiv-gfx; do not edit. */\n"
      << "#include \"" << set.name << ".h\"\n";
    for (const OutputArray& a : set.arrays) {
        c << "\n/* " << formatName(a.compression) << " */\nconst unsigned char " << set.name << capitalised(a.part) << '['
          << macro << '_' << upper(a.part) << "_SIZE] __attribute__((aligned(4))) = {";
        char hex[8];
        for (std::size_t i = 0; i < a.bytes.size(); ++i) {
            std::snprintf(hex, sizeof hex, "0x%02X,", a.bytes[i]);
            c << (i % 16 == 0 ? "\n    " : " ") << hex;
        }
        c << "\n};\n";
    }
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
