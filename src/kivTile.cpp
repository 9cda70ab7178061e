// Tile sets with dynamic tile reloading: which RAM tile holds which ROM tile, and
// how many map entries name each RAM tile.
#include "kivTileInternal.h"

#define KIV_SOURCE "src/kivTile"

using namespace kiv::tile;

#define GetTileSystemInfo(BgNo) (__kiv_TileSystemInfo[BgNo])

extern "C" {

const char KIVTILE_C[] = "KIV Library 2.5 Tile Module";

// In internal RAM: a map scroll and every placement read them.
KIV_IWRAM_DATA TileInfo *__kiv_TileInfo = nullptr;
KIV_IWRAM_DATA TileSystemInfo *__kiv_TileSystemInfo = nullptr;
const TileInfo TILE_UNUSED_TILEINFOITEM = {};
// A BgNo of 0xFF marks a background without a tile set; kiv_TileQuit tests it to skip that
// background.
const TileSystemInfo TILE_UNUSED_TILESYSTEMINFOITEM = {0xFF, 0, nullptr};
// In internal RAM: every load and every free reads it.
KIV_IWRAM_DATA u16 __kiv_TileListHead[4] = {};

}  // extern "C"

namespace {

KIV_INLINE bool IsLoaded(u32 bgNo, u32 rom) { return Entry(bgNo).pTileInfo->pRomToRam[rom] != TILE_UNUSED; }

}  // namespace

