// Palettes and effects: a picture whose palette is blended toward an evening
// tint and back, a window that the D-pad moves, and a brightness effect that
// darkens everything outside it. Window and effect registers are written from their
// shadows in the vertical blank; palette changes go straight to palette RAM.
#include <kiv.h>
#include <kiv_hw.h>

#include "level.h"  // made at build time from assets/level.png (kind text)

namespace {

// The picture's palette, and the same picture at dusk: every colour mixed half
// way toward a deep violet.
alignas(4) u16 gDay[LEVEL_PALETTE_SIZE / 2];
alignas(4) u16 gDusk[LEVEL_PALETTE_SIZE / 2];
constexpr u32 kColours = LEVEL_PALETTE_SIZE / 2;

void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }

}  // namespace

int main() {
    KIV_REG_DISPCNT = KIV_DISPCNT_FORCED_BLANK;
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    kiv_SwiLZ77UnCompVram(reinterpret_cast<void *>(MEM_VRAM), levelTiles);
    kiv_DmaCopy16(reinterpret_cast<void *>(MEM_VRAM + 31 * 0x800), levelMap, LEVEL_MAP_SIZE / 2);
    KIV_REG_BGCNT(0) = 31 << 8;
    KIV_REG_BGVOFS(0) = 96;

    kiv_DmaCopy16(gDay, levelPalette, kColours);
    kiv_PalFade(gDusk, gDay, kColours, KIV_RGB15(10, 2, 16), 16);
    kiv_PalBgLoad(gDay, kColours);

    // Window 0 shows the picture untouched; outside it the picture (and the
    // backdrop, which its transparent pixels show) is darkened by 10/16.
    kiv_WinInit();
    kiv_FxInit();
    s32 x = 80, y = 50;
    kiv_WinCreate(0, static_cast<u8>(x), static_cast<u8>(y), static_cast<u8>(x + 80), static_cast<u8>(y + 60),
                  WIN_FLAGS_BG0, WIN_FLAGS_BG0 | WIN_FLAGS_FX);
    kiv_FxSetMode(FX_LAYER_BG0 | FX_LAYER_BACKDROP, 0, FX_MODE_DARKEN);
    kiv_FxSetBrightnessLevel(10);
    kiv_PadInit();

    kiv_SwiVBlankIntrWait();
    kiv_WinTransmit();
    kiv_FxTransmit();
    // Mode 0 with background 0, keeping the window bit that kiv_WinCreate set.
    KIV_REG_DISPCNT = static_cast<u16>((KIV_REG_DISPCNT & ~KIV_DISPCNT_FORCED_BLANK) | KIV_DISPCNT_BG0);

    const PadState *pad = kiv_PadQuery();
    for (u32 frame = 0;; ++frame) {
        kiv_SwiVBlankIntrWait();
        kiv_WinTransmit();
        kiv_FxTransmit();
        // Day to dusk and back every 128 frames: weight 0 is the day, 31 the dusk.
        const u32 phase = frame % 128;
        const u32 weight = phase < 64 ? phase / 2 : (127 - phase) / 2;
        kiv_PalBlend(reinterpret_cast<u16 *>(KIV_MEM_BG_PALETTE), gDay, gDusk, weight, kColours);

        kiv_PadCapture();
        x += ((pad->Held & KEY_RIGHT) ? 2 : 0) - ((pad->Held & KEY_LEFT) ? 2 : 0);
        y += ((pad->Held & KEY_DOWN) ? 2 : 0) - ((pad->Held & KEY_UP) ? 2 : 0);
        x = x < 0 ? 0 : (x > 160 ? 160 : x);
        y = y < 0 ? 0 : (y > 100 ? 100 : y);
        kiv_WinSetRegion(0, static_cast<u8>(x), static_cast<u8>(y), static_cast<u8>(x + 80), static_cast<u8>(y + 60));
    }
}
