// The assertion screen's pages, drawn through their internal entry points (the
// screen itself never returns).
#include "bench.h"

namespace {

// The report keeps a pointer to this array, so it needs static storage to outlive Report().
// NumCallStackEntries has to match its length.
const char *gCallStack[] = {"kiv_DmaSet16", "kiv_PalBgClear"};

// A report of typical length.
AssertInfo Report() {
    // The empty braces zero every field first, so one that is not assigned below reads as 0 or
    // null.
    AssertInfo info{};
    info.pExpression = "SizeIn16BitWords != 0";
    info.pFile = "src/kivDma";
    info.pFunction = "kiv_DmaSet16";
    info.Line = 160;
    info.pDescription = "SizeIn16BitWords must not be 0";
    info.NumCallStackEntries = 2;
    info.ppCallStack = gCallStack;
    return info;
}

}  // namespace

KIV_BENCH("Assertion screen: drawing a page (mode 3)") {
    // Saved here and put back after the last measurement, so that later benchmarks find the
    // display mode they had.
    const u16 display = KIV_REG_DISPCNT;
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(3) | KIV_DISPCNT_BG2;
    const AssertInfo info = Report();
    kivb::Row("assert main page", kivb::MeasureWarm([&] { Assert_DisplayMainPage(&info); }), 1);
    // The longest description the buffer holds, and a long expression.
    AssertInfo full = info;
    // Static storage keeps the buffer off the stack and starts it zeroed. The loop stops one short
    // of the end, so the last byte remains as the terminator.
    static char description[KIV_DEBUG_BUFFER_SIZE];
    for (u32 i = 0; i < sizeof description - 1; ++i) description[i] = static_cast<char>('a' + i % 26);
    full.pDescription = description;
    // The expression is the tail of the same text: starting 55 characters into a description of
    // 255 leaves 200.
    full.pExpression = description + 55;
    kivb::Row("assert main page, longest texts", kivb::MeasureWarm([&] { Assert_DisplayMainPage(&full); }), 1);
    kivb::Row("assert call-stack page", kivb::MeasureWarm([&] { Assert_DisplayCallStackTracePage(&info); }), 1);
    // The unit count is the length of the string, so the last column reads as cycles per
    // character. It must change with the text.
    kivb::Row("assert print 37 chars", kivb::MeasureWarm([] {
                  Assert_PrintString(5, 145, "Press A, B, START and SELECT to reset", 0x7C00);
              }), 37);
    // Here the units are the 42 rows of the box, which makes the last column cycles per row.
    kivb::Row("assert box 230 x 42", kivb::MeasureWarm([] { Assert_FillRect(5, 98, 230, 42, 0x7FFF); }), 42);
    KIV_REG_DISPCNT = display;
    kivb::Note("");
    // A frame is 280,896 cycles, so 0.8 frames is about 225,000 cycles and 1.5 about 421,000.
    kivb::Note("The main page must draw in under 2 frames (561,792 cycles): it takes 0.8, and 1.5 with a");
    kivb::Note("description of 255 characters and an expression of 200. Characters cost most, about 470 cycles");
    kivb::Note("each: one traced call (about 95 cycles of hooks), the wrap test, and the glyph plotted by ARM");
    kivb::Note("code in internal RAM (156 bytes) reading the glyph record from ROM a byte per pixel. Each box");
    kivb::Note("row is one traced DMA fill (about 670 cycles for 230 pixels); the page clear is one DMA fill.");
    kivb::Note("The call-stack page's figure is for this benchmark's shallow trace.");
}
