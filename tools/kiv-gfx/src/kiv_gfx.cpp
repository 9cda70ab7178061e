/*
 * Turns a command line into written files. parse fills a Settings from the arguments, and run
 * takes it through the fixed palette, the picture, the conversion, the compression and the
 * writing, so that data passes from Picture to Converted to OutputSet to OutputFile. A step starts
 * only when the one before has succeeded, and a failure ends in a message on err and exit code 1
 * or 2. The order at the end of run matters: paths are checked first, then the files are staged,
 * and commit is called only when all of them are. The report goes to out after that.
 */
#include "kiv_gfx.hpp"


#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <kivtools/file_replace.hpp>
#include <kivtools/read_file.hpp>

#include "compress.hpp"
#include "convert.hpp"
#include "output.hpp"
#include "palette_file.hpp"
#include "picture.hpp"

namespace kivgfx {
namespace {

// The defaults named here (text, 4 bits, 8x8 cells, 2-byte map elements, C output) are really set
// by the initial values in ConvertOptions and Settings, so a change has to be made in both places.
constexpr const char* kUsage =
    "Usage: kiv-gfx [options] PICTURE\n"
    "Converts a PNG or Windows bitmap into data for the console.\n"
    "\n"
    "  -k, --kind KIND          what to make (default text):\n"
    "                             text      tiles and a text-background map (tile, flips, palette bank)\n"
    "                             dynamic   a tile set and a map of tile numbers, for dynamic tile reloading\n"
    "                             rotation  256-colour tiles and a rotation-background map (one byte each)\n"
    "                             objects   object graphics, cell after cell (see --cell)\n"
    "                             bitmap3, bitmap4, bitmap5   a bitmap for that mode\n"
    "                             palette   the palette only\n"
    "  -b, --bpp 4|8            bits per pixel of tiles and objects (default 4)\n"
    "      --cell WxH           object cell size, one of the object sizes (default 8x8)\n"
    "      --map-element 1|2|4  bytes per map element of a dynamic tile map (default 2)\n"
    "      --no-flips           text maps: flipped copies of a tile are not merged\n"
    "      --no-dedupe          store every tile, even repeated ones\n"
    "      --transparent RRGGBB the colour of palette entry 0 for a true-colour picture\n"
    "                           (default: the top-left pixel's)\n"
    "      --reduce             reduce a picture's colours to what the kind holds (256, or\n"
    "                           16-colour banks chosen with each tile's bank); reports the PSNR\n"
    "      --dither             with --reduce: diffuse the error (smoother gradients)\n"
    "      --palette FILE       keep the entries FILE gives (a .pal file, or a picture's\n"
    "                           palette, or a true-colour picture's pixels row by row)\n"
    "      --banks FIRST-LAST   use only palette banks FIRST to LAST (0-15)\n"
    "  -z, --compress PART=FORMAT\n"
    "                           compress PART (tiles, map, palette, bitmap, banks or all) as\n"
    "                           lz77, rle or none; may be repeated, later ones win\n"
    "  -f, --format c|bin       C source and header (default), or a binary file per array\n"
    "  -o, --output-dir DIR     where to write (default: the current directory)\n"
    "  -n, --name NAME          name of the arrays and files (default: from the picture's name)\n"
    "  -q, --quiet              no report\n";

struct Settings {
    ConvertOptions convert;
    std::map<std::string, Compression> compression;
    bool binary = false;
    bool quiet = false;
    std::string outputDir;
    std::string name;
    std::string input;
    // Tells a typed --bpp 4 from the default of 4: only the typed one is refused for a rotation
    // background.
    bool bppGiven = false;
    // Just the path: parse opens no file, and run loads the entries into convert.fixedPalette.
    std::string paletteFile;
};

// These words open the description in the generated files and the first line of the report. run
// cuts the description at the first ", from" for the report, so no name here may contain that
// text.
const char* kindName(Kind k) {
    switch (k) {
        case Kind::TextBackground: return "text background";
        case Kind::DynamicTiles: return "tile set for dynamic tile reloading";
        case Kind::RotationBackground: return "rotation background";
        case Kind::Objects: return "object graphics";
        case Kind::Bitmap3: return "mode 3 bitmap";
        case Kind::Bitmap4: return "mode 4 bitmap";
        case Kind::Bitmap5: return "mode 5 bitmap";
        case Kind::Palette: return "palette";
    }
    return "?";
}

std::optional<Kind> parseKind(const std::string& s) {
    static const std::map<std::string, Kind> kKinds = {
        {"text", Kind::TextBackground}, {"dynamic", Kind::DynamicTiles}, {"rotation", Kind::RotationBackground},
        {"objects", Kind::Objects},     {"bitmap3", Kind::Bitmap3},      {"bitmap4", Kind::Bitmap4},
        {"bitmap5", Kind::Bitmap5},     {"palette", Kind::Palette}};
    const auto it = kKinds.find(s);
    if (it == kKinds.end()) return std::nullopt;
    return it->second;
}

// Reads six hex digits, with or without a leading '#', as red, green and blue: "#FF8000" gives
// 255, 128, 0.
std::optional<Rgb8> parseColour(const std::string& s) {
    std::string hex = s;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    // std::stoul alone would let through spaces, a sign or a 0x prefix, and would throw on text
    // without digits. After this test it sees exactly six hex digits, which fit 24 bits.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    const unsigned long v = std::stoul(hex, nullptr, 16);
    return Rgb8{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The command line, or a message for the user.
std::optional<Settings> parse(const std::vector<std::string>& args, std::string& problem) {
    Settings s;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i on to it, so that the loop does not read
        // it again as an option or a picture. It is taken whatever it looks like, even with a
        // leading '-'. When there is none, problem is set here, which is why the callers only
        // return.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                problem = "option " + a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "-k" || a == "--kind") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto k = parseKind(*v);
            // The comma operator sets the message and then yields std::nullopt as the return
            // value; the refusals below have the same form.
            if (!k) return problem = "unknown kind '" + *v + "'", std::nullopt;
            s.convert.kind = *k;
        } else if (a == "-b" || a == "--bpp") {
            const auto v = value();
            if (!v) return std::nullopt;
            if (*v != "4" && *v != "8") return problem = "--bpp takes 4 or 8", std::nullopt;
            s.convert.bitsPerPixel = *v == "4" ? 4 : 8;
            s.bppGiven = true;
        } else if (a == "--cell") {
            const auto v = value();
            if (!v) return std::nullopt;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // The fourth conversion catches trailing text: "16x32" fills three fields, "16x32k"
            // four and "16x" two, and only three is accepted.
            if (std::sscanf(v->c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || !isObjectSize(w, h))
                return problem = "--cell takes an object size such as 16x32, not '" + *v + "'", std::nullopt;
            s.convert.cellWidth = w;
            s.convert.cellHeight = h;
        } else if (a == "--map-element") {
            const auto v = value();
            if (!v) return std::nullopt;
            if (*v != "1" && *v != "2" && *v != "4") return problem = "--map-element takes 1, 2 or 4", std::nullopt;
            s.convert.mapElementSize = std::stoi(*v);
        } else if (a == "--no-flips") {
            s.convert.flips = false;
        } else if (a == "--no-dedupe") {
            s.convert.dedupe = false;
        } else if (a == "--transparent") {
            const auto v = value();
            if (!v) return std::nullopt;
            const auto c = parseColour(*v);
            if (!c) return problem = "--transparent takes a colour as RRGGBB, not '" + *v + "'", std::nullopt;
            s.convert.transparent = c;
        } else if (a == "--reduce") {
            s.convert.reduce = true;
        } else if (a == "--dither") {
            s.convert.dither = true;
        } else if (a == "--palette") {
            const auto v = value();
            if (!v) return std::nullopt;
            s.paletteFile = *v;
        } else if (a == "--banks") {
            const auto v = value();
            if (!v) return std::nullopt;
            int first = 0, last = 0;
            char dash = 0, extra = 0;
            // Counts the fields filled: "3" gives 1, "2-5" gives 3, and "2-5x" gives 4 and is
            // refused.
            const int got = std::sscanf(v->c_str(), "%d%c%d%c", &first, &dash, &last, &extra);
            // A single number is a range of one bank: "3" becomes 3 to 3.
            if (got == 1) last = first;
            // %d also takes leading spaces and signs, so a lone number must be digits throughout.
            // What passes satisfies 0 <= first <= last <= 15.
            if (!((got == 1 && v->find_first_not_of("0123456789") == std::string::npos) || (got == 3 && dash == '-')) ||
                first < 0 || last > 15 || first > last)
                return problem = "--banks takes FIRST-LAST, palette banks from 0 to 15, not '" + *v + "'", std::nullopt;
            s.convert.banks = std::make_pair(first, last);
        } else if (a == "-z" || a == "--compress") {
            const auto v = value();
            if (!v) return std::nullopt;
            const std::size_t eq = v->find('=');
            // Without an '=' the whole value becomes the part and the format stays empty; kFormats
            // has no such key, so the test below refuses it.
            const std::string part = v->substr(0, eq), format = eq == std::string::npos ? "" : v->substr(eq + 1);
            static const std::map<std::string, Compression> kFormats = {
                {"none", Compression::None}, {"lz77", Compression::Lz77}, {"rle", Compression::RunLength}};
            const bool knownPart = part == "tiles" || part == "map" || part == "palette" || part == "bitmap" ||
                                   part == "banks" || part == "all";
            if (!knownPart || !kFormats.count(format))
                return problem = "--compress takes PART=FORMAT (tiles, map, palette, bitmap, banks or all = lz77, rle or none), not '" + *v + "'",
                       std::nullopt;
            // "all" drops what was set before for single parts, so that the later option wins:
            // tiles=rle then all=lz77 leaves the tiles as LZ77, whereas all=lz77 then tiles=rle
            // keeps run-length for the tiles.
            if (part == "all") s.compression.clear();
            s.compression[part] = kFormats.at(format);
        } else if (a == "-f" || a == "--format") {
            const auto v = value();
            if (!v) return std::nullopt;
            if (*v != "c" && *v != "bin") return problem = "--format takes c or bin", std::nullopt;
            s.binary = *v == "bin";
        } else if (a == "-o" || a == "--output-dir") {
            const auto v = value();
            if (!v) return std::nullopt;
            s.outputDir = *v;
        } else if (a == "-n" || a == "--name") {
            const auto v = value();
            if (!v) return std::nullopt;
            // The name becomes part of C identifiers, macros and file names, so it must be an
            // identifier as typed; unlike a name derived from the picture, it is not altered to
            // fit.
            if (!isIdentifier(*v)) return problem = "--name takes a C identifier, not '" + *v + "'", std::nullopt;
            s.name = *v;
        } else if (a == "-q" || a == "--quiet") {
            s.quiet = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return problem = "unknown option " + a, std::nullopt;
        } else if (s.input.empty()) {
            s.input = a;
        } else {
            return problem = "one picture at a time: '" + a + "' is a second", std::nullopt;
        }
    }
    // The checks from here on wait for the end of the loop because options may come in any order:
    // --dither may stand before --reduce, and --bpp before --kind.
    if (s.input.empty()) return problem = "no picture given", std::nullopt;
    if (s.bppGiven && s.convert.bitsPerPixel == 4 && s.convert.kind == Kind::RotationBackground)
        return problem = "rotation backgrounds have 256 colours: --bpp 4 does not apply", std::nullopt;
    if (s.convert.dither && !s.convert.reduce) return problem = "--dither works with --reduce", std::nullopt;
    const bool fifteenBit = s.convert.kind == Kind::Bitmap3 || s.convert.kind == Kind::Bitmap5;
    if (fifteenBit && (s.convert.banks || !s.paletteFile.empty()))
        return problem = "mode 3 and 5 bitmaps have no palette: --palette and --banks do not apply", std::nullopt;
    // identifierFrom returns an identifier, so the name meets the rule of --name either way.
    if (s.name.empty()) s.name = identifierFrom(s.input);
    return s;
}

// The most data a game can hold: a cartridge's 32 MB.
constexpr std::size_t kMaxOutputBytes = std::size_t{32} << 20;

// Whether a file may be replaced: it does not exist, or it carries the marker
// that every source and header this tool writes has on its first line.
bool madeByUs(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // nothing there (a directory fails at the rename with its own reason)
    std::string firstLine;
    std::getline(in, firstLine);
    return firstLine.find(kGeneratedMarker) != std::string::npos;
}

// A setting for the part itself comes before "all", and without either the part stays
// uncompressed. With all=lz77 and map=none, the map is stored as it is and the other parts as
// LZ77.
Compression compressionFor(const Settings& s, const std::string& part) {
    auto it = s.compression.find(part);
    if (it == s.compression.end()) it = s.compression.find("all");
    return it == s.compression.end() ? Compression::None : it->second;
}

}  // namespace

// Works in stages that return at the first failure. No output is written before the staging near
// the end, so a failure up to there leaves the files of an earlier run as they were.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || (args.size() == 1 && (args[0] == "-h" || args[0] == "--help"))) {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? 2 : 0;
    }
    std::string problem;
    const std::optional<Settings> settings = parse(args, problem);
    if (!settings) {
        err << "kiv-gfx: " << problem << "\n" << "Try 'kiv-gfx --help'.\n";
        return 2;
    }
    Settings s = *settings;
    // For failures that concern the picture or the output: the message starts with the picture's
    // path, and the value returned is run's exit code.
    auto fail = [&](const std::string& why) {
        err << "kiv-gfx: " << s.input << ": " << why << '\n';
        return 1;
    };
    // A bad palette file is reported under its own path rather than through fail, which would name
    // the picture.
    if (!s.paletteFile.empty()) {
        std::string why;
        const auto fixed = loadFixedPalette(s.paletteFile, why);
        if (!fixed) {
            err << "kiv-gfx: " << s.paletteFile << ": " << why << '\n';
            return 1;
        }
        s.convert.fixedPalette = *fixed;
    }

