// kiv_add_rom's TRACE: the game's own functions enter the call-stack trace in the
// debug variant and cost nothing in the release variant, which keeps no trace.
#include <stdio.h>

#include "kiv.h"

__attribute__((noinline)) u32 TraceDepthInside() { return kiv_DebugCallStackTraceGetCurrentLevel(); }

int main() {
    printf("trace depth %lu\n", static_cast<unsigned long>(TraceDepthInside()));
    return 0;
}
