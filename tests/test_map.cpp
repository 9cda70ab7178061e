// Maps on the console: creation, bounds, conversions, the drawers, scrolling, and
// a model check of the hardware map and the tile references after every step.
#include <stdio.h>
#include <string.h>

#include "bg_support.h"
#include "doctest_console.h"
#include "kivtest.h"

using namespace bgt;

// Unlike() compares these heads by the index of a tile set in __kiv_TileInfo, because a head is
// not a field of TileInfo.
extern "C" u16 __kiv_TileListHead[4];  // the free queues' heads, by set

namespace {

// Both init functions get word-aligned buffers. The check table below passes gMapBuffer + 1 to
// show that kiv_MapInit refuses anything less.
alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
u16 gRomToRam[kRomTiles];
// A tile set needs three halfwords for each of its RAM tiles: owner, reference count and free
// queue entry. This is enough for a set of 1024, the most that a 10-bit tile number can name.
u16 gRamTables[3 * 1024];

constexpr u32 kW = 100, kH = 50;
u16 gData[kW * kH];

// Neighbours differ by 7 across and 131 down before the remainder, so an entry drawn one column or
// row off shows up as a wrong value. The remainder keeps each element a valid ROM tile number for
// the tile drawers.
u16 Element(u32 x, u32 y) { return static_cast<u16>((y * 131 + x * 7) % kRomTiles); }

struct MapFixture {
    // Refills gData each time because one test overwrites an element of it. The tile module is
    // started even for tests that create no tile set, so that the destructor can quit both.
    MapFixture() {
        ResetHam();
        kiv_MapInit(gMapBuffer);
        kiv_TileInit(gTileBuffer);
        for (u32 y = 0; y < kH; ++y)
            for (u32 x = 0; x < kW; ++x) gData[y * kW + x] = Element(x, y);
    }
    ~MapFixture() {
        kiv_MapQuit();
        kiv_TileQuit();
        ResetHam();
    }
};

// Valid only between kiv_MapInit and kiv_MapQuit, since quitting sets __kiv_MapScrollInfo to null.
MapScrollInfo &Rec(u32 bg) { return __kiv_MapScrollInfo[bg]; }

// The remainder of a negative number is negative or zero in C++, so n is added and the remainder
// taken again: for v = -1 and n = 50 that is -1, then 49, then 49. For v = 50 it is 0, then 50,
// then 0. n must be above 0.
u32 Wrap(s32 v, s32 n) { return static_cast<u32>(((v % n) + n) % n); }

// Rows and columns the band's drawers were given, recorded by a custom pair.
struct Call {
    char kind;  // 'r' row, 'c' column
    // 1 draws the entries, 2 releases them before they leave the band.
    u32 mode;
    u32 row, column, count;
};
// Calls past the 128th are dropped, not counted. Tests set gCallCount to 0 right before the call
// they examine, since creating or positioning a map also goes through the drawers.
Call gCalls[128];
u32 gCallCount;
// Writes nothing to the hardware map, so BandMismatch cannot be used while a map has this pair.
void RecordRow(MapScrollInfo *, const MapDrawerJob *job) {
    if (gCallCount < 128) gCalls[gCallCount++] = {'r', job->Mode, job->Row, job->Column, job->Count};
}
void RecordColumn(MapScrollInfo *, const MapDrawerJob *job) {
    if (gCallCount < 128) gCalls[gCallCount++] = {'c', job->Mode, job->Row, job->Column, job->Count};
}

// Every hardware entry of the band against the map data at the position, and for
// dynamic tile reloading every RAM tile's graphics and reference count. Returns
// the first difference, or "".
const char *BandMismatch(u32 bg, const u16 *data, s32 w, s32 h) {
    // Static because the function returns a pointer to it. The text lasts until the next
    // difference is reported, so callers turn it into a doctest::String at once.
    static char message[120];
    const MapScrollInfo &m = Rec(bg);
    const HamMapSet &set = *ham_bg[bg].mi;
    const bool dtr = (m.Flags & MAP_FLAGS_DTR) != 0;
    static u16 refs[1024];
    // The table is static and would otherwise still hold the counts of the previous call.
    memset(refs, 0, sizeof refs);
    // Positions count 32768 to a tile and 4096 to a pixel. The shift rounds down, so X = -1 lies
    // in column -1, not in column 0.
    const s32 col0 = m.Position.X >> 15, row0 = m.Position.Y >> 15;
    for (s32 r = row0; r < row0 + m.UpdateQuantity.Y; ++r)
        for (s32 c = col0; c < col0 + m.UpdateQuantity.X; ++c) {
            // The same column is wrapped twice, by different sizes: around the map data here and
            // around the hardware map below. With 100 columns of data and a map 32 wide, column
            // 100 reads data column 0 and sits in hardware column 4.
            const u16 want = data[Wrap(r, h) * w + Wrap(c, w)];
            const u16 got = *HwEntry(bg, static_cast<u32>(c) & (set.Width - 1), static_cast<u32>(r) & (set.Height - 1));
            bool ok = got == want;
            if (dtr) {
                const TileInfo &info = *__kiv_TileSystemInfo[bg].pTileInfo;
                const u32 ram = got & 0x3FF;
                // The range test comes first so that RamTileHolds is asked only about a tile of
                // the set. The entry must carry the set's palette bits, and the ROM to RAM table
                // must lead back to the same RAM tile.
                ok = ram < info.NumTilesRam && (got & 0xFC00) == __kiv_TileSystemInfo[bg].PalBits &&
                     info.pRomToRam[want] == ram && RamTileHolds(info, ram, want);
                if (ram < 1024) ++refs[ram];
            }
            if (!ok) {
                snprintf(message, sizeof message, "entry of map (%ld, %ld) is 0x%04x, map data 0x%04x", (long)c, (long)r, got, want);
                return message;
            }
        }
    if (dtr) {
        const TileInfo &info = *__kiv_TileSystemInfo[bg].pTileInfo;
        u32 used = 0;
        for (u32 t = 0; t < info.NumTilesRam; ++t) {
            // Equality catches errors both ways: a missed release leaves a count above the band's,
            // a release too many leaves it below. Tiles outside the band must count 0.
            if (info.pRefCount[t] != refs[t]) {
                snprintf(message, sizeof message, "RAM tile %lu counts %u references, the band has %u", (unsigned long)t,
                         info.pRefCount[t], refs[t]);
                return message;
            }
            // RamTileListPos must equal the number of different RAM tiles in the band, however
            // many entries share one.
            used += refs[t] != 0;
        }
        if (used != info.RamTileListPos) return "RAM tiles in use and the free list disagree";
    }
    return "";
}

}  // namespace

