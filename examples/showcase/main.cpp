// kiv showcase: a small top-down world, the way a game would use the library.
//
// - background 0: a world of 96 x 64 tiles (about three by three screens) with dynamic
//   tile reloading: only the tiles on screen occupy video RAM. The camera follows
//   the hero with kiv_MapScroll, which keeps it inside the world.
// - background 1: the HUD, printed with kiv_BgTextPrintF. Its 46 glyphs stay in
//   video RAM: a font that small gains nothing from reloading, which costs about
//   ten times as much per character printed.
// - objects: the hero, three companions that are clones of it (one set of tiles in
//   video RAM, their own palette banks), and spinning gems that share one
//   rotation/scaling group. Everything goes to the hardware in the vertical blank.
// - A switches between day and night with a palette fade; at night window 0 is a
//   spotlight around the hero and alpha blending dims the world outside it.
// - SELECT prints the frame budget to the debug log; L+R+START makes a mistake on
//   purpose, so that you can see what a failed check looks like.
//
// Keys: D-pad walks, B held runs, A day/night, SELECT budget, L+R+START the check.
#include <stdio.h>

#include <ham.h>
#include <kiv.h>
#include <kiv_hw.h>

#include "font.h"     // made at build time from assets/font.png (kind text, bank 1)
#include "splash.h"   // from assets/splash.png (kind bitmap4)
#include "sprites.h"  // from assets/sprites.png: hero, hero stepping, gem
#include "world.h"    // from assets/world.png

