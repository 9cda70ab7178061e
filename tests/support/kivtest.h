// Support for the on-console tests: capturing failed checks, guard words, key
// control through the runner, frame waits and a cycle counter.
#ifndef KIVTEST_H
#define KIVTEST_H

#include <setjmp.h>
#include <string.h>

#include "kiv.h"

namespace kivt {

// ---------------------------------------------------------------- failed checks

struct Report {
    bool fired = false;
    const char *expression = nullptr;
    const char *file = nullptr;
    const char *function = nullptr;
    s32 line = 0;
    char description[KIV_DEBUG_BUFFER_SIZE] = {};
    bool descriptionIsBuffer = false;  // pDescription pointed at __kiv_DebugBuffer
    u32 callStackEntries = 0;
    const char *callStack[KIV_CALLSTACK_MAX_ENTRIES] = {};
    u32 traceDepth = 0;  // the call-stack trace's depth when the callback ran
};

extern Report gReport;
extern jmp_buf gJump;
extern bool gArmed;

void Arm();
void Disarm(u32 savedLevel);
void ResumeAfterReport(u32 savedLevel);

// Runs `call`; returns true when a check failed inside it (the report is in
// gReport), false when it returned normally. The failed check's kiv_DebugAssert
// hands its report to our callback, which jumps back here; the call-stack trace
// depth, which the skipped exit hooks would have restored, is set back.
template <typename F>
bool Provoke(F &&call) {
    const u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    Arm();
    if (setjmp(gJump) == 0) {
        call();
        Disarm(level);
        return false;
    }
    ResumeAfterReport(level);
    return true;
}

// True in the test ROMs linked with the release variant of libkiv, which skip the
// test cases decorated with doctest::test_suite("checks") (those that provoke checks
// or read the call-stack trace).
bool ReleaseVariant();

// One row of a table of checks: a call that must fail the named check.
struct CheckCase {
    const char *name;
    void (*call)();
    const char *expression;
    const char *function;
    const char *description;
};

// Provokes each case and compares expression, source path, function and
// description (doctest CHECKs, so every mismatch is listed). A library function
// calls the profiling hooks, so it must also be the innermost name of the
// report's call stack; `untraced` lists the functions that are exempt.
// The rows of one function are in the order of its checks: a row naming a check
// not seen before in the table must report a line after every earlier row of that
// function, and a row naming a check seen before (same expression and description)
// the same line again. So a constant or wrong line fails without the tests knowing
// line numbers.
void ExpectChecks(const char *file, const CheckCase *cases, size_t count, const char *const *untraced = nullptr);
template <size_t N>
void ExpectChecks(const char *file, const CheckCase (&cases)[N], const char *const *untraced = nullptr) {
    ExpectChecks(file, cases, N, untraced);
}

// The banner constant lies in the program image's read-only data (cartridge ROM,
// up to the end of the image) and holds `text`.
void ExpectBannerInImage(const char *banner, const char *text);

// ------------------------------------------------------------- guard words

constexpr u32 kGuard = 0xC0FFEE5Au;

// A buffer with guard words on both sides; Intact() is false when anything was
// written outside data.
template <size_t N>
struct alignas(4) Guarded {
    u32 front[4];
    alignas(4) u8 data[N];
    u32 back[4];

    void Reset(u8 fill) {
        for (u32 &w : front) w = kGuard;
        memset(data, fill, N);
        for (u32 &w : back) w = kGuard;
    }
    bool Intact() const {
        for (u32 w : front)
            if (w != kGuard) return false;
        for (u32 w : back)
            if (w != kGuard) return false;
        return true;
    }
};

// --------------------------------------------------------- console control

// Holds exactly the given keys (A 0x001 ... L 0x200) from the next key read on.
void HoldKeys(u16 mask);
// Waits for the start of the next vertical blank by polling the display status.
void WaitVBlankStart();
// Sends a control line to the runner.
void RunnerCommand(const char *command);

// ----------------------------------------------------------- cycle counter

// Timers 0 and 1 cascaded: a 32-bit count of CPU cycles.
void CyclesStart();
u32 CyclesStop();
// The counter's own cost (start and stop with nothing between), to subtract.
u32 CyclesOverhead();

}  // namespace kivt

#endif
