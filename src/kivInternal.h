// Shared by the library's modules: the check macros and register access.
#ifndef KIV_INTERNAL_H
#define KIV_INTERNAL_H

#include "kiv.h"

// Helpers that are inlined into instrumented functions must not call the
// profiling hooks themselves.
#define KIV_INLINE static inline __attribute__((always_inline, no_instrument_function))
// Functions that the call-stack trace must not see.
#define KIV_NOTRACE __attribute__((no_instrument_function))

// A failed check reports the condition's text, the module's source path (each module
// defines KIV_SOURCE), the function and the line, then never returns.
#define KIV_CHECK(cond, description)                                                        \
    do {                                                                                    \
        if (__builtin_expect(!(cond), 0))                                                   \
            kiv_DebugAssert(#cond, KIV_SOURCE, __func__, __LINE__, description);            \
    } while (0)

// The same, for checks whose reported text is not the literal condition.
#define KIV_CHECK_TEXT(cond, text, description)                                             \
    do {                                                                                    \
        if (__builtin_expect(!(cond), 0))                                                   \
            kiv_DebugAssert(text, KIV_SOURCE, __func__, __LINE__, description);             \
    } while (0)

// A check that fails wherever it is reached.
#define KIV_FAIL(description) kiv_DebugAssert("0", KIV_SOURCE, __func__, __LINE__, description)

namespace kiv::hw {

template <typename T>
KIV_INLINE volatile T &Reg(u32 address) {
    return *reinterpret_cast<volatile T *>(address);
}

// DMA channel 3
constexpr u32 kDma3Source = 0x040000D4;
constexpr u32 kDma3Dest = 0x040000D8;
constexpr u32 kDma3Count = 0x040000DC;    // 16 bits; the control halfword follows
constexpr u32 kDma3Control = 0x040000DE;

}  // namespace kiv::hw

#endif
