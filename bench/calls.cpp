// Two identical leaf functions, one with the profiling hooks (this file is compiled
// like the library's modules) and one without.
#include "kiv.h"

extern "C" __attribute__((noinline)) u32 BenchInstrumentedLeaf(u32 x) {
    __asm__ volatile("" : "+r"(x));
    return x + 1;
}
