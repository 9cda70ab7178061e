/* Unit tests of a game's own code, run on the console.
 *
 * A test source includes this header and writes doctest cases:
 *
 *     #include <kiv_test.h>
 *     TEST_CASE("a hit takes one life") { ... CHECK(player.lives == 2); }
 *
 * and the game's CMakeLists.txt registers them with ctest:
 *
 *     kiv_add_test(mygame-tests SOURCES tests/player_test.cpp player.cpp LIBRARIES ...)
 *
 * kiv_add_test builds one ROM from the sources, linked with the debug variant of
 * kiv and a main() that runs every case; ctest runs it in kiv-run. The ROM's exit
 * code is doctest's result, so any failed case fails the ctest entry.
 *
 * On the console:
 * - a failed CHECK prints its file, line and expression and the case goes on;
 * - a failed REQUIRE does the same and ends the case there;
 * - a failed library check inside a case (an argument kiv refuses) fails the case
 *   with the check's report (expression, source, function, description, call stack)
 *   and ends it; the next case runs. Outside a case the assertion screen takes over,
 *   as in the game, and kiv-run ends the run with code 134.
 * doctest runs without exceptions, signals or threads; its command line is not read.
 */
#ifndef KIV_TEST_H
#define KIV_TEST_H

#define DOCTEST_CONFIG_NO_EXCEPTIONS_BUT_WITH_ALL_ASSERTS
#define DOCTEST_CONFIG_NO_POSIX_SIGNALS
#define DOCTEST_CONFIG_NO_MULTITHREADING
#define DOCTEST_CONFIG_COLORS_NONE
#include <doctest/doctest.h>

#include "kiv.h"

/* Holds exactly these keys (KEY_A ... KEY_L) from the next read of the key register
 * on, through kiv-run's control channel; 0 releases them all. On hardware it does
 * nothing. */
void kiv_TestHoldKeys(u16 Keys);

#endif
