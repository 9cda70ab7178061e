/*
 * Samples the emulated CPU at regular intervals of emulated time and turns the counts into a text
 * report and a bar chart. attach puts an event into mGBA's timing queue, and onSample passes each
 * sample to the Profiler and schedules the next. endFrame, called once per completed frame, cuts
 * the running busy count into per-frame shares. At the end write loads function names from the ROM
 * file if it is an ELF, groups the samples by function and writes both outputs. detach uses the
 * core, so it has to run while the core still exists.
 */
#include "profile.h"

// First: the build options libmgba was compiled with (see emulator.cpp).
#include <mgba/flags.h>

#include <mgba/core/core.h>
#include <mgba/core/timing.h>
#include <mgba/internal/arm/arm.h>

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace kivrun {

// ------------------------------------------------------------------ ELF symbols

namespace {

// Samples below this address share one line of the report, whatever symbols the ROM has.
constexpr uint32_t kBiosEnd = 0x4000;
// load tests this before it allocates memory for the whole file.
constexpr uint64_t kMaxElfBytes = 256u << 20;  // far beyond any cartridge and its debug data

// Puts the little-endian value together byte by byte, so neither the host's byte order nor
// alignment matters. There is no bounds check: callers establish the range with fits first.
uint32_t readU32(const std::vector<uint8_t>& b, uint64_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t readU16(const std::vector<uint8_t>& b, uint64_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
// Subtracts rather than adding offset and size, so large values cannot wrap round. With 100 bytes,
// offset 90 and size 20, it compares 20 with 10 and refuses.
bool fits(const std::vector<uint8_t>& b, uint64_t offset, uint64_t size) {
  return offset <= b.size() && size <= b.size() - offset;
}

// A name that does not demangle, as is usual for C and assembly functions, comes back as it was.
// The buffer is allocated with malloc by the library, hence the free on both paths.
std::string demangle(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || plain == nullptr) {
    std::free(plain);
    return name;
  }
  std::string text = plain;
  std::free(plain);
  return text;
}

}  // namespace

// Reads four bytes first, so a plain .gba image is turned down without loading it. After any
// failure the table is empty, which the report takes as "no symbols".
bool SymbolTable::load(const std::string& path) {
  symbols_.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  std::vector<uint8_t> bytes(4);
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), 4) || std::memcmp(bytes.data(), "\x7f" "ELF", 4) != 0) {
    return false;
  }
  file.seekg(0, std::ios::end);
  // If tellg fails, its -1 becomes a huge unsigned number and the size test below refuses it.
  const auto size = static_cast<uint64_t>(file.tellg());
  if (size > kMaxElfBytes) {
    return false;
  }
  bytes.resize(size);
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return false;
  }
  return loadBytes(bytes);
}

