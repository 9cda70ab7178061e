// The object module's code in internal work RAM: create, clone and delete, the
// allocator of object video RAM, and the copy of the records to OAM. ARM code, run
// from the 32-bit zero-wait bus.
#include "kivObjInternal.h"

#define KIV_SOURCE "src/kivObj.text.iwram"

// Each function gets a section of its own, so that a game that never clones does
// not carry the clone code in internal RAM.
#define KIV_OBJ_IWRAM(name) __attribute__((target("arm"), section(".iwram.kivObj." name), noinline))

using namespace kiv::obj;

extern "C" {

u8 *__kiv_ObjStack = nullptr;
u16 *__kiv_ObjAllocMap = nullptr;
u32 __kiv_ObjAllocPrevMatch = 2048;

// The rotation/scaling module's groups, four halfwords each. A weak reference: a
// game that never uses rotation/scaling does not link that module at all, and
// then the address is null.
extern ObjRotScaleGroup *__kivObjRotScaleAttributes __attribute__((weak));

// Pixels of an object by shape * 4 + size. Shape 3 is no shape; its row is 0, which
// no run can be found for, so such a create answers KIV_OBJ_ERR_NOVRAM.
extern const u32 OBJ_SHAPESIZE_TO_BYTES_LUT[16];
const u32 OBJ_SHAPESIZE_TO_BYTES_LUT[16] = {
    64,  256, 1024, 4096,  // square
    128, 256, 512,  2048,  // horizontal
    128, 256, 512,  2048,  // vertical
    0,   0,   0,    0,
};

}  // extern "C"

namespace {

using u32a = u32 __attribute__((may_alias));

constexpr u32 kMapEnd = KIV_OBJ_VRAM_TILES;
constexpr u32 kMaxBlocks = 128;
constexpr u32 kRotScaleGroups = 32;

// The first tile of `blocks` free tiles whose run starts in [from, to); kMapEnd when
// there is none. `from` must be a run boundary: a free tile whose run of free tiles
// starts there or earlier, a run's first tile, or the end. Runs are skipped whole, so
// only their first entries are read.
KIV_INLINE u32 FindFreeRun(const u16 *map, u32 from, u32 to, u32 blocks) {
    u32 start = from;
    u32 tile = from;
    while (tile < kMapEnd) {
        const u32 entry = map[tile];
        if (entry != 0) {
            tile += entry >> 8;
            start = tile;
            if (start >= to) break;
            continue;
        }
        ++tile;
        if (tile - start == blocks) return start;
    }
    return kMapEnd;
}

// Shared by kiv_ObjAllocVram and kiv_ObjCreateEx, which calls it without a trace
// entry of its own.
KIV_NOTRACE KIV_OBJ_IWRAM("findrun") u32 AllocVram(u32 blocks) {
    if (blocks == 0 || blocks > kMaxBlocks) return kMapEnd;
    const u16 *map = __kiv_ObjAllocMap;
    const u32 hint = ((2048 - (__kiv_ObjAllocPrevMatch & 2047)) & 2047) / 2;
    // The hint is always a run boundary: create and delete set it to one, and a
    // restore, which replaces the map, sets it back to tile 0.
    const u32 tile = FindFreeRun(map, hint, kMapEnd, blocks);
    if (tile != kMapEnd) return tile;
    // Wrap around: a run that starts below the hint may reach past it.
    return FindFreeRun(map, 0, hint, blocks);
}

// Takes the top handle off the stack and appends it at the back of the list.
KIV_INLINE u32 TakeHandleAtBack() {
    const u32 handle = __kiv_ObjStack[--__kiv_ObjCount];
    ObjInfo &record = Record(handle);
    const u32 last = __kiv_ObjLast & 0xFF;
    record.Next = kNone;
    record.Prev = static_cast<u8>(last);
    if (last == kNone)
        __kiv_ObjFirst = handle;
    else
        Record(last).Next = static_cast<u8>(handle);
    __kiv_ObjLast = handle;
    return handle;
}

}  // namespace