    std::string why;
    const auto fileBytes = kivtools::readInputFile(s.input, kMaxFileBytes, why);
    if (!fileBytes) return fail("cannot read the file: " + why);
    const auto picture = decodePicture(*fileBytes, why);
    if (!picture) return fail("not a PNG or Windows bitmap that can be read: " + why);

    const ConvertResult result = convert(*picture, s.convert);
    if (!result.converted)
        return fail(result.error.message + (result.error.reducible ? "\n  (--reduce chooses the colours that fit and look closest)" : ""));

    OutputSet set;
    set.name = s.name;
    std::ostringstream description;
    description << kindName(s.convert.kind);
    // The kinds for which --bpp decides the number of colours. Rotation backgrounds are left out
    // because they have 256 whatever bitsPerPixel holds.
    const bool tiled = s.convert.kind == Kind::TextBackground || s.convert.kind == Kind::DynamicTiles || s.convert.kind == Kind::Objects;
    if (tiled) description << ", " << (s.convert.bitsPerPixel == 8 ? 256 : 16) << " colours";
    description << ", from " << identifierFrom(s.input);
    set.description = description.str();
    set.counts = result.converted->counts;
    std::ostringstream report;
    for (const Block& block : result.converted->blocks) {
        OutputArray array;
        array.part = block.part;
        array.compression = compressionFor(s, block.part);
        array.decodedSize = block.bytes.size();
        // Tested before compressing, and only for parts that are to be compressed; a larger
        // uncompressed part goes on to the test of the total.
        if (block.bytes.size() > kMaxCompressedInput && array.compression != Compression::None)
            return fail("the " + block.part + " are larger than a compressed stream can hold (16 MB)");
        // Stays empty for an uncompressed part. For the others, an empty value after the switch
        // means that the stream did not decode, which is refused just like differing bytes.
        std::optional<Decoded> check;
        switch (array.compression) {
            case Compression::None: array.bytes = block.bytes; break;
            case Compression::Lz77:
                array.bytes = compressLz77(block.bytes);
                check = decodeLz77(array.bytes);
                break;
            case Compression::RunLength:
                array.bytes = compressRunLength(block.bytes);
                check = decodeRunLength(array.bytes);
                break;
        }
        // Every stream is decoded again before it is written: a fault of the
        // compressor must never reach a game as garbled graphics.
        if (array.compression != Compression::None && (!check || check->bytes != block.bytes))
            return fail("internal error: the " + block.part + " did not decode to themselves; nothing written");
        report << "  " << s.name << ' ' << block.part << ": " << block.bytes.size() << " bytes";
        if (array.compression != Compression::None) {
            char ratio[32];
            // An empty block would divide by zero, so it is shown as 100%. Otherwise 400 bytes
            // from 1000 give 40.0%, and a stream longer than its data gives more than 100%.
            std::snprintf(ratio, sizeof ratio, "%.1f%%", block.bytes.empty() ? 100.0 : 100.0 * array.bytes.size() / block.bytes.size());
            report << ", " << (array.compression == Compression::Lz77 ? "LZ77 " : "run-length ") << array.bytes.size()
                   << " bytes (" << ratio << ")";
        }
        report << '\n';
        // The bytes are moved, not copied, so array must not be read after this; the report line
        // above has already taken its size.
        set.arrays.push_back(std::move(array));
    }

