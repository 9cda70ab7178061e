// Reading an input file whole, shared by the host tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivtools {

// Anything larger than this is not a picture or ROM a console game can use.
inline constexpr std::uint64_t kDefaultMaxInputBytes = std::uint64_t{256} << 20;

// The bytes of a regular file of at most maxBytes bytes. Nothing else is read:
// a directory, a device (/dev/zero never ends), a FIFO (it would block until
// someone writes) or a file over the limit is refused before a byte is read,
// with the reason in `why` ("no such file", "is a directory", ...).
std::optional<std::vector<std::uint8_t>> readInputFile(const std::string& path, std::uint64_t maxBytes,
                                                       std::string& why);

// At most the first `count` bytes of a regular file of any size, refused as
// readInputFile refuses (a FIFO is never waited on).
std::optional<std::vector<std::uint8_t>> readFileStart(const std::string& path, std::size_t count, std::string& why);

// The same with the default limit, for callers that need no reason.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

// A short reason for an errno value, as the tools put it in their messages.
std::string describeError(int error);

}  // namespace kivtools
