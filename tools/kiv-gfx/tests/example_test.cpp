// The picture example, run in the emulator: the screen must show the picture
// (its lower 240 x 160 pixels) in the console's colours, pixel for pixel.
#include <gtest/gtest.h>

#include "picture.hpp"
#include "process.hpp"

namespace kivgfx {
namespace {

TEST(PictureExample, TheScreenShowsThePicture) {
    tintor::test::ScratchDirectory dir;
    const std::string shot = (dir / "shot.png").string();
    const auto run = tintor::test::runProgram(KIV_RUNNER, {KIVGFX_EXAMPLE_ROM, "--shot", "10:" + shot, "--end-at", "20"}, {});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto screenBytes = readWholeFile(shot);
    const auto pictureBytes = readWholeFile(KIVGFX_EXAMPLE_PICTURE);
    ASSERT_TRUE(screenBytes && pictureBytes);
    const auto screen = decodePicture(*screenBytes);
    const auto picture = decodePicture(*pictureBytes);
    ASSERT_TRUE(screen && picture);
    ASSERT_EQ(screen->width, 240);
    ASSERT_EQ(screen->height, 160);

    constexpr int kTopRow = 96;
    int wrong = 0;
    for (int y = 0; y < 160 && wrong < 5; ++y)
        for (int x = 0; x < 240 && wrong < 5; ++x) {
            // The screenshot widens 5-bit channels; their top five bits are the console's.
            const Rgb8 s = screen->at(x, y), p = picture->at(x, y + kTopRow);
            const bool same = s.r >> 3 == kivtools::toFiveBits(p.r) && s.g >> 3 == kivtools::toFiveBits(p.g) &&
                              s.b >> 3 == kivtools::toFiveBits(p.b);
            if (!same) {
                ++wrong;
                ADD_FAILURE() << "screen (" << x << ", " << y << ") differs from the picture";
            }
        }
}

}  // namespace
}  // namespace kivgfx
