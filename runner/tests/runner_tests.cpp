// Host tests of the runner's parts that need no ROM.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control.h"
#include "frames.h"
#include "options.h"
#include "screen.h"

namespace kivrun {
namespace {

// Checks the runner's text parsers, its PNG and image comparison code, and its model of a
// background against fixed inputs. The command line tests go through parse(), which puts a program
// name in front so that the cases list just what a user would type. The control tests feed in
// single "@@kiv:" lines and look at the kind, the value and the error text that come back. The
// model tests build a picture, cut a screen out of it with Crop(), and ask whether the registers'
// view explains that screen. The tests share no state, so their order does not matter.
ParsedCommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "kiv-run");
  return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ParseNumber, AcceptsDecimalAndHex) {
  EXPECT_EQ(parseNumber("0"), 0u);
  EXPECT_EQ(parseNumber("3600"), 3600u);
  EXPECT_EQ(parseNumber("0x02000000"), 0x02000000u);
  // The prefix and the digits may be in either case.
  EXPECT_EQ(parseNumber("0XfF"), 0xFFu);
}

TEST(ParseNumber, RejectsAnythingElse) {
  // EXPECT_FALSE asks for a missing result here, not for zero: "0" parses to a value that happens
  // to be 0.
  EXPECT_FALSE(parseNumber(""));
  EXPECT_FALSE(parseNumber("0x"));
  EXPECT_FALSE(parseNumber("-1"));
  EXPECT_FALSE(parseNumber("12a"));
  EXPECT_FALSE(parseNumber(" 1"));
  // Too large for 64 bits, so it has to be refused rather than wrapped round.
  EXPECT_FALSE(parseNumber("99999999999999999999999"));
}

TEST(ParseKeyMask, NumbersAndNames) {
  EXPECT_EQ(parseKeyMask("0x0003"), 0x003u);
  EXPECT_EQ(parseKeyMask("9"), 0x009u);
  EXPECT_EQ(parseKeyMask("A+START"), kKeyA | kKeyStart);
  // All keys but A (bit 0) and START (bit 3), in lower case and out of order: 0x3FF - 0x009 =
  // 0x3F6.
  EXPECT_EQ(parseKeyMask("select+right+left+up+down+r+l+b"), 0x3F6u);
  EXPECT_EQ(parseKeyMask("NONE"), 0u);
  EXPECT_EQ(parseKeyMask("0x3ff"), kKeyMaskAll);
}

TEST(ParseKeyMask, RejectsUnknownKeysAndBitsOutsideTheRegister) {
  EXPECT_FALSE(parseKeyMask(""));
  // The register has ten key bits, 0 to 9, so bit 10 is the first value out of range.
  EXPECT_FALSE(parseKeyMask("0x400"));
  // An empty name on either side of a plus is an error and is not skipped.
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
  // No end frame is a state of its own, apart from an end at frame 0.
  EXPECT_FALSE(parsed.options.endAt);
  EXPECT_EQ(parsed.options.shotDir, ".");
  EXPECT_TRUE(parsed.options.diffDir.empty());
  EXPECT_TRUE(parsed.options.biosPath.empty());
  EXPECT_FALSE(parsed.options.verbose);
  EXPECT_TRUE(parsed.options.actions.empty());
}

