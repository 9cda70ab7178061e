// Cases that fail, each in its own way; the output and the result are checked by
// expect_failing.cmake.
#include <kiv_test.h>
#include <stdio.h>

#include "score.h"

TEST_CASE("a failed CHECK") {
    CHECK(AddPoints(1, 2) == 4);
    printf("the case goes on after a failed CHECK\n");
}

TEST_CASE("a failed REQUIRE") {
    REQUIRE(AddPoints(0, 0) == 1);
    printf("the case went on after a failed REQUIRE\n");
}

TEST_CASE("a failed library check") {
    u32 scores[2] = {1, 2};
    CopyHighScores(nullptr, scores, 2);
    printf("the case went on after a failed library check\n");
}

TEST_CASE("a passing case after the failed ones") {
    CHECK(AddPoints(2, 3) == 5);
    // The jump out of the failed library check left no traced call behind.
    CHECK(kiv_DebugCallStackTraceGetCurrentLevel() == 0);
    printf("the last case ran\n");
}
