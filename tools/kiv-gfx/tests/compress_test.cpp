// The BIOS stream formats: exact bytes for small inputs, round trips, the
// video-RAM rule, and the LZ77 compressor against the greedy yardstick.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compress.hpp"
#include "greedy_lz77.hpp"

namespace kivgfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

Bytes repeated(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

Bytes noise(std::size_t n, unsigned alphabet, std::uint32_t seed) {
    std::mt19937 engine(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(engine() % alphabet);
    return out;
}

// 4-bit tiles like a game's: solid, striped, checked and noisy ones.
Bytes tileLike(std::size_t tiles, std::uint32_t seed) {
    std::mt19937 engine(seed);
    Bytes out;
    for (std::size_t t = 0; t < tiles; ++t) {
        const unsigned a = engine() & 15, b = engine() & 15, kind = engine() % 5;
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; x += 2) {
                auto px = [&](unsigned c) {
                    switch (kind) {
                        case 0: return a;
                        case 1: return (y & 2) ? a : b;
                        case 2: return ((c + y) & 1) ? a : b;
                        case 3: return (a + c / 2 + y) & 15;
                        default: return static_cast<unsigned>(engine() & 15);
                    }
                };
                out.push_back(static_cast<std::uint8_t>(px(x) | (px(x + 1) << 4)));
            }
    }
    return out;
}

struct Case {
    const char* name;
    Bytes data;
};

std::vector<Case> corpus() {
    return {
        {"empty", {}},
        {"one byte", {7}},
        {"two equal bytes", {7, 7}},
        {"zeros", repeated(5000, 0)},
        {"text", bytesOf("the quick brown fox jumps over the lazy dog; the quick brown fox jumps again and again")},
        {"alternating", [] { Bytes b; for (int i = 0; i < 999; ++i) b.push_back(i & 1 ? 0x12 : 0x34); return b; }()},
        {"noise, 2 symbols", noise(6000, 2, 1)},
        {"noise, 4 symbols", noise(6000, 4, 2)},
        {"noise, 256 symbols", noise(3000, 256, 3)},
        {"tiles", tileLike(300, 4)},
        {"runs of 129 to 132", [] {
             Bytes b;
             for (int n = 129; n <= 132; ++n) b.insert(b.end(), static_cast<std::size_t>(n), static_cast<std::uint8_t>(n));
             return b;
         }()},
        {"far repeat", [] { Bytes b = noise(5000, 256, 5); Bytes head(b.begin(), b.begin() + 40); b.insert(b.end(), head.begin(), head.end()); return b; }()},
    };
}

TEST(Lz77, SmallInputGivesTheExpectedStream) {
    // Distance 1 is never used: the second 'A' is a literal, then six bytes
    // come from distance 2. Flags L L R, most significant bit first.
    EXPECT_EQ(compressLz77(bytesOf("AAAAAAAA")), (Bytes{0x10, 8, 0, 0, 0x20, 'A', 'A', 0x30, 0x01}));
    // Eighteen bytes is the longest reference; the next block starts a second
    // flag group after eight blocks.
    const Bytes abc = bytesOf("abcdefgabcdefgabcdefgabcdefg");  // 28 bytes: 7 literals, then 18 + 3 from distance 7
    EXPECT_EQ(compressLz77(abc), (Bytes{0x10, 28, 0, 0, 0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0xF0, 0x06, 0x80, 0x00, 0x06}));
}

TEST(Lz77, EveryStreamDecodesToItsDataWithoutDistanceOne) {
    for (const Case& c : corpus()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = compressLz77(c.data);
        EXPECT_EQ((Bytes{stream.begin(), stream.begin() + 4}),
                  (Bytes{0x10, static_cast<std::uint8_t>(c.data.size()), static_cast<std::uint8_t>(c.data.size() >> 8),
                         static_cast<std::uint8_t>(c.data.size() >> 16)}));
        const auto decoded = decodeLz77(stream);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->bytes, c.data);
        EXPECT_NE(decoded->shortestDistance, 1u);
    }
}

