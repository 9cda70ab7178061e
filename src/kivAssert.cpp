// Assertion reporting and the assertion screen: formats a failed check into a
// report, collects the call stack, hands the report to the application's callback
// and then shows it on a screen of its own until the player resets the console.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "hw/bg.h"
#include "kivInternal.h"

#define KIV_SOURCE "src/kivAssert"

namespace {

constexpr u32 kScreenWidth = 240;
constexpr u32 kScreenHeight = 160;

constexpr u16 kBackground = 0x6F7B;  // grey
constexpr u16 kTitleBar = 0x001F;    // red
constexpr u16 kTitle = 0x03FF;       // yellow
constexpr u16 kLabel = 0x7C00;       // blue
constexpr u16 kBox = 0x7FFF;         // white
constexpr u16 kValue = 0x0000;       // black

constexpr u16 kResetKeys[] = {KEY_A, KEY_B, KEY_START, KEY_SELECT};
constexpr u32 kCallStackPageEntries = 16;

KIV_INLINE volatile u16 *Pixel(u32 x, u32 y) { return &KIV_VRAM[y * kScreenWidth + x]; }

KIV_INLINE u32 Min(u32 a, u32 b) { return a < b ? a : b; }

}  // namespace

// The glyph's set pixels that fall inside the frame buffer (defined at the end).
extern "C" __attribute__((long_call)) void __kiv_AssertPlotGlyph(u32 x, u32 y, const AssertCharInfo *pGlyph,
                                                                  u16 color);

namespace {

// Runs in interrupt context: the vertical blank only wakes the screen's loop.
void AssertInterruptHandler(void) { kiv_IntrAcknowledge(INT_TYPE_VBL); }

enum class Page { Main, CallStack };

// Every DMA channel stopped, sound DMA routed nowhere with both FIFOs emptied, the
// tone channels and the master switch off.
KIV_INLINE void StopDmaAndSound() {
    for (u32 channel = 0; channel < 4; ++channel) KIV_REG_DMA_CNT_H(channel) = 0;
    KIV_REG_SOUNDCNT_H = KIV_SOUNDCNT_H_A_RESET | KIV_SOUNDCNT_H_B_RESET;
    KIV_REG_SOUNDCNT_L = 0;
    KIV_REG_SOUNDCNT_X = 0;
}

}  // namespace

