// Shared by the library's modules: the check macros and the hardware names.
#ifndef KIV_INTERNAL_H
#define KIV_INTERNAL_H

#include "kiv.h"
#include "kiv_hw.h"
#include "hw/reg.h"

// Helpers that are inlined into instrumented functions must not call the
// profiling hooks themselves.
#define KIV_INLINE static inline __attribute__((always_inline, no_instrument_function))
// Functions that the call-stack trace must not see.
#define KIV_NOTRACE __attribute__((no_instrument_function))
// A lambda inlined the same way: [&](...) KIV_LAMBDA_INLINE { ... }.
#define KIV_LAMBDA_INLINE __attribute__((always_inline, no_instrument_function))

#ifndef KIV_RELEASE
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

// A report made by hand (a helper that names its caller's function, say): the
// arguments of kiv_DebugAssert.
#define KIV_REPORT(...) kiv_DebugAssert(__VA_ARGS__)

// Calls of the profiling hooks that a function makes itself.
#define KIV_TRACE_HOOK(hook, function, callSite) hook(function, callSite)
#else
// The release variant: no checks and no call-stack trace. A condition is never
// evaluated (sizeof only names it, so the variables it reads still count as used):
// no work may hide inside a check; do the work first and check its result.
#define KIV_CHECK(cond, description) ((void)sizeof(!(cond)))
#define KIV_CHECK_TEXT(cond, text, description) ((void)sizeof(!(cond)))
#define KIV_FAIL(description) ((void)0)
// Takes the report's arguments and drops them, so that they count as used.
KIV_INLINE void kivDropReport(const char *, ...) {}
#define KIV_REPORT(...) kivDropReport(__VA_ARGS__)
#define KIV_TRACE_HOOK(hook, function, callSite) ((void)(function), (void)(callSite))
#endif

// A module with an init checks first, in every function that needs its state, that
// it has been started, and names the init to call. The text of the report, as the
// pad module has always put it.
#define KIV_NOT_STARTED_TEXT(system, init, functions) \
    "KIV " system " System not initialized yet. Call " init " before using any " functions " functions."

// The started flags of the modules whose state needs no buffer.
extern "C" u8 kivWinDebugInited;
extern "C" u8 kivFxDebugInited;

// One line at the top of each function; `check` is KIV_CHECK_TEXT, or the check of
// ARM code in internal RAM. The release variant drops them with the other checks.
#define KIV_OBJ_STARTED_WITH(check) \
    check(__kiv_ObjInfo != NULL, "__kiv_ObjInfo != NULL", KIV_NOT_STARTED_TEXT("Object", "kiv_ObjInit", "object"))
#define KIV_OBJ_STARTED() KIV_OBJ_STARTED_WITH(KIV_CHECK_TEXT)
#define KIV_ROTSCALE_STARTED()                                                   \
    KIV_CHECK(__kiv_ObjRotScaleRefCnt != NULL,                                   \
              KIV_NOT_STARTED_TEXT("Rotation/Scaling", "kiv_ObjRotScaleInit", "rotation/scaling"))
#define KIV_TILE_STARTED() \
    KIV_CHECK(__kiv_TileSystemInfo != NULL, KIV_NOT_STARTED_TEXT("Tile", "kiv_TileInit", "tile"))
#define KIV_MAP_STARTED() KIV_CHECK(__kiv_MapScrollInfo != NULL, KIV_NOT_STARTED_TEXT("Map", "kiv_MapInit", "map"))
#define KIV_BGTEXT_STARTED() \
    KIV_CHECK(__kiv_pBgTextInfo != NULL, KIV_NOT_STARTED_TEXT("Background Text", "kiv_BgTextInit", "background text"))
#define KIV_WIN_STARTED() KIV_CHECK(kivWinDebugInited == TRUE, KIV_NOT_STARTED_TEXT("Window", "kiv_WinInit", "window"))
#define KIV_FX_STARTED() \
    KIV_CHECK(kivFxDebugInited == TRUE, KIV_NOT_STARTED_TEXT("Special Effects", "kiv_FxInit", "special effects"))

// Loads into palette RAM, video RAM or OAM, which take no byte writes (a byte store
// lands in both bytes of its halfword): the BIOS's work-RAM decompressors, which
// write bytes, corrupt the data there. `memory` names the destination in the report.
#define KIV_CHECK_HALFWORD_COMPRESSION(CompressionType, memory)                                               \
    do {                                                                                                     \
        KIV_CHECK_TEXT((CompressionType) != KIV_COMPRESSION_LZ77_WRAM,                                       \
                       "CompressionType != KIV_COMPRESSION_LZ77_WRAM",                                       \
                       memory " takes no byte writes: use KIV_COMPRESSION_LZ77_VRAM for LZ77 data.");        \
        KIV_CHECK_TEXT((CompressionType) != KIV_COMPRESSION_RL_WRAM, "CompressionType != KIV_COMPRESSION_RL_WRAM", \
                       memory " takes no byte writes: use KIV_COMPRESSION_RL_VRAM for run-length data.");    \
    } while (0)

#endif
