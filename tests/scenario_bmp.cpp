// A mode-4 page shown by a flip, for a screenshot.
//
// Page 0 is cleared to red and shown first; page 1, the back buffer, gets diagonal
// bands in a blue-to-green gradient framed in white; after frame 10 a flip shows it.
#include <stdlib.h>

#include "kiv.h"

namespace {

volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);
volatile u16 &RegDisplayStatus = *reinterpret_cast<volatile u16 *>(0x04000004);

constexpr u8 kRed = 200, kWhite = 201;

void WaitVBlankStart() {
    while (RegDisplayStatus & 1) {
    }
    while (!(RegDisplayStatus & 1)) {
    }
}

}  // namespace

int main() {
    // The image first: it takes a few frames to draw.
    u8 *image = static_cast<u8 *>(malloc(240 * 160));
    for (u32 y = 0; y < 160; ++y)
        for (u32 x = 0, band = y % 12, index = 1 + (y / 12) % 16; x < 240; ++x) {
            const bool frame = x < 4 || x >= 236 || y < 4 || y >= 156;
            image[y * 240 + x] = frame ? kWhite : static_cast<u8>(index);
            if (++band == 12) band = 0, index = index == 16 ? 1 : index + 1;
        }

    RegDisplayControl = 4 | 0x0400;  // mode 4, background 2 on, page 0 shown
    alignas(4) static u16 palette[256];
    for (u32 i = 0; i < 16; ++i) palette[1 + i] = static_cast<u16>((i * 2) << 5 | (31 - i * 2) << 10);  // blue to green
    palette[kRed] = 0x001F;
    palette[kWhite] = 0x7FFF;
    kiv_PalBgLoad256(palette);

    // Page 0 red: flip so that it is the back buffer, clear, flip back.
    kiv_BmpFlipBackBuffer();
    kiv_BmpClear(kRed);
    kiv_BmpFlipBackBuffer();

    kiv_BmpLoad(image);  // into page 1, not shown yet

    for (u32 frame = 0; frame < 12; ++frame) WaitVBlankStart();
    kiv_BmpFlipBackBuffer();
    for (;;) WaitVBlankStart();
}