TEST(CommandLine, EveryOption) {
  // Mixes the "--option value" and "--option=value" forms and puts the ROM between options, as
  // neither form nor position may matter.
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
  // The options tied to a frame and its contents become actions, in the order given, which is
  // frame order here too. The others, --end-at among them, set fields of Options.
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
  // Every two hex digits make one byte, in either case, in the order written.
  EXPECT_EQ(options.actions[4].bytes, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  // The option and its value are joined again with the user's own upper and lower case kept,
  // although they came as two arguments.
  EXPECT_EQ(options.actions[4].spelling, "--expect 50:0x02000010:DEADbeef");
}

TEST(CommandLine, ShotPathMayContainColons) {
  const auto parsed = parse({"game.gba", "--shot", "7:dir:x/s.png"});
  ASSERT_EQ(parsed.status, ParsedCommandLine::Status::Run);
  // Just the first colon separates: 7 is the frame, and the rest is the path with its own colon.
  EXPECT_EQ(parsed.options.actions.at(0).path, "dir:x/s.png");
}

TEST(CommandLine, Help) {
  EXPECT_EQ(parse({"--help"}).status, ParsedCommandLine::Status::Help);
}

TEST(CommandLine, BadUsage) {
  // Most cases sit right beside valid input: a peek of 0 or 4097 bytes lies just outside the
  // allowed count, two bytes from 0xffffffff run past the 32-bit address space, and "abc" leaves
  // half a byte over.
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
    // back() on an empty vector is undefined, and the first case has no arguments.
    EXPECT_EQ(parsed.status, ParsedCommandLine::Status::Error) << (arguments.empty() ? "" : arguments.back());
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(Control, Exit) {
  const auto command = parseControlCommand("@@kiv:exit 3");
  EXPECT_EQ(command.kind, ControlCommand::Kind::Exit);
  EXPECT_EQ(command.exitCode, 3);
  EXPECT_EQ(parseControlCommand("@@kiv:exit 0").exitCode, 0);
  // 255 is the largest code that fits a process's exit status; the line may still carry its
  // newline.
  EXPECT_EQ(parseControlCommand("@@kiv:exit 255\n").exitCode, 255);
}

TEST(Control, ExitWithUnusableCodeStillExitsButCarriesAnError) {
  for (const char* line : {"@@kiv:exit 256", "@@kiv:exit -1", "@@kiv:exit", "@@kiv:exit x"}) {
    const auto command = parseControlCommand(line);
    // The kind stays Exit, so a ROM that asks to stop is not taken for one that sent an unknown
    // command. The missing code and the error text tell the caller that the number was unusable.
    EXPECT_EQ(command.kind, ControlCommand::Kind::Exit) << line;
    EXPECT_FALSE(command.exitCode) << line;
    EXPECT_FALSE(command.error.empty()) << line;
  }
}

TEST(Control, AssertScreen) {
  EXPECT_EQ(parseControlCommand("@@kiv:assert-screen").kind, ControlCommand::Kind::AssertScreen);
  EXPECT_EQ(parseControlCommand("@@kiv:assert-screen\n").kind, ControlCommand::Kind::AssertScreen);
  // A command that takes no argument is refused when it gets one.
  EXPECT_EQ(parseControlCommand("@@kiv:assert-screen 1").kind, ControlCommand::Kind::Invalid);
}

TEST(Control, Keys) {
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0x0009").keys, 9u);
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0x0009").kind, ControlCommand::Kind::Keys);
  EXPECT_EQ(parseControlCommand("@@kiv:keys 3").keys, 3u);
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0").keys, 0u);
  // Bit 12 lies outside the ten key bits, the same limit as in parseKeyMask().
  EXPECT_EQ(parseControlCommand("@@kiv:keys 0x1000").kind, ControlCommand::Kind::Invalid);
}

TEST(Control, ScreenIsTakesAnAddressWithRoomForThePicture) {
  const auto command = parseControlCommand("@@kiv:screen-is 0x02010000");
  EXPECT_EQ(command.kind, ControlCommand::Kind::ScreenIs);
  EXPECT_EQ(command.address, 0x02010000u);
  // Decimal is accepted, and the address need not lie in work RAM, unlike that of capture.
  EXPECT_EQ(parseControlCommand("@@kiv:screen-is 4096").address, 4096u);
  for (const char* line : {"@@kiv:screen-is", "@@kiv:screen-is x", "@@kiv:screen-is 0x100000000",
                           "@@kiv:screen-is 0xFFFFFFFF", "@@kiv:screen-is -1"}) {
    // 0x100000000 does not fit 32 bits. 0xFFFFFFFF does, but leaves no room for a picture after
    // it.
    EXPECT_EQ(parseControlCommand(line).kind, ControlCommand::Kind::Invalid) << line;
  }
}

TEST(Control, ShotNamesCannotLeaveTheDirectory) {
  // Letters, digits, '-' and '_' are enough for a name. Refusing dots and slashes keeps it from
  // climbing out of the directory or bringing its own extension.
  EXPECT_EQ(parseControlCommand("@@kiv:shot title-1_b").shotName, "title-1_b");
  for (const char* line : {"@@kiv:shot ../up", "@@kiv:shot /etc/x", "@@kiv:shot a.png", "@@kiv:shot ", "@@kiv:shot",
                           "@@kiv:shot a b", "@@kiv:shot .."}) {
    const auto command = parseControlCommand(line);
    EXPECT_EQ(command.kind, ControlCommand::Kind::Invalid) << line;
    EXPECT_FALSE(command.error.empty());
  }
  // 64 characters is the longest name allowed.
  EXPECT_TRUE(isValidShotName(std::string(64, 'a')));
  EXPECT_FALSE(isValidShotName(std::string(65, 'a')));
}

TEST(Control, UnknownCommandsAreInvalidAndQuotedPrintably) {
  const auto command = parseControlCommand("@@kiv:dance \x1b[2J");
  EXPECT_EQ(command.kind, ControlCommand::Kind::Invalid);
  // The error quotes text that came from the ROM, so the escape byte has to appear as the four
  // characters \x1b; printed raw, it could clear the user's terminal.
  EXPECT_EQ(command.error.find('\x1b'), std::string::npos);
  EXPECT_NE(command.error.find("\\x1b"), std::string::npos);
  EXPECT_FALSE(isControlLine("@@ki"));
  EXPECT_FALSE(isControlLine(" @@kiv:exit 1"));
  // The whole prefix at the very start makes a control line, even with no command behind it.
  EXPECT_TRUE(isControlLine("@@kiv:"));
}

TEST(Screen, ChannelExpansion) {
  EXPECT_EQ(expandChannel(0), 0);
  EXPECT_EQ(expandChannel(31), 255);
  // 31 must map to 255, so the steps are not exactly 8: 16 x 255 / 31 = 131.6, which gives 132,
  // where a plain shift would give 128.
  EXPECT_EQ(expandChannel(16), 132);
  EXPECT_EQ(expandChannel(1), 8);
}

// Each channel follows a different rule, x, y and x ^ y, so that swapped channels or axes change
// the image. All values fit a byte, since x stays below 240.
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
  // The process number in the name keeps test runs at the same time out of each other's files.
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
  // A pixel starts at (y * width + x) * 3, so this flips the lowest green bit of (7, 5). Even a
  // difference of 1 has to count.
  changed.pixels[(5 * kScreenWidth + 7) * 3 + 1] ^= 1;
  changed.pixels[(100 * kScreenWidth + 2) * 3] ^= 0x80;
  const ImageDifference difference = compareImages(written, changed);
  EXPECT_EQ(difference.count, 2u);
  // First means first in row order: (7, 5) comes before (2, 100) although its x is larger.
  EXPECT_EQ(difference.firstX, 7);
  EXPECT_EQ(difference.firstY, 5);

  EXPECT_FALSE(readPng((dir / "missing.png").string(), read, error));
  EXPECT_FALSE(error.empty());
  // writePng() does not create directories; a missing one is reported as an error.
  EXPECT_FALSE(writePng((dir / "no-such-dir" / "x.png").string(), written, error));
  std::filesystem::remove_all(dir);
}

TEST(Layers, MasksAndNames) {
  // Five layers, the four backgrounds and the objects, fill bits 0 to 4, so 0x20 below is out of
  // range.
  EXPECT_EQ(parseLayerMask("0x1f"), kLayerAll);
  EXPECT_EQ(parseLayerMask("BG0+obj"), kLayerBg0 | kLayerObj);
  EXPECT_EQ(parseLayerMask("bg1+BG2+BG3"), kLayerBg1 | kLayerBg2 | kLayerBg3);
  EXPECT_EQ(parseLayerMask("NONE"), 0u);
  EXPECT_EQ(parseLayerMask("ALL"), kLayerAll);
  for (const char* bad : {"", "0x20", "BG4", "BG0+", "WIN0", " BG0"}) {
    EXPECT_FALSE(parseLayerMask(bad)) << bad;
  }
  const auto parsed = parse({"--layers", "BG2", "--model", "5:2:pic.png", "game.gba"});
  ASSERT_EQ(parsed.status, ParsedCommandLine::Status::Run);
  EXPECT_EQ(parsed.options.layers, kLayerBg2);
  ASSERT_EQ(parsed.options.models.size(), 1u);
  EXPECT_EQ(parsed.options.models[0].frame, 5u);
  // The value reads frame:background:path. Backgrounds go from 0 to 3, which is why 5:4:pic.png is
  // refused below.
  EXPECT_EQ(parsed.options.models[0].bg, 2);
  EXPECT_EQ(parsed.options.models[0].path, "pic.png");
  for (const char* bad : {"5:4:pic.png", "5:2:", "5:pic.png", "x:0:pic.png"}) {
    EXPECT_EQ(parse({"--model", bad, "game.gba"}).status, ParsedCommandLine::Status::Error) << bad;
  }
}

TEST(Control, LayersAndCapture) {
  auto command = parseControlCommand("@@kiv:layers BG0+OBJ");
  EXPECT_EQ(command.kind, ControlCommand::Kind::Layers);
  EXPECT_EQ(command.layers, kLayerBg0 | kLayerObj);
  command = parseControlCommand("@@kiv:capture 0x02020000");
  EXPECT_EQ(command.kind, ControlCommand::Kind::Capture);
  EXPECT_EQ(command.address, 0x02020000u);
  // The whole frame inside external work RAM, halfword-aligned; nothing else.
  EXPECT_EQ(parseControlCommand("@@kiv:capture 0x02040000").kind, ControlCommand::Kind::Invalid);
  // The last start at which the frame still fits. Two bytes further is aligned as well but runs
  // over the end; 0x02000001 is odd, and 0x01FFFFFE begins before the RAM.
  EXPECT_TRUE(captureFits(kEwramEnd - kCaptureBytes));
  EXPECT_FALSE(captureFits(kEwramEnd - kCaptureBytes + 2));
  EXPECT_FALSE(captureFits(0x02000001));
  EXPECT_FALSE(captureFits(0x01FFFFFE));
  EXPECT_FALSE(captureFits(0x03000000));
  EXPECT_EQ(parseControlCommand("@@kiv:capture 0x03000000").kind, ControlCommand::Kind::Invalid);
  EXPECT_EQ(parseControlCommand("@@kiv:layers BG5").kind, ControlCommand::Kind::Invalid);
  const uint8_t rgb[3] = {expandChannel(31), expandChannel(1), expandChannel(16)};
  // Red is in bits 0-4, green in 5-9 and blue in 10-14: 31 + (1 << 5) + (16 << 10) = 0x403F.
  EXPECT_EQ(consoleColour(rgb), 0x401F | 1 << 5);
}

TEST(Model, ViewFromRegisters) {
  BgRegisters r;
  r.dispcnt = 0x0100;  // mode 0, BG0 on
  r.bgcnt = 0x8000;    // 32 x 64 tiles
  r.hofs = 0x1FF;
  r.vofs = 0x123;
  BgView v = bgView(0, r);
  EXPECT_TRUE(v.enabled);
  EXPECT_FALSE(v.affine);
  EXPECT_EQ(v.originX, 0x1FF);
  // 0x123 is 291, past the height of one screen block, and is kept whole because this map repeats
  // after 64 x 8 = 512 pixels.
  EXPECT_EQ(v.originY, 0x123);
  EXPECT_EQ(v.periodX, 256u);
  EXPECT_EQ(v.periodY, 512u);
  EXPECT_FALSE(bgView(1, r).enabled);

  r.dispcnt = 0x0401;  // mode 1, BG2 on: affine
  // Size code 1 means 64 x 32 tiles on a text background but 32 x 32 on a rotation one; bit 13
  // makes the plane wrap.
  r.bgcnt = 0x6000;    // 32 x 32 tiles, wrapping
  r.pa = r.pd = 0x100;
  r.refX = -0x180;     // -1.5 pixels
  r.refY = 0x2000;
  v = bgView(2, r);
  EXPECT_TRUE(v.enabled && v.affine && v.identity);
  // Rounds down, not towards zero: -0x180 / 256 is -1.5 and gives -2.
  EXPECT_EQ(v.originX, -2);
  EXPECT_EQ(v.originY, 0x20);
  EXPECT_EQ(v.periodX, 256u);
  r.bgcnt = 0x4000;  // no wrap: the plane does not repeat
  // A period of 0 stands for a plane that does not repeat.
  EXPECT_EQ(bgView(2, r).periodX, 0u);
  r.pb = 1;
  EXPECT_FALSE(bgView(2, r).identity);
}

// Red and green repeat every 32 pixels, so they alone could not tell positions 32 apart. Blue
// numbers the 32 x 32 blocks, so that x = 44 (block 1) and x = 300 (block 9) look different.
RgbImage Picture(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = expandChannel(static_cast<unsigned>(x) & 31);
      p[1] = expandChannel(static_cast<unsigned>(y) & 31);
      p[2] = expandChannel(static_cast<unsigned>(x / 32 + 3 * (y / 32)) & 31);
    }
  }
  return image;
}

