// Background settings: priority and mosaic of a background, the background half of
// the mosaic size, and the display mode, each written to its register at once.
#include "hw/bg.h"
#include "kivInternal.h"

#define KIV_SOURCE "src/kivBg"

namespace {

// Replaces a field in one read and one write: the register never shows the field
// cleared in between, and every other bit keeps its value.
KIV_INLINE void ReplaceField(volatile u16 &reg, u32 mask, u32 value) { reg = static_cast<u16>((reg & ~mask) | value); }

}  // namespace

extern "C" {

const char KIVBG_C[] = "KIV Library 2.5 Background Module";

u32 __kiv_BgMosaicSize = 0;

void kiv_BgSetPrio(u32 BgNo, u32 Prio) {
    KIV_CHECK(BgNo < 4, "BgNo must not be greater than 3");
    KIV_CHECK(Prio < 4, "Prio must not be greater than 3");
    ReplaceField(kiv::hw::BgControl(BgNo), KIV_BGCNT_PRIORITY_MASK, Prio);
}

void kiv_BgSetMosaic(u32 BgNo, u32 Value) {
    KIV_CHECK(BgNo < 4, "BgNo must between 0..3");
    KIV_CHECK(Value < 2, "Value must be 0 or 1");
    ReplaceField(kiv::hw::BgControl(BgNo), KIV_BGCNT_MOSAIC, Value ? KIV_BGCNT_MOSAIC : 0);
}

// The register cannot be read back: it is composed from both halves, the object
// half as the object module last set it.
void kiv_BgSetMosaicSize(u32 HSize, u32 VSize) {
    KIV_CHECK(HSize < 16, "HSize must between 0..15");
    KIV_CHECK(VSize < 16, "VSize must between 0..15");
    const u32 obj = __kiv_ObjMosaicSize;
    const u32 objH = obj & 0xF;
    const u32 objV = (obj >> 8) & 0xF;
    KIV_REG_MOSAIC = static_cast<u16>(HSize << KIV_MOSAIC_BG_H_SHIFT | VSize << KIV_MOSAIC_BG_V_SHIFT |
                                      objH << KIV_MOSAIC_OBJ_H_SHIFT | objV << KIV_MOSAIC_OBJ_V_SHIFT);
    __kiv_BgMosaicSize = HSize | (VSize << 8);
}

void kiv_BgSetMode(u32 Mode) {
    KIV_CHECK(Mode <= 5, "Mode must be between 0..5");
    ReplaceField(KIV_REG_DISPCNT, KIV_DISPCNT_MODE_MASK, Mode);
}

}  // extern "C"
