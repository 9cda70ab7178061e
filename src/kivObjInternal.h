// Shared by the two sources of the object module: record access and the handle checks.
#ifndef KIV_OBJ_INTERNAL_H
#define KIV_OBJ_INTERNAL_H

#include <stddef.h>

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
constexpr u32 kTileIndexMask = 0x03FF;
constexpr u32 kObjVram = MEM_VRAM + 0x10000;
constexpr u32 kNoOamSlot = 0xFFu << OBJ_FLAGS_OAMSLOT_SHIFT;

KIV_INLINE ObjInfo &Record(u32 handle) { return __kiv_ObjInfo[handle]; }

KIV_INLINE bool Exists(u32 handle) {
    return HANDLE_ISVALID(handle) && (Record(handle).Flags & OBJ_FLAGS_EXISTS) != 0;
}

KIV_INLINE u32 TileIndex(const ObjInfo &record) { return record.Attr2 & kTileIndexMask; }

}  // namespace kiv::obj

#define KIV_OBJ_INVALID_HANDLE "Invalid Object Handle specified. Handle must not be greater than 127."
#define KIV_OBJ_NO_OBJECT "Object with the specified Handle does not exist.."

// The handle checks that every function taking a handle makes first.
#define KIV_OBJ_CHECK_HANDLE(h)                                                              \
    do {                                                                                     \
        KIV_CHECK_TEXT(HANDLE_ISVALID(h), "HANDLE_ISVALID(" #h ")", KIV_OBJ_INVALID_HANDLE); \
        KIV_CHECK_TEXT(kiv::obj::Exists(h), "__kiv_ObjExists(" #h ")", KIV_OBJ_NO_OBJECT);   \
    } while (0)

#endif
