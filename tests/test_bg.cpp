// Background settings on the console: fields of the real registers, the mosaic
// register composed from both halves, and the checks.
#include <initializer_list>

#include "doctest_console.h"
#include "kivtest.h"

namespace {

// Volatile, so that each access in the source really reaches the register and none is merged or
// dropped.
template <typename T>
volatile T &Io(u32 address) {
    return *reinterpret_cast<volatile T *>(address);
}

volatile u16 &RegDispCnt = Io<u16>(0x04000000);
// The control registers are halfwords in a row: background 3 is at 0x0400000E.
volatile u16 &BgCnt(u32 bgNo) { return Io<u16>(0x04000008 + 2 * bgNo); }

// Distinct contents for the four control registers, none with a field a test sets.
constexpr u16 kBgCntPatterns[4] = {0x1C80, 0x5A08, 0x1C80, 0x9F14};

// Saves and restores the registers the tests change.
struct RegisterFixture {
    // The initialisers read the registers on construction, so a test must declare its fixture
    // before it changes anything.
    u16 dispCnt = RegDispCnt;
    u16 bgCnt[4] = {BgCnt(0), BgCnt(1), BgCnt(2), BgCnt(3)};
    u32 objMosaic = __kiv_ObjMosaicSize;
    ~RegisterFixture() {
        RegDispCnt = dispCnt;
        for (u32 i = 0; i < 4; ++i) BgCnt(i) = bgCnt[i];
        __kiv_ObjMosaicSize = objMosaic;
        // Comes after the object half is restored, since the mosaic register is composed from both
        // halves. The background half ends at 0 rather than at a saved value.
        kiv_BgSetMosaicSize(0, 0);
    }
    static void FillBgCnt() {
        for (u32 i = 0; i < 4; ++i) BgCnt(i) = kBgCntPatterns[i];
    }
};

}  // namespace

TEST_CASE("every check of the background settings" * doctest::test_suite("checks")) {
    // Rows of one function must follow the order of its checks, as ExpectChecks compares their
    // lines. Rows with two bad arguments settle which check comes first: priority 9 on background
    // 4 must report BgNo. A negative value converts to 0xFFFFFFFF and so fails the upper limit.
    static const kivt::CheckCase cases[] = {
        {"prio bg 4", [] { kiv_BgSetPrio(4, 0); }, "BgNo < 4", "kiv_BgSetPrio", "BgNo must not be greater than 3"},
        {"prio bg before prio", [] { kiv_BgSetPrio(4, 9); }, "BgNo < 4", "kiv_BgSetPrio", "BgNo must not be greater than 3"},
        {"prio 4", [] { kiv_BgSetPrio(3, 4); }, "Prio < 4", "kiv_BgSetPrio", "Prio must not be greater than 3"},
        {"prio negative", [] { kiv_BgSetPrio(0, static_cast<u32>(-1)); }, "Prio < 4", "kiv_BgSetPrio",
         "Prio must not be greater than 3"},
        {"mosaic bg 4", [] { kiv_BgSetMosaic(4, 1); }, "BgNo < 4", "kiv_BgSetMosaic", "BgNo must between 0..3"},
        {"mosaic bg before value", [] { kiv_BgSetMosaic(7, 2); }, "BgNo < 4", "kiv_BgSetMosaic", "BgNo must between 0..3"},
        {"mosaic value 2", [] { kiv_BgSetMosaic(3, 2); }, "Value < 2", "kiv_BgSetMosaic", "Value must be 0 or 1"},
        {"size h 16", [] { kiv_BgSetMosaicSize(16, 0); }, "HSize < 16", "kiv_BgSetMosaicSize", "HSize must between 0..15"},
        {"size h before v", [] { kiv_BgSetMosaicSize(16, 16); }, "HSize < 16", "kiv_BgSetMosaicSize",
         "HSize must between 0..15"},
        {"size v 16", [] { kiv_BgSetMosaicSize(15, 16); }, "VSize < 16", "kiv_BgSetMosaicSize", "VSize must between 0..15"},
        {"mode 6", [] { kiv_BgSetMode(6); }, "Mode <= 5", "kiv_BgSetMode", "Mode must be between 0..5"},
        {"mode negative", [] { kiv_BgSetMode(static_cast<u32>(-1)); }, "Mode <= 5", "kiv_BgSetMode",
         "Mode must be between 0..5"},
    };
    RegisterFixture f;
    RegisterFixture::FillBgCnt();
    // Taken after the fixture and the fill, as the state that the failing calls must leave alone.
    const u16 dispCnt = RegDispCnt;
    const u32 bgMosaic = __kiv_BgMosaicSize;
    kivt::ExpectChecks("src/kivBg", cases);
    // A failed check touches nothing.
    for (u32 i = 0; i < 4; ++i) CHECK(BgCnt(i) == kBgCntPatterns[i]);
    CHECK(RegDispCnt == dispCnt);
    CHECK(__kiv_BgMosaicSize == bgMosaic);
}

