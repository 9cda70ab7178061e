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
    gArmed = false;
    gReport.fired = true;
    gReport.expression = info->pExpression;
    gReport.file = info->pFile;
    gReport.function = info->pFunction;
    gReport.line = info->Line;
    gReport.descriptionIsBuffer = info->pDescription == __kiv_DebugBuffer;
    strncpy(gReport.description, info->pDescription, sizeof gReport.description - 1);
    gReport.description[sizeof gReport.description - 1] = 0;
    gReport.callStackEntries = info->NumCallStackEntries;
    for (u32 i = 0; i < info->NumCallStackEntries && i < KIV_CALLSTACK_MAX_ENTRIES; ++i)
        gReport.callStack[i] = info->ppCallStack[i];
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

namespace {
bool Listed(const char *name, const char *const *names) {
    for (; names != nullptr && *names != nullptr; ++names)
        if (strcmp(*names, name) == 0) return true;
    return false;
}
}  // namespace

void ExpectChecks(const char *file, const CheckCase *cases, size_t count, const char *const *untraced) {
    for (size_t i = 0; i < count; ++i) {
        const CheckCase &c = cases[i];
        INFO("case: " << doctest::String(c.name));
        const bool fired = Provoke(c.call);
        REQUIRE(fired);
        if (!fired) continue;
        CHECK(doctest::String(gReport.expression) == doctest::String(c.expression));
        CHECK(doctest::String(gReport.file) == doctest::String(file));
        CHECK(doctest::String(gReport.function) == doctest::String(c.function));
        CHECK(doctest::String(gReport.description) == doctest::String(c.description));
        CHECK(gReport.descriptionIsBuffer);
        CHECK(gReport.line > 0);
        if (!Listed(c.function, untraced)) {
            REQUIRE(gReport.callStackEntries >= 1);
            if (gReport.callStackEntries >= 1)
                CHECK(doctest::String(gReport.callStack[0]) == doctest::String(c.function));
        }
    }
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
    while (RegDispStat & 1) {
    }
    while (!(RegDispStat & 1)) {
    }
}

}  // namespace kivt
