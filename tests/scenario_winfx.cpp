// Two windows and alpha blending on two text backgrounds, for a screenshot.
//
// Background 0: red stripes (rows 0-3 of every tile, the rest transparent), on top.
// Background 1: a blue and green checkerboard of 8 x 8 tiles, below.
// Window 0 (16, 16)-(112, 96): both backgrounds with effects on, so the stripes
// are blended half and half over the checkerboard. Window 1 (128, 48)-(224, 144):
// the checkerboard alone. Outside: both backgrounds, no effects.
// The registers are written for the first time after frame 12, and cleared again
// by quitting both modules after frame 37; the scenario test reads them in between.
#include "kiv.h"

namespace {

volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);
volatile u16 &RegDisplayStatus = *reinterpret_cast<volatile u16 *>(0x04000004);
volatile u16 &RegBg0Control = *reinterpret_cast<volatile u16 *>(0x04000008);
volatile u16 &RegBg1Control = *reinterpret_cast<volatile u16 *>(0x0400000A);

u32 *const kTiles = reinterpret_cast<u32 *>(MEM_VRAM);
u16 *const kMap0 = reinterpret_cast<u16 *>(MEM_VRAM + 30 * 0x800);
u16 *const kMap1 = reinterpret_cast<u16 *>(MEM_VRAM + 31 * 0x800);

alignas(4) const u16 kPalette[16] = {0x0000, 0x001F, 0x7C00, 0x03E0};

void WaitVBlankStart() {
    while (RegDisplayStatus & 1) {
    }
    while (!(RegDisplayStatus & 1)) {
    }
}

}  // namespace

int main() {
    RegDisplayControl = 0x0080;  // forced blank while setting up
    kiv_PalBgLoad16(kPalette, 0);
    // 4-bit tiles, 8 words each: tile 1 stripes, tiles 2 and 3 solid.
    for (u32 row = 0; row < 8; ++row) {
        kTiles[8 + row] = row < 4 ? 0x11111111u : 0;
        kTiles[16 + row] = 0x22222222u;
        kTiles[24 + row] = 0x33333333u;
    }
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x) {
            kMap0[y * 32 + x] = 1;
            kMap1[y * 32 + x] = static_cast<u16>(2 + ((x + y) & 1));
        }
    RegBg0Control = 30 << 8 | 0;  // screen block 30, priority 0
    RegBg1Control = 31 << 8 | 1;  // screen block 31, priority 1

    kiv_WinInit();
    kiv_WinCreate(0, 16, 16, 112, 96, WIN_FLAGS_BG0 | WIN_FLAGS_BG1 | WIN_FLAGS_FX, WIN_FLAGS_BG0 | WIN_FLAGS_BG1);
    kiv_WinCreate(1, 128, 48, 224, 144, WIN_FLAGS_BG1, WIN_FLAGS_BG0 | WIN_FLAGS_BG1);
    kiv_FxInit();
    kiv_FxSetMode(FX_LAYER_BG0, FX_LAYER_BG1, FX_MODE_ALPHABLEND);
    kiv_FxSetAlphaLevel(8, 8);
    RegDisplayControl = static_cast<u16>((RegDisplayControl & ~0x0080) | 0x0300);  // both layers on

    for (u32 frame = 0; frame < 12; ++frame) WaitVBlankStart();
    kiv_WinTransmit();
    kiv_FxTransmit();
    // Later, quit both: they clear the registers at once, without a transmit.
    for (u32 frame = 0; frame < 25; ++frame) WaitVBlankStart();
    kiv_WinQuit();
    kiv_FxQuit();
    for (;;) WaitVBlankStart();
}
