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

/* All transfers use DMA channel 3. One transfer moves at most 65,536 units; a larger
 * size is moved whole, in several transfers one after the other. */
void kiv_DmaCopy16(void *pDest, const void *pSrc, u32 SizeIn16BitWords);
void kiv_DmaCopy32(void *pDest, const void *pSrc, u32 SizeIn32BitWords);
/* Arms a halfword copy for the start of the next vertical blank and returns at once.
 * pSrc must stay valid until then; any other DMA call before it cancels the copy,
 * also one made from an interrupt handler. Above 65,536 halfwords the call waits for
 * the blank itself and returns when everything is moved. */
void kiv_DmaCopy16VBL(void *pDest, const void *pSrc, u32 SizeIn16BitWords);
void kiv_DmaSet16(void *pDest, u16 Value, u32 SizeIn16BitWords);
void kiv_DmaSet32(void *pDest, u32 Value, u32 SizeIn32BitWords);
/* Byte fill; safe in video, palette and object memory, where the console has no byte
 * writes (an edge byte there is written by reading and rewriting its halfword; in
 * work RAM it is a plain byte store). */
void kiv_DmaSet8(void *pDest, u8 Value, u32 SizeInBytes);
void kiv_DmaZeroMemory(void *pDest, u32 SizeInBytes);

/* ------------------------------------------------------- BIOS calls */

/* (kivSwi) */

extern const char KIVSWI_C[];

/* Restarts the program through the BIOS; does not return. */
void kiv_SwiSoftReset(void) __attribute__((noreturn));
/* Stops the processor until the next enabled interrupt; with none enabled it never
 * returns. */
void kiv_SwiHalt(void);
/* Returns after the next vertical-blank interrupt. The interrupt must be running and
 * its handler must set the vertical-blank bit of the BIOS flag word at 0x03007FF8
 * (the runtime's interrupt dispatch does). */
void kiv_SwiVBlankIntrWait(void);
/* Remainder of Number / Denom, with the sign of Number (-7 mod 3 is -1). Denom must
 * not be 0: it is not tested, and the console's BIOS never returns from a division
 * by 0 (the emulator's replacement answers). Where Denom may be 0, divide with
 * kiv_SwiDivSafe first. */
s32 kiv_SwiMod(s32 Number, s32 Denom);
/* Quotient of Number / Denom rounded toward zero; 0x7FFFFFFF when Denom is 0. */
s32 kiv_SwiDivSafe(s32 Number, s32 Denom);
/* Copies LengthInWords words (a multiple of 8) from pSrc to pDst with the BIOS's
 * fast copy; both word-aligned. */
void kiv_SwiCpuFastCopy(void *pDst, const void *pSrc, u32 LengthInWords);

/* Decompression. The data starts with its own header word: the format in bits 4-7
 * (1 LZ77, 3 run-length) and the decoded size in bytes in bits 8-31. The source
 * must be word-aligned. The work-RAM variants write bytes; the video-RAM variants
 * write halfwords (the destination must be halfword-aligned), so LZ77 data for
 * video RAM must not refer back by a distance of 1, and its decoded size should be
 * even. Leave room for the decoded size rounded up to a multiple of 4: the BIOS may
 * pad run-length output to whole words. Public functions take the destination
 * first; the table entries and the BIOS take the source first. */
void kiv_SwiLZ77UnCompWram(void *pDst, const void *pSrc);
void kiv_SwiLZ77UnCompVram(void *pDst, const void *pSrc);
void kiv_SwiRLUnCompWram(void *pDst, const void *pSrc);
void kiv_SwiRLUnCompVram(void *pDst, const void *pSrc);

/* A decompression call: source, then destination. */
typedef void (*PDecompressFunc)(const void *pSrc, void *pDst);

/* Compression types, the indexes of __kivSwiDecompressJumpTable. The caller names
 * the type; the data's header is not compared with it. */
#define KIV_COMPRESSION_NONE 0      /* plain data: nothing is moved */
#define KIV_COMPRESSION_LZ77_VRAM 1
#define KIV_COMPRESSION_LZ77_WRAM 2
#define KIV_COMPRESSION_RL_VRAM 3
#define KIV_COMPRESSION_RL_WRAM 4
#define KIV_COMPRESSION_TYPE_COUNT 5

extern const PDecompressFunc __kivSwiDecompressJumpTable[KIV_COMPRESSION_TYPE_COUNT];

/* Decompresses pSrc into pDst with the table's entry CompressionType (0 to 4).
 * The addresses are not checked here. */
void kiv_SwiUnComp(void *pDst, const void *pSrc, u32 CompressionType);

/* ------------------------------------------------------- interrupts */

/* (kivInt) */

extern const char KIVINT_C[];

/* Interrupt types: the bit numbers of the interrupt enable and request registers. */
#define INT_TYPE_VBL 0
#define INT_TYPE_HBL 1
#define INT_TYPE_VCNT 2
#define INT_TYPE_TIM0 3
#define INT_TYPE_TIM1 4
#define INT_TYPE_TIM2 5
#define INT_TYPE_TIM3 6
#define INT_TYPE_SIO 7
#define INT_TYPE_DMA0 8
#define INT_TYPE_DMA1 9
#define INT_TYPE_DMA2 10
#define INT_TYPE_DMA3 11
#define INT_TYPE_KEY 12
#define INT_TYPE_CART 13