namespace {

constexpr u32 kWorldBg = 0;
constexpr u32 kHudBg = 1;
constexpr s32 kPixel = 1 << 12;  // map positions are pixels with 12 fraction bits
constexpr s32 kWorldW = WORLD_MAP_WIDTH * 8, kWorldH = WORLD_MAP_HEIGHT * 8;
constexpr s32 kWalk = 2, kRun = 4;  // pixels a frame; kRun is the showcase's full speed

// Video RAM for the world: the band of 31 x 21 tiles, plus the row and the column
// a step of up to 8 pixels uncovers while the screen still shows the last
// position. That many RAM tiles always suffice, however many the world holds in
// ROM, and no tile on screen is reloaded before the transmit hides it.
constexpr u16 kWorldRamTiles = 32 * 22;

// The font's characters in the order assets/draw.py draws them.
constexpr char kChars[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.,-+/()!";
static_assert(sizeof kChars - 1 == FONT_MAP_WIDTH, "font.png and kChars disagree");

// Module memory: the library takes its tables from buffers the game owns.
alignas(4) u8 gObjBuffer[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
alignas(4) u8 gRotScaleBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];
alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
alignas(4) u8 gTextBuffer[KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY];
u16 gWorldRomToRam[WORLD_TILE_COUNT];
u16 gWorldRamTables[3 * kWorldRamTiles];
u16 gCharLut[256];

// The palettes as they look in daylight; fades mix them toward black.
alignas(4) u16 gBgPalette[256];
alignas(4) u16 gObjPalette[256];

// ------------------------------------------------------------ frame budget

volatile u32 gVBlanks;
void OnVBlank() {
    gVBlanks = gVBlanks + 1;
    kiv_IntrAcknowledge(INT_TYPE_VBL);
}

// Timers 2 and 3 cascaded: a free-running 32-bit count of CPU cycles.
void StartCycleCounter() {
    KIV_REG_TM_CNT_H(2) = 0;
    KIV_REG_TM_CNT_H(3) = 0;
    KIV_REG_TM_CNT_L(2) = 0;
    KIV_REG_TM_CNT_L(3) = 0;
    KIV_REG_TM_CNT_H(3) = KIV_TIMER_CASCADE | KIV_TIMER_ENABLE;
    KIV_REG_TM_CNT_H(2) = KIV_TIMER_FREQ_1 | KIV_TIMER_ENABLE;
}
u32 Cycles() {
    u32 high, low;
    do {  // read the high half twice so that a carry between the reads is seen
        high = KIV_REG_TM_CNT_L(3);
        low = KIV_REG_TM_CNT_L(2);
    } while (high != KIV_REG_TM_CNT_L(3));
    return high << 16 | low;
}

struct Budget {
    u32 frames = 0, vblanks = 0, missed = 0;
    u32 lastVBlank = 0;
    u32 scroll = 0, transmit = 0, text = 0, frame = 0, worstFrame = 0;
    u32 scrolled = 0;  // pixels the camera moved, both axes added
};
Budget gBudget;

// ------------------------------------------------------------------ objects

const u8 *Cell(u32 n) { return spritesTiles + n * SPRITES_CELL_TILES * 32; }

struct Gem {
    s32 x, y;  // in the world
    u8 obj;
    bool taken;
};
Gem gGems[] = {{264, 120, 0, false}, {584, 312, 0, false}, {120, 408, 0, false}, {680, 200, 0, false}};
constexpr u32 kGemCount = sizeof gGems / sizeof gGems[0];

// Companions: clones of the hero with their own tunics (palette banks 1-3).
constexpr u32 kCompanions = 3;
constexpr u32 kTrail = 32;  // positions remembered; each companion walks 8 behind
struct Point {
    s32 x, y;
};

// Places an object of Size pixels (shown Size pixels larger with double size) at a
// world position, hidden while it is off the screen.
void PlaceInWorld(u8 obj, s32 x, s32 y, s32 size, s32 camX, s32 camY) {
    const s32 sx = x - camX, sy = y - camY;
    const bool onScreen = sx > -size && sx < 240 && sy > -size && sy < 160;
    kiv_ObjSetVisible(obj, onScreen);
    if (onScreen) kiv_ObjSetXY(obj, static_cast<u16>(sx & 0x1FF), static_cast<u16>(sy & 0xFF));
}

// ----------------------------------------------------------- palettes, scenes

void SetPalettes(u32 weight) {  // weight 0: daylight, 32: black
    kiv_PalFade(reinterpret_cast<u16 *>(KIV_MEM_BG_PALETTE), gBgPalette, 256, 0, weight);
    kiv_PalFade(reinterpret_cast<u16 *>(KIV_MEM_OBJ_PALETTE), gObjPalette, 256, 0, weight);
}

// Night: window 0 follows the hero; outside it the world is blended into the black
// backdrop, 5/16 of the world's colour left. The HUD (background 1) is outside the effect everywhere.
void StartNight() {
    kiv_WinCreate(0, 0, 0, 1, 1, WIN_FLAGS_BG0 | WIN_FLAGS_BG1 | WIN_FLAGS_OBJ,
                  WIN_FLAGS_BG0 | WIN_FLAGS_BG1 | WIN_FLAGS_OBJ | WIN_FLAGS_FX);
    kiv_FxSetMode(FX_LAYER_BG0, FX_LAYER_BACKDROP, FX_MODE_ALPHABLEND);
    kiv_FxSetAlphaLevel(5, 11);
}
void StartDay() {
    kiv_WinDelete(0);
    kiv_FxSetMode(0, 0, FX_MODE_NONE);
}

// A check that fails on purpose: palette banks are 0 to 15.
void ProvokeFailedCheck() {
    printf("L+R+START: loading a palette into bank 16\n");
    kiv_PalBgLoad16(gBgPalette, 16);
}

}  // namespace

int main() {
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);

    // The title screen (assets/splash.png, converted for bitmap mode 4), before the
    // game sets up its backgrounds: two seconds, faded in from black and out to
    // black, cut short by A or START.
    {
        alignas(4) static u8 splashBuffer[KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY];
        KIV_REG_DISPCNT = KIV_DISPCNT_MODE(4) | KIV_DISPCNT_BG2;
        kiv_SplashInit(splashBuffer);
        kiv_Splash(splashBitmap, splashPalette, 0, 0, 16, 3072, 256, KIV_COMPRESSION_NONE,
                   KEY_A | KEY_START | SPLASH_KEYS_SKIP);
        kiv_SplashQuit();
    }

    KIV_REG_DISPCNT = KIV_DISPCNT_FORCED_BLANK;  // nothing shown while the game sets up