extern "C" {

__attribute__((noreturn)) void __kiv_AssertScreenShow(AssertInfo *pInfo);

const char KIVASSERT_C[] = "KIV Library 2.5 Debug/Assertion Module";

POnAssertFunc __kiv_DebugOnAssert = nullptr;

KIV_NOTRACE void kiv_DebugSetOnAssert(POnAssertFunc OnAssert) { __kiv_DebugOnAssert = OnAssert; }

KIV_NOTRACE void kiv_DebugAssert(const char *pExpression, const char *pFile, const char *pFunction, s32 Line,
                                 const char *pDescription, ...) {
    KeepString(KIVASSERT_C);

    // Bounded: a description that formats longer than the buffer is cut, never
    // written past it.
    va_list args;
    va_start(args, pDescription);
    vsnprintf(__kiv_DebugBuffer, sizeof __kiv_DebugBuffer, pDescription, args);
    va_end(args);

    const char *callStack[KIV_CALLSTACK_MAX_ENTRIES];
    AssertInfo info;
    info.pExpression = pExpression;
    info.pFile = pFile;
    info.pFunction = pFunction;
    info.Line = Line;
    info.pDescription = __kiv_DebugBuffer;
    info.NumCallStackEntries = 0;

    // Innermost call first; the address of level 0 is asked once and level 0 is
    // never listed. A trace deeper than the list keeps its innermost names.
    u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    while (kiv_DebugCallStackTraceGetFuntionAddr(level) != 0 && level != 0 &&
           info.NumCallStackEntries < KIV_CALLSTACK_MAX_ENTRIES) {
        callStack[info.NumCallStackEntries++] = kiv_DebugCallStackTraceGetFuntionName(level);
        --level;
    }
    info.ppCallStack = callStack;

    if (__kiv_DebugOnAssert != nullptr) __kiv_DebugOnAssert(&info);

    __kiv_AssertScreenShow(&info);
}

void Assert_FillRect(u32 X, u32 Y, u32 Width, u32 Height, u16 Color) {
    if (X >= kScreenWidth || Y >= kScreenHeight) return;
    const u32 width = Min(Width, kScreenWidth - X);
    const u32 height = Min(Height, kScreenHeight - Y);
    if (width == 0) return;
    for (u32 r = 0; r < height; ++r) kiv_DmaSet16(const_cast<u16 *>(Pixel(X, Y + r)), Color, width);
}

u32 Assert_PrintChar(u32 X, u32 Y, u8 Char, u16 Color) {
    const AssertCharInfo &glyph = __kiv_AssertCharInfos[Char];
    __kiv_AssertPlotGlyph(X, Y, &glyph, Color);
    return X + glyph.Width;
}

u32 Assert_PrintString(u32 X, u32 Y, const char *pText, u16 Color) {
    const u32 lineStart = X;
    const u32 length = strlen(pText);
    for (u32 i = 0; i < length; ++i) {
        const u8 c = static_cast<u8>(pText[i]);
        if (c == '\t') {
            X += 3 * __kiv_AssertCharInfos[' '].Width;
        } else if (c == '\n') {
            Y += KIV_ASSERT_LINE_HEIGHT;
            X = lineStart;
        } else {
            if (X + 2 * __kiv_AssertCharInfos[c].Width + 2 > kScreenWidth - 1) {
                Y += KIV_ASSERT_LINE_HEIGHT;
                X = lineStart;
            }
            X = Assert_PrintChar(X, Y, c, Color) + 1;
        }
    }
    return X;
}

// The pages draw with the routines above; they leave the call-stack trace as the
// failed check left it, which the call-stack page then walks.
KIV_NOTRACE void Assert_DisplayMainPage(const AssertInfo *pInfo) {
    kiv_BmpClear(kBackground);
    Assert_FillRect(0, 0, 240, 9, kTitleBar);
    Assert_PrintString(5, 2, "KIV Library 2.5", kTitle);
    Assert_PrintString(155, 2, "Assertion failed!", kTitle);

    Assert_PrintString(5, 15, "File:", kLabel);
    Assert_FillRect(5, 21, 190, 7, kBox);
    Assert_PrintString(6, 22, pInfo->pFile, kValue);

    char line[12];
    snprintf(line, sizeof line, "%ld", static_cast<long>(pInfo->Line));
    Assert_PrintString(200, 15, "Line:", kLabel);
    Assert_FillRect(200, 21, 35, 7, kBox);
    Assert_PrintString(201, 22, line, kValue);

    Assert_PrintString(5, 33, "Function:", kLabel);
    Assert_FillRect(5, 39, 230, 7, kBox);
    Assert_PrintString(6, 40, pInfo->pFunction, kValue);

    Assert_PrintString(5, 51, "Expression:", kLabel);
    Assert_FillRect(5, 57, 230, 28, kBox);
    Assert_PrintString(6, 58, pInfo->pExpression, kValue);

    Assert_PrintString(5, 91, "Description:", kLabel);
    Assert_FillRect(5, 98, 230, 42, kBox);
    Assert_PrintString(6, 99, pInfo->pDescription, kValue);

    Assert_PrintString(5, 145, "Press A, B, START and SELECT to reset", kLabel);
    Assert_PrintString(5, 152, "Press R for Call Stack Page", kLabel);
}

KIV_NOTRACE void Assert_DisplayCallStackTracePage(const AssertInfo *) {
    kiv_BmpClear(kBackground);
    Assert_FillRect(0, 0, 240, 9, kTitleBar);
    Assert_PrintString(5, 2, "KIV Library 2.5", kTitle);
    Assert_PrintString(187, 2, "Callstack!", kTitle);
    Assert_PrintString(5, 15, "Address:", kLabel);
    Assert_PrintString(70, 15, "Functionname:", kLabel);

    // Innermost first, from the trace as it is now: the same as at the failed check.
    u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    for (u32 k = 0; k < kCallStackPageEntries; ++k) {
        const u32 address = kiv_DebugCallStackTraceGetFuntionAddr(level);
        if (address == 0 || level == 0) break;
        const char *name = kiv_DebugCallStackTraceGetFuntionName(level);
        char text[12];
        // The code's address, as a disassembly or the map file gives it: Thumb
        // functions are entered at their address + 1, ARM functions are not.
        snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(address & ~1u));
        Assert_FillRect(5, 22 + 8 * k, 230, 7, kBox);
        Assert_PrintString(6, 23 + 8 * k, text, kValue);
        Assert_PrintString(70, 23 + 8 * k, name, kValue);
        --level;
    }
    Assert_PrintString(5, 152, "Press L for Assertion Page", kLabel);
}

