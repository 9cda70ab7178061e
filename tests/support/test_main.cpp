// Entry point of every test ROM: runs the doctest cases linked into it and exits
// with doctest's result, which the runner passes on to ctest.
#define DOCTEST_CONFIG_IMPLEMENT
#include "doctest_console.h"

int main() {
    doctest::Context context;
    context.setOption("no-colors", true);
    context.setOption("no-path-filenames", true);
#ifdef KIVT_RELEASE
    // The release variant of libkiv has no checks: the cases that provoke them
    // (decorated with kivt::checks) do not apply to it.
    context.setOption("test-suite-exclude", "checks");
#endif
    return context.run();
}