    // Palettes: the world in bank 0 (its entry 0 is the backdrop, black), the font
    // in bank 1; the sprites in object bank 0 and recoloured tunics in banks 1-3.
    kiv_DmaCopy16(gBgPalette, worldPalette, WORLD_PALETTE_SIZE / 2);
    kiv_DmaCopy16(gBgPalette + 16, reinterpret_cast<const u16 *>(fontPalette) + 16, 16);
    static const u16 kTunics[kCompanions + 1][2] = {
        {0, 0}, {KIV_RGB15(6, 14, 28), KIV_RGB15(3, 7, 18)}, {KIV_RGB15(8, 22, 8), KIV_RGB15(4, 13, 4)},
        {KIV_RGB15(24, 12, 26), KIV_RGB15(14, 6, 16)}};
    for (u32 bank = 0; bank <= kCompanions; ++bank) {
        kiv_DmaCopy16(gObjPalette + 16 * bank, spritesPalette, SPRITES_PALETTE_SIZE / 2);
        if (bank) gObjPalette[16 * bank + 3] = kTunics[bank][0], gObjPalette[16 * bank + 4] = kTunics[bank][1];
    }
    SetPalettes(32);  // black until the first fade in

    kiv_TileInit(gTileBuffer);
    kiv_MapInit(gMapBuffer);
    kiv_BgTextInit(gTextBuffer);
    kiv_ObjInit(gObjBuffer);
    kiv_ObjRotScaleInit(gRotScaleBuffer);
    kiv_WinInit();
    kiv_FxInit();
    kiv_PadInit();

    // The world: ROM tiles numbered by the map; a 64 x 32 hardware map kept around
    // the visible area, scrolling in all four directions.
    kiv_TileCreate(kWorldBg, worldTiles, WORLD_TILE_COUNT, gWorldRomToRam, kWorldRamTiles, gWorldRamTables, 0, 0, 0);
    kiv_MapCreate(kWorldBg, WORLD_MAP_WIDTH, WORLD_MAP_HEIGHT, worldMap, WORLD_MAP_ELEMENT_SIZE,
                  MAP_FLAGS_SCROLLLEFT | MAP_FLAGS_SCROLLRIGHT | MAP_FLAGS_SCROLLUP | MAP_FLAGS_SCROLLDOWN |
                      MAP_FLAGS_VISIBLEAREA | MAP_FLAGS_DTR | 1);
    ham_InitBg(kWorldBg, 1, 2, 0);

    // The HUD, in front of everything: the font's tiles copied once, its map of
    // entries (bank 1) used as the font; the empty map shows tile 0, the space.
    ham_bg[kHudBg].ti = ham_InitTileSet(fontTiles, FONT_TILES_SIZE / 2, 0, 0);
    ham_bg[kHudBg].mi = ham_InitMapEmptySet(0, 0);
    kiv_BgTextCreate(kHudBg, 1, 1, reinterpret_cast<const u16 *>(fontMap), kChars, gCharLut, BGTEXT_FLAGS_MAKELUT);
    ham_InitBg(kHudBg, 1, 0, 0);
    kiv_BgTextPrint(kHudBg, 1, 18, 0, "A:NIGHT  B:RUN  SELECT:BUDGET");

    // The hero at the crossroads, the camera centred on it.
    Point hero = {14 * 16, 18 * 16};
    kiv_MapSetPosition(kWorldBg, (hero.x + 8 - 120) * kPixel, (hero.y + 8 - 80) * kPixel);

    constexpr u16 kSize16 = KIV_ATTR1_SIZE(1);
    const u8 heroObj = kiv_ObjCreateEx(Cell(0), KIV_ATTR0_SQUARE, kSize16, 1 << KIV_ATTR2_PRIORITY_SHIFT);
    u8 companions[kCompanions];
    for (u32 i = 0; i < kCompanions; ++i) {
        companions[i] = kiv_ObjClone(heroObj, 0, 0);
        kiv_ObjSetPalette(companions[i], 1 + i);
    }
    kiv_ObjBringToFront(heroObj);
    Point trail[kTrail];  // the hero's last positions, one per step taken
    for (Point &p : trail) p = hero;
    u32 steps = 0;

