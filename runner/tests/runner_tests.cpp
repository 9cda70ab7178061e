// Host tests of the runner's parts that need no ROM.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control.h"
#include "options.h"
#include "screen.h"

namespace kivrun {
namespace {

ParsedCommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "kiv-run");
  return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ParseNumber, AcceptsDecimalAndHex) {
  EXPECT_EQ(parseNumber("0"), 0u);
  EXPECT_EQ(parseNumber("3600"), 3600u);
  EXPECT_EQ(parseNumber("0x02000000"), 0x02000000u);
  EXPECT_EQ(parseNumber("0XfF"), 0xFFu);
}

TEST(ParseNumber, RejectsAnythingElse) {
  EXPECT_FALSE(parseNumber(""));
  EXPECT_FALSE(parseNumber("0x"));
  EXPECT_FALSE(parseNumber("-1"));
  EXPECT_FALSE(parseNumber("12a"));
  EXPECT_FALSE(parseNumber(" 1"));
  EXPECT_FALSE(parseNumber("99999999999999999999999"));
}

TEST(ParseKeyMask, NumbersAndNames) {
  EXPECT_EQ(parseKeyMask("0x0003"), 0x003u);
  EXPECT_EQ(parseKeyMask("9"), 0x009u);
  EXPECT_EQ(parseKeyMask("A+START"), kKeyA | kKeyStart);
  EXPECT_EQ(parseKeyMask("select+right+left+up+down+r+l+b"), 0x3F6u);
  EXPECT_EQ(parseKeyMask("NONE"), 0u);
  EXPECT_EQ(parseKeyMask("0x3ff"), kKeyMaskAll);
}

TEST(ParseKeyMask, RejectsUnknownKeysAndBitsOutsideTheRegister) {
  EXPECT_FALSE(parseKeyMask(""));
  EXPECT_FALSE(parseKeyMask("0x400"));
  EXPECT_FALSE(parseKeyMask("A+"));
  EXPECT_FALSE(parseKeyMask("+A"));
  EXPECT_FALSE(parseKeyMask("A+X"));
  EXPECT_FALSE(parseKeyMask("START "));
}

TEST(CommandLine, Defaults) {
  const auto parsed = parse({"game.gba"});
  ASSERT_EQ(parsed.status, ParsedCommandLine::Status::Run);
  EXPECT_EQ(parsed.options.romPath, "game.gba");
  EXPECT_EQ(parsed.options.frameLimit, 3600u);
  EXPECT_EQ(parsed.options.timeoutSeconds, 600u);
  EXPECT_FALSE(parsed.options.endAt);
  EXPECT_EQ(parsed.options.shotDir, ".");
  EXPECT_TRUE(parsed.options.diffDir.empty());
  EXPECT_TRUE(parsed.options.biosPath.empty());
  EXPECT_FALSE(parsed.options.verbose);
  EXPECT_TRUE(parsed.options.actions.empty());
}

