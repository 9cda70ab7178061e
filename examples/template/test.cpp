// The game's own tests, run on the console: the build makes template-test.gba
// beside the game, and `ctest --test-dir build` runs it in kiv-run (see
// kiv_add_test in CMakeLists.txt). Add your cases here, or more files to its SOURCES.
#include <kiv_test.h>

TEST_CASE("a key held by the test is held for the game") {
    kiv_PadInit();
    const PadState *pad = kiv_PadQuery();

    kiv_TestHoldKeys(KEY_RIGHT);  // through kiv-run; the next capture sees it
    kiv_PadCapture();
    CHECK((pad->Held & KEY_RIGHT) != 0);
    CHECK((pad->Held & KEY_LEFT) == 0);

    kiv_TestHoldKeys(0);
    kiv_PadCapture();
    CHECK((pad->Held & KEY_RIGHT) == 0);
}