    // The gems spin together: one group, one user per gem.
    const u8 spin = kiv_ObjRotScaleCreate(0, 256, 256);
    gGems[0].obj = kiv_ObjCreateEx(Cell(2), KIV_ATTR0_SQUARE, kSize16, 1 << KIV_ATTR2_PRIORITY_SHIFT);
    kiv_ObjSetDblSize(gGems[0].obj, TRUE);
    kiv_ObjSelectRotScale(gGems[0].obj, spin);
    for (u32 i = 1; i < kGemCount; ++i) {
        gGems[i].obj = kiv_ObjClone(gGems[0].obj, 0, 0);
        kiv_ObjRotScaleClone(spin);
    }
    u32 gemsTaken = 0;

    bool night = false;
    s32 fade = 32;       // current fade weight, 0 (none) to 32 (black)
    s32 fadeStep = -2;   // fading in
    const PadState *pad = kiv_PadQuery();

    StartCycleCounter();
    kiv_SwiVBlankIntrWait();
    gBudget.lastVBlank = gVBlanks;
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(0) | KIV_DISPCNT_BG0 | KIV_DISPCNT_BG1 | KIV_DISPCNT_OBJ | KIV_DISPCNT_OBJ_1D;
    puts("kiv showcase: D-pad walks, B runs, A day/night, SELECT frame budget, L+R+START a failed check");