extern "C" {

// The caller's buffer holds the records themselves, so it must stay in place and untouched until
// kiv_TileQuit.
void kiv_TileInit(void *pBuffer) {
    KeepString(KIVTILE_C);
    KIV_CHECK(ADDR(pBuffer) < MEM_ROM0, "pBuffer must not be located in ROM. Put buffer in EWRAM.");
    KIV_CHECK(pBuffer != NULL, "pBuffer must not be NULL. It must point to a buffer of KIV_SUBSYSTEM_TILE_REQUIREDMEMORY bytes.");
    KIV_CHECK(ADDR_WORDALIGNED(pBuffer), "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    __kiv_TileInfo = static_cast<TileInfo *>(GetNextWordAlignedMemoryAddr(pBuffer, 0));
    // Four TileInfo records of 60 bytes put this table at offset 240; its four 12-byte entries
    // bring the total to 288 bytes.
    __kiv_TileSystemInfo = static_cast<TileSystemInfo *>(GetNextWordAlignedMemoryAddr(__kiv_TileInfo, 4 * sizeof(TileInfo)));
    for (u32 bg = 0; bg < 4; ++bg) {
        __kiv_TileInfo[bg] = TILE_UNUSED_TILEINFOITEM;
        __kiv_TileSystemInfo[bg] = TILE_UNUSED_TILESYSTEMINFOITEM;
    }
}

void kiv_TileQuit(void) {
    KIV_TILE_STARTED();
    for (u32 bg = 0; bg < 4; ++bg)
        if (__kiv_TileSystemInfo[bg].BgNo != 0xFF) kiv_TileDelete(bg);
    __kiv_TileSystemInfo = nullptr;
    __kiv_TileInfo = nullptr;
}

// Sets up the tables but loads no graphics: tiles are copied when a map entry first needs them.
// The tile data and both buffers are kept by pointer, so they must outlive the set.
void kiv_TileCreate(u32 BgNo, const void *pTileData, u16 NumTilesRom, u16 *pBufferA, u16 NumTilesRam, u16 *pBufferB,
                    u8 ColMode, u8 PalNo, u8 HamParam) {
    KIV_TILE_STARTED();
    KIV_CHECK(BgNo < 4, "BgNo must not be greater than 3");
    KIV_CHECK(pTileData != NULL, "pTileData must not be NULL. It must point to the source tileset data!");
    KIV_CHECK(NumTilesRom != 0, "NumTilesRom must be greater than 0");
    KIV_CHECK(NumTilesRam != 0, "NumTilesRam must be greater than 0");
    KIV_CHECK(pBufferA != NULL, "pBufferA must not be NULL. It must point to a buffer of NumTilesRom halfwords.");
    KIV_CHECK(pBufferB != NULL, "pBufferB must not be NULL. It must point to a buffer of 3 * NumTilesRam halfwords.");
    KIV_CHECK(ColMode < 2, "ColMode must be 0 or 1");
    KIV_CHECK(NumTilesRam <= 1024, "NumTilesRam should not be greater than 1024, because the hardware can not store more than 1024 tiles in vram at the same time.");
    TileInfo &info = __kiv_TileInfo[BgNo];
    const u32 n = NumTilesRam;
    info.pTileData = pTileData;
    info.NumTilesRom = NumTilesRom;
    info.pRomToRam = pBufferA;
    info.NumTilesRam = n;
    // pBufferB is cut into three tables of n halfwords: with 16 RAM tiles, the ROM tile of each
    // RAM tile at 0, the reference counts at 16 and the free queue at 32.
    info.pRamTileAux = pBufferB;
    info.pRefCount = pBufferB + n;
    info.pRamTileList = pBufferB + 2 * n;
    // Counts the RAM tiles in use: a load raises it, a free lowers it, and n minus this is the
    // length of the free queue.
    info.RamTileListPos = 0;
    info.RefCount = 1;
    TileSystemInfo &entry = Entry(BgNo);
    entry.BgNo = BgNo;
    entry.PalBits = kiv::hw::MapEntryPalette(PalNo);
    entry.pTileInfo = &info;
    // Every RAM tile starts in the free queue once, so the first loads take tiles 0, 1, 2 and so
    // on.
    for (u32 i = 0; i < n; ++i) info.pRamTileList[i] = static_cast<u16>(i);
    __kiv_TileListHead[BgNo] = 0;
    kiv_DmaSet16(info.pRamTileAux, 0, n);
    kiv_DmaSet16(info.pRefCount, 0, n);
    // TILE_UNUSED in a slot means that the ROM tile is not loaded; zero would name RAM tile 0.
    kiv_DmaSet16(info.pRomToRam, TILE_UNUSED, NumTilesRom);
    const u32 tileBytes = ColMode ? 64 : 32;
    // The size goes in as halfwords; the largest case, 1024 tiles of 64 bytes, gives 32768 and
    // still fits u16.
    HamTileSet *set = ham_InitTileSet(reinterpret_cast<const void *>(MEM_VRAM), static_cast<u16>(n * tileBytes / 2), ColMode, HamParam);
    info.pTileSet = set;
    ham_bg[BgNo].ti = set;
    info.VramTileBase = kiv::hw::CharBlock(set->CharBase);
    info.TileSizeShift = ColMode ? 6 : 5;
    info.TileSizeBytes = tileBytes;
    info.TileSizeHalfwords = tileBytes / 2;
    info.TileSizeWords = tileBytes / 4;
}

void kiv_TileDelete(u32 BgNo) {
    KIV_TILE_STARTED();
    KIV_CHECK(BgNo < 4, "BgNo must not be greater than 3");
    KIV_CHECK(GetTileSystemInfo(BgNo).pTileInfo != NULL, "No TileInfo available for specified BgNo. It is already deinited! If you use shared tilesetdata, it got freed from another background!?");
    KIV_CHECK(GetTileSystemInfo(BgNo).pTileInfo->RefCount > 0, "TileSystem is not used.");
    TileInfo &info = *Entry(BgNo).pTileInfo;
    // A shared set outlives the deletion of one of its backgrounds: with two users the count goes
    // from 2 to 1 and the tiles stay loaded.
    if (--info.RefCount == 0) {
        ham_DeInitTileSet(static_cast<HamTileSet *>(info.pTileSet));
        ham_bg[BgNo].ti = nullptr;
        info = TILE_UNUSED_TILEINFOITEM;
    }
    Entry(BgNo) = TILE_UNUSED_TILESYSTEMINFOITEM;
}

// Both backgrounds then use one record, so a ROM tile loaded for either serves both, and their
// entries are counted together. Only the palette bits are the background's own.
void kiv_TileShare(u32 BgNo, u32 SourceBgNo, u8 PalNo) {
    KIV_TILE_STARTED();
    const TileSystemInfo *pSrc = &Entry(SourceBgNo);
    KIV_CHECK_TEXT(pSrc->pTileInfo != NULL && pSrc->pTileInfo->RefCount > 0, "pSrc->pTileInfo->RefCount > 0",
                   "SourceBgNo has no tiledata, init first");
    TileInfo *info = pSrc->pTileInfo;
    Entry(BgNo) = TileSystemInfo{BgNo, kiv::hw::MapEntryPalette(PalNo), info};
    ++info->RefCount;
    ham_bg[BgNo].ti = static_cast<HamTileSet *>(info->pTileSet);
}

KIV_NOTRACE __attribute__((target("arm"), section(".iwram.kivTile.load"), noinline))
u32 __kiv_TileLoad(TileInfo *pTileInfo, u32 rom, u16 *pRomToRam, u16 *pRefCount, u32 numRam, u16 *pListHead,
                   const char *function) {
    TileInfo &set = *pTileInfo;
    const u32 used = set.RamTileListPos;
    if (__builtin_expect(used >= numRam, 0))
        KIV_REPORT("pTileInfo->RamTileListPos < pTileInfo->NumTilesRam", kSource, function, __LINE__,
                        "All RAM tiles are in use: no room to load another ROM tile. Give a scrolled map MAP_FLAGS_VISIBLEAREA, so that "
                        "only the visible area holds tiles; otherwise create the tile set with more RAM tiles.");
    // The oldest free tile: see __kiv_TileListHead.
    u16 &head = *pListHead;
    const u32 ram = set.pRamTileList[head];
    head = static_cast<u16>(head + 1u == numRam ? 0u : head + 1u);
    set.RamTileListPos = used + 1;
    pRomToRam[rom] = static_cast<u16>(ram);
    // The reverse table lets Placer::Free find the ROM tile whose slot it must set back to
    // TILE_UNUSED.
    set.pRamTileAux[ram] = static_cast<u16>(rom);
    // This counts the entry being placed, so PlaceLogic::Place adds nothing after a load.
    pRefCount[ram] = 1;
    const u32 shift = set.TileSizeShift;
    CopyTile(set.VramTileBase + (ram << shift), static_cast<const u8 *>(set.pTileData) + (rom << shift), 1u << shift);
    return ram;
}

u32 kiv_TileIsGraphicLoaded(u32 BgNo, u32 RomTileNo) { KIV_TILE_STARTED(); return IsLoaded(BgNo, RomTileNo) ? TRUE : FALSE; }

// Takes a reference that no map entry holds, so the tile stays loaded while maps release theirs,
// until kiv_TileReleaseGraphic gives it back.
void kiv_TilePreloadGraphic(u32 BgNo, u32 RomTileNo) {
    KIV_TILE_STARTED();
    KIV_CHECK_TEXT(!IsLoaded(BgNo, RomTileNo), "!__kiv_TileIsGraphicLoaded(BgNo, RomTileNo)",
                   "Graphic is already loaded. Check if graphic is already loaded before trying to preload one.");
    u16 scratch = 0;
    const u16 source = static_cast<u16>(RomTileNo);
    // Draw only: with the release bit, the 0 in scratch would count as an entry naming RAM tile 0
    // and drop one of its references.
    kiv_TileSetMapTile(BgNo, &scratch, &source, MAP_UPDATE_DRAW);
}

void kiv_TileReleaseGraphic(u32 BgNo, u32 RomTileNo) {
    KIV_TILE_STARTED();
    KIV_CHECK_TEXT(IsLoaded(BgNo, RomTileNo), "__kiv_TileIsGraphicLoaded(BgNo, RomTileNo)",
                   "Graphic is not loaded, therefore it cannot be released.");
    // The bare RAM tile number serves as a map entry, since a release looks only at the tile bits.
    // Where map entries still name the tile, it stays loaded.
    u16 entry = Entry(BgNo).pTileInfo->pRomToRam[RomTileNo];
    const u16 source = static_cast<u16>(RomTileNo);
    kiv_TileSetMapTile(BgNo, &entry, &source, MAP_UPDATE_RELEASE);
}

namespace {

// Overwrites only the copy in video RAM. Once the tile is freed and loaded again, its graphics
// come from pTileData as before.
KIV_INLINE void Reload(u32 bgNo, u32 romTileNo, const void *pGraphic, u32 halfwords, const char *function) {
    TileInfo *pTileInfo = Entry(bgNo).pTileInfo;
    const u32 RamTileNo = pTileInfo->pRomToRam[romTileNo];
    if (RamTileNo == TILE_UNUSED)
        KIV_REPORT("RamTileNo != TILE_UNUSED", KIV_SOURCE, function, __LINE__, "RomTileNo is currently not used/loaded.");
    if (pTileInfo->pRefCount[RamTileNo] == TILE_UNUSED)
        KIV_REPORT("pTileInfo->pRefCount[RamTileNo] != TILE_UNUSED", KIV_SOURCE, function, __LINE__,
                        "TargetRomTileNo is currently not used/loaded.");
    // The tile size gives the offset too, so it must match the set's colour mode: at 16 halfwords,
    // RAM tile 5 lies 5 * 16 * 2 = 160 bytes in.
    kiv_DmaCopy16(reinterpret_cast<void *>(pTileInfo->VramTileBase + RamTileNo * halfwords * 2), pGraphic, halfwords);
}

}  // namespace

void kiv_TileReloadGraphic16(u32 BgNo, u32 RomTileNo, const void *pGraphic) {
    KIV_TILE_STARTED();
    Reload(BgNo, RomTileNo, pGraphic, 16, __func__);
}

void kiv_TileReloadGraphic256(u32 BgNo, u32 RomTileNo, const void *pGraphic) {
    KIV_TILE_STARTED();
    Reload(BgNo, RomTileNo, pGraphic, 32, __func__);
}

void kiv_TileReloadGraphic(u32 BgNo, u32 RomTileNo, const void *pGraphic) {
    KIV_TILE_STARTED();
    if (ham_bg[BgNo].ti->ColMode != 0)
        kiv_TileReloadGraphic256(BgNo, RomTileNo, pGraphic);
    else
        kiv_TileReloadGraphic16(BgNo, RomTileNo, pGraphic);
}

// Works for single entries: a new Placer reads the set's tables on each call. A release leaves
// *pMapEntry unchanged, so releasing the same entry twice drops two references.
void kiv_TileSetMapTile(u32 BgNo, u16 *pMapEntry, const u16 *pSrcMapEntry, u32 Mode) {
    KIV_TILE_STARTED();
    KIV_CHECK(BgNo < 4, "BgNo must not be greater than 3");
    KIV_CHECK(GetTileSystemInfo(BgNo).pTileInfo != NULL, "The background has no tile set of the tile system. Call kiv_TileCreate or kiv_TileShare first.");
    KIV_CHECK(pMapEntry != NULL, "pMapEntry must not be NULL");
    KIV_CHECK(Mode != 0 && Mode <= 3, "Mode must be 1 (draw), 2 (release) or 3 (both).");
    KIV_CHECK(pSrcMapEntry != NULL || Mode == MAP_UPDATE_RELEASE, "pSrcMapEntry must not be NULL when drawing.");
    Placer placer(Entry(BgNo));
    // The whole source halfword is the ROM tile number, with no flip or palette bits masked off.
    // It is read only for a draw, which is why a release may pass NULL.
    placer.Place(pMapEntry, (Mode & MAP_UPDATE_DRAW) ? *pSrcMapEntry : 0, Mode, __func__);
}

}  // extern "C"
