// Windows and effects, frame by frame: two solid backgrounds (background 0 in front
// of background 1) over the backdrop, windows 0 and 1 moving and changing their layer
// flags, and the effect changing mode, layers and levels. The game changes the shadows
// while the display draws, shows or hides windows in the vertical blank just before
// the transmits, and transmits in every vertical blank. The frame after each transmit
// must show exactly what the game set before it.
#include "frames_support.h"

namespace {

using frames::gModel;

constexpr u32 kFrames = 150;
// Even channels (see Play).
constexpr u16 kBackdrop = 10 | 10 << 5 | 2 << 10;
constexpr u16 kColourBg0 = 20 | 8 << 5 | 4 << 10;
constexpr u16 kColourBg1 = 4 | 16 << 5 | 24 << 10;

// What the game set, kept by the game.
struct Window {
    bool shown;
    u8 left, top, right, bottom, inside;
};
struct Scene {
    Window window[2];
    u8 outside;
    u8 source, target, mode, eva, evb, evy;
};
Scene gScene;
frames::Random gRandom{2024};

// The console's colour arithmetic, a channel at a time (5 bits each).
u32 Channel(u16 colour, u32 shift) { return (colour >> shift) & 31; }

u16 Combine(u16 a, u16 b, u32 wa, u32 wb) {
    u16 out = 0;
    for (u32 shift = 0; shift < 15; shift += 5) {
        u32 c = (Channel(a, shift) * wa + Channel(b, shift) * wb) >> 4;
        if (c > 31) c = 31;
        out = static_cast<u16>(out | c << shift);
    }
    return out;
}

u16 Brighten(u16 a, u32 y) {
    u16 out = 0;
    for (u32 shift = 0; shift < 15; shift += 5) {
        const u32 c = Channel(a, shift);
        out = static_cast<u16>(out | (c + (((31 - c) * y) >> 4)) << shift);
    }
    return out;
}

u16 Darken(u16 a, u32 y) {
    u16 out = 0;
    for (u32 shift = 0; shift < 15; shift += 5) {
        const u32 c = Channel(a, shift);
        out = static_cast<u16>(out | (c - ((c * y) >> 4)) << shift);
    }
    return out;
}

// The colour of a pixel whose window lets the layers in `flags` through: background
// 0 (layer 0), else background 1 (layer 1), else the backdrop (layer 5), with the
// effect if the window allows it.
u16 ColourFor(u32 flags) {
    u32 layers[3];
    u16 colours[3];
    u32 n = 0;
    if (flags & WIN_FLAGS_BG0) layers[n] = 0, colours[n++] = kColourBg0;
    if (flags & WIN_FLAGS_BG1) layers[n] = 1, colours[n++] = kColourBg1;
    layers[n] = 5, colours[n++] = kBackdrop;
    const u16 top = colours[0];
    if (!(flags & WIN_FLAGS_FX) || !(gScene.source & (1u << layers[0]))) return top;
    switch (gScene.mode) {
        case 1:
            if (n > 1 && (gScene.target & (1u << layers[1]))) return Combine(top, colours[1], gScene.eva, gScene.evb);
            return top;
        case 2:
            return Brighten(top, gScene.evy);
        case 3:
            return Darken(top, gScene.evy);
        default:
            return top;
    }
}

// The model row by row: window 0 over window 1 over the outside. Rows of one kind
// are built once in internal RAM and copied with DMA, which keeps the model's
// drawing inside a frame.
alignas(4) __attribute__((section(".iwram_bss.frames"))) u16 gRow[frames::kWidth];

void FillSpan(u32 left, u32 right, u16 colour) {
    for (u32 x = left; x < right; ++x) gRow[x] = colour;
}

void CopyRow(u32 y) {
    KIV_REG_DMA3SAD = reinterpret_cast<u32>(gRow);
    KIV_REG_DMA3DAD = reinterpret_cast<u32>(&gModel[y * frames::kWidth]);
    KIV_REG_DMA3CNT = (frames::kWidth / 2) | static_cast<u32>(KIV_DMA_ENABLE | KIV_DMA_32BIT) << 16;
    (void)KIV_REG_DMA3CNT_H;
}

void DrawModel() {
    const bool any = gScene.window[0].shown || gScene.window[1].shown;
    const u16 outside = ColourFor(any ? gScene.outside : 0x3F);
    const u16 inside[2] = {ColourFor(gScene.window[0].inside), ColourFor(gScene.window[1].inside)};
    u32 lastKind = ~0u;
    for (u32 y = 0; y < frames::kHeight; ++y) {
        bool in[2];
        for (u32 w = 0; w < 2; ++w) {
            const Window &win = gScene.window[w];
            in[w] = win.shown && y >= win.top && y < win.bottom;
        }
        const u32 kind = in[0] | in[1] << 1;
        if (kind != lastKind) {
            FillSpan(0, frames::kWidth, outside);
            for (u32 w = 2; w-- > 0;)
                if (in[w]) FillSpan(gScene.window[w].left, gScene.window[w].right, inside[w]);
            lastKind = kind;
        }
        CopyRow(y);
    }
}

u8 RandomFlags() {
    static constexpr u8 kChoices[] = {WIN_FLAGS_BG0, WIN_FLAGS_BG1, WIN_FLAGS_FX};
    u8 flags = 0;
    for (u8 f : kChoices)
        if (gRandom.Next(2)) flags = static_cast<u8>(flags | f);
    return flags;
}

// The shadows for the next transmit, set while the display draws.
void Play() {
    for (u32 w = 0; w < 2; ++w) {
        Window &win = gScene.window[w];
        if (gRandom.Next(3) == 0) {
            win.left = static_cast<u8>(gRandom.Next(200));
            win.right = static_cast<u8>(win.left + 1 + gRandom.Next(240 - win.left));
            win.top = static_cast<u8>(gRandom.Next(140));
            win.bottom = static_cast<u8>(win.top + 1 + gRandom.Next(160 - win.top));
            kiv_WinSetRegion(static_cast<u8>(w), win.left, win.top, win.right, win.bottom);
        }
        if (gRandom.Next(3) == 0) {
            win.inside = RandomFlags();
            kiv_WinSetInsideFlags(static_cast<u8>(w), win.inside);
        }
    }
    if (gRandom.Next(3) == 0) {
        gScene.outside = RandomFlags();
        kiv_WinSetOutsideFlags(0, gScene.outside);
    }
    if (gRandom.Next(2) == 0) {
        gScene.mode = static_cast<u8>(gRandom.Next(4));
        gScene.source = static_cast<u8>(gRandom.Next(64));
        gScene.target = static_cast<u8>(gRandom.Next(64));
        kiv_FxSetMode(gScene.source, gScene.target, gScene.mode);
    }
    if (gRandom.Next(2) == 0) {
        // Levels whose results need no rounding (blend weights 0, 8 and 16 of even
        // channels, brightness 0 or 16): the console rounds in 5 bits a channel,
        // the emulator with more, and both agree on these.
        gScene.eva = static_cast<u8>(8 * gRandom.Next(3));
        gScene.evb = static_cast<u8>(8 * gRandom.Next(3));
        gScene.evy = static_cast<u8>(16 * gRandom.Next(2));
        kiv_FxSetAlphaLevel(gScene.eva, gScene.evb);
        kiv_FxSetBrightnessLevel(gScene.evy);
    }
}

// In the vertical blank, just before the transmit: a window shown or hidden now and
// then. Its enable bit changes at once, so this is the place for it.
void ShowOrHide() {
    const u32 w = gRandom.Next(8);
    if (w >= 2) return;
    Window &win = gScene.window[w];
    win.shown = !win.shown;
    kiv_WinSetVisible(static_cast<u8>(w), win.shown ? TRUE : FALSE);
}

void SetUpBackgrounds() {
    // Tile 1 of colour 1, tile 2 of colour 2 (16 colours); background 0 all tile 1
    // (screen block 31), background 1 all tile 2 (screen block 30), behind it.
    volatile u32 *const tiles = reinterpret_cast<volatile u32 *>(KIV_MEM_VRAM);
    for (u32 i = 0; i < 8; ++i) {
        tiles[8 + i] = 0x11111111u;
        tiles[16 + i] = 0x22222222u;
    }
    kiv_DmaSet16(reinterpret_cast<void *>(KIV_MEM_VRAM + 31 * 0x800), 1, 1024);
    kiv_DmaSet16(reinterpret_cast<void *>(KIV_MEM_VRAM + 30 * 0x800), 2, 1024);
    KIV_BG_PALETTE[0] = kBackdrop;
    KIV_BG_PALETTE[1] = kColourBg0;
    KIV_BG_PALETTE[2] = kColourBg1;
    KIV_REG_BGCNT(0) = 0 | 31 << KIV_BGCNT_SCREEN_BASE_SHIFT;
    KIV_REG_BGCNT(1) = 1 | 30 << KIV_BGCNT_SCREEN_BASE_SHIFT;
}

}  // namespace

