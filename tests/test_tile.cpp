// The background layer and the tile system on the console: placement of sets in
// video RAM, loading on first use, reference counts, sharing and release order.
#include <string.h>

#include "bg_support.h"
#include "doctest_console.h"
#include "kivtest.h"

using namespace bgt;

namespace {

alignas(4) u8 gBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
u16 gRomToRam[kRomTiles];
u16 gRamTables[3 * 1024];
u16 gRomToRam2[kRomTiles];
u16 gRamTables2[3 * 64];

struct TileFixture {
    TileFixture() {
        ResetHam();
        kiv_TileInit(gBuffer);
    }
    ~TileFixture() {
        if (__kiv_TileInfo != nullptr) kiv_TileQuit();
        ResetHam();
    }
};

void Create16(u32 bg, u16 ram, u8 pal = 0) {
    kiv_TileCreate(bg, kTiles16.words, kRomTiles, gRomToRam, ram, gRamTables, 0, pal, 0);
}

TileInfo &Info(u32 bg) { return *__kiv_TileSystemInfo[bg].pTileInfo; }

u16 Place(u32 bg, u16 &entry, u16 rom, u32 mode) {
    kiv_TileSetMapTile(bg, &entry, &rom, mode);
    return entry;
}

}  // namespace

TEST_CASE("background layer: sets never overlap, and de-init gives the room back" * doctest::test_suite("checks")) {
    ResetHam();
    CHECK(ham_GetUsedScreenBlocks() == 0);
    // 256 16-colour tiles: 8 KB, four screen blocks from character block 0.
    HamTileSet *a = ham_InitTileSet(reinterpret_cast<void *>(MEM_VRAM), 4096, 0, 0);
    CHECK(a->CharBase == 0);
    CHECK(ham_GetUsedScreenBlocks() == 0x0000000Fu);
    // The next set goes to the next character block with room.
    HamTileSet *b = ham_InitTileSet(nullptr, 16, 1, 0);
    CHECK(b->CharBase == 1);
    CHECK(b->ColMode == 1);
    // Maps from the top down: a 64x64 text map takes blocks 28..31.
    HamMapSet *m = ham_InitMapEmptySet(3, 0);
    CHECK(m->ScreenBase == 28);
    CHECK(m->Width == 64);
    CHECK(m->Height == 64);
    HamMapSet *r = ham_InitMapEmptySet(0, 1);
    CHECK(r->ScreenBase == 27);
    CHECK(r->Width == 16);
    CHECK(ham_GetUsedScreenBlocks() == (0xF8000000u | 0x0000010Fu));
    // A set that asks for a character block in use is refused.
    kivt::CheckCase taken[] = {
        {"block taken", [] { ham_InitTileSet(nullptr, 16, 0, 2); }, "base < kCharBases", "ham_InitTileSet",
         "No room in background video RAM for the tile set: release a tile or map set first."},
    };
    static const char *const untraced[] = {"ham_InitTileSet", nullptr};
    kivt::ExpectChecks("platform/ham", taken, untraced);
#ifndef KIV_RELEASE
    // Tiles at an odd address would be copied rotated.
    static const u16 odd[3] = {};
    kivt::CheckCase unaligned[] = {
        {"odd source", [] { ham_InitTileSet(reinterpret_cast<const u8 *>(odd) + 1, 2, 0, 0); }, "ADDR_HALFWORDALIGNED(pSrc)",
         "ham_InitTileSet", "pSrc must be halfword-aligned: the tiles are copied by halfwords, and the console reads a halfword at an odd address rotated. Declare the tiles as u16 or u32, or add ATTR_ALIGNED(4)."},
    };
    kivt::ExpectChecks("platform/ham", unaligned, untraced);
#endif
    // Data given as the source lands at the set's character block.
    static const u16 gfx[4] = {1, 2, 3, 4};
    HamTileSet *c = ham_InitTileSet(gfx, 4, 0, 3);
    CHECK(c->CharBase == 2);
    CHECK(reinterpret_cast<volatile u16 *>(MEM_VRAM + 0x8000)[3] == 4);
    ham_DeInitTileSet(a);
    ham_DeInitTileSet(b);
    ham_DeInitTileSet(c);
    ham_DeInitMapSet(m);
    ham_DeInitMapSet(r);
    CHECK(ham_GetUsedScreenBlocks() == 0);
}