// Collects the functions of the first symbol table, sorts them and makes their ranges disjoint,
// which find relies on. Offsets and sizes come from the file, so each is checked before anything
// is read through it. The first test asks for 52 bytes, the length of a 32-bit ELF header, which
// covers the header reads below.
bool SymbolTable::loadBytes(const std::vector<uint8_t>& b) {
  symbols_.clear();
  // 32-bit, little-endian, ARM.
  if (!fits(b, 0, 52) || std::memcmp(b.data(), "\x7f" "ELF", 4) != 0 || b[4] != 1 || b[5] != 1 ||
      readU16(b, 18) != 40) {
    return false;
  }
  const uint32_t sectionTable = readU32(b, 32);
  const uint16_t sectionSize = readU16(b, 46);
  const uint16_t sectionCount = readU16(b, 48);
  // A section header must have at least 40 bytes because fields up to offset 36 are read from it.
  // The product is taken in 64 bits so that it cannot wrap.
  if (sectionSize < 40 || !fits(b, sectionTable, uint64_t{sectionSize} * sectionCount)) {
    return false;
  }
  // Gives the file offset of a section header; the index must be below sectionCount for the check
  // above to cover it.
  auto section = [&](uint32_t index) { return uint64_t{sectionTable} + uint64_t{index} * sectionSize; };

  struct Raw {
    uint32_t start, size;
    uint32_t nameOffset;
  };
  std::vector<Raw> raw;
  uint64_t namesAt = 0, namesSize = 0;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint64_t s = section(i);
    if (readU32(b, s + 4) != 2) {  // SHT_SYMTAB
      continue;
    }
    // The link field is the index of the section that holds the names of these symbols.
    const uint32_t offset = readU32(b, s + 16), size = readU32(b, s + 20), link = readU32(b, s + 24);
    const uint32_t entrySize = readU32(b, s + 36);
    // The minimum of 16 covers the fields read from an entry, and it also keeps the loop below
    // moving: an entry size of 0 would never end it.
    if (entrySize < 16 || link >= sectionCount || !fits(b, offset, size)) {
      return false;
    }
    const uint64_t names = section(link);
    namesAt = readU32(b, names + 16);
    namesSize = readU32(b, names + 20);
    if (!fits(b, namesAt, namesSize)) {
      return false;
    }
    // An incomplete entry at the end of the table is left out.
    for (uint64_t at = offset; at + entrySize <= uint64_t{offset} + size; at += entrySize) {
      const uint8_t type = b[at + 12] & 0xF;
      const uint16_t sectionIndex = readU16(b, at + 14);
      if (type != 2 || sectionIndex == 0) {  // STT_FUNC, defined
        continue;
      }
      // For a Thumb function bit 0 of the value is a marker, not part of the address: 0x08000101
      // starts at 0x08000100. It is cleared so that starts compare directly with sampled
      // addresses.
      raw.push_back({readU32(b, at + 4) & ~1u, readU32(b, at + 8), readU32(b, at)});
    }
    break;
  }
  if (raw.empty()) {
    return false;
  }
  // Among functions with the same start the longest comes first, so one with a size is preferred
  // to a label without one.
  std::sort(raw.begin(), raw.end(), [](const Raw& x, const Raw& y) {
    return x.start != y.start ? x.start < y.start : x.size > y.size;
  });
  for (size_t i = 0; i < raw.size(); ++i) {
    const Raw& r = raw[i];
    if (!symbols_.empty() && symbols_.back().start == r.start) {
      continue;  // an alias of the function before
    }
    // Also keeps the subtractions below from going under zero.
    if (r.nameOffset >= namesSize) {
      continue;
    }
    const char* name = reinterpret_cast<const char*>(b.data() + namesAt + r.nameOffset);
    // Reaching the limit means that no terminating zero was found inside the name table.
    const size_t length = strnlen(name, namesSize - r.nameOffset);
    if (length == 0 || length == namesSize - r.nameOffset) {
      continue;  // no name, or one that runs off its table
    }
    // A function without a size (hand-written assembly) reaches to the next one.
    uint32_t end = r.start + r.size;
    // The second test catches an end that wrapped past 32 bits. If the next entry has the same
    // start, the range comes out empty and is dropped below, and that next entry gets its turn.
    // The last function has nothing after it and is given 4 bytes.
    if (r.size == 0 || end < r.start) {
      end = i + 1 < raw.size() ? raw[i + 1].start : r.start + 4;
    }
    // With one function at 0x100 to 0x200 and the next starting at 0x180, the first now ends at
    // 0x180. Equal starts were skipped above, so the shortened range is never empty.
    if (!symbols_.empty() && symbols_.back().end > r.start) {
      symbols_.back().end = r.start;  // overlaps are cut so that lookups stay unambiguous
    }
    if (end > r.start) {
      symbols_.push_back({r.start, end, demangle(std::string(name, length).c_str())});
    }
  }
  return !symbols_.empty();
}

// upper_bound finds the first symbol that starts after the address, so the one before it is the
// only candidate. The end is exclusive, and an address in a gap gives null. The pointer goes into
// symbols_ and is good until the next load.
const SymbolTable::Symbol* SymbolTable::find(uint32_t address) const {
  auto after = std::upper_bound(symbols_.begin(), symbols_.end(), address,
                                [](uint32_t a, const Symbol& s) { return a < s.start; });
  if (after == symbols_.begin()) {
    return nullptr;
  }
  const Symbol& s = *(after - 1);
  return address < s.end ? &s : nullptr;
}

// ---------------------------------------------------------------------- sampling

struct Profiler::Event {
  mTimingEvent timing{};
  Profiler* profiler = nullptr;
  ARMCore* cpu = nullptr;
};

