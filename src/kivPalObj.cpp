// The object palette: the second 256 entries of palette RAM.
#include "kivPalHalf.h"

#define KIV_SOURCE "src/kivPalObj"

namespace {
constexpr u32 kBase = MEM_PAL + 0x200;
}

extern "C" {

const char KIVPALOBJ_C[] = "KIV Library 2.5 Object Palette Module";

// Unlike its background twin, this one checks the bank before the alignment and
// names a missing source pPalette in its report.
void kiv_PalObjLoad16(const void *SourceData, u32 PaletteBank) {
    KIV_CHECK(NULL != SourceData, "pPalette must not be NULL");
    KIV_CHECK(PaletteBank < 16, "PaletteBank must not be greater than 15");
    KIV_CHECK(ADDR_HALFWORDALIGNED(SourceData), "SourceData must be halfword-aligned");
    kiv_DmaCopy16(kiv::pal::Bank(kBase, PaletteBank), SourceData, kiv::pal::kBankEntries);
}

KIV_PAL_HALF_FUNCTIONS(Obj, kBase)

}  // extern "C"
