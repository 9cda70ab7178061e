#include "emulator.h"

// First: the build options libmgba was compiled with. Its headers lay out their
// structures by them (the core's debugger members, for one) but do not include them.
#include <mgba/flags.h>

#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/core/timing.h>
#include <mgba/internal/arm/arm.h>
#include <mgba/internal/debugger/gdb-stub.h>
#include <mgba/internal/debugger/symbols.h>
#include <mgba/internal/gba/gba.h>
#include <mgba/internal/gba/io.h>
#include <mgba-util/vfs.h>

#include <fcntl.h>

#include <array>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <vector>

// The frame buffer is read as 32-bit pixels with red in the low byte (see
// screen()). A libmgba built for 16-bit colour would need another conversion.
#if defined(COLOR_16_BIT)
#error "kiv-run expects libmgba built with 32-bit colour"
#endif
static_assert(sizeof(color_t) == 4, "kiv-run expects 32-bit pixels from libmgba");

namespace kivrun {
namespace {

// One scan line of the console lasts this long; runFrame allows a frame plus
// one line before giving up on a vertical blank, as libmgba's own loop does.
constexpr int32_t kCyclesPerLine = 1232;
constexpr ssize_t kBiosSize = 16384;  // the console's BIOS ROM

// A crashed ROM can make the emulator log the same complaint for every
// instruction; repeats are counted instead of printed, and a run shows at most
// this many emulator messages (more when the full log was asked for).
constexpr unsigned kMaxEmulatorMessages = 100;
constexpr unsigned kMaxEmulatorMessagesVerbose = 10000;

const char* levelName(int level) {
  switch (level) {
    case mLOG_FATAL:
      return "fatal";
    case mLOG_ERROR:
      return "error";
    case mLOG_WARN:
      return "warning";
    case mLOG_INFO:
      return "info";
    case mLOG_DEBUG:
      return "debug";
    case mLOG_STUB:
      return "stub";
    case mLOG_GAME_ERROR:
      return "game error";
    default:
      return "log";
  }
}

std::string formatMessage(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int length = std::vsnprintf(small, sizeof(small), format, copy);
  va_end(copy);
  if (length < 0) {
    return {};
  }
  if (static_cast<size_t>(length) < sizeof(small)) {
    return std::string(small, static_cast<size_t>(length));
  }
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

}  // namespace

struct Emulator::State {
  // The GDB stub, when a debugger was asked for; it then runs the CPU.
  std::unique_ptr<GDBStub> gdb;
  // libmgba calls back with a pointer to the mLogger; it is the first member,
  // so the callback finds the rest of the state from it.
  struct Logger {
    mLogger base;
    State* state;
  } logger{};

  mCore* core = nullptr;
  bool configInitialised = false;
  mCoreConfig config{};
  std::vector<color_t> frame = std::vector<color_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  int debugCategory = -1;
  bool verbose = false;
  bool stopRequested = false;
  LineHandler onLine;
  std::function<void()> onFrameStart;
  mCoreCallbacks callbacks{};
  std::string lastMessage;
  unsigned repeats = 0;
  unsigned messagesShown = 0;

  unsigned messageLimit() const { return verbose ? kMaxEmulatorMessagesVerbose : kMaxEmulatorMessages; }

  void report(std::string message) {
    if (message == lastMessage) {
      ++repeats;
      return;
    }
    reportRepeats();
    lastMessage = std::move(message);
    if (messagesShown < messageLimit()) {
      std::fprintf(stderr, "%s\n", lastMessage.c_str());
      if (++messagesShown == messageLimit()) {
        std::fprintf(stderr, "kiv-run: further emulator messages are not shown\n");
      }
    }
  }

  void reportRepeats() {
    if (repeats > 0 && messagesShown < messageLimit()) {
      std::fprintf(stderr, "kiv-run: (the emulator repeated that %u more times)\n", repeats);
    }
    repeats = 0;
  }

