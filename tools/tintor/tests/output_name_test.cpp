#include <gtest/gtest.h>

#include "output_name.hpp"

namespace tintor {
namespace {

struct NameCase {
    const char* input;
    const char* expected;
};

class PaletteName : public testing::TestWithParam<NameCase> {};

TEST_P(PaletteName, FollowsTheExtensionRule) {
    EXPECT_EQ(paletteNameFor(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteName,
    testing::Values(
        // The extension is replaced...
        NameCase{"picture.bmp", "picture.pal"},
        NameCase{"picture.PNG", "picture.pal"},
        NameCase{"picture.pal", "picture.pal"},
        NameCase{"title.screen.bmp", "title.screen.pal"},
        NameCase{"picture.", "picture.pal"},
        NameCase{"dir/picture.bmp", "dir/picture.pal"},
        NameCase{"dir.v2/picture.bmp", "dir.v2/picture.pal"},
        NameCase{"C:\\art\\picture.bmp", "C:\\art\\picture.pal"},
        NameCase{".bmp", ".pal"},
        // ...or ".pal" is appended when there is none.
        NameCase{"picture", "picture.pal"},
        NameCase{"", ".pal"},
        // A dot before a path separator belongs to a directory, not the file.
        NameCase{"dir.v2\\picture", "dir.v2\\picture.pal"},
        NameCase{"dir.v2/picture", "dir.v2/picture.pal"},
        NameCase{"./picture", "./picture.pal"},
        NameCase{"../art/picture", "../art/picture.pal"},
        NameCase{"a.b/c.d\\picture", "a.b/c.d\\picture.pal"},
        NameCase{"drive.x:picture", "drive.x:picture.pal"}));

}  // namespace
}  // namespace tintor
