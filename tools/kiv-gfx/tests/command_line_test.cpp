// The command line: files written (C source and header, binary), compression
// chosen per array, the report, and the messages and exit codes of failures,
// after which no output file may exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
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

// Result of one in-process run; the two streams stay apart so a test can tell the report in `out`
// from the messages in `err`.
struct Outcome {
    int code;
    std::string out, err;
};

// Calls run() inside the test process with string streams in place of the standard ones. `args`
// starts at the first option, without a program name.
Outcome runTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

// A 32 x 16 picture of three distinct tiles: a mark (twice, and once flipped),
// a clear one and one with a dot.
Picture sample() {
    // 32 x 16 pixels make 4 x 2 tiles. Whatever is not set below stays black, so the five tiles
    // left alone are equal.
    Picture p = test::solid(32, 16, {0, 0, 0});
    const Rgb8 yellow{255, 200, 0};
    test::setColour(p, 1, 1, yellow);
    // x = 17 is column 1 of the third tile, the same spot as (1, 1) in the first, so both tiles
    // hold equal pixels.
    test::setColour(p, 17, 1, yellow);
    // Column 6 is column 1 mirrored (7 - 1) and the row is still 1, so this tile matches the first
    // only through a horizontal flip.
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
    // The picture lives apart from the output, so out.entries() lists just what a run wrote. `in`
    // must stay declared above `picture`, whose initialiser uses it.
    ScratchDirectory in, out;
    // The hyphen cannot stand in a C identifier; the tests expect it as an underscore in file,
    // macro and array names.
    std::string picture = (in / "hero-1.png").string();
    void SetUp() override { test::savePng(sample(), picture); }
};

TEST_F(CommandLine, WritesCSourceAndHeaderNamedAfterThePicture) {
    const Outcome r = runTool({"-o", out.path().string(), picture});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"hero_1.c", "hero_1.h"}));
    const std::string h = text(out / "hero_1.h"), c = text(out / "hero_1.c");
    // 3 tiles x 64 pixels at 4 bits each is 3 x 32 = 96 bytes. Without matching flipped tiles it
    // would be 128.
    EXPECT_NE(h.find("#define HERO_1_TILES_SIZE 96u"), std::string::npos) << h;  // three distinct tiles
    // The map keeps every position, repeated or not: 4 x 2 entries of two bytes each.
    EXPECT_NE(h.find("#define HERO_1_MAP_SIZE 16u"), std::string::npos);
    EXPECT_NE(h.find("#define HERO_1_TILE_COUNT 3"), std::string::npos);
    EXPECT_NE(h.find("#define HERO_1_MAP_WIDTH 4"), std::string::npos);
    EXPECT_NE(h.find("extern const unsigned char hero_1Tiles[HERO_1_TILES_SIZE] __attribute__((aligned(4)));"), std::string::npos);
    EXPECT_NE(h.find("extern \"C\""), std::string::npos);
    EXPECT_NE(c.find("const unsigned char hero_1Map[HERO_1_MAP_SIZE] __attribute__((aligned(4))) = {"), std::string::npos) << c;
    EXPECT_NE(r.out.find("hero_1 tiles: 96 bytes"), std::string::npos) << r.out;
}

TEST_F(CommandLine, BinaryFilesHoldTheArraysAndCompressionIsChosenPerPart) {
    // The uncompressed run comes first and serves as the reference that the decoded parts of the
    // next run are compared with.
    ASSERT_EQ(runTool({"-f", "bin", "-q", "-n", "plain", "-o", out.path().string(), picture}).code, 0);
    // The order of the -z options matters: all=rle sets every part, then the later ones change
    // tiles and palette, which leaves run-length coding for the map alone.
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
    // Byte equality without decoding shows that palette=none really undid all=rle.
    EXPECT_EQ(readFile((out / "packed.palette.bin").string()), readFile((out / "plain.palette.bin").string()));
    // The report gives the ratio.
    const std::size_t lz = readFile((out / "packed.tiles.bin").string()).size();
    // The compressed size is read from the file rather than written here, so a better compressor
    // does not break the test; only the 96 bytes before compression are fixed.
    EXPECT_NE(r.out.find("packed tiles: 96 bytes, LZ77 " + std::to_string(lz) + " bytes ("), std::string::npos) << r.out;
    // The header of a compressed array states both sizes.
    ASSERT_EQ(runTool({"-q", "-n", "packed", "-z", "tiles=lz77", "-o", out.path().string(), picture}).code, 0);
    const std::string h = text(out / "packed.h");
    // The plain SIZE macro counts the stored, compressed bytes. The binary run's length can be
    // expected here because the same tiles go through the same compressor.
    EXPECT_NE(h.find("#define PACKED_TILES_SIZE " + std::to_string(lz) + "u"), std::string::npos) << h;
    EXPECT_NE(h.find("#define PACKED_TILES_DECODED_SIZE 96u"), std::string::npos);
}

