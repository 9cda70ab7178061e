// The assertion screen, driven by the runner. Built twice:
//
// KIV_SCENARIO 0: a failed check with no callback, four calls deep (the main page,
// the call-stack page after R, back after L + R, and the reset once A, B, START and
// SELECT are held together; the second boot ends the run).
// KIV_SCENARIO 1: a report with texts too long for their boxes, line feeds,
// every printable character, and a negative line number; video RAM right after the
// frame buffer is marked beforehand and must stay as it is.
// KIV_SCENARIO 2: a failed check inside the vertical-blank handler.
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
