// A minimal kiv game: a square on a bitmap screen that the d-pad moves, one step
// per frame, drawn in the vertical blank. Copy this directory to start your own.
#include <kiv.h>
#include <kiv_hw.h>
#include <stdio.h>

namespace {

constexpr int kWidth = 240, kHeight = 160, kSize = 16;
u16 *const kScreen = reinterpret_cast<u16 *>(KIV_MEM_VRAM);  // mode 3: one u16 per pixel

// kiv_SwiVBlankIntrWait sleeps until this handler has acknowledged the interrupt.
void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }

void FillRect(int x, int y, int w, int h, u16 colour) {
    for (int row = y; row < y + h; ++row) kiv_DmaSet16(kScreen + row * kWidth + x, colour, w);
}

}  // namespace

int main() {
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(3) | KIV_DISPCNT_BG2;  // 240x160, 15-bit colour
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    kiv_PadInit();
    const PadState *pad = kiv_PadQuery();

    const u16 background = KIV_RGB15(4, 6, 12), square = KIV_RGB15(31, 24, 0);
    FillRect(0, 0, kWidth, kHeight, background);
    int x = (kWidth - kSize) / 2, y = (kHeight - kSize) / 2;
    printf("template: running, the d-pad moves the square\n");  // the emulator's debug log

    for (;;) {  // a game never returns; kiv-run ends it at its frame limit or --end-at
        kiv_PadCapture();
        int nx = x, ny = y;
        if (pad->Held & KEY_LEFT) nx -= (nx > 0);
        if (pad->Held & KEY_RIGHT) nx += (nx < kWidth - kSize);
        if (pad->Held & KEY_UP) ny -= (ny > 0);
        if (pad->Held & KEY_DOWN) ny += (ny < kHeight - kSize);

        kiv_SwiVBlankIntrWait();  // draw in the vertical blank, where nothing tears
        FillRect(x, y, kSize, kSize, background);
        FillRect(nx, ny, kSize, kSize, square);
        x = nx;
        y = ny;
    }
}
