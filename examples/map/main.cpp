// A scrolling map with dynamic tile reloading: a world of 96 x 64 tiles (three by
// three screens) drawn from its ROM tiles, of which only those on screen occupy
// video RAM. The D-pad scrolls it, two pixels a frame, and the map module keeps
// it inside the world and draws only the rows and columns that come into view.
#include <ham.h>
#include <kiv.h>
#include <kiv_hw.h>

#include "world.h"  // made at build time from showcase/assets/world.png (kind dynamic)

namespace {

constexpr u32 kBg = 0;
constexpr s32 kPixel = 1 << 12;  // map positions are pixels with 12 fraction bits

// The band of 31 x 21 tiles, plus the row and the column that a step of up to 8
// pixels uncovers while the screen still shows the last position.
constexpr u16 kRamTiles = 32 * 22;

alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
u16 gRomToRam[WORLD_TILE_COUNT];  // per ROM tile: its RAM tile
u16 gRamTables[3 * kRamTiles];    // per RAM tile: its ROM tile, references, free list

void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }

}  // namespace

int main() {
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    kiv_PalBgLoad16(worldPalette, 0);
    kiv_TileInit(gTileBuffer);
    kiv_MapInit(gMapBuffer);
    kiv_PadInit();

    // The tile set first (the map draws through it), then the map: a 64 x 32
    // hardware map (size code 1) kept filled around the visible area.
    kiv_TileCreate(kBg, worldTiles, WORLD_TILE_COUNT, gRomToRam, kRamTiles, gRamTables, 0, 0, 0);
    kiv_MapCreate(kBg, WORLD_MAP_WIDTH, WORLD_MAP_HEIGHT, worldMap, WORLD_MAP_ELEMENT_SIZE,
                  MAP_FLAGS_SCROLLLEFT | MAP_FLAGS_SCROLLRIGHT | MAP_FLAGS_SCROLLUP | MAP_FLAGS_SCROLLDOWN |
                      MAP_FLAGS_VISIBLEAREA | MAP_FLAGS_DTR | 1);
    kiv_MapSetPosition(kBg, 80 * kPixel, 160 * kPixel);
    ham_InitBg(kBg, 1, 0, 0);
    ham_SetBgMode(0);

    const PadState *pad = kiv_PadQuery();
    for (;;) {
        kiv_SwiVBlankIntrWait();
        kiv_MapTransmit();  // the scroll registers, in the vertical blank
        kiv_PadCapture();
        const s32 dx = ((pad->Held & KEY_RIGHT) ? 2 : 0) - ((pad->Held & KEY_LEFT) ? 2 : 0);
        const s32 dy = ((pad->Held & KEY_DOWN) ? 2 : 0) - ((pad->Held & KEY_UP) ? 2 : 0);
        kiv_MapScroll(kBg, dx * kPixel, dy * kPixel);  // stops at the world's edges
    }
}
