// The cycle-sampling profiler of kiv-run (--profile PREFIX): where the CPU spent
// the run, by function, and how busy each frame was.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "screen.h"

struct mCore;

namespace kivrun {

// The console's frame and its vertical blank, in CPU cycles.
inline constexpr uint32_t kCyclesPerFrame = 280896;
inline constexpr uint32_t kCyclesPerVBlank = 83776;

// One sample every this many cycles of emulated time, from power-on. Fixed, so a
// profile is the same on every run; odd and prime, so that it does not keep
// landing on the same instruction of a loop whose length is a power of two.
inline constexpr uint32_t kSamplePeriod = 61;

// Function symbols of an ELF file (ARM, 32-bit, little-endian): where each
// function's code lies as the CPU runs it (Thumb bit cleared).
class SymbolTable {
 public:
  struct Symbol {
    uint32_t start = 0;
    uint32_t end = 0;  // one past the last byte
    std::string name;  // demangled
  };

  // Reads the symbol table of the file; false (and no symbols) when it is not an
  // ELF file with one. A damaged file is read no further than its own size.
  bool load(const std::string& path);
  bool loadBytes(const std::vector<uint8_t>& bytes);

  // The function holding this address, or nullptr.
  const Symbol* find(uint32_t address) const;

  bool empty() const { return symbols_.empty(); }
  size_t size() const { return symbols_.size(); }

 private:
  std::vector<Symbol> symbols_;  // by start address, not overlapping
};

// What the CPU was doing at one sample.
struct Sample {
  uint32_t address = 0;  // the next instruction to execute
  bool thumb = false;
  bool halted = false;  // stopped until an interrupt (BIOS Halt, IntrWait, VBlankIntrWait)
};

// One line of the report: a function (or an address, or the halted CPU) and its samples.
struct ProfileEntry {
  std::string where;
  uint64_t samples = 0;
};

class Profiler {
 public:
  // Takes its samples from the console's own timing from now on.
  void attach(mCore* core);
  void detach();
  ~Profiler() { detach(); }

  // The session calls this each time a frame has completed.
  void endFrame();

  void record(const Sample& sample) {
    if (sample.halted) {
      ++halted_;
    } else {
      ++busy_;
      ++addresses_[sample.address | (sample.thumb ? 1u : 0u)];
    }
  }

  // Functions (or addresses where no symbol names them), BIOS code and the halted
  // CPU, by samples, highest first; ties by name.
  std::vector<ProfileEntry> entries(const SymbolTable& symbols) const;

  // The report text.
  std::string report(const std::string& romName, const SymbolTable& symbols) const;

  // Busy cycles of every frame, the last one unfinished when the run ended mid-frame.
  std::vector<uint64_t> busyCyclesPerFrame() const;
  uint32_t framesCompleted() const { return static_cast<uint32_t>(frameBusy_.size()); }

  // Writes PREFIX.txt and PREFIX.png, each complete or not at all.
  bool write(const std::string& prefix, const std::string& romPath, std::string& error) const;

  struct Event;  // the console's timing event that takes the samples

 private:
  Event* event_ = nullptr;
  mCore* core_ = nullptr;
  uint64_t busy_ = 0;
  uint64_t halted_ = 0;
  uint64_t busyAtFrameStart_ = 0;
  std::vector<uint64_t> frameBusy_;  // busy samples of each completed frame
  std::unordered_map<uint32_t, uint64_t> addresses_;  // address | Thumb bit -> samples
};

// The plot of busy cycles per frame against the frame and the vertical blank.
RgbImage plotFrames(const std::vector<uint64_t>& busyCycles);

}  // namespace kivrun
