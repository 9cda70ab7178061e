// kiv showcase: a mode-3 screen drawn with DMA fills and copies, paced by the
// vertical-blank interrupt; the arrow keys move the block (with auto-repeat on A
// to step its colour).
#include <stdio.h>

#include "kiv.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
u16 *const kScreen = reinterpret_cast<u16 *>(MEM_VRAM);

volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);

constexpr u16 Rgb(int r, int g, int b) { return static_cast<u16>(r | (g << 5) | (b << 10)); }

// Lets kiv_SwiVBlankIntrWait return once per frame.
void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }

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

    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    kiv_PadInit();
    kiv_PadSetRepeatDelay(KEY_A, 20);  // held A steps the colour every 4th frame after 20
    kiv_PadSetRepeatRate(KEY_A, 3);
    const PadState *pad = kiv_PadQuery();

    int x = 24, y = 96;
    const int size = 32;
    u16 colour = Rgb(31, 16, 0);
    printf("kiv showcase: arrows move the block, A (held: repeated) steps its colour\n");

    for (;;) {
        kiv_SwiVBlankIntrWait();
        kiv_PadCapture();
        const u16 held = pad->Held;
        int nx = x + ((held & KEY_RIGHT) ? 2 : 0) - ((held & KEY_LEFT) ? 2 : 0);
        int ny = y + ((held & KEY_DOWN) ? 2 : 0) - ((held & KEY_UP) ? 2 : 0);
        nx = nx < 0 ? 0 : (nx > kWidth - size ? kWidth - size : nx);
        ny = ny < 0 ? 0 : (ny > kHeight - size ? kHeight - size : ny);
        if (pad->Pressed & KEY_A) colour = static_cast<u16>((colour + Rgb(3, 5, 7)) & 0x7FFF);
        // Restore the block's old rows from the scene copy, then draw it anew.
        for (int row = y; row < y + size; ++row) kiv_DmaCopy16(kScreen + row * kWidth + x, scene + row * kWidth + x, size);
        x = nx;
        y = ny;
        FillRect(x, y, size, size, colour);
        FillRect(x + 4, y + 4, size - 8, size - 8, static_cast<u16>(colour ^ 0x7FFF));
    }
}