namespace {

// Called by mGBA when the event falls due, cyclesLate cycles after the intended moment. The next
// delay is shortened by that amount: 5 cycles late means kSamplePeriod - 5. The lateness is capped
// one below the period so that the delay is at least 1 and cannot wrap.
void onSample(mTiming* timing, void* context, uint32_t cyclesLate) {
  auto* event = static_cast<Profiler::Event*>(context);
  const ARMCore* cpu = event->cpu;
  Sample sample;
  sample.thumb = cpu->executionMode == MODE_THUMB;
  // Between two instructions the emulator's PC is one instruction ahead of the next
  // to execute (it reads as two ahead only while that one executes).
  sample.address = static_cast<uint32_t>(cpu->gprs[ARM_PC]) - (sample.thumb ? 2u : 4u);
  sample.halted = cpu->halted != 0;
  event->profiler->record(sample);
  // On a fixed grid of emulated time, however late this one ran.
  mTimingSchedule(timing, &event->timing, static_cast<int32_t>(kSamplePeriod - std::min(cyclesLate, kSamplePeriod - 1)));
}

}  // namespace

// Detaches first, so a second call does not leave the earlier event in a queue. The core is only
// borrowed and has to outlive the attachment; its cpu is taken to be an ARMCore.
void Profiler::attach(mCore* core) {
  detach();
  core_ = core;
  event_ = new Event;
  event_->profiler = this;
  event_->cpu = static_cast<ARMCore*>(core->cpu);
  event_->timing.context = event_;
  event_->timing.callback = onSample;
  event_->timing.name = "kiv-run profile sample";
  event_->timing.priority = 0x7F;  // after the console's own events of the same cycle
  // The first sample comes one full period after attaching, not at once.
  mTimingSchedule(core->timing, &event_->timing, kSamplePeriod);
}

// The order matters: the queue must let go of the event before it is deleted. With no event
// attached this merely clears core_.
void Profiler::detach() {
  if (event_ != nullptr) {
    mTimingDeschedule(core_->timing, &event_->timing);
    delete event_;
    event_ = nullptr;
  }
  core_ = nullptr;
}

// busy_ is a running total of samples, so a frame's share is the growth since the last call: from
// 500 to 620 gives 120 samples.
void Profiler::endFrame() {
  frameBusy_.push_back(busy_ - busyAtFrameStart_);
  busyAtFrameStart_ = busy_;
  // A reset of the console clears its event queue: sampling goes on regardless.
  if (event_ != nullptr && !mTimingIsScheduled(core_->timing, &event_->timing)) {
    // The check is made only here, so after a reset sampling resumes one period after the next
    // frame end, on a new grid.
    mTimingSchedule(core_->timing, &event_->timing, kSamplePeriod);
  }
}

std::vector<uint64_t> Profiler::busyCyclesPerFrame() const {
  // Samples fall on a grid of their own, so a frame busy throughout may hold one
  // sample more than its cycles: no frame is shown busier than it is long.
  std::vector<uint64_t> cycles;
  for (const uint64_t samples : frameBusy_) {
    cycles.push_back(std::min<uint64_t>(samples * kSamplePeriod, kCyclesPerFrame));
  }
  // A frame still running is added if it has busy samples, so the list can be one longer than the
  // number of completed frames.
  if (busy_ + halted_ > 0 && busy_ > busyAtFrameStart_) {
    cycles.push_back(std::min<uint64_t>((busy_ - busyAtFrameStart_) * kSamplePeriod, kCyclesPerFrame));
  }
  return cycles;
}

// ----------------------------------------------------------------------- report

namespace {

constexpr const char* kHaltedLine = "(halted: waiting for an interrupt, e.g. the vertical blank)";
constexpr const char* kBiosLine = "(BIOS)";

// Bit 0 of the key holds the Thumb state and the rest is the address, since instructions lie at
// even addresses. The key 0x08000101 gives "0x08000100 (Thumb, ROM)".
std::string addressName(uint32_t key) {
  const uint32_t address = key & ~1u;
  const char* region = "";
  switch (address >> 24) {
    case 0x02: region = "external RAM"; break;
    case 0x03: region = "internal RAM"; break;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: region = "ROM"; break;
    default: region = "unmapped"; break;
  }
  char text[64];
  std::snprintf(text, sizeof(text), "0x%08x (%s, %s)", address, key & 1 ? "Thumb" : "ARM", region);
  return text;
}

}  // namespace

