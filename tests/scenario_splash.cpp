// The splash sequence, sampled by the runner: a mode-4 picture (diagonal bands of
// 16 colours in a white frame) fades in from white, is held, and fades out to blue.
// Times: a blend step every 96 units (16 timer-3 overflows, 3.7 frames), a hold of
// 768 units (half a second), a pause of 384 units. Palette entry 1 is black in the
// picture, so against white it shows the weight w as (w - 1) in every channel for
// w 1..30, and against blue as floor(31w/32) in the blue channel.
#include <stdio.h>

#include "kiv.h"

namespace {
alignas(4) u8 gBuffer[KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY];
alignas(4) u16 gPalette[256];
alignas(4) u8 gPicture[240 * 160];
constexpr u8 kWhite = 17;
}  // namespace

int main() {
    for (u32 y = 0; y < 160; ++y)
        for (u32 x = 0; x < 240; ++x) {
            const bool frame = x < 4 || x >= 236 || y < 4 || y >= 156;
            gPicture[y * 240 + x] = frame ? kWhite : static_cast<u8>(1 + ((x + y) / 15) % 16);
        }
    for (u32 i = 0; i < 16; ++i) gPalette[1 + i] = static_cast<u16>((i * 2) | (31 - i * 2) << 5);  // black to red via green
    gPalette[1] = 0;
    gPalette[kWhite] = 0x7FFF;

    *reinterpret_cast<volatile u16 *>(0x04000000) = 4 | 0x0400;  // mode 4, background 2
    kiv_SplashInit(gBuffer);
    kiv_Splash(gPicture, gPalette, 0x7FFF, 0x7C00, 96, 768, 384, 0, 0);
    printf("splash returned\n");
    return 0;
}
