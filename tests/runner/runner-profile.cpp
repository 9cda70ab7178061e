// A run whose split of cycles is known: a busy loop in cartridge ROM (Thumb), one in
// internal RAM (ARM), and a stretch halted in the vertical-blank wait. Each is
// measured with the cycle counter and printed, for the profile to be checked against.
#include <stdio.h>

#include "kiv.h"
#include "kivtest.h"

namespace {
void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }
}  // namespace

// runner-profile-spin.S
extern "C" void SpinInRom(u32 count);
extern "C" void SpinInIwram(u32 count);

namespace {

// Called through a pointer: a branch with link cannot reach internal RAM from ROM.
void (*volatile spinInIwram)(u32) = SpinInIwram;

}  // namespace

int main() {
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);

    kivt::CyclesStart();
    SpinInRom(600000);
    const u32 rom = kivt::CyclesStop();

    kivt::CyclesStart();
    spinInIwram(1000000);
    const u32 iwram = kivt::CyclesStop();

    kivt::CyclesStart();
    for (int i = 0; i < 20; ++i) kiv_SwiVBlankIntrWait();
    const u32 waiting = kivt::CyclesStop();

    printf("rom loop: %lu cycles\n", static_cast<unsigned long>(rom));
    printf("iwram loop: %lu cycles\n", static_cast<unsigned long>(iwram));
    printf("waiting: %lu cycles\n", static_cast<unsigned long>(waiting));
    return 0;
}
