// Objects, frame by frame: a game moves, shows, hides, reorders, creates, clones and
// deletes objects while the display draws, and transmits in each vertical blank. The
// frame after each transmit must show every object where the game put it before that
// transmit, in the game's order, and nothing else. Each object is one solid colour of
// its own. First in tile mode 0 over the backdrop, then in bitmap mode 4 over a
// page of one colour, where only object tiles 512 and up are drawn. In mode 0 a second
// run makes one change at a time to a list left unchanged for a few frames.
#include "frames_support.h"

namespace {

using frames::gModel;

constexpr u32 kFramesPerMode = 90;
constexpr u32 kMaxSprites = 12;
constexpr u16 kBackdrop = 0x2108;
constexpr u16 kPageColour = 0x1CE7 ^ 0x0210;

// 16-colour objects of a few shapes: 8 x 8, 16 x 16, 32 x 16, 16 x 32.
struct Kind {
    u16 attr0, attr1;
    u8 width, height;
};
constexpr Kind kKinds[] = {
    {KIV_ATTR0_SQUARE, KIV_ATTR1_SIZE(0), 8, 8},
    {KIV_ATTR0_SQUARE, KIV_ATTR1_SIZE(1), 16, 16},
    {KIV_ATTR0_WIDE, KIV_ATTR1_SIZE(2), 32, 16},
    {KIV_ATTR0_TALL, KIV_ATTR1_SIZE(2), 16, 32},
};

// What the game set, kept by the game: the model is drawn from this, not from the
// library's records.
struct Sprite {
    u8 handle;
    u8 kind;
    u8 colour;  // palette index 1 to 15 in bank 0
    bool visible;
    u16 x, y;   // 0..511, 0..255: the hardware's wrap-around ranges
    s8 dx, dy;
};
Sprite gSprites[kMaxSprites];
u32 gCount = 0;  // gSprites[0] is the front-most

alignas(4) u8 gBuffer[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
alignas(4) u32 gGfx[16][64];  // eight tiles of one palette index each
frames::Random gRandom{12345};

u16 ObjColour(u32 index) { return static_cast<u16>((index * 2) | (31 - index * 2) << 5 | ((index * 7) & 31) << 10); }

void Create() {
    Sprite s;
    s.kind = static_cast<u8>(gRandom.Next(4));
    s.colour = static_cast<u8>(1 + gRandom.Next(15));
    s.visible = true;
    s.x = static_cast<u16>(gRandom.Next(512));
    s.y = static_cast<u16>(gRandom.Next(256));
    s.dx = static_cast<s8>(gRandom.Next(7)) - 3;
    s.dy = static_cast<s8>(gRandom.Next(7)) - 3;
    const Kind &kind = kKinds[s.kind];
    s.handle = kiv_ObjCreateEx(gGfx[s.colour], static_cast<u16>(kind.attr0 | s.y), static_cast<u16>(kind.attr1 | s.x), 0);
    if (s.handle >= KIV_OBJ_COUNT) {
        printf("create failed: %u\n", s.handle);
        return;
    }
    gSprites[gCount++] = s;  // a new object joins the list at the back
}

void Remove(u32 index) {
    for (u32 i = index; i + 1 < gCount; ++i) gSprites[i] = gSprites[i + 1];
    --gCount;
}

// Every object one step along its way.
void Move() {
    for (u32 i = 0; i < gCount; ++i) {
        Sprite &s = gSprites[i];
        s.x = static_cast<u16>((s.x + s.dx) & 511);
        s.y = static_cast<u16>((s.y + s.dy) & 255);
        kiv_ObjSetXY(s.handle, s.x, s.y);
    }
}

// One object, chosen at random, deleted.
void DeleteOne() {
    const u32 i = gRandom.Next(gCount);
    kiv_ObjDelete(gSprites[i].handle);
    Remove(i);
}

// A clone of one object, chosen at random, at a random place within the given
// ranges: same graphics, at the back.
void CloneOne(u32 xRange, u32 yRange) {
    Sprite s = gSprites[gRandom.Next(gCount)];
    s.x = static_cast<u16>(gRandom.Next(xRange));
    s.y = static_cast<u16>(gRandom.Next(yRange));
    s.handle = kiv_ObjClone(s.handle, s.x, s.y);
    gSprites[gCount++] = s;
}

// One frame's worth of changes, made while the display draws.
void Play() {
    Move();
    switch (gRandom.Next(8)) {
        case 0: {  // hide or show one
            Sprite &s = gSprites[gRandom.Next(gCount)];
            s.visible = !s.visible;
            kiv_ObjSetVisible(s.handle, s.visible ? TRUE : FALSE);
            break;
        }
        case 1: {  // one to the front
            const u32 i = gRandom.Next(gCount);
            const Sprite s = gSprites[i];
            kiv_ObjBringToFront(s.handle);
            for (u32 k = i; k > 0; --k) gSprites[k] = gSprites[k - 1];
            gSprites[0] = s;
            break;
        }
        case 2: {  // one to the back
            const u32 i = gRandom.Next(gCount);
            const Sprite s = gSprites[i];
            kiv_ObjSendToBack(s.handle);
            Remove(i);
            gSprites[gCount++] = s;
            break;
        }
        case 3:  // a new one, its graphics uploaded by the next transmit
            if (gCount < kMaxSprites) Create();
            break;
        case 4:  // one gone
            if (gCount > 3) DeleteOne();
            break;
        case 5:  // a clone: same graphics elsewhere, at the back
            if (gCount < kMaxSprites) CloneOne(512, 256);
            break;
        default:
            break;
    }
}

// An object's area on screen, with the hardware's wrap-around of coordinates.
void Paint(const Sprite &s, u16 colour) {
    const Kind &kind = kKinds[s.kind];
    for (u32 row = 0; row < kind.height; ++row) {
        const u32 y = (s.y + row) & 255;
        if (y >= frames::kHeight) continue;
        u16 *line = &gModel[y * frames::kWidth];
        for (u32 column = 0; column < kind.width; ++column) {
            const u32 x = (s.x + column) & 511;
            if (x < frames::kWidth) line[x] = colour;
        }
    }
}

// The picture of the game's objects over a plain background, back to front. Only the
// areas of the last picture's objects are painted over with the background (the whole
// picture each frame would take longer than a frame).
Sprite gPainted[kMaxSprites];
u32 gPaintedCount = 0;

void DrawModel(u16 background) {
    for (u32 i = 0; i < gPaintedCount; ++i) Paint(gPainted[i], background);
    gPaintedCount = 0;
    for (u32 i = gCount; i-- > 0;) {
        const Sprite &s = gSprites[i];
        if (!s.visible) continue;
        Paint(s, ObjColour(s.colour));
        gPainted[gPaintedCount++] = s;
    }
}

// Every frame: the frame just drawn against the model of the last transmit; the
// transmit; the new model; then, while the display draws the lower part of the next
// frame, the game's changes for the frame after it.
void Run(u16 background) {
    for (u32 frame = 0; frame < kFramesPerMode; ++frame) {
        frames::NextVBlank();
        frames::ExpectScreenIsModel();
        kiv_ObjTransmit();
        DrawModel(background);
        frames::WaitLine(120);
        Play();
    }
}

// Quiet frames between single changes: a transmit that finds nothing changed lets
// the next one copy the list without checking each object, so each change below is
// made to such a settled list, and every kind of change must reach the screen.
alignas(4) u8 gBackup[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
Sprite gBackupSprites[kMaxSprites];
u32 gBackupCount = 0;
s32 gHidden = -1;  // the one object hidden by the last change, or -1
// Fewer objects than above: with all of them shown, painting the model must still
// end before the line the changes wait for.
constexpr u32 kMaxSettled = 9;

// Somewhere wholly on screen, so that a change to it cannot go unseen.
void PlaceOnScreen(Sprite &s) {
    s.x = static_cast<u16>(gRandom.Next(200));
    s.y = static_cast<u16>(gRandom.Next(120));
    kiv_ObjSetXY(s.handle, s.x, s.y);
}

// After a transmit, each shown object reports the OAM entry it went into: the shown
// ones front to back from entry 0.
u32 gWrongSlots = 0;
void ExpectOamSlots() {
    u32 slot = 0;
    for (u32 i = 0; i < gCount; ++i) {
        const u32 expected = gSprites[i].visible ? slot++ : 0xFF;
        if (kiv_ObjGetOamSlot(gSprites[i].handle) != expected) ++gWrongSlots;
    }
}

void SetVisibleInModel(bool visible) {
    for (u32 i = 0; i < gCount; ++i) gSprites[i].visible = visible;
}

void Change(u32 step) {
    switch (step) {
        case 0:  // a backup, then one deleted, then the backup back
            kiv_ObjBackup(gBackup, 0);
            for (u32 i = 0; i < gCount; ++i) gBackupSprites[i] = gSprites[i];
            gBackupCount = gCount;
            break;
        case 1:
            kiv_ObjDelete(gSprites[0].handle);
            Remove(0);
            break;
        case 2:
            kiv_ObjRestore(gBackup, 0);
            for (u32 i = 0; i < gBackupCount; ++i) gSprites[i] = gBackupSprites[i];
            gCount = gBackupCount;
            break;
        case 3:
            gHidden = static_cast<s32>(gRandom.Next(gCount));
            gSprites[gHidden].visible = false;
            kiv_ObjSetVisible(gSprites[gHidden].handle, FALSE);
            break;
        case 4:
            gSprites[gHidden].visible = true;
            kiv_ObjSetVisible(gSprites[gHidden].handle, TRUE);
            break;
        case 5: {
            const u32 i = gRandom.Next(gCount - 1);
            const Sprite s = gSprites[i];
            kiv_ObjSendToBack(s.handle);
            Remove(i);
            gSprites[gCount++] = s;
            break;
        }
        case 6:
            if (gCount < kMaxSettled) {
                Create();
                PlaceOnScreen(gSprites[gCount - 1]);
            }
            break;
        case 7:
            if (gCount > 3) DeleteOne();
            break;
        case 8:  // on screen
            if (gCount < kMaxSettled) CloneOne(200, 120);
            break;
        case 9: {  // new graphics for one object, and so for every clone that shares them
            const Sprite &s = gSprites[gRandom.Next(gCount)];
            const u8 colour = static_cast<u8>(1 + (s.colour % 15));
            const u16 slot = kiv_ObjGetGfxSlot(s.handle);
            kiv_ObjUpdateGfx(s.handle, gGfx[colour]);
            for (u32 i = 0; i < gCount; ++i)
                if (kiv_ObjGetGfxSlot(gSprites[i].handle) == slot) gSprites[i].colour = colour;
            break;
        }
        case 10:
            kiv_ObjHideAll();
            SetVisibleInModel(false);
            break;
        case 11:
            kiv_ObjShowAll();
            SetVisibleInModel(true);
            break;
        case 12:
            kiv_ObjSetVisibleAll(FALSE);
            SetVisibleInModel(false);
            break;
        case 13:
            kiv_ObjSetVisibleAll(TRUE);
            SetVisibleInModel(true);
            break;
        case 14: {  // the back-most to the front
            const Sprite s = gSprites[gCount - 1];
            kiv_ObjBringToFront(s.handle);
            for (u32 k = gCount - 1; k > 0; --k) gSprites[k] = gSprites[k - 1];
            gSprites[0] = s;
            break;
        }
        default:
            break;
    }
}

constexpr u32 kChanges = 15;
constexpr u32 kQuietFrames = 3;

void Start(u32 count);

void RunSettled(u16 background) {
    frames::NextVBlank();
    frames::ExpectScreenIsModel();
    Start(6);
    for (u32 i = 0; i < gCount; ++i) PlaceOnScreen(gSprites[i]);
    kiv_ObjTransmit();
    DrawModel(background);
    frames::WaitLine(120);
    constexpr u32 kFrames = 2 * kChanges * (kQuietFrames + 1);
    for (u32 frame = 0; frame < kFrames + kQuietFrames; ++frame) {
        frames::NextVBlank();
        frames::ExpectScreenIsModel();
        kiv_ObjTransmit();
        ExpectOamSlots();
        DrawModel(background);
        frames::WaitLine(120);
        Move();
        if (frame < kFrames && frame % (kQuietFrames + 1) == kQuietFrames) Change(frame / (kQuietFrames + 1) % kChanges);
    }
    // After quiet frames, a reset in the blank leaves no object to show.
    frames::NextVBlank();
    frames::ExpectScreenIsModel();
    kiv_ObjReset(gBuffer);
    gCount = 0;
    kiv_ObjTransmit();
    DrawModel(background);
    for (u32 frame = 0; frame < 3; ++frame) {
        frames::NextVBlank();
        frames::ExpectScreenIsModel();
        kiv_ObjTransmit();
        DrawModel(background);
    }
}

void Start(u32 count) {
    kiv_ObjReset(gBuffer);
    gCount = 0;
    for (u32 i = 0; i < count; ++i) Create();
}

}  // namespace

int main() {
    for (u32 c = 0; c < 16; ++c)
        for (u32 &word : gGfx[c]) word = c * 0x11111111u;
    for (u32 c = 1; c < 16; ++c) KIV_OBJ_PALETTE[c] = ObjColour(c);
    KIV_BG_PALETTE[0] = kBackdrop;
    KIV_BG_PALETTE[1] = kPageColour;
    // Mode 4's page 0, drawn later: one colour.
    kiv_DmaSet32(reinterpret_cast<void *>(KIV_BMP_PAGE0), 0x01010101, 240 * 160 / 4);

    kiv_ObjInit(gBuffer);
    frames::Start();
    frames::NextVBlank();
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(0) | KIV_DISPCNT_OBJ | KIV_DISPCNT_OBJ_1D;
    Start(8);
    kiv_ObjTransmit();
    frames::FillModel(kBackdrop);
    DrawModel(kBackdrop);
    Run(kBackdrop);
    RunSettled(kBackdrop);

    // Bitmap mode 4: the objects are made anew once the mode is set.
    frames::NextVBlank();
    frames::ExpectScreenIsModel();
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(4) | KIV_DISPCNT_BG2 | KIV_DISPCNT_OBJ | KIV_DISPCNT_OBJ_1D;
    Start(8);
    kiv_ObjTransmit();
    frames::FillModel(kPageColour);
    gPaintedCount = 0;
    DrawModel(kPageColour);
    Run(kPageColour);

    frames::NextVBlank();
    frames::ExpectScreenIsModel();
    if (gWrongSlots != 0) printf("objects that report another OAM entry than theirs: %lu\n", gWrongSlots);
    const int result = frames::Finish();
    return gWrongSlots == 0 ? result : 1;
}
