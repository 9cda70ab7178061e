/*
 * Runs one ROM from loading to exit code, frame by frame, and carries out what the command line
 * and the ROM ask for on the way. Command-line actions are sorted by frame and done between
 * frames, while lines the ROM prints arrive through a handler and, if they are control commands,
 * act on the emulator directly. A check that goes wrong sets a shared flag and the run goes on, so
 * the exit code is settled only at the end. The count of completed frames drives the schedule, the
 * limits and the model checks. An alarm bounds the whole session.
 */
#include "session.h"

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include <kivtools/file_replace.hpp>

#include "control.h"
#include "emulator.h"
#include "frames.h"
#include "profile.h"
#include "rom_file.h"
#include "screen.h"

namespace kivrun {
namespace {

// The wall-clock limit must hold even when the emulator never returns to us,
// so it is an alarm whose handler ends the process (only async-signal-safe
// calls in there; standard output is flushed after every line anyway).
char timeoutMessage[128];
// The text and its length are prepared before the alarm is set, because snprintf is not
// async-signal-safe and the handler may only write what is already there.
size_t timeoutMessageLength = 0;

extern "C" void onTimeout(int) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, timeoutMessage, timeoutMessageLength);
  // _exit runs no destructors and flushes no stdio buffers, so a run that times out leaves no
  // profile behind.
  _exit(kExitLimit);
}

void armTimeout(unsigned seconds) {
  const int length = std::snprintf(timeoutMessage, sizeof(timeoutMessage),
                                   "kiv-run: timeout of %u s reached\n", seconds);
  // snprintf returns the length it wanted, which may exceed the buffer, and a negative value on
  // error; the clamp keeps the handler inside the array. For 60 seconds the length is 33, newline
  // included.
  timeoutMessageLength = length > 0 ? std::min(static_cast<size_t>(length), sizeof(timeoutMessage) - 1) : 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = onTimeout;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  // Comes last, once the message and the handler are in place. With 0 seconds alarm sets nothing,
  // so there is no time limit.
  alarm(seconds);
}

std::string hexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  char byte[4];
  // Only the first byte goes without a leading space: the bytes 1 and 255 become "01 ff". A space,
  // two digits and the terminator fill the 4-byte buffer exactly.
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(byte, sizeof(byte), i == 0 ? "%02x" : " %02x", bytes[i]);
    text += byte;
  }
  return text;
}

