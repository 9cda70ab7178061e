// The command line: files written (C source and header, binary), compression
// chosen per array, the report, and the messages and exit codes of failures,
// after which no output file may exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bmp_writer.hpp"
#include "compress.hpp"
#include "kiv_gfx.hpp"
#include "pictures.hpp"
#include "process.hpp"

namespace kivgfx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tintor::test::readFile;
using tintor::test::ScratchDirectory;

struct Outcome {
    int code;
    std::string out, err;
};

Outcome runTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

// A 32 x 16 picture of three distinct tiles: a mark (twice, and once flipped),
// a clear one and one with a dot.
Picture sample() {
    Picture p = test::solid(32, 16, {0, 0, 0});
    const Rgb8 yellow{255, 200, 0};
    test::setColour(p, 1, 1, yellow);
    test::setColour(p, 17, 1, yellow);
    test::setColour(p, 8 + 6, 8 + 1, yellow);
    test::setColour(p, 24 + 3, 8 + 3, {0, 0, 255});
    return p;
}

std::string text(const std::filesystem::path& path) {
    const Bytes b = readFile(path.string());
    return {b.begin(), b.end()};
}

class CommandLine : public testing::Test {
protected:
    ScratchDirectory in, out;
    std::string picture = (in / "hero-1.png").string();
    void SetUp() override { test::savePng(sample(), picture); }
};

TEST_F(CommandLine, WritesCSourceAndHeaderNamedAfterThePicture) {
    const Outcome r = runTool({"-o", out.path().string(), picture});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"hero_1.c", "hero_1.h"}));
    const std::string h = text(out / "hero_1.h"), c = text(out / "hero_1.c");
    EXPECT_NE(h.find("#define HERO_1_TILES_SIZE 96u"), std::string::npos) << h;  // three distinct tiles
    EXPECT_NE(h.find("#define HERO_1_MAP_SIZE 16u"), std::string::npos);
    EXPECT_NE(h.find("#define HERO_1_TILE_COUNT 3"), std::string::npos);
    EXPECT_NE(h.find("#define HERO_1_MAP_WIDTH 4"), std::string::npos);
    EXPECT_NE(h.find("extern const unsigned char hero_1Tiles[HERO_1_TILES_SIZE] __attribute__((aligned(4)));"), std::string::npos);
    EXPECT_NE(h.find("extern \"C\""), std::string::npos);
    EXPECT_NE(c.find("const unsigned char hero_1Map[HERO_1_MAP_SIZE] __attribute__((aligned(4))) = {"), std::string::npos) << c;
    EXPECT_NE(r.out.find("hero_1 tiles: 96 bytes"), std::string::npos) << r.out;
}

TEST_F(CommandLine, BinaryFilesHoldTheArraysAndCompressionIsChosenPerPart) {
    ASSERT_EQ(runTool({"-f", "bin", "-q", "-n", "plain", "-o", out.path().string(), picture}).code, 0);
    const Outcome r = runTool({"-f", "bin", "-n", "packed", "-z", "all=rle", "-z", "tiles=lz77", "-z", "palette=none", "-o",
                           out.path().string(), picture});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"packed.map.bin", "packed.palette.bin", "packed.tiles.bin", "plain.map.bin",
                                                        "plain.palette.bin", "plain.tiles.bin"}));
    const auto tiles = decodeLz77(readFile((out / "packed.tiles.bin").string()));
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->bytes, readFile((out / "plain.tiles.bin").string()));
    const auto map = decodeRunLength(readFile((out / "packed.map.bin").string()));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->bytes, readFile((out / "plain.map.bin").string()));
    EXPECT_EQ(readFile((out / "packed.palette.bin").string()), readFile((out / "plain.palette.bin").string()));
    // The report gives the ratio.
    const std::size_t lz = readFile((out / "packed.tiles.bin").string()).size();
    EXPECT_NE(r.out.find("packed tiles: 96 bytes, LZ77 " + std::to_string(lz) + " bytes ("), std::string::npos) << r.out;
    // The header of a compressed array states both sizes.
    ASSERT_EQ(runTool({"-q", "-n", "packed", "-z", "tiles=lz77", "-o", out.path().string(), picture}).code, 0);
    const std::string h = text(out / "packed.h");
    EXPECT_NE(h.find("#define PACKED_TILES_SIZE " + std::to_string(lz) + "u"), std::string::npos) << h;
    EXPECT_NE(h.find("#define PACKED_TILES_DECODED_SIZE 96u"), std::string::npos);
}

