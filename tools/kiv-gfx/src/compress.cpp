/*
 * Compresses and decodes two stream formats, LZ77 and run-length, which share a header of a format
 * byte and a 24-bit size. The LZ77 compressor first finds the longest match at each position, then
 * works backwards to the cheapest way to encode each tail, and finally writes the chosen steps
 * forwards. The run-length compressor needs one pass, collecting literals until a run interrupts
 * them. The decoders check the stream against its end and its declared size, and return nothing if
 * it doesn't fit.
 */
#include "compress.hpp"

#include <algorithm>
#include <stdexcept>

namespace kivgfx {
namespace {

// The size goes out low byte first: 0x012345 becomes 45 23 01. Larger input throws before anything
// is written.
void putHeader(std::vector<std::uint8_t>& out, std::uint8_t format, std::size_t size) {
    if (size > kMaxCompressedInput) throw std::length_error("more data than a compressed stream can hold");
    out.push_back(format);
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.push_back(static_cast<std::uint8_t>(size >> 16));
}

struct Match {
    std::uint8_t length = 0;  // 0 when no back-reference of kLz77MinLength or more exists
    std::uint16_t distance = 0;
};

// The longest back-reference at each position (up to kLz77MaxLength, at a
// distance from kLz77MinDistance to kLz77Window). Hash chains of the three bytes
// at each position, walked to the end of the window: every earlier position
// that starts with the same three bytes is seen, so the result is exact.
std::vector<Match> longestMatches(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<Match> matches(n);
    if (n < kLz77MinLength) return matches;
    constexpr unsigned kHashBits = 16;
    // head holds the latest position for each hash and previous links every position to the one
    // before it with the same hash; -1 ends a chain.
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> previous(n, -1);
    auto hashAt = [&](std::size_t p) {
        const std::uint32_t key = (std::uint32_t{data[p]} << 16) | (data[p + 1] << 8) | data[p + 2];
        // The multiplication wraps at 32 bits and the top 16 are kept. Different triples can share
        // a hash, so candidates still have to be compared byte by byte.
        return (key * 2654435761u) >> (32 - kHashBits);
    };
    for (std::size_t pos = 0; pos + kLz77MinLength <= n; ++pos) {
        const std::uint32_t h = hashAt(pos);
        const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(kLz77MaxLength, n - pos));
        // Starting one below the minimum means that only a match of at least the minimum length is
        // recorded. A distance of 0 means none was found.
        unsigned best = kLz77MinLength - 1, bestDistance = 0;
        for (std::int32_t c = head[h]; c >= 0; c = previous[static_cast<std::size_t>(c)]) {
            const std::size_t from = static_cast<std::size_t>(c);
            const std::size_t distance = pos - from;
            if (distance > kLz77Window) break;  // chains run from near to far
            // Skipped without ending the walk, because candidates further along the chain are
            // farther away and may be allowed.
            if (distance < kLz77MinDistance) continue;
            // A candidate must at least reach one byte past the best so far.
            if (data[from + best] != data[pos + best]) continue;
            unsigned length = 0;
            while (length < limit && data[from + length] == data[pos + length]) ++length;
            if (length > best) {
                best = length;
                bestDistance = static_cast<unsigned>(distance);
                // Stopping here also keeps the check of data[pos + best] inside the data: best
                // stays below limit, and limit is at most n - pos.
                if (best == limit) break;
            }
        }
        if (bestDistance != 0) matches[pos] = {static_cast<std::uint8_t>(best), static_cast<std::uint16_t>(bestDistance)};
        // The position joins its chain only after its own search, so a search meets earlier
        // positions only.
        previous[pos] = head[h];
        head[h] = static_cast<std::int32_t>(pos);
    }
    return matches;
}

}  // namespace

std::vector<std::uint8_t> compressLz77(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out;
    // Comes first so that oversized input throws before the costly match search.
    putHeader(out, 0x10, n);
    const std::vector<Match> matches = longestMatches(data);

    // cost[p]: fewest bits from p to the end; a literal costs 9 (byte and flag
    // bit), a back-reference 17. The stream's length in bytes is the rounded-up
    // bit count, so the fewest bits give the fewest bytes.
    constexpr std::uint64_t kLiteralBits = 9, kReferenceBits = 17;
    // The extra entry is the empty tail, which costs nothing and ends the recursion.
    std::vector<std::uint64_t> cost(n + 1, 0);
    std::vector<std::uint8_t> step(n, 1);  // 1: literal; 3..18: reference length
    // Runs backwards because the cost at p depends on the costs of later positions.
    for (std::size_t p = n; p-- > 0;) {
        std::uint64_t best = cost[p + 1] + kLiteralBits;
        std::uint8_t choice = 1;
        // Longest first, so that a tie goes to the longer reference.
        for (unsigned length = matches[p].length; length >= kLz77MinLength; --length) {
            const std::uint64_t c = cost[p + length] + kReferenceBits;
            if (c < best) {
                best = c;
                choice = static_cast<std::uint8_t>(length);
            }
        }
        cost[p] = best;
        step[p] = choice;
    }

    std::size_t flagAt = 0;
    // A full count makes the first block open a flag byte, which is then filled in from the top
    // bit down as blocks follow. Empty input stays a bare header.
    unsigned blocks = 8;
    for (std::size_t p = 0; p < n;) {
        if (blocks == 8) {
            flagAt = out.size();
            out.push_back(0);
            blocks = 0;
        }
        const unsigned length = step[p];
        if (length == 1) {
            out.push_back(data[p]);
        } else {
            // Any shorter prefix of the longest match lies at the same distance.
            const unsigned d = matches[p].distance - 1u;
            out[flagAt] |= static_cast<std::uint8_t>(0x80u >> blocks);
            // The length less the minimum takes the high four bits and the distance less one the
            // other twelve. Length 18 at distance 4096 gives 0xFF 0xFF.
            out.push_back(static_cast<std::uint8_t>(((length - kLz77MinLength) << 4) | (d >> 8)));
            out.push_back(static_cast<std::uint8_t>(d));
        }
        ++blocks;
        p += length;
    }
    return out;
}

