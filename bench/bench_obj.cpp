// Objects: the copy to OAM with every object and group in use, beside a raw DMA of
// a ready-made OAM image, and the per-object calls of a frame.
#include "bench.h"

namespace {

// The objects in external RAM (a plain buffer) and in internal RAM (where the guide
// recommends them); the groups where the guide recommends them.
alignas(4) u8 gObjBuffer[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
KIV_IWRAM_BSS alignas(4) u8 gObjBufferIwram[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
KIV_IWRAM_BSS alignas(4) u8 gRotBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];
// A complete OAM image in internal work RAM, as a game that keeps its own would.
__attribute__((section(".iwram_bss.bench_oam"))) u32 gOamImage[256];

volatile u32 &RegDmaSource = *reinterpret_cast<volatile u32 *>(0x040000D4);
volatile u32 &RegDmaDest = *reinterpret_cast<volatile u32 *>(0x040000D8);
volatile u32 &RegDmaCount = *reinterpret_cast<volatile u32 *>(0x040000DC);

constexpr u32 kCalls = 100;

}  // namespace

// Objects created, shown and in the entry they had the frame before.
void CreateObjects(u32 count) {
    for (u32 i = 0; i < count; ++i) kiv_ObjCreateEx(nullptr, static_cast<u16>(i), static_cast<u16>(i), 0);
}

KIV_BENCH("Objects") {
    kiv_ObjRotScaleInit(gRotBuffer);
    for (u32 i = 0; i < OBJ_ROTSCALE_COUNT; ++i) kiv_ObjRotScaleCreate(i * 16, 256, 256);

    kiv_ObjInit(gObjBufferIwram);
    CreateObjects(KIV_OBJ_COUNT);
    // The first transmit places the new objects, the second finds nothing changed:
    // from then on the list is settled, as in a game's frames.
    kiv_ObjTransmit();
    const u32 transmitIwram = kivb::MeasureWarm([] { kiv_ObjTransmit(); });
    kivb::Row("kiv_ObjTransmit, 128 objects + 32 groups, IWRAM", transmitIwram, KIV_OBJ_COUNT);
    // After a change (one object hidden and shown again) every object is checked.
    kiv_ObjSetVisible(kiv_ObjGetFirst(), TRUE);
    const u32 transmitChanged = kivb::Measure([] { kiv_ObjTransmit(); });
    kivb::Row("kiv_ObjTransmit, 128 + 32, IWRAM, after a change", transmitChanged, KIV_OBJ_COUNT);
    kiv_ObjQuit();
    kiv_ObjInit(gObjBufferIwram);
    CreateObjects(32);
    kiv_ObjTransmit();
    const u32 transmitFew = kivb::MeasureWarm([] { kiv_ObjTransmit(); });
    kivb::Row("kiv_ObjTransmit, 32 objects + 32 groups, IWRAM", transmitFew, 32);
    kiv_ObjQuit();

    kiv_ObjInit(gObjBuffer);
    CreateObjects(KIV_OBJ_COUNT);
    kiv_ObjTransmit();
    const u32 transmit = kivb::MeasureWarm([] { kiv_ObjTransmit(); });
    kivb::Row("kiv_ObjTransmit, 128 objects + 32 groups, EWRAM", transmit, KIV_OBJ_COUNT);
    kiv_ObjSetVisible(kiv_ObjGetFirst(), TRUE);
    const u32 transmitChangedEwram = kivb::Measure([] { kiv_ObjTransmit(); });
    kivb::Row("kiv_ObjTransmit, 128 + 32, EWRAM, after a change", transmitChangedEwram, KIV_OBJ_COUNT);
    const u32 raw = kivb::MeasureWarm([] {
        RegDmaDest = MEM_OAM;
        RegDmaSource = ADDR(gOamImage);
        RegDmaCount = 256 | (0x8400u << 16);
        kivb::SyncDma();
    });
    kivb::Row("raw DMA of a 1 KB OAM image from IWRAM", raw, 256);

    const u8 last = kiv_ObjGetLast();
    kiv_ObjDelete(last);
    const u32 pair = kivb::MeasureWarm([] {
        for (u32 i = 0; i < kCalls; ++i) kiv_ObjDelete(kiv_ObjCreateEx(nullptr, 0, 0x4000, 0));
    });
    kivb::Row("kiv_ObjCreateEx + kiv_ObjDelete (loop of 100)", pair, kCalls);

    u8 h = kiv_ObjGetFirst();
    const u32 setXY = kivb::MeasureWarm([&] {
        for (u32 i = 0; i < kCalls; ++i) kiv_ObjSetXY(h, static_cast<u16>(i), static_cast<u16>(i));
    });
    kivb::Row("kiv_ObjSetXY (loop of 100)", setXY, kCalls);
    kivb::Note("");
    kivb::Note("The copy to OAM walks the z-order list in ARM code in internal RAM, four objects a round.");
    kivb::Note("A walk checks each object: one load-multiple of the record's first twelve bytes");
    kivb::Note("(attributes, links, flags: 5 cycles from internal RAM, about 20 from external RAM), one");
    kivb::Note("store-multiple of the entry's two words (3) and seven instructions (the record's address,");
    kivb::Note("the next link, five that check the flags: shown, nothing to upload, already in this entry;");
    kivb::Note("and the end of the list, in one branch on the carry): about 16 cycles an object from");
    kivb::Note("internal RAM and 31 from external RAM (the rows 'after a change'). A walk that changed");
    kivb::Note("nothing records how many objects it copied, and until a function changes visibility,");
    kivb::Note("graphics, the list or the records, the next transmits copy that many without checks: a");
    kivb::Note("load-multiple of eight bytes (4 cycles, 13 from external RAM), the store (3) and two");
    kivb::Note("instructions, one count test every four objects: 9.5 cycles an object, 19 from external");
    kivb::Note("RAM. The 32 groups are read two at a time and written as 128 halfword stores (a parameter");
    kivb::Note("shares its word with attribute 2): about 460 cycles from internal RAM (the rows put them");
    kivb::Note("there, as the guide recommends; in external RAM they cost about 320 more). Entries left");
    kivb::Note("over get the disable bit four a round, about 3.3 cycles an entry. The floor is the memory");
    kivb::Note("traffic: 7 cycles an object (load and store) and about 420 for the groups, about 1,350 from");
    kivb::Note("internal RAM. A ready 1 KB image copies in 530 by DMA, but the");
    kivb::Note("game then keeps its own order, hiding and uploads. Create, delete and SetXY run as ARM");
    kivb::Note("in internal RAM with ARM copies of the profiling hooks beside them; from Thumb code in ROM");
    kivb::Note("each call still pays its mode-switching veneer (about 15 cycles) and the hooks (about 60");
    kivb::Note("here).");

    kiv_ObjRotScaleQuit();
    kiv_ObjQuit();
}