TEST(CommandLine, EveryOption) {
  const auto parsed = parse({"--frames", "100", "game.gba", "--timeout=5", "--end-at", "90", "--shot", "10:a/b.png",
                             "--shot-dir", "shots", "--compare", "20:gold.png", "--diff-dir", "diff", "--keys",
                             "30:A+B", "--peek", "40:0x03000000:4", "--expect", "50:0x02000010:DEADbeef",
                             "--verbose", "--bios", "my/bios.bin"});
  ASSERT_EQ(parsed.status, ParsedCommandLine::Status::Run) << parsed.error;
  const Options& options = parsed.options;
  EXPECT_EQ(options.biosPath, "my/bios.bin");
  EXPECT_EQ(options.frameLimit, 100u);
  EXPECT_EQ(options.timeoutSeconds, 5u);
  EXPECT_EQ(options.endAt, 90u);
  EXPECT_EQ(options.shotDir, "shots");
  EXPECT_EQ(options.diffDir, "diff");
  EXPECT_TRUE(options.verbose);
  ASSERT_EQ(options.actions.size(), 5u);
  EXPECT_EQ(options.actions[0].kind, ActionKind::Shot);
  EXPECT_EQ(options.actions[0].frame, 10u);
  EXPECT_EQ(options.actions[0].path, "a/b.png");
  EXPECT_EQ(options.actions[1].kind, ActionKind::Compare);
  EXPECT_EQ(options.actions[1].path, "gold.png");
  EXPECT_EQ(options.actions[2].kind, ActionKind::Keys);
  EXPECT_EQ(options.actions[2].frame, 30u);
  EXPECT_EQ(options.actions[2].keys, kKeyA | kKeyB);
  EXPECT_EQ(options.actions[3].kind, ActionKind::Peek);
  EXPECT_EQ(options.actions[3].address, 0x03000000u);
  EXPECT_EQ(options.actions[3].count, 4u);
  EXPECT_EQ(options.actions[4].kind, ActionKind::Expect);
  EXPECT_EQ(options.actions[4].frame, 50u);
  EXPECT_EQ(options.actions[4].address, 0x02000010u);
  EXPECT_EQ(options.actions[4].bytes, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(options.actions[4].spelling, "--expect 50:0x02000010:DEADbeef");
}

TEST(CommandLine, ShotPathMayContainColons) {
  const auto parsed = parse({"game.gba", "--shot", "7:dir:x/s.png"});
  ASSERT_EQ(parsed.status, ParsedCommandLine::Status::Run);
  EXPECT_EQ(parsed.options.actions.at(0).path, "dir:x/s.png");
}

TEST(CommandLine, Help) {
  EXPECT_EQ(parse({"--help"}).status, ParsedCommandLine::Status::Help);
}

TEST(CommandLine, BadUsage) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"a.gba", "b.gba"},
      {"a.gba", "--frames"},
      {"a.gba", "--frames", "ten"},
      {"a.gba", "--timeout", "0"},
      {"a.gba", "--bogus"},
      {"a.gba", "--verbose=1"},
      {"a.gba", "--keys", "5"},
      {"a.gba", "--keys", "5:Q"},
      {"a.gba", "--shot", "x:a.png"},
      {"a.gba", "--shot", "5:"},
      {"a.gba", "--peek", "5:0x02000000"},
      {"a.gba", "--peek", "5:0x02000000:0"},
      {"a.gba", "--peek", "5:0x02000000:4097"},
      {"a.gba", "--peek", "5:0xffffffff:2"},
      {"a.gba", "--expect", "5:0x02000000:abc"},
      {"a.gba", "--expect", "5:0x02000000:zz"},
      {"a.gba", "--expect", "5:0x02000000:"},
      {"a.gba", "--bios"},
      {"a.gba", "--bios="},
  };
  for (const auto& arguments : cases) {
    const auto parsed = parse(arguments);
    EXPECT_EQ(parsed.status, ParsedCommandLine::Status::Error) << (arguments.empty() ? "" : arguments.back());
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(Control, Exit) {
  const auto command = parseControlCommand("@@kiv:exit 3");
  EXPECT_EQ(command.kind, ControlCommand::Kind::Exit);
  EXPECT_EQ(command.exitCode, 3);
  EXPECT_EQ(parseControlCommand("@@kiv:exit 0").exitCode, 0);
  EXPECT_EQ(parseControlCommand("@@kiv:exit 255\n").exitCode, 255);
}

TEST(Control, ExitWithUnusableCodeStillExitsButCarriesAnError) {
  for (const char* line : {"@@kiv:exit 256", "@@kiv:exit -1", "@@kiv:exit", "@@kiv:exit x"}) {
    const auto command = parseControlCommand(line);
    EXPECT_EQ(command.kind, ControlCommand::Kind::Exit) << line;
    EXPECT_FALSE(command.exitCode) << line;
    EXPECT_FALSE(command.error.empty()) << line;
  }
}

TEST(Control, AssertScreen) {
  EXPECT_EQ(parseControlCommand("@@kiv:assert-screen").kind, ControlCommand::Kind::AssertScreen);
  EXPECT_EQ(parseControlCommand("@@kiv:assert-screen\n").kind, ControlCommand::Kind::AssertScreen);
  EXPECT_EQ(parseControlCommand("@@kiv:assert-screen 1").kind, ControlCommand::Kind::Invalid);
}

TEST(Control, Keys) {
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0x0009").keys, 9u);
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0x0009").kind, ControlCommand::Kind::Keys);
  EXPECT_EQ(parseControlCommand("@@kiv:keys 3").keys, 3u);
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0").keys, 0u);
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0x1000").kind, ControlCommand::Kind::Invalid);
}

TEST(Control, ScreenIsTakesAnAddressWithRoomForThePicture) {
  const auto command = parseControlCommand("@@kiv:screen-is 0x02010000");
  EXPECT_EQ(command.kind, ControlCommand::Kind::ScreenIs);
  EXPECT_EQ(command.address, 0x02010000u);
  EXPECT_EQ(parseControlCommand("@@kiv:screen-is 4096").address, 4096u);
  for (const char* line : {"@@kiv:screen-is", "@@kiv:screen-is x", "@@kiv:screen-is 0x100000000",
                           "@@kiv:screen-is 0xFFFFFFFF", "@@kiv:screen-is -1"}) {
    EXPECT_EQ(parseControlCommand(line).kind, ControlCommand::Kind::Invalid) << line;
  }
}

TEST(Control, ShotNamesCannotLeaveTheDirectory) {
  EXPECT_EQ(parseControlCommand("@@kiv:shot title-1_b").shotName, "title-1_b");
  for (const char* line : {"@@kiv:shot ../up", "@@kiv:shot /etc/x", "@@kiv:shot a.png", "@@kiv:shot ", "@@kiv:shot",
                           "@@kiv:shot a b", "@@kiv:shot .."}) {
    const auto command = parseControlCommand(line);
    EXPECT_EQ(command.kind, ControlCommand::Kind::Invalid) << line;
    EXPECT_FALSE(command.error.empty());
  }
  EXPECT_TRUE(isValidShotName(std::string(64, 'a')));
  EXPECT_FALSE(isValidShotName(std::string(65, 'a')));
}

TEST(Control, UnknownCommandsAreInvalidAndQuotedPrintably) {
  const auto command = parseControlCommand("@@kiv:dance \x1b[2J");
  EXPECT_EQ(command.kind, ControlCommand::Kind::Invalid);
  EXPECT_EQ(command.error.find('\x1b'), std::string::npos);
  EXPECT_NE(command.error.find("\\x1b"), std::string::npos);
  EXPECT_FALSE(isControlLine("@@ki"));
  EXPECT_FALSE(isControlLine(" @@kiv:exit 1"));
  EXPECT_TRUE(isControlLine("@@kiv:"));
}

TEST(Screen, ChannelExpansion) {
  EXPECT_EQ(expandChannel(0), 0);
  EXPECT_EQ(expandChannel(31), 255);
  EXPECT_EQ(expandChannel(16), 132);
  EXPECT_EQ(expandChannel(1), 8);
}

RgbImage gradient() {
  RgbImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.pixels.push_back(static_cast<uint8_t>(x));
      image.pixels.push_back(static_cast<uint8_t>(y));
      image.pixels.push_back(static_cast<uint8_t>(x ^ y));
    }
  }
  return image;
}

TEST(Screen, PngRoundTripAndComparison) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kiv-run-tests-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "gradient.png").string();
  const RgbImage written = gradient();
  std::string error;
  ASSERT_TRUE(writePng(path, written, error)) << error;

  RgbImage read;
  ASSERT_TRUE(readPng(path, read, error)) << error;
  EXPECT_EQ(read.width, kScreenWidth);
  EXPECT_EQ(read.height, kScreenHeight);
  EXPECT_EQ(read.pixels, written.pixels);
  EXPECT_EQ(compareImages(written, read).count, 0u);

  RgbImage changed = read;
  changed.pixels[(5 * kScreenWidth + 7) * 3 + 1] ^= 1;
  changed.pixels[(100 * kScreenWidth + 2) * 3] ^= 0x80;
  const ImageDifference difference = compareImages(written, changed);
  EXPECT_EQ(difference.count, 2u);
  EXPECT_EQ(difference.firstX, 7);
  EXPECT_EQ(difference.firstY, 5);

  EXPECT_FALSE(readPng((dir / "missing.png").string(), read, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(writePng((dir / "no-such-dir" / "x.png").string(), written, error));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kivrun
