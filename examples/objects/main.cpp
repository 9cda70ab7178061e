// Objects: a ship steered with the D-pad, a trail of clones that share its tiles,
// and a spinning shield with a rotation/scaling group. Everything goes to the
// hardware with one kiv_ObjTransmit in each vertical blank.
#include <kiv.h>
#include <kiv_hw.h>

namespace {

// A 16x16 ship in 16 colours, four tiles in one-dimensional order, drawn here as
// text so the example needs no asset files: '.' is transparent, digits are colours.
constexpr const char *kShip[16] = {
    ".......11.......", "......1221......", "......1221......", ".....122221.....",
    ".....123321.....", "....12333321....", "....12333321....", "...1223333221...",
    "..122223322221..", ".12222222222221.", "1222211111122221", "1221100000011221",
    "111..1000001..11", ".....1000001....", "......1001......", ".......11.......",
};

struct Tiles {
    u32 words[4 * 8];
};

constexpr Tiles MakeTiles(const char *const (&art)[16]) {
    Tiles t{};
    for (u32 tile = 0; tile < 4; ++tile)
        for (u32 row = 0; row < 8; ++row)
            for (u32 col = 0; col < 8; ++col) {
                const char c = art[(tile / 2) * 8 + row][(tile % 2) * 8 + col];
                const u32 index = c == '.' ? 0 : static_cast<u32>(c - '0') + 1;
                t.words[tile * 8 + row] |= index << (col * 4);
            }
    return t;
}

alignas(4) constexpr Tiles kShipTiles = MakeTiles(kShip);

alignas(4) u8 gObjects[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
alignas(4) u8 gGroups[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];

void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }

}  // namespace

int main() {
    KIV_REG_DISPCNT = KIV_DISPCNT_FORCED_BLANK;
    KIV_BG_PALETTE[0] = KIV_RGB15(2, 3, 8);
    const u16 colours[] = {KIV_RGB15(31, 31, 31), KIV_RGB15(6, 10, 24), KIV_RGB15(14, 20, 31),
                           KIV_RGB15(31, 20, 4), KIV_RGB15(31, 8, 4)};
    for (u32 i = 0; i < 5; ++i) KIV_OBJ_PALETTE[1 + i] = colours[i];

    kiv_ObjInit(gObjects);
    kiv_ObjRotScaleInit(gGroups);
    constexpr u16 kSize16 = KIV_ATTR1_SIZE(1);
    s32 x = 112, y = 72;
    const u8 ship = kiv_ObjCreateEx(&kShipTiles, KIV_ATTR0_SQUARE | y, kSize16 | x, 0);
    // The trail: clones drawn behind the ship, at older positions.
    u8 trail[4];
    for (u8 &t : trail) {
        t = kiv_ObjClone(ship, static_cast<u16>(x), static_cast<u16>(y));
        kiv_ObjSetPrio(t, 1);
    }
    // The shield: the same tiles, turned and stretched by group `spin`.
    const u8 spin = kiv_ObjRotScaleCreate(0, 256, 256);
    const u8 shield = kiv_ObjCreateEx(&kShipTiles, KIV_ATTR0_SQUARE | 24, kSize16 | 24, 0);
    kiv_ObjSetDblSize(shield, TRUE);
    kiv_ObjSelectRotScale(shield, spin);

    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    kiv_PadInit();
    kiv_SwiVBlankIntrWait();
    kiv_ObjTransmit();
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(0) | KIV_DISPCNT_OBJ | KIV_DISPCNT_OBJ_1D;

    s32 history[16][2];
    for (auto &h : history) h[0] = x, h[1] = y;
    for (u32 frame = 0;; ++frame) {
        kiv_PadCapture();
        const u16 held = kiv_PadQuery()->Held;
        if (held & KEY_LEFT) x -= 2;
        if (held & KEY_RIGHT) x += 2;
        if (held & KEY_UP) y -= 2;
        if (held & KEY_DOWN) y += 2;
        x = x < 0 ? 0 : (x > 224 ? 224 : x);
        y = y < 0 ? 0 : (y > 144 ? 144 : y);
        history[frame % 16][0] = x;
        history[frame % 16][1] = y;
        kiv_ObjSetXY(ship, static_cast<u16>(x), static_cast<u16>(y));
        for (u32 i = 0; i < 4; ++i) {
            const s32 *old = history[(frame + 16 - 4 * (i + 1)) % 16];
            kiv_ObjSetXY(trail[i], static_cast<u16>(old[0]), static_cast<u16>(old[1]));
        }
        // A full turn every 128 frames; shown between twice and one and a third
        // times its size (a scale below 256 magnifies: it maps screen to tiles).
        const u32 angle = (frame * 4) & KIV_SINCOS_MASK;
        const s32 scale = 128 + (SIN_SFP32[(frame * 8) & KIV_SINCOS_MASK] + 256) / 8;
        kiv_ObjRotScaleUpdate(spin, angle, scale, scale);

        kiv_SwiVBlankIntrWait();
        kiv_ObjTransmit();
    }
}
