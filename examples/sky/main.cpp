// A true-colour picture on screen: showcase/assets/sky.png has thousands of
// colours; kiv-gfx --reduce (REDUCE in CMakeLists.txt) chose 16 palette banks
// for it and a bank for every tile, so it is an ordinary 16-colour text
// background: tiles (LZ77, decoded straight into video RAM), a map whose
// entries carry each tile's bank, and all 16 banks of the palette.
#include "kiv.h"
#include "sky.h"

namespace {

volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);
volatile u16 &RegBg0Control = *reinterpret_cast<volatile u16 *>(0x04000008);

constexpr u32 kCharacterBlock = 0;  // tiles at 0x06000000
constexpr u32 kScreenBlock = 31;    // map entries at 0x0600F800

}  // namespace

int main() {
    // The picture is 256 pixels wide, as the 32-entry rows of the hardware
    // map: its map goes in as it is, and the screen shows the left 240 columns.
    static_assert(SKY_MAP_WIDTH == 32, "the map is copied row for row");
    kiv_SwiLZ77UnCompVram(reinterpret_cast<void *>(MEM_VRAM + kCharacterBlock * 0x4000), skyTiles);
    kiv_DmaCopy16(reinterpret_cast<void *>(MEM_VRAM + kScreenBlock * 0x800), skyMap, SKY_MAP_SIZE / 2);
    kiv_DmaCopy16(reinterpret_cast<void *>(MEM_PAL), skyPalette, SKY_PALETTE_SIZE / 2);
    RegBg0Control = static_cast<u16>(kCharacterBlock << 2 | kScreenBlock << 8);  // 16 colours, 32 x 32 entries
    RegDisplayControl = 0x0100;                                                   // mode 0, background 0 on
    for (;;) kiv_SwiHalt();  // no interrupt is enabled: the picture stays
}
