// The console BIOS's LZ77 and run-length formats.
//
// Both start with a header word: the format (0x10 LZ77, 0x30 run-length) in
// bits 0-7 and the decoded size in bits 8-31.
// LZ77: groups of a flag byte and up to eight blocks, the flag's bits read from
// bit 7 down; a clear bit is one literal byte, a set bit a two-byte
// back-reference: (length - 3) << 4 | (distance - 1) >> 8, then (distance - 1)
// & 0xFF, for lengths 3..18 and distances 1..4096.
// Run-length: a block byte with bit 7 set is a run of (n & 0x7F) + 3 copies of
// the next byte; one with bit 7 clear is followed by (n & 0x7F) + 1 literals.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kivgfx {

// Largest decoded size the 24-bit header field can state.
inline constexpr std::size_t kMaxCompressedInput = (std::size_t{1} << 24) - 1;

inline constexpr unsigned kLz77MinLength = 3;
inline constexpr unsigned kLz77MaxLength = 18;
inline constexpr unsigned kLz77Window = 4096;
// The video-RAM decoder writes whole halfwords, so the byte just before the
// one being written is not in memory yet: a distance of 1 would read stale
// data. Every stream made here keeps to distances of 2 or more, which work RAM
// decodes the same way.
inline constexpr unsigned kLz77MinDistance = 2;

// The shortest LZ77 stream for the data (for at most kMaxCompressedInput
// bytes). All back-references of one length cost the same, so the shortest
// stream is a shortest path over positions, where a position can step one
// literal on or any length up to its longest match; the group flag bytes add
// one bit per block, counted into the cost, and round the stream up to whole
// bytes only once, at the end.
std::vector<std::uint8_t> compressLz77(std::span<const std::uint8_t> data);

// Run-length stream: runs of 3 or more equal bytes as runs, the rest as literal
// blocks.
std::vector<std::uint8_t> compressRunLength(std::span<const std::uint8_t> data);

struct Decoded {
    std::vector<std::uint8_t> bytes;
    unsigned shortestDistance = 0;  // LZ77: shortest back-reference used; 0 when none
};

// Decoders for either format, as the BIOS reads them; nothing when the stream
// is damaged (wrong format byte, runs past its end, a reference before the
// start, or output past the stated size).
std::optional<Decoded> decodeLz77(std::span<const std::uint8_t> stream);
std::optional<Decoded> decodeRunLength(std::span<const std::uint8_t> stream);

}  // namespace kivgfx