TEST_F(CommandLine, FailuresNameTheFileAndTheReasonAndWriteNothing) {
    const std::string notPicture = (in / "notes.png").string();
    std::ofstream(notPicture) << "not a picture at all";
    const std::string odd = (in / "odd.bmp").string();
    tintor::test::writeFile(odd, tintor::test::encodeBmp(tintor::test::Picture(12, 8), {}));
    const std::string missing = (in / "missing.png").string();
    const std::string manyTiles = (in / "tiles.png").string();
    test::savePng(test::distinctTiles(1025), manyTiles);
    Picture colours = test::solid(16, 8, {0, 0, 0});
    for (int i = 1; i < 17; ++i) test::setColour(colours, i % 8, i / 8, {static_cast<std::uint8_t>(i * 15), 0, 0});
    const std::string manyColours = (in / "colours.png").string();
    test::savePng(colours, manyColours);

    struct Failure {
        std::vector<std::string> args;
        std::string message;
    };
    const Failure table[] = {
        {{missing}, missing + ": cannot read the file"},
        {{notPicture}, notPicture + ": not a PNG or Windows bitmap that can be read"},
        {{odd}, odd + ": is 12 x 8 pixels, not a multiple of the 8 x 8 tile"},
        {{manyTiles}, manyTiles + ": has 1,025 distinct tiles, more than the 1,024 a text-background map can address"},
        {{"-z", "all=lz77", manyColours}, manyColours + ": the 8 x 8 tile at (0, 0) has 16 colours besides the transparent one"},
        {{"-k", "objects", "--cell", "16x32", picture}, picture + ": is 32 x 16 pixels, not a multiple of the 16 x 32 object cell"},
        {{"-k", "bitmap5", "-o", (out / "no-such-directory").string(), picture}, picture + ": cannot write '"},
    };
    for (const Failure& f : table) {
        std::vector<std::string> args = {"-o", out.path().string()};
        args.insert(args.end(), f.args.begin(), f.args.end());
        const Outcome r = runTool(args);
        EXPECT_EQ(r.code, 1) << f.message;
        EXPECT_NE(r.err.find("kiv-gfx: " + f.message), std::string::npos) << r.err;
        EXPECT_TRUE(out.entries().empty()) << f.message;
    }
}

TEST_F(CommandLine, WrongCommandLinesExitWithTwo) {
    const std::vector<std::vector<std::string>> table = {
        {},
        {"-k", "sprites", picture},
        {"--bpp", "2", picture},
        {"--cell", "24x8", picture},
        {"-z", "tiles=zip", picture},
        {"-z", "everything=lz77", picture},
        {"--map-element", "3", picture},
        {"--transparent", "12345", picture},
        {"-n", "9lives", picture},
        {"-k", "rotation", "--bpp", "4", picture},
        {"--unknown", picture},
        {picture, picture},
        {"-o"},
    };
    for (const auto& args : table) {
        const Outcome r = runTool(args);
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_TRUE(out.entries().empty());
    EXPECT_EQ(runTool({"--help"}).code, 0);
}

// The real program: exit codes, and a write that fails part way (the C source
// is larger than the file size limit, the header is not) leaves neither file.
TEST_F(CommandLine, TheProgramLeavesNothingHalfWritten) {
    // 32 distinct tiles: a C source of several KB, a header of under one.
    Picture wide = test::solid(256, 8, {0, 0, 0});
    for (int t = 0; t < 32; ++t) test::setColour(wide, t * 8 + t % 8, 1 + t / 8, {255, 255, 255});
    const std::string widePicture = (in / "wide.png").string();
    test::savePng(wide, widePicture);
    tintor::test::RunOptions options;
    options.workingDirectory = out.path();
    options.fileSizeLimit = 2000;
    const auto limited = tintor::test::runProgram(KIVGFX_PROGRAM, {"-q", "--no-dedupe", widePicture}, options);
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_TRUE(out.entries().empty());

    options.fileSizeLimit.reset();
    const auto done = tintor::test::runProgram(KIVGFX_PROGRAM, {"-q", picture}, options);
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"hero_1.c", "hero_1.h"}));
    EXPECT_EQ(tintor::test::runProgram(KIVGFX_PROGRAM, {"-q", (in / "missing.png").string()}, options).exitCode, 1);
}

}  // namespace
}  // namespace kivgfx
