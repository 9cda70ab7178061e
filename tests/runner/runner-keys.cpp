// Keys set through the control channel are seen by the very next read of the key register.
#include <stdio.h>

#include "kiv.h"

static volatile u16 &RegKeyInput = *reinterpret_cast<volatile u16 *>(0x04000130);

int main() {
    printf("@@kiv:keys 0x0009\n");  // A + START
    fflush(stdout);
    const u16 held = static_cast<u16>(~RegKeyInput & 0x3FF);
    printf("@@kiv:keys 0\n");
    fflush(stdout);
    const u16 after = static_cast<u16>(~RegKeyInput & 0x3FF);
    printf("keys seen 0x%04x then 0x%04x\n", held, after);
    return held == 0x0009 && after == 0 ? 0 : 1;
}
