// Failed-check reports: formatting, the record, and the call-stack walk.
#include <stdio.h>
#include <string.h>

#include "doctest_console.h"
#include "kivtest.h"

// The compiler's function-entry hook, declared here so that tests can push levels of their own
// choosing without making the calls.
extern "C" void __cyg_profile_func_enter(void *fn, void *site);
extern "C" const char *volatile __kiv_KeptString;
extern "C" const u32 __kiv_TraceEntries[];

namespace {

// Instrumented library functions whose names the trace can read.
u32 NamedFunction(int i) {
    static void (*const functions[])() = {
        reinterpret_cast<void (*)()>(kiv_DmaCopy16), reinterpret_cast<void (*)()>(kiv_DmaCopy32),
        reinterpret_cast<void (*)()>(kiv_DmaSet16),  reinterpret_cast<void (*)()>(kiv_DmaSet32),
        reinterpret_cast<void (*)()>(kiv_DmaSet8),   reinterpret_cast<void (*)()>(kiv_DmaZeroMemory),
    };
    // The index wraps, so a long trace repeats the six functions: entry 129 gives function 3.
    return ADDR(functions[i % 6]);
}
// Same order as the function table above, so the address from NamedFunction(i) must be reported as
// kNames[i % 6]. Change both together.
const char *const kNames[] = {"kiv_DmaCopy16", "kiv_DmaCopy32", "kiv_DmaSet16",
                              "kiv_DmaSet32",  "kiv_DmaSet8",   "kiv_DmaZeroMemory"};

// Builds a trace from scratch: entry i becomes level i + 1.
void SetTrace(const u32 *addresses, u32 count) {
    // Dropping to depth 0 makes the first pushed address level 1, whatever was being traced
    // before. An address of 0 still takes up a level.
    kiv_DebugCallStackTraceSetCurrentLevel(0);
    for (u32 i = 0; i < count; ++i) __cyg_profile_func_enter(reinterpret_cast<void *>(addresses[i]), nullptr);
}

// Raises a report with the trace as it is; the trace is restored by the caller.
bool RaiseWithTrace(const u32 *addresses, u32 count) {
    const u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    const bool fired = kivt::Provoke([&] {
        // The trace is built inside the provoked call, after Provoke has noted the real depth, and
        // directly before the assertion, so that the walk sees these levels and no others.
        SetTrace(addresses, count);
        kiv_DebugAssert("x == y", "src/test", "Caller", 12, "walk");
    });
    kiv_DebugCallStackTraceSetCurrentLevel(level);
    return fired;
}

}  // namespace

TEST_CASE("a failed check fills the report and the callback sees it" * doctest::test_suite("checks")) {
    // A valid source leaves pDest as the only bad pointer. Being static, it can be used in the
    // lambda without a capture, as can the other static arrays in these tests.
    static u16 source[4];
    REQUIRE(kivt::Provoke([] { kiv_DmaCopy16(nullptr, source, 4); }));
    const kivt::Report &r = kivt::gReport;
    CHECK(doctest::String(r.expression) == "pDest != NULL");
    CHECK(doctest::String(r.file) == "src/kivDma");
    CHECK(doctest::String(r.function) == "kiv_DmaCopy16");
    CHECK(doctest::String(r.description) == "pDest must not be NULL");
    CHECK(r.descriptionIsBuffer);
    // The failing function itself is the innermost traced call; the assertion
    // functions are not traced.
    REQUIRE(r.callStackEntries == 1);
    CHECK(doctest::String(r.callStack[0]) == "kiv_DmaCopy16");
}

TEST_CASE("the failing function is one level deep in the trace, and a normal call leaves it as it was" * doctest::test_suite("checks")) {
    // Seen from inside the report: Provoke sets the depth back afterwards, so the
    // depth after it would prove nothing about the hooks.
    const u32 before = kiv_DebugCallStackTraceGetCurrentLevel();
    REQUIRE(kivt::Provoke([] { kiv_DmaZeroMemory(nullptr, 1); }));
    // traceDepth was read inside the callback, so it still includes the level of the failing
    // function.
    CHECK(kivt::gReport.traceDepth == before + 1);
    static u8 bytes[4];
    kiv_DmaSet8(bytes, 1, 3);  // a normal call enters and leaves
    CHECK(kiv_DebugCallStackTraceGetCurrentLevel() == before);
    kiv_DmaZeroMemory(bytes, 3);  // and so does one that calls another
    CHECK(kiv_DebugCallStackTraceGetCurrentLevel() == before);
}

