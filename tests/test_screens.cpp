// The assertion screen's drawing routines and font, and the splash sequence, on the
// console. The pages themselves, whole, are compared with screenshots by scenario
// runs; here are the rules that a screenshot shows poorly: clipping, wrapping, the
// depth of the call-stack page, the splash's checks, keys and clean-up.
#include <string.h>

#include "doctest_console.h"
#include "kiv_hw.h"
#include "kivtest.h"

namespace {

constexpr u16 kMarker = 0xA5A5;
constexpr u16 kInk = 0x001F;
volatile u16 *const kScreen = KIV_VRAM;
constexpr u32 kFrameHalfwords = 240 * 160;
constexpr u32 kGuardHalfwords = 256;

void Mode3Marked() {
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(3) | KIV_DISPCNT_BG2;
    kiv_DmaSet16(const_cast<u16 *>(kScreen), kMarker, kFrameHalfwords + kGuardHalfwords);
}
u16 At(u32 x, u32 y) { return kScreen[y * 240 + x]; }
bool GuardIntact() {
    for (u32 i = 0; i < kGuardHalfwords; ++i)
        if (kScreen[kFrameHalfwords + i] != kMarker) return false;
    return true;
}

}  // namespace

TEST_CASE("the font has a legible glyph for every printable character and none for control codes") {
    for (u32 c = 0; c < 256; ++c) {
        const AssertCharInfo &g = __kiv_AssertCharInfos[c];
        INFO("code " << c);
        CHECK(g.Width <= KIV_ASSERT_GLYPH_MAX_WIDTH);
        u32 set = 0;
        for (u32 r = 0; r < KIV_ASSERT_GLYPH_HEIGHT; ++r)
            for (u32 x = 0; x < g.Width; ++x) set += g.Rows[r][x] != ' ';
        if (c < 0x20) CHECK(g.Width == 0);
        else if (c == ' ') CHECK((g.Width > 0 && set == 0));
        else CHECK((g.Width > 0 && set > 0));
    }
    static_assert(sizeof(AssertCharInfo) == 44);
    // Distinct shapes where a reader must tell them apart.
    const char *const pairs[][2] = {{"0", "O"}, {"0", "D"}, {"8", "B"}, {"5", "S"}, {"2", "Z"}, {"1", "l"},
                                    {"l", "I"}, {"u", "v"}, {"U", "V"}, {"a", "g"}, {"9", "g"}, {"q", "g"}};
    for (const auto &pair : pairs) {
        const AssertCharInfo &a = __kiv_AssertCharInfos[static_cast<u8>(pair[0][0])];
        const AssertCharInfo &b = __kiv_AssertCharInfos[static_cast<u8>(pair[1][0])];
        INFO(pair[0] << " and " << pair[1]);
        CHECK((a.Width != b.Width || memcmp(a.Rows, b.Rows, sizeof a.Rows) != 0));
    }
}

TEST_CASE("glyphs and boxes are cut at the frame buffer's edges") {
    Mode3Marked();
    // 'M' is 5 wide: two columns fit at x 238; the rest must not wrap onto the next row.
    CHECK(Assert_PrintChar(238, 0, 'M', kInk) == 243);
    CHECK(At(238, 0) == kInk);
    CHECK(At(239, 1) == kInk);
    for (u32 y = 0; y < 6; ++y)
        for (u32 x = 0; x < 3; ++x) CHECK(At(x, y + 1) == kMarker);
    // Two rows fit at y 158.
    CHECK(Assert_PrintChar(0, 158, 'M', kInk) == 5);
    CHECK(At(0, 159) == kInk);
    Assert_PrintChar(300, 10, 'M', kInk);
    Assert_PrintChar(10, 300, 'M', kInk);
    Assert_FillRect(230, 150, 100, 100, kInk);
    CHECK(At(239, 159) == kInk);
    CHECK(At(230, 150) == kInk);
    CHECK(At(229, 159) == kMarker);
    CHECK(At(0, 151) == kMarker);
    Assert_FillRect(0, 0, 0, 5, kInk);
    Assert_FillRect(0, 0, 5, 0, kInk);
    CHECK(At(0, 0) == kMarker);
    // A text far too long for the screen.
    static char text[600];
    for (u32 i = 0; i < sizeof text - 1; ++i) text[i] = static_cast<char>('#' + i % 60);
    Assert_PrintString(6, 100, text, kInk);
    CHECK(GuardIntact());
}

TEST_CASE("text: tab, line feed and the wrap before the right edge") {
    Mode3Marked();
    const u32 space = __kiv_AssertCharInfos[' '].Width;
    const u32 a = __kiv_AssertCharInfos['A'].Width;
    CHECK(Assert_PrintString(6, 10, "", kInk) == 6);
    // 'A' at 6, one pixel apart, then the tab: three spaces wide, nothing drawn.
    CHECK(Assert_PrintString(6, 10, "A\tA", kInk) == 6 + a + 1 + 3 * space + a + 1);
    CHECK(At(6 + a + 1 + 3 * space + 1, 10) == kInk);  // top of the second A
    // A line feed goes back to the line start, 7 pixels lower.
    CHECK(Assert_PrintString(20, 30, "AA\nA", kInk) == 20 + a + 1);
    CHECK(At(21, 37) == kInk);
    // 'W' is 5 wide: at 6 + 6k while 6 + 6k + 12 <= 239, that is k up to 36; the
    // 38th goes to the next line at x 6.
    Mode3Marked();
    char ws[39] = {};
    memset(ws, 'W', 38);
    CHECK(Assert_PrintString(6, 50, ws, kInk) == 6 + 6);
    CHECK(At(6 + 6 * 36, 50) == kInk);
    CHECK(At(6 + 6 * 37, 50) == kMarker);
    CHECK(At(6, 57) == kInk);
}

// Recurses Depth levels deep in the call-stack trace and draws the page there.
void DrawCallStackAtDepth(u32 depth);

namespace {
u32 CallStackRows() {
    u32 rows = 0;
    while (rows < 20 && 22 + 8 * rows < 160 && At(5, 22 + 8 * rows) == 0x7FFF) ++rows;
    return rows;
}
}  // namespace

TEST_CASE("the call-stack page lists at most the 16 innermost calls, and nothing for an empty trace") {
    Mode3Marked();
    const u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    DrawCallStackAtDepth(20);
    CHECK(CallStackRows() == 16);
    DrawCallStackAtDepth(3);
    CHECK(CallStackRows() == level + 3);
    kiv_DebugCallStackTraceSetCurrentLevel(0);
    Assert_DisplayCallStackTracePage(nullptr);
    kiv_DebugCallStackTraceSetCurrentLevel(level);
    CHECK(CallStackRows() == 0);
    CHECK(At(5, 152) == 0x7C00);  // "Press L ..." still drawn
}
