// kiv showcase: a mode-3 screen drawn with DMA fills and copies; the arrow keys
// move the block, A repaints it.
#include <stdio.h>

#include "kiv.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
u16 *const kScreen = reinterpret_cast<u16 *>(MEM_VRAM);

volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);
volatile u16 &RegVCount = *reinterpret_cast<volatile u16 *>(0x04000006);
volatile u16 &RegKeys = *reinterpret_cast<volatile u16 *>(0x04000130);

constexpr u16 Rgb(int r, int g, int b) { return static_cast<u16>(r | (g << 5) | (b << 10)); }

void WaitVBlank() {
    while (RegVCount >= kHeight) {
    }
    while (RegVCount < kHeight) {
    }
}

void FillRect(int x, int y, int w, int h, u16 colour) {
    for (int row = y; row < y + h; ++row) kiv_DmaSet16(kScreen + row * kWidth + x, colour, w);
}


// The background: one DMA fill per scanline, a vertical gradient.
void DrawBackground() {
    for (int row = 0; row < kHeight; ++row)
        kiv_DmaSet16(kScreen + row * kWidth, Rgb(2, 4 + row / 10, 10 + row / 8), kWidth);
}

// "kiv" in blocks of 8 pixels.
void DrawLogo() {
    static const char *const kRows[] = {
        "X...X.X.X...X",
        "X..X..X.X...X",
        "XXX...X..X.X.",
        "X..X..X..X.X.",
        "X...X.X...X..",
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; kRows[r][c]; ++c)
            if (kRows[r][c] == 'X') FillRect(68 + c * 8, 24 + r * 8, 7, 7, Rgb(31, 31, 31));
}

}  // namespace

int main() {
    RegDisplayControl = 0x0403;  // mode 3, background 2 on
    DrawBackground();
    DrawLogo();

    // Keep a copy of the scene to restore what the moving block covers.
    static u16 scene[kWidth * kHeight];
    kiv_DmaCopy32(scene, kScreen, kWidth * kHeight / 2);

    int x = 24, y = 96;
    const int size = 32;
    u16 colour = Rgb(31, 16, 0);
    printf("kiv showcase: arrows move the block, A changes its colour\n");

    for (u32 frame = 0;; ++frame) {
        WaitVBlank();
        const u16 held = static_cast<u16>(~RegKeys & 0x3FF);
        int nx = x + ((held & 0x10) ? 2 : 0) - ((held & 0x20) ? 2 : 0);
        int ny = y + ((held & 0x80) ? 2 : 0) - ((held & 0x40) ? 2 : 0);
        nx = nx < 0 ? 0 : (nx > kWidth - size ? kWidth - size : nx);
        ny = ny < 0 ? 0 : (ny > kHeight - size ? kHeight - size : ny);
        if (held & 0x1) colour = static_cast<u16>((colour + Rgb(3, 5, 7)) & 0x7FFF);
        // Restore the block's old rows from the scene copy, then draw it anew.
        for (int row = y; row < y + size; ++row) kiv_DmaCopy16(kScreen + row * kWidth + x, scene + row * kWidth + x, size);
        x = nx;
        y = ny;
        FillRect(x, y, size, size, colour);
        FillRect(x + 4, y + 4, size - 8, size - 8, static_cast<u16>(colour ^ 0x7FFF));
    }
}
