// Drives the real program: console text (CR LF line ends), exit codes and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "bmp_writer.hpp"
#include "colour.hpp"
#include "png_writer.hpp"
#include "process.hpp"

namespace tintor {
namespace {

namespace fs = std::filesystem;
using test::Picture;
using test::Rgb;

// The program prints this before it looks at its arguments, so usage and error output start with
// it too, once per run however many files are named.
const std::string kBanner = "Tintor v0.1\r\n\r\n";

// Column 0 counts up through the colours; the other columns are noise that
// must not reach the palette.
Picture stripe(int width, int height) {
    // Column 0 depends on the row alone, so two stripes of equal height give the same palette
    // whatever their widths. Tests that must tell files apart therefore use different heights.
    Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        // The casts wrap modulo 256, which keeps rows past 255 well defined: row 300 gives 44, 132
        // and 211.
        p.at(0, y) = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>(255 - y)};
        for (int x = 1; x < width; ++x) p.at(x, y) = {static_cast<std::uint8_t>(x * 11), 0, static_cast<std::uint8_t>(y ^ x)};
    }
    return p;
}

// Uses the program's own encodePalette, so a match shows that the right pixels arrived in the
// right order, not that the encoding is correct. Tests with literal bytes cover the encoding.
std::vector<std::uint8_t> expectedPalette(const Picture& p) {
    std::vector<Rgb8> column;
    for (int y = 0; y < p.height; ++y) column.push_back({p.at(0, y).r, p.at(0, y).g, p.at(0, y).b});
    return encodePalette(column);
}

// Each test gets a fresh fixture and with it its own scratch directory, where the program is run.
// Relative names on the command line therefore mean the files that the helpers write and read
// through dir.
class CommandLine : public testing::Test {
protected:
    // Without a limit the program may write files of any size; a test sets one to make a write
    // fail part way.
    test::ProcessResult run(const std::vector<std::string>& args, std::optional<unsigned long> fileSizeLimit = {}) {
        return test::runProgram(TINTOR_PROGRAM, args, {dir.path(), fileSizeLimit});
    }
    void writeBitmap(const std::string& name, const Picture& picture) {
        test::writeFile((dir / name).string(), test::encodeBmp(picture, {}));
    }
    std::vector<std::uint8_t> contents(const std::string& name) { return test::readFile((dir / name).string()); }

    test::ScratchDirectory dir;
};

TEST_F(CommandLine, WithoutArgumentsPrintsTheUsageAndWritesNothing) {
    const auto result = run({});
    EXPECT_EQ(result.output, kBanner + "Usage: tintor.exe bitmap(s)...\r\n");
    // Asking for nothing counts as a failure, so a calling script notices a forgotten argument.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(CommandLine, ConvertsOneFileOnOneConsoleLine) {
    const Picture picture = stripe(5, 16);
    writeBitmap("picture.bmp", picture);
    const auto result = run({"picture.bmp"});
    EXPECT_EQ(result.output, kBanner + "Writing 'picture.pal'...ok\r\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(contents("picture.pal"), expectedPalette(picture));
    // Comparing the whole listing also catches a temporary file left beside the palette.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"picture.bmp", "picture.pal"}));
}

// The height alone decides the size: 1000 rows give 2000 bytes, so the output is neither padded
// nor cut to 16 or 256 entries. Widths of 3 and 40 show that further columns add nothing.
TEST_F(CommandLine, FileHoldsTwoBytesPerRowOfTheLeftColumnWhateverTheWidth) {
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1, 16}, {40, 16}, {1, 256}, {3, 256}, {1, 1000}};
    for (const auto& size : sizes) {
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        const Picture picture = stripe(size.width, size.height);
        writeBitmap(label + ".bmp", picture);
        const auto result = run({label + ".bmp"});
        EXPECT_EQ(result.exitCode, 0) << label;
        const auto palette = contents(label + ".pal");
        EXPECT_EQ(palette.size(), 2u * size.height) << label;
        EXPECT_EQ(palette, expectedPalette(picture)) << label;
    }
}

TEST_F(CommandLine, PureColoursGiveTheirEntries) {
    Picture picture(2, 5);
    const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 127, 0}};
    for (int y = 0; y < 5; ++y) picture.at(0, y) = colours[y];
    writeBitmap("pure.bmp", picture);
    ASSERT_EQ(run({"pure.bmp"}).exitCode, 0);
    // These bytes are written out rather than computed, so they would catch an encoding error that
    // expectedPalette shares with the program. The last pair is 16 + 15 * 32 = 0x01F0.
    EXPECT_EQ(contents("pure.pal"),
              (std::vector<std::uint8_t>{0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F, 0xF0, 0x01}));
}