/* How handlers run: the runtime's dispatch serves the lowest pending enabled type
 * first, acknowledges its request, calls its handler in system mode on the main stack
 * with every other interrupt held off, and then sets the type's bit in the BIOS flag
 * word. Further pending types follow, one after the other, in type order. Nested
 * interrupts are not supported: a game that must take, say, horizontal blanks while
 * a long vertical-blank handler runs keeps that handler short and moves the long work
 * into its main loop, after kiv_SwiVBlankIntrWait. A failed check inside a handler
 * reports the handler's calls and, below them, the main loop's calls it interrupted. */

/* Installs Handler for the type in IntrTable and switches the source on: its display
 * status bit (vertical blank, horizontal blank, vertical counter), the master enable
 * and its interrupt enable bit. Timers, serial, DMA and keypad also need their own
 * interrupt bit set by the caller. */
void kiv_IntrStartHandler(u32 InterruptType, void (*Handler)(void));
/* Switches the source off (enable bit, display status bit) and installs its empty
 * handler, which reports a failed check if the interrupt is dispatched anyway.
 * The master enable stays as it is. */
void kiv_IntrStopHandler(u32 InterruptType);
/* Master enable off, then every type stopped. */
void kiv_IntrStopAll(void);
/* Replaces the table entry only; no register changes. */
void kiv_IntrUpdateHandler(u32 InterruptType, void (*Handler)(void));
/* Clears the type's request flag (only its own) and sets its bit in the BIOS
 * interrupt flag word, which the BIOS wait calls wait for. */
void kiv_IntrAcknowledge(u32 InterruptType);
/* The lowest type whose table entry is Handler; 0xFFFF when there is none. */
u16 kiv_IntrGetType(void (*Handler)(void));
/* The type's bit of the interrupt enable register: 1 << InterruptType when set, else 0. */
u16 kiv_IntrIsEnabled(u32 InterruptType);

/* The empty handlers that stopped types get. */
void __kiv_IntrEmptyVBL(void);
void __kiv_IntrEmptyHBL(void);
void __kiv_IntrEmptyVCNT(void);
void __kiv_IntrEmptyTIM0(void);
void __kiv_IntrEmptyTIM1(void);
void __kiv_IntrEmptyTIM2(void);
void __kiv_IntrEmptyTIM3(void);
void __kiv_IntrEmptySIO(void);
void __kiv_IntrEmptyDMA0(void);
void __kiv_IntrEmptyDMA1(void);
void __kiv_IntrEmptyDMA2(void);
void __kiv_IntrEmptyDMA3(void);
void __kiv_IntrEmptyKEY(void);
void __kiv_IntrEmptyCART(void);

/* -------------------------------------------------------------- pad */

/* (kivPad) */

extern const char KIVPAD_C[];

#define KEY_A 0x0001
#define KEY_B 0x0002
#define KEY_SELECT 0x0004
#define KEY_START 0x0008
#define KEY_RIGHT 0x0010
#define KEY_LEFT 0x0020
#define KEY_UP 0x0040
#define KEY_DOWN 0x0080
#define KEY_R 0x0100
#define KEY_L 0x0200
#define KIV_PAD_KEY_COUNT 10

/* The pad state, updated by kiv_PadCapture; per-key arrays are indexed by the key's
 * bit number (A 0 ... L 9). All counts are counts of captures. */
typedef struct PadState {
    u16 Pressed;                             /* mode 1: keys newly held; mode 0: keys newly released;
                                                both: keys with an auto-repeat pulse now */
    u8 RepeatDelay[KIV_PAD_KEY_COUNT];       /* captures after the press before auto-repeat; 0 = off */
    u8 RepeatDelayCount[KIV_PAD_KEY_COUNT];  /* captures since the press (1 at the press), up to 255 */
    u8 RepeatRate[KIV_PAD_KEY_COUNT];        /* captures between pulses, minus one; 0 = off */
    u8 RepeatRateCount[KIV_PAD_KEY_COUNT];   /* captures since the last pulse once the delay passed */
    u16 Held;                                /* complement of the key input register: keys held now
                                                (bits 10-15 set: the register's unused bits read 0) */
    u32 Ticks[KIV_PAD_KEY_COUNT];            /* captures in a row the key has been held; 0 when up */
    u8 Mode;                                 /* 1: Pressed reports presses; 0: releases */
} PadState;

extern PadState __kiv_Pad;
extern u8 kivPadDebugInited;

/* Starts (or restarts) the module: state zeroed, no auto-repeat, mode 1. */
void kiv_PadInit(void);
/* Zeroes the state (mode 1) and ends the module. */
void kiv_PadQuit(void);
/* Samples the keys once and updates the state. */
void kiv_PadCapture(void);
/* The state, for reading: __kiv_Pad. */
const PadState *kiv_PadQuery(void);
/* Mode 1: Pressed reports presses; 0: releases. */
void kiv_PadSetMode(u32 Mode);
/* For each key in Buttons (bits 10-15 ignored): the delay, with its count set to 0. */
void kiv_PadSetRepeatDelay(u16 Buttons, u8 Delay);
/* For each key in Buttons (bits 10-15 ignored): the rate, with its count set to 0. */
void kiv_PadSetRepeatRate(u16 Buttons, u8 Rate);
/* Ticks of one key; Button must be exactly one key's mask. */
u32 kiv_PadGetTicks(u32 Button);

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
