// A BIOS call whose answer tells which BIOS served it.
#include <stdio.h>

#include "kiv.h"

int main() {
    printf("BIOS division: 0x%08lx\n", static_cast<unsigned long>(kiv_SwiDivSafe(84, 2)));
    return 0;
}
