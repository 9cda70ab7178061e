// Windows and effects on the console: their shadows, the display control bits and
// the checks. The hardware registers cannot be read back; the scenario test
// "winfx-screen" compares them through the runner.
#include <string.h>

#include "doctest_console.h"
#include "kivtest.h"

// Drives the window and effect modules through their public calls and compares the RAM shadows,
// __kiv_WinInfo and __kiv_EffectInfo, with hand-worked values. The window enable bits are read
// straight from the display control register. The check tables hand bad arguments to
// kivt::ExpectChecks together with the condition, function and message expected. That state is
// global, so a case that uses it starts with the module's init and ends with its quit: WinFixture
// does this for windows, while the effect cases call both themselves.
extern "C" const char *volatile __kiv_KeptString;

namespace {

volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);

// Indices of halfwords in __kiv_WinInfo. Both horizontal entries come before both vertical ones,
// so the two halves of one window's region are two entries apart.
enum { WIN0H, WIN1H, WIN0V, WIN1V, WININ, WINOUT };

// Gives each window case an initialised module and a known display control value. The destructor
// also runs when a case leaves early, so enabled windows do not carry over.
struct WinFixture {
    WinFixture() {
        RegDisplayControl = 0x0003;  // a mode whose bits must survive
        kiv_WinInit();
    }
    ~WinFixture() { kiv_WinQuit(); }
};

// The effect shadow is addressed in bytes, so these helpers join two neighbours with the low byte
// first: bytes 0x41 and 0x02 read as 0x0241.
u16 Bldcnt() { return static_cast<u16>(__kiv_EffectInfo[0] | __kiv_EffectInfo[1] << 8); }
u16 Bldalpha() { return static_cast<u16>(__kiv_EffectInfo[2] | __kiv_EffectInfo[3] << 8); }
u16 Bldy() { return static_cast<u16>(__kiv_EffectInfo[4] | __kiv_EffectInfo[5] << 8); }

// The arguments are left 10, top 20, right 100, bottom 80, then the inside and outside flags. The
// expected shadow values below derive from these numbers.
void CreateWindow0() { kiv_WinCreate(0, 10, 20, 100, 80, 0x1F, 0x3F); }

}  // namespace

