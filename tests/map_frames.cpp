// Scrolling seen frame by frame. One map scrolls right, left, up, down and
// diagonally at speeds from half a pixel to a whole tile a frame, across the
// map's edges (no bounds: it wraps), its position written in every vertical
// blank. kiv-run compares every frame with the picture the map was converted
// from, cropped at the position in effect that frame (--model), so a tile drawn
// wrong, in the wrong place or reused while still on screen fails the frame it
// shows in. The key held at power-on picks the map:
//   A       dynamic tile reloading, 32 x 32 hardware map, on BG0
//   B       standard text map, 32 x 64 hardware map (size code 2), on BG1
//   SELECT  rotation map, 32 x 32, wrapping, on BG2 (mode 1)
//   START   dynamic tile reloading, 32 x 64 hardware map, on BG0
#include <stdio.h>
#include <stdlib.h>

#include "ham.h"
#include "kiv.h"
#include "scrollDynamic.h"
#include "scrollRotation.h"
#include "scrollText.h"

namespace {

alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
u16 gRomToRam[SCROLLDYNAMIC_TILE_COUNT];
// The band (31 x 21) plus one row and one column: steps of up to 8 pixels a frame
// never reuse a RAM tile that the frame on screen still shows.
constexpr u16 kRamTiles = 32 * 22;
u16 gRamTables[3 * kRamTiles];

constexpr s32 kPixel = 1 << 12;

// dX, dY a frame (position units) and how many frames.
struct Segment {
    s32 dx, dy;
    u32 frames;
};
constexpr Segment kScript[] = {
    {1 * kPixel, 0, 40},                     // right, a pixel a frame
    {3 * kPixel, 0, 30},                     // faster
    {kPixel / 2, 0, 24},                     // half a pixel: every other frame moves
    {8 * kPixel, 0, 20},                     // a tile a frame
    {-2 * kPixel, 0, 40},                    // left
    {-7 * kPixel, 0, 24},
    {0, 1 * kPixel, 40},                     // down
    {0, 4 * kPixel, 30},
    {0, 8 * kPixel, 20},
    {0, -3 * kPixel, 40},                    // up
    {0, -8 * kPixel, 16},
    {3 * kPixel, 2 * kPixel, 40},            // diagonals
    {-5 * kPixel, 3 * kPixel, 30},
    {9 * kPixel / 4, -7 * kPixel / 4, 40},
    {-1 * kPixel, -1 * kPixel, 30},
    {8 * kPixel, 8 * kPixel, 20},
    {-6 * kPixel, -8 * kPixel, 24},
    {-3 * kPixel / 4, 5 * kPixel / 8, 40},
};

void WaitVBlank() {
    volatile u16 &status = *reinterpret_cast<volatile u16 *>(0x04000004);
    while (status & 1) {
    }
    while (!(status & 1)) {
    }
}

void LoadPalette(const unsigned char *palette, u32 bytes) {
    volatile u16 *pal = reinterpret_cast<volatile u16 *>(MEM_PAL);
    const u16 *src = reinterpret_cast<const u16 *>(palette);
    for (u32 i = 0; i < bytes / 2; ++i) pal[i] = src[i];
}

// Returns the background the map is on.
u32 CreateMap(u32 keys) {
    kiv_TileInit(gTileBuffer);
    kiv_MapInit(gMapBuffer);
    constexpr u32 kFlags = MAP_FLAGS_SCROLLLEFT | MAP_FLAGS_SCROLLRIGHT | MAP_FLAGS_SCROLLUP | MAP_FLAGS_SCROLLDOWN |
                           MAP_FLAGS_VISIBLEAREA;
    if (keys & (KEY_A | KEY_START)) {
        LoadPalette(scrollDynamicPalette, SCROLLDYNAMIC_PALETTE_SIZE);
        kiv_TileCreate(0, scrollDynamicTiles, SCROLLDYNAMIC_TILE_COUNT, gRomToRam, kRamTiles, gRamTables, 0, 0, 0);
        kiv_MapCreate(0, SCROLLDYNAMIC_MAP_WIDTH, SCROLLDYNAMIC_MAP_HEIGHT, scrollDynamicMap, 2,
                      kFlags | MAP_FLAGS_DTR | ((keys & KEY_START) ? 2 : 0));
        ham_SetBgMode(0);
        ham_InitBg(0, 1, 0, 0);
        return 0;
    }
    if (keys & KEY_B) {
        LoadPalette(scrollTextPalette, SCROLLTEXT_PALETTE_SIZE);
        ham_bg[1].ti = ham_InitTileSet(scrollTextTiles, SCROLLTEXT_TILES_SIZE / 2, 0, 0);
        kiv_MapCreate(1, SCROLLTEXT_MAP_WIDTH, SCROLLTEXT_MAP_HEIGHT, scrollTextMap, 2, kFlags | 2);
        ham_SetBgMode(0);
        ham_InitBg(1, 1, 0, 0);
        return 1;
    }
    LoadPalette(scrollRotationPalette, SCROLLROTATION_PALETTE_SIZE);
    ham_bg[2].ti = ham_InitTileSet(scrollRotationTiles, SCROLLROTATION_TILES_SIZE / 2, 1, 0);
    kiv_MapCreate(2, SCROLLROTATION_MAP_WIDTH, SCROLLROTATION_MAP_HEIGHT, scrollRotationMap, 1,
                  kFlags | MAP_FLAGS_ROTATION | 1);
    // After the map: the background's control register keeps the map's wrap bit.
    ham_SetBgMode(1);
    ham_InitBg(2, 1, 0, 0);
    return 2;
}

}  // namespace

int main() {
    const u32 keys = ~*reinterpret_cast<volatile u16 *>(0x04000130) & 0x3FF;
    const u32 bg = CreateMap(keys);
    // No bounds: the map wraps around its edges, so the band crosses them too.
    kiv_MapSetBounds(bg, 0, 0, 0, 0, 0);
    // kiv-run checks frames from frame 10 on.
    for (u32 i = 0; i < 12; ++i) WaitVBlank();

    u32 frames = 0;
    for (const Segment &segment : kScript)
        for (u32 i = 0; i < segment.frames; ++i, ++frames) {
            // The step draws what it uncovers while this frame still shows the
            // last position; the vertical blank then shows the new one.
            kiv_MapScroll(bg, segment.dx, segment.dy);
            WaitVBlank();
            kiv_MapTransmit();
        }
    WaitVBlank();
    s32 x, y;
    kiv_MapGetPosition(bg, &x, &y);
    printf("BG%lu scrolled %lu frames to (%ld, %ld)\n", static_cast<unsigned long>(bg), static_cast<unsigned long>(frames),
           static_cast<long>(x >> 12), static_cast<long>(y >> 12));
    exit(0);
}
