// Shared by the map modules: record access, the hardware map of a record and the
// write of a position to the scroll registers.
#ifndef KIV_MAP_INTERNAL_H
#define KIV_MAP_INTERNAL_H

#include <stddef.h>

#include "ham.h"
#include "hw/bg.h"
#include "kivInternal.h"

static_assert(sizeof(MapScrollInfo) == 72);
static_assert(offsetof(MapScrollInfo, Flags) == 32);
static_assert(offsetof(MapScrollInfo, UpdateQuantity) == 44);
static_assert(offsetof(MapScrollInfo, BoundMask) == 68);
static_assert(sizeof(MapDrawerJob) == 32);
static_assert(KIV_SUBSYSTEM_MAP_REQUIREDMEMORY == 5 * sizeof(MapScrollInfo));

#define KIV_MAP_BAD_BGNO "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."
#define KIV_MAP_CHECK_BGNO() KIV_CHECK(BgNo <= BG_VIRTUAL, KIV_MAP_BAD_BGNO)

namespace kiv::map {

constexpr u32 kUnused = 0xFF;
constexpr s32 kScreenWidth = 0xF0000;   // 240 pixels
constexpr s32 kScreenHeight = 0xA0000;  // 160 pixels
constexpr u32 kTileShift = 15;
constexpr u32 kPixelShift = 12;

KIV_INLINE MapScrollInfo &Record(u32 bgNo) { return __kiv_MapScrollInfo[bgNo]; }

KIV_INLINE u32 HardwareMap(const HamMapSet &set) { return kiv::hw::ScreenBlock(set.ScreenBase); }

// The position in whole pixels, as the scroll registers take it.
KIV_INLINE s32 PixelX(const MapScrollInfo &m) { return m.Position.X >> kPixelShift; }
KIV_INLINE s32 PixelY(const MapScrollInfo &m) { return m.Position.Y >> kPixelShift; }

// Writes the position of a background map (never the virtual one) to its offset
// registers, and for a rotation background 2 or 3 to its reference point too.
KIV_INLINE void WritePosition(const MapScrollInfo &m) {
    const u32 bg = m.BgNo;
    kiv::hw::WriteBgPosition(bg, PixelX(m), PixelY(m), (m.Flags & MAP_FLAGS_ROTATION) && (bg == 2 || bg == 3));
}

}  // namespace kiv::map

#endif
