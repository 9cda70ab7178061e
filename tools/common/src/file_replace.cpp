#include "kivtools/file_replace.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kivtools/read_file.hpp"

namespace kivtools {
namespace {

// Temporary files not yet renamed into place, for the signal handler to
// remove: fixed slots, since a handler may neither allocate nor lock.
constexpr std::size_t kSlots = 16;
constexpr std::size_t kSlotPath = 4096;
std::array<std::array<char, kSlotPath>, kSlots> pendingPaths;
std::array<std::atomic<bool>, kSlots> pendingUsed;
std::atomic<bool> handlersInstalled{false};

extern "C" void removePendingAndDie(int signal) {
    for (std::size_t i = 0; i < kSlots; ++i)
        if (pendingUsed[i].load()) ::unlink(pendingPaths[i].data());
    // The default action then ends the process as the signal asked.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installHandlers() {
    if (handlersInstalled.exchange(true)) return;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        if (old.sa_handler != SIG_DFL) continue;  // the program handles it itself
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

int remember(const std::string& temp) {
    if (temp.size() >= kSlotPath) return -1;
    installHandlers();
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (pendingUsed[i].load()) continue;
        std::memcpy(pendingPaths[i].data(), temp.c_str(), temp.size() + 1);
        pendingUsed[i].store(true);
        return static_cast<int>(i);
    }
    return -1;
}

void forget(const std::string& temp) {
    for (std::size_t i = 0; i < kSlots; ++i)
        if (pendingUsed[i].load() && temp == pendingPaths[i].data()) pendingUsed[i].store(false);
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The mode the new file gets: that of the regular file it replaces, or the
// mode a plainly created file would get.
mode_t modeFor(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the bytes to a new file beside `path`; its name, or empty on failure
// with errno set (nothing is left behind then).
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
    remember(tempName);

    bool ok = ::fchmod(fd, modeFor(path)) == 0 && writeAll(fd, bytes);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempName.c_str());
        forget(tempName);
        errno = error;
        return {};
    }
    return tempName;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes, const char* tempPrefix,
                         std::string* why) {
    StagedFiles files(tempPrefix);
    const bool ok = files.stage(path, bytes) && files.commit();
    if (!ok && why) *why = files.why();
    return ok;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

StagedFiles::~StagedFiles() {
    for (const Entry& entry : entries_) {
        ::unlink(entry.temp.c_str());
        forget(entry.temp);
    }
}

bool StagedFiles::stage(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string temp = writeBeside(path, bytes, prefix_);
    if (temp.empty()) {
        why_ = describeError(errno);
        failed_ = path;
        return false;
    }
    entries_.push_back({std::move(temp), path});
    return true;
}

bool StagedFiles::commit() {
    while (!entries_.empty()) {
        const Entry& entry = entries_.front();
        if (::rename(entry.temp.c_str(), entry.target.c_str()) != 0) {
            why_ = describeError(errno);
            failed_ = entry.target;
            return false;  // the destructor removes this and the later temporaries
        }
        forget(entry.temp);
        entries_.erase(entries_.begin());
    }
    return true;
}

}  // namespace kivtools
