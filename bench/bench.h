// The cycle benchmark: each measured path registers a function that reports rows.
#ifndef KIV_BENCH_H
#define KIV_BENCH_H

#include "kiv.h"
#include "kiv_hw.h"
#include "kivtest.h"

namespace kivb {

using BenchFunc = void (*)();

struct Registrar {
    Registrar(const char *group, BenchFunc func);
};

// Cycles spent in `body`, less the counter's own cost.
template <typename F>
u32 Measure(F &&body) {
    const u32 overhead = kivt::CyclesOverhead();
    kivt::CyclesStart();
    body();
    const u32 cycles = kivt::CyclesStop();
    return cycles - overhead;
}

// The same after one untimed run of `body`, so that the figure does not depend on
// what ran before (the state of the cartridge prefetch buffer, for one).
template <typename F>
u32 MeasureWarm(F &&body) {
    body();
    return Measure(body);
}

// One table row: name, cycles, units and cycles per unit.
void Row(const char *name, u32 cycles, u32 units);
// Two sizes of the same path: both rows, then the per-unit slope and the fixed
// cost that the slope leaves over.
void Slope(const char *name, u32 cycles1, u32 units1, u32 cycles2, u32 units2);
// A line of explanation under the table.
void Note(const char *text);

// Reads a DMA register back: with the prefetch buffer on, the CPU runs ahead of a
// DMA start, so a timer stopped right after the start would stop too early.
inline void SyncDma() {
    (void)KIV_REG_DMA3CNT_H;
}
}  // namespace kivb

#define KIV_BENCH_CAT2(a, b) a##b
#define KIV_BENCH_CAT(a, b) KIV_BENCH_CAT2(a, b)
#define KIV_BENCH(group) \
    static void KIV_BENCH_CAT(Bench_, __LINE__)(); \
    static kivb::Registrar KIV_BENCH_CAT(gBench_, __LINE__)(group, KIV_BENCH_CAT(Bench_, __LINE__)); \
    static void KIV_BENCH_CAT(Bench_, __LINE__)()

#endif