TEST(Lz77, FindsARepeatAtTheFarthestDistance) {
    // Two-byte counts never repeat three bytes closer than the copy at the end.
    auto withRepeat = [](std::size_t distance, bool sameBytes) {
        Bytes b;
        for (std::size_t i = 0; b.size() < distance; ++i) {
            b.push_back(static_cast<std::uint8_t>(i));
            b.push_back(static_cast<std::uint8_t>(0x80 | i >> 8));
        }
        b.resize(distance);
        for (std::size_t i = 0; i < 18; ++i) b.push_back(static_cast<std::uint8_t>(sameBytes ? b[i] : 0xF0 ^ i));
        return b;
    };
    // The 18 repeated bytes cost a 2-byte reference instead of 18 literals (and fewer flag bytes).
    EXPECT_GE(compressLz77(withRepeat(4096, false)).size(), compressLz77(withRepeat(4096, true)).size() + 16);
    EXPECT_EQ(compressLz77(withRepeat(4097, true)).size(), compressLz77(withRepeat(4097, false)).size());
}

TEST(Lz77, NeverLongerThanGreedyAndShorterOverall) {
    std::size_t optimalTotal = 0, greedyTotal = 0;
    auto compare = [&](const Bytes& data, const std::string& name) {
        const std::size_t optimal = compressLz77(data).size(), greedy = bench::greedyLz77(data).size();
        EXPECT_LE(optimal, greedy) << name;
        optimalTotal += optimal;
        greedyTotal += greedy;
    };
    for (const Case& c : corpus()) compare(c.data, c.name);
    for (std::uint32_t seed = 10; seed < 40; ++seed) {
        compare(noise(1500, 2 + seed % 5, seed), "noise " + std::to_string(seed));
        compare(tileLike(40, seed), "tiles " + std::to_string(seed));
    }
    // Greedy is one of the parses the search considers: only strictly better
    // totals show the search looks past the longest match.
    EXPECT_LT(optimalTotal, greedyTotal);
}

TEST(Lz77, GreedyYardstickDecodesToo) {
    for (const Case& c : corpus()) {
        const auto decoded = decodeLz77(bench::greedyLz77(c.data));
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded->bytes, c.data) << c.name;
    }
}

TEST(RunLength, SmallInputsGiveTheExpectedStreams) {
    struct Expect {
        Bytes data, stream;
    };
    const Expect table[] = {
        {bytesOf("xxxxxab"), {0x30, 7, 0, 0, 0x82, 'x', 0x01, 'a', 'b'}},
        {bytesOf("abxxx"), {0x30, 5, 0, 0, 0x01, 'a', 'b', 0x80, 'x'}},
        {bytesOf("xx"), {0x30, 2, 0, 0, 0x01, 'x', 'x'}},
        {repeated(130, 9), {0x30, 130, 0, 0, 0xFF, 9}},
        {repeated(131, 9), {0x30, 131, 0, 0, 0xFF, 9, 0x00, 9}},
        {repeated(133, 9), {0x30, 133, 0, 0, 0xFF, 9, 0x80, 9}},
    };
    for (const Expect& e : table) EXPECT_EQ(compressRunLength(e.data), e.stream) << e.data.size();

    Bytes literals = noise(129, 256, 7);
    for (std::size_t i = 1; i < literals.size(); ++i)
        if (literals[i] == literals[i - 1]) literals[i] ^= 0x55;  // no two equal neighbours
    const Bytes stream = compressRunLength(literals);
    ASSERT_EQ(stream.size(), 4u + 1 + 128 + 1 + 1);  // 128 literals at most per block
    EXPECT_EQ(stream[4], 0x7F);
    EXPECT_EQ(stream[4 + 129], 0x00);
}

TEST(RunLength, EveryStreamDecodesToItsData) {
    for (const Case& c : corpus()) {
        const auto decoded = decodeRunLength(compressRunLength(c.data));
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded->bytes, c.data) << c.name;
    }
}

TEST(Decoders, RejectDamagedStreams) {
    const Bytes lz = compressLz77(bytesOf("abcabcabcabcabc"));
    const Bytes rl = compressRunLength(bytesOf("aaaaabcd"));
    EXPECT_FALSE(decodeLz77(rl).has_value()) << "wrong format byte";
    EXPECT_FALSE(decodeRunLength(lz).has_value()) << "wrong format byte";
    EXPECT_FALSE(decodeLz77(Bytes(lz.begin(), lz.end() - 1)).has_value()) << "cut short";
    EXPECT_FALSE(decodeRunLength(Bytes(rl.begin(), rl.end() - 1)).has_value()) << "cut short";
    EXPECT_FALSE(decodeLz77(Bytes{0x10, 4, 0, 0, 0x80, 0x00, 0x05}).has_value()) << "reference before the start";
}

}  // namespace
}  // namespace kivgfx
