/*
 * kiv: a library for Game Boy Advance games.
 *
 * One public header for C (C99) and C++. Every public function checks its
 * arguments; a failed check stops the program with a report (kiv_DebugAssert),
 * so misuse is never answered by a return code.
 */
#ifndef KIV_H
#define KIV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- types */

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Check helpers; they appear in the expression texts of the reports. */
#define ADDR(p) ((u32)(uintptr_t)(p))
#define ADDR_WORDALIGNED(p) ((ADDR(p) & 3u) == 0)
#define ADDR_HALFWORDALIGNED(p) ((ADDR(p) & 1u) == 0)

/* Memory regions. Everything the library writes must lie below MEM_ROM0. */
#define MEM_EWRAM 0x02000000u
#define MEM_IWRAM 0x03000000u
#define MEM_IO 0x04000000u
#define MEM_PAL 0x05000000u
#define MEM_VRAM 0x06000000u
#define MEM_OAM 0x07000000u
#define MEM_ROM0 0x08000000u

/* ------------------------------------------------- assertion reporting */

/* The report handed to the on-assert callback. */
typedef struct AssertInfo {
    const char *pExpression;   /* the checked condition as written */
    const char *pFile;         /* source path of the checking module, e.g. "src/kivDma" */
    const char *pFunction;     /* name of the checking function */
    s32 Line;                  /* source line of the check */
    const char *pDescription;  /* formatted description: always __kiv_DebugBuffer */
    u32 NumCallStackEntries;   /* names in ppCallStack */
    const char **ppCallStack;  /* function names, innermost call first */
} AssertInfo;

typedef void (*POnAssertFunc)(AssertInfo *pInfo);

/* Room in the report's call-stack list; deeper traces list the innermost names. */
#define KIV_CALLSTACK_MAX_ENTRIES 96

extern const char KIVASSERT_C[];
extern POnAssertFunc __kiv_DebugOnAssert;

/* Reports a failed check and never returns. pDescription is a printf format for
 * the further arguments; the formatted text is cut to fit __kiv_DebugBuffer. */
void kiv_DebugAssert(const char *pExpression, const char *pFile, const char *pFunction, s32 Line,
                     const char *pDescription, ...) __attribute__((noreturn, format(printf, 5, 6)));

/* Sets the function called with the report before the assertion screen takes over;
 * NULL removes it. A callback may reset the console or never return. */
void kiv_DebugSetOnAssert(POnAssertFunc OnAssert);

/* -------------------------------------------------------------- DMA */

extern const char KIVDMA_C[];

/* All transfers use DMA channel 3; at most 65,536 units per call. */
void kiv_DmaCopy16(void *pDest, const void *pSrc, u32 SizeIn16BitWords);
void kiv_DmaCopy32(void *pDest, const void *pSrc, u32 SizeIn32BitWords);
/* Arms a halfword copy for the start of the next vertical blank and returns at once.
 * pSrc must stay valid until then; any other DMA call before it cancels the copy. */
void kiv_DmaCopy16VBL(void *pDest, const void *pSrc, u32 SizeIn16BitWords);
void kiv_DmaSet16(void *pDest, u16 Value, u32 SizeIn16BitWords);
void kiv_DmaSet32(void *pDest, u32 Value, u32 SizeIn32BitWords);
/* Byte fill; safe in video and palette RAM, where the console has no byte writes. */
void kiv_DmaSet8(void *pDest, u8 Value, u32 SizeInBytes);
void kiv_DmaZeroMemory(void *pDest, u32 SizeInBytes);

/* ------------------------------------------------------- BIOS calls */

/* (kivSwi) */

/* ------------------------------------------------------- interrupts */

/* (kivInt) */

/* -------------------------------------------------------------- pad */

/* (kivPad) */

/* ------------------------------------------------ runtime (libkivsys) */

/* Call-stack trace kept by the profiling hooks of the library's functions.
 * Level 1 is the outermost traced call, the current level the innermost. */
u32 kiv_DebugCallStackTraceGetCurrentLevel(void);
u32 kiv_DebugCallStackTraceGetFuntionAddr(u32 Level);     /* 0 where none is known */
const char *kiv_DebugCallStackTraceGetFuntionName(u32 Level);
/* Sets the depth, e.g. after a longjmp out of traced functions. */
void kiv_DebugCallStackTraceSetCurrentLevel(u32 Level);

/* Keeps a text referenced so that it stays in the program image. */
void KeepString(const char *pString);

#define KIV_DEBUG_BUFFER_SIZE 256
extern char __kiv_DebugBuffer[KIV_DEBUG_BUFFER_SIZE];

/* Interrupt handlers, called by the runtime's dispatch for each raised enabled type. */
typedef void (*PIntrHandler)(void);
#define KIV_INTR_TYPE_COUNT 14
extern PIntrHandler IntrTable[KIV_INTR_TYPE_COUNT];

#ifdef __cplusplus
}
#endif

#endif /* KIV_H */
