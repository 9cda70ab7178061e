// The scroll registers cannot be read back by the program; the runner compares
// their latched values. Part one is in place from frame 5 on, part two from
// frame 65 on, part three from 125 on (see tests/CMakeLists.txt for the bytes).
#include "ham.h"
#include "kiv.h"

namespace {

alignas(4) u8 gMapBuffer[KIV_SUBSYSTEM_MAP_REQUIREDMEMORY];
u16 gData[64 * 64];
u8 gBytes[64 * 64];

volatile u16 &Reg16(u32 address) { return *reinterpret_cast<volatile u16 *>(address); }

void WaitFrames(u32 n) {
    volatile u16 &status = Reg16(0x04000004);
    while (n--) {
        while (status & 1) {
        }
        while (!(status & 1)) {
        }
    }
}

void Sentinel(u32 bg, u16 h, u16 v) {
    Reg16(0x04000010 + 4 * bg) = h;
    Reg16(0x04000012 + 4 * bg) = v;
}

}  // namespace

int main() {
    kiv_MapInit(gMapBuffer);
    // Background 0 writes its position when a scroll changes a whole pixel.
    kiv_MapCreate(0, 64, 64, gData, 2, 0x23E0);
    kiv_MapScroll(0, 4 << 12, 3 << 12);
    // Background 1 waits for kiv_MapTransmit: its scroll writes nothing.
    kiv_MapCreate(1, 64, 64, gData, 2, 0x21E0);
    Sentinel(1, 0x77, 0x77);
    kiv_MapScroll(1, 5 << 12, 6 << 12);
    // A rotation map on background 2: identity matrix, reference point with the offsets.
    kiv_MapCreate(2, 64, 64, gBytes, 1, 0x23E0 | MAP_FLAGS_ROTATION);
    kiv_MapScroll(2, 7 << 12, 9 << 12);
    // Background 3 with MAP_FLAGS_NOTRANSMIT: a small step writes nothing.
    kiv_MapCreate(3, 64, 64, gData, 2, 0x31E0);
    Sentinel(3, 0x33, 0x33);
    kiv_MapScroll(3, 1 << 12, 0);
    WaitFrames(60);

    // Half a pixel changes no whole pixel, so nothing is written; kiv_MapTransmit
    // skips maps that write on scroll and maps that never transmit.
    Sentinel(0, 0x55, 0x55);
    kiv_MapScroll(0, 0x800, 0);
    kiv_MapTransmit();
    WaitFrames(60);

    // Background 3: a full redraw writes even without transmit flags.
    kiv_MapScroll(3, 0, 21 << 15);
    for (;;) WaitFrames(1);
}
