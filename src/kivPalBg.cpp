// The background palette: the first 256 entries of palette RAM.
#include "kivPalHalf.h"

#define KIV_SOURCE "src/kivPalBg"

namespace {
constexpr u32 kBase = MEM_PAL;
}

extern "C" {

const char KIVPALBG_C[] = "KIV Library 2.5 Background Palette Module";

void kiv_PalBgLoad16(const void *SourceData, u32 PaletteBank) {
    KIV_CHECK(SourceData != NULL, "SourceData must not be NULL");
    KIV_CHECK(ADDR_HALFWORDALIGNED(SourceData), "SourceData must be halfword-aligned");
    KIV_CHECK(PaletteBank < 16, "PaletteBank must not be greater than 15");
    kiv_DmaCopy16(kiv::pal::Bank(kBase, PaletteBank), SourceData, kiv::pal::kBankEntries);
}

// Blends go straight to the mixing code, without a second traced call: the
// splash screen calls kiv_PalBgBlend256 once a frame.
KIV_PAL_HALF_FUNCTIONS(Bg, kBase)

}  // extern "C"