TEST_F(CommandLine, FailuresNameTheFileAndTheReasonAndWriteNothing) {
    const std::string notPicture = (in / "notes.png").string();
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // tool reads it.
    std::ofstream(notPicture) << "not a picture at all";
    const std::string odd = (in / "odd.bmp").string();
    tintor::test::writeFile(odd, tintor::test::encodeBmp(tintor::test::Picture(12, 8), {}));
    const std::string missing = (in / "missing.png").string();
    const std::string manyTiles = (in / "tiles.png").string();
    // One more than the 1,024 tiles allowed, so the case sits right at the limit.
    test::savePng(test::distinctTiles(1025), manyTiles);
    Picture colours = test::solid(16, 8, {0, 0, 0});
    // Sixteen reds from 15 to 240 go to (1, 0) through (0, 2), all inside the first tile, while
    // (0, 0) stays black. Steps of 15 are wider than the 8 levels one 5-bit step covers, so they
    // remain sixteen colours in 15 bits, one more than a bank holds beside entry 0.
    for (int i = 1; i < 17; ++i) test::setColour(colours, i % 8, i / 8, {static_cast<std::uint8_t>(i * 15), 0, 0});
    const std::string manyColours = (in / "colours.png").string();
    test::savePng(colours, manyColours);

    struct Failure {
        std::vector<std::string> args;
        std::string message;
    };
    const Failure table[] = {
        {{missing}, missing + ": cannot read the file: no such file"},
        {{in.path().string()}, in.path().string() + ": cannot read the file: is a directory"},
        {{notPicture}, notPicture + ": not a PNG or Windows bitmap that can be read"},
        {{odd}, odd + ": is 12 x 8 pixels, not a multiple of the 8 x 8 tile"},
        {{manyTiles}, manyTiles + ": has 1,025 distinct tiles, more than the 1,024 a text-background map can address"},
        {{"-z", "all=lz77", manyColours}, manyColours + ": the 8 x 8 tile at (0, 0) has 16 colours besides the transparent one"},
        {{"-k", "objects", "--cell", "16x32", picture}, picture + ": is 32 x 16 pixels, not a multiple of the 16 x 32 object cell"},
        {{"-k", "bitmap5", "-o", (out / "no-such-directory").string(), picture},
         picture + ": cannot write '" + (out / "no-such-directory").string() + "/hero_1.h': no such file; nothing written"},
    };
    for (const Failure& f : table) {
        // The usual -o goes in front so that a row can bring its own: in the last row the later -o
        // wins and points at a directory that does not exist.
        std::vector<std::string> args = {"-o", out.path().string()};
        args.insert(args.end(), f.args.begin(), f.args.end());
        const Outcome r = runTool(args);
        // Code 1 stands for a picture or file that cannot be handled; a faulty command line gives
        // 2, as the next test checks.
        EXPECT_EQ(r.code, 1) << f.message;
        EXPECT_NE(r.err.find("kiv-gfx: " + f.message), std::string::npos) << r.err;
        // Checked after each row, so a leftover file is reported against the row that caused it.
        EXPECT_TRUE(out.entries().empty()) << f.message;
    }
}

