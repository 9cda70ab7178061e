// The picture examples, run in the emulator: the screen must show the picture
// (its lower 240 x 160 pixels) in the console's colours, pixel for pixel; and
// the true-colour sky, reduced at build time, exactly as its converted data
// recomposes and close to the painting.
#include <gtest/gtest.h>

#include "convert.hpp"
#include "picture.hpp"
#include "process.hpp"
#include "reduce.hpp"
#include "scenes.hpp"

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

TEST(SkyExample, TheScreenShowsTheReducedPaintingInItsChosenBanks) {
    tintor::test::ScratchDirectory dir;
    const std::string shot = (dir / "shot.png").string();
    const auto run = tintor::test::runProgram(KIV_RUNNER, {KIVGFX_SKY_ROM, "--shot", "10:" + shot, "--end-at", "20"}, {});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto screenBytes = readWholeFile(shot);
    const auto pictureBytes = readWholeFile(KIVGFX_SKY_PICTURE);
    ASSERT_TRUE(screenBytes && pictureBytes);
    const auto screen = decodePicture(*screenBytes);
    const auto picture = decodePicture(*pictureBytes);
    ASSERT_TRUE(screen && picture);
    ASSERT_EQ(screen->width, 240);
    ASSERT_EQ(picture->width, 256);

    // The model: the same conversion, decoded as the console draws it.
    ConvertOptions options;
    options.reduce = true;
    const ConvertResult converted = convert(*picture, options);
    ASSERT_TRUE(converted.converted) << converted.error.message;
    const test::Shown model = test::recompose(*converted.converted, options, picture->width, picture->height);
    const std::vector<std::uint16_t> painted = test::entriesOf(*picture);
    std::vector<std::uint16_t> seen, meant, wanted;
    int wrong = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) {
            const Rgb8 s = screen->at(x, y);
            const auto i = static_cast<std::size_t>(y) * 256 + x;
            // The screenshot widens 5-bit channels; their top five bits are the console's.
            seen.push_back(static_cast<std::uint16_t>(s.r >> 3 | (s.g >> 3) << 5 | (s.b >> 3) << 10));
            meant.push_back(model.colours[i]);  // transparent pixels: the backdrop, entry 0
            wanted.push_back(painted[i]);
            if (seen.back() != meant.back() && ++wrong <= 5) ADD_FAILURE() << "screen (" << x << ", " << y << ") differs from the data";
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(psnr5(wanted, seen, {}), 40.0);
}

}  // namespace
}  // namespace kivgfx
