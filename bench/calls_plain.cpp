/*
 * Adds one to its argument behind an empty asm statement that hides the value from the optimiser.
 */
#include "kiv.h"

extern "C" __attribute__((noinline)) u32 BenchPlainLeaf(u32 x) {
    __asm__ volatile("" : "+r"(x));
    return x + 1;
}
