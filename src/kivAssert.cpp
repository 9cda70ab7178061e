// Assertion reporting: formats a failed check into a report, collects the call
// stack, hands the report to the application's callback and then to the screen.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "kivInternal.h"

extern "C" {

const char KIVASSERT_C[] = "KIV Library 2.5 Debug/Assertion Module";

POnAssertFunc __kiv_DebugOnAssert = nullptr;

// Takes over the console with the report. The library's assertion screen replaces
// this default, which prints the report on the debug output and ends the program
// with a failure code.
__attribute__((weak, noreturn, no_instrument_function)) void __kiv_AssertScreenShow(AssertInfo *pInfo) {
    printf("ASSERTION FAILED: %s\n", pInfo->pExpression);
    printf("  at %s:%ld in %s\n", pInfo->pFile, static_cast<long>(pInfo->Line), pInfo->pFunction);
    printf("  %s\n", pInfo->pDescription);
    for (u32 i = 0; i < pInfo->NumCallStackEntries; ++i) printf("  #%lu %s\n", static_cast<unsigned long>(i), pInfo->ppCallStack[i]);
    fflush(stdout);
    _Exit(134);
}

KIV_NOTRACE void kiv_DebugSetOnAssert(POnAssertFunc OnAssert) { __kiv_DebugOnAssert = OnAssert; }

KIV_NOTRACE void kiv_DebugAssert(const char *pExpression, const char *pFile, const char *pFunction, s32 Line,
                                 const char *pDescription, ...) {
    KeepString(KIVASSERT_C);

    // Bounded: a description that formats longer than the buffer is cut, never
    // written past it.
    va_list args;
    va_start(args, pDescription);
    vsnprintf(__kiv_DebugBuffer, sizeof __kiv_DebugBuffer, pDescription, args);
    va_end(args);

    const char *callStack[KIV_CALLSTACK_MAX_ENTRIES];
    AssertInfo info;
    info.pExpression = pExpression;
    info.pFile = pFile;
    info.pFunction = pFunction;
    info.Line = Line;
    info.pDescription = __kiv_DebugBuffer;
    info.NumCallStackEntries = 0;

    // Innermost call first; the address of level 0 is asked once and level 0 is
    // never listed. A trace deeper than the list keeps its innermost names.
    u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    while (kiv_DebugCallStackTraceGetFuntionAddr(level) != 0 && level != 0 &&
           info.NumCallStackEntries < KIV_CALLSTACK_MAX_ENTRIES) {
        callStack[info.NumCallStackEntries++] = kiv_DebugCallStackTraceGetFuntionName(level);
        --level;
    }
    info.ppCallStack = callStack;

    if (__kiv_DebugOnAssert != nullptr) __kiv_DebugOnAssert(&info);

    __kiv_AssertScreenShow(&info);
}

}  // extern "C"
