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
// A file replaced keeps its permission bits; a symbolic link at `path` is
// replaced itself, never written through. On failure `why` (when given) says
// what went wrong ("permission denied", "no space left on the disk", ...).
bool replaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes,
                         const char* tempPrefix = ".kivtools-", std::string* why = nullptr);

// Whether two paths name one existing file (the same device and inode), for
// the tools' refusal to write over their own input.
bool sameFile(const std::string& a, const std::string& b);

// Several files that belong together (a C source and its header, say): each is
// written in full beside its target first, and only when all are written are
// they renamed into place. Files staged but not committed are removed when the
// set goes, or when the process is interrupted (SIGINT, SIGTERM, SIGHUP), so a
// failure part way leaves none of the new files behind.
class StagedFiles {
public:
    explicit StagedFiles(const char* tempPrefix = ".kivtools-") : prefix_(tempPrefix) {}
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the bytes to a temporary file beside `path`; false when that
    // fails, with the reason in why().
    bool stage(const std::string& path, std::span<const std::uint8_t> bytes);
    // Renames every staged file over its target. On false, the path of the
    // first target that could not be put in place is in failedPath() and the
    // reason in why(); the targets renamed before it keep their new contents.
    bool commit();
    const std::string& failedPath() const { return failed_; }
    const std::string& why() const { return why_; }

private:
    struct Entry {
        std::string temp;
        std::string target;
    };
    std::string prefix_;
    std::vector<Entry> entries_;
    std::string failed_;
    std::string why_;
};

}  // namespace kivtools
