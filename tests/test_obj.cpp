// Objects on the console: handles, the z-order list, the allocator of object video
// RAM, attributes, graphics, backup and the copy to OAM.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "doctest_console.h"
#include "kiv_hw.h"
#include "kivtest.h"

// Exercises the object module through its public calls and reads the results in three places: the
// module's own tables, object video RAM and OAM. The tests share one module and one buffer, so a
// fixture starts the module ahead of a test body and quits it afterwards. Invariants() recounts
// the list, the free stack and the tile map from scratch and names the first disagreement, which
// lets a test check the whole state in one line. Attributes, visibility and graphics sources stay
// in the records until kiv_ObjTransmit copies them out, so the order of change, transmit and
// comparison matters.
extern "C" const char *volatile __kiv_KeptString;

namespace {

// Attribute values of a few object kinds.
constexpr u16 kSquare = 0x0000, kWide = 0x4000, kTall = 0x8000;
// Bit 13 of attribute 0 selects 256 colours, which doubles the tiles an object needs: 16x16 takes
// 4 tiles with 16 colours and 8 with 256.
constexpr u16 k256 = 0x2000;
// The names give the side of a square object. The same two bits mean something else with another
// shape: kSize16 with kWide is 32x8, kSize32 with kWide is 32x16.
constexpr u16 kSize16 = 0x4000, kSize32 = 0x8000, kSize64 = 0xC000;

// Both buffers must be word-aligned, because init, backup and restore check for it. The check
// tests add 1 or 2 to these addresses on purpose to get a misaligned one.
alignas(4) u8 gBuffer[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
alignas(4) u8 gBackup[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
// 2048 halfwords are 128 tiles of 16 halfwords, as much as the largest object (64x64 in 256
// colours) takes.
alignas(4) u16 gGfx[2048];

// An OAM entry is four halfwords: attributes 0 to 2 at entry * 4 + 0..2, and at + 3 one
// rotation/scaling parameter that does not belong to the object in that entry.
volatile u16 *const kOam = reinterpret_cast<volatile u16 *>(MEM_OAM);
// Tile n starts at halfword n * 16 from here, since a tile number counts units of 32 bytes, also
// for objects of 256 colours.
volatile u16 *const kObjVram = reinterpret_cast<volatile u16 *>(MEM_VRAM + 0x10000);

struct ObjFixture {
    // The allocation hint survives a reset; each test starts its searches at tile 0.
    ObjFixture() {
        kiv_ObjInit(gBuffer);
        // The hint counts down by 2 for each tile: 2048 - 2 * tile. So 2048 means tile 0 and 1048
        // means tile 500. Without this line the tile numbers a test expects would depend on the
        // tests run before it.
        __kiv_ObjAllocPrevMatch = 2048;
    }
    ~ObjFixture() { kiv_ObjQuit(); }
};

// The graphics pointer comes last here but first in kiv_ObjCreateEx, so that a test can leave it
// out. The result may also be one of the KIV_OBJ_ERR_ values; a test that goes on to use the
// handle has to know that the call succeeds, or check that it is below 128.
u8 Create(u16 attr0 = 0, u16 attr1 = 0, u16 attr2 = 0, const void *gfx = nullptr) {
    return kiv_ObjCreateEx(gfx, attr0, attr1, attr2);
}

// The list from front to back, as a string of handles ("127 126 125").
struct ListText {
    char text[600];
};
// Returns the text by value, so two lists can be held side by side, as the backup test does with
// the list before and after a restore.
ListText List() {
    ListText out{};
    char *p = out.text;
    for (u8 h = kiv_ObjGetFirst(); h != KIV_OBJ_NONE; h = kiv_ObjGetNext(h)) {
        if (p != out.text) *p++ = ' ';
        // sprintf ends the text each time, so the string is complete whenever the loop stops; an
        // empty list leaves the zeroed buffer, that is "".
        p += sprintf(p, "%u", h);
        // 128 handles need at most 401 characters. A list that loops would go on for ever, so the
        // walk stops once fewer than 8 bytes are left; a step adds at most a blank, three digits
        // and the end mark.
        if (p > out.text + sizeof out.text - 8) break;
    }
    return out;
}
// The strings are wrapped in doctest::String because two plain char pointers would be compared by
// address, and so that a failure prints both lists.
#define CHECK_LIST(expected) CHECK(doctest::String(List().text) == doctest::String(expected))

// Every structural invariant of the module; returns the first one broken, or "".
const char *Invariants() {
    // Static because the caller gets a pointer to it; the next call that finds a fault with
    // numbers in it overwrites the text.
    static char message[96];
    u32 listed[KIV_OBJ_COUNT] = {};
    u32 count = 0;
    u32 prev = KIV_OBJ_NONE;
    // The end words are masked to their low byte, as the bits above it carry no meaning. The Next
    // and Prev fields of a record are used as they are.
    for (u32 h = __kiv_ObjFirst & 0xFF; h != KIV_OBJ_NONE; h = __kiv_ObjInfo[h].Next) {
        // The order of the three conditions matters: the range test must come before listed[h] is
        // touched. A handle seen a second time ends the walk, so a looped list cannot hang the
        // test.
        if (h >= KIV_OBJ_COUNT || listed[h]++ || ++count > KIV_OBJ_COUNT) return "list walks off, loops or repeats";
        if (__kiv_ObjInfo[h].Prev != prev) {
            sprintf(message, "Prev of %lu is %u, not %lu", (unsigned long)h, __kiv_ObjInfo[h].Prev, (unsigned long)prev);
            return message;
        }
        prev = h;
    }
    // For an empty list prev is still KIV_OBJ_NONE, so this also demands that the last handle
    // reads as none when the first one does.
    if ((__kiv_ObjLast & 0xFF) != prev) return "Last is not the end of the list";
    // Each handle is either in the list or on the free stack. With 3 objects made, count is 3 and
    // __kiv_ObjCount has to be 125.
    if (count + __kiv_ObjCount != KIV_OBJ_COUNT) return "free count and list disagree";
    u32 onStack[KIV_OBJ_COUNT] = {};
    // Only the entries below __kiv_ObjCount are free handles; what lies above that in the stack is
    // left over from handles already given out and is not looked at.
    for (u32 i = 0; i < __kiv_ObjCount; ++i) {
        const u32 h = __kiv_ObjStack[i];
        if (h >= KIV_OBJ_COUNT || onStack[h]++ || listed[h]) return "free stack repeats or holds a listed handle";
        if (__kiv_ObjInfo[h].Flags & OBJ_FLAGS_EXISTS) return "a free handle exists";
    }
    u32 users[KIV_OBJ_VRAM_TILES] = {};
    // Counts for each tile how many listed objects start there. The low ten bits of attribute 2
    // are the tile number, and clones share it with their source, so one tile can have several
    // users.
    for (u32 h = 0; h < KIV_OBJ_COUNT; ++h) {
        if (!listed[h]) continue;
        if (!(__kiv_ObjInfo[h].Flags & OBJ_FLAGS_EXISTS)) return "a listed handle does not exist";
        ++users[__kiv_ObjInfo[h].Attr2 & 0x3FF];
    }
    // A run is described only in the map entry of its first tile: the block count in the high
    // byte, the users in the low one. 0x0403 at tile 8 means tiles 8 to 11 with three users, and
    // the entries of tiles 9 to 11 must be 0.
    u32 coveredUntil = 0;
    for (u32 t = 0; t < KIV_OBJ_VRAM_TILES; ++t) {
        const u32 entry = __kiv_ObjAllocMap[t];
        // Compared for every tile, so a run that kept a user after the last delete is found as
        // well as an object whose run was never entered.
        if ((entry & 0xFF) != users[t]) {
            sprintf(message, "tile %lu: map counts %lu users, %lu objects use it", (unsigned long)t,
                    (unsigned long)(entry & 0xFF), (unsigned long)users[t]);
            return message;
        }
        if (entry != 0) {
            // An entry below the end of the run before it would give the same tiles to two runs.
            // After 0x0400 + users at tile 8, coveredUntil is 12, and an entry at tile 11 is an
            // overlap.
            if (t < coveredUntil) return "two runs overlap";
            coveredUntil = t + (entry >> 8);
            if (coveredUntil > KIV_OBJ_VRAM_TILES) return "a run reaches past object video RAM";
        }
    }
    return "";
}
#define CHECK_INVARIANTS() CHECK(doctest::String(Invariants()) == doctest::String(""))

}  // namespace

// ------------------------------------------------------------------ checks

TEST_CASE("every check of the object module" * doctest::test_suite("checks")) {
    ObjFixture fixture;
    // Static, because the rows below hold lambdas without captures, which can name a static
    // variable but not an automatic one. The fixture has just reset the module, so h is 127, and
    // handles 3 and 5 name no object.
    static u8 h;
    h = Create();
    // A row holds a bad call and then the condition, function and message of the check that has to
    // stop it. Rows with two bad arguments pin the order of the checks: kiv_ObjSetBehind(200, 200)
    // reports the equal handles and not the invalid one, and kiv_ObjBackup(gBackup + 1, 1) reports
    // the flags before the alignment.
    static const kivt::CheckCase cases[] = {
        {"init in ROM", [] { kiv_ObjInit(reinterpret_cast<void *>(MEM_ROM0)); }, "ADDR(pBuffer) < MEM_ROM0", "kiv_ObjInit", "pBuffer must not be located in ROM. Store the buffer in EWRAM."},
        {"init null", [] { kiv_ObjInit(nullptr); }, "pBuffer != NULL", "kiv_ObjInit", "pBuffer must not be NULL. It must point to an word aligned buffer of KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY bytes."},
        {"init unaligned", [] { kiv_ObjInit(gBuffer + 2); }, "ADDR_WORDALIGNED(pBuffer)", "kiv_ObjInit", "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
        {"invalid handle", [] { kiv_ObjSetX(128, 0); }, "HANDLE_ISVALID(Handle)", "kiv_ObjSetX", "Invalid Object Handle specified. Handle must not be greater than 127."},
        {"set xy: hand-traced ARM code", [] { kiv_ObjSetXY(3, 1, 1); }, "__kiv_ObjExists(Handle)", "kiv_ObjSetXY", "Object with the specified Handle does not exist.."},
        {"no such object", [] { kiv_ObjGetY(3); }, "__kiv_ObjExists(Handle)", "kiv_ObjGetY", "Object with the specified Handle does not exist.."},
        {"same object behind", [] { kiv_ObjSetBehind(200, 200); }, "Handle != TargetHandle", "kiv_ObjSetBehind", "Cannot change Z-Order of the same object"},
        {"same object before", [] { kiv_ObjSetBefore(h, h); }, "Handle != TargetHandle", "kiv_ObjSetBefore", "Cannot change z-order of the same object"},
        {"behind: handle first", [] { kiv_ObjSetBehind(3, 200); }, "__kiv_ObjExists(Handle)", "kiv_ObjSetBehind", "Object with the specified Handle does not exist.."},
        {"behind: invalid target", [] { kiv_ObjSetBehind(h, 200); }, "HANDLE_ISVALID(TargetHandle)", "kiv_ObjSetBehind", "Invalid Object Handle specified. Handle must not be greater than 127."},
        {"before: missing target", [] { kiv_ObjSetBefore(h, 3); }, "__kiv_ObjExists(TargetHandle)", "kiv_ObjSetBefore", "Object with the specified Handle does not exist.."},
        {"send to back", [] { kiv_ObjSendToBack(130); }, "HANDLE_ISVALID(Handle)", "kiv_ObjSendToBack", "Invalid Object Handle specified. Handle must not be greater than 127."},
        {"bring to front", [] { kiv_ObjBringToFront(5); }, "__kiv_ObjExists(Handle)", "kiv_ObjBringToFront", "Object with the specified Handle does not exist.."},
        {"oam slot", [] { kiv_ObjGetOamSlot(5); }, "__kiv_ObjExists(Handle)", "kiv_ObjGetOamSlot", "Object with the specified Handle does not exist.."},
        {"is clone", [] { kiv_ObjIsClone(255); }, "HANDLE_ISVALID(Handle)", "kiv_ObjIsClone", "Invalid Object Handle specified. Handle must not be greater than 127."},
        {"prio", [] { kiv_ObjSetPrio(h, 4); }, "Prio < 4", "kiv_ObjSetPrio", "Prio must between 0..3"},
        {"palette", [] { kiv_ObjSetPalette(h, 16); }, "PaletteBank <= 15", "kiv_ObjSetPalette", "PaletteBank must not be greater than 15"},
        {"mode", [] { kiv_ObjSetMode(h, 3); }, "Mode <= 2", "kiv_ObjSetMode", "Mode must not be greater than 2"},
        {"hflip", [] { kiv_ObjSetHFlip(h, 2); }, "Value <= 1", "kiv_ObjSetHFlip", "Value must be true or false"},
        {"vflip", [] { kiv_ObjSetVFlip(h, 2); }, "Value <= 1", "kiv_ObjSetVFlip", "Value must be true or false"},
        {"hvflip: hflip first", [] { kiv_ObjSetHVFlip(h, 2, 5); }, "HFlip <= 1", "kiv_ObjSetHVFlip", "HFlip must be true or false."},
        {"hvflip: vflip", [] { kiv_ObjSetHVFlip(h, 1, 5); }, "VFlip <= 1", "kiv_ObjSetHVFlip", "VFlip must be true or false"},
        {"rotscale", [] { kiv_ObjSetRotScale(h, 2); }, "Value < 2", "kiv_ObjSetRotScale", "Value must not be greater than 1."},
        {"select: range first", [] { kiv_ObjSelectRotScale(h, 32); }, "RotNo < 32", "kiv_ObjSelectRotScale", "RotNo must be between 0..31"},
        {"select: rotation off", [] { kiv_ObjSelectRotScale(h, 3); }, "__kiv_ObjIsRotScale(Handle)", "kiv_ObjSelectRotScale", "Handle has no Rotation/Scaling Attribute enabled.You must call kiv_ObjSetRotScale before kiv_ObjSelectRotScale."},
        {"dblsize", [] { kiv_ObjSetDblSize(h, 2); }, "Value <= 1", "kiv_ObjSetDblSize", "Value must be true or false"},
        {"visible", [] { kiv_ObjSetVisible(h, 3); }, "Value <= 1", "kiv_ObjSetVisible", "Value must be true or false"},
        {"getter", [] { kiv_ObjGetRotScale(3); }, "__kiv_ObjExists(Handle)", "kiv_ObjGetRotScale", "Object with the specified Handle does not exist.."},
        {"visible all", [] { kiv_ObjSetVisibleAll(2); }, "Show <= 1", "kiv_ObjSetVisibleAll", "Show must be TRUE or FALSE."},
        {"mosaic h", [] { kiv_ObjSetMosaicSize(16, 0); }, "HSize < 16", "kiv_ObjSetMosaicSize", "HSize must beween 0..15"},
        {"mosaic v", [] { kiv_ObjSetMosaicSize(15, 16); }, "VSize < 16", "kiv_ObjSetMosaicSize", "VSize must beween 0..15"},
        {"gfx null first", [] { kiv_ObjUpdateGfx(h, nullptr); }, "pSrc != NULL", "kiv_ObjUpdateGfx", "pSrc must not be NULL"},
        {"gfx odd", [] { kiv_ObjUpdateGfx(h, reinterpret_cast<u8 *>(gGfx) + 1); }, "ADDR_HALFWORDALIGNED(pSrc)", "kiv_ObjUpdateGfx", "Source address must be halfword aligned, because graphics get copied to vram using 16bit dma transfers."},
        {"uncomp null", [] { kiv_ObjUpdateGfxUnComp(h, nullptr, 0); }, "pSrc != NULL", "kiv_ObjUpdateGfxUnComp", "pSrc must not be NULL"},
        {"uncomp type", [] { kiv_ObjUpdateGfxUnComp(h, gGfx, 5); }, "CompressionType < KIV_COMPRESSION_TYPE_COUNT", "kiv_ObjUpdateGfxUnComp", "CompressionType must be one of the KIV_COMPRESSION_ types (0 to 4)."},
        {"uncomp lz77 for work RAM", [] { kiv_ObjUpdateGfxUnComp(h, gGfx, KIV_COMPRESSION_LZ77_WRAM); }, "CompressionType != KIV_COMPRESSION_LZ77_WRAM", "kiv_ObjUpdateGfxUnComp", "Video RAM takes no byte writes: use KIV_COMPRESSION_LZ77_VRAM for LZ77 data."},
        {"uncomp rl for work RAM", [] { kiv_ObjUpdateGfxUnComp(h, gGfx, KIV_COMPRESSION_RL_WRAM); }, "CompressionType != KIV_COMPRESSION_RL_WRAM", "kiv_ObjUpdateGfxUnComp", "Video RAM takes no byte writes: use KIV_COMPRESSION_RL_VRAM for run-length data."},
        {"gfx slot", [] { kiv_ObjGetGfxSlot(3); }, "__kiv_ObjExists(Handle)", "kiv_ObjGetGfxSlot", "Object with the specified Handle does not exist.."},
        {"size u16", [] { kiv_ObjGetSizeU16(128); }, "HANDLE_ISVALID(Handle)", "kiv_ObjGetSizeU16", "Invalid Object Handle specified. Handle must not be greater than 127."},
        {"backup null first", [] { kiv_ObjBackup(nullptr, 1); }, "pDest != NULL", "kiv_ObjBackup", "pDest must not be NULL."},
        {"backup in ROM", [] { kiv_ObjBackup(reinterpret_cast<void *>(MEM_ROM0), 1); }, "(u32)pDest < MEM_ROM0", "kiv_ObjBackup", "pDest cannot be located in ROM, store it in EWRAM instead."},
        {"backup flags before alignment", [] { kiv_ObjBackup(gBackup + 1, 1); }, "Flags == 0", "kiv_ObjBackup", "Flags must be 0 (zero) at this time."},
        {"backup unaligned", [] { kiv_ObjBackup(gBackup + 1, 0); }, "ADDR_WORDALIGNED(pDest)", "kiv_ObjBackup", "pDest must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
        {"restore null", [] { kiv_ObjRestore(nullptr, 0); }, "pSource != NULL", "kiv_ObjRestore", "pSource must not be NULL."},
        {"restore unaligned", [] { kiv_ObjRestore(gBackup + 2, 0); }, "ADDR_WORDALIGNED(pSource)", "kiv_ObjRestore", "pSource must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
    };
    kivt::ExpectChecks("src/kivObj", cases);
    // The refused calls must have left no trace: a kiv_ObjInit or a list change that went halfway
    // before its check would show here.
    CHECK_INVARIANTS();
}

TEST_CASE("checks of the internal-RAM code: clone and transmit" * doctest::test_suite("checks")) {
    ObjFixture fixture;
    static u8 h;
    h = Create();
    // The last two rows damage the map entry of h first. 0x0400 is a run of four tiles without
    // users, 0x0001 one user of a run without tiles; either one must stop the clone before it adds
    // a user.
    static const kivt::CheckCase cases[] = {
        {"clone of an invalid handle", [] { kiv_ObjClone(128, 0, 0); }, "HANDLE_ISVALID(Handle)", "kiv_ObjClone", "Invalid Object Handle specified. Handle must not be greater than 127."},
        {"clone of a missing object", [] { kiv_ObjClone(5, 0, 0); }, "__kiv_ObjExists(Handle)", "kiv_ObjClone", "Object with the specified Handle does not exist.."},
        {"clone of a run without users", [] { __kiv_ObjAllocMap[kiv_ObjGetGfxSlot(h)] = 0x0400; kiv_ObjClone(h, 0, 0); }, "(__kiv_ObjAllocMap[Slot] & 0x00ff)!=0", "kiv_ObjClone", "Block unused. Allocate first, then realloc!"},
        {"clone of a run without blocks", [] { __kiv_ObjAllocMap[kiv_ObjGetGfxSlot(h)] = 0x0001; kiv_ObjClone(h, 0, 0); }, "(__kiv_ObjAllocMap[Slot] >> 8) != 0", "kiv_ObjClone", "No blocks allocated"},
    };
    kivt::ExpectChecks("src/kivObj.text.iwram", cases);
    // Puts back the true entry of an 8x8 object with 16 colours, one tile and one user, which the
    // rows above have overwritten.
    __kiv_ObjAllocMap[kiv_ObjGetGfxSlot(h)] = 0x0101;
    CHECK(kiv_ObjGetFreeSlots() == 127);  // no clone was made by the failed calls

    // After the quit the record table pointer is null, which is the state the transmit has to
    // recognise.
    kiv_ObjQuit();
    static const kivt::CheckCase transmit[] = {
        {"transmit before init", [] { kiv_ObjTransmit(); }, "__kiv_ObjInfo != NULL", "kiv_ObjTransmit", "KIV Object System not initialized yet. Call kiv_ObjInit before using any object functions."},
    };
    kivt::ExpectChecks("src/kivObj.text.iwram", transmit);
    // Starts the module again, so that the fixture's destructor finds one to quit.
    kiv_ObjInit(gBuffer);
}

// ------------------------------------------------------ state and handles

TEST_CASE("init carves the buffer, resets every record and keeps the banner") {
    // A pattern other than zero shows that init writes each field itself and does not rely on a
    // cleared buffer.
    memset(gBuffer, 0x5A, sizeof gBuffer);
    kiv_ObjInit(gBuffer);
    CHECK(__kiv_KeptString == KIVOBJ_C);
    CHECK(strcmp(__kiv_KeptString, "KIV Library 2.5 Object Module") == 0);
    CHECK(reinterpret_cast<u8 *>(__kiv_ObjInfo) == gBuffer);
    // The offsets follow from the table sizes: 128 records of 16 bytes are 2048, the stack of 128
    // single bytes ends at 2176, and the 1024 halfwords of the map end at 4224.
    CHECK(__kiv_ObjStack == gBuffer + 2048);
    CHECK(reinterpret_cast<u8 *>(__kiv_ObjAllocMap) == gBuffer + 2176);
    CHECK(kiv_ObjGetFreeSlots() == 128);
    CHECK(kiv_ObjGetFirst() == 255);
    CHECK(kiv_ObjGetLast() == 255);
    // The results are gathered in one flag, so a wrong reset gives one failure and not 128.
    bool defaults = true;
    for (u32 h = 0; h < KIV_OBJ_COUNT; ++h) {
        const ObjInfo &r = __kiv_ObjInfo[h];
        // 0x02A1 is the "not drawn" state with Y 161, 0x00F1 is X 241, and 0x0C00 is priority 3
        // with tile 0. The stack holds each handle at its own index, and since handles are taken
        // from the top, 127 is the first one out.
        defaults = defaults && r.Attr0 == 0x02A1 && r.Attr1 == 0x00F1 && r.Attr2 == 0x0C00 && r.Next == 255 &&
                   r.Prev == 255 && r.Flags == 0 && r.pGfx == nullptr && __kiv_ObjStack[h] == h;
    }
    CHECK(defaults);
    bool mapClear = true;
    for (u32 t = 0; t < KIV_OBJ_VRAM_TILES; ++t) mapClear = mapClear && __kiv_ObjAllocMap[t] == 0;
    CHECK(mapClear);
    bool oamHidden = true;
    // Bits 8 and 9 of attribute 0 equal to binary 10 (rotation off, double size set) switch an
    // entry off.
    for (u32 e = 0; e < KIV_OBJ_COUNT; ++e) oamHidden = oamHidden && (kOam[e * 4] & 0x0300) == 0x0200;
    CHECK(oamHidden);

    // Computing only: the tables stay where they are.
    CHECK(kiv_ObjSetupMemory(gBackup, 1) == gBackup + 4224);
    CHECK(reinterpret_cast<u8 *>(__kiv_ObjInfo) == gBuffer);
    CHECK(GetNextWordAlignedMemoryAddr(reinterpret_cast<void *>(0x02000001), 0) == reinterpret_cast<void *>(0x02000004));
    // The size is added first and the sum rounded up: 0x02000004 + 6 is 0x0200000A, and the next
    // word boundary is 0x0200000C. In the line before, 0x02000001 goes up to 0x02000004.
    CHECK(GetNextWordAlignedMemoryAddr(reinterpret_cast<void *>(0x02000004), 6) == reinterpret_cast<void *>(0x0200000C));

    kiv_ObjQuit();
    // The cleared pointers are what tells later calls that the module is not running, as the
    // transmit check relies on.
    CHECK(__kiv_ObjInfo == nullptr);
    CHECK(__kiv_ObjStack == nullptr);
    CHECK(__kiv_ObjAllocMap == nullptr);
}

TEST_CASE("handles come off a stack: 127 first, the one freed last next") {
    ObjFixture fixture;
    CHECK(Create() == 127);
    CHECK(Create() == 126);
    CHECK(Create() == 125);
    // Frees the handle in the middle. It goes on top of the stack, so it comes back before 124,
    // which has not been used yet.
    kiv_ObjDelete(126);
    CHECK(kiv_ObjExists(126) == FALSE);
    CHECK(Create() == 126);
    // No transmit has run since this object was made, so it holds no OAM entry and the answer is
    // 255.
    CHECK(kiv_ObjGetOamSlot(126) == 255);
    CHECK(kiv_ObjExists(200) == FALSE);

    // 128 objects, then the 129th finds no handle and changes nothing.
    while (kiv_ObjGetFreeSlots() > 0) REQUIRE(Create() < 128);
    // A copy of all the tables, records, stack and map together. Comparing it afterwards finds any
    // change, also one that would keep the invariants.
    u8 image[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
    memcpy(image, gBuffer, sizeof image);
    // Only 128 of the 1024 tiles are taken by the 8x8 objects, so the missing handle is the one
    // reason for the refusal. The clone after it needs no tiles and fails for the same reason.
    CHECK(Create() == KIV_OBJ_ERR_NOHANDLE);
    CHECK(kiv_ObjClone(127, 1, 1) == KIV_OBJ_ERR_NOHANDLE);
    CHECK(kiv_ObjGetFreeSlots() == 0);
    CHECK(memcmp(image, gBuffer, sizeof image) == 0);
    CHECK_INVARIANTS();
}

TEST_CASE("deleting a handle that names no object changes nothing") {
    ObjFixture fixture;
    const u8 a = Create();
    const u8 b = Create();
    kiv_ObjDelete(b);
    // Taken after the first, valid delete, so the three calls below have to leave the tables
    // exactly as that delete left them.
    u8 image[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
    memcpy(image, gBuffer, sizeof image);
    // The hint lives outside the buffer and a delete moves it, so it needs its own comparison.
    const u32 hint = __kiv_ObjAllocPrevMatch;
    kiv_ObjDelete(b);    // a second delete
    kiv_ObjDelete(3);    // never created
    kiv_ObjDelete(200);  // no handle at all
    CHECK(memcmp(image, gBuffer, sizeof image) == 0);
    CHECK(__kiv_ObjAllocPrevMatch == hint);
    CHECK(kiv_ObjGetFreeSlots() == 127);
    // Each free handle is handed out once.
    CHECK(Create() == b);
    // If the second delete had pushed b again, this call would return b a second time and two
    // objects would share one record. a is 127 and b is 126, so the next one is 125.
    CHECK(Create() == 125);
    CHECK(kiv_ObjExists(a) == TRUE);
    CHECK_INVARIANTS();
}

TEST_CASE("the z-order list") {
    ObjFixture fixture;
    // New objects join at the back, so the list starts as k, m, n from front to back, with the
    // handles 127, 126 and 125.
    const u8 k = Create(), m = Create(), n = Create();
    char expected[32];
    // Checks both ends and their links through the public calls; the back links in between are
    // left to the invariants.
    auto expect = [&](u8 a, u8 b, u8 c) {
        sprintf(expected, "%u %u %u", a, b, c);
        CHECK_LIST(expected);
        CHECK(kiv_ObjGetFirst() == a);
        CHECK(kiv_ObjGetLast() == c);
        CHECK(kiv_ObjGetPrev(a) == 255);
        CHECK(kiv_ObjGetPrev(c) == b);
        CHECK(kiv_ObjGetNext(c) == 255);
        CHECK_INVARIANTS();
    };
    expect(k, m, n);
    kiv_ObjBringToFront(n);
    expect(n, k, m);
    kiv_ObjSendToBack(n);
    expect(k, m, n);
    // The first argument moves and the second stays: behind means nearer to the back, so k, m, n
    // becomes m, k, n.
    kiv_ObjSetBehind(k, m);
    expect(m, k, n);
    kiv_ObjSetBefore(n, m);
    expect(n, m, k);
    // Already in place: nothing moves.
    kiv_ObjBringToFront(n);
    kiv_ObjSendToBack(k);
    kiv_ObjSetBehind(m, n);
    kiv_ObjSetBefore(m, k);
    expect(n, m, k);
    // Neighbours swap both ways; the ends follow.
    kiv_ObjSetBehind(n, m);
    expect(m, n, k);
    kiv_ObjSetBefore(k, n);
    expect(m, k, n);
    // Moves the front object behind the last one, so both list ends change in one call: m, k, n
    // becomes k, n, m.
    kiv_ObjSetBehind(m, n);
    expect(k, n, m);

    // The three deletes take the middle, the front and then the only remaining object, so each way
    // of closing the gap is used and the last one has to empty both ends.
    kiv_ObjDelete(n);
    sprintf(expected, "%u %u", k, m);
    CHECK_LIST(expected);
    kiv_ObjDelete(k);
    kiv_ObjDelete(m);
    CHECK(kiv_ObjGetFirst() == 255);
    CHECK(kiv_ObjGetLast() == 255);
    CHECK_INVARIANTS();
}

// The list ends are public words of which only the low byte counts: whatever a game
// or a debugger leaves above it changes nothing.
TEST_CASE("the list ends are read by their low byte only") {
    ObjFixture fixture;
    // The low byte is 0, so the OR in dirty() keeps the handle: 0x7F becomes 0xA5A5A57F, and 0xFF
    // for an empty list becomes 0xA5A5A5FF.
    constexpr u32 kAbove = 0xA5A5A500u;
    char expected[32];
    // Called again ahead of each group of calls, since an operation that stores a new end may
    // write the whole word and lose the pattern.
    auto dirty = [] {
        __kiv_ObjFirst |= kAbove;
        __kiv_ObjLast |= kAbove;
    };
    dirty();
    kiv_ObjTransmit();  // an empty list: every entry hidden
    CHECK((kOam[0] & 0x0300) == 0x0200);
    // Attribute 0 differs for each object, so the OAM entries show below which object landed in
    // which entry.
    const u8 a = Create(0x0001), b = Create(0x0002), c = Create(0x0003);
    sprintf(expected, "%u %u %u", a, b, c);
    CHECK_LIST(expected);
    CHECK_INVARIANTS();

    dirty();
    CHECK(kiv_ObjGetFirst() == a);
    CHECK(kiv_ObjGetLast() == c);
    kiv_ObjHideAll();
    CHECK(kiv_ObjIsVisible(c) == FALSE);
    kiv_ObjShowAll();
    kiv_ObjTransmit();  // front to back from the first
    CHECK(kOam[0] == 0x0001);
    // Halfword 8 is attribute 0 of entry 2, so the third object of the list is there.
    CHECK(kOam[8] == 0x0003);

    dirty();
    // The comparison with the end of the list has to use the low byte too. Compared as a whole
    // word, 0xA5A5A57F would not equal handle 127, and the object would be moved though it is in
    // place.
    kiv_ObjBringToFront(a);  // already in place: nothing moves
    kiv_ObjSendToBack(c);
    CHECK_LIST(expected);
    dirty();
    kiv_ObjSetBehind(a, c);  // the front one to the back
    sprintf(expected, "%u %u %u", b, c, a);
    CHECK_LIST(expected);
    dirty();
    // The list is b, c, a at this point; b leaves the front and goes in between the other two,
    // which gives c, b, a.
    kiv_ObjSetBefore(b, a);  // the front one before the back one
    sprintf(expected, "%u %u %u", c, b, a);
    CHECK_LIST(expected);
    CHECK_INVARIANTS();

    dirty();
    kiv_ObjDelete(c);  // the first
    dirty();
    kiv_ObjDelete(a);  // the last
    CHECK(kiv_ObjGetFirst() == b);
    CHECK(kiv_ObjGetLast() == b);
    dirty();
    const u8 d = Create();  // joins behind the last
    sprintf(expected, "%u %u", b, d);
    CHECK_LIST(expected);
    CHECK_INVARIANTS();
}

TEST_CASE("graphics runs: sizes, sharing by clones and freeing with the last user") {
    ObjFixture fixture;
    struct Case {
        u16 attr0, attr1;
        u32 blocks;
    };
    // blocks is the area in 8x8 tiles, doubled for 256 colours. A tall object of size 64 is 32x64,
    // so 4 * 8 * 2 = 64 tiles.
    const Case cases[] = {
        {kSquare, 0, 1},        {kSquare, kSize16, 4},       {kSquare | k256, kSize16, 8}, {kSquare | k256, kSize64, 128},
        {kWide, kSize32, 8},    {kTall | k256, kSize64, 64}, {kTall, 0, 2},               {kWide | k256, kSize16, 8},
    };
    for (const Case &c : cases) {
        INFO("attr0 " << c.attr0 << " attr1 " << c.attr1);
        const u8 h = Create(c.attr0, c.attr1, 0x5000);
        REQUIRE(h < 128);
        const u16 slot = kiv_ObjGetGfxSlot(h);
        // A fresh run has one user: 64 tiles give the entry 0x4001.
        CHECK(__kiv_ObjAllocMap[slot] == ((c.blocks << 8) | 1));
        // The tile count is kept a second time in the flags of the record, so the two copies have
        // to agree.
        CHECK((__kiv_ObjInfo[h].Flags & OBJ_FLAGS_BLOCKCOUNT_MASK) == c.blocks);
        CHECK(kiv_ObjGetSizeU16(h) == c.blocks * 16);
        // The table index is colour mode * 16 + size * 4 + shape. For the tall one of size 64 in
        // 256 colours that is 16 + 12 + 2 = 30, and the value has to be 64 tiles * 16 = 1024
        // halfwords.
        CHECK(kiv_ObjGetSizeU16(h) ==
              KIV_OBJ_SHAPESIZE_TO_HALFWORD[((c.attr0 >> 13) & 1) * 16 + (c.attr1 >> 14) * 4 + (c.attr0 >> 14)]);
        CHECK(kiv_ObjGetAttribute(h, 2) == (0x5000 | slot));  // priority and palette kept, tile index put in
        kiv_ObjDelete(h);
        CHECK(__kiv_ObjAllocMap[slot] == 0);
    }

    const u8 src = Create(kSquare, kSize16, 0, gGfx);
    const u16 slot = kiv_ObjGetGfxSlot(src);
    kiv_ObjSetPalette(src, 7);
    kiv_ObjSetHFlip(src, TRUE);
    // X keeps 9 bits and Y 8 bits: 0x3F0 becomes 0x1F0, and 300 becomes 300 - 256 = 44.
    const u8 c1 = kiv_ObjClone(src, 0x1F0 | 0x200, 300);
    // A clone of a clone shares the run of the first source, so the one map entry now counts three
    // users: 0x0403.
    const u8 c2 = kiv_ObjClone(c1, 17, 5);
    CHECK(__kiv_ObjAllocMap[slot] == 0x0403);
    CHECK(kiv_ObjGetGfxSlot(c2) == slot);
    CHECK(kiv_ObjIsClone(src) == FALSE);
    CHECK(kiv_ObjIsClone(c1) == TRUE);
    CHECK(kiv_ObjIsClone(c2) == TRUE);
    CHECK(kiv_ObjGetX(c1) == 0x1F0);
    CHECK(kiv_ObjGetY(c1) == 44);
    CHECK(kiv_ObjGetPalette(c2) == 7);
    CHECK(kiv_ObjIsHFlip(c2) == TRUE);
    CHECK(kiv_ObjGetLast() == c2);
    CHECK(__kiv_ObjInfo[c2].pGfx == gGfx);
    // The source has not been transmitted yet, so the clone takes over its graphics pointer
    // together with the pending mark.
    CHECK((__kiv_ObjInfo[c2].Flags & OBJ_FLAGS_GFXPENDING) != 0);
    // The source goes first while its clones live on. The run belongs to its users together and
    // not to the object that allocated it, so only the user count drops.
    kiv_ObjDelete(src);
    CHECK(__kiv_ObjAllocMap[slot] == 0x0402);
    kiv_ObjDelete(c2);
    CHECK(__kiv_ObjAllocMap[slot] == 0x0401);
    // A new object must not land on the run that c1 still uses.
    const u8 other = Create(kSquare, kSize16);
    CHECK(kiv_ObjGetGfxSlot(other) != slot);
    kiv_ObjDelete(c1);
    CHECK(__kiv_ObjAllocMap[slot] == 0);
    CHECK_INVARIANTS();
}

TEST_CASE("video RAM is found wherever a free run is, and 200 only when there is none") {
    ObjFixture fixture;
    // Eight 64x64 objects of 256 colours fill object video RAM.
    u8 big[8];
    for (u8 &h : big) h = Create(kSquare | k256, kSize64);
    // 8 * 128 = 1024 tiles, with the runs placed one after the other from tile 0.
    for (u32 i = 0; i < 8; ++i) CHECK(kiv_ObjGetGfxSlot(big[i]) == i * 128);
    u8 image[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
    memcpy(image, gBuffer, sizeof image);
    const u32 hint = __kiv_ObjAllocPrevMatch;
    // 120 handles are still free, so only the video RAM can be the reason. The handle must not be
    // used up by the failed call, which the comparisons below confirm.
    CHECK(Create() == KIV_OBJ_ERR_NOVRAM);
    // The allocator reports failure by a number that is no tile, so a caller has to compare with
    // KIV_OBJ_VRAM_TILES and not with 0; 0 is a valid tile.
    CHECK(kiv_ObjAllocVram(1) >= KIV_OBJ_VRAM_TILES);
    CHECK(kiv_ObjGetFreeSlots() == 120);
    CHECK(memcmp(image, gBuffer, sizeof image) == 0);
    CHECK(__kiv_ObjAllocPrevMatch == hint);

    // Free runs at 128..255 and 640..767; the search starts after the last delete
    // and wraps around to the run below it.
    kiv_ObjDelete(big[1]);
    kiv_ObjDelete(big[5]);
    const u8 a = Create(kSquare | k256, kSize64);
    // The hint names 640 after the last delete. The next search starts behind 767, finds 768 to
    // 1023 taken and goes on from the bottom, where 128 is free.
    CHECK(kiv_ObjGetGfxSlot(a) == 640);
    const u8 b = Create(kSquare | k256, kSize64);
    CHECK(kiv_ObjGetGfxSlot(b) == 128);
    CHECK(Create() == KIV_OBJ_ERR_NOVRAM);

    // Shape 3 is no shape: no run, nothing changes.
    kiv_ObjDelete(b);
    // Tiles 128 to 255 are free at this moment, so the refusal comes from the shape and not from a
    // lack of room.
    CHECK(Create(0xC000, 0) == KIV_OBJ_ERR_NOVRAM);

    // Holes of one tile at 128 and 130 hold no 2-tile object; the allocator does
    // not take the inner tiles of a run for free ones.
    const u8 small[4] = {Create(), Create(), Create(), Create()};
    for (u32 i = 0; i < 4; ++i) REQUIRE(kiv_ObjGetGfxSlot(small[i]) == 128 + i);
    kiv_ObjDelete(small[0]);
    kiv_ObjDelete(small[2]);
    // 132..255: 64 + 32 + 16 + 8 + 4 tiles.
    const u16 fill[][2] = {{kTall | k256, kSize64}, {kSquare | k256, kSize32}, {kTall | k256, kSize32}, {kSquare | k256, kSize16}, {kSquare, kSize16}};
    // Five objects of 124 tiles together close everything from 132 to 255, so the single tiles 128
    // and 130 are the only free ones left.
    for (const auto &f : fill) REQUIRE(Create(f[0], f[1]) < 128);
    // An 8x16 object needs two tiles side by side. Two tiles are free, but 129 lies between them.
    CHECK(Create(kTall, 0) == KIV_OBJ_ERR_NOVRAM);
    const u8 one = Create();
    CHECK(kiv_ObjGetGfxSlot(one) == 128);
    // Frees tile 129 next to the hole at 130, so there is now a run of two, and it starts at 129.
    kiv_ObjDelete(small[1]);
    const u8 two = Create(kTall, 0);
    CHECK(kiv_ObjGetGfxSlot(two) == 129);
    CHECK_INVARIANTS();
}

TEST_CASE("a restored map does not mislead the allocator") {
    ObjFixture fixture;
    const u8 a = Create(kSquare | k256, kSize64);  // tiles 0..127
    // The tables are saved while one run covers tiles 0 to 127. The allocation hint is no part of
    // what the restore brings back.
    kiv_ObjBackup(gBackup, 0);
    kiv_ObjDelete(a);
    const u8 b = Create(kSquare, 0);  // tile 0; the hint now names tile 1
    CHECK(kiv_ObjGetGfxSlot(b) == 0);
    kiv_ObjRestore(gBackup, 0);  // tiles 0..127 in use again, tile 1 inside that run
    // The map entry of tile 1 is 0, since only tile 0 describes the run. A search that began at
    // the hint and trusted that 0 would place the object inside the restored run, so it has to
    // find out that tile 1 is covered and go on to 128.
    const u8 c = Create(kSquare, 0);
    CHECK(kiv_ObjGetGfxSlot(c) == 128);
    CHECK_INVARIANTS();
}

TEST_CASE("a long random sequence keeps every invariant") {
    ObjFixture fixture;
    // A fixed seed gives the same sequence in each run, so the step number in a failure can be
    // reached again.
    srand(1234);
    // The test's own record of the living handles. At the end its length is compared with the free
    // count of the module.
    u8 live[KIV_OBJ_COUNT];
    u32 liveCount = 0;
    const u16 shapes[] = {kSquare, kWide, kTall};
    u32 failures = 0;
    for (u32 step = 0; step < 3000 && failures == 0; ++step) {
        // Of ten values, four create, two clone, two delete and two change the order. When too few
        // objects live for the action drawn, the step may do nothing.
        const u32 action = rand() % 10;
        if (action < 4) {
            // The shape is one of the three valid ones, so a KIV_OBJ_ERR_NOVRAM here does mean
            // that no run was long enough.
            const u8 h = Create(shapes[rand() % 3] | ((rand() & 1) ? k256 : 0), static_cast<u16>((rand() % 4) << 14));
            if (h < 128) live[liveCount++] = h;
            else CHECK((h == KIV_OBJ_ERR_NOHANDLE ? liveCount == 128 : h == KIV_OBJ_ERR_NOVRAM));
        } else if (action < 6 && liveCount > 0) {
            // A clone needs no tiles, so it may fail only when all 128 handles are taken; its
            // error is therefore judged more strictly than that of a create.
            const u8 h = kiv_ObjClone(live[rand() % liveCount], static_cast<u16>(rand()), static_cast<u16>(rand()));
            if (h < 128) live[liveCount++] = h;
            else CHECK(liveCount == 128);
        } else if (action < 8 && liveCount > 0) {
            const u32 i = rand() % liveCount;
            kiv_ObjDelete(live[i]);
            // The last handle fills the gap, which keeps the living ones at 0 to liveCount - 1.
            // Their order in this array has nothing to do with the z-order.
            live[i] = live[--liveCount];
        } else if (liveCount > 1) {
            // Both draws may give the same handle. The two calls with a target are skipped then,
            // because they refuse equal handles.
            const u8 h = live[rand() % liveCount], t = live[rand() % liveCount];
            switch (rand() % 4) {
                case 0: if (h != t) kiv_ObjSetBehind(h, t); break;
                case 1: if (h != t) kiv_ObjSetBefore(h, t); break;
                case 2: kiv_ObjBringToFront(h); break;
                default: kiv_ObjSendToBack(h); break;
            }
        }
        const char *broken = Invariants();
        if (*broken) {
            // Ends the loop through its condition: once the tables are broken, further steps would
            // only report consequences.
            ++failures;
            INFO("step " << step);
            CHECK(doctest::String(broken) == doctest::String(""));
        }
    }
    CHECK(liveCount + kiv_ObjGetFreeSlots() == 128);
}

// --------------------------------------------------------------- attributes

TEST_CASE("attribute setters change their own bits only") {
    ObjFixture fixture;
    // The functions take the handle as an argument, so that each row can be run on an object made
    // for it alone.
    struct Case {
        const char *name;
        void (*set)(u8);
        u16 attr0, attr1, attr2;  // expected, starting from 0x2345 0x0456 0x0000 + tile
    };
    // The start value has rotation on, double size on and group 2 in attribute 1. Switching
    // rotation off takes bit 8 from 0x2345 and leaves 0x2245, and the group bits go from 0x0456,
    // leaving 0x0056. With X 0xFFF8 only the low nine bits are replaced: 0x0400 + 0x1F8 = 0x05F8.
    static const Case cases[] = {
        {"x wraps to 9 bits", [](u8 h) { kiv_ObjSetX(h, 0xFFF8); }, 0x2345, 0x05F8, 0},
        {"y wraps to 8 bits", [](u8 h) { kiv_ObjSetY(h, 300); }, 0x232C, 0x0456, 0},
        {"xy", [](u8 h) { kiv_ObjSetXY(h, 0x1FF, 0x1FF); }, 0x23FF, 0x05FF, 0},
        {"prio", [](u8 h) { kiv_ObjSetPrio(h, 3); }, 0x2345, 0x0456, 0x0C00},
        {"palette", [](u8 h) { kiv_ObjSetPalette(h, 15); }, 0x2345, 0x0456, 0xF000},
        {"mode 2", [](u8 h) { kiv_ObjSetMode(h, 2); }, 0x2B45, 0x0456, 0},
        {"hflip", [](u8 h) { kiv_ObjSetHFlip(h, TRUE); }, 0x2345, 0x1456, 0},
        {"vflip", [](u8 h) { kiv_ObjSetVFlip(h, TRUE); }, 0x2345, 0x2456, 0},
        {"hvflip", [](u8 h) { kiv_ObjSetHVFlip(h, TRUE, FALSE); }, 0x2345, 0x1456, 0},
        {"mosaic", [](u8 h) { kiv_ObjSetMosaic(h, TRUE); }, 0x3345, 0x0456, 0},
        {"rotscale on", [](u8 h) { kiv_ObjSetRotScale(h, TRUE); }, 0x2345, 0x0456, 0},
        {"rotscale off clears group and flips", [](u8 h) { kiv_ObjSetRotScale(h, FALSE); }, 0x2245, 0x0056, 0},
        {"double size on turns rotation on", [](u8 h) { kiv_ObjSetDblSize(h, TRUE); }, 0x2345, 0x0456, 0},
        {"double size off", [](u8 h) { kiv_ObjSetDblSize(h, FALSE); }, 0x2145, 0x0456, 0},
        {"visible does not touch attributes", [](u8 h) { kiv_ObjSetVisible(h, FALSE); }, 0x2345, 0x0456, 0},
    };
    for (const Case &c : cases) {
        INFO("case: " << doctest::String(c.name));
        const u8 h = Create(0x2345, 0x0456, 0);  // 256 colours, 8x8, Y 0x45, X 0x56, bit 8 and 9 set
        const u16 tile = kiv_ObjGetGfxSlot(h);
        c.set(h);
        CHECK(kiv_ObjGetAttribute(h, 0) == c.attr0);
        CHECK(kiv_ObjGetAttribute(h, 1) == c.attr1);
        // The tile number was put in by the create and must survive each setter, so it is added to
        // the expected value and not written into the table.
        CHECK(kiv_ObjGetAttribute(h, 2) == (c.attr2 | tile));
        kiv_ObjDelete(h);
    }
}

TEST_CASE("attribute getters and the rotation/scaling group") {
    ObjFixture fixture;
    const u8 h = Create(kWide, kSize32 | 0x1000, 0x0000);  // 32x16, horizontal flip set
    CHECK(kiv_ObjGetWidth(h) == 32);
    CHECK(kiv_ObjGetHeight(h) == 16);
    CHECK(kiv_ObjGetShape(h) == 1);
    CHECK(kiv_ObjGetSize(h) == 2);
    CHECK(kiv_ObjGetColorMode(h) == 0);
    // The flip bits lie inside the field of the group number, so that number means something only
    // while rotation is on; 255 says there is none.
    CHECK(kiv_ObjGetRotScale(h) == 255);  // a flip bit is no group
    kiv_ObjSetX(h, 0xFFF8);
    // 0xFFF8 is -8 as a signed value; in nine bits that is 512 - 8 = 504, which puts the object
    // partly past the left edge of the screen.
    CHECK(kiv_ObjGetX(h) == 504);
    kiv_ObjSetPrio(h, 2);
    kiv_ObjSetPalette(h, 9);
    kiv_ObjSetMode(h, 1);
    CHECK(kiv_ObjGetPrio(h) == 2);
    CHECK(kiv_ObjGetPalette(h) == 9);
    CHECK(kiv_ObjGetMode(h) == 1);
    kiv_ObjSetMosaic(h, TRUE);
    kiv_ObjSetVFlip(h, TRUE);
    CHECK(kiv_ObjIsMosaic(h) == TRUE);
    CHECK(kiv_ObjIsHFlip(h) == TRUE);
    CHECK(kiv_ObjIsVFlip(h) == TRUE);

    kiv_ObjSetRotScale(h, TRUE);
    // Group 5 is written over the bits that held the two flips. That is why the flips do not come
    // back when rotation is switched off below.
    kiv_ObjSelectRotScale(h, 5);
    CHECK(kiv_ObjIsRotScale(h) == TRUE);
    CHECK(kiv_ObjGetRotScale(h) == 5);
    kiv_ObjSetRotScale(h, FALSE);
    CHECK(kiv_ObjGetRotScale(h) == 255);
    CHECK(kiv_ObjIsHFlip(h) == FALSE);
    CHECK(kiv_ObjIsVFlip(h) == FALSE);

    kiv_ObjSetDblSize(h, TRUE);
    CHECK(kiv_ObjIsRotScale(h) == TRUE);
    // Double size off leaves rotation on: the two bits are not undone together, even though
    // switching double size on had set both.
    kiv_ObjSetDblSize(h, FALSE);
    CHECK(kiv_ObjIsRotScale(h) == TRUE);
    kiv_ObjSetDblSize(h, TRUE);
    kiv_ObjSetRotScale(h, FALSE);
    // Rotation was switched off while double size was on. The remaining bit alone means "not
    // drawn", so an object treated this way disappears from the screen.
    CHECK((kiv_ObjGetAttribute(h, 0) & 0x0300) == 0x0200);  // the hardware's "not drawn"

    const u8 odd = Create(0xC000, 0);  // shape 3
    (void)odd;
    // No object with shape 3 can be created, so the shape bits of a living record are set by hand
    // to reach that column of the tables.
    __kiv_ObjInfo[h].Attr0 |= 0xC000;
    CHECK(kiv_ObjGetWidth(h) == 0);
    CHECK(kiv_ObjGetHeight(h) == 0);

    // Width and height tables against shape and size.
    const u32 widths[4][3] = {{8, 16, 8}, {16, 32, 8}, {32, 32, 16}, {64, 64, 32}};
    // Rows are sizes and columns are shapes, as in the module's tables, whose rows have a fourth
    // column for shape 3: size 2 and shape 1 is index 9, 32x16.
    const u32 heights[4][3] = {{8, 8, 16}, {16, 8, 32}, {32, 16, 32}, {64, 32, 64}};
    for (u32 size = 0; size < 4; ++size)
        for (u32 shape = 0; shape < 3; ++shape) {
            CHECK(KIV_OBJ_SHAPESIZE_TO_WIDTH[size * 4 + shape] == widths[size][shape]);
            CHECK(KIV_OBJ_SHAPESIZE_TO_HEIGHT[size * 4 + shape] == heights[size][shape]);
        }
}

TEST_CASE("visibility of all objects walks the list") {
    ObjFixture fixture;
    kiv_ObjHideAll();  // empty list: nothing to do
    const u8 a = Create(), b = Create(), c = Create();
    const u16 attr0 = kiv_ObjGetAttribute(b, 0);
    kiv_ObjHideAll();
    CHECK(kiv_ObjIsVisible(a) == FALSE);
    CHECK(kiv_ObjIsVisible(b) == FALSE);
    CHECK(kiv_ObjIsVisible(c) == FALSE);
    // Hiding is a flag in the record. Attribute 0 stays as it was, so showing the object again
    // needs no saved copy of it.
    CHECK(kiv_ObjGetAttribute(b, 0) == attr0);
    kiv_ObjSetVisibleAll(TRUE);
    CHECK(kiv_ObjIsVisible(c) == TRUE);
    kiv_ObjSetVisibleAll(FALSE);
    kiv_ObjShowAll();
    CHECK(kiv_ObjIsVisible(a) == TRUE);
    CHECK(kiv_ObjIsVisible(c) == TRUE);
    // The clone is made while a is visible and then has a flag of its own: the two share graphics,
    // not visibility.
    const u8 clone = kiv_ObjClone(a, 0, 0);
    kiv_ObjSetVisible(a, FALSE);
    CHECK(kiv_ObjIsVisible(clone) == TRUE);
}

// The register cannot be read back (the console answers with open bus); the
// screen scenario compares its latched value through the runner.
TEST_CASE("the object mosaic half is kept for the background module") {
    kiv_ObjSetMosaicSize(3, 4);
    // The horizontal size is in the low byte and the vertical one in the high byte, so 3 and 4
    // give 0x0403.
    CHECK(__kiv_ObjMosaicSize == 0x0403);
    kiv_ObjSetMosaicSize(15, 0);
    CHECK(__kiv_ObjMosaicSize == 0x000F);
    // Leaves the mosaic sizes at zero for the tests that follow.
    kiv_ObjSetMosaicSize(0, 0);
}

// ----------------------------------------------------- graphics and backup

namespace {

// Neighbouring halfwords differ by 3, so a copy that starts at a wrong place does not match, and
// each test takes another seed so that tiles left by an earlier one do not pass for its own.
void FillGfx(u16 seed) {
    for (u32 i = 0; i < sizeof gGfx / 2; ++i) gGfx[i] = static_cast<u16>(seed + i * 3);
}

bool VramHolds(u16 tile, const u16 *data, u32 halfwords) {
    for (u32 i = 0; i < halfwords; ++i)
        if (kObjVram[tile * 16 + i] != data[i]) return false;
    return true;
}

}  // namespace

TEST_CASE("graphics are uploaded by the transmit, once, into the shared run") {
    ObjFixture fixture;
    FillGfx(0x1000);
    // Object video RAM is cleared first. Without that, the zero checks for "not copied yet" and
    // "not past the run" would depend on what earlier tests left there.
    kiv_DmaSet16(const_cast<u16 *>(kObjVram), 0, 0x4000);
    const u8 h = Create(kSquare, kSize16, 0, gGfx);  // 4 tiles, 64 halfwords
    const u16 tile = kiv_ObjGetGfxSlot(h);
    CHECK(kObjVram[tile * 16] == 0);  // nothing copied at create
    CHECK((__kiv_ObjInfo[h].Flags & OBJ_FLAGS_GFXPENDING) != 0);
    kiv_ObjTransmit();
    CHECK(VramHolds(tile, gGfx, 64));
    CHECK(kObjVram[tile * 16 + 64] == 0);  // not a halfword past the run
    CHECK((__kiv_ObjInfo[h].Flags & OBJ_FLAGS_GFXPENDING) == 0);

    // A clone marked for upload changes the graphics its source shows too.
    const u8 clone = kiv_ObjClone(h, 0, 0);
    kiv_ObjUpdateGfx(clone, gGfx + 64);
    CHECK(VramHolds(tile, gGfx, 64));  // deferred: video RAM unchanged yet
    // The mark is set on the clone alone, although both objects show the run. One copy is enough,
    // as there is only one set of tiles.
    CHECK((__kiv_ObjInfo[h].Flags & OBJ_FLAGS_GFXPENDING) == 0);
    kiv_ObjTransmit();
    CHECK(VramHolds(tile, gGfx + 64, 64));
    CHECK((__kiv_ObjInfo[clone].Flags & OBJ_FLAGS_GFXPENDING) == 0);

    // Hidden objects get their graphics too.
    kiv_ObjSetVisible(h, FALSE);
    // The offset of 128 halfwords picks a third stretch of the data, so a transmit that skipped
    // hidden objects would still show the second one.
    kiv_ObjUpdateGfx(h, gGfx + 128);
    kiv_ObjTransmit();
    CHECK(VramHolds(tile, gGfx + 128, 64));
}

TEST_CASE("decompression goes straight into the run and leaves a pending upload pending") {
    ObjFixture fixture;
    // A run-length block: header (type 3, 32 bytes), one run of 32 bytes of 0x77.
    alignas(4) static const u8 rl[] = {0x30, 32, 0, 0, 0x80 | (32 - 3), 0x77, 0, 0};
    // The length byte of the run above holds the length less 3 with bit 7 set: 32 - 3 = 29 gives
    // 0x9D.
    FillGfx(0x2000);
    const u8 h = Create(kSquare, 0, 0, gGfx);
    const u16 tile = kiv_ObjGetGfxSlot(h);
    kiv_ObjUpdateGfxUnComp(h, rl, KIV_COMPRESSION_RL_VRAM);
    // The first and the last halfword of the tile are looked at: 32 bytes are 16 halfwords, each
    // made of two bytes 0x77.
    CHECK(kObjVram[tile * 16] == 0x7777);
    CHECK(kObjVram[tile * 16 + 15] == 0x7777);
    CHECK((__kiv_ObjInfo[h].Flags & OBJ_FLAGS_GFXPENDING) != 0);
    CHECK(__kiv_ObjInfo[h].pGfx == gGfx);
    kiv_ObjTransmit();
    // The upload that was pending all along now replaces the decompressed tile. To keep
    // decompressed graphics, an object must have no upload waiting.
    CHECK(VramHolds(tile, gGfx, 16));
}

TEST_CASE("backup and restore bring back objects, list, free handles and pending flags") {
    ObjFixture fixture;
    FillGfx(0x3000);
    const u8 a = Create(kSquare, 0, 0, gGfx);
    const u8 b = Create(kWide, kSize16);
    const u8 c = kiv_ObjClone(a, 10, 20);
    kiv_ObjBringToFront(b);
    kiv_ObjTransmit();            // a's graphics uploaded: no longer pending
    // b was created without graphics. Its mark is set after the transmit, so at backup time b is
    // pending while a and c are not, and the restore has to bring back that difference.
    kiv_ObjUpdateGfx(b, gGfx);    // b pending at backup time
    const ListText before = List();
    memset(gBackup, 0xEE, sizeof gBackup);
    kiv_ObjBackup(gBackup, 0);
    CHECK(gBackup[4224] == b);
    // The three bytes after the tables are the first handle, the last handle and the number of
    // free ones. b was brought to the front, c is at the back, and 128 - 3 = 125 are free.
    CHECK(gBackup[4225] == c);
    CHECK(gBackup[4226] == 125);
    CHECK(memcmp(gBackup, gBuffer, 4224) == 0);

    for (const u8 flags : {0, 1}) {
        INFO("flags " << flags);
        kiv_ObjDelete(a);
        kiv_ObjDelete(b);
        kiv_ObjDelete(c);
        // Takes a handle that the backup holds for one of the three objects, so the restore has to
        // replace a living object and not only fill free records.
        const u8 d = Create();
        (void)d;
        kiv_ObjRestore(gBackup, flags);
        CHECK(doctest::String(List().text) == doctest::String(before.text));
        CHECK(kiv_ObjGetFreeSlots() == 125);
        CHECK(kiv_ObjExists(124) == FALSE);
        // One tile with two users, a and its clone.
        CHECK(__kiv_ObjAllocMap[kiv_ObjGetGfxSlot(a)] == 0x0102);
        CHECK((__kiv_ObjInfo[b].Flags & OBJ_FLAGS_GFXPENDING) != 0);
        // With flag 1 every object with a graphics source is uploaded again.
        CHECK(((__kiv_ObjInfo[a].Flags & OBJ_FLAGS_GFXPENDING) != 0) == (flags == 1));
        CHECK(((__kiv_ObjInfo[c].Flags & OBJ_FLAGS_GFXPENDING) != 0) == (flags == 1));
        CHECK_INVARIANTS();
        // The free stack is restored along with the count, so the next handle is the one that
        // would have come after the backup.
        CHECK(Create() == 124);  // the handle that was next at backup time
        // Removes the object again, so that the second round starts from the state just restored.
        kiv_ObjDelete(124);
    }
}

TEST_CASE("a restore with flag 1 leaves objects without a graphics source as they are") {
    ObjFixture fixture;
    // Graphics that came by decompression only: no source to upload again.
    alignas(4) static const u8 rl[] = {0x30, 32, 0, 0, 0x80 | (32 - 3), 0x5A, 0, 0};
    const u8 h = Create(kSquare);
    kiv_ObjUpdateGfxUnComp(h, rl, KIV_COMPRESSION_RL_VRAM);
    const u16 tile = kiv_ObjGetGfxSlot(h);
    kiv_ObjBackup(gBackup, 0);
    kiv_ObjRestore(gBackup, 1);
    // Its source pointer is null. Marking it anyway would make the transmit upload from no source,
    // over tiles that exist only in video RAM.
    CHECK((__kiv_ObjInfo[h].Flags & OBJ_FLAGS_GFXPENDING) == 0);
    kiv_ObjTransmit();
    CHECK(kObjVram[tile * 16] == 0x5A5A);
    CHECK(kObjVram[tile * 16 + 15] == 0x5A5A);
}

TEST_CASE("in the bitmap modes objects get tiles from 512 on, the only ones those modes draw") {
    ObjFixture fixture;
    // Kept so that the display register can be put back at the end; the module reads the video
    // mode from it when it looks for tiles.
    const u16 dispcnt = KIV_REG_DISPCNT;
    // A 32 x 32 object (16 tiles) made in a tile mode at tile 500 reaches over 512.
    KIV_REG_DISPCNT = 0;
    // 2048 - 1000 = 1048 makes the search begin at tile 500, so the 16 tiles reach from 500 to 515
    // and cross the border at 512.
    __kiv_ObjAllocPrevMatch = 2048 - 2 * 500;
    const u8 across = Create(kSquare, kSize32);
    REQUIRE(kiv_ObjGetGfxSlot(across) == 500);
    for (const u16 mode : {3, 4, 5}) {
        INFO("mode " << mode);
        KIV_REG_DISPCNT = mode;
        __kiv_ObjAllocPrevMatch = 2048;  // the search would start at tile 0
        // The run that blocks 512 to 515 has its map entry at tile 500, below the border. A search
        // that only read entries from 512 on would take these tiles for free.
        CHECK(kiv_ObjAllocVram(4) == 516);
        const u8 h = Create(kSquare, kSize16);
        // The same tile as from kiv_ObjAllocVram just before: that call finds a run but does not
        // enter it in the map, which is left to the create.
        CHECK(kiv_ObjGetGfxSlot(h) == 516);
        kiv_ObjDelete(h);
    }
    kiv_ObjDelete(across);
    KIV_REG_DISPCNT = 4;
    __kiv_ObjAllocPrevMatch = 2048;
    const u8 first = Create(k256 | kSquare, kSize64);  // 128 tiles
    CHECK(kiv_ObjGetGfxSlot(first) == 512);
    // Together with the one at 512 these make four objects of 128 tiles, which fill the upper
    // half.
    for (u16 tile : {640, 768, 896}) {
        const u8 h = Create(k256 | kSquare, kSize64);
        CHECK(kiv_ObjGetGfxSlot(h) == tile);
    }
    // The 512 tiles above are taken; the 512 below are the bitmap's.
    CHECK(kiv_ObjAllocVram(1) >= KIV_OBJ_VRAM_TILES);
    CHECK(Create(kSquare) == KIV_OBJ_ERR_NOVRAM);
    KIV_REG_DISPCNT = 0;
    // Back in a tile mode the lower half may be used again, and its first tile is free.
    CHECK(kiv_ObjGetGfxSlot(Create(kSquare)) == 0);
    CHECK_INVARIANTS();
    KIV_REG_DISPCNT = dispcnt;
}

// ------------------------------------------------------------ copy to OAM

TEST_CASE("the transmit writes the list into OAM front to back and hides the rest") {
    ObjFixture fixture;
    // Each entry is made to look shown, so an entry found hidden later was hidden by this
    // transmit.
    for (u32 e = 0; e < KIV_OBJ_COUNT; ++e) kOam[e * 4] = 0x0011;  // every entry shown before
    // The attributes of the three objects differ, so an entry tells which object it came from. The
    // variable names give the intended order: front, back, hidden.
    const u8 back = Create(0x0010, 0x0020, 0x0400);
    const u8 hidden = Create(0x0030, 0x0040, 0x0800);
    const u8 front = Create(0x0050, 0x0060, 0x0C00);
    kiv_ObjBringToFront(front);
    kiv_ObjSetVisible(hidden, FALSE);
    kiv_ObjTransmit();
    CHECK(kOam[0] == 0x0050);
    CHECK(kOam[1] == 0x0060);
    CHECK(kOam[2] == (0x0C00 | kiv_ObjGetGfxSlot(front)));
    CHECK(kOam[4] == 0x0010);
    CHECK(kOam[5] == 0x0020);
    CHECK(kOam[6] == (0x0400 | kiv_ObjGetGfxSlot(back)));
    CHECK(kiv_ObjGetOamSlot(front) == 0);
    // The hidden object takes no entry and leaves no gap; entry numbers count shown objects only.
    CHECK(kiv_ObjGetOamSlot(back) == 1);
    CHECK(kiv_ObjGetOamSlot(hidden) == 255);
    bool restHidden = true;
    for (u32 e = 2; e < KIV_OBJ_COUNT; ++e) restHidden = restHidden && (kOam[e * 4] & 0x0300) == 0x0200;
    CHECK(restHidden);

    // Shown again: it takes its place in the order, the objects behind move up.
    kiv_ObjSetVisible(hidden, TRUE);
    kiv_ObjSetXY(back, 7, 9);
    kiv_ObjTransmit();
    CHECK(kiv_ObjGetOamSlot(front) == 0);
    CHECK(kiv_ObjGetOamSlot(back) == 1);
    CHECK(kiv_ObjGetOamSlot(hidden) == 2);
    // Attribute 0 holds Y and attribute 1 holds X, the reverse of the argument order of
    // kiv_ObjSetXY(back, 7, 9).
    CHECK(kOam[4] == 0x0009);
    CHECK(kOam[5] == 0x0007);
    CHECK(kOam[8] == 0x0030);
    CHECK((kOam[12] & 0x0300) == 0x0200);

    // All 128 in use: the last entry holds the back-most object.
    kiv_ObjReset(gBuffer);
    // Attribute 0 is the creation number. New objects join at the back, so the list order and the
    // entry numbers have to run from 0 to 127 along with it.
    for (u32 i = 0; i < KIV_OBJ_COUNT; ++i) REQUIRE(Create(static_cast<u16>(i), 0, 0) < 128);
    kiv_ObjTransmit();
    CHECK(kOam[127 * 4] == 127);
    CHECK(kiv_ObjGetOamSlot(kiv_ObjGetLast()) == 127);
}

TEST_CASE("the transmit writes the rotation/scaling groups when that module runs") {
    ObjFixture fixture;
    alignas(4) static u8 rotBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];
    kiv_ObjRotScaleInit(rotBuffer);
    const u8 r0 = kiv_ObjRotScaleCreate(0, 256, 512);
    // Angle 0 with the factors 256 and 512 gives pa = 256 and pd = 512, and pb and pc are 0
    // without a rotation.
    kiv_ObjRotScaleUpdate(r0, 0, 256, 512);
    // From here the groups are used as one row of halfwords, four to a group, so parameter k of
    // group g is params[g * 4 + k].
    s16 *params = &__kivObjRotScaleAttributes[0].pa;
    // The values start below zero (group 1 begins at 16 - 300 = -284) and differ within and
    // between groups, so a lost sign or a swapped place shows.
    for (u32 g = 1; g < OBJ_ROTSCALE_COUNT; ++g)
        for (u32 k = 0; k < 4; ++k) params[g * 4 + k] = static_cast<s16>(g * 16 + k - 300);
    const u8 h = Create(0x0005, 0x0006, 0);
    kiv_ObjTransmit();
    CHECK(kOam[3] == 256);   // pa of group 0 in entry 0
    CHECK(kOam[7] == 0);     // pb
    CHECK(kOam[11] == 0);    // pc
    CHECK(kOam[15] == 512);  // pd
    bool groups = true;
    for (u32 g = 1; g < OBJ_ROTSCALE_COUNT; ++g)
        for (u32 k = 0; k < 4; ++k) groups = groups && static_cast<s16>(kOam[(g * 4 + k) * 4 + 3]) == static_cast<s16>(g * 16 + k - 300);
    CHECK(groups);
    // The parameters did not overwrite the object's attributes.
    CHECK(kOam[0] == 0x0005);
    CHECK(kOam[1] == 0x0006);
    CHECK(kOam[2] == kiv_ObjGetGfxSlot(h));
    // Stops the groups, so that the transmits of later tests leave the fourth halfwords alone
    // unless they start the module themselves.
    kiv_ObjRotScaleQuit();
}

namespace {

// OAM filled with values no transmit writes, so that every halfword it leaves alone shows.
u16 OamBefore(u32 index) { return static_cast<u16>(0xA000 + index); }
void FillOam() {
    for (u32 i = 0; i < KIV_OBJ_COUNT * 4; ++i) kOam[i] = OamBefore(i);
}

// The first difference between OAM and what the transmit owes it: the shown objects of
// the list front to back, each recording its entry, the disable bit in attribute 0
// of every entry left over (its other attributes untouched), and in each entry's
// fourth halfword the group parameter, or the old value without groups.
const char *OamMismatch(const s16 *params) {
    static char message[96];
    u32 entry = 0;
    for (u32 h = __kiv_ObjFirst & 0xFF; h != KIV_OBJ_NONE; h = __kiv_ObjInfo[h].Next) {
        const ObjInfo &r = __kiv_ObjInfo[h];
        if (!(r.Flags & OBJ_FLAGS_VISIBLE)) {
            // A hidden object must have lost the entry it may have held after an earlier transmit.
            if (kiv_ObjGetOamSlot(static_cast<u8>(h)) != 255) return "a hidden object holds an entry";
            continue;
        }
        // entry counts only shown objects. With the second of three hidden, the first must be in
        // entry 0 and the third in entry 1, and each record must name that same entry.
        if (kOam[entry * 4] != r.Attr0 || kOam[entry * 4 + 1] != r.Attr1 || kOam[entry * 4 + 2] != r.Attr2 ||
            kiv_ObjGetOamSlot(static_cast<u8>(h)) != entry) {
            sprintf(message, "entry %lu is not object %lu", (unsigned long)entry, (unsigned long)h);
            return message;
        }
        ++entry;
    }
    for (u32 e = 0; e < KIV_OBJ_COUNT; ++e) {
        // The parameters are spread over all 128 entries, whether or not an object uses the entry,
        // so this check covers the used entries too.
        const u16 param = params ? static_cast<u16>(params[e]) : OamBefore(e * 4 + 3);
        const bool left = e >= entry;
        // Attribute 0 is compared as a whole: it must be exactly 0x0200, so the old value is
        // replaced and not just given the disable bit. Attributes 1 and 2 must still hold the old
        // values.
        if (kOam[e * 4 + 3] != param || (left && (kOam[e * 4] != 0x0200 /* disabled */ || kOam[e * 4 + 1] != OamBefore(e * 4 + 1) ||
                                                  kOam[e * 4 + 2] != OamBefore(e * 4 + 2)))) {
            sprintf(message, "entry %lu (%s)", (unsigned long)e, left ? "left over" : "parameter");
            return message;
        }
    }
    return "";
}

}  // namespace

TEST_CASE("the transmit copies lists of every length, with and without groups") {
    alignas(4) static u8 rotBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];
    for (const bool withGroups : {false, true}) {
        // Short lists of each length up to 9, and lengths around the half and the full table, so
        // that a copy working in groups of entries meets its remainders and both ends.
        for (const u32 count : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 63u, 64u, 65u, 66u, 126u, 127u, 128u}) {
            for (const bool oneHidden : {false, true}) {
                CAPTURE(withGroups);
                CAPTURE(count);
                CAPTURE(oneHidden);
                // Built inside the innermost combination, so each one starts with an empty list
                // and the allocation hint at tile 0.
                ObjFixture fixture;
                const s16 *params = nullptr;
                if (withGroups) {
                    kiv_ObjRotScaleInit(rotBuffer);
                    s16 *p = &__kivObjRotScaleAttributes[0].pa;
                    for (u32 k = 0; k < KIV_OBJ_COUNT; ++k) p[k] = static_cast<s16>(0x5000 + 3 * k);
                    params = p;
                }
                for (u32 i = 0; i < count; ++i)
                    REQUIRE(Create(static_cast<u16>(i), static_cast<u16>(2 * i), static_cast<u16>((i & 3) << 10)) < 128);
                if (oneHidden && count > 0) {
                    u8 middle = kiv_ObjGetFirst();
                    // Walks count / 2 steps from the front: with 5 objects it stops at the third.
                    // With one object that object itself is hidden, and the transmit has a list
                    // but nothing to show.
                    for (u32 i = 0; i < count / 2; ++i) middle = kiv_ObjGetNext(middle);
                    kiv_ObjSetVisible(middle, FALSE);
                }
                // The first copy gives every object an entry, the second finds them in it.
                for (u32 frame = 0; frame < 2; ++frame) {
                    CAPTURE(frame);
                    // Moves each object before both copies, so a second transmit that kept old
                    // attributes would not match the records.
                    for (u8 h = kiv_ObjGetFirst(); h != KIV_OBJ_NONE; h = kiv_ObjGetNext(h))
                        kiv_ObjSetXY(h, static_cast<u16>(kiv_ObjGetX(h) + 1), static_cast<u16>(kiv_ObjGetY(h) + frame));
                    // OAM is filled again for each frame; otherwise the second check could pass on
                    // what the first transmit wrote.
                    FillOam();
                    kiv_ObjTransmit();
                    CHECK(doctest::String(OamMismatch(params)) == doctest::String(""));
                }
                if (withGroups) kiv_ObjRotScaleQuit();
            }
        }
    }
}