  static void log(mLogger* base, int category, mLogLevel level, const char* format, va_list args) {
    State* self = reinterpret_cast<Logger*>(base)->state;
    if (category == self->debugCategory) {
      std::string line = formatMessage(format, args);
      if (!self->stopRequested && self->onLine) {
        self->onLine(line);
      }
      return;
    }
    if (!self->verbose && !(level & (mLOG_FATAL | mLOG_ERROR))) {
      return;
    }
    const char* name = mLogCategoryName(category);
    self->report(std::string("kiv-run: emulator ") + levelName(level) + " (" + (name ? name : "?") +
                 "): " + formatMessage(format, args));
  }
};

Emulator::Emulator() : state_(std::make_unique<State>()) {
  state_->logger.base.log = &State::log;
  state_->logger.base.filter = nullptr;  // every message reaches State::log, which sorts them
  state_->logger.state = state_.get();
  mLogSetDefaultLogger(&state_->logger.base);
}

Emulator::~Emulator() {
  state_->reportRepeats();
  if (state_->gdb) {
    GDBStubShutdown(state_->gdb.get());
    if (state_->core) {
      state_->core->detachDebugger(state_->core);
    }
  }
  if (state_->core) {
    mCoreConfigDeinit(&state_->core->config);
    state_->core->deinit(state_->core);
  }
  if (state_->configInitialised) {
    mCoreConfigDeinit(&state_->config);
  }
  mLogSetDefaultLogger(nullptr);
}

void Emulator::setDebugLineHandler(LineHandler handler) {
  state_->onLine = std::move(handler);
}

void Emulator::flushMessages() {
  state_->reportRepeats();
}

void Emulator::setVerbose(bool verbose) {
  state_->verbose = verbose;
}

bool Emulator::load(const std::string& path, std::string& error, const std::string& biosPath) {
  State& s = *state_;
  s.debugCategory = mLogCategoryById("gba.debug");
  if (s.debugCategory < 0) {
    error = "libmgba has no log category for the debug port";
    return false;
  }

  s.core = mCoreCreate(mPLATFORM_GBA);
  if (!s.core || !s.core->init(s.core)) {
    s.core = nullptr;
    error = "libmgba could not create a console";
    return false;
  }
  // No configuration files are read: a run depends on the ROM and the command line only.
  mCoreInitConfig(s.core, nullptr);
  mCoreConfigInit(&s.config, nullptr);
  s.configInitialised = true;
  // Without a BIOS image the built-in replacement serves the BIOS calls. None is looked
  // for anywhere: only the file named on the command line is read.
  mCoreConfigSetIntValue(&s.config, "useBios", biosPath.empty() ? 0 : 1);
  mCoreConfigSetIntValue(&s.config, "skipBios", 1);  // start at the ROM's entry point
  // The runner holds exactly the keys it is told to, even left and right together.
  mCoreConfigSetIntValue(&s.config, "allowOpposingDirections", 1);
  mCoreLoadForeignConfig(s.core, &s.config);

  s.core->setVideoBuffer(s.core, s.frame.data(), kScreenWidth);

  VFile* rom = VFileOpen(path.c_str(), O_RDONLY);
  if (!rom) {
    error = "cannot open " + path;
    return false;
  }
  if (!s.core->isROM(rom)) {
    rom->close(rom);
    error = path + " is not a GBA ROM";
    return false;
  }
  if (!s.core->loadROM(s.core, rom)) {
    rom->close(rom);
    error = "libmgba could not load " + path;
    return false;
  }
  if (!biosPath.empty()) {
    VFile* bios = VFileOpen(biosPath.c_str(), O_RDONLY);
    if (!bios) {
      error = "cannot open BIOS image " + biosPath;
      return false;
    }
    if (bios->size(bios) != kBiosSize) {
      bios->close(bios);
      error = biosPath + " is not a BIOS image: it must be " + std::to_string(kBiosSize) + " bytes";
      return false;
    }
    // The console keeps the file from here on and closes it when it goes.
    if (!s.core->loadBIOS(s.core, bios, 0)) {
      bios->close(bios);
      error = biosPath + " is not a BIOS image that libmgba accepts";
      return false;
    }
  }
  s.core->reset(s.core);
  s.callbacks.context = &s;
  s.callbacks.videoFrameStarted = [](void* context) {
    State* self = static_cast<State*>(context);
    if (self->onFrameStart) {
      self->onFrameStart();
    }
  };
  s.core->addCoreCallbacks(s.core, &s.callbacks);
  return true;
}

bool Emulator::listenForDebugger(int port, std::string& error) {
  State& s = *state_;
  s.gdb = std::make_unique<GDBStub>();
  GDBStubCreate(s.gdb.get());
  Address loopback{};
  loopback.version = IPV4;
  loopback.ipv4 = 0x7F000001;
  if (!GDBStubListen(s.gdb.get(), port, &loopback, GDB_WATCHPOINT_STANDARD_LOGIC)) {
    s.gdb.reset();
    error = "cannot listen for a debugger on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  // An empty symbol table of our own: without one, attaching looks for a .elf file
  // beside the ROM through directories this runner never sets up. GDB reads the
  // symbols from the .elf it is given.
  if (!s.core->symbolTable) {
    s.core->symbolTable = mDebuggerSymbolTableCreate();
  }
  mDebuggerAttach(&s.gdb->d, s.core);
  // Stopped before the first instruction, as a debugger expects to find it.
  mDebuggerEnter(&s.gdb->d, DEBUGGER_ENTER_ATTACHED, nullptr);
  return true;
}

void Emulator::runFrame() {
  mCore* core = state_->core;
  auto* cpu = static_cast<ARMCore*>(core->cpu);
  const uint32_t frame = core->frameCounter(core);
  const int32_t start = mTimingCurrentTime(core->timing);
  const uint32_t cycleBound = static_cast<uint32_t>(core->frameCycles(core) + kCyclesPerLine);
  // libmgba's own frame loop, plus the stop check between two runs of the
  // CPU: stop() makes the current run end after the instruction in progress.
  while (!state_->stopRequested && core->frameCounter(core) == frame &&
         static_cast<uint32_t>(mTimingCurrentTime(core->timing) - start) < cycleBound) {
    if (state_->gdb) {
      // While the debugger holds the console, this waits for it; time does not pass.
      if (state_->gdb->d.state == DEBUGGER_SHUTDOWN) {
        state_->stopRequested = true;
        break;
      }
      mDebuggerRun(&state_->gdb->d);
    } else {
      ARMRunLoop(cpu);
    }
  }
}

void Emulator::stop() {
  state_->stopRequested = true;
  // The CPU loop runs until the cycle count reaches nextEvent; pulling that to
  // now ends it as soon as the instruction now executing has completed.
  auto* cpu = static_cast<ARMCore*>(state_->core->cpu);
  cpu->nextEvent = cpu->cycles;
}

bool Emulator::stopped() const {
  return state_->stopRequested;
}

void Emulator::setKeys(uint32_t mask) {
  state_->core->setKeys(state_->core, mask);
}

uint8_t Emulator::readByte(uint32_t address) {
  return static_cast<uint8_t>(state_->core->rawRead8(state_->core, address, -1));
}

RgbImage Emulator::screen() const {
  RgbImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.pixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
  uint8_t* out = image.pixels.data();
  // 32-bit pixels hold red in bits 0-7, green in 8-15 and blue in 16-23, each
  // already widened from the console's 5 bits the way expandChannel does.
  for (const color_t pixel : state_->frame) {
    *out++ = static_cast<uint8_t>(pixel);
    *out++ = static_cast<uint8_t>(pixel >> 8);
    *out++ = static_cast<uint8_t>(pixel >> 16);
  }
  return image;
}

void Emulator::setLayers(uint32_t mask) {
  mCore* core = state_->core;
  const mCoreChannelInfo* layers = nullptr;
  const size_t count = core->listVideoLayers(core, &layers);
  static constexpr std::array<std::pair<const char*, uint32_t>, 5> kNames{{
      {"bg0", kLayerBg0}, {"bg1", kLayerBg1}, {"bg2", kLayerBg2}, {"bg3", kLayerBg3}, {"obj", kLayerObj}}};
  for (size_t i = 0; i < count; ++i) {
    for (const auto& [name, bit] : kNames) {
      if (std::strcmp(layers[i].internalName, name) == 0) {
        core->enableVideoLayer(core, layers[i].id, (mask & bit) != 0);
      }
    }
  }
}

BgRegisters Emulator::bgRegisters(int bg) const {
  const auto* gba = static_cast<const GBA*>(state_->core->board);
  const uint16_t* io = gba->memory.io;
  BgRegisters r;
  r.dispcnt = io[REG_DISPCNT >> 1];
  r.bgcnt = io[(REG_BG0CNT >> 1) + bg];
  r.hofs = io[(REG_BG0HOFS >> 1) + 2 * bg];
  r.vofs = io[(REG_BG0VOFS >> 1) + 2 * bg];
  if (bg >= 2) {
    const unsigned base = bg == 2 ? REG_BG2PA : REG_BG3PA;
    r.pa = static_cast<int16_t>(io[base >> 1]);
    r.pb = static_cast<int16_t>(io[(base >> 1) + 1]);
    r.pc = static_cast<int16_t>(io[(base >> 1) + 2]);
    r.pd = static_cast<int16_t>(io[(base >> 1) + 3]);
    // 28-bit signed values: shift the sign bit to the top and back.
    const auto point = [&](unsigned offset) {
      const uint32_t raw = io[offset >> 1] | static_cast<uint32_t>(io[(offset >> 1) + 1]) << 16;
      return static_cast<int32_t>(raw << 4) >> 4;
    };
    r.refX = point(base + 8);
    r.refY = point(base + 12);
  }
  return r;
}

void Emulator::setFrameStartHandler(std::function<void()> handler) {
  state_->onFrameStart = std::move(handler);
}

void Emulator::writeHalfword(uint32_t address, uint16_t value) {
  state_->core->rawWrite16(state_->core, address, -1, value);
}

}  // namespace kivrun