TEST_CASE("every check of the window functions" * doctest::test_suite("checks")) {
    static const char *const kNotCreated = "Window is not created. Create it with kiv_WinCreate before using it.";
    static const char *const kCreatedText = "GetWinDebugInfo(WinNo).Created == TRUE";
    WinFixture fixture;
    CreateWindow0();
    // Several rows break two rules at once to pin the order of the checks: window 3 with flags 64
    // must report WinNo, and flags 64 on the uncreated window 1 must report the range before the
    // missing window. Outside flags are range-checked even when they are to be skipped. The rows
    // rely on window 0 being created and windows 1 and 2 not. kiv_WinCreate reports its failures
    // under the name kiv_WinCreateEx.
    const kivt::CheckCase cases[] = {
        {"create 3, flags also too large", [] { kiv_WinCreate(3, 0, 0, 0, 0, 64, 64); }, "WinNo < 3", "kiv_WinCreateEx", "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist. Win 2 is for Objects only!"},
        {"create inside 64", [] { kiv_WinCreate(1, 0, 0, 0, 0, 64, 64); }, "InsideFlags < 64", "kiv_WinCreateEx", "InsideFlags must not be greater than 63. You probably specified wrong values."},
        {"create outside 64", [] { kiv_WinCreateEx(1, 0, 0, 0, 0, 63, 64, TRUE); }, "OutsideFlags < 64", "kiv_WinCreateEx", "OutsiteFlags must not be greater than 63. You probably specified wrong values."},
        {"create twice", [] { kiv_WinCreate(0, 0, 0, 0, 0, 0, 0); }, "GetWinDebugInfo(WinNo).Created == FALSE", "kiv_WinCreateEx", "Window is already created, delete it before using again. If you want to change the size, use kiv_WinSetRegion instead."},
        {"object window skips outside flags", [] { kiv_WinCreateEx(2, 0, 0, 0, 0, 0, 0x10, TRUE); }, "SkipOutsideFlags==FALSE", "kiv_WinCreateEx", "You cannot skip the OutsideFlags for Window 2!"},
        {"delete 3", [] { kiv_WinDelete(3); }, "WinNo < 3", "kiv_WinDelete", "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist."},
        {"delete uncreated", [] { kiv_WinDelete(1); }, kCreatedText, "kiv_WinDelete", kNotCreated},
        {"region of window 2", [] { kiv_WinSetRegion(2, 0, 0, 0, 0); }, "WinNo < 2", "kiv_WinSetRegion", "WinNo must not be greater than 1. Only for Win 0 and 1 can regions be specified."},
        {"inside flags of window 2", [] { kiv_WinSetInsideFlags(2, 64); }, "WinNo < 2", "kiv_WinSetInsideFlags", "WinNo must not be greater than 1."},
        {"inside flags 64", [] { kiv_WinSetInsideFlags(1, 64); }, "InsideFlags < 64", "kiv_WinSetInsideFlags", "InsideFlags must not be greater than 63. You probably specified wrong values."},
        {"inside flags uncreated", [] { kiv_WinSetInsideFlags(1, 1); }, kCreatedText, "kiv_WinSetInsideFlags", kNotCreated},
        {"outside flags of window 2", [] { kiv_WinSetOutsideFlags(2, 64); }, "WinNo < 2", "kiv_WinSetOutsideFlags", "WinNo must not be greater than 1!"},
        {"outside flags 64", [] { kiv_WinSetOutsideFlags(0, 64); }, "OutsideFlags < 64", "kiv_WinSetOutsideFlags", "OutsiteFlags must not be greater than 63. You probably specified wrong values."},
        {"outside flags uncreated", [] { kiv_WinSetOutsideFlags(1, 1); }, kCreatedText, "kiv_WinSetOutsideFlags", kNotCreated},
        {"show 3", [] { kiv_WinShow(3); }, "WinNo < 3", "kiv_WinShow", "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist."},
        {"hide 255", [] { kiv_WinHide(255); }, "WinNo < 3", "kiv_WinHide", "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist."},
        {"set visible 3", [] { kiv_WinSetVisible(3, FALSE); }, "WinNo < 3", "kiv_WinSetVisible", "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist."},
        {"show uncreated", [] { kiv_WinShow(2); }, kCreatedText, "kiv_WinShow", kNotCreated},
        {"hide uncreated", [] { kiv_WinHide(1); }, kCreatedText, "kiv_WinHide", kNotCreated},
        {"set visible uncreated", [] { kiv_WinSetVisible(1, TRUE); }, kCreatedText, "kiv_WinSetVisible", kNotCreated},
    };
    kivt::ExpectChecks("src/kivWin", cases, sizeof cases / sizeof cases[0]);
    // A refused create changes nothing.
    CHECK(RegDisplayControl == (0x0003 | 0x2000));
    // The refused calls carried other flags: 0 for window 0 and 0x10 for the object window. Had
    // either been stored, the low byte would be cleared or the high byte would hold 0x10.
    CHECK(__kiv_WinInfo[WINOUT] == 0x003F);
}