std::vector<std::uint8_t> compressRunLength(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out;
    putHeader(out, 0x30, n);
    std::size_t literalStart = 0;
    // Writes the pending bytes up to end as literal blocks. A block holds at most 128 bytes, since
    // its count less one has to fit in the seven bits below the run flag.
    auto flushLiterals = [&](std::size_t end) {
        while (literalStart < end) {
            const std::size_t count = std::min<std::size_t>(end - literalStart, 128);
            out.push_back(static_cast<std::uint8_t>(count - 1));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literalStart),
                       data.begin() + static_cast<std::ptrdiff_t>(literalStart + count));
            literalStart += count;
        }
    };
    std::size_t p = 0;
    while (p < n) {
        // 130 is the longest run a block can hold: 130 - 3 = 127 fills the seven bits.
        std::size_t run = 1;
        while (run < 130 && p + run < n && data[p + run] == data[p]) ++run;
        // A run of two would take two bytes as a block of its own, so it stays among the pending
        // literals and doesn't split them.
        if (run >= 3) {
            // Literals before the run have to be written first to keep the output in order.
            flushLiterals(p);
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 3)));
            out.push_back(data[p]);
            p += run;
            literalStart = p;
        } else {
            p += run;
        }
    }
    flushLiterals(n);
    return out;
}

namespace {

// Reads the declared size, or gives nothing if the stream is shorter than a header or has another
// format byte.
std::optional<std::size_t> headerSize(std::span<const std::uint8_t> stream, std::uint8_t format) {
    if (stream.size() < 4 || stream[0] != format) return std::nullopt;
    return stream[1] | (stream[2] << 8) | (std::size_t{stream[3]} << 16);
}

}  // namespace

// Decodes until the declared size is reached and ignores any bytes after that. It also records the
// shortest distance used, which stays 0 when the stream has no back-reference.
std::optional<Decoded> decodeLz77(std::span<const std::uint8_t> stream) {
    const auto size = headerSize(stream, 0x10);
    if (!size) return std::nullopt;
    Decoded result;
    std::vector<std::uint8_t>& out = result.bytes;
    out.reserve(*size);
    std::size_t at = 4;
    while (out.size() < *size) {
        if (at >= stream.size()) return std::nullopt;
        const std::uint8_t flags = stream[at++];
        // Stops in the middle of a flag byte once the output is complete, since the last group may
        // have fewer than eight blocks.
        for (int bit = 7; bit >= 0 && out.size() < *size; --bit) {
            if ((flags >> bit & 1) == 0) {
                if (at >= stream.size()) return std::nullopt;
                out.push_back(stream[at++]);
                continue;
            }
            if (at + 1 >= stream.size()) return std::nullopt;
            const unsigned length = (stream[at] >> 4) + kLz77MinLength;
            const unsigned distance = (((stream[at] & 0x0Fu) << 8) | stream[at + 1]) + 1;
            at += 2;
            // Refuses a reference that starts before the output or would run past the declared
            // size.
            if (distance > out.size() || out.size() + length > *size) return std::nullopt;
            if (result.shortestDistance == 0 || distance < result.shortestDistance) result.shortestDistance = distance;
            // Copies byte by byte because source and destination may overlap: after "ab", distance
            // 2 and length 4 append "abab". The reserved capacity isn't exceeded, so the byte
            // being read doesn't move.
            for (unsigned i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        }
    }
    return result;
}

std::optional<Decoded> decodeRunLength(std::span<const std::uint8_t> stream) {
    const auto size = headerSize(stream, 0x30);
    if (!size) return std::nullopt;
    Decoded result;
    std::vector<std::uint8_t>& out = result.bytes;
    out.reserve(*size);
    std::size_t at = 4;
    while (out.size() < *size) {
        if (at >= stream.size()) return std::nullopt;
        const std::uint8_t block = stream[at++];
        // The reverse of the compressor's counts: 0x83 means six copies of the next byte, 0x03
        // means four literals.
        const std::size_t count = (block & 0x7Fu) + ((block & 0x80) ? 3u : 1u);
        // Checked before writing, so the output can't grow past the declared size.
        if (out.size() + count > *size) return std::nullopt;
        if (block & 0x80) {
            if (at >= stream.size()) return std::nullopt;
            out.insert(out.end(), count, stream[at++]);
        } else {
            if (at + count > stream.size()) return std::nullopt;
            out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(at + count));
            at += count;
        }
    }
    return result;
}

}  // namespace kivgfx
