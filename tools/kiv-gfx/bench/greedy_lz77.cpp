/*
 * Builds the stream in one forward pass: a four-byte header, then groups of a flag byte and up to
 * eight blocks. The longest match at a position is taken at once, without asking whether a shorter
 * one would let a better match follow.
 */
#include "greedy_lz77.hpp"

#include <algorithm>

namespace kivgfx::bench {

std::vector<std::uint8_t> greedyLz77(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    // The size has three bytes, low byte first, so the input must be shorter than 2^24 bytes.
    std::vector<std::uint8_t> out = {0x10, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                     static_cast<std::uint8_t>(n >> 16)};
    std::size_t flagAt = 0;
    // A full count makes the first block open a flag byte; empty input gets none.
    unsigned blocks = 8;
    for (std::size_t p = 0; p < n;) {
        if (blocks == 8) {
            flagAt = out.size();
            out.push_back(0);
            blocks = 0;
        }
        const std::size_t limit = std::min<std::size_t>(18, n - p);
        std::size_t best = 0, bestDistance = 0;
        // Nearer distances come first and only a longer match replaces the best, so ties keep the
        // nearest.
        for (std::size_t d = 2; d <= 4096 && d <= p && best < limit; ++d) {
            std::size_t length = 0;
            while (length < limit && data[p - d + length] == data[p + length]) ++length;
            if (length > best) {
                best = length;
                bestDistance = d;
            }
        }
        if (best >= 3) {
            out[flagAt] |= static_cast<std::uint8_t>(0x80u >> blocks);
            // Length 5 at distance 300 gives 0x21 and 0x2B: 5 - 3 in the high half, then 299 in
            // twelve bits.
            out.push_back(static_cast<std::uint8_t>(((best - 3) << 4) | ((bestDistance - 1) >> 8)));
            out.push_back(static_cast<std::uint8_t>(bestDistance - 1));
            p += best;
        } else {
            out.push_back(data[p++]);
        }
        ++blocks;
    }
    return out;
}

}  // namespace kivgfx::bench
