// Colour special effects: alpha blending and brightness, kept in a shadow of the
// three effect registers and written out by kiv_FxTransmit.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivFx"

namespace {

constexpr u32 kModeShift = 6;  // the effect field of the blend control register

KIV_INLINE u16 Half(u32 index) {
    return static_cast<u16>(__kiv_EffectInfo[2 * index] | (__kiv_EffectInfo[2 * index + 1] << 8));
}

KIV_INLINE void Write() {
    KIV_REG_BLDCNT = Half(0);
    KIV_REG_BLDALPHA = Half(1);
    KIV_REG_BLDY = Half(2);
}

KIV_INLINE void Reset() {
    kiv_DmaSet16(__kiv_EffectInfo, 0, 3);
    Write();
}

}  // namespace

extern "C" {

const char KIVFX_C[] = "KIV Library 2.5 Special Effects Module";

// Cleared with a halfword fill: it must be halfword-aligned.
u8 __kiv_EffectInfo[6] __attribute__((aligned(4)));
u8 kivFxDebugInited = FALSE;

void kiv_FxTransmit(void) { KIV_FX_STARTED(); Write(); }

void kiv_FxReset(void) { KIV_FX_STARTED(); Reset(); }

void kiv_FxInit(void) {
    kivFxDebugInited = TRUE;
    KeepString(KIVFX_C);
    Reset();
}

void kiv_FxQuit(void) {
    KIV_FX_STARTED();
    Reset();
    kivFxDebugInited = FALSE;
}

void kiv_FxSetMode(u32 SourceLayer, u32 TargetLayer, u32 FxMode) {
    KIV_FX_STARTED();
    KIV_CHECK(SourceLayer <= FX_LAYER_ALL, "SourceLayer value seems to be wrong.");
    KIV_CHECK(TargetLayer <= FX_LAYER_ALL, "TargetLayer value seems to be wrong.");
    KIV_CHECK(FxMode < 4, "FxMode must not be greater than 3.");
    __kiv_EffectInfo[0] = static_cast<u8>(SourceLayer | (FxMode << kModeShift));
    __kiv_EffectInfo[1] = static_cast<u8>(TargetLayer);
}

void kiv_FxSetAlphaLevel(u32 SourceIntensity, u32 TargetIntensity) {
    KIV_FX_STARTED();
    KIV_CHECK(SourceIntensity <= 16, "SourceIntensity must between 0..16.");
    KIV_CHECK(TargetIntensity <= 16, "TargetIntensity must between 0..16.");
    __kiv_EffectInfo[2] = static_cast<u8>(SourceIntensity);
    __kiv_EffectInfo[3] = static_cast<u8>(TargetIntensity);
}

void kiv_FxSetBrightnessLevel(u32 Intensity) {
    KIV_FX_STARTED();
    KIV_CHECK(Intensity <= 16, "Intensity must between 0..16.");
    __kiv_EffectInfo[4] = static_cast<u8>(Intensity);
    __kiv_EffectInfo[5] = 0;
}

}  // extern "C"