TEST_CASE("window create fills the shadow and enables the window at once") {
    WinFixture fixture;
    CHECK(doctest::String(__kiv_KeptString) == "KIV Library 2.5 Window Module");
    CreateWindow0();
    // A region halfword holds the starting edge in the high byte and the ending edge in the low
    // byte: left 10 is 0x0A and right 100 is 0x64. Vertically, 20 and 80 give 0x1450.
    CHECK(__kiv_WinInfo[WIN0H] == 0x0A64);
    CHECK(__kiv_WinInfo[WIN0V] == 0x1450);
    CHECK(__kiv_WinInfo[WININ] == 0x001F);
    CHECK(__kiv_WinInfo[WINOUT] == 0x003F);
    CHECK(__kiv_WinInfo[WIN1H] == 0);
    CHECK(RegDisplayControl == (0x0003 | 0x2000));
    CHECK(GetWinDebugInfo(0).Created == TRUE);

    // doctest runs the case again from the top for each subcase, so each one starts with a fresh
    // fixture and window 0 alone.
    SUBCASE("window 1 with its outside flags skipped, then replaced") {
        kiv_WinCreateEx(1, 1, 2, 3, 4, 0x11, 0x05, TRUE);
        CHECK(__kiv_WinInfo[WIN1H] == 0x0103);
        CHECK(__kiv_WinInfo[WIN1V] == 0x0204);
        // WININ has one byte per rectangular window: 0x11 for window 1 goes above the 0x1F of
        // window 0.
        CHECK(__kiv_WinInfo[WININ] == 0x111F);
        CHECK(__kiv_WinInfo[WINOUT] == 0x003F);
        CHECK(RegDisplayControl == (0x0003 | 0x6000));
        // The delete is required, since creating an existing window is refused. The plain create
        // does not skip the outside flags, so 0x05 replaces the 0x3F that window 0 had set in the
        // shared byte.
        kiv_WinDelete(1);
        kiv_WinCreate(1, 1, 2, 3, 4, 0x11, 0x05);
        CHECK(__kiv_WinInfo[WINOUT] == 0x0005);
    }
    SUBCASE("the object window sets the high byte of WINOUT only") {
        // The last argument, 0x10, lands in the high byte. The object window has no rectangle, so
        // the 9s must not reach a region entry.
        kiv_WinCreate(2, 9, 9, 9, 9, 0x3F, 0x10);
        CHECK(__kiv_WinInfo[WINOUT] == 0x103F);
        CHECK(__kiv_WinInfo[WININ] == 0x001F);
        CHECK(__kiv_WinInfo[WIN1H] == 0);
        CHECK(RegDisplayControl == (0x0003 | 0xA000));
        // Changing the shared outside flags must keep the object window's byte: 0x103F becomes
        // 0x1021.
        kiv_WinSetOutsideFlags(0, 0x21);
        CHECK(__kiv_WinInfo[WINOUT] == 0x1021);
    }
    SUBCASE("outside flags: either rectangular window sets the same byte") {
        kiv_WinCreate(1, 0, 0, 0, 0, 0, 0x3F);
        kiv_WinSetOutsideFlags(1, 0x21);
        const u16 viaOne = __kiv_WinInfo[WINOUT];
        // Clearing the byte first makes the next call prove itself; otherwise the 0x21 written
        // through window 1 would still be there and a setter that did nothing would pass.
        kiv_WinSetOutsideFlags(0, 0x00);
        kiv_WinSetOutsideFlags(0, 0x21);
        CHECK(__kiv_WinInfo[WINOUT] == viaOne);
        CHECK(viaOne == 0x0021);
        kiv_WinSetInsideFlags(1, 0x2A);
        CHECK(__kiv_WinInfo[WININ] == 0x2A1F);
        kiv_WinSetInsideFlags(0, 0x01);
        CHECK(__kiv_WinInfo[WININ] == 0x2A01);
    }
}

TEST_CASE("show, hide, visibility, delete and region touch their own bit or halfwords only") {
    WinFixture fixture;
    CreateWindow0();
    kiv_WinCreate(1, 0, 0, 0, 0, 0, 0);
    RegDisplayControl = static_cast<u16>(RegDisplayControl | 0x0F40);  // layers and a page bit
    // Mode bits 0x0003 plus the 0x0F40 just added, without the window bits. Window 0 is 0x2000,
    // window 1 is 0x4000 and the object window is 0x8000.
    const u16 others = 0x0F43;
    kiv_WinSetVisible(1, FALSE);
    CHECK(RegDisplayControl == (others | 0x2000));
    kiv_WinSetVisible(1, TRUE);
    CHECK(RegDisplayControl == (others | 0x6000));
    kiv_WinHide(0);
    CHECK(RegDisplayControl == (others | 0x4000));
    kiv_WinShow(0);
    CHECK(RegDisplayControl == (others | 0x6000));
    kiv_WinSetVisible(1, 7);  // any non-zero value shows
    CHECK(RegDisplayControl == (others | 0x6000));

    kiv_WinDelete(0);
    CHECK(RegDisplayControl == (others | 0x4000));
    CHECK(GetWinDebugInfo(0).Created == FALSE);
    CHECK(__kiv_WinInfo[WIN0H] == 0x0A64);  // the shadow keeps the region

    // Setting a region needs no created window, unlike the flag setters, whose checks refuse one.
    kiv_WinSetRegion(0, 5, 6, 7, 8);  // on a window that is not created
    CHECK(__kiv_WinInfo[WIN0H] == 0x0507);
    CHECK(__kiv_WinInfo[WIN0V] == 0x0608);
    CHECK(__kiv_WinInfo[WIN1H] == 0);

    // The object window too: quit turns all three off.
    kiv_WinCreate(2, 0, 0, 0, 0, 0, WIN_FLAGS_OBJ);
    // Window 0 was deleted above, so the window bits are 0x4000 for window 1 and 0x8000 for the
    // object window.
    CHECK(RegDisplayControl == (others | 0xC000));
    kiv_WinQuit();
    CHECK(RegDisplayControl == 0x0F43);
    for (u32 i = 0; i < 6; ++i) CHECK(__kiv_WinInfo[i] == 0);
    // Window 1 was still created when quit ran, so this shows that quit resets the bookkeeping as
    // well as the bits.
    CHECK(GetWinDebugInfo(1).Created == FALSE);
    kiv_WinInit();  // the fixture quits once more
}

