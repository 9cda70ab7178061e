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
    kivb::Note("An update is the loop, the call and the profiling hooks (the empty call's row, the hooks' row of");
    kivb::Note("the first table), then its own work. The computation is hand-written Thumb code in ROM: sine and");
    kivb::Note("cosine in one load from a table of both, the groups' address from internal RAM, four multiplies,");
    kivb::Note("four halfword stores to the group in external RAM, two registers saved and a bx to return. The");
    kivb::Note("release variant enters it directly; the debug variant checks the handle (a compare, and the");
    kivb::Note("reference count read through a pointer in external RAM) and calls it. ARM code in internal RAM");
    kivb::Note("would run the same work faster, but a call from Thumb code in ROM reaches it only through a");
    kivb::Note("mode-switching veneer, which costs more than the gain. The last row takes away a plain call in the same loop");
    kivb::Note("(the first table's plain call): in the release column, the computation alone.");
}
