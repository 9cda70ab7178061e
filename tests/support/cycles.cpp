// Cycle counter: timers 0 and 1 cascaded into one 32-bit count of CPU cycles.
#include "kivtest.h"

namespace kivt {
namespace {
volatile u16 &RegTm0Data = *reinterpret_cast<volatile u16 *>(0x04000100);
volatile u16 &RegTm0Control = *reinterpret_cast<volatile u16 *>(0x04000102);
volatile u16 &RegTm1Data = *reinterpret_cast<volatile u16 *>(0x04000104);
volatile u16 &RegTm1Control = *reinterpret_cast<volatile u16 *>(0x04000106);
}  // namespace

__attribute__((noinline)) void CyclesStart() {
    RegTm0Control = 0;
    RegTm1Control = 0;
    RegTm0Data = 0;  // reload values, taken when the timers start
    RegTm1Data = 0;
    RegTm1Control = 0x0084;  // counts timer 0's overflows
    RegTm0Control = 0x0080;  // counts every cycle
}

__attribute__((noinline)) u32 CyclesStop() {
    RegTm0Control = 0;
    return (static_cast<u32>(RegTm1Data) << 16) | RegTm0Data;
}

u32 CyclesOverhead() {
    CyclesStart();
    return CyclesStop();
}

}  // namespace kivt