TEST_F(CommandLine, WrongCommandLinesExitWithTwo) {
    // Most rows end in a picture that converts, so the option before it is the only reason to
    // refuse. The others lack a picture, give two, or leave -o without its value.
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
        // The first row is empty, and args[0] on an empty vector is undefined, hence the test
        // before it.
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
    // Tile t has its dot in column t % 8 and row 1 + t / 8; t = 9, for example, gives column 1,
    // row 2. Some are mirror images, such as t = 0 and t = 7, so the run below needs --no-dedupe
    // to keep all 32. Their 1,024 bytes exceed the 2,000-byte limit even at two characters each.
    for (int t = 0; t < 32; ++t) test::setColour(wide, t * 8 + t % 8, 1 + t / 8, {255, 255, 255});
    const std::string widePicture = (in / "wide.png").string();
    test::savePng(wide, widePicture);
    tintor::test::RunOptions options;
    options.workingDirectory = out.path();
    options.fileSizeLimit = 2000;
    // Runs as a separate process because the size limit must not apply to the test itself. Without
    // -o the files go to the working directory, which is `out`.
    const auto limited = tintor::test::runProgram(KIVGFX_PROGRAM, {"-q", "--no-dedupe", widePicture}, options);
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_TRUE(out.entries().empty());

    // The same options serve again without the limit; the working directory stays set.
    options.fileSizeLimit.reset();
    const auto done = tintor::test::runProgram(KIVGFX_PROGRAM, {"-q", picture}, options);
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"hero_1.c", "hero_1.h"}));
    EXPECT_EQ(tintor::test::runProgram(KIVGFX_PROGRAM, {"-q", (in / "missing.png").string()}, options).exitCode, 1);
}