TEST_CASE("background layer: running out of video RAM stops instead of overlapping" * doctest::test_suite("checks")) {
    ResetHam();
    static HamTileSet *all;
    all = ham_InitTileSet(nullptr, 32768, 1, 0);  // 1024 256-colour tiles: all 64 KB
    CHECK(ham_GetUsedScreenBlocks() == 0xFFFFFFFFu);
    static const char *const untraced[] = {"ham_InitMapEmptySet", "ham_InitTileSet", nullptr};
    kivt::CheckCase cases[] = {
        {"no map room", [] { ham_InitMapEmptySet(0, 0); }, "base < kScreenBlocks", "ham_InitMapEmptySet",
         "No room in background video RAM for the map set: release a tile or map set first."},
        {"no tile room", [] { ham_InitTileSet(nullptr, 16, 0, 0); }, "base < kCharBases", "ham_InitTileSet",
         "No room in background video RAM for the tile set: release a tile or map set first."},
    };
    kivt::ExpectChecks("platform/ham", cases, untraced);
    ham_DeInitTileSet(all);
    CHECK(ham_GetUsedScreenBlocks() == 0);
}

TEST_CASE("background layer: a background shows its sets through its control register") {
    ResetHam();
    ham_bg[1].ti = ham_InitTileSet(nullptr, 1024, 1, 2);  // character block 1
    ham_bg[1].mi = ham_InitMapEmptySet(1, 0);             // 64x32: blocks 30, 31
    ham_SetBgMode(0);
    ham_InitBg(1, 1, 2, 1);
    CHECK(*reinterpret_cast<volatile u16 *>(0x0400000A) == (2 | 1 << 2 | 1 << 6 | 1 << 7 | 30 << 8 | 1 << 14));
    CHECK((*reinterpret_cast<volatile u16 *>(MEM_IO) & 0x0207) == 0x0200);
    ham_SetBgVisible(1, 0);
    CHECK((*reinterpret_cast<volatile u16 *>(MEM_IO) & 0x0200) == 0);
    ResetHam();
}

