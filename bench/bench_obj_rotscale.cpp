// Rotation/scaling: recomputing every group, as a game that turns all its
// rotating objects does once a frame.
#include <stdio.h>

#include "bench.h"

extern "C" u32 BenchInstrumentedLeaf(u32 x);
extern "C" u32 BenchPlainLeaf(u32 x);

namespace {

// The caller's buffer in external work RAM, where a game keeps it.
alignas(4) u8 gRotScaleBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];

constexpr u32 kGroups = OBJ_ROTSCALE_COUNT;

}  // namespace

KIV_BENCH("Rotation/scaling (32 groups per row)") {
    kiv_ObjRotScaleInit(gRotScaleBuffer);
    for (u32 i = 0; i < kGroups; ++i) kiv_ObjRotScaleCreate(0, 256, 256);

    const u32 update = kivb::MeasureWarm([] {
        for (u32 h = 0; h < kGroups; ++h) kiv_ObjRotScaleUpdate(static_cast<u8>(h), 64, 320, 192);
    });
    kivb::Row("kiv_ObjRotScaleUpdate, each slot once", update, kGroups);

    // The same loop calling an empty instrumented function: the loop, the call and
    // the profiling hooks, which leaves the update's own work as the difference
    // (give or take the three further arguments, which are constants).
    u32 x = 0;
    const u32 leaf = kivb::MeasureWarm([&] {
        for (u32 h = 0; h < kGroups; ++h) x = BenchInstrumentedLeaf(x);
    });
    kivb::Row("empty instrumented call, same loop", leaf, kGroups);
    // Beyond a plain call in the same loop: the update's body, with the hooks in
    // the debug variant and without them in the release one.
    const u32 plain = kivb::MeasureWarm([&] {
        for (u32 h = 0; h < kGroups; ++h) x = BenchPlainLeaf(x);
    });
    kivb::Row("kiv_ObjRotScaleUpdate beyond a plain call", update - plain, kGroups);

    kiv_ObjRotScaleQuit();
    kivb::Note("");
    kivb::Note("An update is the loop, the call and the profiling hooks (the empty call's row, 95 of it the hooks),");
    kivb::Note("then its own work: saving the arguments across the entry hook, the two handle checks (a compare,");
    kivb::Note("and the reference count read through a pointer in external RAM), sine and cosine read from the ROM");
    kivb::Note("tables, four multiplies, and four halfword stores to the group in external RAM. Thumb code in ROM:");
    kivb::Note("the same code as ARM in internal RAM saved only about 35 cycles, the call through the long-branch");
    kivb::Note("veneer eating most of the faster fetches, so it stays in ROM. Sine and cosine come from one table");
    kivb::Note("of both, in one load. The last row takes away a plain call in the same loop (36 cycles): what is");
    kivb::Note("left is the hooks and the checks in the debug column, and in the release column the table load,");
    kivb::Note("four multiplies and four stores alone.");
}