int main() {
    SetUpBackgrounds();
    kiv_WinInit();
    kiv_FxInit();
    frames::Start();
    frames::NextVBlank();
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(0) | KIV_DISPCNT_BG0 | KIV_DISPCNT_BG1;
    // Both windows, created in the vertical blank with their first registers.
    gScene = Scene{{{true, 10, 20, 100, 80, WIN_FLAGS_BG1}, {true, 60, 50, 200, 150, WIN_FLAGS_BG0 | WIN_FLAGS_FX}},
                   WIN_FLAGS_BG0 | WIN_FLAGS_BG1, KIV_LAYER_BG0, KIV_LAYER_BG1 | KIV_LAYER_BACKDROP, 1, 8, 8, 4};
    for (u32 w = 0; w < 2; ++w) {
        const Window &win = gScene.window[w];
        kiv_WinCreate(static_cast<u8>(w), win.left, win.top, win.right, win.bottom, win.inside, gScene.outside);
    }
    kiv_FxSetMode(gScene.source, gScene.target, gScene.mode);
    kiv_FxSetAlphaLevel(gScene.eva, gScene.evb);
    kiv_FxSetBrightnessLevel(gScene.evy);
    kiv_WinTransmit();
    kiv_FxTransmit();
    DrawModel();

    for (u32 frame = 0; frame < kFrames; ++frame) {
        frames::WaitLine(120);
        Play();
        frames::NextVBlank();
        frames::ExpectScreenIsModel();
        ShowOrHide();
        kiv_WinTransmit();
        kiv_FxTransmit();
        DrawModel();
    }
    frames::NextVBlank();
    frames::ExpectScreenIsModel();
    return frames::Finish();
}
