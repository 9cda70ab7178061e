// A picture on screen: examples/assets/level.png, converted by kiv-gfx when
// this ROM is built (see examples/CMakeLists.txt). Its tiles arrive LZ77
// compressed and are decoded straight into video RAM; its map and palette are
// copied as they are.
#include "kiv.h"
#include "level.h"

namespace {

volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);
volatile u16 &RegBg0Control = *reinterpret_cast<volatile u16 *>(0x04000008);
volatile u16 &RegBg0VerticalOffset = *reinterpret_cast<volatile u16 *>(0x04000012);

constexpr u32 kCharacterBlock = 0;  // tiles at 0x06000000
constexpr u32 kScreenBlock = 31;    // map entries at 0x0600F800
constexpr u16 kTopRow = 96;         // the screen shows the picture's lower 160 rows

}  // namespace

int main() {
    kiv_SwiLZ77UnCompVram(reinterpret_cast<void *>(MEM_VRAM + kCharacterBlock * 0x4000), levelTiles);
    kiv_DmaCopy16(reinterpret_cast<void *>(MEM_VRAM + kScreenBlock * 0x800), levelMap, LEVEL_MAP_SIZE / 2);
    kiv_DmaCopy16(reinterpret_cast<void *>(MEM_PAL), levelPalette, LEVEL_PALETTE_SIZE / 2);
    RegBg0Control = static_cast<u16>(kCharacterBlock << 2 | kScreenBlock << 8);  // 16 colours, 32 x 32 entries
    RegBg0VerticalOffset = kTopRow;
    RegDisplayControl = 0x0100;                                                   // mode 0, background 0 on
    for (;;) kiv_SwiHalt();  // no interrupt is enabled: the picture stays
}
