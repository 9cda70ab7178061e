// One run of a ROM under the options of the command line.
#pragma once

#include "options.h"

namespace kivrun {

inline constexpr int kExitFailure = 1;  // a comparison, expectation, screenshot or control command failed
inline constexpr int kExitUsage = 2;    // bad command line, or a ROM that cannot be loaded
inline constexpr int kExitLimit = 124;   // frame limit or wall-clock limit reached
inline constexpr int kExitAssertScreen = 134;  // the ROM's assertion screen took over

// Runs the ROM and returns the runner's exit code.
int runSession(const Options& options);

}  // namespace kivrun
