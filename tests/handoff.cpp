// A failed check with a callback that returns: the report goes on to the screen.
#include <stdio.h>

#include "kiv.h"

static void Callback(AssertInfo *info) {
    printf("callback: %s in %s\n", info->pExpression, info->pFunction);
    fflush(stdout);
}

int main() {
    kiv_DebugSetOnAssert(Callback);
    static u32 source[4];
    kiv_DmaCopy32(nullptr, source, 4);
    printf("kiv_DmaCopy32 returned after a failed check\n");
    return 0;
}