TEST_CASE("every check of the map modules" * doctest::test_suite("checks")) {
    MapFixture fixture;
    // The bounds and flag cases need a live map on background 0. Background 2 stays without one,
    // which is what "delete twice" relies on.
    kiv_MapCreate(0, kW, kH, gData, 2, 0x21E0);
    // Each row gives a name, a call that breaks one rule, and the condition, function and message
    // the failed check must report. The texts must match the library word for word, so a reworded
    // check needs its row changed too.
    static const kivt::CheckCase cases[] = {
        {"init in ROM", [] { kiv_MapInit(reinterpret_cast<void *>(MEM_ROM0)); }, "ADDR(pBuffer) < MEM_ROM0", "kiv_MapInit", "pBuffer must not be located in ROM. Put buffer in EWRAM."},
        {"init null", [] { kiv_MapInit(nullptr); }, "pBuffer != NULL", "kiv_MapInit", "pBuffer must not be NULL. It must point to a buffer of KIV_SUBSYSTEM_MAP_REQUIREDMEMORY bytes."},
        {"init unaligned", [] { kiv_MapInit(gMapBuffer + 1); }, "ADDR_WORDALIGNED(pBuffer)", "kiv_MapInit", "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
        {"create bg", [] { kiv_MapCreate(5, 1, 1, gData, 2, 0); }, "BgNo <= BG_VIRTUAL", "kiv_MapCreate", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
        {"indirect bg", [] { MapDesc d{}; d.BgNo = 9; kiv_MapCreateIndirect(&d); }, "BgNo <= BG_VIRTUAL", "kiv_MapCreateIndirect", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
        {"element size", [] { kiv_MapCreate(1, 1, 1, gData, 0, 0); }, "pDesc->DataTypeSize > 0", "kiv_MapCreateIndirect", "DataTypeSize must not be 0. It must represent the size in bytes of one element in pData."},
        {"odd text map data", [] { kiv_MapCreate(1, 4, 4, reinterpret_cast<const u8 *>(gData) + 1, 2, 0x21E0); }, "ADDR_HALFWORDALIGNED(pDesc->pData)", "kiv_MapCreateIndirect", "pData must be halfword-aligned for a text map: the drawers read 16-bit entries, and the console reads a halfword at an odd address rotated. Declare the map data as u16 or add ATTR_ALIGNED(2)."},
        {"delete twice", [] { kiv_MapDelete(2); }, "ham_bg[BgNo].mi != NULL", "kiv_MapDelete", "The map from specified background is uninitialized already."},
        {"bounds left", [] { kiv_MapSetBounds(0, 5, 0, 4, 0, 1); }, "Left <= Right", "kiv_MapSetBounds", "Left must be smaller than Right."},
        {"bounds top", [] { kiv_MapSetBounds(0, 0, 5, 4, 4, 8); }, "Top <= Bottom", "kiv_MapSetBounds", "Top must be smaller than Bottom."},
        {"flip dtr", [] { kiv_MapSetFlags(0, 0x21E0 | MAP_FLAGS_DTR); }, "OldDtr == NewDtr", "kiv_MapSetFlags", "The dynamic tile reloading flag must not be changed after creation.Please refer to the API documentation for example code."},
        {"scroll bg", [] { kiv_MapScroll(5, 0, 0); }, "BgNo <= BG_VIRTUAL", "kiv_MapScroll", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
        {"set position bg", [] { kiv_MapSetPosition(7, 0, 0); }, "BgNo <= BG_VIRTUAL", "kiv_MapSetPosition", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
        {"jump bg before where", [] { kiv_MapJumpTo(5, 0); }, "BgNo <= BG_VIRTUAL", "kiv_MapJumpTo", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
        {"exists bg", [] { kiv_MapExists(5); }, "BgNo <= BG_VIRTUAL", "kiv_MapExists", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
        {"redraw bg", [] { kiv_MapRedraw(5); }, "BgNo <= BG_VIRTUAL", "kiv_MapRedraw", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
        {"drawers bg", [] { kiv_MapSetMapDrawerFunctions(5); }, "BgNo <= BG_VIRTUAL", "kiv_MapSetMapDrawerFunctions", "BgNo must be 0, 1, 2, 3 or BG_VIRTUAL."},
    };
    kivt::ExpectChecks("src/kivMap", cases);
    // One-byte rotation entries and the virtual map read no halfwords: odd data is theirs to use.
    kiv_MapCreate(3, 4, 4, reinterpret_cast<const u8 *>(gData) + 1, 1, 0x21E0 | MAP_FLAGS_ROTATION);
    // Element size and flags are those of a text map here, so BG_VIRTUAL alone exempts the odd
    // address. The map before it is exempt through its one-byte rotation entries.
    kiv_MapCreate(BG_VIRTUAL, 4, 4, reinterpret_cast<const u8 *>(gData) + 1, 2, 0x21E0);
    kiv_MapDelete(3);
    // Cleared first, so that the comparison below proves this very kiv_MapInit stored the string.
    __kiv_KeptString = nullptr;
    kiv_MapInit(gMapBuffer);
    CHECK(__kiv_KeptString == KIVMAP_C);
    CHECK(doctest::String(KIVMAP_C) == "KIV Library 2.5 Map Module");
    CHECK(doctest::String(KIVMAPDRAWER_C) == "KIV Library 2.5 Map Drawer Module");
    // The scroll-by functions refuse a step of more rows or columns than the band.
    static const kivt::CheckCase scrollBy[] = {
        {"down", [] { kiv_MapScrollByDown(&Rec(0), 22 << 15); }, "Length <= pMapInfo->UpdateQuantity.Y", "kiv_MapScrollByDown", "Internal error."},
        {"up", [] { Rec(0).Position.Y = 30 << 15; kiv_MapScrollByUp(&Rec(0), -(22 << 15)); }, "Length <= pMapInfo->UpdateQuantity.Y", "kiv_MapScrollByUp", "Internal error."},
        {"right", [] { kiv_MapScrollByRight(&Rec(0), 32 << 15); }, "Length <= pMapInfo->UpdateQuantity.X", "kiv_MapScrollByRight", "Internal error."},
        {"left", [] { Rec(0).Position.X = 40 << 15; kiv_MapScrollByLeft(&Rec(0), -(32 << 15)); }, "Length <= pMapInfo->UpdateQuantity.X", "kiv_MapScrollByLeft", "Internal error."},
    };
    // The up and left cases first move the position to row 30 and column 40. The steps of -22 and
    // -32 would then still end at 8, so only the length of the step is at fault.
    kivt::ExpectChecks("src/kivMapScroll", scrollBy);
}

TEST_CASE("create: record, bounds, band and drawers") {
    MapFixture fixture;
    kiv_MapCreate(0, kW, kH, gData, 2, 0x21E0);
    const MapScrollInfo &m = Rec(0);
    CHECK(m.Size.X == 100);
    CHECK(m.Size.Y == 50);
    // Bounds are kept in position units: 100 << 15 is 3276800 and 50 << 15 is 1638400.
    CHECK(m.Right == 3276800);
    CHECK(m.Bottom == 1638400);
    // All four bounds are in force after a plain create. kiv_MapSetBounds with a last argument of
    // 0 switches them off.
    CHECK(m.BoundMask == 15);
    // The screen is 240 x 160 pixels, or 30 x 20 tiles. A position inside a tile shows part of one
    // more column and row, hence 31 x 21.
    CHECK(m.UpdateQuantity.X == 31);
    CHECK(m.UpdateQuantity.Y == 21);
    // The inner parentheses hand doctest a finished bool, so it does not take the comparison of
    // function pointers apart to print it.
    CHECK((m.pRowFunc == __kiv_MapDrawerStandardRowFuncImplementation));
    CHECK((m.pColumnFunc == __kiv_MapDrawerStandardColumnFuncImplementation));
    CHECK(ham_bg[0].mi != nullptr);
    CHECK(ham_bg[0].rot == 0);
    // The band is drawn; the rest of the hardware map is cleared.
    CHECK(doctest::String(BandMismatch(0, gData, kW, kH)) == "");
    // The band fills columns 0 to 30 and rows 0 to 20, so column 31 and row 21 are the first
    // entries outside it.
    CHECK(*HwEntry(0, 31, 0) == 0);
    CHECK(*HwEntry(0, 0, 21) == 0);
    CHECK(kiv_MapExists(0) == TRUE);
    kiv_MapDelete(0);
    CHECK(kiv_MapExists(0) == FALSE);
    CHECK(ham_bg[0].mi == nullptr);
    // Without MAP_FLAGS_VISIBLEAREA the band is the whole hardware map.
    kiv_MapCreate(1, kW, kH, gData, 2, 0x01E0 | 1);
    CHECK(Rec(1).UpdateQuantity.X == 64);
    CHECK(Rec(1).UpdateQuantity.Y == 32);
    CHECK(doctest::String(BandMismatch(1, gData, kW, kH)) == "");
}

TEST_CASE("the virtual map moves within its flags and bounds and draws nothing") {
    MapFixture fixture;
    kiv_MapCreate(BG_VIRTUAL, 40, 30, gData, 2, 0x21E0);
    CHECK(kiv_MapExists(BG_VIRTUAL) == TRUE);
    CHECK(ham_GetUsedScreenBlocks() == 0);
    CHECK(Rec(BG_VIRTUAL).UpdateQuantity.X == 0);
    // The virtual map reports both axes even for a step of zero, where a hardware map returns 0 if
    // no whole pixel changed.
    CHECK(kiv_MapScroll(BG_VIRTUAL, 0, 0) == 3);
    CHECK(kiv_MapScroll(BG_VIRTUAL, 5 << 15, 1 << 30) == 3);
    s32 x, y;
    kiv_MapGetPosition(BG_VIRTUAL, &x, &y);
    CHECK(x == 5 << 15);
    // 0xA0000 is 20 << 15, the height of the screen. The huge step stops at row 30 - 20 = 10, so
    // the bottom bound limits the lower edge of the view, not its top.
    CHECK(y == (30 << 15) - 0xA0000);
    kiv_MapDelete(BG_VIRTUAL);
    CHECK(kiv_MapExists(BG_VIRTUAL) == FALSE);
}

TEST_CASE("a rotation map: registers, one-byte entries, rotation drawers win") {
    MapFixture fixture;
    static u8 bytes[40 * 20];
    // A factor of 3 is odd, so any 256 consecutive bytes are all different and a shifted entry is
    // noticed.
    for (u32 i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<u8>(i * 3 + 1);
    volatile u16 &bg2cnt = *reinterpret_cast<volatile u16 *>(0x0400000C);
    // Cleared so that the wrap-around bit tested below can only come from the create.
    bg2cnt = 0;
    // Guard halfwords around the 16x16 map (256 bytes) in its screen block.
    kiv_MapCreate(2, 40, 20, bytes, 1, 0x21E0 | MAP_FLAGS_ROTATION | MAP_FLAGS_DTR);
    CHECK((bg2cnt & 0x2000) != 0);
    CHECK(ham_bg[2].rot == 1);
    // Showing the background through the layer keeps the map's wrap-around.
    ham_bg[2].ti = ham_InitTileSet(nullptr, 16, 1, 0);
    // ham_InitBg writes the control register again. Bit 13 must survive that, and bits 8 to 12
    // must name the map's own screen block.
    ham_InitBg(2, 1, 0, 0);
    CHECK((bg2cnt & 0x2000) != 0);
    CHECK((bg2cnt >> 8 & 31) == ham_bg[2].mi->ScreenBase);
    ham_DeInitTileSet(ham_bg[2].ti);
    // The set has just been released, so the background must not keep pointing to it when the
    // fixture cleans up.
    ham_bg[2].ti = nullptr;
    // The map was created with MAP_FLAGS_DTR as well, yet the rotation pair is chosen and no tile
    // set of the tile module is needed.
    CHECK((Rec(2).pRowFunc == __kiv_MapDrawerRotationRowFunc));
    CHECK((Rec(2).pColumnFunc == __kiv_MapDrawerRotationColumnFunc));
    const HamMapSet &set = *ham_bg[2].mi;
    CHECK(set.Width == 16);
    const volatile u8 *map = reinterpret_cast<const volatile u8 *>(MEM_VRAM + 0x800u * set.ScreenBase);
    // The visible area is larger than a 16 x 16 map: the band is the whole map,
    // each entry drawn once, none drawn over by a later column of the band.
    CHECK(Rec(2).UpdateQuantity.X == 16);
    CHECK(Rec(2).UpdateQuantity.Y == 16);
    // Rows are 16 bytes apart in the hardware map but 40 in the data: entry (0, 1) is byte 16
    // there and comes from bytes[40].
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) CHECK(map[y * 16 + x] == bytes[y * 40 + x]);
}

TEST_CASE("the drawer choice clears exactly the hardware map") {
    MapFixture fixture;
    // Elements of four bytes must not make the clear run past the map's 2 KB.
    static u32 wide[32 * 32];
    // The data takes 32 * 32 * 4 = 4096 bytes, the hardware map half of that. A clear sized by the
    // element size would run 2 KB too far.
    kiv_MapCreate(0, 32, 32, wide, 4, 0x01E0);
    const HamMapSet &set = *ham_bg[0].mi;
    // Block 31 covers 0xF800 to 0xFFFF of video memory, so the two markers below touch the map
    // directly on both sides. With another block they would guard nothing.
    CHECK(set.ScreenBase == 31);
    volatile u16 *after = reinterpret_cast<volatile u16 *>(MEM_VRAM + 0x10000);  // object tiles
    volatile u16 *before = reinterpret_cast<volatile u16 *>(MEM_VRAM + 0xF800 - 2);
    *after = 0xBEEF;
    *before = 0xCAFE;
    // Called again because the create has already run it once, before the markers were written.
    kiv_MapSetMapDrawerFunctions(0);
    CHECK(*after == 0xBEEF);
    CHECK(*before == 0xCAFE);
    // Rotation map: 16 x 16 bytes, the rest of its block untouched.
    kiv_MapCreate(3, 16, 16, gData, 1, 0x21E0 | MAP_FLAGS_ROTATION);
    volatile u16 *rot = reinterpret_cast<volatile u16 *>(MEM_VRAM + 0x800u * ham_bg[3].mi->ScreenBase);
    // Halfword 128 starts at byte 256, the first past the 16 x 16 map. Halfword 127 is the map's
    // last and must be overwritten, which shows that the clear does not stop short either.
    rot[128] = 0x1234;
    rot[127] = 0x5678;
    kiv_MapSetMapDrawerFunctions(3);
    CHECK(rot[128] == 0x1234);
    CHECK(rot[127] != 0x5678);
}

TEST_CASE("flags, bounds, conversions and the element under a point") {
    MapFixture fixture;
    kiv_MapCreate(0, kW, kH, gData, 2, 0x21E0);
    kiv_MapSetFlags(0, 0x21E0 & ~MAP_FLAGS_SCROLLUP);
    CHECK(kiv_MapGetFlags(0) == (0x21E0 & ~MAP_FLAGS_SCROLLUP));
    kiv_MapSetBounds(0, 10, 10, 5, 5, 0);  // no bound in force: no order asked
    CHECK(Rec(0).Left == 10);
    s32 tx, ty;
    // Conversion wraps around the map instead of clamping: one unit left of the edge is column -1,
    // which is column 99.
    kiv_MapConvertPositionToTiles(0, -1, 0, &tx, &ty);
    CHECK(tx == 99);
    // Column 100 is one full width and gives 0. Row -51 is one row above a full height of 50 and
    // gives 49.
    kiv_MapConvertPositionToTiles(0, 100 << 15, -(51 << 15), &tx, &ty);
    CHECK(tx == 0);
    CHECK(ty == 49);
    // 0x7FFF is the largest fraction of a tile, and it is cut off, not rounded up to column 4.
    kiv_MapConvertPositionToTiles(0, (3 << 15) + 0x7FFF, 0, &tx, &ty);
    CHECK(tx == 3);
    Rec(0).Position = {3 << 15, 2 << 15};
    // The pixel offset is added to the map's position: column 3 plus 8 pixels is column 4, in row
    // 2, so element 204.
    CHECK(kiv_MapGetTilePtrAt(0, 8 << 12, 0) == &gData[2 * kW + 4]);
}

TEST_CASE("scroll results, direction filter, clamping and jumps") {
    MapFixture fixture;
    kiv_MapCreate(0, kW, kH, gData, 2, 0x21E0);
    gCallCount = 0;
    // One tile right: column 0 released, column 31 drawn, X changed.
    Rec(0).pRowFunc = RecordRow;
    // The recorders are put in after the create, so the first drawing of the band went through the
    // standard pair.
    Rec(0).pColumnFunc = RecordColumn;
    // The result has bit 0 set when X changed by a whole pixel and bit 1 when Y did.
    CHECK(kiv_MapScroll(0, 8 << 12, 0) == 1);
    REQUIRE(gCallCount == 2);
    // The release must come before the draw: with dynamic tile reloading it can free the RAM tiles
    // that the new column needs.
    CHECK((gCalls[0].kind == 'c' && gCalls[0].mode == 2 && gCalls[0].column == 0 && gCalls[0].count == 21));
    CHECK((gCalls[1].kind == 'c' && gCalls[1].mode == 1 && gCalls[1].column == 31));
    // Half a tile crosses nothing; half a pixel changes no whole pixel.
    gCallCount = 0;
    // X goes from 8 to 12 pixels and stays in column 1. The position changed, so the result is 1
    // although nothing is drawn.
    CHECK(kiv_MapScroll(0, 4 << 12, 0) == 1);
    CHECK(gCallCount == 0);
    CHECK(kiv_MapScroll(0, 0x800, 0) == 0);
    // From X = 6 pixels, 4 pixels cross one boundary.
    kiv_MapSetPosition(0, 6 << 12, 0);
    gCallCount = 0;
    // From 6 to 10 pixels passes the tile edge at 8, although the step is only half a tile.
    CHECK(kiv_MapScroll(0, 4 << 12, 0) == 1);
    REQUIRE(gCallCount == 2);
    CHECK((gCalls[0].mode == 2 && gCalls[0].column == 0 && gCalls[1].column == 31));
    // A direction that is switched off is ignored.
    kiv_MapSetFlags(0, 0x21E0 & ~MAP_FLAGS_SCROLLLEFT);
    // X is at 10 pixels, so the left bound would allow these 5. Only the missing flag stops the
    // step.
    CHECK(kiv_MapScroll(0, -5 << 12, 0) == 0);
    kiv_MapSetFlags(0, 0x21E0);
    // Far right stops at the right bound and is a full redraw: every band row
    // released, then every row drawn; the band's last column (100) is column 0 of
    // the map again, so each drawn row takes two jobs.
    kiv_MapSetPosition(0, 0, 0);
    gCallCount = 0;
    CHECK(kiv_MapScroll(0, 1 << 30, 0) == 1);
    // 2293760 is 70 << 15: 100 columns less the 30 the screen shows.
    CHECK(Rec(0).Position.X == 2293760);
    CHECK(gCallCount == 21 + 42);
    CHECK((gCalls[0].kind == 'r' && gCalls[0].mode == 2 && gCalls[20].mode == 2 && gCalls[21].mode == 1));
    // The band covers columns 70 to 100. The first job takes 70 to 99 from hardware column 6, the
    // second takes column 100 at hardware column 4. Jobs are split where the map data ends, not
    // where the hardware map does.
    CHECK((gCalls[21].column == 70 % 32 && gCalls[21].count == 30 && gCalls[22].column == 100 % 32 && gCalls[22].count == 1));
    // A step of exactly the band's height is a full redraw too.
    CHECK(kiv_MapScroll(0, 0, 21 << 15) == 2);
    CHECK(Rec(0).Position.Y == 21 << 15);
    kiv_MapJumpTo(0, MAP_BOUND_RIGHT | MAP_BOUND_BOTTOM);
    CHECK(Rec(0).Position.X == 2293760);
    // 983040 is 30 << 15: 50 rows less the 20 of the screen.
    CHECK(Rec(0).Position.Y == 983040);
    // Only the top is named, yet X also returns to 0 from the right bound.
    kiv_MapJumpTo(0, MAP_BOUND_TOP);
    CHECK(Rec(0).Position.X == 0);
    CHECK(Rec(0).Position.Y == 0);
    // A map narrower than the screen stays at the left bound.
    kiv_MapCreate(1, 20, 10, gData, 2, 0x21E0);
    kiv_MapScroll(1, 1 << 20, 1 << 20);
    // The right bound less the screen would be 20 - 30 = -10 columns, and the bottom 10 - 20 = -10
    // rows. The left and top bounds win, so the position stays 0.
    CHECK(Rec(1).Position.X == 0);
    CHECK(Rec(1).Position.Y == 0);
}

TEST_CASE("standard drawers wrap around the hardware map") {
    MapFixture fixture;
    kiv_MapCreate(0, kW, kH, gData, 2, 0x21E0 | 1);  // 64 x 32
    const HamMapSet &set = *ham_bg[0].mi;
    static const u16 src[8] = {11, 12, 13, 14, 15, 16, 17, 18};
    // The job starts at column 60, row 5 and has 8 entries: they go to columns 60 to 63 and then 0
    // to 3. The drawer itself must wrap by the width given in the job.
    MapDrawerJob job = {src, 60, 5, reinterpret_cast<void *>(MEM_VRAM + 0x800u * set.ScreenBase), 8, 1, 64, 32};
    __kiv_MapDrawerStandardRowFuncImplementation(&Rec(0), &job);
    for (u32 i = 0; i < 8; ++i) CHECK(*HwEntry(0, (60 + i) & 63, 5) == src[i]);
    job.pSource = gData;
    job.Mode = 2;
    __kiv_MapDrawerStandardRowFuncImplementation(&Rec(0), &job);
    // In mode 2 the standard drawer writes nothing: gData[0] is 0, but the entry keeps its 11.
    CHECK(*HwEntry(0, 60, 5) == 11);
    // Column on a 32 x 32 map, source elements Size.X apart.
    kiv_MapCreate(1, kW, kH, gData, 2, 0x21E0);
    const HamMapSet &set1 = *ham_bg[1].mi;
    MapDrawerJob column = {gData + 3, 7, 30, reinterpret_cast<void *>(MEM_VRAM + 0x800u * set1.ScreenBase), 4, 1, 32, 32};
    __kiv_MapDrawerStandardColumnFuncImplementation(&Rec(1), &column);
    // Rows 30, 31, 0 and 1 receive gData[3], [103], [203] and [303].
    for (u32 i = 0; i < 4; ++i) CHECK(*HwEntry(1, 7, (30 + i) & 31) == gData[i * kW + 3]);
}

TEST_CASE("transmit, delete and quit") {
    // Must stay above the fixture, whose constructor starts the module.
    kiv_MapTransmit();  // before init: nothing happens
    MapFixture fixture;
    kiv_MapCreate(1, kW, kH, gData, 2, 0x01E0);
    kiv_MapCreate(3, kW, kH, gData, 2, 0x21E0);
    kiv_MapCreate(BG_VIRTUAL, kW, kH, gData, 2, 0x21E0);
    kiv_MapTransmit();
    kiv_MapDelete(BG_VIRTUAL);
    CHECK(Rec(BG_VIRTUAL).BgNo == 0xFF);
    kiv_MapQuit();
    CHECK(__kiv_MapScrollInfo == nullptr);
    CHECK(ham_bg[1].mi == nullptr);
    CHECK(ham_bg[3].mi == nullptr);
    CHECK(ham_GetUsedScreenBlocks() == 0);
    // The fixture's destructor quits the module again, so it has to be running when the test ends.
    kiv_MapInit(gMapBuffer);
}

// ------------------------------------------------------------ model check

namespace {

// A step does one thing only: RunModel looks at flags first, then jump, and scrolls by dx and dy
// when both are 0.
struct Step {
    s32 dx, dy;
    u32 jump;   // MAP_BOUND_... for kiv_MapJumpTo instead of a step
    u32 flags;  // new flags when not 0
};

constexpr s32 T = 1 << 15;
// The order matters, since each step starts where the last one ended. Steps below a tile build up
// fractions that later ones carry over a tile edge, and 31 * T and 21 * T are exactly the band's
// size.
const Step kSteps[] = {
    {0x1800, 0, 0, 0}, {0x2345, 0x1111, 0, 0}, {0, 0x5432, 0, 0}, {-0x1234, 0x2222, 0, 0}, {-0x3000, 0, 0, 0},
    {-0x1111, -0x1111, 0, 0}, {0, -0x2000, 0, 0}, {0x3333, -0x1234, 0, 0}, {T, 0, 0, 0}, {0, T, 0, 0}, {T, T, 0, 0},
    {-T, T, 0, 0}, {T + 0x7FFF, T + 0x7FFF, 0, 0}, {-T, -T, 0, 0}, {5 * T + 0x123, 3 * T, 0, 0}, {31 * T, 0, 0, 0},
    {0, 21 * T, 0, 0}, {-40 * T, -30 * T, 0, 0}, {0, 0, MAP_BOUND_RIGHT | MAP_BOUND_BOTTOM, 0}, {-0x2800, -0x2800, 0, 0},
    {0x7000, 0x7000, 0, 0}, {0, 0, MAP_BOUND_LEFT | MAP_BOUND_TOP, 0}, {-T, -T, 0, 0},
    // Directions switched off: the steps against them are ignored.
    {0, 0, 0, MAP_FLAGS_SCROLLRIGHT | MAP_FLAGS_SCROLLDOWN | 0x2200}, {3 * T, 0, 0, 0}, {-T, 2 * T + 5, 0, 0},
    {0, 0, 0, 0x23E0}, {7 * T + 0x1000, 9 * T + 0x3000, 0, 0}, {-3 * T, -0x4321, 0, 0}, {12 * T, 0, 0, 0},
    {0, 0, MAP_BOUND_RIGHT, 0}, {0x1000, 0x1000, 0, 0}, {-0x1C00, 0x1C00, 0, 0},
};

// Walks the sequence from (0, 0), checking after every step; then, with the bounds
// off, past the map's edges, where rows and columns wrap around the map.
void RunModel(u32 bg, u32 flags) {
    for (u32 i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i) {
        const Step &s = kSteps[i];
        // Bits outside 0x23E0 are carried over from the create: the screen size and the dynamic
        // tile reloading flag, which kiv_MapSetFlags refuses to change.
        if (s.flags) kiv_MapSetFlags(bg, s.flags | (flags & ~0x23E0u));
        else if (s.jump) kiv_MapJumpTo(bg, s.jump);
        else kiv_MapScroll(bg, s.dx, s.dy);
        INFO("step ", i);
        REQUIRE(doctest::String(BandMismatch(bg, gData, kW, kH)) == "");
    }
    kiv_MapSetBounds(bg, 0, 0, 0, 0, 0);
    for (s32 i = 0; i < 12; ++i) {
        kiv_MapScroll(bg, -3 * T - 0x777, -2 * T - 0x333);
        INFO("unbounded step ", i);
        REQUIRE(doctest::String(BandMismatch(bg, gData, kW, kH)) == "");
    }
    // Two full widths and two full heights lead to the same map elements, but 8 columns back and 4
    // rows on in a hardware map 32 entries wide and high. The whole band must therefore be drawn
    // anew at other entries.
    kiv_MapScroll(bg, -200 * T, 100 * T);
    REQUIRE(doctest::String(BandMismatch(bg, gData, kW, kH)) == "");
    kiv_MapSetPosition(bg, 0, 0);
    REQUIRE(doctest::String(BandMismatch(bg, gData, kW, kH)) == "");
}

}  // namespace

TEST_CASE("model check: the band and the tile references after every scroll step") {
    struct Config {
        const char *name;
        bool dtr;
        u8 colMode;
        u32 screen;
    };
    static const Config configs[] = {
        {"standard, 32 wide", false, 0, 0}, {"standard, 64 wide", false, 0, 1}, {"standard, 64 x 64", false, 0, 3},
        {"tiles 16 colours, 32 wide", true, 0, 0}, {"tiles 16 colours, 64 wide", true, 0, 1},
        {"tiles 256 colours, 32 wide", true, 1, 0}, {"tiles 256 colours, 64 wide", true, 1, 1},
    };
    for (const Config &c : configs) {
        MapFixture fixture;
        INFO(c.name);
        const u32 flags = 0x21E0 | c.screen | (c.dtr ? MAP_FLAGS_DTR : 0);
        // The tile set must exist before the map, because the create already draws the band
        // through it. It has as many RAM tiles as ROM tiles, so it cannot run out at any position.
        if (c.dtr)
            kiv_TileCreate(2, c.colMode ? static_cast<const void *>(kTiles256.words) : kTiles16.words, kRomTiles, gRomToRam,
                           kRomTiles, gRamTables, c.colMode, 6, 0);
        kiv_MapCreate(2, kW, kH, gData, 2, flags);
        REQUIRE(doctest::String(BandMismatch(2, gData, kW, kH)) == "");
        RunModel(2, flags);
        // Redrawing in place must release each entry it draws again, or the reference counts would
        // double.
        kiv_MapRedraw(2);
        REQUIRE(doctest::String(BandMismatch(2, gData, kW, kH)) == "");
        if (c.dtr) {
            // Releasing the band at the start leaves nothing loaded.
            kiv_MapRedrawEx(2, MAP_UPDATE_RELEASE);
            const TileInfo &info = *__kiv_TileSystemInfo[2].pTileInfo;
            CHECK(info.RamTileListPos == 0);
            u32 loaded = 0, counted = 0;
            for (u32 r = 0; r < kRomTiles; ++r) loaded += kiv_TileIsGraphicLoaded(2, r);
            // The bound fits because this set was created with kRomTiles RAM tiles.
            for (u32 t = 0; t < kRomTiles; ++t) counted += info.pRefCount[t];
            CHECK(loaded == 0);
            CHECK(counted == 0);
        }
    }
}

namespace {

// Background 1 and background 2 alike: the position, every hardware entry, the
// set's tables, the free queue and its head.
const char *Unlike() {
    const MapScrollInfo &a = Rec(1), &b = Rec(2);
    if (a.Position.X != b.Position.X || a.Position.Y != b.Position.Y) return "positions";
    const HamMapSet &set = *ham_bg[1].mi;
    for (u32 y = 0; y < set.Height; ++y)
        for (u32 x = 0; x < set.Width; ++x)
            if (*HwEntry(1, x, y) != *HwEntry(2, x, y)) return "hardware maps";
    const TileInfo &ta = *__kiv_TileSystemInfo[1].pTileInfo, &tb = *__kiv_TileSystemInfo[2].pTileInfo;
    if (memcmp(ta.pRomToRam, tb.pRomToRam, kRomTiles * 2) != 0) return "ROM to RAM tables";
    if (memcmp(ta.pRamTileAux, tb.pRamTileAux, ta.NumTilesRam * 2) != 0) return "RAM tile owners";
    if (memcmp(ta.pRefCount, tb.pRefCount, ta.NumTilesRam * 2) != 0) return "reference counts";
    // The queues match only if both sides released and loaded tiles in the same order, so this is
    // stricter than comparing which tiles are free.
    if (memcmp(ta.pRamTileList, tb.pRamTileList, ta.NumTilesRam * 2) != 0) return "free queues";
    if (ta.RamTileListPos != tb.RamTileListPos) return "tiles in use";
    // The difference of the pointers is the set's index in __kiv_TileInfo, which also selects its
    // head.
    if (__kiv_TileListHead[&ta - __kiv_TileInfo] != __kiv_TileListHead[&tb - __kiv_TileInfo]) return "queue heads";
    return "";
}

}  // namespace

TEST_CASE("a scroll leaves the maps, tables and free queue as the drawers' steps do") {
    // Background 1 scrolls with kiv_MapScroll, background 2 with the public steps
    // through the drawers. Entries that name no RAM tile of the set (the set's size,
    // past it, the last tile number) are put in the column or row about to leave:
    // their release drops nothing.
    constexpr u16 kRam = 500;
    static const u16 kFirstTile = 0;
    static u16 romToRam2[kRomTiles];
    static u16 tables2[3 * kRam];
    // No step reaches 31 columns or 21 rows, where kiv_MapScroll would redraw the whole band. 30
    // and 20 are the largest that still go column by column and row by row.
    const s32 steps[][2] = {{T, 0},           {0, T},          {T + 0x4000, 0x1234}, {3 * T, -2 * T}, {-T, T},
                            {0x7000, 0x7000}, {-5 * T, 0},     {0, -4 * T - 0x10},   {20 * T, 0},     {0, 15 * T},
                            {-T, -T},         {30 * T, 20 * T}, {-0x2000, 0x1800},   {T, T},          {-30 * T, -20 * T}};
    static const u32 kScreens[] = {0, 3};
    for (u32 screen : kScreens) {
        MapFixture fixture;
        INFO("screen size ", screen);
        kiv_TileCreate(1, kTiles16.words, kRomTiles, gRomToRam, kRam, gRamTables, 0, 5, 0);
        kiv_TileCreate(2, kTiles16.words, kRomTiles, romToRam2, kRam, tables2, 0, 5, 0);
        for (u32 bg = 1; bg <= 2; ++bg) {
            kiv_MapCreate(bg, kW, kH, gData, 2, 0x21E0 | screen | MAP_FLAGS_DTR);
            kiv_MapSetBounds(bg, 0, 0, 0, 0, 0);
        }
        for (u32 round = 0; round < 3; ++round)
            for (u32 i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
                const s32 dx = steps[i][0], dy = steps[i][1];
                // The first round runs on intact maps. After that, steps 0, 4, 8 and 12 of each
                // round first plant the odd entries.
                if (round > 0 && i % 4 == 0) {
                    const HamMapSet &set = *ham_bg[1].mi;
                    const u32 column = static_cast<u32>(Rec(1).Position.X >> 15) & (set.Width - 1);
                    const u32 row = static_cast<u32>(Rec(1).Position.Y >> 15) & (set.Height - 1);
                    // Tile 500 is the first past the set, 503 also carries palette 5, and 0x3FF is
                    // the highest number an entry can hold.
                    const u16 names[] = {kRam, static_cast<u16>((kRam + 3) | (5 << 12)), 0x3FF};
                    for (u32 bg = 1; bg <= 2; ++bg)
                        for (u32 k = 0; k < 3; ++k) {
                            // The entries go into the band's first column at rows 0 and 6 and into
                            // its first row at column 4, so steps in X and in Y both meet some.
                            u16 *entry = const_cast<u16 *>(k == 1 ? HwEntry(bg, (column + 4) & (set.Width - 1), row)
                                                                  : HwEntry(bg, column, (row + 3 * k) & (set.Height - 1)));
                            // This has to come before the plain store, which bypasses the tile
                            // tables and wipes out the tile number they have counted for this
                            // entry.
                            kiv_TileSetMapTile(bg, entry, &kFirstTile, 2);
                            *entry = names[k];
                        }
                }
                kiv_MapScroll(1, dx, dy);
                MapScrollInfo *m = &Rec(2);
                // X goes before Y, as in kiv_MapScroll. The other order would release and load
                // tiles in a different sequence, and the free queues would no longer match.
                if (dx > 0) kiv_MapScrollByRight(m, dx);
                if (dx < 0) kiv_MapScrollByLeft(m, dx);
                if (dy > 0) kiv_MapScrollByDown(m, dy);
                if (dy < 0) kiv_MapScrollByUp(m, dy);
                INFO("round ", round, ", step ", i);
                REQUIRE(doctest::String(Unlike()) == "");
            }
    }
}

TEST_CASE("model check: a map smaller than the band is repeated around it") {
    MapFixture fixture;
    static u16 small[7 * 5];
    for (u32 i = 0; i < 35; ++i) small[i] = static_cast<u16>(i * 11 % kRomTiles);
    // The map has 35 elements, so 64 RAM tiles are enough although the band has 651 entries. The
    // 31 x 21 band repeats the 7 x 5 map more than four times each way, so one tile collects up to
    // 25 references.
    kiv_TileCreate(1, kTiles16.words, kRomTiles, gRomToRam, 64, gRamTables, 0, 0, 0);
    kiv_MapCreate(1, 7, 5, small, 2, 0x21E0 | MAP_FLAGS_DTR);
    kiv_MapSetBounds(1, 0, 0, 0, 0, 0);
    REQUIRE(doctest::String(BandMismatch(1, small, 7, 5)) == "");
    const s32 steps[][2] = {{T, 0}, {0x2345, -0x5432}, {-9 * T, 4 * T}, {31 * T, 0}, {-0x1000, 22 * T}};
    for (const auto &s : steps) {
        kiv_MapScroll(1, s[0], s[1]);
        REQUIRE(doctest::String(BandMismatch(1, small, 7, 5)) == "");
    }
}

TEST_CASE("a descriptor with its own drawers keeps them") {
    MapFixture fixture;
    // The column drawer stands before the row drawer in the descriptor. The bounds are given here
    // in position units and with their mask, 15 for all four.
    MapDesc desc = {1, {kW, kH}, 0, gData, 2, {5 << 15, 2 << 15}, 0x21E0 | MAP_FLAGS_CUSTOMDRAWER, RecordColumn, RecordRow,
                    0, 0, static_cast<s32>(kW << 15), static_cast<s32>(kH << 15), 15};
    // Reset before the create, which already draws through the recorders.
    gCallCount = 0;
    kiv_MapCreateIndirect(&desc);
    CHECK((Rec(1).pRowFunc == RecordRow && Rec(1).pColumnFunc == RecordColumn));
    // The band is drawn from the descriptor's position: rows 2..22, columns 5..35.
    REQUIRE(gCallCount == 21);
    // Columns 5 to 35 pass the end of the 32 wide hardware map but not of the data, so each row is
    // a single job and the drawer has to wrap.
    CHECK((gCalls[0].kind == 'r' && gCalls[0].row == 2 && gCalls[0].column == 5 && gCalls[0].count == 31 && gCalls[0].mode == 1));
    CHECK(gCalls[20].row == 22);
    // The custom flag must go first, because the drawers are then chosen by the flags. The
    // recorders left the hardware map blank, so the match below shows that the choice also draws
    // the band.
    kiv_MapSetFlags(1, 0x21E0);
    kiv_MapSetMapDrawerFunctions(1);
    CHECK((Rec(1).pRowFunc == __kiv_MapDrawerStandardRowFuncImplementation));
    CHECK(doctest::String(BandMismatch(1, gData, kW, kH)) == "");
}

TEST_CASE("a band that needs more RAM tiles than the set has stops in the drawer" * doctest::test_suite("checks")) {
    MapFixture fixture;
    // 40 RAM tiles hold little more than one row of 31 different elements, so the create runs out
    // while drawing the band.
    kiv_TileCreate(0, kTiles16.words, kRomTiles, gRomToRam, 40, gRamTables, 0, 0, 0);
    static const kivt::CheckCase cases[] = {
        {"pool full", [] { kiv_MapCreate(0, kW, kH, gData, 2, 0x21E0 | MAP_FLAGS_DTR); }, "pTileInfo->RamTileListPos < pTileInfo->NumTilesRam",
         "__kiv_MapDrawerTileRowFuncImplementation", "All RAM tiles are in use: no room to load another ROM tile. Give a scrolled map MAP_FLAGS_VISIBLEAREA, so that only the visible area holds tiles; otherwise create the tile set with more RAM tiles."},
    };
    kivt::ExpectChecks("src/kivTile", cases);
    // A table of its own: the line order of checks holds within one table.
    static const kivt::CheckCase past[] = {
        {"rom tile past the set", [] { gData[0] = kRomTiles; kiv_MapRedraw(0); }, "RomTileNo < pTileInfo->NumTilesRom",
         "__kiv_MapDrawerTileRowFuncImplementation", "The map entry names a ROM tile past the end of the tile set."},
    };
    // Uses the map that the stopped create left on background 0. Valid ROM tiles end at kRomTiles
    // - 1, so the element written is the first one past the set. The next fixture fills gData
    // again.
    kivt::ExpectChecks("src/kivTile", past);
    // Every RAM tile was handed out, none twice.
    const TileInfo &info = *__kiv_TileSystemInfo[0].pTileInfo;
    CHECK(info.RamTileListPos == 40);
}

TEST_CASE("init marks every record unused with the template") {
    MapFixture fixture;
    // The virtual map has a record too, behind those of the four backgrounds, so the loop includes
    // BG_VIRTUAL.
    for (u32 bg = 0; bg <= BG_VIRTUAL; ++bg) {
        CHECK(Rec(bg).BgNo == 0xFF);
        CHECK(Rec(bg).Flags == 0x23E0);
        CHECK(kiv_MapExists(bg) == FALSE);
    }
}
