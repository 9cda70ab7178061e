/*
 * Prints one line, then returns the nonzero status 3 from main.
 */
#include <stdio.h>

int main() {
    printf("about to exit with 3\n");
    return 3;
}
