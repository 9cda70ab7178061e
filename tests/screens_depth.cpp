// Built with the profiling hooks, so that each level of the recursion is a level of
// the call-stack trace.
#include "kiv.h"

__attribute__((noinline)) void DrawCallStackAtDepth(u32 depth) {
    if (depth > 1) {
        DrawCallStackAtDepth(depth - 1);
        __asm__ volatile("" ::: "memory");  // not a tail call: the level stays
        return;
    }
    Assert_DisplayCallStackTracePage(nullptr);
}
