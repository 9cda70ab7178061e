// Text on a background: kiv's default font (one 8 x 8 glyph per character, in
// the order of KIV_FONT_CHARS), its tiles loaded into video RAM once, and
// kiv_BgTextPrintF writing map entries. A counts up; the frame counter runs.
#include <ham.h>
#include <kiv.h>
#include <kiv_font.h>
#include <kiv_hw.h>

#include "font.h"  // made at build time from KIV_FONT_PICTURE (kind text)

namespace {

constexpr u32 kBg = 0;
static_assert(sizeof KIV_FONT_CHARS - 1 == FONT_MAP_WIDTH, "one glyph per character");

alignas(4) u8 gTextBuffer[KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY];
u16 gCharLut[256];  // per character code: its glyph's entry in the font map

void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }

}  // namespace

int main() {
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    // The glyphs' colours are in bank KIV_FONT_BANK: load that bank alone. The
    // whole array starts at bank 0 and would overwrite the colours of a map drawn
    // there. Entry 0 of bank 0 is the backdrop behind everything.
    kiv_PalBgLoad16(reinterpret_cast<const u16 *>(fontPalette) + 16 * KIV_FONT_BANK, KIV_FONT_BANK);
    KIV_BG_PALETTE[0] = KIV_RGB15(4, 6, 14);
    kiv_BgTextInit(gTextBuffer);
    kiv_PadInit();

    // The font's tiles go to video RAM as they are; the font map holds the entry
    // of each glyph, flips included where kiv-gfx merged mirrored glyphs.
    ham_bg[kBg].ti = ham_InitTileSet(fontTiles, FONT_TILES_SIZE / 2, 0, 0);
    ham_bg[kBg].mi = ham_InitMapEmptySet(0, 0);  // 32 x 32, cleared: tile 0 is the space
    kiv_BgTextCreate(kBg, 1, 1, reinterpret_cast<const u16 *>(fontMap), KIV_FONT_CHARS, gCharLut, BGTEXT_FLAGS_MAKELUT);
    ham_InitBg(kBg, 1, 0, 0);
    ham_SetBgMode(0);

    kiv_BgTextPrint(kBg, 2, 2, 0, "KIV TEXT EXAMPLE");
    kiv_BgTextPrint(kBg, 2, 4, 0, "LINE FEEDS GO BACK\nTO THE FIRST COLUMN.");
    u32 presses = 0;
    const PadState *pad = kiv_PadQuery();
    for (u32 frame = 0;; ++frame) {
        kiv_SwiVBlankIntrWait();
        kiv_PadCapture();
        if (pad->Pressed & KEY_A) ++presses;
        // Fixed widths overwrite the previous numbers completely.
        kiv_BgTextPrintF(kBg, 2, 8, 0, "FRAME: %05lu", static_cast<unsigned long>(frame));
        kiv_BgTextPrintF(kBg, 2, 10, 0, "A PRESSED %lu TIMES!", static_cast<unsigned long>(presses));
    }
}
