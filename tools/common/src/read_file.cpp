/*
 * Loads files through one helper, readRegular, which opens the path, checks the open descriptor's
 * type and size, and then reads. The public readers differ only in their limit and in whether a
 * larger file is refused or cut. Failures give an empty optional and a reason worded by
 * describeError or at the check itself.
 */
#include "kivtools/read_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivtools {

std::string describeError(int error) {
    switch (error) {
        case ENOENT: return "no such file";
        case EISDIR: return "is a directory";
        case ENOTDIR: return "a directory in the path is a file";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "read-only file system";
        case ENOSPC: return "no space left on the disk";
        case EDQUOT: return "disk quota exceeded";
        case EFBIG: return "file too large";
        case ENAMETOOLONG: return "name too long";
        default: return std::strerror(error);
    }
}

namespace {

// cut decides what a file over maxBytes means: for 100 bytes and a limit of 16, true returns the
// first 16 and false refuses the file.
std::optional<std::vector<std::uint8_t>> readRegular(const std::string& path, std::uint64_t maxBytes, bool cut,
                                                     std::string& why) {
    // Non-blocking, so that opening a FIFO returns at once; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = describeError(errno);
        return std::nullopt;
    }
    // Closes the descriptor on every return below, the refusals included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    // Asks about the open descriptor rather than the path, so the file checked is the one read
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        why = describeError(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        why = "is a directory";
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return std::nullopt;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes && !cut) {
        why = "too large (" + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) + ")";
        return std::nullopt;
    }

    // Exactly the size seen: a file that grows meanwhile is read as it was.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, maxBytes)));
    std::size_t done = 0;
    // A read may return fewer bytes than asked, so done advances until the buffer is full; an
    // interrupted call is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = describeError(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);  // it shrank meanwhile
    return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readInputFile(const std::string& path, std::uint64_t maxBytes,
                                                       std::string& why) {
    return readRegular(path, maxBytes, false, why);
}

std::optional<std::vector<std::uint8_t>> readFileStart(const std::string& path, std::size_t count, std::string& why) {
    return readRegular(path, count, true, why);
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    // Takes the reason that readInputFile writes on failure and drops it.
    std::string why;
    return readInputFile(path, kDefaultMaxInputBytes, why);
}

}  // namespace kivtools