// Sums the samples by function name, so functions that share a name share a line. Addresses
// without a symbol keep a line each, and halted samples are added as a line of their own.
std::vector<ProfileEntry> Profiler::entries(const SymbolTable& symbols) const {
  std::map<std::string, uint64_t> byName;
  std::map<uint32_t, uint64_t> unnamed;
  for (const auto& [key, samples] : addresses_) {
    const uint32_t address = key & ~1u;
    // Tested before the symbol lookup, so a symbol placed in this range does not appear by name.
    if (address < kBiosEnd) {
      byName[kBiosLine] += samples;
    } else if (const SymbolTable::Symbol* symbol = symbols.find(address)) {
      byName[symbol->name] += samples;
    } else {
      unnamed[key] += samples;
    }
  }
  std::vector<ProfileEntry> list;
  for (const auto& [name, samples] : byName) {
    list.push_back({name, samples});
  }
  for (const auto& [key, samples] : unnamed) {
    list.push_back({addressName(key), samples});
  }
  if (halted_ > 0) {
    list.push_back({kHaltedLine, halted_});
  }
  // Most samples first; ties go by text, so equal counts give the same report every time.
  std::sort(list.begin(), list.end(), [](const ProfileEntry& a, const ProfileEntry& b) {
    return a.samples != b.samples ? a.samples > b.samples : a.where < b.where;
  });
  return list;
}

// Cycle figures are sample counts multiplied by the period, and are therefore estimates in steps
// of kSamplePeriod.
std::string Profiler::report(const std::string& romName, const SymbolTable& symbols) const {
  const uint64_t samples = busy_ + halted_;
  const std::vector<uint64_t> perFrame = busyCyclesPerFrame();
  std::string text;
  char line[512];
  // snprintf cuts whatever exceeds the 512-byte buffer, so text of unknown length is better
  // appended directly, as done for the names below.
  auto add = [&](const char* format, auto... args) {
    std::snprintf(line, sizeof(line), format, args...);
    text += line;
  };
  add("kiv-run profile of %s\n", romName.c_str());
  add("%u frames completed, %llu cycles, one sample every %u cycles (%llu samples)\n", framesCompleted(),
      static_cast<unsigned long long>(samples * kSamplePeriod), kSamplePeriod,
      static_cast<unsigned long long>(samples));
  if (symbols.empty()) {
    add("no symbols: addresses of the instructions sampled\n");
  }
  // The guard also protects the division by the number of frames.
  if (!perFrame.empty()) {
    uint64_t total = 0;
    size_t worst = 0;
    for (size_t i = 0; i < perFrame.size(); ++i) {
      total += perFrame[i];
      // The strict comparison keeps the earliest of equally busy frames. The report counts frames
      // from 1, hence worst + 1.
      if (perFrame[i] > perFrame[worst]) {
        worst = i;
      }
    }
    add("busy cycles a frame (of %u; vertical blank %u): average %llu, most %llu in frame %zu\n",
        kCyclesPerFrame, kCyclesPerVBlank, static_cast<unsigned long long>(total / perFrame.size()),
        static_cast<unsigned long long>(perFrame[worst]), worst + 1);
  }
  add("\n%8s %12s  %s\n", "share", "cycles", "where");
  for (const ProfileEntry& entry : entries(symbols)) {
    // The share is of all samples, halted ones included, not just of the busy time.
    add("%7.2f %% %12llu  ", 100.0 * static_cast<double>(entry.samples) / static_cast<double>(samples),
        static_cast<unsigned long long>(entry.samples * kSamplePeriod));
    // Appended without the line buffer, because a demangled C++ name can be longer than it.
    text += entry.where;
    text += '\n';
  }
  return text;
}

// ------------------------------------------------------------------------- plot

namespace {

// A 3 x 5 pixel font for the plot's labels: five rows of three bits, top row first.
struct Glyph {
  char c;
  // In each row 4 is the left pixel, 2 the middle and 1 the right. The rows 2, 6, 2, 2, 7 of '1'
  // read 010, 110, 010, 010, 111.
  uint8_t rows[5];
};
// Holds no capitals and no j, q, x or z. A label that uses one shows a gap, so add the glyph along
// with the label.
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'a', {2, 5, 7, 5, 5}}, {'b', {6, 5, 6, 5, 6}},
    {'c', {3, 4, 4, 4, 3}}, {'d', {6, 5, 5, 5, 6}}, {'e', {7, 4, 6, 4, 7}}, {'f', {7, 4, 6, 4, 4}},
    {'g', {3, 4, 5, 5, 3}}, {'h', {5, 5, 7, 5, 5}}, {'i', {7, 2, 2, 2, 7}}, {'k', {5, 5, 6, 5, 5}},
    {'l', {4, 4, 4, 4, 7}}, {'m', {5, 7, 7, 5, 5}}, {'n', {6, 5, 5, 5, 5}}, {'o', {2, 5, 5, 5, 2}},
    {'p', {6, 5, 6, 4, 4}}, {'r', {6, 5, 6, 5, 5}}, {'s', {3, 4, 2, 1, 6}}, {'t', {7, 2, 2, 2, 2}},
    {'u', {5, 5, 5, 5, 7}}, {'v', {5, 5, 5, 5, 2}}, {'w', {5, 5, 7, 7, 5}}, {'y', {5, 5, 2, 2, 2}},
    {',', {0, 0, 0, 2, 4}}, {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}}, {':', {0, 2, 0, 2, 0}},
    {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}},
};

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kBackground{24, 26, 32};
constexpr Rgb kGrid{70, 74, 86};
constexpr Rgb kText{215, 218, 226};
constexpr Rgb kBar{80, 150, 230};
constexpr Rgb kBarFull{230, 80, 70};  // a frame that never waited: the game fell behind
constexpr Rgb kFrameLine{200, 200, 200};
constexpr Rgb kVBlankLine{240, 180, 60};

