// BIOS decompression of 4 KB: an LZ77 tile set into video RAM and run-length data
// into work RAM. The compressed streams are made at compile time.
#include <stdio.h>
#include <string.h>

#include "bench.h"
#include "compress.h"

namespace {

// The uncompressed originals stay in the program because Check compares the decoded bytes with
// them.
constexpr std::array<u8, 4096> kTiles = kivc::MakeTileSet();
constexpr std::array<u8, 4096> kRuns = kivc::MakeRunData();
// The BIOS decoders read their header as a word, so a compressed stream must start on a 4-byte
// boundary.
alignas(4) constexpr auto kTilesLz77 = kivc::Lz77Encode(kTiles, 2);
alignas(4) constexpr auto kRunsRl = kivc::RlEncode(kRuns);

alignas(4) u8 gOutput[4096];
// The second 16 KB tile block of video RAM. 4,096 bytes fill a quarter of it.
u8 *const kTileVram = reinterpret_cast<u8 *>(0x06004000);

// Prints nothing when the bytes match. A mismatch adds a warning below the table and the run goes
// on, so the timings of a failed decode are still printed.
void Check(const char *what, const void *decoded, const std::array<u8, 4096> &original) {
    if (memcmp(decoded, original.data(), original.size()) != 0) {
        char line[96];
        snprintf(line, sizeof line, "WARNING: %s did not decode to the original bytes", what);
        kivb::Note(line);
    }
}

}  // namespace

KIV_BENCH("BIOS decompression of 4 KB (cycles per decoded byte)") {
    char label[64];
    const u32 lz = kivb::Measure([] { kiv_SwiLZ77UnCompVram(kTileVram, kTilesLz77.bytes); });
    // The casts match %lu whatever type the size has, and snprintf cuts a label that would not
    // fit.
    snprintf(label, sizeof label, "kiv_SwiLZ77UnCompVram, tile set from %lu B", static_cast<unsigned long>(kTilesLz77.size));
    // The unit count is the decoded size, not the compressed one, so the two formats can be
    // compared per byte produced.
    kivb::Row(label, lz, 4096);

    const u32 rl = kivb::Measure([] { kiv_SwiRLUnCompWram(gOutput, kRunsRl.bytes); });
    snprintf(label, sizeof label, "kiv_SwiRLUnCompWram, from %lu B", static_cast<unsigned long>(kRunsRl.size));
    kivb::Row(label, rl, 4096);

    // Both comparisons wait until the timing is done, so memcmp adds nothing to the measured
    // cycles.
    Check("the tile set", kTileVram, kTiles);
    Check("the run-length data", gOutput, kRuns);
    kivb::Note("");
    kivb::Note("Measured on the emulator's built-in BIOS, which charges an estimate of the console's time for LZ77");
    kivb::Note("and no time per byte for run-length data: the run-length row is the call's fixed cost (checks,");
    kivb::Note("profiling hooks, BIOS entry and return), not the console's decoding time.");
}
