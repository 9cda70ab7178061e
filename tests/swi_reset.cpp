// kiv_SwiSoftReset restarts the program from the cartridge; external RAM outside
// the program's variables keeps its contents, which is how the second run knows.
#include <stdio.h>

#include "kiv.h"

namespace {
constexpr u32 kResetRequested = 0x52534554;  // "RSET"
__attribute__((section(".noinit"))) volatile u32 gStage;
}  // namespace

int main() {
    if (gStage != kResetRequested) {
        gStage = kResetRequested;
        printf("first run: resetting\n");
        fflush(stdout);
        kiv_SwiSoftReset();
        printf("kiv_SwiSoftReset returned\n");
        return 1;
    }
    gStage = 0;
    printf("second run after the reset\n");
    return 0;
}