// A glyph covers 6 x 10 image pixels at this scale. The fixed label offsets in plotFrames have to
// suit that height.
constexpr int kScale = 2;  // font pixels
constexpr int kPlotWidth = 720, kPlotHeight = 240;
// With these margins the image is 752 x 292 pixels. The top and bottom ones leave room for the
// labels.
constexpr int kLeft = 16, kTop = 24, kRight = 16, kBottom = 28;

// An RGB image with three bytes a pixel, stored row by row from the top, and the two drawing
// operations the plot needs.
class Canvas {
 public:
  Canvas(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.pixels.resize(static_cast<size_t>(width) * height * 3);
    fill(0, 0, width, height, kBackground);
  }
  // Clips to the image, so shapes may stick out at any side, and a width or height of zero draws
  // nothing.
  void fill(int x, int y, int w, int h, Rgb c) {
    for (int row = std::max(y, 0); row < std::min(y + h, image_.height); ++row) {
      for (int col = std::max(x, 0); col < std::min(x + w, image_.width); ++col) {
        uint8_t* p = &image_.pixels[(static_cast<size_t>(row) * image_.width + col) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  }
  // Text with its top-left corner at (x, y); returns its width.
  int text(int x, int y, const std::string& s, Rgb c) {
    int cx = x;
    for (const char ch : s) {
      for (const Glyph& g : kFont) {
        if (g.c != ch) {
          continue;
        }
        for (int row = 0; row < 5; ++row) {
          for (int bit = 0; bit < 3; ++bit) {
            // Shifting 4 right by the column tests the bits from left to right.
            if (g.rows[row] & (4 >> bit)) {
              fill(cx + bit * kScale, y + row * kScale, kScale, kScale, c);
            }
          }
        }
      }
      // Three columns and a gap of one, 8 pixels in all. A character without a glyph, such as the
      // space, advances just the same.
      cx += 4 * kScale;
    }
    return cx - x;
  }
  // Must agree with the advance in text, since right-aligned labels are placed by it: 10
  // characters take 80 pixels.
  static int textWidth(const std::string& s) { return static_cast<int>(s.size()) * 4 * kScale; }
  // Moves the pixels out, so nothing can be drawn on the canvas afterwards.
  RgbImage take() { return std::move(image_); }

 private:
  RgbImage image_;
};

// A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one with
// 6 left and one with 3 left, giving 1,234,567.
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      text += ',';
    }
    text += digits[i];
  }
  return text;
}

}  // namespace