// A bitmap and a PNG in one run, with 3 and 7 rows, so that swapped or repeated contents would
// differ in length.
TEST_F(CommandLine, ConvertsEveryArgumentInOrder) {
    writeBitmap("a.bmp", stripe(2, 3));
    test::writePng(stripe(4, 7), (dir / "b.png").string());
    const auto result = run({"a.bmp", "b.png"});
    EXPECT_EQ(result.output, kBanner + "Writing 'a.pal'...ok\r\nWriting 'b.pal'...ok\r\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(contents("a.pal"), expectedPalette(stripe(2, 3)));
    EXPECT_EQ(contents("b.pal"), expectedPalette(stripe(4, 7)));
}

TEST_F(CommandLine, OutputNamesFollowTheExtensionRule) {
    fs::create_directory(dir / "dir.v2");
    writeBitmap("dir.v2/picture", stripe(1, 2));
    writeBitmap("plain", stripe(1, 3));
    const auto result = run({"dir.v2/picture", "plain"});
    EXPECT_EQ(result.output, kBanner + "Writing 'dir.v2/picture.pal'...ok\r\nWriting 'plain.pal'...ok\r\n");
    EXPECT_EQ(contents("dir.v2/picture.pal"), expectedPalette(stripe(1, 2)));
    EXPECT_EQ(contents("plain.pal"), expectedPalette(stripe(1, 3)));
    // Cutting at the directory's dot would have put the palette here, outside the directory.
    EXPECT_FALSE(fs::exists(dir / "dir.pal"));
}

TEST_F(CommandLine, ReplacesAnExistingPaletteFile) {
    // The old file is longer than the 8 bytes that replace it, so any of it left behind the new
    // data would show.
    test::writeFile((dir / "picture.pal").string(), std::vector<std::uint8_t>(100, 0xAA));
    writeBitmap("picture.bmp", stripe(1, 4));
    ASSERT_EQ(run({"picture.bmp"}).exitCode, 0);
    EXPECT_EQ(contents("picture.pal"), expectedPalette(stripe(1, 4)));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"picture.bmp", "picture.pal"}));
}