TEST_CASE("descriptions are formatted with their arguments") {
    REQUIRE(kivt::Provoke([] { kiv_DebugAssert("0", "src/test", "Fn", 7, "value %d of %s", 7, "seven"); }));
    CHECK(doctest::String(kivt::gReport.description) == "value 7 of seven");
    CHECK(kivt::gReport.descriptionIsBuffer);
    // The library's own buffer is compared as well as the copy taken by the callback.
    CHECK(doctest::String(__kiv_DebugBuffer) == "value 7 of seven");
    CHECK(kivt::gReport.line == 7);
}

TEST_CASE("a description longer than the debug buffer is cut, never written past it") {
    static char longText[600];
    // 599 letters and a terminator.
    memset(longText, 'L', sizeof longText - 1);
    longText[sizeof longText - 1] = 0;

    // Whatever follows the buffer in memory must come through untouched.
    volatile u32 afterAddress = ADDR(__kiv_DebugBuffer) + KIV_DEBUG_BUFFER_SIZE;
    // The address has passed through a volatile variable, so the compiler cannot tie this pointer
    // to the buffer and reason about its bounds.
    const u8 *after = reinterpret_cast<const u8 *>(afterAddress);
    u8 before[128];
    memcpy(before, after, sizeof before);

    REQUIRE(kivt::Provoke([] { kiv_DebugAssert("0", "src/test", "Fn", 1, "%s!", longText); }));
    CHECK(strlen(__kiv_DebugBuffer) == KIV_DEBUG_BUFFER_SIZE - 1);
    CHECK(__kiv_DebugBuffer[0] == 'L');
    // The last index holds the terminator, so the last letter that fits is one before it.
    CHECK(__kiv_DebugBuffer[KIV_DEBUG_BUFFER_SIZE - 2] == 'L');
    // Compares the 128 bytes behind the buffer with the snapshot taken before the report.
    CHECK(memcmp(before, after, sizeof before) == 0);
}

TEST_CASE("call-stack walk" * doctest::test_suite("checks")) {
    SUBCASE("an empty trace lists nothing") {
        REQUIRE(RaiseWithTrace(nullptr, 0));
        CHECK(kivt::gReport.callStackEntries == 0);
        // Level 0 stands for no call, as the recorded levels start at 1.
        CHECK(kiv_DebugCallStackTraceGetFuntionAddr(0) == 0);
    }
    SUBCASE("innermost first, stopping at a level without an address") {
        // These become levels 1 to 5. The walk takes level 5 (function 0) and level 4 (function
        // 1), then meets the zero at level 3 and stops, so levels 2 and 1 are not listed although
        // they hold addresses.
        const u32 trace[] = {NamedFunction(4), NamedFunction(2), 0, NamedFunction(1), NamedFunction(0)};
        REQUIRE(RaiseWithTrace(trace, 5));
        REQUIRE(kivt::gReport.callStackEntries == 2);
        CHECK(doctest::String(kivt::gReport.callStack[0]) == kNames[0]);
        CHECK(doctest::String(kivt::gReport.callStack[1]) == kNames[1]);
    }
    SUBCASE("a full trace lists every level down to 1") {
        // Level 3 holds function 2, level 2 function 3 and level 1 function 5, so the names come
        // out in the reverse of this order.
        const u32 trace[] = {NamedFunction(5), NamedFunction(3), NamedFunction(2)};
        REQUIRE(RaiseWithTrace(trace, 3));
        REQUIRE(kivt::gReport.callStackEntries == 3);
        CHECK(doctest::String(kivt::gReport.callStack[0]) == kNames[2]);
        CHECK(doctest::String(kivt::gReport.callStack[1]) == kNames[3]);
        CHECK(doctest::String(kivt::gReport.callStack[2]) == kNames[5]);
    }
    SUBCASE("more than 96 levels list the innermost 96") {
        static u32 trace[130];
        for (u32 i = 0; i < 130; ++i) trace[i] = NamedFunction(static_cast<int>(i));
        REQUIRE(RaiseWithTrace(trace, 130));
        REQUIRE(kivt::gReport.callStackEntries == KIV_CALLSTACK_MAX_ENTRIES);
        for (u32 i = 0; i < KIV_CALLSTACK_MAX_ENTRIES; ++i) {
            // For i = 0 this is level 130, which holds trace[129], and 129 % 6 selects kNames[3].
            // For i = 95 it is level 35, which holds trace[34] and selects kNames[4]; levels 34 to
            // 1 are left out.
            const u32 level = 130 - i;  // level L holds trace[L - 1]
            CHECK(doctest::String(kivt::gReport.callStack[i]) == kNames[(level - 1) % 6]);
        }
    }
}