    // Adds up the bytes as they will be stored, so data of more than 32 MB can still pass once
    // compressed.
    std::size_t total = 0;
    for (const OutputArray& array : set.arrays) total += array.bytes.size();
    if (total > kMaxOutputBytes)
        return fail("the data (" + std::to_string(total) + " bytes) cannot fit a cartridge of 32 MB; nothing written");

    const std::vector<OutputFile> files = s.binary ? binaryFiles(set) : cSourceFiles(set);
    // Adds a slash only where one is missing: "out" becomes "out/", "out/" stays, and an empty
    // setting stays empty and means the current directory. back() is read only when the string is
    // not empty.
    const std::string directory = s.outputDir.empty() ? std::string() : s.outputDir + (s.outputDir.back() == '/' ? "" : "/");
    // Nothing is written over the picture itself, nor over a source or header
    // that this tool did not make (a hand-written player.c beside player.png).
    for (const OutputFile& f : files) {
        const std::string path = directory + f.fileName;
        if (kivtools::sameFile(s.input, path))
            return fail("'" + path + "' is the picture itself; choose another --name or --output-dir; nothing written");
        // Binary files carry no marker, so the test applies to C output only.
        if (!s.binary && !madeByUs(path))
            return fail("'" + path + "' was not made by kiv-gfx; not replacing it (move it, or choose another --name); nothing written");
    }
    kivtools::StagedFiles staged(".kiv-gfx-");
    for (const OutputFile& f : files)
        if (!staged.stage(directory + f.fileName, f.bytes))
            return fail("cannot write '" + directory + f.fileName + "': " + staged.why() + "; nothing written");
    // Unlike the messages above, this one does not say that nothing was written: it names the file
    // at which commit failed.
    if (!staged.commit()) return fail("cannot write '" + staged.failedPath() + "': " + staged.why());

    if (!s.quiet) {
        // Drops the ending such as ", from cave", since the picture's path already starts the
        // line.
        out << s.input << ": " << set.description.substr(0, set.description.find(", from")) << '\n';
        for (const std::string& note : result.converted->notes) out << "  " << note << '\n';
        out << report.str();
        for (const auto& [what, value] : set.counts) out << "  " << what << ' ' << value << '\n';
    }
    return 0;
}

}  // namespace kivgfx
