// Entry point of every test ROM: runs the doctest cases linked into it and exits
// with doctest's result, which the runner passes on to ctest.
#define DOCTEST_CONFIG_IMPLEMENT
#include "doctest_console.h"

int main() {
    doctest::Context context;
    context.setOption("no-colors", true);
    context.setOption("no-path-filenames", true);
    return context.run();
}