TEST_CASE("the trace records 255 levels and keeps counting beyond" * doctest::test_suite("checks")) {
    const u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    // The word after the 255 recorded levels belongs to someone else.
    volatile u32 *const after = const_cast<volatile u32 *>(&__kiv_TraceEntries[255]);
    // Read before any level is pushed, to be compared with the same word after 300 pushes.
    const u32 afterBefore = *after;
    kiv_DebugCallStackTraceSetCurrentLevel(0);
    // Pushes 45 levels more than are recorded. Entry i becomes level i + 1, so level 255 belongs
    // to i = 254.
    for (u32 i = 0; i < 300; ++i)
        __cyg_profile_func_enter(reinterpret_cast<void *>(NamedFunction(static_cast<int>(i))), nullptr);
    // All readings go into locals first, so that the real depth is back before the first CHECK
    // runs.
    const u32 depth = kiv_DebugCallStackTraceGetCurrentLevel();
    const u32 at1 = kiv_DebugCallStackTraceGetFuntionAddr(1);
    const u32 at255 = kiv_DebugCallStackTraceGetFuntionAddr(255);
    const u32 at256 = kiv_DebugCallStackTraceGetFuntionAddr(256);
    const u32 at301 = kiv_DebugCallStackTraceGetFuntionAddr(301);
    const u32 afterNow = *after;
    kiv_DebugCallStackTraceSetCurrentLevel(level);
    CHECK(depth == 300);  // levels past 255 did not land on the depth word
    CHECK(at1 == NamedFunction(0));  // nor on the first levels
    CHECK(at255 == NamedFunction(254));
    // Level 256 is within the depth of 300 but was not recorded, while 301 lies above the depth;
    // both must read as 0.
    CHECK(at256 == 0);
    CHECK(at301 == 0);
    CHECK(afterNow == afterBefore);  // nor past the recorded levels
}

TEST_CASE("the banner is kept through KeepString when a report is made, and the callback can be replaced") {
    // Cleared first, so that the pointer found afterwards can only come from this report.
    __kiv_KeptString = nullptr;
    REQUIRE(kivt::Provoke([] { kiv_DebugAssert("0", "src/test", "Fn", 1, "banner"); }));
    // Compares addresses, not text: the kept pointer must be the banner constant itself.
    CHECK(__kiv_KeptString == KIVASSERT_C);
    kivt::ExpectBannerInImage(KIVASSERT_C, "KIV Library 2.5 Debug/Assertion Module");
    kiv_DebugSetOnAssert(nullptr);
    CHECK(reinterpret_cast<u32>(__kiv_DebugOnAssert) == 0u);
}

TEST_CASE("the release variant makes no checks; the debug variant reports with its call stack") {
    static u32 words[4];
    const bool reported = kivt::Provoke([] { kiv_DmaCopy32(nullptr, words, 0); });
    // Provoke returns false when the call comes back normally, which is what the release variant
    // must do here.
    CHECK(reported == !kivt::ReleaseVariant());
    // Without a report, gReport is still as Arm cleared it, with no function or call stack to
    // compare.
    if (reported) {
        CHECK(doctest::String(kivt::gReport.function) == "kiv_DmaCopy32");
        REQUIRE(kivt::gReport.callStackEntries >= 1);
        CHECK(doctest::String(kivt::gReport.callStack[0]) == "kiv_DmaCopy32");
    }
}
