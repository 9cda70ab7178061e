// The screen compared with a picture the ROM keeps in its memory: a mode-3 frame of
// colour bands, and the same picture in external RAM. Built twice: once the picture
// is the screen; once one pixel of it differs, which must fail the run.
#include <stdio.h>

#include "kiv.h"
#include "kiv_hw.h"

namespace {

u16 gPicture[240 * 160];

u16 Colour(u32 x, u32 y) { return static_cast<u16>((x / 8) | (y / 8) << 5 | ((x + y) & 31) << 10); }

void WaitVBlankStart() {
    while (KIV_REG_VCOUNT == 160) {
    }
    while (KIV_REG_VCOUNT != 160) {
    }
}

}  // namespace

int main() {
    volatile u16 *const screen = reinterpret_cast<volatile u16 *>(KIV_MEM_VRAM);
    for (u32 y = 0; y < 160; ++y)
        for (u32 x = 0; x < 240; ++x) {
            screen[y * 240 + x] = Colour(x, y);
            gPicture[y * 240 + x] = static_cast<u16>(Colour(x, y) | 0x8000);  // bit 15 is not shown
        }
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(3) | KIV_DISPCNT_BG2;
    WaitVBlankStart();
    WaitVBlankStart();
#if RUNNER_SCREEN_IS_DIFFER
    gPicture[77 * 240 + 123] ^= 1;
#endif
    printf("@@kiv:screen-is 0x%08lx\n", static_cast<unsigned long>(reinterpret_cast<u32>(gPicture)));
    printf("compared\n");
    return 0;
}
