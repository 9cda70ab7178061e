// The mosaic register cannot be read back by the program, so the runner reads it:
// each stage writes the register, names itself and holds it for ten frames, in which
// the runner compares the register and prints what it read (see tests/CMakeLists.txt).
#include <stdio.h>

#include "kiv.h"

namespace {

volatile u16 &RegDispStat = *reinterpret_cast<volatile u16 *>(0x04000004);

void WaitFrames(u32 frames) {
    for (u32 i = 0; i < frames; ++i) {
        while (RegDispStat & 1) {
        }
        while (!(RegDispStat & 1)) {
        }
    }
}

}  // namespace

int main() {
    // Frames 0-9: the object half was never set.
    kiv_BgSetMosaicSize(2, 7);
    printf("stage 1\n");
    WaitFrames(10);
    // Frames 10-19: the object half at 3 across and 5 down, as the object module
    // keeps it.
    __kiv_ObjMosaicSize = 0x0503;
    kiv_BgSetMosaicSize(2, 7);
    printf("stage 2\n");
    WaitFrames(10);
    // From frame 20: every size at its largest.
    __kiv_ObjMosaicSize = 0x0F0F;
    kiv_BgSetMosaicSize(15, 15);
    printf("stage 3\n");
    for (;;) WaitFrames(1);
}
