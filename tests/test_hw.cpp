// The hardware header: placement of a game's code and data, the colour helper.
#include "doctest_console.h"
#include "kiv_hw.h"
#include "kivtest.h"

// test_hw_c.c, compiled as C99
extern "C" {
// Checks that functions and variables placed by the header's macros in a C99 source land in the
// intended memory region with the right starting contents. The C side supplies the placed objects
// and thin wrappers; the cases here inspect addresses, call the wrappers and compare values.
u32 TestHwIwramTwice(u32 x);
extern u32 gTestHwIwramData, gTestHwIwramBss, gTestHwEwramData, gTestHwEwramBss;
u16 TestHwColour(u32 r, u32 g, u32 b);
u32 TestHwSameRegister(void);
}

namespace {
// Half-open range: base itself counts as inside, base + size does not.
bool In(const void *p, u32 base, u32 size) { return ADDR(p) >= base && ADDR(p) < base + size; }
}  // namespace

TEST_CASE("placement macros put a game's code and data where they say, set up by the start-up code") {
    CHECK(In(reinterpret_cast<const void *>(TestHwIwramTwice), KIV_MEM_IWRAM, KIV_MEM_IWRAM_SIZE));
    // Bit 0 of a function's address marks Thumb code, so it must be clear here.
    CHECK((ADDR(reinterpret_cast<const void *>(TestHwIwramTwice)) & 1) == 0);  // ARM code
    CHECK(TestHwIwramTwice(21) == 42);
    CHECK(In(&gTestHwIwramData, KIV_MEM_IWRAM, KIV_MEM_IWRAM_SIZE));
    CHECK(In(&gTestHwIwramBss, KIV_MEM_IWRAM, KIV_MEM_IWRAM_SIZE));
    CHECK(In(&gTestHwEwramData, KIV_MEM_EWRAM, KIV_MEM_EWRAM_SIZE));
    CHECK(In(&gTestHwEwramBss, KIV_MEM_EWRAM, KIV_MEM_EWRAM_SIZE));
    // A nonzero pattern shows that the initial value was really loaded, which a zeroed region
    // could not.
    CHECK(gTestHwIwramData == 0x11111111u);
    CHECK(gTestHwEwramData == 0x22222222u);
    CHECK(gTestHwIwramBss == 0);
    CHECK(gTestHwEwramBss == 0);
}

TEST_CASE("colour helper and register names beside a game's own") {
    CHECK(TestHwColour(31, 0, 0) == 0x001F);
    CHECK(TestHwColour(0, 31, 0) == 0x03E0);
    CHECK(TestHwColour(0, 0, 31) == 0x7C00);
    CHECK(TestHwColour(32 + 1, 2, 3) == (1 | 2 << 5 | 3 << 10));  // each channel kept to 5 bits
    CHECK(TestHwSameRegister() == 1);
}