// Cuts out a screen whose top left is (x0, y0), wrapping at the picture's edges: from x0 = 300 in
// a 384-wide picture, column 100 reads x = 16. The start must not be negative, as % would then
// give a negative index.
RgbImage Crop(const RgbImage& picture, int x0, int y0) {
  RgbImage screen;
  screen.width = kScreenWidth;
  screen.height = kScreenHeight;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t* p = picture.at((x0 + x) % picture.width, (y0 + y) % picture.height);
      screen.pixels.insert(screen.pixels.end(), p, p + 3);
    }
  }
  return screen;
}

TEST(Model, MatchesTheCropAtAPositionTheRegistersAllow) {
  const RgbImage picture = Picture(384, 320);
  BgView view;
  view.enabled = true;
  view.periodX = view.periodY = 256;
  // Position 300 shows as 300 - 256 = 44 in a 256-pixel plane; it wraps in the picture.
  view.originX = 44;
  view.originY = 10;
  // An empty result means a match. In the 384 x 320 picture the registers allow x = 44 or 300 and
  // y = 10 or 266, and both crops use such a pair.
  EXPECT_FALSE(compareWithModel(Crop(picture, 300, 10), picture, view));
  EXPECT_FALSE(compareWithModel(Crop(picture, 44, 266), picture, view));
  // A position the registers do not allow, and one wrong pixel, are found.
  auto mismatch = compareWithModel(Crop(picture, 45, 10), picture, view);
  ASSERT_TRUE(mismatch);
  RgbImage screen = Crop(picture, 300, 10);
  // Changes blue at screen pixel (3, 7) by one 5-bit step, from 74 (9) to 66 (8). A smaller change
  // could vanish in the rounding to 5 bits.
  screen.pixels[(7 * kScreenWidth + 3) * 3 + 2] ^= 0x08;
  mismatch = compareWithModel(screen, picture, view);
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->count, 1u);
  // The report is for the closest allowed position: at x = 300 one pixel is wrong, while at 44 the
  // blue channel would differ widely. firstX and firstY are screen coordinates.
  EXPECT_EQ(mismatch->x, 300);
  EXPECT_EQ(mismatch->firstX, 3);
  EXPECT_EQ(mismatch->firstY, 7);
  // 8-bit channels count as their nearest 5-bit value: 168 is 20 (as 165 is), not 21.
  RgbImage flat = Picture(384, 320);
  // 168 x 31 / 255 = 20.4, so the nearest value is 20, while dropping the low three bits would
  // give 21.
  for (size_t i = 0; i < flat.pixels.size(); ++i) flat.pixels[i] = 168;
  // Just the size of this crop is used; the loops below overwrite every channel.
  screen = Crop(flat, 0, 0);
  for (size_t i = 0; i < screen.pixels.size(); ++i) screen.pixels[i] = expandChannel(20);
  EXPECT_FALSE(compareWithModel(screen, flat, view));
  for (size_t i = 0; i < screen.pixels.size(); ++i) screen.pixels[i] = expandChannel(21);
  EXPECT_TRUE(compareWithModel(screen, flat, view));
  // A plane that does not repeat stands only for its own origin.
  view.periodX = 0;
  view.originX = 300;
  EXPECT_FALSE(compareWithModel(Crop(picture, 300, 10), picture, view));
  view.originX = 44;
  // 300 and 44 are equal modulo 256, but without a period that no longer helps.
  EXPECT_TRUE(compareWithModel(Crop(picture, 300, 10), picture, view));
}

}  // namespace
}  // namespace kivrun