TEST_F(CommandLine, NeverWritesOverThePictureOrAFileItDidNotMake) {
    // A picture named like one of its own outputs, and a hand-written source
    // beside a picture of the same name.
    const std::string tilesBin = (out / "level.tiles.bin").string();
    test::savePng(sample(), tilesBin);
    // Hides the fixture's `picture`: here it is the file's bytes, kept to prove afterwards that
    // they did not change.
    const Bytes picture = readFile(tilesBin);
    const std::string handWritten = "/* my own code */\nint player;\n";
    std::ofstream((out / "player.c").string()) << handWritten;
    const std::string playerPng = (in / "player.png").string();
    test::savePng(sample(), playerPng);

    struct Refusal {
        std::vector<std::string> args;
        std::string message;
    };
    // The first row relies on the name taken from level.tiles.bin being "level". The second spells
    // the same file with an extra "." in its path, so comparing the paths as text would miss it.
    // In the third only player.c stands in the way.
    const Refusal table[] = {
        {{"-f", "bin", tilesBin}, "'" + tilesBin + "' is the picture itself"},
        {{"-f", "bin", "-n", "level", (out / "." / "level.tiles.bin").string()}, "is the picture itself"},
        {{playerPng}, "'" + (out / "player.c").string() + "' was not made by kiv-gfx; not replacing it"},
    };
    for (const Refusal& r : table) {
        std::vector<std::string> args = {"-o", out.path().string()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const Outcome o = runTool(args);
        EXPECT_EQ(o.code, 1) << r.message;
        EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
    }
    EXPECT_EQ(readFile(tilesBin), picture);
    EXPECT_EQ(text(out / "player.c"), handWritten);
    // The exact list also shows that player.h was not written, although nothing blocked that file.
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"level.tiles.bin", "player.c"}));

    // Its own output it replaces, keeping the file's mode.
    std::filesystem::remove(out / "player.c");
    // With the hand-written file gone, this run creates a player.c of the tool's own, which the
    // second run may replace.
    ASSERT_EQ(runTool({"-q", "-o", out.path().string(), playerPng}).code, 0);
    // Owner-only access differs from the mode new files commonly get, so a replacement that lost
    // the old mode would show.
    std::filesystem::permissions(out / "player.c", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    test::savePng(test::solid(8, 8, {9, 9, 9}), playerPng);
    ASSERT_EQ(runTool({"-q", "-o", out.path().string(), playerPng}).code, 0);
    // The sample gave three tiles and the solid picture gives one, so this proves the second run's
    // output took the place of the first.
    EXPECT_NE(text(out / "player.h").find("#define PLAYER_TILE_COUNT 1"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(out / "player.c").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Compiles a source with the host's C compiler; the exit status and messages.
std::pair<int, std::string> compileC(const std::filesystem::path& source) {
    const std::string log = source.string() + ".log";
    // -fsyntax-only checks the source without leaving an object file. The redirection to the log
    // comes before 2>&1, so error messages land there too.
    const std::string command = "cc -std=c99 -fsyntax-only '" + source.string() + "' > '" + log + "' 2>&1";
    // std::system returns a status in the platform's own encoding, so callers only compare it with
    // 0.
    const int status = std::system(command.c_str());
    return {status, text(log)};
}

TEST_F(CommandLine, HeaderAndSourceOfDifferentRunsDoNotCompile) {
    // Both runs use the name "art", so each needs its own directory to keep its pair.
    ScratchDirectory first, second;
    ASSERT_EQ(runTool({"-q", "-n", "art", "-o", first.path().string(), picture}).code, 0);
    ASSERT_EQ(runTool({"-q", "-n", "art", "-z", "tiles=lz77", "-o", second.path().string(), picture}).code, 0);
    // Each pair compiles; the first run's source with the second run's header
    // stops with a message that says what to do.
    EXPECT_EQ(compileC(first / "art.c").first, 0) << compileC(first / "art.c").second;
    EXPECT_EQ(compileC(second / "art.c").first, 0);
    // Without overwrite_existing the copy would fail, since the first run already left an art.h
    // there.
    std::filesystem::copy_file(second / "art.h", first / "art.h", std::filesystem::copy_options::overwrite_existing);
    const auto [status, messages] = compileC(first / "art.c");
    EXPECT_NE(status, 0);
    EXPECT_NE(messages.find("art.h and art.c come from different runs of kiv-gfx: convert the picture again"), std::string::npos)
        << messages;
}

TEST_F(CommandLine, GreyPicturesConvertInEveryKind) {
    // Every row needs at least two entries, as the failure message below prints kind[1].
    const std::vector<std::vector<std::string>> kinds = {
        {"-k", "text"}, {"-k", "text", "--bpp", "8"}, {"-k", "dynamic"}, {"-k", "objects"},
        {"-k", "bitmap3"}, {"-k", "bitmap4"}, {"-k", "palette"},
    };
    for (const char* name : {"editor-grey4.png", "editor-grey-alpha.png"}) {
        const std::string path = std::string(KIVTOOLS_TEST_DATA) + "/" + name;
        for (const auto& kind : kinds) {
            // Every run shares one name and directory, so later runs write over earlier output;
            // this works because the tool replaces files it made itself.
            std::vector<std::string> args = {"-q", "-o", out.path().string(), "-n", "grey"};
            args.insert(args.end(), kind.begin(), kind.end());
            args.push_back(path);
            const Outcome r = runTool(args);
            EXPECT_EQ(r.code, 0) << name << " " << kind[1] << ": " << r.err;
        }
    }
}

TEST_F(CommandLine, OnlyRegularFilesAreReadAndNothingBlocks) {
    // Opening a pipe for reading normally waits for a writer, and none ever comes here; /dev/zero
    // opens at once but never ends. The two cover both ways of getting stuck.
    const std::string fifo = (in / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    tintor::test::RunOptions options;
    options.workingDirectory = out.path();
    // Bounds each run, so a program that waits or reads forever cannot hold up the tests.
    options.timeLimitSeconds = 10;
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        const auto r = tintor::test::runProgram(KIVGFX_PROGRAM, {name}, options);
        EXPECT_EQ(r.exitCode, 1) << name;
    }
    // Repeated in-process to check the message, after the time-limited runs; this call has no
    // limit of its own.
    const Outcome r = runTool({fifo});
    EXPECT_NE(r.err.find(fifo + ": cannot read the file: not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(out.entries().empty());
}

}  // namespace
}  // namespace kivgfx
