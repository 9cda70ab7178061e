// Runtime services of a kiv program: debug-port output for the C library, exit
// reporting, the heap, and the pieces the library modules rely on.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>

#include "kiv.h"
#include "kiv_hw.h"

namespace {

// Debug port of the emulator: text buffer, send flags and enable register. On the
// console these addresses are unmapped and the writes vanish.
volatile char *const kDebugText = reinterpret_cast<volatile char *>(0x04FFF600);
volatile u16 &kDebugFlags = *reinterpret_cast<volatile u16 *>(0x04FFF700);
volatile u16 &kDebugEnable = *reinterpret_cast<volatile u16 *>(0x04FFF780);
constexpr u16 kDebugSend = 0x100;
constexpr u16 kDebugLevelInfo = 3;
constexpr unsigned kDebugLineMax = 255;

char gLine[kDebugLineMax + 1];
unsigned gLineLength;

void FlushLine() {
    for (unsigned i = 0; i < gLineLength; ++i) kDebugText[i] = gLine[i];
    kDebugText[gLineLength] = 0;
    kDebugFlags = kDebugSend | kDebugLevelInfo;
    gLineLength = 0;
}

void PutChar(char c) {
    if (c == '\n') {
        FlushLine();
        return;
    }
    gLine[gLineLength++] = c;
    if (gLineLength == kDebugLineMax) FlushLine();
}

void PutText(const char *text) {
    while (*text) PutChar(*text++);
}

char *gHeapTop;

}  // namespace

extern "C" {

extern void __kiv_IrqDispatch(void);
extern char __heap_start[];
extern char __ewram_end[];
extern volatile u32 __kiv_TraceDepth;
extern const u32 __kiv_TraceEntries[];

char __kiv_DebugBuffer[KIV_DEBUG_BUFFER_SIZE];

// One program image, no shared objects: static destructors register against this.
void *__dso_handle = &__dso_handle;
const char *volatile __kiv_KeptString;

void __kiv_SystemInit(void) {
    kDebugEnable = 0xC0DE;
    KIV_BIOS_REG_IRQ_VECTOR = reinterpret_cast<u32>(&__kiv_IrqDispatch);
}

void KeepString(const char *pString) { __kiv_KeptString = pString; }

// The assertion screen is taking over: the report goes to the debug output, and
// the runner is asked to end the run there (code 134), since nobody is there to
// read the screen. A program that wants the screen shown defines its own version.
__attribute__((weak)) void __kiv_AssertScreenNotify(const AssertInfo *pInfo) {
    printf("ASSERTION FAILED: %s\n", pInfo->pExpression);
    printf("  at %s:%ld in %s\n", pInfo->pFile, static_cast<long>(pInfo->Line), pInfo->pFunction);
    printf("  %s\n", pInfo->pDescription);
    for (u32 i = 0; i < pInfo->NumCallStackEntries; ++i)
        printf("  #%lu %s\n", static_cast<unsigned long>(i), pInfo->ppCallStack[i]);
    fflush(stdout);
    if (gLineLength != 0) FlushLine();
    PutText("@@kiv:assert-screen");
    FlushLine();
}

// ---- call-stack trace (written by the hooks in trace.S)

constexpr u32 kTraceRecordedLevels = 255;

u32 kiv_DebugCallStackTraceGetCurrentLevel(void) { return __kiv_TraceDepth; }

void kiv_DebugCallStackTraceSetCurrentLevel(u32 Level) { __kiv_TraceDepth = Level; }

u32 kiv_DebugCallStackTraceGetFuntionAddr(u32 Level) {
    if (Level == 0 || Level > __kiv_TraceDepth || Level > kTraceRecordedLevels) return 0;
    // __kiv_TraceEntries[0] holds level 1.
    return __kiv_TraceEntries[Level - 1];
}

const char *kiv_DebugCallStackTraceGetFuntionName(u32 Level) {
    const u32 address = kiv_DebugCallStackTraceGetFuntionAddr(Level) & ~1u;
    // The compiler puts the name, zero-padded to a multiple of 4, and then the word
    // 0xFF000000 + padded length just ahead of each instrumented function.
    if (address < KIV_MEM_EWRAM + 8 || (address & 3) != 0) return "?";
    const u32 marker = *reinterpret_cast<const u32 *>(address - 4);
    const u32 length = marker & 0xFFu;
    if ((marker & 0xFFFFFF00u) != 0xFF000000u || length == 0 || (length & 3) != 0) return "?";
    return reinterpret_cast<const char *>(address - 4 - length);
}

// ---- C library system calls

int _write(int fd, const char *buf, int len) {
    if (fd != 1 && fd != 2) {
        errno = EBADF;
        return -1;
    }
    for (int i = 0; i < len; ++i) PutChar(buf[i]);
    return len;
}

int _read(int, char *, int) { return 0; }
int _close(int) { return -1; }
int _lseek(int, int, int) { return 0; }
int _isatty(int fd) { return fd >= 0 && fd <= 2; }
int _fstat(int, struct stat *st) {
    st->st_mode = S_IFCHR;
    return 0;
}
int _open(const char *, int, ...) {
    errno = ENOENT;
    return -1;
}
int _gettimeofday(struct timeval *tv, void *) {
    if (tv != nullptr) {
        tv->tv_sec = 0;
        tv->tv_usec = 0;
    }
    return 0;
}
int _getpid(void) { return 1; }
int _kill(int, int) {
    errno = EINVAL;
    return -1;
}

void *_sbrk(ptrdiff_t increment) {
    if (gHeapTop == nullptr) gHeapTop = __heap_start;
    if (increment > __ewram_end - gHeapTop) {
        errno = ENOMEM;
        return reinterpret_cast<void *>(-1);
    }
    char *previous = gHeapTop;
    gHeapTop += increment;
    return previous;
}

// Reports the exit code to the runner and stops. On the console the program just halts here.
void _exit(int code) {
    KIV_REG_IME = 0;
    if (gLineLength != 0) FlushLine();
    char digits[12];
    unsigned value = static_cast<unsigned>(code) & 0xFFu;
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    PutText("@@kiv:exit ");
    while (n > 0) PutChar(digits[--n]);
    FlushLine();
    for (;;) {
    }
}

}  // extern "C"
