// main() of a game's test ROM: runs the doctest cases linked into it and exits with
// doctest's result. Two things doctest cannot do without exceptions are added here:
// a failed REQUIRE ends its case, and so does a failed library check, which is
// reported as the case's failure instead of taking the console over. Both leave the
// case with a longjmp back to the wrapper that every case body runs in.
#define DOCTEST_CONFIG_IMPLEMENT
#include "kiv_test.h"

#include <setjmp.h>
#include <stdio.h>

#include <vector>

namespace {

using doctest::detail::funcType;
using doctest::detail::TestCase;

jmp_buf gLeaveCase;
bool gInCase = false;

struct CaseBody {
    const TestCase *test;
    funcType body;
};
std::vector<CaseBody> gBodies;

funcType BodyOf(const TestCase *test) {
    for (const CaseBody &entry : gBodies)
        if (entry.test == test) return entry.body;
    return nullptr;
}

u32 gTraceLevel;

// Every case body runs in here (subcases call it once per pass).
void RunCase() {
    gTraceLevel = kiv_DebugCallStackTraceGetCurrentLevel();
    if (setjmp(gLeaveCase) == 0) {
        gInCase = true;
        BodyOf(doctest::detail::g_cs->currentTest)();
    }
    gInCase = false;
    // A jump skips the exit hooks of the traced functions it leaves.
    kiv_DebugCallStackTraceSetCurrentLevel(gTraceLevel);
}

// doctest's console output, plus the end of a case at a failed REQUIRE.
struct KivReporter : public doctest::ConsoleReporter {
    using ConsoleReporter::ConsoleReporter;

    void log_assert(const doctest::AssertData &assert) override {
        ConsoleReporter::log_assert(assert);
        if (assert.m_failed && (assert.m_at & doctest::assertType::is_require) && gInCase) {
            // doctest counts the failure after the reporters have run, which the jump skips.
            doctest::detail::g_cs->numAssertsFailedCurrentTest_atomic++;
            longjmp(gLeaveCase, 1);
        }
    }
};

void OnLibraryCheck(AssertInfo *info) {
    if (!gInCase) return;  // outside a case: the assertion screen, as in the game
    doctest::String stack;
    for (u32 i = 0; i < info->NumCallStackEntries && i < KIV_CALLSTACK_MAX_ENTRIES; ++i) {
        char entry[16];
        snprintf(entry, sizeof entry, "\n  #%lu ", static_cast<unsigned long>(i));
        stack += entry;
        stack += doctest::String(info->ppCallStack[i]);
    }
    ADD_FAIL_CHECK_AT(info->pFile, info->Line,
                      "library check failed: " << doctest::String(info->pExpression) << " in "
                                               << doctest::String(info->pFunction) << ": "
                                               << doctest::String(info->pDescription)
                                               << "\ncall stack, innermost first:" << stack);
    longjmp(gLeaveCase, 1);
}

}  // namespace

DOCTEST_REGISTER_REPORTER("kiv", 1, KivReporter);

void kiv_TestHoldKeys(u16 Keys) {
    printf("@@kiv:keys 0x%04x\n", Keys & 0x3FF);
    fflush(stdout);
}

int main() {
    for (const TestCase &test : doctest::detail::getRegisteredTests()) {
        gBodies.push_back({&test, test.m_test});
        // The body is not part of the set's order, so it may be swapped in place.
        const_cast<TestCase &>(test).m_test = RunCase;
    }
    kiv_DebugSetOnAssert(OnLibraryCheck);

    doctest::Context context;
    context.setOption("no-colors", true);
    context.setOption("reporters", "kiv");
    context.setOption("no-version", true);  // its "run with --help" has no command line here
    return context.run();
}
