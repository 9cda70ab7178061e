// Modules used before their init (or after their quit): every function that needs
// the module's state stops at once and names the init to call. Once started, the
// functions make their own checks as before.
#include "doctest_console.h"
#include "kivtest.h"

// The window and effects inits take no buffer, so these two modules mark their started state with
// a flag instead of a pointer. The check texts in kWinStarted and kFxStarted name these flags.
extern "C" u8 kivWinDebugInited;
extern "C" u8 kivFxDebugInited;

namespace {

// Working memory that the caller hands to each init, sized by the library's own constants and
// aligned to a word. It has static storage, so it outlives the helper that passes it to the inits.
alignas(4) u8 gObjBuffer[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
alignas(4) u8 gRotBuffer[KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY];
alignas(4) u8 gTileBuffer[KIV_SUBSYSTEM_TILE_REQUIREDMEMORY];
alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
alignas(4) u8 gTextBuffer[KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY];
// A single non-null address for graphics, tile images and backup memory in the rows below. Those
// calls are expected to stop at the started check, so its contents do not matter.
alignas(4) u8 gImage[KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY];
u16 gEntry;
// Four zero entries, used by the create calls for both maps and background text.
const u16 gMapData[4] = {};

// Joins adjacent string literals, so the arguments must be literals and not variables. With
// "Tile", "kiv_TileInit" and "tile" it gives "KIV Tile System not initialized yet. Call
// kiv_TileInit before using any tile functions."
#define NOT_STARTED(system, init, functions) \
    "KIV " system " System not initialized yet. Call " init " before using any " functions " functions."

const char *const kObj = NOT_STARTED("Object", "kiv_ObjInit", "object");
const char *const kRot = NOT_STARTED("Rotation/Scaling", "kiv_ObjRotScaleInit", "rotation/scaling");
const char *const kTile = NOT_STARTED("Tile", "kiv_TileInit", "tile");
const char *const kMap = NOT_STARTED("Map", "kiv_MapInit", "map");
const char *const kText = NOT_STARTED("Background Text", "kiv_BgTextInit", "background text");
const char *const kWin = NOT_STARTED("Window", "kiv_WinInit", "window");
const char *const kFx = NOT_STARTED("Special Effects", "kiv_FxInit", "special effects");

// The conditions as text, the way a failed check reports them; nothing here evaluates them.
// Renaming a module's state variable or respacing its check means changing the string too.
const char *const kObjStarted = "__kiv_ObjInfo != NULL";
const char *const kRotStarted = "__kiv_ObjRotScaleRefCnt != NULL";
const char *const kTileStarted = "__kiv_TileSystemInfo != NULL";
const char *const kMapStarted = "__kiv_MapScrollInfo != NULL";
const char *const kTextStarted = "__kiv_pBgTextInfo != NULL";
// Compared with TRUE rather than NULL, because the state behind these two checks is a flag.
const char *const kWinStarted = "kivWinDebugInited == TRUE";
const char *const kFxStarted = "kivFxDebugInited == TRUE";

// Each module started and quit again: the state after a quit is the state before
// the first init.
void StartAndQuitAll() {
    // Each quit follows its own init directly, because a quit without an init trips the very check
    // under test. Two tests also call this helper at their end with modules still running, so an
    // init on top of a running module has to be accepted.
    kiv_ObjInit(gObjBuffer);
    kiv_ObjQuit();
    kiv_ObjRotScaleInit(gRotBuffer);
    kiv_ObjRotScaleQuit();
    kiv_TileInit(gTileBuffer);
    kiv_TileQuit();
    kiv_MapInit(gMapBuffer);
    kiv_MapQuit();
    kiv_BgTextInit(gTextBuffer);
    kiv_BgTextQuit();
    kiv_WinInit();
    kiv_WinQuit();
    kiv_FxInit();
    kiv_FxQuit();
}

// Ties a set of rows to the source file that their checks are expected to report. It holds a
// pointer and a count because the row arrays differ in length; the arrays themselves live at file
// scope.
struct ModuleTable {
    const char *file;
    const kivt::CheckCase *cases;
    size_t count;
};

// The function's name is used twice: as the label of the case and as the function the report must
// name. The call sits in a lambda without captures, so it can use file-scope data and its own
// locals. The argument may hold several statements, but a comma outside parentheses would split
// it, which is why the map rows write "s32 x; s32 y;" and not "s32 x, y;".
#define ROW(function, call, started, text) {#function, [] { call; }, started, #function, text}

// Handle 0 is within the valid range but belongs to no object at this point. A function that
// looked at the handle before the started check would therefore report something else and fail its
// row.
const kivt::CheckCase kObjCases[] = {
    ROW(kiv_ObjQuit, kiv_ObjQuit(), kObjStarted, kObj),
    ROW(kiv_ObjAllocVram, kiv_ObjAllocVram(1), kObjStarted, kObj),
    ROW(kiv_ObjExists, kiv_ObjExists(0), kObjStarted, kObj),
    ROW(kiv_ObjGetFirst, kiv_ObjGetFirst(), kObjStarted, kObj),
    ROW(kiv_ObjGetLast, kiv_ObjGetLast(), kObjStarted, kObj),
    ROW(kiv_ObjGetNext, kiv_ObjGetNext(0), kObjStarted, kObj),
    ROW(kiv_ObjGetPrev, kiv_ObjGetPrev(0), kObjStarted, kObj),
    ROW(kiv_ObjGetFreeSlots, kiv_ObjGetFreeSlots(), kObjStarted, kObj),
    ROW(kiv_ObjGetOamSlot, kiv_ObjGetOamSlot(0), kObjStarted, kObj),
    ROW(kiv_ObjIsClone, kiv_ObjIsClone(0), kObjStarted, kObj),
    ROW(kiv_ObjSetBehind, kiv_ObjSetBehind(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetBefore, kiv_ObjSetBefore(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSendToBack, kiv_ObjSendToBack(0), kObjStarted, kObj),
    ROW(kiv_ObjBringToFront, kiv_ObjBringToFront(0), kObjStarted, kObj),
    ROW(kiv_ObjSetX, kiv_ObjSetX(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetY, kiv_ObjSetY(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetXY, kiv_ObjSetXY(0, 0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetPrio, kiv_ObjSetPrio(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetPalette, kiv_ObjSetPalette(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetMode, kiv_ObjSetMode(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetHFlip, kiv_ObjSetHFlip(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetVFlip, kiv_ObjSetVFlip(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetHVFlip, kiv_ObjSetHVFlip(0, 0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetMosaic, kiv_ObjSetMosaic(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetRotScale, kiv_ObjSetRotScale(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSelectRotScale, kiv_ObjSelectRotScale(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetDblSize, kiv_ObjSetDblSize(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetVisible, kiv_ObjSetVisible(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjGetX, kiv_ObjGetX(0), kObjStarted, kObj),
    ROW(kiv_ObjGetY, kiv_ObjGetY(0), kObjStarted, kObj),
    ROW(kiv_ObjGetPrio, kiv_ObjGetPrio(0), kObjStarted, kObj),
    ROW(kiv_ObjGetPalette, kiv_ObjGetPalette(0), kObjStarted, kObj),
    ROW(kiv_ObjGetMode, kiv_ObjGetMode(0), kObjStarted, kObj),
    ROW(kiv_ObjGetColorMode, kiv_ObjGetColorMode(0), kObjStarted, kObj),
    ROW(kiv_ObjGetShape, kiv_ObjGetShape(0), kObjStarted, kObj),
    ROW(kiv_ObjGetSize, kiv_ObjGetSize(0), kObjStarted, kObj),
    ROW(kiv_ObjGetWidth, kiv_ObjGetWidth(0), kObjStarted, kObj),
    ROW(kiv_ObjGetHeight, kiv_ObjGetHeight(0), kObjStarted, kObj),
    ROW(kiv_ObjIsRotScale, kiv_ObjIsRotScale(0), kObjStarted, kObj),
    ROW(kiv_ObjIsMosaic, kiv_ObjIsMosaic(0), kObjStarted, kObj),
    ROW(kiv_ObjIsHFlip, kiv_ObjIsHFlip(0), kObjStarted, kObj),
    ROW(kiv_ObjIsVFlip, kiv_ObjIsVFlip(0), kObjStarted, kObj),
    ROW(kiv_ObjIsVisible, kiv_ObjIsVisible(0), kObjStarted, kObj),
    ROW(kiv_ObjGetRotScale, kiv_ObjGetRotScale(0), kObjStarted, kObj),
    ROW(kiv_ObjGetAttribute, kiv_ObjGetAttribute(0, 0), kObjStarted, kObj),
    ROW(kiv_ObjSetVisibleAll, kiv_ObjSetVisibleAll(1), kObjStarted, kObj),
    ROW(kiv_ObjShowAll, kiv_ObjShowAll(), kObjStarted, kObj),
    ROW(kiv_ObjHideAll, kiv_ObjHideAll(), kObjStarted, kObj),
    ROW(kiv_ObjUpdateGfx, kiv_ObjUpdateGfx(0, gImage), kObjStarted, kObj),
    ROW(kiv_ObjUpdateGfxUnComp, kiv_ObjUpdateGfxUnComp(0, gImage, 0), kObjStarted, kObj),
    ROW(kiv_ObjGetGfxSlot, kiv_ObjGetGfxSlot(0), kObjStarted, kObj),
    ROW(kiv_ObjGetSizeU16, kiv_ObjGetSizeU16(0), kObjStarted, kObj),
    ROW(kiv_ObjBackup, kiv_ObjBackup(gImage, 0), kObjStarted, kObj),
    ROW(kiv_ObjRestore, kiv_ObjRestore(gImage, 0), kObjStarted, kObj),
};

// Create, clone, delete and the copy to OAM run from internal RAM.
const kivt::CheckCase kObjIwramCases[] = {
    ROW(kiv_ObjCreateEx, kiv_ObjCreateEx(nullptr, 0, 0, 0), kObjStarted, kObj),
    ROW(kiv_ObjClone, kiv_ObjClone(0, 0, 0), kObjStarted, kObj),
    ROW(kiv_ObjDelete, kiv_ObjDelete(0), kObjStarted, kObj),
    ROW(kiv_ObjTransmit, kiv_ObjTransmit(), kObjStarted, kObj),
};

// Rotation/scaling has its own init and its own state pointer, so these rows expect kRotStarted
// even though the names share the kiv_Obj prefix. Starting the object module does not satisfy
// them.
const kivt::CheckCase kRotCases[] = {
    ROW(kiv_ObjRotScaleReset, kiv_ObjRotScaleReset(), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleQuit, kiv_ObjRotScaleQuit(), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleGetFreeSlots, kiv_ObjRotScaleGetFreeSlots(), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleExists, kiv_ObjRotScaleExists(0), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleUpdate, kiv_ObjRotScaleUpdate(0, 0, 0x100, 0x100), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleCreate, kiv_ObjRotScaleCreate(0, 0x100, 0x100), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleClone, kiv_ObjRotScaleClone(0), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleDelete, kiv_ObjRotScaleDelete(0), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleBackup, kiv_ObjRotScaleBackup(gImage, 0), kRotStarted, kRot),
    ROW(kiv_ObjRotScaleRestore, kiv_ObjRotScaleRestore(gImage, 0), kRotStarted, kRot),
};

// The three reload functions have a row each because the report must carry the name of the
// function that was called. One that merely forwarded to another without a check of its own would
// be reported under the other's name.
const kivt::CheckCase kTileCases[] = {
    ROW(kiv_TileQuit, kiv_TileQuit(), kTileStarted, kTile),
    ROW(kiv_TileCreate, kiv_TileCreate(0, gImage, 4, nullptr, 4, nullptr, 0, 0, 0), kTileStarted, kTile),
    ROW(kiv_TileDelete, kiv_TileDelete(0), kTileStarted, kTile),
    ROW(kiv_TileShare, kiv_TileShare(1, 0, 0), kTileStarted, kTile),
    ROW(kiv_TileIsGraphicLoaded, kiv_TileIsGraphicLoaded(0, 0), kTileStarted, kTile),
    ROW(kiv_TilePreloadGraphic, kiv_TilePreloadGraphic(0, 0), kTileStarted, kTile),
    ROW(kiv_TileReleaseGraphic, kiv_TileReleaseGraphic(0, 0), kTileStarted, kTile),
    ROW(kiv_TileReloadGraphic, kiv_TileReloadGraphic(0, 0, gImage), kTileStarted, kTile),
    ROW(kiv_TileReloadGraphic16, kiv_TileReloadGraphic16(0, 0, gImage), kTileStarted, kTile),
    ROW(kiv_TileReloadGraphic256, kiv_TileReloadGraphic256(0, 0, gImage), kTileStarted, kTile),
    ROW(kiv_TileSetMapTile, kiv_TileSetMapTile(0, &gEntry, &gEntry, MAP_UPDATE_DRAW), kTileStarted, kTile),
};

// kiv_MapTransmit is left out on purpose: it is defined to do nothing before the init, and a later
// test covers that. The two position rows pass real addresses for their results, so a null pointer
// cannot be what stops the call.
const kivt::CheckCase kMapCases[] = {
    ROW(kiv_MapQuit, kiv_MapQuit(), kMapStarted, kMap),
    ROW(kiv_MapCreate, kiv_MapCreate(0, 2, 2, gMapData, 2, 0x21E0), kMapStarted, kMap),
    ROW(kiv_MapCreateIndirect, kiv_MapCreateIndirect(nullptr), kMapStarted, kMap),
    ROW(kiv_MapDelete, kiv_MapDelete(0), kMapStarted, kMap),
    ROW(kiv_MapExists, kiv_MapExists(0), kMapStarted, kMap),
    ROW(kiv_MapGetFlags, kiv_MapGetFlags(0), kMapStarted, kMap),
    ROW(kiv_MapSetFlags, kiv_MapSetFlags(0, 0), kMapStarted, kMap),
    ROW(kiv_MapSetBounds, kiv_MapSetBounds(0, 0, 0, 0, 0, 0), kMapStarted, kMap),
    ROW(kiv_MapGetPosition, s32 x; s32 y; kiv_MapGetPosition(0, &x, &y), kMapStarted, kMap),
    ROW(kiv_MapConvertPositionToTiles, s32 x; s32 y; kiv_MapConvertPositionToTiles(0, 0, 0, &x, &y), kMapStarted, kMap),
    ROW(kiv_MapGetTilePtrAt, kiv_MapGetTilePtrAt(0, 0, 0), kMapStarted, kMap),
    ROW(kiv_MapRedraw, kiv_MapRedraw(0), kMapStarted, kMap),
    ROW(kiv_MapRedrawEx, kiv_MapRedrawEx(0, MAP_UPDATE_DRAW), kMapStarted, kMap),
    ROW(kiv_MapSetMapDrawerFunctions, kiv_MapSetMapDrawerFunctions(0), kMapStarted, kMap),
    ROW(kiv_MapScroll, kiv_MapScroll(0, 1, 1), kMapStarted, kMap),
    ROW(kiv_MapSetPosition, kiv_MapSetPosition(0, 0, 0), kMapStarted, kMap),
    ROW(kiv_MapJumpTo, kiv_MapJumpTo(0, 0), kMapStarted, kMap),
};

// The formatted print passes an integer that matches its %d, so the call is well formed whatever
// the function does first.
const kivt::CheckCase kTextCases[] = {
    ROW(kiv_BgTextQuit, kiv_BgTextQuit(), kTextStarted, kText),
    ROW(kiv_BgTextCreate, kiv_BgTextCreate(0, 1, 1, gMapData, "a", nullptr, 0), kTextStarted, kText),
    ROW(kiv_BgTextDelete, kiv_BgTextDelete(0), kTextStarted, kText),
    ROW(kiv_BgTextPrint, kiv_BgTextPrint(0, 0, 0, 0, "a"), kTextStarted, kText),
    ROW(kiv_BgTextPrintF, kiv_BgTextPrintF(0, 0, 0, 0, "%d", 1), kTextStarted, kText),
    ROW(kiv_BgTextClear, kiv_BgTextClear(0, ' '), kTextStarted, kText),
};

// Window number 0 passes the range check "WinNo < 3", which leaves the started check as the
// expected report. kiv_WinCreate and kiv_WinCreateEx must each make that check under their own
// name.
const kivt::CheckCase kWinCases[] = {
    ROW(kiv_WinQuit, kiv_WinQuit(), kWinStarted, kWin),
    ROW(kiv_WinTransmit, kiv_WinTransmit(), kWinStarted, kWin),
    ROW(kiv_WinCreateEx, kiv_WinCreateEx(0, 0, 0, 8, 8, 1, 0, 0), kWinStarted, kWin),
    ROW(kiv_WinCreate, kiv_WinCreate(0, 0, 0, 8, 8, 1, 0), kWinStarted, kWin),
    ROW(kiv_WinDelete, kiv_WinDelete(0), kWinStarted, kWin),
    ROW(kiv_WinSetRegion, kiv_WinSetRegion(0, 0, 0, 8, 8), kWinStarted, kWin),
    ROW(kiv_WinSetInsideFlags, kiv_WinSetInsideFlags(0, 1), kWinStarted, kWin),
    ROW(kiv_WinSetOutsideFlags, kiv_WinSetOutsideFlags(0, 1), kWinStarted, kWin),
    ROW(kiv_WinShow, kiv_WinShow(0), kWinStarted, kWin),
    ROW(kiv_WinHide, kiv_WinHide(0), kWinStarted, kWin),
    ROW(kiv_WinSetVisible, kiv_WinSetVisible(0, 1), kWinStarted, kWin),
};

// Mode 0 is within "FxMode < 4", so the range check on the mode cannot be the one that fires here.
const kivt::CheckCase kFxCases[] = {
    ROW(kiv_FxQuit, kiv_FxQuit(), kFxStarted, kFx),
    ROW(kiv_FxReset, kiv_FxReset(), kFxStarted, kFx),
    ROW(kiv_FxTransmit, kiv_FxTransmit(), kFxStarted, kFx),
    ROW(kiv_FxSetMode, kiv_FxSetMode(0, 0, 0), kFxStarted, kFx),
    ROW(kiv_FxSetAlphaLevel, kiv_FxSetAlphaLevel(0, 0), kFxStarted, kFx),
    ROW(kiv_FxSetBrightnessLevel, kiv_FxSetBrightnessLevel(0), kFxStarted, kFx),
};

// Counts the rows with sizeof, so the argument must be the array itself; a pointer would give a
// wrong count. For kFxCases the result is 6.
#define TABLE(file, cases) {file, cases, sizeof cases / sizeof cases[0]}

// The object functions are split over two source files, and their rows are split the same way
// because the file is part of what is expected. A function moved from one file to the other needs
// its row moved as well.
const ModuleTable kModules[] = {
    TABLE("src/kivObj", kObjCases),   TABLE("src/kivObj.text.iwram", kObjIwramCases),
    TABLE("src/kivObjRotScale", kRotCases), TABLE("src/kivTile", kTileCases),
    TABLE("src/kivMap", kMapCases),   TABLE("src/kivBgText", kTextCases),
    TABLE("src/kivWin", kWinCases),   TABLE("src/kivFx", kFxCases),
};

// kiv_ObjSetXY runs from internal RAM and calls the trace hooks itself: it is on the
// call stack all the same.
const char *const kNoneUntraced[] = {nullptr};

}  // namespace

// The modules are brought to the stopped state first, since an earlier test may have left one
// running. No row may start a module, or the rows after it would no longer meet the started check.
TEST_CASE("every function of a module that is not started names its init" * doctest::test_suite("checks")) {
    StartAndQuitAll();
    for (const ModuleTable &module : kModules) {
        INFO("module " << doctest::String(module.file));
        // The list of functions missing from the call stack ends with a null pointer. Here it
        // holds nothing else, so every function in the tables is expected to appear on the stack.
        kivt::ExpectChecks(module.file, module.cases, module.count, kNoneUntraced);
    }
}

// The counterpart of the test above: with the modules running, the started check passes and the
// next check in the function must be the one reported.
TEST_CASE("once started, the functions make their own checks first" * doctest::test_suite("checks")) {
    StartAndQuitAll();
    kiv_ObjInit(gObjBuffer);
    kiv_ObjRotScaleInit(gRotBuffer);
    kiv_TileInit(gTileBuffer);
    kiv_MapInit(gMapBuffer);
    kiv_BgTextInit(gTextBuffer);
    kiv_WinInit();
    kiv_FxInit();
    // Handle 200 lies above the limit of 127, so the call fails on the range of the handle.
    static const kivt::CheckCase obj[] = {
        {"set x", [] { kiv_ObjSetX(200, 0); }, "HANDLE_ISVALID(Handle)", "kiv_ObjSetX", "Invalid Object Handle specified. Handle must not be greater than 127."},
    };
    kivt::ExpectChecks("src/kivObj", obj);
    // Handle 5 is in range, but no object has been created since the init, so the failure comes
    // from the existence check instead.
    static const kivt::CheckCase iwram[] = {
        {"clone", [] { kiv_ObjClone(5, 0, 0); }, "__kiv_ObjExists(Handle)", "kiv_ObjClone", "Object with the specified Handle does not exist.."},
    };
    kivt::ExpectChecks("src/kivObj.text.iwram", iwram);
    // The hardware has 32 rotation/scaling parameter sets, so handle 40 is past the end.
    static const kivt::CheckCase rot[] = {
        {"delete", [] { kiv_ObjRotScaleDelete(40); }, "Handle < OBJ_ROTSCALE_COUNT", "kiv_ObjRotScaleDelete", "Invalid Rotation/Scaling Handle specified."},
    };
    kivt::ExpectChecks("src/kivObjRotScale", rot);
    // Backgrounds are numbered 0 to 3, which makes 4 the first number to be refused.
    static const kivt::CheckCase tile[] = {
        {"map tile", [] { kiv_TileSetMapTile(4, &gEntry, &gEntry, MAP_UPDATE_DRAW); }, "BgNo < 4", "kiv_TileSetMapTile", "BgNo must not be greater than 3"},
    };
    kivt::ExpectChecks("src/kivTile", tile);
    static const kivt::CheckCase win[] = {
        {"create", [] { kiv_WinCreateEx(3, 0, 0, 8, 8, 1, 0, 0); }, "WinNo < 3", "kiv_WinCreateEx",
         "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist. Win 2 is for Objects only!"},
    };
    kivt::ExpectChecks("src/kivWin", win);
    // The mode is the third argument; 4 is the first value past the allowed 0 to 3.
    static const kivt::CheckCase fx[] = {
        {"mode", [] { kiv_FxSetMode(0, 0, 4); }, "FxMode < 4", "kiv_FxSetMode", "FxMode must not be greater than 3."},
    };
    kivt::ExpectChecks("src/kivFx", fx);
    // A started module answers as before.
    CHECK(kiv_ObjGetFreeSlots() == KIV_OBJ_COUNT);
    // Both counts are at their maximum because the refused calls above created and freed nothing.
    CHECK(kiv_ObjRotScaleGetFreeSlots() == OBJ_ROTSCALE_COUNT);
    // The same call is a failed check while the module is stopped; once it is started, an absent
    // map is an ordinary FALSE.
    CHECK(kiv_MapExists(0) == FALSE);
    // Stops the modules again, so the tests that follow do not inherit running ones.
    StartAndQuitAll();
}

TEST_CASE("what is defined before init stays so") {
    StartAndQuitAll();
    // The map transmit does nothing before kiv_MapInit; the mosaic size needs no init.
    CHECK_FALSE(kivt::Provoke([] { kiv_MapTransmit(); }));
    CHECK_FALSE(kivt::Provoke([] { kiv_ObjSetMosaicSize(3, 2); }));
    // The first argument goes into the low byte and the second into the byte above: 3 | 2 << 8 is
    // 0x203. The shift binds tighter than the OR, so no inner parentheses are needed.
    CHECK(__kiv_ObjMosaicSize == (3 | 2 << 8));
    // Puts the mosaic size back to zero, because the value is a global that outlasts this test.
    kiv_ObjSetMosaicSize(0, 0);
    // The buffer size of the object and rotation modules is computed without a start.
    CHECK(kiv_ObjSetupMemory(gObjBuffer, 1) != nullptr);
    // Laying out the memory must not set the state pointer. If it did, the started checks would
    // pass for a module that was never started.
    CHECK(__kiv_ObjInfo == nullptr);
}

// The tile system is running here, so its state pointer is set, but background 0 has no tile set
// behind it. The check has to tell these two conditions apart.
TEST_CASE("a tile-reloading map on a background without a tile set says what is missing" * doctest::test_suite("checks")) {
    StartAndQuitAll();
    // The tile init must come before the map create: the condition under test indexes
    // __kiv_TileSystemInfo, which is null until then.
    kiv_TileInit(gTileBuffer);
    kiv_MapInit(gMapBuffer);
    // The expected function is kiv_MapSetMapDrawerFunctions although the test calls kiv_MapCreate,
    // because the check sits in the inner function. MAP_FLAGS_DTR is added to otherwise ordinary
    // flags and is what demands a tile set.
    static const kivt::CheckCase cases[] = {
        {"no tile set", [] { kiv_MapCreate(0, 2, 2, gMapData, 2, 0x21E0 | MAP_FLAGS_DTR); }, "__kiv_TileSystemInfo[BgNo].pTileInfo != NULL",
         "kiv_MapSetMapDrawerFunctions",
         "A map with MAP_FLAGS_DTR draws through the tile system, and the background has no tile set of it. Call kiv_TileCreate (or kiv_TileShare) for the background first."},
    };
    kivt::ExpectChecks("src/kivMap", cases);
    StartAndQuitAll();
}