TEST_CASE("priority and mosaic replace their field of the background's control register only") {
    RegisterFixture f;
    for (u32 bg = 0; bg < 4; ++bg) {
        INFO("background " << bg);
        RegisterFixture::FillBgCnt();
        // Going from 1 to 2 must clear bit 0 as well as set bit 1; merely OR-ing the new value in
        // would leave 3.
        for (u32 prio : {3u, 1u, 2u, 0u}) {
            kiv_BgSetPrio(bg, prio);
            // For background 1 and priority 3, 0x5A08 becomes 0x5A0B.
            CHECK(BgCnt(bg) == ((kBgCntPatterns[bg] & ~3u) | prio));
        }
        kiv_BgSetMosaic(bg, 1);
        // Mosaic is bit 6, which is clear in all four patterns.
        CHECK(BgCnt(bg) == (kBgCntPatterns[bg] | 0x40));
        kiv_BgSetPrio(bg, 3);
        CHECK(BgCnt(bg) == (kBgCntPatterns[bg] | 0x43));  // a field set earlier stays
        kiv_BgSetMosaic(bg, 0);
        // Only bit 6 goes; the priority of 3 set before it remains.
        CHECK(BgCnt(bg) == (kBgCntPatterns[bg] | 0x03));
        for (u32 other = 0; other < 4; ++other)
            if (other != bg) CHECK(BgCnt(other) == kBgCntPatterns[other]);
    }
    // The example values: BG2CNT 0x1C80.
    BgCnt(2) = 0x1C80;
    kiv_BgSetPrio(2, 3);
    CHECK(BgCnt(2) == 0x1C83);
    kiv_BgSetPrio(2, 0);
    CHECK(BgCnt(2) == 0x1C80);
}

TEST_CASE("the display mode replaces bits 0-2 of the display control register") {
    RegisterFixture f;
    // Holds mode 3 with other bits set around it, so a write of the whole register would show.
    RegDispCnt = 0x1F43;
    kiv_BgSetMode(5);
    CHECK(RegDispCnt == 0x1F45);
    kiv_BgSetMode(0);
    CHECK(RegDispCnt == 0x1F40);
    RegDispCnt = 0x0087;  // forced blank, mode 7 (invalid) before
    kiv_BgSetMode(3);
    // Bits 0-2 go from 7 to 3, while bit 7, the forced blank, stays set.
    CHECK(RegDispCnt == 0x0083);
}

TEST_CASE("the mosaic register is composed from both halves") {
    RegisterFixture f;
    __kiv_ObjMosaicSize = 0;
    // The horizontal size goes in the low byte and the vertical in the high byte, so 2 and 7 give
    // 0x0702.
    kiv_BgSetMosaicSize(2, 7);
    CHECK(__kiv_BgMosaicSize == 0x0702);
    // The object half as the object module keeps it: 3 across, 5 down.
    __kiv_ObjMosaicSize = 0x0503;
    kiv_BgSetMosaicSize(15, 15);
    // The object half 0x0503 must not find its way into the background half.
    CHECK(__kiv_BgMosaicSize == 0x0F0F);
    // Smaller sizes after the largest show that old bits are replaced, not added to.
    kiv_BgSetMosaicSize(2, 7);
    CHECK(__kiv_BgMosaicSize == 0x0702);
}
