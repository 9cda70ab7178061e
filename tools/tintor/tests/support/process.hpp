// Running the real program from the tests, and scratch directories for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tintor::test {

struct ProcessResult {
    int exitCode = -1;   // the exit status, or minus the signal number that ended the process
    std::string output;  // everything written to standard output
};

struct RunOptions {
    std::filesystem::path workingDirectory;
    // Largest file the process may write, in bytes (RLIMIT_FSIZE). Binds root
    // too, so it is an honest way to make writing fail part way.
    std::optional<unsigned long> fileSizeLimit;
    // Wall-clock seconds before the process is ended by SIGALRM: a hang
    // shows as an exit code of -SIGALRM rather than a test that never ends.
    unsigned timeLimitSeconds = 60;
};

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options);

// A fresh directory, removed with everything in it when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the entries directly inside, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

}  // namespace tintor::test