// ------------------------------------------------------------------ effects

TEST_CASE("every check of the effect functions" * doctest::test_suite("checks")) {
    kiv_FxInit();
    // Each row keeps the earlier arguments at their largest legal value, 63 or 16, and leaves
    // later ones wrong, which fixes both the limits and the order of the checks.
    static const kivt::CheckCase cases[] = {
        {"source 64, mode also too large", [] { kiv_FxSetMode(64, 0, 4); }, "SourceLayer <= FX_LAYER_ALL", "kiv_FxSetMode", "SourceLayer value seems to be wrong."},
        {"target 64", [] { kiv_FxSetMode(63, 64, 4); }, "TargetLayer <= FX_LAYER_ALL", "kiv_FxSetMode", "TargetLayer value seems to be wrong."},
        {"mode 4", [] { kiv_FxSetMode(63, 63, 4); }, "FxMode < 4", "kiv_FxSetMode", "FxMode must not be greater than 3."},
        {"source intensity 17", [] { kiv_FxSetAlphaLevel(17, 17); }, "SourceIntensity <= 16", "kiv_FxSetAlphaLevel", "SourceIntensity must between 0..16."},
        {"target intensity 17", [] { kiv_FxSetAlphaLevel(16, 17); }, "TargetIntensity <= 16", "kiv_FxSetAlphaLevel", "TargetIntensity must between 0..16."},
        {"brightness 17", [] { kiv_FxSetBrightnessLevel(17); }, "Intensity <= 16", "kiv_FxSetBrightnessLevel", "Intensity must between 0..16."},
    };
    kivt::ExpectChecks("src/kivFx", cases);
    kiv_FxQuit();
}

TEST_CASE("effect setters fill their own bytes of the shadow") {
    kiv_FxInit();
    CHECK(doctest::String(__kiv_KeptString) == "KIV Library 2.5 Special Effects Module");
    // Byte-wise data has no halfword alignment by its type alone, and the pairs stand for 16-bit
    // registers, so the start must be even.
    CHECK(ADDR_HALFWORDALIGNED(__kiv_EffectInfo));
    kiv_FxSetMode(0x3F, 0x3F, 0);
    CHECK(Bldcnt() == 0x3F3F);
    kiv_FxSetMode(0x01, 0x02, 1);
    // Source layers take bits 0 to 5, the mode bits 6 and 7, and target layers start at bit 8:
    // 0x01 + (1 << 6) + (0x02 << 8) is 0x0241.
    CHECK(Bldcnt() == 0x0241);
    kiv_FxSetMode(0x10, 0x00, 3);
    // Mode 3 adds 0xC0 to source 0x10. The target byte returns to 0, so a new mode replaces the
    // old value instead of being ORed into it.
    CHECK(Bldcnt() == 0x00D0);
    CHECK(Bldalpha() == 0);
    kiv_FxSetAlphaLevel(16, 0);
    CHECK(Bldalpha() == 0x0010);
    kiv_FxSetAlphaLevel(3, 16);
    // Source intensity 3 is the low byte and target intensity 16 the high byte; the 16 left from
    // the previous call is overwritten.
    CHECK(Bldalpha() == 0x1003);
    kiv_FxSetBrightnessLevel(16);
    CHECK(Bldy() == 0x0010);
    CHECK(Bldcnt() == 0x00D0);
    CHECK(Bldalpha() == 0x1003);

    kiv_FxReset();
    CHECK(Bldcnt() == 0);
    CHECK(Bldalpha() == 0);
    CHECK(Bldy() == 0);
    // A non-zero level after the reset gives kiv_FxQuit something to clear.
    kiv_FxSetBrightnessLevel(5);
    kiv_FxQuit();
    CHECK(Bldy() == 0);
}

// Compares the banner constants themselves; the cases above read the text through __kiv_KeptString
// after an init.
TEST_CASE("module banners") {
    CHECK(doctest::String(KIVWIN_C) == "KIV Library 2.5 Window Module");
    CHECK(doctest::String(KIVFX_C) == "KIV Library 2.5 Special Effects Module");
}
