/*
 * Carries a failed library check out of the code that raised it and back into the test. Arm clears
 * gReport and installs OnAssert; that callback copies the assert information and long-jumps to the
 * setjmp in Provoke, where the callback is removed and the trace depth put back. ExpectChecks
 * drives this path over a table of calls, comparing each report with its row and the reported
 * lines with one another. The remaining functions send commands to the runner over stdout and poll
 * the display status.
 */
#include "kivtest.h"

#include <stdio.h>

#include "doctest_console.h"

namespace kivt {

Report gReport;
jmp_buf gJump;
bool gArmed;

namespace {

void OnAssert(AssertInfo *info) {
    if (!gArmed) return;  // not ours: let the report go on to the screen
    // Cleared before anything is copied, so a second failed check before the next Arm takes the
    // early return above.
    gArmed = false;
    gReport.fired = true;
    gReport.expression = info->pExpression;
    gReport.file = info->pFile;
    gReport.function = info->pFunction;
    gReport.line = info->Line;
    gReport.descriptionIsBuffer = info->pDescription == __kiv_DebugBuffer;
    // strncpy adds no terminator when the text fills the space, so the last byte is kept back and
    // zeroed below.
    strncpy(gReport.description, info->pDescription, sizeof gReport.description - 1);
    gReport.description[sizeof gReport.description - 1] = 0;
    gReport.callStackEntries = info->NumCallStackEntries;
    // The full count is kept above, but only entries that fit the array are copied.
    for (u32 i = 0; i < info->NumCallStackEntries && i < KIV_CALLSTACK_MAX_ENTRIES; ++i)
        gReport.callStack[i] = info->ppCallStack[i];
    // Has to be read before the jump, because Disarm sets the depth back.
    gReport.traceDepth = kiv_DebugCallStackTraceGetCurrentLevel();
    // The target is valid only while Provoke's frame is live.
    longjmp(gJump, 1);
}

volatile u16 &RegDispStat = *reinterpret_cast<volatile u16 *>(0x04000004);

}  // namespace

void Arm() {
    gReport = Report{};
    gArmed = true;
    kiv_DebugSetOnAssert(OnAssert);
}

void Disarm(u32 savedLevel) {
    gArmed = false;
    kiv_DebugSetOnAssert(nullptr);
    kiv_DebugCallStackTraceSetCurrentLevel(savedLevel);
}

void ResumeAfterReport(u32 savedLevel) { Disarm(savedLevel); }

bool ReleaseVariant() {
#ifdef KIVT_RELEASE
    return true;
#else
    return false;
#endif
}

namespace {
// A null list counts as empty; any other list must end in a null pointer.
bool Listed(const char *name, const char *const *names) {
    for (; names != nullptr && *names != nullptr; ++names)
        if (strcmp(*names, name) == 0) return true;
    return false;
}

bool SameCheck(const CheckCase &a, const CheckCase &b) {
    return strcmp(a.function, b.function) == 0 && strcmp(a.expression, b.expression) == 0 &&
           strcmp(a.description, b.description) == 0;
}

// Checks the reported line against the earlier rows of the same function.
void ExpectLineInOrder(const CheckCase *cases, const s32 *lines, size_t i) {
    s32 latest = 0;
    for (size_t j = 0; j < i; ++j) {
        if (lines[j] == 0 || strcmp(cases[j].function, cases[i].function) != 0) continue;
        if (SameCheck(cases[j], cases[i])) {
            INFO("the same check as row " << doctest::String(cases[j].name));
            CHECK(lines[i] == lines[j]);
            return;
        }
        if (lines[j] > latest) latest = lines[j];
    }
    // Checks expanded from one macro (a module's handle checks) share the line of
    // its call site, so a later check may report the same line, never an earlier one.
    INFO("a check no earlier than the rows before it");
    CHECK(lines[i] >= latest);
}

}  // namespace

void ExpectChecks(const char *file, const CheckCase *cases, size_t count, const char *const *untraced) {
    static s32 lines[256];
    REQUIRE(count <= sizeof lines / sizeof lines[0]);
    for (size_t i = 0; i < count; ++i) lines[i] = 0;
    // Tables of one or two rows are exempt from the distinct-line test.
    bool distinctLines = count < 3;
    for (size_t i = 0; i < count; ++i) {
        const CheckCase &c = cases[i];
        INFO("case: " << doctest::String(c.name));
        const bool fired = Provoke(c.call);
        REQUIRE(fired);
        // REQUIRE cannot leave the test without exceptions, so the row is skipped by hand and its
        // line stays 0.
        if (!fired) continue;
        CHECK(doctest::String(gReport.expression) == doctest::String(c.expression));
        CHECK(doctest::String(gReport.file) == doctest::String(file));
        CHECK(doctest::String(gReport.function) == doctest::String(c.function));
        CHECK(doctest::String(gReport.description) == doctest::String(c.description));
        CHECK(gReport.descriptionIsBuffer);
        lines[i] = gReport.line;
        ExpectLineInOrder(cases, lines, i);
        if (i > 0 && lines[i] != lines[0]) distinctLines = true;
        if (!Listed(c.function, untraced)) {
            REQUIRE(gReport.callStackEntries >= 1);
            if (gReport.callStackEntries >= 1)
                CHECK(doctest::String(gReport.callStack[0]) == doctest::String(c.function));
        }
    }
    // A constant line would pass the order test: a table of checks from several
    // places must show more than one line.
    INFO("every row reported line " << lines[0]);
    CHECK(distinctLines);
}

extern "C" char __rom_end[];

void ExpectBannerInImage(const char *banner, const char *text) {
    INFO("banner " << doctest::String(text));
    CHECK(ADDR(banner) >= MEM_ROM0);
    // Strictly below the end, so the terminating zero lies inside the image too.
    CHECK(ADDR(banner) + strlen(text) < ADDR(__rom_end));
    CHECK(doctest::String(banner) == doctest::String(text));
}

void RunnerCommand(const char *command) {
    fflush(stdout);
    printf("@@kiv:%s\n", command);
    fflush(stdout);
}

void HoldKeys(u16 mask) {
    char line[32];
    snprintf(line, sizeof line, "keys 0x%04x", mask);
    RunnerCommand(line);
}

void WaitVBlankStart() {
    // Sits out a blank already in progress; otherwise a call made during one would return at once.
    while (RegDispStat & 1) {
    }
    while (!(RegDispStat & 1)) {
    }
}

}  // namespace kivt
