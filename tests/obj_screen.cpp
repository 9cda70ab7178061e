// Objects on screen: three overlapping squares in a changed z-order, a clone, a
// rotated and scaled object and a hidden one, copied to OAM in the vertical blank.
// The runner compares the screen with a reviewed picture and reads the mosaic
// register, which the console cannot read back.
#include <stdio.h>

#include "kiv.h"

namespace {

volatile u16 &RegDispCnt = *reinterpret_cast<volatile u16 *>(0x04000000);
volatile u16 &RegDispStat = *reinterpret_cast<volatile u16 *>(0x04000004);
u16 *const kBgPalette = reinterpret_cast<u16 *>(0x05000000);
u16 *const kObjPalette = reinterpret_cast<u16 *>(0x05000200);

constexpr u16 Rgb(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }

// A 32x32 object of 16 colours, 16 tiles in one-dimensional order: colour 1 on the
// border, colour 2 inside, and a colour-3 bar across the top half that shows its
// orientation.
struct Square {
    u32 words[16 * 8];
};
constexpr u32 PixelOf(u32 x, u32 y) {
    if (x < 2 || y < 2 || x > 29 || y > 29) return 1;
    if (y >= 6 && y < 12 && x >= 6 && x < 26) return 3;
    return 2;
}
constexpr Square MakeSquare() {
    Square s{};
    for (u32 tile = 0; tile < 16; ++tile)
        for (u32 row = 0; row < 8; ++row) {
            u32 word = 0;
            for (u32 col = 0; col < 8; ++col) word |= PixelOf((tile % 4) * 8 + col, (tile / 4) * 8 + row) << (col * 4);
            s.words[tile * 8 + row] = word;
        }
    return s;
}
alignas(4) constexpr Square kSquare = MakeSquare();

alignas(4) u8 gObjBuffer[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
alignas(4) u8 gRotBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];

void WaitVBlank() {
    while (RegDispStat & 1) {
    }
    while (!(RegDispStat & 1)) {
    }
}

}  // namespace

int main() {
    RegDispCnt = 0x0080;  // forced blank while setting up
    kBgPalette[0] = Rgb(4, 4, 6);
    const u16 banks[4][3] = {
        {Rgb(31, 31, 31), Rgb(24, 2, 2), Rgb(31, 24, 0)},   // red
        {Rgb(31, 31, 31), Rgb(2, 20, 4), Rgb(31, 24, 0)},   // green
        {Rgb(31, 31, 31), Rgb(4, 8, 28), Rgb(31, 24, 0)},   // blue
        {Rgb(0, 0, 0), Rgb(28, 28, 28), Rgb(20, 0, 24)},    // grey with a purple bar
    };
    for (u32 bank = 0; bank < 4; ++bank)
        for (u32 i = 0; i < 3; ++i) kObjPalette[bank * 16 + 1 + i] = banks[bank][i];

    kiv_ObjInit(gObjBuffer);
    kiv_ObjRotScaleInit(gRotBuffer);
    constexpr u16 kSquareShape = 0x0000, kSize32 = 0x8000;
    // Created red, green, blue: the list is red, green, blue from front to back.
    const u8 red = kiv_ObjCreateEx(&kSquare, kSquareShape | 44, kSize32 | 40, 0x0000);
    const u8 green = kiv_ObjCreateEx(&kSquare, kSquareShape | 34, kSize32 | 58, 0x1000);
    const u8 blue = kiv_ObjCreateEx(&kSquare, kSquareShape | 60, kSize32 | 56, 0x2000);
    // Blue to the front, red behind it: blue, red, green. Each pair overlaps.
    kiv_ObjBringToFront(blue);
    kiv_ObjSetBehind(red, blue);
    // A clone of green, flipped vertically, shares its graphics.
    const u8 clone = kiv_ObjClone(green, 130, 40);
    kiv_ObjSetVFlip(clone, TRUE);
    // Rotated by an eighth of a turn and shown at double size.
    const u8 turned = kiv_ObjCreateEx(&kSquare, kSquareShape | 80, kSize32 | 160, 0x3000);
    kiv_ObjSetDblSize(turned, TRUE);
    kiv_ObjSelectRotScale(turned, kiv_ObjRotScaleCreate(KIV_SINCOS_COUNT / 8, 256, 256));
    // Created, then hidden: nothing of it may show.
    const u8 hidden = kiv_ObjCreateEx(&kSquare, kSquareShape | 100, kSize32 | 10, 0x0000);
    kiv_ObjSetVisible(hidden, FALSE);

    // Mosaic sizes from both halves; no object uses the effect.
    kiv_BgSetMosaicSize(1, 2);
    kiv_ObjSetMosaicSize(3, 4);

    WaitVBlank();
    kiv_ObjTransmit();
    RegDispCnt = 0x1040;  // mode 0, objects on, one-dimensional object tiles
    printf("objects shown: %u %u %u %u %u\n", kiv_ObjGetOamSlot(blue), kiv_ObjGetOamSlot(red),
           kiv_ObjGetOamSlot(green), kiv_ObjGetOamSlot(clone), kiv_ObjGetOamSlot(turned));
    for (;;) WaitVBlank();
}
