// The splash sequence, sampled by the runner: a mode-4 picture (diagonal bands of
// 16 colours in a white frame) fades in from white, is held, and fades out to blue.
// Times: a blend step every 96 units (16 timer-3 overflows, 3.7 frames), a hold of
// 768 units (half a second), a pause of 384 units. Palette entry 1 is black in the
// picture, so against white it shows the weight w as (w - 1) in every channel for
// w 1..30, and against blue as floor(31w/32) in the blue channel.
//
// The call starts right after the vertical blank that ends frame 2, so that the
// times are counted from a frame boundary.
#include <stdio.h>

#include <array>

#include "kiv.h"
#include "kiv_hw.h"

namespace {

constexpr u8 kWhite = 17;

constexpr std::array<u8, 240 * 160> MakePicture() {
    std::array<u8, 240 * 160> picture{};
    for (u32 y = 0; y < 160; ++y)
        for (u32 x = 0; x < 240; ++x) {
            const bool frame = x < 4 || x >= 236 || y < 4 || y >= 156;
            picture[y * 240 + x] = frame ? kWhite : static_cast<u8>(1 + ((x + y) / 15) % 16);
        }
    return picture;
}

// Black, then green to red; white for the frame.
constexpr std::array<u16, 256> MakePalette() {
    std::array<u16, 256> palette{};
    for (u32 i = 1; i < 16; ++i) palette[1 + i] = static_cast<u16>((i * 2) | (31 - i * 2) << 5);
    palette[kWhite] = 0x7FFF;
    return palette;
}

alignas(4) constexpr std::array<u8, 240 * 160> kPicture = MakePicture();
alignas(4) constexpr std::array<u16, 256> kPalette = MakePalette();
alignas(4) u8 gBuffer[KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY];

void WaitVBlankStart() {
    while (KIV_REG_DISPSTAT & KIV_DISPSTAT_IN_VBLANK) {
    }
    while (!(KIV_REG_DISPSTAT & KIV_DISPSTAT_IN_VBLANK)) {
    }
}

}  // namespace

int main() {
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(4) | KIV_DISPCNT_BG2;
    WaitVBlankStart();
    WaitVBlankStart();
    kiv_SplashInit(gBuffer);
    kiv_Splash(kPicture.data(), kPalette.data(), 0x7FFF, 0x7C00, 96, 768, 384, 0, 0);
    printf("splash returned\n");
    return 0;
}
