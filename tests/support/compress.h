// Compile-time encoders for the BIOS's LZ77 and run-length formats, and the
// generated 4 KB data sets that the decompression tests and the benchmark share.
//
// LZ77: header word 0x10 | size << 8; then groups of a flag byte and up to eight
// blocks, the flag's bits read from bit 7 down; a clear bit is one literal byte, a
// set bit a two-byte back-reference: (length - 3) << 4 | (distance - 1) >> 8, then
// (distance - 1) & 0xFF, for lengths 3..18 and distances 1..4096.
// Run-length: header word 0x30 | size << 8; then blocks: a flag byte with bit 7 set
// is a run of (flag & 0x7F) + 3 copies of the next byte, one with bit 7 clear is
// followed by (flag & 0x7F) + 1 literal bytes.
#ifndef KIV_COMPRESS_H
#define KIV_COMPRESS_H

#include <array>
#include <stddef.h>

#include "kiv.h"

namespace kivc {

template <size_t Capacity>
struct Stream {
    u8 bytes[Capacity] = {};
    u32 size = 0;

    constexpr void Put(u8 b) { bytes[size++] = b; }
    constexpr void PutHeader(u8 format, u32 decodedSize) {
        Put(format);
        Put(static_cast<u8>(decodedSize));
        Put(static_cast<u8>(decodedSize >> 8));
        Put(static_cast<u8>(decodedSize >> 16));
    }
};

constexpr size_t Lz77Capacity(size_t n) { return 4 + n + (n + 7) / 8; }
constexpr size_t RlCapacity(size_t n) { return 4 + n + (n + 127) / 128; }

// Greedy LZ77: at each position the longest match among the nearest earlier
// positions that start with the same three bytes (found through hash chains, which
// keeps the compile-time evaluation short). A minimum distance of 2 makes data that
// the video-RAM decoder, which writes whole halfwords, can read back correctly.
template <size_t N>
constexpr Stream<Lz77Capacity(N)> Lz77Encode(const std::array<u8, N> &data, u32 minDistance) {
    constexpr u32 kHashSize = 4096, kMaxCandidates = 32, kWindow = 4096;
    std::array<u32, kHashSize> head{};  // position + 1 of the latest entry; 0: none
    std::array<u32, N> previous{};      // the same, for the entry before
    auto hash = [&](u32 pos) { return ((data[pos] << 4) ^ (data[pos + 1] << 2) ^ data[pos + 2] ^ (data[pos] >> 4)) & (kHashSize - 1); };
    u32 inserted = 0;  // positions before this one are in the chains
    auto insertUpTo = [&](u32 end) {
        for (; inserted < end && inserted + 2 < N; ++inserted) {
            const u32 h = hash(inserted);
            previous[inserted] = head[h];
            head[h] = inserted + 1;
        }
    };

    Stream<Lz77Capacity(N)> out;
    out.PutHeader(0x10, N);
    u32 pos = 0;
    while (pos < N) {
        const u32 flagAt = out.size;
        out.Put(0);
        for (u32 bit = 0; bit < 8 && pos < N; ++bit) {
            insertUpTo(pos);
            u32 best = 0, bestDistance = 0;
            if (pos + 2 < N) {
                u32 candidate = head[hash(pos)];
                for (u32 tries = 0; candidate != 0 && tries < kMaxCandidates && best < 18; ++tries) {
                    const u32 from = candidate - 1;
                    candidate = previous[from];
                    const u32 d = pos - from;
                    if (d > kWindow) break;
                    if (d < minDistance) continue;
                    u32 len = 0;
                    while (len < 18 && pos + len < N && data[from + len] == data[pos + len]) ++len;
                    if (len > best) {
                        best = len;
                        bestDistance = d;
                    }
                }
            }
            if (best >= 3) {
                out.bytes[flagAt] |= static_cast<u8>(0x80 >> bit);
                out.Put(static_cast<u8>(((best - 3) << 4) | ((bestDistance - 1) >> 8)));
                out.Put(static_cast<u8>(bestDistance - 1));
                pos += best;
            } else {
                out.Put(data[pos++]);
            }
        }
    }
    return out;
}

template <size_t N>
constexpr Stream<RlCapacity(N)> RlEncode(const std::array<u8, N> &data) {
    Stream<RlCapacity(N)> out;
    out.PutHeader(0x30, N);
    u32 pos = 0, literalStart = 0;
    auto flushLiterals = [&](u32 end) {
        while (literalStart < end) {
            const u32 n = end - literalStart < 128 ? end - literalStart : 128;
            out.Put(static_cast<u8>(n - 1));
            for (u32 i = 0; i < n; ++i) out.Put(data[literalStart + i]);
            literalStart += n;
        }
    };
    while (pos < N) {
        u32 run = 1;
        while (run < 130 && pos + run < N && data[pos + run] == data[pos]) ++run;
        if (run >= 3) {
            flushLiterals(pos);
            out.Put(static_cast<u8>(0x80 | (run - 3)));
            out.Put(data[pos]);
            pos += run;
            literalStart = pos;
        } else {
            pos += run;
        }
    }
    flushLiterals(N);
    return out;
}

// A small pseudo-random sequence, the same on every build.
struct Lcg {
    u32 state;
    constexpr u32 Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 16;
    }
};

// 128 tiles of 8 x 8 pixels at 4 bits: solid tiles, stripes, checkers, gradients
// and a share of noisy ones, like the graphics of a game's background.
constexpr std::array<u8, 4096> MakeTileSet() {
    std::array<u8, 4096> tiles{};
    Lcg rng{0x1234567u};
    for (u32 t = 0; t < 128; ++t) {
        const u32 a = rng.Next() & 15, b = rng.Next() & 15;
        const u32 kind = rng.Next() % 6;
        for (u32 y = 0; y < 8; ++y) {
            for (u32 x = 0; x < 8; x += 2) {
                u32 p[2];
                for (u32 k = 0; k < 2; ++k) {
                    const u32 px = x + k;
                    switch (kind) {
                        case 0: p[k] = a; break;
                        case 1: p[k] = (y & 2) ? a : b; break;
                        case 2: p[k] = ((px + y) & 1) ? a : b; break;
                        case 3: p[k] = (a + px / 2 + y) & 15; break;
                        case 4: p[k] = px == y || px == 7 - y ? a : b; break;
                        default: p[k] = rng.Next() & 15; break;
                    }
                }
                tiles[t * 32 + y * 4 + x / 2] = static_cast<u8>(p[0] | (p[1] << 4));
            }
        }
    }
    return tiles;
}

// Runs of 1 to 200 equal bytes between stretches of 1 to 160 varied ones, so that
// the encoder writes both block kinds at their shortest and their longest.
constexpr std::array<u8, 4096> MakeRunData() {
    std::array<u8, 4096> data{};
    Lcg rng{0xBEEFu};
    u32 pos = 0;
    while (pos < data.size()) {
        const u32 runLength = 1 + rng.Next() % 200;
        const u8 value = static_cast<u8>(rng.Next());
        for (u32 i = 0; i < runLength && pos < data.size(); ++i) data[pos++] = value;
        const u32 literals = 1 + rng.Next() % 160;
        for (u32 i = 0; i < literals && pos < data.size(); ++i) data[pos++] = static_cast<u8>(rng.Next() ^ i);
    }
    return data;
}

}  // namespace kivc

#endif
