// Writing the converted data: C source and header, or binary files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kivgfx {

enum class Compression { None, Lz77, RunLength };

// One array as it is written: the (possibly compressed) bytes and, for a
// compressed one, the size it decodes to.
struct OutputArray {
    std::string part;  // "tiles", "map", "palette", "bitmap", "banks"
    std::vector<std::uint8_t> bytes;
    Compression compression = Compression::None;
    std::size_t decodedSize = 0;
};

struct OutputSet {
    std::string name;         // a C identifier: arrays are name + Part, constants NAME_PART_...
    std::string description;  // what the data is, for the header's first comment
    std::vector<OutputArray> arrays;
    std::vector<std::pair<std::string, long>> counts;
};

struct OutputFile {
    std::string fileName;  // within the output directory
    std::vector<std::uint8_t> bytes;
};

// On the first line of every source and header written, so that a later run
// knows the file as its own and may replace it.
inline constexpr const char* kGeneratedMarker = "Made by kiv-gfx; do not edit.";

// "<name>.h" and "<name>.c": const arrays aligned to 4 bytes, and constants for
// their sizes and the counts. Both carry a stamp of their contents, and the
// source refuses to compile with a header of another run.
std::vector<OutputFile> cSourceFiles(const OutputSet& set);
// "<name>.<part>.bin" for each array.
std::vector<OutputFile> binaryFiles(const OutputSet& set);

// A C identifier made from a file name: the part before the first dot of the
// last path element, with every character that cannot be in an identifier
// replaced by '_' (and a leading '_' before a digit).
std::string identifierFrom(const std::string& path);
bool isIdentifier(const std::string& name);

}  // namespace kivgfx
