// Shared by the two sources of the object module: record access and the handle checks.
#ifndef KIV_OBJ_INTERNAL_H
#define KIV_OBJ_INTERNAL_H

#include <stddef.h>

#include "hw/obj.h"
#include "kivInternal.h"

// The record is read by games, by the backup image and by the copy to OAM.
static_assert(sizeof(ObjInfo) == 16);
static_assert(offsetof(ObjInfo, Attr0) == 0);
static_assert(offsetof(ObjInfo, Attr1) == 2);
static_assert(offsetof(ObjInfo, Attr2) == 4);
static_assert(offsetof(ObjInfo, Next) == 6);
static_assert(offsetof(ObjInfo, Prev) == 7);
static_assert(offsetof(ObjInfo, Flags) == 8);
static_assert(offsetof(ObjInfo, pGfx) == 12);
static_assert((OBJ_FLAGS_ROTSCALE & (OBJ_FLAGS_OAMSLOT_MASK | 0xFFFFu)) == 0,
              "the rotation/scaling flag shares no bit with the OAM slot or the low flags");

namespace kiv::obj {

constexpr u32 kRecordsBytes = KIV_OBJ_COUNT * sizeof(ObjInfo);
constexpr u32 kStackBytes = KIV_OBJ_COUNT;
constexpr u32 kMapBytes = KIV_OBJ_VRAM_TILES * 2;
constexpr u32 kTablesBytes = kRecordsBytes + kStackBytes + kMapBytes;
static_assert(kTablesBytes == 4224);
static_assert(KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY == kTablesBytes + 16);

constexpr u32 kNone = KIV_OBJ_NONE;
constexpr u32 kObjVram = KIV_MEM_OBJ_VRAM;
constexpr u32 kNoOamSlot = 0xFFu << OBJ_FLAGS_OAMSLOT_SHIFT;

KIV_INLINE ObjInfo &Record(u32 handle) { return __kiv_ObjInfo[handle]; }

}  // namespace kiv::obj

// Set by a transmit whose walk changed nothing (every object in the list shown, no
// graphics pending, each in the OAM entry it had) to the number of objects it
// copied plus one; 0 otherwise. The next transmit then copies that many objects
// without looking at their flags or for the end of the list.
extern "C" u32 kivObjListSettled;

namespace kiv::obj {

// Whatever changes an object's visibility, pending graphics, place in the list or
// the records themselves makes the next transmit check every object again.
KIV_INLINE void Unsettle() { kivObjListSettled = 0; }

KIV_INLINE bool Exists(u32 handle) {
    return HANDLE_ISVALID(handle) && (Record(handle).Flags & OBJ_FLAGS_EXISTS) != 0;
}

KIV_INLINE u32 TileIndex(const ObjInfo &record) { return hw::attr2::kTile.Get(record.Attr2); }

// The front-most and back-most handles, or kNone.
KIV_INLINE u32 FirstHandle() { return hw::ListEnd(__kiv_ObjFirst); }
KIV_INLINE u32 LastHandle() { return hw::ListEnd(__kiv_ObjLast); }

constexpr u32 kMapEnd = KIV_OBJ_VRAM_TILES;
constexpr u32 kMaxBlocks = 128;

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

// In the bitmap modes (3 to 5) the display draws object tiles 512 and up only; the
// tiles below are the bitmap's own memory.
constexpr u32 kBitmapModeFirstTile = 512;

// The first run boundary at or above `lowest`: `lowest` itself, or the end of a run
// that reaches over it. Such a run starts fewer than kMaxBlocks tiles below.
KIV_INLINE u32 FirstBoundaryFrom(const u16 *map, u32 lowest) {
    for (u32 tile = lowest; tile > lowest - kMaxBlocks + 1;) {
        const u32 entry = map[--tile];
        if (entry != 0) {
            const u32 end = tile + (entry >> 8);
            return end > lowest ? end : lowest;
        }
    }
    return lowest;
}

// The allocator: a run of `blocks` tiles, searched from the hint to the end of
// object video RAM and then from its start (from tile 512 in the bitmap modes).
// Inlined into the create (ARM, internal RAM) and into kiv_ObjAllocVram (Thumb, ROM).
KIV_INLINE u32 AllocRun(const u16 *map, u32 prevMatch, u32 blocks) {
    if (blocks == 0 || blocks > kMaxBlocks) return kMapEnd;
    u32 hint = hw::DecodeAllocHint(prevMatch);
    // The hint is always a run boundary: create and delete set it to one, and a
    // restore, which replaces the map, sets it back to tile 0.
    u32 first = 0;
    if ((KIV_REG_DISPCNT & KIV_DISPCNT_MODE_MASK) >= 3) {
        first = FirstBoundaryFrom(map, kBitmapModeFirstTile);
        if (hint < first) hint = first;
    }
    const u32 tile = FindFreeRun(map, hint, kMapEnd, blocks);
    if (tile != kMapEnd) return tile;
    // Wrap around: a run that starts below the hint may reach past it.
    return FindFreeRun(map, first, hint, blocks);
}

}  // namespace kiv::obj

#define KIV_OBJ_INVALID_HANDLE "Invalid Object Handle specified. Handle must not be greater than 127."
#define KIV_OBJ_NO_OBJECT "Object with the specified Handle does not exist.."

// Failed checks of ARM code in internal RAM report through this function in ROM, so
// that a check costs internal RAM only its call, not the setup of a whole report.
// Each source that includes this header defines KIV_SOURCE first.
namespace {
[[noreturn]] KIV_NOTRACE __attribute__((noinline, cold, unused)) void ReportFromIwram(const char *text,
                                                                                   const char *description,
                                                                                   const char *function, s32 line) {
    kiv_DebugAssert(text, KIV_SOURCE, function, line, "%s", description);
}
}  // namespace

// A check in internal-RAM code; the same report as KIV_CHECK_TEXT.
#ifndef KIV_RELEASE
#define KIV_IWRAM_CHECK_TEXT(cond, text, description)                                        \
    do {                                                                                      \
        if (__builtin_expect(!(cond), 0)) ReportFromIwram(text, description, __func__, __LINE__); \
    } while (0)
#else
#define KIV_IWRAM_CHECK_TEXT(cond, text, description) ((void)sizeof(!(cond)))
#endif
#define KIV_IWRAM_CHECK(cond, description) KIV_IWRAM_CHECK_TEXT(cond, #cond, description)

// The handle checks that every function taking a handle makes first.
#define KIV_OBJ_CHECK_HANDLE_WITH(check, h)                                         \
    do {                                                                            \
        check(HANDLE_ISVALID(h), "HANDLE_ISVALID(" #h ")", KIV_OBJ_INVALID_HANDLE); \
        check(kiv::obj::Exists(h), "__kiv_ObjExists(" #h ")", KIV_OBJ_NO_OBJECT);   \
    } while (0)
#define KIV_OBJ_CHECK_HANDLE(h) KIV_OBJ_CHECK_HANDLE_WITH(KIV_CHECK_TEXT, h)
#define KIV_OBJ_IWRAM_CHECK_HANDLE(h) KIV_OBJ_CHECK_HANDLE_WITH(KIV_IWRAM_CHECK_TEXT, h)

#endif
