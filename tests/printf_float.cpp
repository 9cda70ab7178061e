// A ROM linked with PRINTF_FLOAT: the small C library's printf converts floating
// point, which it leaves out by default.
#include <stdio.h>

int main(int argc, char **) {
    volatile double value = 2.5 + argc;  // not folded into a constant string
    printf("value %.2f\n", value);
    return 0;
}