TEST_CASE("every check of the tile module" * doctest::test_suite("checks")) {
    TileFixture fixture;
    Create16(0, 8);
    static const kivt::CheckCase cases[] = {
        {"init in ROM", [] { kiv_TileInit(reinterpret_cast<void *>(MEM_ROM0)); }, "ADDR(pBuffer) < MEM_ROM0", "kiv_TileInit", "pBuffer must not be located in ROM. Put buffer in EWRAM."},
        {"init null", [] { kiv_TileInit(nullptr); }, "pBuffer != NULL", "kiv_TileInit", "pBuffer must not be NULL. It must point to a buffer of KIV_SUBSYSTEM_TILE_REQUIREDMEMORY bytes."},
        {"init unaligned", [] { kiv_TileInit(gBuffer + 2); }, "ADDR_WORDALIGNED(pBuffer)", "kiv_TileInit", "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
        {"create bg", [] { kiv_TileCreate(4, nullptr, 0, nullptr, 0, nullptr, 2, 0, 0); }, "BgNo < 4", "kiv_TileCreate", "BgNo must not be greater than 3"},
        {"create data", [] { kiv_TileCreate(1, nullptr, 0, nullptr, 0, nullptr, 2, 0, 0); }, "pTileData != NULL", "kiv_TileCreate", "pTileData must not be NULL. It must point to the source tileset data!"},
        {"create rom", [] { kiv_TileCreate(1, kTiles16.words, 0, nullptr, 0, nullptr, 2, 0, 0); }, "NumTilesRom != 0", "kiv_TileCreate", "NumTilesRom must be greater than 0"},
        {"create ram", [] { kiv_TileCreate(1, kTiles16.words, 1, nullptr, 0, nullptr, 2, 0, 0); }, "NumTilesRam != 0", "kiv_TileCreate", "NumTilesRam must be greater than 0"},
        {"create A", [] { kiv_TileCreate(1, kTiles16.words, 1, nullptr, 1, nullptr, 2, 0, 0); }, "pBufferA != NULL", "kiv_TileCreate", "pBufferA must not be NULL. It must point to a buffer of NumTilesRom halfwords."},
        {"create B", [] { kiv_TileCreate(1, kTiles16.words, 1, gRomToRam2, 1, nullptr, 2, 0, 0); }, "pBufferB != NULL", "kiv_TileCreate", "pBufferB must not be NULL. It must point to a buffer of 3 * NumTilesRam halfwords."},
        {"create colour mode", [] { kiv_TileCreate(1, kTiles16.words, 1, gRomToRam2, 1025, gRamTables2, 2, 0, 0); }, "ColMode < 2", "kiv_TileCreate", "ColMode must be 0 or 1"},
        {"create 1025", [] { kiv_TileCreate(1, kTiles16.words, 1, gRomToRam2, 1025, gRamTables2, 1, 0, 0); }, "NumTilesRam <= 1024", "kiv_TileCreate", "NumTilesRam should not be greater than 1024, because the hardware can not store more than 1024 tiles in vram at the same time."},
        {"delete bg", [] { kiv_TileDelete(4); }, "BgNo < 4", "kiv_TileDelete", "BgNo must not be greater than 3"},
        {"delete twice", [] { kiv_TileDelete(3); }, "GetTileSystemInfo(BgNo).pTileInfo != NULL", "kiv_TileDelete", "No TileInfo available for specified BgNo. It is already deinited! If you use shared tilesetdata, it got freed from another background!?"},
        {"share from none", [] { kiv_TileShare(1, 2, 0); }, "pSrc->pTileInfo->RefCount > 0", "kiv_TileShare", "SourceBgNo has no tiledata, init first"},
        {"preload loaded", [] { kiv_TilePreloadGraphic(0, 5); kiv_TilePreloadGraphic(0, 5); }, "!__kiv_TileIsGraphicLoaded(BgNo, RomTileNo)", "kiv_TilePreloadGraphic", "Graphic is already loaded. Check if graphic is already loaded before trying to preload one."},
        {"release unloaded", [] { kiv_TileReleaseGraphic(0, 6); }, "__kiv_TileIsGraphicLoaded(BgNo, RomTileNo)", "kiv_TileReleaseGraphic", "Graphic is not loaded, therefore it cannot be released."},
        {"reload16 unloaded", [] { kiv_TileReloadGraphic16(0, 7, kTiles16.words); }, "RamTileNo != TILE_UNUSED", "kiv_TileReloadGraphic16", "RomTileNo is currently not used/loaded."},
        {"reload256 unloaded", [] { kiv_TileReloadGraphic(0, 7, kTiles16.words); }, "RamTileNo != TILE_UNUSED", "kiv_TileReloadGraphic16", "RomTileNo is currently not used/loaded."},
        {"reload256 refcount", [] { Info(0).pRefCount[Info(0).pRomToRam[5]] = TILE_UNUSED; kiv_TileReloadGraphic256(0, 5, kTiles256.words); }, "pTileInfo->pRefCount[RamTileNo] != TILE_UNUSED", "kiv_TileReloadGraphic256", "TargetRomTileNo is currently not used/loaded."},
        {"place bg", [] { u16 e = 0; Place(4, e, 0, 1); }, "BgNo < 4", "kiv_TileSetMapTile", "BgNo must not be greater than 3"},
        {"place no set", [] { u16 e = 0; Place(2, e, 0, 1); }, "GetTileSystemInfo(BgNo).pTileInfo != NULL", "kiv_TileSetMapTile", "The background has no tile set of the tile system. Call kiv_TileCreate or kiv_TileShare first."},
        {"place null entry", [] { const u16 rom = 0; kiv_TileSetMapTile(0, nullptr, &rom, 1); }, "pMapEntry != NULL", "kiv_TileSetMapTile", "pMapEntry must not be NULL"},
        {"place mode 0", [] { u16 e = 0; Place(0, e, 0, 0); }, "Mode != 0 && Mode <= 3", "kiv_TileSetMapTile", "Mode must be 1 (draw), 2 (release) or 3 (both)."},
        {"place mode 4", [] { u16 e = 0; Place(0, e, 0, 4); }, "Mode != 0 && Mode <= 3", "kiv_TileSetMapTile", "Mode must be 1 (draw), 2 (release) or 3 (both)."},
        {"place null source", [] { u16 e = 0; kiv_TileSetMapTile(0, &e, nullptr, 3); }, "pSrcMapEntry != NULL || Mode == MAP_UPDATE_RELEASE", "kiv_TileSetMapTile", "pSrcMapEntry must not be NULL when drawing."},
    };
    kivt::ExpectChecks("src/kivTile", cases);
    // This check lives in the shared placement code, another source than the
    // argument checks above, and lines are compared within a table: its own table.
    static const kivt::CheckCase past[] = {
        {"rom tile past the set", [] { u16 e = 0; Place(0, e, kRomTiles, 1); }, "RomTileNo < pTileInfo->NumTilesRom", "kiv_TileSetMapTile", "The map entry names a ROM tile past the end of the tile set."},
    };
    kivt::ExpectChecks("src/kivTile", past);
    __kiv_KeptString = nullptr;
    kiv_TileInit(gBuffer);
    CHECK(__kiv_KeptString == KIVTILE_C);
    CHECK(doctest::String(KIVTILE_C) == "KIV Library 2.5 Tile Module");
}

TEST_CASE("create: nothing loaded, every RAM tile free, the set at the background") {
    TileFixture fixture;
    kiv_TileCreate(2, kTiles256.words, 400, gRomToRam, 64, gRamTables, 1, 3, 0);
    const TileInfo &info = Info(2);
    for (u32 r = 0; r < 400; ++r) CHECK(kiv_TileIsGraphicLoaded(2, r) == FALSE);
    for (u32 t = 0; t < 64; ++t) {
        CHECK(info.pRamTileList[t] == t);
        CHECK(info.pRefCount[t] == 0);
    }
    CHECK(ham_bg[2].ti == info.pTileSet);
    // 64 256-colour tiles: 2048 halfwords, two screen blocks.
    CHECK(ham_bg[2].ti->Blocks == 2);
    CHECK(ham_bg[2].ti->ColMode == 1);
    CHECK(info.VramTileBase == MEM_VRAM + 0x4000u * ham_bg[2].ti->CharBase);
    CHECK(info.TileSizeShift == 6);
    CHECK(info.TileSizeWords == 16);
    CHECK(__kiv_TileSystemInfo[2].PalBits == 0x3000);
    kiv_TileDelete(2);
    CHECK(ham_GetUsedScreenBlocks() == 0);
    // 1024 256-colour RAM tiles fill the whole background video RAM; one RAM tile
    // leaves a list of one.
    kiv_TileCreate(0, kTiles256.words, 400, gRomToRam, 1024, gRamTables, 1, 0, 0);
    CHECK(ham_GetUsedScreenBlocks() == 0xFFFFFFFFu);
    kiv_TileDelete(0);
    kiv_TileCreate(0, kTiles16.words, 400, gRomToRam, 1, gRamTables, 0, 0, 0);
    CHECK(Info(0).pRamTileList[0] == 0);
}

TEST_CASE("placement: load on first use, count references, free with the last one") {
    TileFixture fixture;
    Create16(1, 4, 5);
    const TileInfo &info = Info(1);
    u16 a = 0, b = 0, c = 0;
    // First use loads the ROM tile and writes its RAM tile with the palette bits.
    CHECK(Place(1, a, 37, 1) == (0x5000 | 0));
    CHECK(RamTileHolds(info, 0, 37));
    CHECK(info.pRefCount[0] == 1);
    // A second use of the same ROM tile shares the RAM tile.
    CHECK(Place(1, b, 37, 1) == 0x5000);
    CHECK(info.pRefCount[0] == 2);
    CHECK(Place(1, c, 300, 1) == 0x5001);
    CHECK(RamTileHolds(info, 1, 300));
    // Releasing one of two references keeps the tile.
    Place(1, a, 0, 2);
    CHECK(kiv_TileIsGraphicLoaded(1, 37) == TRUE);
    // Mode 3 over the last reference of 37 frees it; the new tile takes the oldest
    // free RAM tile, not the one just freed (the screen may still show that one).
    CHECK(Place(1, b, 12, 3) == 0x5002);
    CHECK(kiv_TileIsGraphicLoaded(1, 37) == FALSE);
    CHECK(RamTileHolds(info, 2, 12));
    CHECK(RamTileHolds(info, 0, 37));
    CHECK(info.RamTileListPos == 2);
    // Mode 3 with the tile the entry already names neither frees nor copies it:
    // a changed video RAM word survives.
    volatile u32 *word = reinterpret_cast<volatile u32 *>(info.VramTileBase + 32);
    *word = 0x12345678;
    CHECK(Place(1, c, 300, 3) == 0x5001);
    CHECK(*word == 0x12345678);
    CHECK(info.pRefCount[1] == 1);
    // An entry that names a RAM tile without references (a cleared map) drops nothing.
    u16 cleared = 3;
    Place(1, cleared, 0, 2);
    CHECK(info.pRefCount[3] == 0);
    CHECK(info.RamTileListPos == 2);
}

TEST_CASE("placement: freed RAM tiles are taken again oldest first") {
    TileFixture fixture;
    Create16(0, 4);
    u16 e[4] = {};
    for (u32 i = 0; i < 4; ++i) CHECK(Place(0, e[i], static_cast<u16>(10 + i), 1) == i);
    // Freed in the order 2, 0, then 3: taken again in that order, whatever the
    // order of the loads.
    Place(0, e[2], 0, 2);
    Place(0, e[0], 0, 2);
    u16 f[3] = {};
    CHECK(Place(0, f[0], 20, 1) == 2);
    Place(0, e[3], 0, 2);
    CHECK(Place(0, f[1], 21, 1) == 0);
    CHECK(Place(0, f[2], 22, 1) == 3);
    CHECK(RamTileHolds(Info(0), 2, 20));
    CHECK(RamTileHolds(Info(0), 0, 21));
    CHECK(RamTileHolds(Info(0), 3, 22));
    CHECK(Info(0).RamTileListPos == 4);
    // A set made again starts from its first RAM tile.
    kiv_TileDelete(0);
    Create16(0, 4);
    u16 g = 0;
    CHECK(Place(0, g, 30, 1) == 0);
}

TEST_CASE("placement: a full pool of RAM tiles stops, and never takes a tile in use" * doctest::test_suite("checks")) {
    TileFixture fixture;
    Create16(0, 3);
    static u16 entries[4];
    for (u32 i = 0; i < 3; ++i) Place(0, entries[i], static_cast<u16>(10 + i), 1);
    static const kivt::CheckCase cases[] = {
        {"pool full", [] { Place(0, entries[3], 20, 1); }, "pTileInfo->RamTileListPos < pTileInfo->NumTilesRam", "kiv_TileSetMapTile",
         "All RAM tiles are in use: no room to load another ROM tile. Create the tile set with more RAM tiles."},
    };
    kivt::ExpectChecks("src/kivTile", cases);
    for (u32 i = 0; i < 3; ++i) CHECK(RamTileHolds(Info(0), i, 10 + i));
    // Replacing an entry's only tile in a full pool works: the old one goes first.
    CHECK(Place(0, entries[1], 20, 3) == 1);
    CHECK(RamTileHolds(Info(0), 1, 20));
    CHECK(kiv_TileIsGraphicLoaded(0, 11) == FALSE);
}

TEST_CASE("sharing: one set for two backgrounds, released with its last user") {
    TileFixture fixture;
    Create16(0, 16, 1);
    kiv_TileShare(1, 0, 2);
    TileInfo *shared = &Info(0);
    CHECK(&Info(1) == shared);
    CHECK(shared->RefCount == 2);
    CHECK(ham_bg[1].ti == ham_bg[0].ti);
    u16 e0 = 0, e1 = 0;
    CHECK(Place(0, e0, 9, 1) == 0x1000);
    // The sharer finds the tile loaded and uses its own palette.
    CHECK(kiv_TileIsGraphicLoaded(1, 9) == TRUE);
    CHECK(Place(1, e1, 9, 1) == 0x2000);
    CHECK(shared->pRefCount[0] == 2);
    HamTileSet *set = ham_bg[0].ti;
    kiv_TileDelete(0);
    // The set keeps serving background 1; background 0 keeps its ti.
    CHECK(ham_bg[0].ti == set);
    CHECK(shared->RefCount == 1);
    CHECK(__kiv_TileSystemInfo[0].BgNo == 0xFF);
    CHECK(Place(1, e1, 9, 3) == 0x2000);
    CHECK(ham_GetUsedScreenBlocks() != 0);
    kiv_TileDelete(1);
    CHECK(ham_bg[1].ti == nullptr);
    CHECK(shared->RefCount == 0);
    CHECK(shared->pTileData == nullptr);
    CHECK(ham_GetUsedScreenBlocks() == 0);
    ham_bg[0].ti = nullptr;
}

TEST_CASE("quit deletes owner then sharer and releases the set once") {
    TileFixture fixture;
    Create16(0, 16);
    kiv_TileShare(2, 0, 0);
    kiv_TileQuit();
    CHECK(__kiv_TileInfo == nullptr);
    CHECK(ham_GetUsedScreenBlocks() == 0);
    CHECK(ham_bg[2].ti == nullptr);
}

TEST_CASE("preload, release and reload") {
    TileFixture fixture;
    Create16(3, 8);
    const TileInfo &info = Info(3);
    kiv_TilePreloadGraphic(3, 100);
    CHECK(kiv_TileIsGraphicLoaded(3, 100) == TRUE);
    CHECK(RamTileHolds(info, 0, 100));
    CHECK(info.pRefCount[0] == 1);
    kiv_TilePreloadGraphic(3, 101);
    // Reload copies exactly one 32-byte tile over RAM tile 1; its neighbours stay.
    static const u32 fresh[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    kiv_TileReloadGraphic(3, 101, fresh);
    const volatile u32 *vram = reinterpret_cast<const volatile u32 *>(info.VramTileBase);
    for (u32 i = 0; i < 8; ++i) CHECK(vram[8 + i] == fresh[i]);
    CHECK(RamTileHolds(info, 0, 100));
    CHECK(vram[16] != 1);
    CHECK(info.pRefCount[1] == 1);
    kiv_TileReleaseGraphic(3, 100);
    CHECK(kiv_TileIsGraphicLoaded(3, 100) == FALSE);
    CHECK(info.pRefCount[0] == 0);
    // A released tile is loaded afresh, graphics and all, on its next use (in the
    // oldest free RAM tile: 2, then 3).
    kiv_TilePreloadGraphic(3, 102);
    CHECK(RamTileHolds(info, 2, 102));
    kiv_TilePreloadGraphic(3, 100);
    CHECK(RamTileHolds(info, 3, 100));
}

TEST_CASE("ROM tiles that are only halfword-aligned load as well") {
    TileFixture fixture;
    // The tiles start two bytes into a word-aligned buffer.
    static u16 shifted[2 + 3 * 16];
    for (u32 r = 0; r < 3; ++r)
        for (u32 i = 0; i < 8; ++i) {
            shifted[1 + r * 16 + 2 * i] = static_cast<u16>(TileWord(r, i));
            shifted[2 + r * 16 + 2 * i] = static_cast<u16>(TileWord(r, i) >> 16);
        }
    kiv_TileCreate(0, shifted + 1, 3, gRomToRam, 4, gRamTables, 0, 0, 0);
    u16 entry = 0;
    CHECK(Place(0, entry, 2, 1) == 0);
    CHECK(RamTileHolds(Info(0), 0, 2));
}
