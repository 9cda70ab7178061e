// Writing output files so that a failure never leaves a partly written one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kivtools {

// Makes `path` a file holding exactly `bytes`. The data goes to a new file in
// the same directory (named `tempPrefix` and six random characters), which is
// then renamed over `path`: whatever fails, an existing file of that name is
// either left as it was or replaced whole, and no partly written file remains.
bool replaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes,
                         const char* tempPrefix = ".kivtools-");

// Several files that belong together (a C source and its header, say): each is
// written in full beside its target first, and only when all are written are
// they renamed into place. Files staged but not committed are removed when the
// set goes, so a failure part way leaves none of the new files behind.
class StagedFiles {
public:
    explicit StagedFiles(const char* tempPrefix = ".kivtools-") : prefix_(tempPrefix) {}
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the bytes to a temporary file beside `path`; false when that fails.
    bool stage(const std::string& path, std::span<const std::uint8_t> bytes);
    // Renames every staged file over its target. On false, the path of the
    // first target that could not be put in place is in failedPath(); the
    // targets renamed before it keep their new contents.
    bool commit();
    const std::string& failedPath() const { return failed_; }

private:
    struct Entry {
        std::string temp;
        std::string target;
    };
    std::string prefix_;
    std::vector<Entry> entries_;
    std::string failed_;
};

}  // namespace kivtools
