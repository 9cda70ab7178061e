// A frame captured into the ROM's memory (@@kiv:capture) holds the console's colours
// of every pixel; backgrounds switched off by @@kiv:layers leave the backdrop.
#include <stdio.h>

#include "kiv.h"

namespace {

volatile u16 &RegDispCnt = *reinterpret_cast<volatile u16 *>(0x04000000);
volatile u16 &RegDispStat = *reinterpret_cast<volatile u16 *>(0x04000004);
volatile u16 *const kBitmap = reinterpret_cast<volatile u16 *>(0x06000000);
volatile u16 *const kPalette = reinterpret_cast<volatile u16 *>(0x05000000);

alignas(4) u16 gFrame[240 * 160];

void WaitVBlank() {
    while (RegDispStat & 1) {
    }
    while (!(RegDispStat & 1)) {
    }
}

// A whole frame drawn after the change, then captured.
void Capture() {
    WaitVBlank();
    WaitVBlank();
    printf("@@kiv:capture %p\n", static_cast<void *>(gFrame));
    fflush(stdout);
}

u16 Pattern(u32 x, u32 y) { return static_cast<u16>((x * 131 + y * 977) & 0x7FFF); }

}  // namespace

int main() {
    for (u32 y = 0; y < 160; ++y)
        for (u32 x = 0; x < 240; ++x) kBitmap[y * 240 + x] = Pattern(x, y);
    kPalette[0] = 0x1234;
    RegDispCnt = 3 | 0x0400;  // mode 3, BG2
    Capture();
    u32 wrong = 0;
    for (u32 y = 0; y < 160; ++y)
        for (u32 x = 0; x < 240; ++x) wrong += gFrame[y * 240 + x] != Pattern(x, y);
    RegDispCnt = 0x0F00;  // mode 0, BG0 to BG3 over the bitmap memory
    printf("@@kiv:layers NONE\n");
    fflush(stdout);
    Capture();
    u32 notBackdrop = 0;
    for (u32 i = 0; i < 240 * 160; ++i) notBackdrop += gFrame[i] != 0x1234;
    printf("first pixel 0x%04x\n", gFrame[0]);
    printf("bitmap pixels wrong %lu, pixels other than the backdrop %lu\n", static_cast<unsigned long>(wrong),
           static_cast<unsigned long>(notBackdrop));
    return wrong == 0 && notBackdrop == 0 ? 0 : 1;
}
