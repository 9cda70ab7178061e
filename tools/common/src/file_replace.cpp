#include "kivtools/file_replace.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivtools {
namespace {

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The mode a plainly created file would get.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the bytes to a new file beside `path`; its name, or empty on failure
// (nothing is left behind then).
std::string writeBeside(const std::string& path, std::span<const std::uint8_t> bytes, const std::string& prefix) {
    // A short name of our own beside the target, so that the rename stays
    // within one file system and a long target name cannot get too long.
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string tempName = directory + prefix + "XXXXXX";
    std::vector<char> templ(tempName.begin(), tempName.end());
    templ.push_back('\0');

    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return {};
    tempName.assign(templ.data());

    bool ok = ::fchmod(fd, defaultFileMode()) == 0 && writeAll(fd, bytes);
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tempName.c_str());
        return {};
    }
    return tempName;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes, const char* tempPrefix) {
    StagedFiles files(tempPrefix);
    return files.stage(path, bytes) && files.commit();
}

StagedFiles::~StagedFiles() {
    for (const Entry& entry : entries_) ::unlink(entry.temp.c_str());
}

bool StagedFiles::stage(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string temp = writeBeside(path, bytes, prefix_);
    if (temp.empty()) return false;
    entries_.push_back({std::move(temp), path});
    return true;
}

bool StagedFiles::commit() {
    while (!entries_.empty()) {
        const Entry& entry = entries_.front();
        if (::rename(entry.temp.c_str(), entry.target.c_str()) != 0) {
            failed_ = entry.target;
            return false;  // the destructor removes this and the later temporaries
        }
        entries_.erase(entries_.begin());
    }
    return true;
}

}  // namespace kivtools
