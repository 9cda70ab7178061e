// Core paths: the profiling hooks and the DMA functions beside raw DMA.
#include "bench.h"

extern "C" u32 BenchInstrumentedLeaf(u32 x);
extern "C" u32 BenchPlainLeaf(u32 x);

namespace {

volatile u32 &RegDmaSource = *reinterpret_cast<volatile u32 *>(0x040000D4);
volatile u32 &RegDmaDest = *reinterpret_cast<volatile u32 *>(0x040000D8);
volatile u32 &RegDmaCount = *reinterpret_cast<volatile u32 *>(0x040000DC);

alignas(4) u8 gEwram[2048];
u8 *const kVram = reinterpret_cast<u8 *>(0x06004000);

void RawDma(void *dest, const void *src, u32 count, u32 control) {
    RegDmaDest = ADDR(dest);
    RegDmaSource = ADDR(src);
    RegDmaCount = count | (control << 16);
    kivb::SyncDma();
}

constexpr u32 kCalls = 100;

}  // namespace

KIV_BENCH("Profiling hooks") {
    u32 x = 0;
    const u32 plain = kivb::Measure([&] {
        for (u32 i = 0; i < kCalls; ++i) x = BenchPlainLeaf(x);
    });
    const u32 traced = kivb::Measure([&] {
        for (u32 i = 0; i < kCalls; ++i) x = BenchInstrumentedLeaf(x);
    });
    kivb::Row("plain call (loop of 100)", plain, kCalls);
    kivb::Row("instrumented call (loop of 100)", traced, kCalls);
    kivb::Row("hooks, enter + exit, per call", traced - plain, kCalls);
}

KIV_BENCH("DMA: external RAM to video RAM, 256 and 512 units") {
    for (int pass = 0; pass < 2; ++pass) {
        u32 c[2];
        const u32 words[2] = {256, 512};
        for (int k = 0; k < 2; ++k) {
            const u32 n = words[k];
            c[k] = pass == 0 ? kivb::MeasureWarm([&] { kiv_DmaCopy32(kVram, gEwram, n); kivb::SyncDma(); })
                             : kivb::MeasureWarm([&] { RawDma(kVram, gEwram, n, 0x8400); });
        }
        kivb::Slope(pass == 0 ? "kiv_DmaCopy32" : "raw DMA copy, 32-bit", c[0], 256, c[1], 512);
    }
    for (int pass = 0; pass < 2; ++pass) {
        u32 c[2];
        const u32 halfwords[2] = {256, 512};
        for (int k = 0; k < 2; ++k) {
            const u32 n = halfwords[k];
            c[k] = pass == 0 ? kivb::MeasureWarm([&] { kiv_DmaCopy16(kVram, gEwram, n); kivb::SyncDma(); })
                             : kivb::MeasureWarm([&] { RawDma(kVram, gEwram, n, 0x8000); });
        }
        kivb::Slope(pass == 0 ? "kiv_DmaCopy16" : "raw DMA copy, 16-bit", c[0], 256, c[1], 512);
    }
}

KIV_BENCH("DMA fills into video RAM, 256 and 512 units") {
    // The fill value sits on the stack (internal work RAM), as in the library's fills.
    volatile u32 fillWord = 0x12345678;
    volatile u16 fillHalf = 0x5A5A;
    for (int pass = 0; pass < 2; ++pass) {
        u32 c[2];
        const u32 words[2] = {256, 512};
        for (int k = 0; k < 2; ++k) {
            const u32 n = words[k];
            c[k] = pass == 0 ? kivb::MeasureWarm([&] { kiv_DmaSet32(kVram, 0x12345678, n); kivb::SyncDma(); })
                             : kivb::MeasureWarm([&] { RawDma(kVram, const_cast<u32 *>(&fillWord), n, 0x8500); });
        }
        kivb::Slope(pass == 0 ? "kiv_DmaSet32" : "raw DMA fill, 32-bit", c[0], 256, c[1], 512);
    }
    u32 c[2];
    const u32 bytes[2] = {512, 1024};
    for (int k = 0; k < 2; ++k) {
        const u32 n = bytes[k];
        c[k] = kivb::MeasureWarm([&] { kiv_DmaSet8(kVram + 1, 0x5A, n); kivb::SyncDma(); });
    }
    kivb::Slope("kiv_DmaSet8, odd start (bytes)", c[0], 512, c[1], 1024);
    for (int k = 0; k < 2; ++k) {
        const u32 n = bytes[k];
        c[k] = kivb::MeasureWarm([&] { RawDma(kVram, const_cast<u16 *>(&fillHalf), n / 2, 0x8100); });
    }
    kivb::Slope("raw DMA fill, 16-bit (bytes)", c[0], 512, c[1], 1024);
}
