/*
 * Checks capped addition around its limit, and a small table copy.
 */
#include <kiv_test.h>

#include "score.h"

TEST_CASE("points add up to the cap") {
    CHECK(AddPoints(10, 5) == 15);
    CHECK(AddPoints(kMaxScore - 1, 1) == kMaxScore);
    CHECK(AddPoints(kMaxScore - 1, 2) == kMaxScore);
    // A plain u32 sum would wrap to 4 here, slipping under the cap.
    CHECK(AddPoints(5, 0xFFFFFFFF) == kMaxScore);
}

TEST_CASE("high scores copy through the library") {
    const u32 table[3] = {300, 200, 100};
    u32 copy[3] = {};
    CopyHighScores(copy, table, 3);
    CHECK(copy[0] == 300);
    CHECK(copy[2] == 100);
}
