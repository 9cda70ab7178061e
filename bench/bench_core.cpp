// Core paths: the profiling hooks and the DMA functions beside raw DMA.
#include "bench.h"
#include "kiv_hw.h"

// Both leaves take and return a u32, so the same loop can run around either one and the two
// timings differ only by the function called.
extern "C" u32 BenchInstrumentedLeaf(u32 x);
extern "C" u32 BenchPlainLeaf(u32 x);

namespace {

// 2048 bytes hold the largest copy measured here, 512 units of 32 bits; the alignment is what word
// transfers need.
alignas(4) u8 gEwram[2048];
u8 *const kVram = reinterpret_cast<u8 *>(KIV_MEM_VRAM + 0x4000);

constexpr u32 kCopy16 = KIV_DMA_ENABLE | KIV_DMA_16BIT;
constexpr u32 kCopy32 = KIV_DMA_ENABLE | KIV_DMA_32BIT;
constexpr u32 kFill16 = KIV_DMA_ENABLE | KIV_DMA_16BIT | KIV_DMA_SRC_FIXED;
constexpr u32 kFill32 = KIV_DMA_ENABLE | KIV_DMA_32BIT | KIV_DMA_SRC_FIXED;

// `count` is in transfer units, not bytes: halfwords or words, as `control` selects.
void RawDma(void *dest, const void *src, u32 count, u32 control) {
    KIV_REG_DMA3DAD = ADDR(dest);
    KIV_REG_DMA3SAD = ADDR(src);
    // One 32-bit write sets the count (low half) and the control bits (high half). The enable bit
    // in it starts the transfer, so both addresses must be written before.
    KIV_REG_DMA3CNT = count | (control << 16);
    kivb::SyncDma();
}

constexpr u32 kCalls = 100;

}  // namespace

KIV_BENCH("Profiling hooks") {
    u32 x = 0;
    const u32 plain = kivb::Measure([&] {
        // Each result is the next argument, which ties the calls together in a chain.
        for (u32 i = 0; i < kCalls; ++i) x = BenchPlainLeaf(x);
    });
    const u32 traced = kivb::Measure([&] {
        for (u32 i = 0; i < kCalls; ++i) x = BenchInstrumentedLeaf(x);
    });
    kivb::Row("plain call (loop of 100)", plain, kCalls);
    kivb::Row("instrumented call (loop of 100)", traced, kCalls);
    // Loop and call costs occur in both figures and cancel out, which leaves the hooks.
    kivb::Row("hooks, enter + exit, per call", traced - plain, kCalls);
}

// Measures `body(n)` warm at two sizes and prints both rows and the slope.
template <typename F>
void TwoSizes(const char *name, u32 small, u32 large, F &&body) {
    const u32 c1 = kivb::MeasureWarm([&] { body(small); });
    const u32 c2 = kivb::MeasureWarm([&] { body(large); });
    // Two sizes separate the cost per unit from the fixed cost: 600 cycles for 256 units and 1112
    // for 512 would give 2 per unit and 88 fixed.
    kivb::Slope(name, c1, small, c2, large);
}

KIV_BENCH("DMA: external RAM to video RAM, 256 and 512 units") {
    TwoSizes("kiv_DmaCopy32", 256, 512, [](u32 n) { kiv_DmaCopy32(kVram, gEwram, n); kivb::SyncDma(); });
    TwoSizes("raw DMA copy, 32-bit", 256, 512, [](u32 n) { RawDma(kVram, gEwram, n, kCopy32); });
    TwoSizes("kiv_DmaCopy16", 256, 512, [](u32 n) { kiv_DmaCopy16(kVram, gEwram, n); kivb::SyncDma(); });
    TwoSizes("raw DMA copy, 16-bit", 256, 512, [](u32 n) { RawDma(kVram, gEwram, n, kCopy16); });
    // The copy for the vertical blank only arms the channel: its call is all of its
    // fixed cost. The armed copy is cancelled before it runs.
    const u32 armed = kivb::MeasureWarm([] { kiv_DmaCopy16VBL(kVram, gEwram, 256); });
    KIV_REG_DMA3CNT_H = 0;
    kivb::Row("kiv_DmaCopy16VBL: fixed cost (arming)", armed, 1);
}

KIV_BENCH("DMA fills into video RAM, 256 and 512 units") {
    // The fill value sits on the stack (internal work RAM), as in the library's fills.
    volatile u32 fillWord = 0x12345678;
    // The DMA reads these variables through their addresses, so volatile keeps the values really
    // stored in memory.
    volatile u16 fillHalf = 0x5A5A;
    TwoSizes("kiv_DmaSet32", 256, 512, [](u32 n) { kiv_DmaSet32(kVram, 0x12345678, n); kivb::SyncDma(); });
    TwoSizes("raw DMA fill, 32-bit", 256, 512,
             [&](u32 n) { RawDma(kVram, const_cast<u32 *>(&fillWord), n, kFill32); });
    TwoSizes("kiv_DmaSet16", 256, 512, [](u32 n) { kiv_DmaSet16(kVram, 0x5A5A, n); kivb::SyncDma(); });
    // Sizes are in bytes from here on: 512 and 1024 bytes are the 256 and 512 halfwords of the row
    // above.
    TwoSizes("kiv_DmaSet8, even start and size (bytes)", 512, 1024,
             [](u32 n) { kiv_DmaSet8(kVram, 0x5A, n); kivb::SyncDma(); });
    TwoSizes("kiv_DmaZeroMemory (bytes)", 512, 1024, [](u32 n) { kiv_DmaZeroMemory(kVram, n); kivb::SyncDma(); });
    // With 512 bytes from offset 1, the edge bytes are at 1 and 512, with 255 halfwords between
    // them.
    TwoSizes("kiv_DmaSet8, odd start (bytes)", 512, 1024, [](u32 n) { kiv_DmaSet8(kVram + 1, 0x5A, n); kivb::SyncDma(); });
    TwoSizes("raw DMA fill, 16-bit (bytes)", 512, 1024,
             [&](u32 n) { RawDma(kVram, const_cast<u16 *>(&fillHalf), n / 2, kFill16); });
    kivb::Note("");
    kivb::Note("kiv_DmaSet8 and kiv_DmaZeroMemory share one byte fill: hand-written Thumb code in ROM that saves no");
    kivb::Note("registers and writes the last byte before the halfword fill, so that nothing is kept across the");
    kivb::Note("transfer. The release variant enters it directly; the debug variant calls it after its checks.");
    kivb::Note("From an odd start in video RAM the fill writes two edge bytes, the first and the last, each a read");
    kivb::Note("and rewrite of its halfword: the odd-start fixed cost is the even one plus those two.");
}
