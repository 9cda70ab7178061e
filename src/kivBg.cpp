// Background settings: priority and mosaic of a background, the background half of
// the mosaic size, and the display mode, each written to its register at once.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivBg"

using kiv::hw::Reg;

namespace {

constexpr u32 kRegDispCnt = 0x04000000;
constexpr u32 kRegBg0Cnt = 0x04000008;  // BG1CNT to BG3CNT follow, a halfword each
constexpr u32 kRegMosaic = 0x0400004C;  // write-only

constexpr u32 kDispCntModeMask = 0x0007;
constexpr u32 kBgCntPrioMask = 0x0003;
constexpr u32 kBgCntMosaicShift = 6;

// Replaces a field in one read and one write: the register never shows the field
// cleared in between, and every other bit keeps its value.
KIV_INLINE void ReplaceField(u32 address, u32 mask, u32 value) {
    volatile u16 &reg = Reg<u16>(address);
    reg = static_cast<u16>((reg & ~mask) | value);
}

KIV_INLINE u32 BgCnt(u32 bgNo) { return kRegBg0Cnt + 2 * bgNo; }

}  // namespace

extern "C" {

const char KIVBG_C[] = "KIV Library 2.5 Background Module";

u32 __kiv_BgMosaicSize = 0;

void kiv_BgSetPrio(u32 BgNo, u32 Prio) {
    KIV_CHECK(BgNo < 4, "BgNo must not be greater than 3");
    KIV_CHECK(Prio < 4, "Prio must not be greater than 3");
    ReplaceField(BgCnt(BgNo), kBgCntPrioMask, Prio);
}

void kiv_BgSetMosaic(u32 BgNo, u32 Value) {
    KIV_CHECK(BgNo < 4, "BgNo must between 0..3");
    KIV_CHECK(Value < 2, "Value must be 0 or 1");
    ReplaceField(BgCnt(BgNo), 1u << kBgCntMosaicShift, Value << kBgCntMosaicShift);
}

// The register cannot be read back: it is composed from both halves, the object
// half as the object module last set it.
void kiv_BgSetMosaicSize(u32 HSize, u32 VSize) {
    KIV_CHECK(HSize < 16, "HSize must between 0..15");
    KIV_CHECK(VSize < 16, "VSize must between 0..15");
    const u32 obj = __kiv_ObjMosaicSize;
    const u32 objH = obj & 0xF;
    const u32 objV = (obj >> 8) & 0xF;
    Reg<u16>(kRegMosaic) = static_cast<u16>(HSize | (VSize << 4) | (objH << 8) | (objV << 12));
    __kiv_BgMosaicSize = HSize | (VSize << 8);
}

void kiv_BgSetMode(u32 Mode) {
    KIV_CHECK(Mode <= 5, "Mode must be between 0..5");
    ReplaceField(kRegDispCnt, kDispCntModeMask, Mode);
}

}  // extern "C"
