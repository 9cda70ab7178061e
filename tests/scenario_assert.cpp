// The assertion screen, driven by the runner. Built twice:
//
// KIV_SCENARIO 0: a failed check with no callback, four calls deep (the main page,
// the call-stack page after R, back after L + R, and the reset once A, B, START and
// SELECT are held together; the second boot ends the run).
// KIV_SCENARIO 1: a report with texts too long for their boxes, line feeds,
// every printable character, and a negative line number; video RAM right after the
// frame buffer is marked beforehand and must stay as it is.
// KIV_SCENARIO 2: a failed check inside the vertical-blank handler.
// KIV_SCENARIO 3: the check fails in a game that streams a horizontal-blank DMA into
// background 2's matrix, plays sound by DMA and draws background 2 with mosaic; the
// screen must stop all of it and look as in scenario 0.
//
// This file is built with the profiling hooks, so its own functions make up the
// call-stack trace, and the check is made here too: the screenshots then show
// addresses, names and a line that changes in the library do not move.
#include <stdio.h>

#include "kiv.h"
#include "kiv_hw.h"

extern "C" void __kiv_AssertScreenNotify(const AssertInfo *pInfo) {
    // The screen is what these runs are about: no request to end them.
    printf("screen shows: %s in %s\n", pInfo->pExpression, pInfo->pFunction);
    fflush(stdout);
}

namespace {

constexpr u32 kSecondBoot = 0x424F4F54;  // "BOOT"
__attribute__((section(".noinit"))) volatile u32 gBoot;

// Past the 240 x 160 frame buffer of mode 3.
volatile u16 *const kAfterFrameBuffer = reinterpret_cast<volatile u16 *>(KIV_MEM_VRAM + 240 * 160 * 2);

#if KIV_SCENARIO == 3
// Half a texel a pixel: the report at twice its width, were it left running.
alignas(4) const u16 kStretch = 0x0080;
alignas(4) const u32 kSamples[64] = {0x7F807F80u, 0x807F807Fu};
#endif

}  // namespace

// Plain names on the call-stack page, as a C game would have.
extern "C" {
__attribute__((noinline)) void ReadSaveSlot(const void *pSlot) {
    if (pSlot == nullptr)
        kiv_DebugAssert("pSlot != NULL", "src/game/save", __func__, 42, "pSlot must not be NULL. Pass the slot to read.");
}
__attribute__((noinline)) void LoadLevel(u32 level) { ReadSaveSlot(level < 3 ? "slot" : nullptr); }
__attribute__((noinline)) void StartGame() { LoadLevel(3); }
void FailInHandler() { ReadSaveSlot(nullptr); }
}

int main() {
#if KIV_SCENARIO == 1
    for (u32 i = 0; i < 512; ++i) kAfterFrameBuffer[i] = 0xA5A5;
    kiv_DebugAssert(
        "ADDR(pVeryLongPointerName) + SizeOfTheWholeThingInBytes <= ADDR(pTheEndOfTheRegionWeAreAllowedToWriteInto) "
        "&& TheSecondConditionThatAlsoHasToHoldForTheCallToMakeSense != FALSE\n"
        "line 5\nline 6\nline 7\nline 8\nline 9\nline 10\nline 11\nline 12\nline 13\nline 14\nline 15\n"
        "line 16 is cut off by the bottom edge of the screen",
        "src/some/deeply/nested/directory/with/a/very/long/name/kivSomethingWithALongName",
        "kiv_AFunctionWithANameSoLongThatItCannotPossiblyFitIntoItsBoxOnTheAssertionScreen", -42,
        "%s", " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\n"
        "The quick brown fox jumps over the lazy dog. THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.\n"
        "\tA tab, then text.");
#else
    if (gBoot == kSecondBoot) {
        gBoot = 0;
        printf("second boot after the reset\n");
        return 0;
    }
    gBoot = kSecondBoot;
    printf("first boot\n");
    fflush(stdout);
    // A game's state that the screen must undo: a mode with windows and objects, a
    // brightness effect, and an interrupt of its own.
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(1) | KIV_DISPCNT_BG0 | KIV_DISPCNT_OBJ | KIV_DISPCNT_WIN0;
    KIV_REG_BLDCNT = KIV_LAYER_BG0 | KIV_BLDCNT_EFFECT_BRIGHTEN;
    KIV_REG_BLDY = 8;
    kiv_IntrStartHandler(INT_TYPE_HBL, [] { kiv_IntrAcknowledge(INT_TYPE_HBL); });
#if KIV_SCENARIO == 3
    KIV_REG_BGCNT(2) = KIV_BGCNT_MOSAIC;
    KIV_REG_MOSAIC = 0x0033;
    // DMA 0: background 2's PA at every horizontal blank.
    KIV_REG_DMA_SAD(0) = reinterpret_cast<u32>(&kStretch);
    KIV_REG_DMA_DAD(0) = KIV_MEM_IO + KIV_OFS_BG2PA;
    KIV_REG_DMA_CNT_L(0) = 1;
    KIV_REG_DMA_CNT_H(0) = KIV_DMA_ENABLE | KIV_DMA_START_HBLANK | KIV_DMA_REPEAT | KIV_DMA_16BIT | KIV_DMA_SRC_FIXED |
                           KIV_DMA_DEST_RELOAD;
    // DMA 1: samples into FIFO A, timer 0 at about 16 kHz, sound A to both sides.
    KIV_REG_SOUNDCNT_X = KIV_SOUNDCNT_X_ENABLE;
    KIV_REG_SOUNDCNT_L = 0x1177;  // the tone channels on as well
    KIV_REG_SOUNDCNT_H = KIV_SOUNDCNT_H_A_RIGHT | KIV_SOUNDCNT_H_A_LEFT | KIV_SOUNDCNT_H_A_RESET;
    KIV_REG_DMA_SAD(1) = reinterpret_cast<u32>(kSamples);
    KIV_REG_DMA_DAD(1) = KIV_MEM_IO + KIV_OFS_FIFO_A;
    KIV_REG_DMA_CNT_H(1) = KIV_DMA_ENABLE | KIV_DMA_START_SPECIAL | KIV_DMA_REPEAT | KIV_DMA_32BIT | KIV_DMA_DEST_FIXED;
    KIV_REG_TM_CNT_L(0) = static_cast<u16>(0x10000 - 1024);
    KIV_REG_TM_CNT_H(0) = KIV_TIMER_ENABLE;
    // DMA 2: a vertical-blank copy that repeats.
    KIV_REG_DMA_SAD(2) = reinterpret_cast<u32>(&kStretch);
    KIV_REG_DMA_DAD(2) = KIV_MEM_IO + KIV_OFS_BG2PA;
    KIV_REG_DMA_CNT_L(2) = 1;
    KIV_REG_DMA_CNT_H(2) = KIV_DMA_ENABLE | KIV_DMA_START_VBLANK | KIV_DMA_REPEAT | KIV_DMA_SRC_FIXED;
    // Let the streams run for a few frames before the check fails.
    for (u32 frame = 0; frame < 3; ++frame) {
        while (KIV_REG_VCOUNT != 160) {
        }
        while (KIV_REG_VCOUNT == 160) {
        }
    }
#endif
#if KIV_SCENARIO == 2
    kiv_IntrStartHandler(INT_TYPE_VBL, FailInHandler);
    for (;;) kiv_SwiHalt();
#else
    StartGame();
    printf("StartGame returned after a failed check\n");
    return 1;
#endif
#endif
}
