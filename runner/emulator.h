// The emulated console, as the runner drives it: one frame at a time, with the
// ROM's debug-port lines handed to a callback while the ROM runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "frames.h"
#include "screen.h"

namespace kivrun {

class Emulator {
 public:
  using LineHandler = std::function<void(std::string_view line)>;

  Emulator();
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Called for every debug-port line, from inside the store instruction that
  // sent it: whatever the handler changes (keys, a stop) is in place before
  // the ROM executes its next instruction.
  void setDebugLineHandler(LineHandler handler);

  // Also print the emulator's informational log, not only its errors.
  void setVerbose(bool verbose);

  // Reports how often the last emulator message repeated, if it did; for the
  // end of a run, so that the count comes before the runner's verdict.
  void flushMessages();

  // Loads a ROM (.gba image or .elf) and powers the console on. With a BIOS image
  // (biosPath not empty) the BIOS calls and interrupts run through that BIOS's own
  // code; otherwise the emulator's built-in replacement serves them.
  bool load(const std::string& path, std::string& error, const std::string& biosPath = {});

  // Waits for a GDB client on 127.0.0.1:port (loopback only), through the emulator's
  // own GDB stub; the ROM stays stopped at its first instruction until the client
  // lets it run. Call after load().
  bool listenForDebugger(int port, std::string& error);

  // Runs until the next frame has completed (the start of vertical blank),
  // or returns early once stop() was called.
  void runFrame();

  // Stops the CPU after the instruction now executing; no further instruction runs.
  void stop();
  bool stopped() const;

  // The keys held from now on (bits as in the key register, set = held). The
  // ROM's next read of the key register sees them.
  void setKeys(uint32_t mask);

  // Reads memory as the CPU sees it, without side effects on the console.
  uint8_t readByte(uint32_t address);

  // The picture as the renderer has drawn it so far: after a completed frame,
  // that whole frame; in the middle of one, the lines drawn of it on top of
  // the rest of the previous frame.
  RgbImage screen() const;

  // Draws only the layers of the mask (frames.h) from the next scan line on;
  // the others leave the pixels to the layers below them or the backdrop.
  void setLayers(uint32_t mask);

  // The registers of background bg (0..3) as last written, read without side
  // effects (most of them cannot be read back by the ROM).
  BgRegisters bgRegisters(int bg) const;

  // Called when the console starts drawing a frame (its first scan line).
  void setFrameStartHandler(std::function<void()> handler);

  // Writes memory as the CPU would, without timing.
  void writeHalfword(uint32_t address, uint16_t value);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kivrun