    for (u32 frame = 0;; ++frame) {
        kiv_SwiVBlankIntrWait();
        // Everything the hardware shows is written first, while the vertical blank lasts.
        const u32 start = Cycles();
        kiv_ObjTransmit();
        kiv_MapTransmit();
        kiv_WinTransmit();
        kiv_FxTransmit();
        const u32 transmitted = Cycles();
        if (fadeStep) {
            fade += fadeStep;
            if (fade >= 32) {  // black: change the scene, then fade back in
                fade = 32;
                fadeStep = -2;
                night = !night;
                if (night) StartNight();
                else StartDay();
                kiv_BgTextPrint(kHudBg, 1, 18, 0, night ? "A:DAY  " : "A:NIGHT");
            } else if (fade <= 0) {
                fade = 0;
                fadeStep = 0;
            }
            SetPalettes(static_cast<u32>(fade));
        }

        // Frames against vertical blanks: one each, or the frame was late.
        const u32 vblank = gVBlanks;
        gBudget.missed += vblank - gBudget.lastVBlank - 1;
        gBudget.vblanks += vblank - gBudget.lastVBlank;
        gBudget.lastVBlank = vblank;
        ++gBudget.frames;

        kiv_PadCapture();
        const u16 held = pad->Held;
        if ((held & (KEY_L | KEY_R | KEY_START)) == (KEY_L | KEY_R | KEY_START)) ProvokeFailedCheck();
        if (pad->Pressed & KEY_SELECT)
            printf("frame budget: %lu frames, %lu vertical blanks, %lu missed, scrolled %lu pixels, "
                   "worst frame %lu cycles\n",
                   static_cast<unsigned long>(gBudget.frames), static_cast<unsigned long>(gBudget.vblanks),
                   static_cast<unsigned long>(gBudget.missed), static_cast<unsigned long>(gBudget.scrolled),
                   static_cast<unsigned long>(gBudget.worstFrame));
        if ((pad->Pressed & KEY_A) && !fadeStep) fadeStep = 2;

        // The hero walks inside the stone wall; the camera follows within the world.
        const s32 speed = (held & KEY_B) ? kRun : kWalk;
        const s32 dx = ((held & KEY_RIGHT) ? speed : 0) - ((held & KEY_LEFT) ? speed : 0);
        const s32 dy = ((held & KEY_DOWN) ? speed : 0) - ((held & KEY_UP) ? speed : 0);
        hero.x = hero.x + dx < 16 ? 16 : (hero.x + dx > kWorldW - 32 ? kWorldW - 32 : hero.x + dx);
        hero.y = hero.y + dy < 16 ? 16 : (hero.y + dy > kWorldH - 32 ? kWorldH - 32 : hero.y + dy);
        s32 oldX, oldY, camX, camY;
        kiv_MapGetPosition(kWorldBg, &oldX, &oldY);
        const u32 scrollStart = Cycles();
        kiv_MapScroll(kWorldBg, (hero.x + 8 - 120) * kPixel - oldX, (hero.y + 8 - 80) * kPixel - oldY);
        const u32 scrolled = Cycles();
        kiv_MapGetPosition(kWorldBg, &camX, &camY);
        const s32 movedX = camX > oldX ? camX - oldX : oldX - camX;
        const s32 movedY = camY > oldY ? camY - oldY : oldY - camY;
        gBudget.scrolled += static_cast<u32>((movedX + movedY) / kPixel);
        camX /= kPixel;
        camY /= kPixel;

        // Objects: records only; kiv_ObjTransmit writes them in the next vertical blank.
        const bool moving = dx || dy;
        if (moving) {
            trail[++steps % kTrail] = hero;
            if (dx) kiv_ObjSetHFlip(heroObj, dx < 0);
            if (frame % 8 == 0) kiv_ObjUpdateGfx(heroObj, Cell((frame / 8) % 2));  // companions step too
        }
        PlaceInWorld(heroObj, hero.x, hero.y, 16, camX, camY);
        for (u32 i = 0; i < kCompanions; ++i) {
            const Point &p = trail[(steps + kTrail - 8 * (i + 1)) % kTrail];
            PlaceInWorld(companions[i], p.x, p.y, 16, camX, camY);
        }
        const s32 scale = 224 + SIN_SFP32[(frame * 6) & KIV_SINCOS_MASK] / 8;  // 192..256: 1 to 1.33 times
        kiv_ObjRotScaleUpdate(spin, frame * 5, scale, 256);
        for (Gem &gem : gGems) {
            if (gem.taken) continue;
            if (hero.x - gem.x < 12 && gem.x - hero.x < 12 && hero.y - gem.y < 12 && gem.y - hero.y < 12) {
                gem.taken = true;
                ++gemsTaken;
                kiv_ObjSetVisible(gem.obj, FALSE);
                continue;
            }
            PlaceInWorld(gem.obj, gem.x - 8, gem.y - 8, 32, camX, camY);  // double size: 32 x 32 around the gem
        }
        if (night) {
            const s32 left = hero.x - camX - 32, top = hero.y - camY - 28;
            kiv_WinSetRegion(0, static_cast<u8>(left < 0 ? 0 : left), static_cast<u8>(top < 0 ? 0 : top),
                             static_cast<u8>(left + 80 > 240 ? 240 : left + 80),
                             static_cast<u8>(top + 72 > 160 ? 160 : top + 72));
        }

        // The HUD: where the camera is, how many tiles the world holds in video RAM
        // of how many it has in ROM, and the cycles of the last frame's library work.
        const TileInfo *worldSet = __kiv_TileSystemInfo[kWorldBg].pTileInfo;
        const u32 textStart = Cycles();
        kiv_BgTextPrintF(kHudBg, 1, 1, 0, "X:%03ld Y:%03ld GEMS:%lu/%lu", static_cast<long>(camX),
                         static_cast<long>(camY), static_cast<unsigned long>(gemsTaken),
                         static_cast<unsigned long>(kGemCount));
        kiv_BgTextPrintF(kHudBg, 1, 2, 0, "TILES:%03lu/%lu VRAM/ROM",
                         static_cast<unsigned long>(worldSet->RamTileListPos),
                         static_cast<unsigned long>(WORLD_TILE_COUNT));
        kiv_BgTextPrintF(kHudBg, 1, 3, 0, "SCR:%05lu OUT:%05lu TXT:%05lu", static_cast<unsigned long>(gBudget.scroll),
                         static_cast<unsigned long>(gBudget.transmit), static_cast<unsigned long>(gBudget.text));
        kiv_BgTextPrintF(kHudBg, 1, 4, 0, "FRAME:%06lu OF 280896", static_cast<unsigned long>(gBudget.frame));
        const u32 end = Cycles();

        gBudget.transmit = transmitted - start;
        gBudget.scroll = scrolled - scrollStart;
        gBudget.text = end - textStart;
        gBudget.frame = end - start;
        if (gBudget.frame > gBudget.worstFrame) gBudget.worstFrame = gBudget.frame;
    }
}