extern "C" {

KIV_OBJ_IWRAM("alloc") u32 kiv_ObjAllocVram(u32 BlockCount) { return AllocVram(BlockCount); }

KIV_OBJ_IWRAM("create") u8 kiv_ObjCreateEx(const void *pGfx, u16 Attr0, u16 Attr1, u16 Attr2) {
    if (__kiv_ObjCount == 0) return KIV_OBJ_ERR_NOHANDLE;
    const u32 shapeSize = (Attr0 >> 14) * 4 + (Attr1 >> 14);
    const u32 blocks = OBJ_SHAPESIZE_TO_BYTES_LUT[shapeSize] >> ((Attr0 & 0x2000) ? 5 : 6);
    const u32 tile = AllocVram(blocks);
    if (tile >= kMapEnd) return KIV_OBJ_ERR_NOVRAM;
    __kiv_ObjAllocMap[tile] = static_cast<u16>((blocks << 8) | 1);
    __kiv_ObjAllocPrevMatch = 2048 - ((2 * (tile + blocks)) & 2047);

    const u32 handle = TakeHandleAtBack();
    ObjInfo &record = Record(handle);
    record.Attr0 = Attr0;
    record.Attr1 = Attr1;
    record.Attr2 = static_cast<u16>((Attr2 & 0xFC00) | tile);
    record.Flags = blocks | OBJ_FLAGS_EXISTS | OBJ_FLAGS_VISIBLE | kNoOamSlot | (pGfx ? OBJ_FLAGS_GFXPENDING : 0);
    record.pGfx = pGfx;
    return static_cast<u8>(handle);
}

KIV_OBJ_IWRAM("clone") u8 kiv_ObjClone(u8 Handle, u16 X, u16 Y) {
    KIV_OBJ_CHECK_HANDLE(Handle);
    if (__kiv_ObjCount == 0) return KIV_OBJ_ERR_NOHANDLE;
    const ObjInfo &source = Record(Handle);
    const u32 Slot = TileIndex(source);
    KIV_CHECK((__kiv_ObjAllocMap[Slot] & 0x00ff)!=0, "Block unused. Allocate first, then realloc!");
    KIV_CHECK((__kiv_ObjAllocMap[Slot] >> 8) != 0, "No blocks allocated");

    const u32 handle = TakeHandleAtBack();
    ++__kiv_ObjAllocMap[Slot];
    ObjInfo &record = Record(handle);
    record.Attr0 = static_cast<u16>((source.Attr0 & 0xFF00) | (Y & 0x00FF));
    record.Attr1 = static_cast<u16>((source.Attr1 & 0xFE00) | (X & 0x01FF));
    record.Attr2 = source.Attr2;
    record.Flags = source.Flags | OBJ_FLAGS_CLONE;
    record.pGfx = source.pGfx;
    return static_cast<u8>(handle);
}

// A handle that names no object (a second delete, say) is left alone: pushing it
// again would hand it out twice.
KIV_OBJ_IWRAM("delete") void kiv_ObjDelete(u8 Handle) {
    if (!Exists(Handle)) return;
    ObjInfo &record = Record(Handle);
    const u32 tile = TileIndex(record);
    u16 &entry = __kiv_ObjAllocMap[tile];
    const u32 users = static_cast<u16>(entry - 1);
    entry = static_cast<u16>((users & 0xFF) == 0 ? 0 : users);
    __kiv_ObjAllocPrevMatch = 2048 - 2 * tile;

    const u32 next = record.Next;
    const u32 prev = record.Prev;
    if (prev != kNone) Record(prev).Next = static_cast<u8>(next);
    if (next != kNone) Record(next).Prev = static_cast<u8>(prev);
    if ((__kiv_ObjFirst & 0xFF) == Handle) __kiv_ObjFirst = next;
    if ((__kiv_ObjLast & 0xFF) == Handle) __kiv_ObjLast = prev;
    record.Next = kNone;
    record.Prev = kNone;
    record.Flags = 0;
    __kiv_ObjStack[__kiv_ObjCount++] = Handle;
}

// Writes the visible objects into OAM front to back (the front-most into entry 0,
// which the hardware draws on top among equal priorities), uploads pending
// graphics, hides the entries left over and writes the 32 rotation/scaling groups.
// Run it in the vertical blank: OAM is only reliably written then.
KIV_OBJ_IWRAM("transmit") void kiv_ObjTransmit(void) {
    KIV_CHECK(__kiv_ObjInfo != NULL, "The object module is not initialized. Call kiv_ObjInit first.");
    ObjInfo *const records = __kiv_ObjInfo;
    volatile u32 *oam = reinterpret_cast<volatile u32 *>(MEM_OAM);
    volatile u32 *const oamEnd = oam + 2 * KIV_OBJ_COUNT;
    u32 slotBits = 0;

    for (u32 handle = __kiv_ObjFirst & 0xFF; handle != kNone;) {
        ObjInfo &record = records[handle];
        // One load-multiple for the first twelve bytes: attributes, links and flags.
        u32 attr01, attr2Links, flags;
        __asm__ volatile("ldmia %[r], {%[a], %[b], %[c]}"
                         : [a] "=&r"(attr01), [b] "=&r"(attr2Links), [c] "=&r"(flags)
                         : [r] "r"(&record), "m"(record));
        handle = (attr2Links >> 16) & 0xFF;
        u32 newFlags = flags | OBJ_FLAGS_OAMSLOT_MASK;
        if (flags & OBJ_FLAGS_VISIBLE) {
            oam[0] = attr01;
            reinterpret_cast<volatile u16 *>(oam)[2] = static_cast<u16>(attr2Links);
            oam += 2;
            newFlags = flags & ~OBJ_FLAGS_OAMSLOT_MASK;
            newFlags |= slotBits;
            slotBits += 1u << OBJ_FLAGS_OAMSLOT_SHIFT;
        }
        if (__builtin_expect(flags & OBJ_FLAGS_GFXPENDING, 0)) {
            kiv_DmaCopy16(reinterpret_cast<void *>(kObjVram + 32 * (attr2Links & kTileIndexMask)), record.pGfx,
                          (flags & OBJ_FLAGS_BLOCKCOUNT_MASK) * 16);
            newFlags &= ~OBJ_FLAGS_GFXPENDING;
        }
        if (newFlags != flags) record.Flags = newFlags;
    }
    // Attribute 0 with bit 9 set and bit 8 clear: the entry is not drawn.
    for (; oam < oamEnd; oam += 2) reinterpret_cast<volatile u16 *>(oam)[0] = 0x0200;

    // Group n's pa, pb, pc, pd are the fourth halfwords of entries 4n to 4n + 3.
    const u32a *groups = &__kivObjRotScaleAttributes != nullptr
                             ? reinterpret_cast<const u32a *>(__kivObjRotScaleAttributes)
                             : nullptr;
    if (groups != nullptr) {
        volatile u16 *param = reinterpret_cast<volatile u16 *>(MEM_OAM) + 3;
        for (u32 i = 0; i < kRotScaleGroups * 2; ++i, param += 8) {
            const u32 pair = groups[i];
            param[0] = static_cast<u16>(pair);
            param[4] = static_cast<u16>(pair >> 16);
        }
    }
}

}  // extern "C"