// Takes the console over with the report, for good.
KIV_NOTRACE __attribute__((noreturn)) void __kiv_AssertScreenShow(AssertInfo *pInfo) {
    __kiv_AssertScreenNotify(pInfo);

    kiv_IntrStopAll();
    KIV_REG_IME = 0;
    // The screen takes over the whole console: a game's horizontal-blank DMA would
    // go on writing the registers it draws with, and sound DMA without its mixer
    // loops the last samples.
    StopDmaAndSound();
    // The effect module is started here as the pad module is below: the game may
    // never have started it.
    kiv_FxInit();
    kiv_FxSetMode(FX_LAYER_ALL, FX_LAYER_ALL, FX_MODE_NONE);
    kiv_FxTransmit();
    // Mode 3 with background 2 alone, and the halfword after the display control
    // register cleared with it.
    KIV_REG32(KIV_OFS_DISPCNT) = KIV_DISPCNT_MODE(3) | KIV_DISPCNT_BG2;
    // Background 2 unscaled and unmoved.
    kiv::hw::BgAffineRegs(2).X = 0;
    kiv::hw::BgAffineRegs(2).Y = 0;
    kiv::hw::SetAffineIdentity(2);
    // No mosaic, neither background 2's bit nor the sizes (both write-only for us).
    kiv::hw::BgControl(2) = 0;
    KIV_REG_MOSAIC = 0;
    kiv_PadInit();
    kiv_IntrStartHandler(INT_TYPE_VBL, AssertInterruptHandler);

    Assert_DisplayMainPage(pInfo);
    Page page = Page::Main;
    for (;;) {
        kiv_PadCapture();
        bool reset = true;
        for (u16 key : kResetKeys)
            if (!(kiv_PadQuery()->Held & key)) {
                reset = false;
                break;
            }
        if (reset) {
            kiv_IntrStopAll();
            kiv_SwiSoftReset();
        }
        const u16 pressed = kiv_PadQuery()->Pressed;
        if ((pressed & KEY_L) && page != Page::Main) {
            Assert_DisplayMainPage(pInfo);
            page = Page::Main;
        } else if ((pressed & KEY_R) && page != Page::CallStack) {
            Assert_DisplayCallStackTracePage(pInfo);
            page = Page::CallStack;
        } else {
            kiv_SwiHalt();
        }
    }
}

}  // extern "C"

// The rest of each glyph is cut off at the frame buffer's edges, so a text running
// past an edge never writes outside it. The screen's hot path: ARM code in internal
// RAM, kept out of the call-stack trace.
extern "C" __attribute__((target("arm"), section(".iwram.kivAssert.plot"), long_call, noinline,
                          no_instrument_function)) void
__kiv_AssertPlotGlyph(u32 x, u32 y, const AssertCharInfo *pGlyph, u16 color) {
    if (x >= kScreenWidth || y >= kScreenHeight) return;
    const u32 rows = Min(KIV_ASSERT_GLYPH_HEIGHT, kScreenHeight - y);
    const u32 columns = Min(pGlyph->Width, kScreenWidth - x);
    volatile u16 *line = Pixel(x, y);
    const char *bits = pGlyph->Rows[0];
    for (u32 r = 0; r < rows; ++r, line += kScreenWidth, bits += KIV_ASSERT_GLYPH_MAX_WIDTH)
        for (u32 c = 0; c < columns; ++c)
            if (bits[c] != ' ') line[c] = color;
}