// The image size does not depend on the number of frames; an empty list gives the axes and labels
// without bars. Lines are drawn after the bars so that they stay visible across them.
RgbImage plotFrames(const std::vector<uint64_t>& busyCycles) {
  Canvas canvas(kLeft + kPlotWidth + kRight, kTop + kPlotHeight + kBottom);
  const int bottom = kTop + kPlotHeight;  // the row below the plot
  // Maps 0 to the row below the plot and a full frame to its top row. Adding half the divisor
  // rounds to the nearest row, and the clamp keeps bars inside the plot.
  auto rowOf = [&](uint64_t cycles) {
    const uint64_t clamped = std::min<uint64_t>(cycles, kCyclesPerFrame);
    return bottom - static_cast<int>((clamped * kPlotHeight + kCyclesPerFrame / 2) / kCyclesPerFrame);
  };

  // Each column shows the busiest of the frames it covers, so no spike is lost.
  const size_t frames = busyCycles.size();
  if (frames > 0) {
    for (int x = 0; x < kPlotWidth; ++x) {
      // With 1440 frames a column covers two of them. With 360, columns 0 and 1 both show frame 0;
      // there the plain quotient could give an empty range, which first + 1 prevents.
      const size_t first = static_cast<size_t>(x) * frames / kPlotWidth;
      const size_t last = std::max(first + 1, (static_cast<size_t>(x) + 1) * frames / kPlotWidth);
      uint64_t most = 0;
      for (size_t f = first; f < last && f < frames; ++f) {
        most = std::max(most, busyCycles[f]);
      }
      const int top = rowOf(most);
      // A frame that used (nearly) all its cycles never waited for the next one.
      const Rgb colour = most + kSamplePeriod >= kCyclesPerFrame ? kBarFull : kBar;
      canvas.fill(kLeft + x, top, 1, bottom - top, colour);
    }
  }

  // The frame's cycles at the top, the vertical blank's as a dashed line.
  canvas.fill(kLeft, kTop, kPlotWidth, 1, kFrameLine);
  canvas.fill(kLeft, bottom, kPlotWidth, 1, kGrid);
  const int vblankRow = rowOf(kCyclesPerVBlank);
  // Dashes of 5 pixels with gaps of 3.
  for (int x = 0; x < kPlotWidth; x += 8) {
    canvas.fill(kLeft + x, vblankRow, 5, 1, kVBlankLine);
  }
  const std::string frameLabel = "frame: " + grouped(kCyclesPerFrame) + " cycles";
  // Starts the label its own width left of the plot's right edge. Being 10 pixels high, it ends 4
  // above the frame line.
  canvas.text(kLeft + kPlotWidth - Canvas::textWidth(frameLabel), kTop - 14, frameLabel, kFrameLine);
  const std::string vblankLabel = "vertical blank: " + grouped(kCyclesPerVBlank);
  canvas.text(kLeft + kPlotWidth - Canvas::textWidth(vblankLabel), vblankRow - 14, vblankLabel, kVBlankLine);
  canvas.text(kLeft, kTop - 14, "busy cycles per frame", kText);

  // Frame numbers under the plot.
  canvas.text(kLeft, bottom + 8, "1", kText);
  // Counts the entries in the list, including a last frame that was still running.
  const std::string last = grouped(frames) + (frames == 1 ? " frame" : " frames");
  canvas.text(kLeft + kPlotWidth - Canvas::textWidth(last), bottom + 8, last, kText);
  return canvas.take();
}

// ----------------------------------------------------------------------- output

namespace {

// Writes through a file beside the target and renames it over the target, so a
// reader never sees half a file and a failed write leaves nothing behind.
template <typename Writer>
bool writeWhole(const std::string& path, std::string& error, Writer writeTo) {
  // Sits in the target's directory because a rename cannot cross file systems. The process id
  // gives runs going on at the same time different names.
  const std::string temporary = path + ".part" + std::to_string(getpid());
  // Made here, so that nothing already there is written over.
  const int made = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (made < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The descriptor served only to create the file; the writer opens it again by name.
  close(made);
  // The writer is expected to set error itself when it returns false.
  if (!writeTo(temporary, error)) {
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code code;
  // Replaces an existing target in one step. If it fails, the finished temporary file is removed
  // as well.
  std::filesystem::rename(temporary, path, code);
  if (code) {
    std::remove(temporary.c_str());
    error = "cannot write " + path + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace

// Writes the text first and then the picture. If the text fails there is no picture; if the
// picture fails, the text file already in place stays.
bool Profiler::write(const std::string& prefix, const std::string& romPath, std::string& error) const {
  SymbolTable symbols;
  // The result is ignored on purpose of the flow below: without symbols the table is empty and the
  // report lists addresses instead.
  symbols.load(romPath);
  const std::string text = report(std::filesystem::path(romPath).filename().string(), symbols);
  const bool textWritten = writeWhole(prefix + ".txt", error, [&](const std::string& path, std::string& why) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      // Names the file the user asked for rather than the temporary one.
      why = "cannot write " + prefix + ".txt: " + std::strerror(errno);
      return false;
    }
    const bool complete = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write.
    // Buffered data may reach the disk only then, so its result counts too.
    if (std::fclose(file) != 0 || !complete) {
      why = "cannot write " + prefix + ".txt";
      return false;
    }
    return true;
  });
  if (!textWritten) {
    return false;
  }
  return writeWhole(prefix + ".png", error, [&](const std::string& path, std::string& why) {
    if (!writePng(path, plotFrames(busyCyclesPerFrame()), why)) {
      why = "cannot write " + prefix + ".png: " + why;
      return false;
    }
    return true;
  });
}

}  // namespace kivrun