// The first failure ends the run: palettes already written stay, and later inputs are not touched.
// Each bad file stands between two good ones to show both halves.
TEST_F(CommandLine, StopsAtAnUnreadableSecondFile) {
    const std::vector<std::uint8_t> untouched = {1, 2, 3};
    test::writeFile((dir / "text.bmp").string(), {'h', 'e', 'l', 'l', 'o'});
    const auto fullBitmap = test::encodeBmp(stripe(3, 8), {});
    // The cut file still starts like a bitmap, so it gets past the signature check and has to be
    // refused by the bitmap reader; text.bmp already fails the signature.
    test::writeFile((dir / "short.bmp").string(), {fullBitmap.begin(), fullBitmap.begin() + 60});
    fs::create_directory(dir / "folder.bmp");

    const std::string notAPicture = "not a bitmap or PNG picture that can be read (damaged, or of a kind not read)";
    // The reasons have two sources: a missing file and a directory are reported by the file
    // reading step, while the other two get the one fixed text used whenever decoding gives
    // nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"missing.bmp", "no such file"}, {"text.bmp", notAPicture}, {"short.bmp", notAPicture}, {"folder.bmp", "is a directory"}};
    for (const auto& [bad, why] : cases) {
        SCOPED_TRACE(bad);
        writeBitmap("first.bmp", stripe(2, 5));
        writeBitmap("third.bmp", stripe(2, 6));
        // The files are set up anew for each case. Without removing first.pal, the palette of the
        // previous round would pass for this round's output.
        fs::remove(dir / "first.pal");
        // Three bytes cannot be a palette, whose size is even, so a conversion of third.bmp could
        // not go unnoticed.
        test::writeFile((dir / "third.pal").string(), untouched);

        const auto result = run({"first.bmp", bad, "third.bmp"});
        EXPECT_EQ(result.output, kBanner + "Writing 'first.pal'...ok\r\nERROR: Cannot read '" + bad + "': " + why + "\r\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(contents("first.pal"), expectedPalette(stripe(2, 5)));
        EXPECT_EQ(contents("third.pal"), untouched);
        // Replaces the four characters of .bmp, so missing.bmp is checked as missing.pal.
        EXPECT_FALSE(fs::exists(dir / (bad.substr(0, bad.size() - 4) + ".pal")));
    }
}

TEST_F(CommandLine, ConvertsOs2AndBitFieldBitmaps) {
    // An OS/2 2.x header cut after the bit count, and 32-bit pixels whose
    // channels lie off byte boundaries in an unusual order.
    const Picture picture = stripe(3, 9);
    const test::BmpOptions os2{test::BmpLayout::Rgb24, test::BmpHeader::Os2, false, 0, 16};
    test::writeFile((dir / "os2.bmp").string(), test::encodeBmp(picture, os2));
    const test::Masks masks{0xFF000000, 0x00000FF0, 0x00FF0000, 0};
    test::BitfieldBitmap fields{3, 9, 32, {}, masks};
    // Packs each colour to match the masks: row 1 of column 0 is 1, 3, 254 and becomes 0x01FE0030.
    // The masks are eight bits wide, so widening gives the same values back and the expected
    // palette needs no rounding allowance.
    for (const Rgb& c : picture.pixels)
        fields.pixels.push_back((std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 4) | (std::uint32_t{c.b} << 16));
    test::writeFile((dir / "fields.bmp").string(), test::encodeBitfieldBmp(fields, test::BmpHeader::Info));

    const auto result = run({"os2.bmp", "fields.bmp"});
    EXPECT_EQ(result.output, kBanner + "Writing 'os2.pal'...ok\r\nWriting 'fields.pal'...ok\r\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(contents("os2.pal"), expectedPalette(picture));
    EXPECT_EQ(contents("fields.pal"), expectedPalette(picture));
}

TEST_F(CommandLine, HuffmanCodedBitmapIsAReadErrorAndLeavesNoPalette) {
    // 1-bit OS/2 2.x bitmap, compression 3: its data, read as plain rows,
    // would make a palette of the right size.
    test::BmpParts parts;
    parts.header = test::BmpHeader::Os2;
    parts.width = 8;
    parts.height = 64;
    parts.bitsPerPixel = 1;
    parts.compression = 3;
    parts.palette = {{0, 0, 0}, {255, 255, 255}};
    // A row of 8 one-bit pixels takes one byte, padded to four, so 64 rows need 256 bytes. With
    // that much data present, the refusal must come from the compression and not from a short
    // file.
    for (int i = 0; i < 64 * 4; ++i) parts.pixelData.push_back(static_cast<std::uint8_t>(i * 37));
    test::writeFile((dir / "huffman.bmp").string(), test::assembleBmp(parts));

    const auto result = run({"huffman.bmp"});
    EXPECT_EQ(result.output, kBanner + "ERROR: Cannot read 'huffman.bmp': not a bitmap or PNG picture that can be read (damaged, or of a kind not read)\r\n");
    EXPECT_EQ(result.exitCode, 1);
    // The picture is decoded before the output is opened, so a read error creates no file, not
    // even an empty one.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"huffman.bmp"});
}

TEST_F(CommandLine, ReadErrorNamesTheArgumentAsGiven) {
    // The message must repeat the argument character for character, neither tidied to a shorter
    // path nor split at the space.
    const auto result = run({"./sub/../nothing here.bmp"});
    EXPECT_EQ(result.output, kBanner + "ERROR: Cannot read './sub/../nothing here.bmp': no such file\r\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(CommandLine, WriteErrorWhenThePaletteNameIsADirectory) {
    writeBitmap("picture.bmp", stripe(2, 4));
    writeBitmap("later.bmp", stripe(2, 4));
    fs::create_directory(dir / "picture.pal");
    // A file inside shows that the directory is not emptied or removed to make way for the
    // palette.
    test::writeFile((dir / "picture.pal" / "keep").string(), {7});

    const auto result = run({"picture.bmp", "later.bmp"});
    // Reading has succeeded by now, so the line is already begun; failed completes it and the
    // reason follows on a line of its own.
    EXPECT_EQ(result.output, kBanner + "Writing 'picture.pal'...failed\r\nERROR: Cannot write 'picture.pal': is a directory\r\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(fs::is_directory(dir / "picture.pal"));
    EXPECT_EQ(contents("picture.pal/keep"), std::vector<std::uint8_t>{7});
    // Nothing else appeared: no palette for the later file, no scrap.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"later.bmp", "picture.bmp", "picture.pal"}));
}

TEST_F(CommandLine, FailedWriteLeavesTheOldPaletteUntouched) {
    // 300 rows make a 600-byte palette; the process may write only 100 bytes
    // to any file, which stops root as well as anyone else.
    const std::vector<std::uint8_t> old = {0xDE, 0xAD, 0xBE, 0xEF};
    test::writeFile((dir / "tall.pal").string(), old);
    writeBitmap("tall.bmp", stripe(1, 300));

    const auto result = run({"tall.bmp"}, 100);
    EXPECT_EQ(result.output, kBanner + "Writing 'tall.pal'...failed\r\nERROR: Cannot write 'tall.pal': file too large\r\n");
    EXPECT_EQ(result.exitCode, 1);
    // Writing straight into the palette would have destroyed these four bytes before the limit was
    // hit. The data goes to a temporary file first, and the rename is not reached when that write
    // fails.
    EXPECT_EQ(contents("tall.pal"), old);
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"tall.bmp", "tall.pal"}));
}

TEST_F(CommandLine, PaletteGetsTheModeOfAPlainNewFile) {
    // The scratch file is created private; the palette must end up with the
    // mode any newly created file gets, like this reference file.
    test::writeFile((dir / "reference").string(), {});
    writeBitmap("picture.bmp", stripe(1, 2));
    ASSERT_EQ(run({"picture.bmp"}).exitCode, 0);
    // Comparing with a reference file instead of a fixed mode keeps the test independent of the
    // umask it runs under.
    EXPECT_EQ(fs::status(dir / "picture.pal").permissions(), fs::status(dir / "reference").permissions());
}

TEST_F(CommandLine, ReplacedPaletteKeepsItsMode) {
    writeBitmap("picture.bmp", stripe(1, 2));
    test::writeFile((dir / "picture.pal").string(), {1, 2});
    // Owner-only access differs from what a usual umask gives a new file, so a palette that fell
    // back to the default mode would be noticed.
    fs::permissions(dir / "picture.pal", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(run({"picture.bmp"}).exitCode, 0);
    // Checked along with the mode, because a palette that was never replaced would keep its mode
    // too.
    EXPECT_EQ(contents("picture.pal"), expectedPalette(stripe(1, 2)));
    EXPECT_EQ(fs::status(dir / "picture.pal").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CommandLine, NeverWritesOverItsInput) {
    // A bitmap named like its own palette, directly and through a link.
    const auto bitmap = test::encodeBmp(stripe(2, 4), {});
    test::writeFile((dir / "art.pal").string(), bitmap);
    fs::create_symlink("art.pal", dir / "alias.pal");
    // For both names the palette name equals the input name. Through the link the names differ
    // from the real file's, so comparing paths as text would not be enough in general; the files
    // themselves are compared.
    for (const std::string name : {"art.pal", "alias.pal"}) {
        SCOPED_TRACE(name);
        // The refusal ends the run, so the second argument must add no message.
        const auto result = run({name, "art.pal"});
        EXPECT_EQ(result.output, kBanner + "Writing '" + name + "'...failed\r\nERROR: Cannot write '" + name +
                                     "': it is the picture being read\r\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(contents("art.pal"), bitmap);
        // A rename onto the link would put a plain file in its place and leave art.pal intact,
        // which the check of the contents alone would miss.
        EXPECT_TRUE(fs::is_symlink(dir / "alias.pal"));
    }
}

TEST_F(CommandLine, ReadsOnlyRegularFilesAndNeverBlocks) {
    // Must succeed before going on: without the pipe the program would report a missing file
    // instead.
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"pipe.bmp", "not a regular file"},  // would wait for a writer for ever
        {"/dev/zero", "not a regular file"},  // would grow without end
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        // Calls runProgram directly because the fixture's run has no parameter for the third
        // setting.
        const auto result = test::runProgram(TINTOR_PROGRAM, {name}, {dir.path(), {}, 10});
        EXPECT_EQ(result.output, kBanner + "ERROR: Cannot read '" + name + "': " + why + "\r\n");
        EXPECT_EQ(result.exitCode, 1);
    }
}

TEST_F(CommandLine, ConvertsGreyPictures) {
    // Grey and grey with alpha, as a picture editor saves them (gamma,
    // resolution and comment chunks, transparency ignored).
    const std::pair<std::string, std::vector<std::uint8_t>> cases[] = {
        {"editor-grey4.png", {0, 0, 0x42, 0x08}},       // levels 0 and 1 of 15: 0 and 17 -> 2
        {"editor-grey-alpha.png", {0, 0, 0, 0}},        // column 0 is black
    };
    for (const auto& [name, firstTwo] : cases) {
        SCOPED_TRACE(name);
        // The palette is written beside its input, so the picture is copied to keep the shared
        // test data unchanged.
        fs::copy_file(fs::path(KIVTOOLS_TEST_DATA) / name, dir / name);
        const auto result = run({name});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const auto palette = contents(name.substr(0, name.size() - 4) + ".pal");
        // Stops here on a wrong size, since the next line takes four bytes from the start. Eight
        // rows of two bytes make 16.
        ASSERT_EQ(palette.size(), 16u);
        // Level 1 of 15 widens to 17 and rounds to 2 in each channel: 2 + 2 * 32 + 2 * 1024 =
        // 0x0842, stored as 42 08.
        EXPECT_EQ(std::vector<std::uint8_t>(palette.begin(), palette.begin() + 4), firstTwo);
    }
}

}  // namespace
}  // namespace tintor