std::string colourText(const uint8_t* rgb) {
  char text[16];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

std::string addressText(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", address);
  return text;
}

class Session {
 public:
  explicit Session(const Options& options) : options_(options) {}

  int run() {
    emulator_.setVerbose(options_.verbose);
    emulator_.setDebugLineHandler([this](std::string_view line) { onDebugLine(line); });
    std::string error;
    // The file check comes first and short-circuits, so the emulator never sees a refused file;
    // whichever of the two fails has left its message in error.
    if (!checkRomFile(options_.romPath, error) || !emulator_.load(options_.romPath, error, options_.biosPath)) {
      std::fprintf(stderr, "kiv-run: %s\n", error.c_str());
      return kExitUsage;
    }
    if (options_.gdbPort) {
      if (!emulator_.listenForDebugger(*options_.gdbPort, error)) {
        std::fprintf(stderr, "kiv-run: %s\n", error.c_str());
        return kExitUsage;
      }
      // The emulator's stub refuses GDB's detach ("Can't detach process");
      // disconnect does what a detach would: the ROM runs on without GDB.
      std::fprintf(stderr,
                   "kiv-run: waiting for a debugger on 127.0.0.1:%u (to leave GDB and let the ROM run on, use "
                   "'disconnect': this stub does not support 'detach')\n",
                   unsigned{*options_.gdbPort});
    }
    if (!options_.profilePrefix.empty()) {
      profiler_ = std::make_unique<Profiler>();
      profiler_->attach(emulator_.core());
    }

    emulator_.setLayers(options_.layers);
    if (!loadModels()) {
      return kExitUsage;
    }
    // Notes each model's background registers as a frame begins; checkModels compares them with
    // the registers at the end of the same frame.
    emulator_.setFrameStartHandler([this] {
      for (Model& model : models_) {
        model.atStart = emulator_.bgRegisters(model.check->bg);
      }
    });

    std::vector<const FrameAction*> schedule;
    for (const FrameAction& action : options_.actions) {
      schedule.push_back(&action);
    }
    // The sort must be stable: actions due at the same frame keep their command-line order, which
    // the loop below relies on.
    std::stable_sort(schedule.begin(), schedule.end(),
                     [](const FrameAction* a, const FrameAction* b) { return a->frame < b->frame; });

    size_t next = 0;
    bool limitReached = false;
    bool endReached = false;
    for (;;) {
      // Everything due after this many frames: keys first (they hold "from
      // frame F on"), then what looks at the console, in command-line order.
      size_t end = next;
      // An exact match is enough because framesDone_ starts at 0 and grows by one, so no scheduled
      // frame is jumped over. Actions for frame 0 are done before anything has run.
      while (end < schedule.size() && schedule[end]->frame == framesDone_) {
        ++end;
      }
      for (size_t i = next; i < end; ++i) {
        if (schedule[i]->kind == ActionKind::Keys) {
          emulator_.setKeys(schedule[i]->keys);
        }
      }
      for (size_t i = next; i < end; ++i) {
        perform(*schedule[i]);
      }
      next = end;

      // Tested after the actions and before the limit. With an end and a limit both at 60, the
      // actions due at 60 are still done and the run counts as ended on request, not as having hit
      // the limit.
      if (options_.endAt && *options_.endAt == framesDone_) {
        endReached = true;
        break;
      }
      if (framesDone_ >= options_.frameLimit) {
        limitReached = true;
        break;
      }
      emulator_.runFrame();
      // framesDone_ keeps its value here, so the partial frame is neither checked against the
      // models nor closed in the profile, and actions due after it remain undone.
      if (emulator_.stopped()) {
        break;  // the ROM exited during this frame, which therefore did not complete
      }
      ++framesDone_;
      checkModels();
      if (profiler_) {
        profiler_->endFrame();
      }
    }
    emulator_.flushMessages();
    for (const Model& model : models_) {
      // Adds the total only when some failures went unprinted: with 5 failing frames, 3 were
      // described as they happened and this line gives the 5.
      if (model.failures > kModelFailuresShown) {
        fail(model.check->spelling + ": " + std::to_string(model.failures) + " frames in all did not show the picture");
      }
    }
    if (profiler_) {
      profiler_->detach();
      // A profile that cannot be written fails the run like any check, but does not cut short the
      // reports below.
      if (!profiler_->write(options_.profilePrefix, options_.romPath, error)) {
        fail("--profile: " + error);
      }
    }

    // The limit outranks failed checks in the exit code, though their messages are already out.
    // Returning here also means that actions scheduled beyond the limit are not reported as
    // missed.
    if (limitReached) {
      std::fprintf(stderr, "kiv-run: frame limit %u reached without exit\n", options_.frameLimit);
      return kExitLimit;
    }
    // next is the first action not reached. If the ROM exits with 0 during frame 40 while a shot
    // is due at 100, the run still fails, since that shot was never taken; key changes left over
    // do not matter.
    for (size_t i = next; i < schedule.size(); ++i) {
      if (schedule[i]->kind != ActionKind::Keys) {
        fail(schedule[i]->spelling + ": the run ended with " + std::to_string(framesDone_) +
             " frames completed, so this was never done");
      }
    }
    if (options_.verbose) {
      if (romExitCode_) {
        std::fprintf(stderr, "kiv-run: the ROM exited with %d during frame %u\n", *romExitCode_, framesDone_);
      } else if (endReached) {
        std::fprintf(stderr, "kiv-run: run ended after frame %u as asked\n", framesDone_);
      }
    }
    // A failed check is the news, whatever was still scheduled after it.
    if (romExitCode_ == kExitAssertScreen) {
      return kExitAssertScreen;
    }
    if (failed_) {
      return kExitFailure;
    }
    // Empty when the run ended on request without an exit command, which counts as success.
    return romExitCode_.value_or(0);
  }

 private:
  // Prints at once but only remembers the failure, so one run can report several; run() turns the
  // flag into an exit code at the end.
  void fail(const std::string& message) {
    std::fprintf(stderr, "kiv-run: %s\n", message.c_str());
    failed_ = true;
  }

  void onDebugLine(std::string_view line) {
    // The runner ends every line itself; a newline the ROM sent along is not doubled.
    if (!line.empty() && line.back() == '\n') {
      line.remove_suffix(1);
    }
    // Control lines are acted on and not echoed, so standard output holds only the ROM's own text
    // and the peek lines.
    if (isControlLine(line)) {
      carryOut(parseControlCommand(line));
      return;
    }
    // The line is a view with no terminator of its own, so it is written by length; bytes of zero
    // inside it go out as well.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  void carryOut(const ControlCommand& command) {
    // framesDone_ counts completed frames only, so a command sent while the first frame is drawn
    // is reported as during frame 0.
    const std::string where = "control command during frame " + std::to_string(framesDone_);
    switch (command.kind) {
      case ControlCommand::Kind::Exit:
        // The ROM stops even when its exit code could not be understood; romExitCode_ then gets no
        // value from this command and the run ends as failed.
        emulator_.stop();
        if (command.exitCode) {
          romExitCode_ = command.exitCode;
        } else {
          fail(where + ": " + command.error);
        }
        break;
      case ControlCommand::Kind::Keys:
        emulator_.setKeys(command.keys);
        break;
      case ControlCommand::Kind::Shot: {
        const std::filesystem::path path = std::filesystem::path(options_.shotDir) / (command.shotName + ".png");
        writeScreen(path.string(), emulator_.screen(), where);
        break;
      }
      case ControlCommand::Kind::ScreenIs:
        compareWithRomPicture(where, command.address);
        break;
      case ControlCommand::Kind::AssertScreen:
        // A failed check nobody caught: the screen would wait for a player.
        emulator_.stop();
        std::fprintf(stderr, "kiv-run: the assertion screen took over during frame %u\n", framesDone_);
        // Stored as if the ROM had exited with it, which lets run() return it ahead of the general
        // failure code.
        romExitCode_ = kExitAssertScreen;
        break;
      case ControlCommand::Kind::Layers:
        emulator_.setLayers(command.layers);
        break;
      case ControlCommand::Kind::Capture: {
        const RgbImage frame = emulator_.screen();
        uint32_t address = command.address;
        for (int y = 0; y < frame.height; ++y) {
          // The address advances with each pixel and carries on from row to row, so the picture is
          // stored without gaps: on a 240-pixel-wide screen, pixel (0, 1) lands at address + 480.
          // compareWithRomPicture reads the same layout back.
          for (int x = 0; x < frame.width; ++x, address += 2) {
            emulator_.writeHalfword(address, consoleColour(frame.at(x, y)));
          }
        }
        break;
      }
      case ControlCommand::Kind::Invalid:
        fail(where + ": " + command.error);
        break;
    }
  }

  void perform(const FrameAction& action) {
    switch (action.kind) {
      case ActionKind::Keys:
        break;  // already applied
      case ActionKind::Shot:
        writeScreen(action.path, emulator_.screen(), action.spelling);
        break;
      case ActionKind::Compare:
        compare(action);
        break;
      case ActionKind::Peek: {
        const std::string line = "peek " + addressText(action.address) + ": " + hexBytes(read(action.address, action.count));
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        break;
      }
      case ActionKind::Expect: {
        // As many bytes are read as were expected, so the vectors always match in length and
        // differ only in content.
        const std::vector<uint8_t> actual = read(action.address, static_cast<uint32_t>(action.bytes.size()));
        if (actual != action.bytes) {
          fail(action.spelling + ": at " + addressText(action.address) + " expected " + hexBytes(action.bytes) +
               ", actual " + hexBytes(actual));
        }
        break;
      }
    }
  }

  std::vector<uint8_t> read(uint32_t address, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) {
      bytes[i] = emulator_.readByte(address + i);
    }
    return bytes;
  }

  void compare(const FrameAction& action) {
    const RgbImage actual = emulator_.screen();
    RgbImage expected;
    std::string error;
    if (!readPng(action.path, expected, error)) {
      fail(action.spelling + ": cannot read " + action.path + ": " + error);
    } else if (expected.width != actual.width || expected.height != actual.height) {
      fail(action.spelling + ": " + action.path + " is " + std::to_string(expected.width) + " x " +
           std::to_string(expected.height) + " pixels, the screen " + std::to_string(actual.width) + " x " +
           std::to_string(actual.height));
    } else {
      const ImageDifference difference = compareImages(expected, actual);
      if (difference.count == 0) {
        return;
      }
      const int x = difference.firstX;
      const int y = difference.firstY;
      fail(action.spelling + ": " + std::to_string(difference.count) + " pixels differ; the first at (" +
           std::to_string(x) + ", " + std::to_string(y) + ") is " + colourText(actual.at(x, y)) + ", expected " +
           colourText(expected.at(x, y)));
    }
    // Reached after each kind of failure, an unreadable golden image included, so the actual
    // screen is kept even when there is nothing yet to compare it with.
    writeActual(action, actual);
  }

  // The screen drawn so far against a picture the ROM keeps in its memory (see
  // kScreenModelBytes). Every differing frame is reported, the first few in full.
  void compareWithRomPicture(const std::string& where, uint32_t address) {
    const RgbImage actual = emulator_.screen();
    RgbImage expected;
    expected.width = kScreenWidth;
    expected.height = kScreenHeight;
    expected.pixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
    uint8_t* out = expected.pixels.data();
    // Each pixel is a little-endian halfword with red in the lowest five bits: the bytes e0 03
    // make 0x03e0, which becomes (0, 255, 0). The output pointer is not checked, so
    // kScreenModelBytes must not exceed two bytes for each of the 240 x 160 pixels.
    for (uint32_t i = 0; i < kScreenModelBytes; i += 2) {
      const unsigned colour = emulator_.readByte(address + i) | emulator_.readByte(address + i + 1) << 8;
      *out++ = expandChannel(colour & 31);
      *out++ = expandChannel(colour >> 5 & 31);
      *out++ = expandChannel(colour >> 10 & 31);
    }
    // The console has 5 bits a channel; the emulator blends with more and keeps
    // them below the top 5, which are what the console would show.
    RgbImage shown = actual;
    // Brings the screen to the same 5-bit steps as the expected picture: a channel of 130 becomes
    // 16 and then 132, which equals a 16 stored by the ROM.
    for (size_t i = 0; i < shown.pixels.size(); ++i) {
      shown.pixels[i] = expandChannel(shown.pixels[i] >> 3);
    }
    const ImageDifference difference = compareImages(expected, shown);
    if (difference.count == 0) {
      return;
    }
    ++modelMismatches_;
    // Past the tenth mismatch only the flag is set, so a ROM that checks every frame cannot flood
    // the output and still fails.
    if (modelMismatches_ > kMaxModelMismatchesShown) {
      failed_ = true;
      return;
    }
    const int x = difference.firstX;
    const int y = difference.firstY;
    // The colour shown comes from the unrounded screen, so its low bits can differ from the
    // expected colour even where the rounded values would agree.
    fail(where + ": the screen is not the picture at " + addressText(address) + ": " +
         std::to_string(difference.count) + " pixels differ; the first at (" + std::to_string(x) + ", " +
         std::to_string(y) + ") is " + colourText(actual.at(x, y)) + ", expected " + colourText(expected.at(x, y)) +
         (modelMismatches_ == kMaxModelMismatchesShown ? " (further differing frames fail silently)" : ""));
  }

  // Keeps the screen of a failed comparison for review, named as the golden
  // image so that an approved one can be copied over it.
  void writeActual(const FrameAction& action, const RgbImage& actual) {
    if (options_.diffDir.empty()) {
      return;
    }
    const std::filesystem::path golden = action.path;
    const std::filesystem::path path = std::filesystem::path(options_.diffDir) / golden.filename();
    std::error_code ignored;
    // When the diff folder is the golden image's own folder, both paths name one file and writing
    // would destroy the reference. A target that does not exist yet gives false, so the write goes
    // ahead.
    if (std::filesystem::equivalent(path, golden, ignored)) {
      fail(action.spelling + ": not writing the actual screen over the golden image " + action.path);
      return;
    }
    if (writeScreen(path.string(), actual, action.spelling)) {
      std::fprintf(stderr, "kiv-run: actual screen written to %s\n", path.string().c_str());
    }
  }

  // Every screenshot goes through here: never over the ROM or BIOS being run,
  // and through the writer that keeps the old file when writing fails.
  bool writeScreen(const std::string& path, const RgbImage& image, const std::string& what) {
    for (const std::string* running : {&options_.romPath, &options_.biosPath}) {
      // The BIOS path may be empty and is then skipped. The text comparison catches the same
      // spelling, and sameFile is there for other paths to the same file.
      if (!running->empty() && (path == *running || kivtools::sameFile(path, *running))) {
        fail(what + ": not writing the screen over " + *running + ", which is being run");
        return false;
      }
    }
    std::string error;
    if (!writePng(path, image, error)) {
      fail(what + ": cannot write " + path + ": " + error);
      return false;
    }
    return true;
  }

  // A picture every frame must show (--model), and the registers of its
  // background when the frame now drawn began.
  struct Model {
    const ModelCheck* check = nullptr;
    RgbImage picture;
    BgRegisters atStart;
    // Counts every failing frame, including those no longer printed, because run() reports the
    // total.
    unsigned failures = 0;
  };
  static constexpr unsigned kModelFailuresShown = 3;

  bool loadModels() {
    for (const ModelCheck& check : options_.models) {
      Model model;
      // Points into options_.models, which must therefore stay unchanged for the whole session.
      model.check = &check;
      std::string error;
      if (!readPng(check.path, model.picture, error)) {
        std::fprintf(stderr, "kiv-run: %s: cannot read %s: %s\n", check.spelling.c_str(), check.path.c_str(),
                     error.c_str());
        return false;
      }
      models_.push_back(std::move(model));
    }
    return true;
  }

  // After each frame: the frame must show the picture at the scroll position its
  // background had throughout the frame.
  void checkModels() {
    for (Model& model : models_) {
      // The check starts with the frame after the given one: for 10, the first frame looked at is
      // the eleventh.
      if (framesDone_ <= model.check->frame) {
        continue;
      }
      const int bg = model.check->bg;
      const BgRegisters atEnd = emulator_.bgRegisters(bg);
      const BgView view = bgView(bg, atEnd);
      const std::string frame = "frame " + std::to_string(framesDone_);
      std::string problem;
      RgbImage actual;
      // The tests run from cause to effect. Registers that changed mid-frame leave no single
      // position to compare at, and a hidden or transformed background would only give misleading
      // pixel counts, so pixels are compared last.
      if (!(atEnd == model.atStart)) {
        problem = "the registers of BG" + std::to_string(bg) + " changed while " + frame +
                  " was drawn (write them in the vertical blank)";
      } else if (!view.enabled) {
        problem = "BG" + std::to_string(bg) + " is not shown in " + frame;
      } else if (view.affine && !view.identity) {
        problem = "BG" + std::to_string(bg) + " is rotated or scaled in " + frame;
      } else {
        actual = emulator_.screen();
        const auto mismatch = compareWithModel(actual, model.picture, view);
        if (mismatch) {
          problem = frame + " does not show the picture at BG" + std::to_string(bg) + "'s position (origin " +
                    std::to_string(view.originX) + ", " + std::to_string(view.originY) + "): at the closest place (" +
                    std::to_string(mismatch->x) + ", " + std::to_string(mismatch->y) + ") " +
                    std::to_string(mismatch->count) + " pixels differ, the first at (" +
                    std::to_string(mismatch->firstX) + ", " + std::to_string(mismatch->firstY) + ")";
        }
      }
      if (problem.empty()) {
        continue;
      }
      if (++model.failures <= kModelFailuresShown) {
        fail(model.check->spelling + ": " + problem);
        // Only the first failing frame may leave a screenshot, and only if its pixels were
        // compared: actual stays empty for the other problems. substr(6) drops "frame ", so BG2 in
        // frame 12 gives model-BG2-12.png.
        if (model.failures == 1 && !options_.diffDir.empty() && !actual.pixels.empty()) {
          const std::filesystem::path path = std::filesystem::path(options_.diffDir) /
                                             ("model-BG" + std::to_string(bg) + "-" + frame.substr(6) + ".png");
          if (writeScreen(path.string(), actual, model.check->spelling)) {
            std::fprintf(stderr, "kiv-run: actual screen written to %s\n", path.string().c_str());
          }
        }
      }
      // Set outside the branch above so that failures past the printed ones count too.
      failed_ = true;
    }
  }

  // A reference, not a copy: the caller's options must outlive the session.
  const Options& options_;
  std::vector<Model> models_;
  Emulator emulator_;
  // Members are destroyed in reverse order, so the profiler detaches while the core still exists.
  // That matters when loadModels fails after the attach and run() returns early.
  std::unique_ptr<Profiler> profiler_;  // after the emulator: it goes first
  uint32_t framesDone_ = 0;
  bool failed_ = false;
  static constexpr unsigned kMaxModelMismatchesShown = 10;
  // One count for the whole run, shared by the picture checks of every address.
  unsigned modelMismatches_ = 0;
  std::optional<int> romExitCode_;
};

}  // namespace

int runSession(const Options& options) {
  // Armed before the session exists, so loading the ROM and waiting for a debugger use up the same
  // time as the frames.
  armTimeout(options.timeoutSeconds);
  Session session(options);
  const int code = session.run();
  // Cancelled as soon as the result is known, so the alarm cannot replace the exit code while the
  // session is being torn down.
  alarm(0);
  return code;
}

}  // namespace kivrun
