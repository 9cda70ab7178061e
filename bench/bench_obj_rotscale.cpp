// Rotation/scaling: recomputing every group, as a game that turns all its
// rotating objects does once a frame.
#include <stdio.h>

#include "bench.h"

extern "C" u32 BenchInstrumentedLeaf(u32 x);
extern "C" u32 BenchPlainLeaf(u32 x);

namespace {

// The caller's buffer in internal work RAM, where the guide recommends it.
KIV_IWRAM_BSS alignas(4) u8 gRotScaleBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];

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
    kivb::Note("the first table), then its own work. The computation is hand-written ARM code in internal RAM:");
    kivb::Note("sine and cosine in one load from a table of both in ROM, four multiplies that end early on the");
    kivb::Note("small sine or cosine, four halfword stores to the group, nothing saved on the stack. A call from");
    kivb::Note("Thumb code in ROM reaches it through a three-instruction Thumb bridge (r4 parked in r12, the");
    kivb::Note("address loaded, bx), not the linker's veneer, whose ARM instructions run from ROM. The release");
    kivb::Note("variant enters the bridge directly; the debug variant checks the handle (a compare, and the");
    kivb::Note("reference count read through a pointer in external RAM) and calls it. The groups are in internal");
    kivb::Note("RAM here, where the guide recommends them: in external RAM the four stores take 8 cycles more.");
    kivb::Note("The last row takes away a plain call in the same loop (the first table's plain call): in the");
    kivb::Note("release column, the computation alone.");
}
