/*
 * kiv: a library for Game Boy Advance games.
 *
 * One public header for C (C99) and C++. Every public function checks its
 * arguments; a failed check stops the program with a report (kiv_DebugAssert),
 * so misuse is never answered by a return code. That is the debug variant of the
 * library, the default; the release variant (libkiv-release.a) makes no checks.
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
/* The ten keys together. PadState.Held has bits 10-15 set as well, so test it
 * through this mask: (pad->Held & KEY_ALL) is non-zero while any key is held. */
#define KEY_ALL 0x03FF

/* The pad state, updated by kiv_PadCapture; per-key arrays are indexed by the key's
 * bit number (A 0 ... L 9). All counts are counts of captures. */
typedef struct PadState {
    u16 Pressed;                             /* mode 1: keys newly held; mode 0: keys newly released;
                                                both: keys with an auto-repeat pulse now */
    u8 RepeatDelay[KIV_PAD_KEY_COUNT];       /* captures after the press before auto-repeat; 0 = off */
    u8 RepeatDelayCount[KIV_PAD_KEY_COUNT];  /* captures since the press (1 at the press), up to 255 */
    u8 RepeatRate[KIV_PAD_KEY_COUNT];        /* captures between pulses, minus one; 0 = off */
    u8 RepeatRateCount[KIV_PAD_KEY_COUNT];   /* captures since the last pulse once the delay passed */
    u16 Held;                                /* complement of the key input register: keys held now,
                                                and bits 10-15 always set (the register's unused bits
                                                read 0): test Held & KEY_ALL, never Held alone */
    u32 Ticks[KIV_PAD_KEY_COUNT];            /* captures in a row the key has been held; 0 when up */
    u8 Mode;                                 /* 1: Pressed reports presses; 0: releases */
} PadState;

extern PadState __kiv_Pad;
extern u8 kivPadDebugInited;

/* Starts (or restarts) the module: state zeroed, no auto-repeat, mode 1. */
void kiv_PadInit(void);
/* Zeroes the state (mode 1) and ends the module. */
void kiv_PadQuit(void);
/* Samples the keys once and updates the state. A capture that reads the key
 * register as the previous one left it, with no key held and nothing reported,
 * writes nothing: the state is already what it would write. The state must
 * therefore be written by the pad functions only (it is the game's to read). */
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

/* ---------------------------------------------------------- objects */

/* (kivObj, kivObj.text.iwram) */

extern const char KIVOBJ_C[];

/* Bytes of the buffer kiv_ObjInit carves its tables from: 128 records of 16 bytes,
 * the 128-byte free-handle stack, the 2048-byte allocation map of object video RAM,
 * and 16 bytes that the backup image uses. */
#define KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY 4240

/* The first word-aligned address at or above Address + Size. Consecutive calls lay
 * tables out back to back in a module's buffer. */
void *GetNextWordAlignedMemoryAddr(void *Address, u32 Size);

#define KIV_OBJ_COUNT 128
#define KIV_OBJ_NONE 255             /* no object: list ends, empty list */
#define KIV_OBJ_ERR_NOHANDLE 201     /* kiv_ObjCreateEx, kiv_ObjClone: no free handle */
#define KIV_OBJ_ERR_NOVRAM 200       /* kiv_ObjCreateEx: no free run of object video RAM */
#define KIV_OBJ_VRAM_TILES 1024      /* 32-byte tiles of object video RAM */

/* A handle is valid below 128. */
#define HANDLE_ISVALID(Handle) (((Handle) & 0x80) == 0)

/* Flags word of an object record. */
#define OBJ_FLAGS_BLOCKCOUNT_MASK 0x000000FFu  /* tiles in the graphics run, 1 to 128 */
#define OBJ_FLAGS_EXISTS 0x00000100u
#define OBJ_FLAGS_VISIBLE 0x00000200u
#define OBJ_FLAGS_GFXPENDING 0x00000400u      /* graphics source still to be copied */
#define OBJ_FLAGS_CLONE 0x00000800u
#define OBJ_FLAGS_OAMSLOT_SHIFT 16            /* bits 16-23: OAM entry, 255 when none */
#define OBJ_FLAGS_OAMSLOT_MASK 0x00FF0000u
#define OBJ_FLAGS_ROTSCALE 0x01000000u        /* a rotation/scaling group is selected */

/* One object: its three OAM attribute halfwords as the hardware reads them, its
 * place in the z-order list, its flags and the graphics waiting to be copied. */
typedef struct ObjInfo {
    u16 Attr0;         /* Y 0-7, rot/scale 8, double size/disable 9, mode 10-11, mosaic 12,
                          256 colours 13, shape 14-15 */
    u16 Attr1;         /* X 0-8, rot/scale group 9-13 or flips 12-13, size 14-15 */
    u16 Attr2;         /* tile index 0-9, priority 10-11, palette bank 12-15 */
    u8 Next;           /* toward the back; KIV_OBJ_NONE for the back-most */
    u8 Prev;           /* toward the front; KIV_OBJ_NONE for the front-most */
    u32 Flags;         /* OBJ_FLAGS_... */
    const void *pGfx;  /* graphics to copy into the tile run, or NULL */
} ObjInfo;

extern ObjInfo *__kiv_ObjInfo;     /* the 128 records; NULL before kiv_ObjInit */
extern u8 *__kiv_ObjStack;         /* free handles, the top at __kiv_ObjCount - 1 */
extern u16 *__kiv_ObjAllocMap;     /* one entry per tile: run length << 8 | users at a run's first tile */
extern u32 __kiv_ObjCount;         /* free handles, 0 to 128 */
extern u32 __kiv_ObjFirst;         /* front-most handle or 255 */
extern u32 __kiv_ObjLast;          /* back-most handle or 255 */
extern u32 __kiv_ObjAllocPrevMatch;  /* where the next search for a run starts, as the allocation
                                      map's bytes from that tile's entry to its end (2048: tile 0) */

/* Mosaic sizes, each in byte 0 (horizontal) and byte 1 (vertical): the mosaic
 * register cannot be read back, so the object and background halves are kept here
 * and both are written whenever either changes. */
extern u32 __kiv_ObjMosaicSize;
extern u32 __kiv_BgMosaicSize;

/* Width and height in pixels by size * 4 + shape, and graphics size in halfwords by
 * colour mode * 16 + size * 4 + shape (colour mode 1: 256 colours). Shape 3 gives 0. */
extern const u32 KIV_OBJ_SHAPESIZE_TO_WIDTH[16];
extern const u32 KIV_OBJ_SHAPESIZE_TO_HEIGHT[16];
extern const u32 KIV_OBJ_SHAPESIZE_TO_HALFWORD[32];

/* Starts the module on pBuffer (word-aligned, KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY
 * bytes, below ROM; external work RAM is the place): no object exists, 128 handles
 * are free, OAM is cleared.
 * The allocator gives each object one run of consecutive tiles, which is what the
 * display reads with one-dimensional object tile mapping (display control bit 6,
 * KIV_DISPCNT_OBJ_1D in kiv_hw.h). The console starts in two-dimensional mapping
 * and kiv_ObjInit does not change the display control register: set the bit
 * yourself, or objects taller than one tile show the wrong tiles.
 * In the bitmap modes 3 to 5 the display draws object tiles 512 to 1023 only (the
 * tiles below are the bitmap's memory), so there kiv_ObjCreateEx hands out runs from
 * tile 512 on and answers KIV_OBJ_ERR_NOVRAM when none of those is free. The mode
 * counts at the create: set the display mode before creating the objects of a
 * bitmap screen. */
void kiv_ObjInit(void *pBuffer);
/* Deletes every object at once (their graphics stay in video RAM) and clears OAM.
 * With pBuffer NULL only OAM, the list and the free count are reset, not the tables:
 * pass the buffer given to kiv_ObjInit. */
void kiv_ObjReset(void *pBuffer);
/* Clears OAM, empties the list and forgets the buffer; kiv_ObjInit starts over. */
void kiv_ObjQuit(void);
/* Lays the tables out in pBuffer and returns the address just past them
 * (pBuffer + 4224 for a word-aligned buffer). Flag 0 also makes them the module's
 * tables; any other value only computes. */
void *kiv_ObjSetupMemory(void *pBuffer, u32 Flag);
/* Hides all 128 OAM entries and zeroes the rotation/scaling parameters in OAM. */
void kiv_ObjClearOAM(void);
/* The first tile (0 to 1023) of BlockCount (1 to 128) free consecutive tiles of
 * object video RAM; KIV_OBJ_VRAM_TILES or more when no such run is free anywhere.
 * In the bitmap modes (display mode 3 to 5 now) only tiles 512 to 1023 count.
 * Reserves nothing: kiv_ObjCreateEx does. The search starts where the last create
 * or delete left off. */
u32 kiv_ObjAllocVram(u32 BlockCount);

/* Creates an object at the back of the z-order list, shown, with the attributes as
 * given (the tile index of Attr2 is replaced by its own run of object video RAM,
 * sized by shape, size and colour mode) and pGfx, if not NULL, to be copied into
 * that run by the next kiv_ObjTransmit. Returns the handle (the first is 127, then
 * 126, ...; a handle freed last is handed out first), KIV_OBJ_ERR_NOHANDLE (201)
 * when 128 objects exist, KIV_OBJ_ERR_NOVRAM (200) when no run of that length is
 * free (also for shape 3, which is no shape). Nothing changes on an error. pGfx
 * must be halfword-aligned and stay valid until it is uploaded. */
u8 kiv_ObjCreateEx(const void *pGfx, u16 Attr0, u16 Attr1, u16 Attr2);
/* A new object at the back of the list sharing Handle's graphics run and copying
 * all its attributes and flags, at position X (low 9 bits), Y (low 8 bits).
 * KIV_OBJ_ERR_NOHANDLE when no handle is free. */
u8 kiv_ObjClone(u8 Handle, u16 X, u16 Y);
/* Deletes the object; its graphics run is freed with the last object that uses it.
 * A handle that names no object is ignored. */
void kiv_ObjDelete(u8 Handle);

/* Copies the objects to OAM, front-most into entry 0 (drawn on top among equal
 * priorities); records each visible object's OAM entry in its record (255 for
 * hidden ones); hides every other entry; uploads pending graphics with 16-bit DMA
 * and clears their flag; writes the 32 rotation/scaling groups when that module is
 * started. Call it in the vertical blank: it does all its work at once.
 * When nothing but attributes changed since a transmit that changed nothing, it
 * copies the list without looking at each object's flags: change visibility,
 * graphics, the order and the records through the kiv_Obj functions only (reading
 * the records directly is fine). */
void kiv_ObjTransmit(void);

/* TRUE when Handle names an existing object; FALSE for 128 and above, no check. */
u32 kiv_ObjExists(u8 Handle);
/* Front-most and back-most object, KIV_OBJ_NONE when there is none. */
u8 kiv_ObjGetFirst(void);
u8 kiv_ObjGetLast(void);
/* Neighbours toward the back and the front, KIV_OBJ_NONE at the ends. Unchecked:
 * Handle must name an existing object. Walk front to back from kiv_ObjGetFirst. */
u8 kiv_ObjGetNext(u8 Handle);
u8 kiv_ObjGetPrev(u8 Handle);
/* Moves Handle directly behind (toward the back) or before (toward the front)
 * TargetHandle. */
void kiv_ObjSetBehind(u8 Handle, u8 TargetHandle);
void kiv_ObjSetBefore(u8 Handle, u8 TargetHandle);
void kiv_ObjSendToBack(u8 Handle);
void kiv_ObjBringToFront(u8 Handle);
/* Free handles, 0 to 128. */
u32 kiv_ObjGetFreeSlots(void);
/* The OAM entry the last kiv_ObjTransmit gave the object; 255 before that or while
 * it is hidden. */
u8 kiv_ObjGetOamSlot(u8 Handle);
u32 kiv_ObjIsClone(u8 Handle);

/* Attributes. They change the record only; kiv_ObjTransmit shows them. Coordinates
 * wrap as the hardware's do: X modulo 512, Y modulo 256 (X -8 is 504). Flags and
 * switches take TRUE or FALSE. */
void kiv_ObjSetX(u8 Handle, u16 X);
void kiv_ObjSetY(u8 Handle, u16 Y);
void kiv_ObjSetXY(u8 Handle, u16 X, u16 Y);
void kiv_ObjSetPrio(u8 Handle, u32 Prio);               /* 0 (front) to 3 */
void kiv_ObjSetPalette(u8 Handle, u32 PaletteBank);     /* 0 to 15, for 16-colour objects */
void kiv_ObjSetMode(u8 Handle, u32 Mode);               /* 0 normal, 1 semi-transparent, 2 object window */
/* Flips are Attr1 bits 12 and 13, which with rotation/scaling on are the top two
 * bits of the group number: a flip on a rotation/scaling object moves it to another
 * group (5 becomes 13 with HFlip). Flip such an object with its group's matrix
 * (a negative scale) instead. */
void kiv_ObjSetHFlip(u8 Handle, u32 Value);
void kiv_ObjSetVFlip(u8 Handle, u32 Value);
void kiv_ObjSetHVFlip(u8 Handle, u32 HFlip, u32 VFlip);
void kiv_ObjSetMosaic(u8 Handle, u32 Value);            /* TRUE or FALSE, unchecked */
/* Rotation/scaling on or off; off also drops the selected group and both flips.
 * Off leaves Attr0 bit 9 (double size) as it was, and without rotation/scaling the
 * display reads that bit as "not drawn": after kiv_ObjSetDblSize(h, TRUE), call
 * kiv_ObjSetDblSize(h, FALSE) before kiv_ObjSetRotScale(h, FALSE), or the object
 * disappears while kiv_ObjIsVisible still answers TRUE. */
void kiv_ObjSetRotScale(u8 Handle, u32 Value);
/* Uses rotation/scaling group RotNo (0 to 31, a kiv_ObjRotScaleCreate handle);
 * rotation/scaling must be on. */
void kiv_ObjSelectRotScale(u8 Handle, u8 RotNo);
/* Double size on (which turns rotation/scaling on) or off (rotation stays as it
 * is). Without rotation/scaling the same bit hides the object. */
void kiv_ObjSetDblSize(u8 Handle, u32 Value);
void kiv_ObjSetVisible(u8 Handle, u32 Value);
u16 kiv_ObjGetX(u8 Handle);
u8 kiv_ObjGetY(u8 Handle);
u8 kiv_ObjGetPrio(u8 Handle);
u8 kiv_ObjGetPalette(u8 Handle);
u8 kiv_ObjGetMode(u8 Handle);
u8 kiv_ObjGetColorMode(u8 Handle);                      /* 0: 16 colours, 1: 256 colours */
u8 kiv_ObjGetShape(u8 Handle);                          /* 0 square, 1 wide, 2 tall */
u8 kiv_ObjGetSize(u8 Handle);
u32 kiv_ObjGetWidth(u8 Handle);                         /* pixels, double size not counted */
u32 kiv_ObjGetHeight(u8 Handle);
u32 kiv_ObjIsRotScale(u8 Handle);
u32 kiv_ObjIsMosaic(u8 Handle);
u32 kiv_ObjIsHFlip(u8 Handle);
u32 kiv_ObjIsVFlip(u8 Handle);
u32 kiv_ObjIsVisible(u8 Handle);
/* The selected rotation/scaling group, 255 when none is selected. */
u8 kiv_ObjGetRotScale(u8 Handle);
/* Attribute halfword Index (0 to 2) of the record. Unchecked: Handle must name an
 * existing object. */
u16 kiv_ObjGetAttribute(u8 Handle, u32 Index);
/* Visibility of every object in the list. */
void kiv_ObjSetVisibleAll(u32 Show);
void kiv_ObjShowAll(void);
void kiv_ObjHideAll(void);
/* Object mosaic size, 0 to 15 each; writes the whole mosaic register with the
 * background half kept by kiv_BgSetMosaicSize. Needs no kiv_ObjInit. */
void kiv_ObjSetMosaicSize(u32 HSize, u32 VSize);

/* Graphics. kiv_ObjUpdateGfx marks pSrc (halfword-aligned, valid until then) for
 * upload by the next kiv_ObjTransmit: block count * 32 bytes into the object's run,
 * which its clones share. kiv_ObjUpdateGfxUnComp decompresses into the run at once
 * through __kivSwiDecompressJumpTable[CompressionType]; a pending upload still
 * happens after it. */
void kiv_ObjUpdateGfx(u8 Handle, const void *pSrc);
void kiv_ObjUpdateGfxUnComp(u8 Handle, const void *pSrc, u32 CompressionType);
/* First tile of the object's run (32-byte units from 0x06010000). */
u16 kiv_ObjGetGfxSlot(u8 Handle);
/* Size of the object's graphics in halfwords. */
u32 kiv_ObjGetSizeU16(u8 Handle);

/* Saves the whole module state (records, free handles, allocation map, list ends)
 * into pDest, a word-aligned buffer of KIV_SUBSYSTEM_OBJ_REQUIREDMEMORY bytes below
 * ROM; Flags must be 0. Video RAM, OAM and the rotation/scaling groups are not
 * saved, and the image holds graphics addresses: it means something only to the
 * program that made it. */
void kiv_ObjBackup(void *pDest, u32 Flags);
/* Replaces the state with an image that kiv_ObjBackup wrote (it may lie in ROM).
 * Flags bit 0: every restored object with a graphics source is uploaded again by
 * the next kiv_ObjTransmit. */
void kiv_ObjRestore(const void *pSource, u32 Flags);

/* ------------------------------------------ object rotation/scaling */

/* (kivObjRotScale) */

extern const char KIVOBJROTSCALE_C[];

/* The hardware's rotation/scaling parameter groups; a slot handle is the group
 * number, valid below OBJ_ROTSCALE_COUNT. */
#define OBJ_ROTSCALE_COUNT 32

/* Bytes of the buffer kiv_ObjRotScaleInit carves its tables from, and of a backup
 * image: 32 reference counts (one byte each, 0 = free), the 32-byte free-slot
 * stack, the 32 groups (8 bytes each) and 16 bytes of which the backup image uses
 * the first for the free-slot count. */
#define KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY 336

/* Sine and cosine of KIV_SINCOS_COUNT angles spread evenly over a full turn:
 * entry a is sin (cos) of a * 360 / KIV_SINCOS_COUNT degrees, counter-clockwise,
 * in 8.8 fixed point (256 = 1.0), rounded to nearest and exact at the quarter
 * turns (0, 256, 0, -256). The count is a power of two, so an angle wraps into
 * range with Angle & KIV_SINCOS_MASK; the tables themselves take only 0 to
 * KIV_SINCOS_COUNT - 1. */
#define KIV_SINCOS_COUNT 512
#define KIV_SINCOS_MASK (KIV_SINCOS_COUNT - 1)
extern const s32 SIN_SFP32[KIV_SINCOS_COUNT];
extern const s32 COS_SFP32[KIV_SINCOS_COUNT];

/* One parameter group as the hardware reads it: 8.8 fixed point (256 = 1.0).
 * The object copy to OAM puts group n into the fourth halfword (bytes 6-7) of
 * OAM entries 4n, 4n + 1, 4n + 2 and 4n + 3: pa, pb, pc, pd in that order. */
typedef struct ObjRotScaleGroup {
    s16 pa, pb, pc, pd;
} ObjRotScaleGroup;

/* The tables, in the caller's buffer; NULL before kiv_ObjRotScaleInit and after
 * kiv_ObjRotScaleQuit (the stack address stays). */
extern u8 *__kiv_ObjRotScaleRefCnt;                     /* users of each slot; 0 = free */
extern u8 *__kiv_ObjRotScaleStack;                      /* free handles from entry 32 - StackIndex to 31 */
extern ObjRotScaleGroup *__kivObjRotScaleAttributes;   /* the 32 groups, group n at index n */
extern u8 __kiv_ObjRotScaleStackIndex;                  /* free slots, 0 to 32 */

/* Starts the module on pBuffer (word-aligned, below MEM_ROM0, at least
 * KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY bytes) and frees every slot. No other
 * function of the module may be called before it. The groups' contents are left
 * as the buffer held them. */
void kiv_ObjRotScaleInit(void *pBuffer);
/* Frees every slot: the next creations hand out 0, 1, 2, ... The groups keep
 * their values. */
void kiv_ObjRotScaleReset(void);
/* Frees every slot and forgets the buffer, which the caller owns. */
void kiv_ObjRotScaleQuit(void);
/* Lays the tables out from pBuffer and returns the address just past them
 * (pBuffer + 320 for a word-aligned pBuffer). Flag 0 stores the table addresses;
 * any other value only computes the end. No checks. */
void *kiv_ObjRotScaleSetupMemory(void *pBuffer, u32 Flag);
/* Takes the free slot freed last (or the lowest after a reset) with one user and
 * computes its group as kiv_ObjRotScaleUpdate does. With no free slot the check
 * fails; there is no error value. */
u8 kiv_ObjRotScaleCreate(u32 Angle, s32 ScaleX, s32 ScaleY);
/* One more user of the slot's group; returns Handle. At most 255 users. */
u8 kiv_ObjRotScaleClone(u8 Handle);
/* One user fewer; the slot is free again after its last user's delete. The group
 * keeps its values, so objects that still select it keep their look. */
void kiv_ObjRotScaleDelete(u8 Handle);
/* Recomputes the slot's group for a rotation by Angle (in table steps, taken
 * modulo KIV_SINCOS_COUNT) and the scales (8.8, 256 = 1.0):
 *   pa = ScaleX * cos >> 8    pb = ScaleY * sin >> 8
 *   pc = -sin * ScaleX >> 8   pd = ScaleY * cos >> 8
 * each product formed in 32 bits, shifted arithmetically and stored as its low
 * 16 bits. Larger scales show the object smaller (the hardware maps screen to
 * texture); scales up to 2^23 cannot overflow the product. */
void kiv_ObjRotScaleUpdate(u8 Handle, u32 Angle, s32 ScaleX, s32 ScaleY);
/* Whether the slot has users; FALSE for Handle OBJ_ROTSCALE_COUNT or more. */
u32 kiv_ObjRotScaleExists(u8 Handle);
/* The number of free slots, 0 to 32. */
u8 kiv_ObjRotScaleGetFreeSlots(void);
/* Copies the whole state into pDest (word-aligned, outside ROM,
 * KIV_SUBSYSTEM_OBJROTSCALE_REQUIREDMEMORY bytes): the tables at their buffer
 * offsets, the free-slot count at byte 320. Flags must be 0. */
void kiv_ObjRotScaleBackup(void *pDest, u32 Flags);
/* Makes an image written by kiv_ObjRotScaleBackup the state again (it may lie in
 * ROM); the slots in use, their users and groups, and the order of the next
 * creations are those at the backup. Flags must be 0. */
void kiv_ObjRotScaleRestore(const void *pSource, u32 Flags);

/* ----------------------------------------------- background settings */

/* (kivBg) */

extern const char KIVBG_C[];

/* Each function changes one field of a display register at once, by one read and
 * one write of the register: all other bits keep their values. An interrupt
 * handler that writes the same register between the two loses its change. */

/* Priority (0 to 3, 0 in front) of background BgNo (0 to 3): bits 0-1 of BGxCNT. */
void kiv_BgSetPrio(u32 BgNo, u32 Prio);
/* Mosaic on (1) or off (0) for background BgNo (0 to 3): bit 6 of BGxCNT. */
void kiv_BgSetMosaic(u32 BgNo, u32 Value);
/* The background mosaic block size minus one, each 0 to 15. The mosaic register
 * cannot be read back, so it is written whole from these sizes and the object
 * half in __kiv_ObjMosaicSize; the sizes are kept in __kiv_BgMosaicSize. */
void kiv_BgSetMosaicSize(u32 HSize, u32 VSize);
/* Display mode 0 to 5: bits 0-2 of the display control register. */
void kiv_BgSetMode(u32 Mode);
/* --------------------------------------------------------- palettes */

/* (kivPal) Fade, blend, invert and clear on any run of colour entries (red bits
 * 0-4, green 5-9, blue 10-14; bit 15 is not shown), in palette RAM or in a buffer.
 * Runs are halfword-aligned. */

extern const char KIVPAL_C[];

/* Writes Count entries to pDest, entry i = pSrc[i] mixed toward Color by Weight/32:
 * each channel floor((source * (32 - Weight) + colour * Weight) / 32). Bit 15 is
 * set where both have it, or the source at Weight 0, or Color at Weight 32. So
 * Weight 0 copies, 32 gives Color in every entry. Weights above 32 count as 32.
 * Entries are done in ascending order, each written before the next is read, so
 * pDest may equal pSrc or overlap it. Nothing is checked: the caller passes valid
 * runs. */
void kiv_PalFade(u16 *pDest, const u16 *pSrc, u32 Count, u16 Color, u32 Weight);
/* Complements every bit of Count (at most 256) entries; twice restores them. */
void kiv_PalInvert(u16 *pPaletteMemory, u32 Count);
/* Sets Count entries (1 to 256; 0 stops in the DMA fill's check) to Color. */
void kiv_PalClear(u16 *pPaletteMemory, u32 Count, u16 Color);
/* Writes Count entries to pDest, entry i a mix of pPaletteA[i] and pPaletteB[i]:
 * Weight 0 copies A exactly, 31 copies B exactly, and 1 to 30 take Weight/32 of B,
 * each channel rounded down, bit 15 clear. pDest may equal either palette; the
 * palettes may lie in ROM. */
void kiv_PalBlend(u16 *pDest, const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight, u32 Count);

/* (kivPalBg, kivPalObj) The background palette at 0x05000000 and the object
 * palette at 0x05000200, 256 entries each, read as 16 banks of 16 for 16-colour
 * graphics. The object functions are the same with Obj for Bg. Sources and
 * destinations are halfword-aligned; compressed data as for kiv_SwiUnComp, which
 * writes as much as the data decodes to (it must fit the bank or the half). */

extern const char KIVPALBG_C[];
extern const char KIVPALOBJ_C[];

/* Loads NumColors entries (1 to 256) from entry 0 on. */
void kiv_PalBgLoad(const void *SourceData, u32 NumColors);
/* Loads 16 entries into bank PaletteBank (0 to 15). */
void kiv_PalBgLoad16(const void *SourceData, u32 PaletteBank);
void kiv_PalBgLoad256(const void *SourceData);
/* Compressed data into bank PaletteBank (0 to 15) or from entry 0 on; the pointer
 * is not checked, the compression type by kiv_SwiUnComp. */
void kiv_PalBgLoad16UnComp(const void *SourceData, u32 PaletteBank, u32 CompressionType);
void kiv_PalBgLoad256UnComp(const void *SourceData, u32 CompressionType);
void kiv_PalBgSave16(u16 *pDest, u32 PaletteBank);
void kiv_PalBgSave256(u16 *pDest);
/* Sets entries Index (0 to 255) to Index + Count - 1 (at most 255) to Color;
 * Count 0 stops in the DMA fill's check. */
void kiv_PalBgClear(u32 Index, u32 Count, u16 Color);
/* Clear a bank or the whole half to 0 (black). */
void kiv_PalBgClear16(u32 PaletteBank);
void kiv_PalBgClear256(void);
/* Complements entries Index to Index + Count - 1 (Count 0 changes nothing). */
void kiv_PalBgInvert(u32 Index, u32 Count);
void kiv_PalBgInvert16(u32 PaletteBank);
void kiv_PalBgInvert256(void);
/* kiv_PalBlend into a bank or the whole half; Weight 0 (A) to 31 (B). */
void kiv_PalBgBlend16(const u16 *pPaletteA, const u16 *pPaletteB, u32 PaletteBank, u32 Weight);
void kiv_PalBgBlend256(const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight);

void kiv_PalObjLoad(const void *SourceData, u32 NumColors);
void kiv_PalObjLoad16(const void *SourceData, u32 PaletteBank);
void kiv_PalObjLoad256(const void *SourceData);
void kiv_PalObjLoad16UnComp(const void *SourceData, u32 PaletteBank, u32 CompressionType);
void kiv_PalObjLoad256UnComp(const void *SourceData, u32 CompressionType);
void kiv_PalObjSave16(u16 *pDest, u32 PaletteBank);
void kiv_PalObjSave256(u16 *pDest);
void kiv_PalObjClear(u32 Index, u32 Count, u16 Color);
void kiv_PalObjClear16(u32 PaletteBank);
void kiv_PalObjClear256(void);
void kiv_PalObjInvert(u32 Index, u32 Count);
void kiv_PalObjInvert16(u32 PaletteBank);
void kiv_PalObjInvert256(void);
void kiv_PalObjBlend16(const u16 *pPaletteA, const u16 *pPaletteB, u32 PaletteBank, u32 Weight);
void kiv_PalObjBlend256(const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight);

/* ---------------------------------------------------------- windows */

/* (kivWin) Windows 0 and 1 (rectangles) and 2 (the object window). The six window
 * registers cannot be read back: the module keeps them in __kiv_WinInfo and
 * kiv_WinTransmit writes them out, in the vertical blank. Enabling and disabling a
 * window changes the display control register at once. Layer flags (0 to 63):
 * bits 0-3 backgrounds 0-3, bit 4 objects, bit 5 colour effects. */

extern const char KIVWIN_C[];

#define WIN_FLAGS_BG0 0x01
#define WIN_FLAGS_BG1 0x02
#define WIN_FLAGS_BG2 0x04
#define WIN_FLAGS_BG3 0x08
#define WIN_FLAGS_OBJ 0x10
#define WIN_FLAGS_FX 0x20

/* WIN0H, WIN1H, WIN0V, WIN1V (first << 8 | one past the last), WININ (window 0
 * low byte, window 1 high), WINOUT (outside low byte, object window high). */
extern u16 __kiv_WinInfo[6];
extern const u16 INITIAL_WINDOWINFO[6];

typedef struct WinDebugInfo {
    u32 Created;  /* TRUE between kiv_WinCreate and kiv_WinDelete */
} WinDebugInfo;
extern WinDebugInfo __kiv_WinDebugInfo[3];
#define GetWinDebugInfo(WinNo) (__kiv_WinDebugInfo[(WinNo)])

/* Shadow and registers zeroed, no window created; the display control register is
 * not touched. */
void kiv_WinInit(void);
/* All three windows disabled in the display control register (bits 13, 14 and 15),
 * shadow and registers zeroed. */
void kiv_WinQuit(void);
/* Writes the six registers from the shadow.
 * A window's enable bit (create, delete, show, hide, set visible, quit) changes at
 * once, while its region and flags wait for kiv_WinTransmit. Create, show and hide
 * windows in the vertical blank just before the transmit: otherwise one frame shows
 * the new enable bit with the old registers (after kiv_WinInit, with every register
 * 0, that frame shows the backdrop alone). */
void kiv_WinTransmit(void);
/* Creates and enables window WinNo (0 to 2). Windows 0 and 1: region Left, Top
 * (first column and row inside) to Right, Bottom (first past it), InsideFlags, and
 * the outside flags (shared by both) unless SkipOutsideFlags. Window 2: only
 * OutsideFlags, its own flags; SkipOutsideFlags must be FALSE. */
void kiv_WinCreateEx(u8 WinNo, u8 Left, u8 Top, u8 Right, u8 Bottom, u8 InsideFlags, u8 OutsideFlags,
                     u8 SkipOutsideFlags);
void kiv_WinCreate(u8 WinNo, u8 Left, u8 Top, u8 Right, u8 Bottom, u8 InsideFlags, u8 OutsideFlags);
/* Disables the window and forgets it; its region and flags stay in the shadow. */
void kiv_WinDelete(u8 WinNo);
/* Region of window 0 or 1, created or not. */
void kiv_WinSetRegion(u8 WinNo, u8 Left, u8 Top, u8 Right, u8 Bottom);
void kiv_WinSetInsideFlags(u8 WinNo, u8 InsideFlags);
/* The outside flags, shared by windows 0 and 1 (either number does the same). */
void kiv_WinSetOutsideFlags(u8 WinNo, u8 OutsideFlags);
/* Enable bit of a created window (0 to 2). */
void kiv_WinShow(u8 WinNo);
void kiv_WinHide(u8 WinNo);
void kiv_WinSetVisible(u8 WinNo, u8 Visible);

/* ---------------------------------------------------------- effects */

/* (kivFx) Alpha blending of source layers over target layers, and brightness
 * changes of the source layers. The three effect registers are kept in
 * __kiv_EffectInfo (BLDCNT, BLDALPHA, BLDY, low byte first); kiv_FxTransmit writes
 * them out, in the vertical blank. Layers (0 to 63): bits 0-3 backgrounds 0-3,
 * bit 4 objects, bit 5 the backdrop. Intensities 0 to 16, in sixteenths. */

extern const char KIVFX_C[];

#define FX_LAYER_BG0 0x01
#define FX_LAYER_BG1 0x02
#define FX_LAYER_BG2 0x04
#define FX_LAYER_BG3 0x08
#define FX_LAYER_OBJ 0x10
#define FX_LAYER_BACKDROP 0x20
#define FX_LAYER_ALL 63

#define FX_MODE_NONE 0
#define FX_MODE_ALPHABLEND 1
#define FX_MODE_BRIGHTEN 2
#define FX_MODE_DARKEN 3

extern u8 __kiv_EffectInfo[6];

/* Shadow and registers zeroed: no effect. */
void kiv_FxInit(void);
void kiv_FxReset(void);
void kiv_FxQuit(void);
/* Writes BLDCNT, BLDALPHA and BLDY from the shadow, in this order. */
void kiv_FxTransmit(void);
void kiv_FxSetMode(u32 SourceLayer, u32 TargetLayer, u32 FxMode);
void kiv_FxSetAlphaLevel(u32 SourceIntensity, u32 TargetIntensity);
void kiv_FxSetBrightnessLevel(u32 Intensity);

/* ----------------------------------------------------- bitmap modes */

/* (kivBmp) Display modes 3 (240 x 160, 15-bit colours, one page), 4 (240 x 160,
 * palette indexes, two pages) and 5 (160 x 128, 15-bit colours, two pages). The
 * mode is read from the display control register at every call. In modes 4 and 5
 * the page not shown is the back buffer, which load and clear fill; in mode 3 they
 * fill the screen. Nothing flips by itself. */

extern const char KIVBMP_C[];

#define KIV_BMP_PAGE0 0x06000000u
#define KIV_BMP_PAGE1 0x0600A000u

/* TRUE in modes 3 and 5, FALSE in mode 4. */
u32 kiv_BmpIsHighColor(void);
/* TRUE in modes 4 and 5; never fails. */
u32 kiv_BmpHasBackBuffer(void);
/* The page not shown (by bit 4 of the display control register). */
void *kiv_BmpGetBackBuffer(void);
/* Shows the back buffer (modes 4 and 5). The flip takes effect at once, in the
 * middle of a frame if the display is drawing one: call it in the vertical blank.
 * (In mode 3 there is no back buffer: load and clear write the page on screen.) */
void kiv_BmpFlipBackBuffer(void);
/* Copies one whole page (76800, 38400 or 40960 bytes by mode) from pSrc. Load and
 * clear stop in modes 0 to 2 and in 6 and 7, which are no modes. */
void kiv_BmpLoad(const void *pSrc);
/* Decompresses into the page (kiv_SwiUnComp); the data must fit it. Video RAM
 * takes no byte writes: the work-RAM types (KIV_COMPRESSION_LZ77_WRAM,
 * KIV_COMPRESSION_RL_WRAM) would corrupt the picture, and the debug variant stops
 * on them. The same holds for the palette, object graphics and splash loads. */
void kiv_BmpLoadUnComp(const void *pSrc, u32 CompressionType);
/* Fills the page: Color in modes 3 and 5, its low byte (an index) in mode 4. */
void kiv_BmpClear(u16 Color);
/* ------------------------------------------------------------ tiles */

/* (kivTile) Dynamic tile reloading: a background's tiles come from a large set of
 * ROM tiles; only those that its hardware map names occupy video RAM (the RAM
 * tiles), counted by reference. */

extern const char KIVTILE_C[];

#define TILE_UNUSED 0xFFFF

/* One tile set, shared by the backgrounds that use it. */
typedef struct TileInfo {
    const void *pTileData;  /* the ROM tiles */
    u32 NumTilesRom;
    u16 *pRomToRam;         /* per ROM tile: its RAM tile, or TILE_UNUSED */
    u32 NumTilesRam;
    u16 *pRamTileAux;       /* per RAM tile: the ROM tile it holds while referenced */
    u16 *pRefCount;         /* per RAM tile: references from map entries */
    u16 *pRamTileList;      /* free RAM tiles: a queue, oldest freed taken first */
    u32 RamTileListPos;     /* RAM tiles in use */
    void *pTileSet;         /* the background layer's tile set (HamTileSet) */
    u32 RefCount;           /* backgrounds that use the set; 0: unused */
    u32 VramTileBase;       /* address of RAM tile 0 */
    u32 TileSizeShift;      /* 5 or 6 */
    u32 TileSizeBytes;      /* 32 or 64 */
    u32 TileSizeHalfwords;  /* 16 or 32 */
    u32 TileSizeWords;      /* 8 or 16 */
} TileInfo;

/* One background's use of a tile set. */
typedef struct TileSystemInfo {
    u32 BgNo;            /* 0xFF: unused */
    u32 PalBits;         /* palette number << 12, put into every entry placed */
    TileInfo *pTileInfo;
} TileSystemInfo;

/* Four tile sets, then four background entries. */
#define KIV_SUBSYSTEM_TILE_REQUIREDMEMORY (4 * 60 + 4 * 12)

extern TileInfo *__kiv_TileInfo;
extern TileSystemInfo *__kiv_TileSystemInfo;
extern const TileInfo TILE_UNUSED_TILEINFOITEM;
extern const TileSystemInfo TILE_UNUSED_TILESYSTEMINFOITEM;

/* Starts the module on pBuffer (word-aligned, KIV_SUBSYSTEM_TILE_REQUIREDMEMORY
 * bytes, below ROM). */
void kiv_TileInit(void *pBuffer);
/* Deletes every background's tile set, then forgets the buffer. */
void kiv_TileQuit(void);
/* Gives background BgNo (0..3, with no tile set of this module) a set of NumTilesRam
 * RAM tiles (1..1024) in video RAM, placed by the background layer (HamParam is
 * passed to ham_InitTileSet), whose graphics come from NumTilesRom ROM tiles at
 * pTileData (word-aligned for the fastest loads). pBufferA holds NumTilesRom
 * halfwords, pBufferB 3 * NumTilesRam; both stay the caller's and must live as
 * long as the set. ColMode 0: 16 colours, 1: 256 colours; PalNo (0..15) goes into
 * every entry placed. No tile is loaded.
 * Freed RAM tiles are taken again oldest first: a tile that a scroll frees still
 * shows on screen until the next kiv_MapTransmit, and is not reused before the
 * tiles that were free earlier. A map therefore needs, besides the tiles the game
 * holds otherwise, as many RAM tiles as its band plus the rows and columns one
 * frame's scroll uncovers: (UpdateQuantity.X + 1) x (UpdateQuantity.Y + 1) for
 * steps of up to 8 pixels a frame, 32 x 22 = 704 for the visible area (31 x 21);
 * one more row or column for each further 8 pixels a step. With fewer, a tile
 * still on screen can be given new graphics for a frame. */
void kiv_TileCreate(u32 BgNo, const void *pTileData, u16 NumTilesRom, u16 *pBufferA, u16 NumTilesRam, u16 *pBufferB,
                    u8 ColMode, u8 PalNo, u8 HamParam);
/* The background lets go of its set; the last user releases it. */
void kiv_TileDelete(u32 BgNo);
/* Background BgNo (with no set) uses SourceBgNo's set with its own palette. */
void kiv_TileShare(u32 BgNo, u32 SourceBgNo, u8 PalNo);
/* Loads ROM tile RomTileNo and holds one reference to it until released. */
void kiv_TilePreloadGraphic(u32 BgNo, u32 RomTileNo);
/* Drops one reference to a loaded ROM tile. */
void kiv_TileReleaseGraphic(u32 BgNo, u32 RomTileNo);
u32 kiv_TileIsGraphicLoaded(u32 BgNo, u32 RomTileNo);
/* Copies new graphics (a whole tile) over the RAM tile of a loaded ROM tile. */
void kiv_TileReloadGraphic(u32 BgNo, u32 RomTileNo, const void *pGraphic);
void kiv_TileReloadGraphic16(u32 BgNo, u32 RomTileNo, const void *pGraphic);
void kiv_TileReloadGraphic256(u32 BgNo, u32 RomTileNo, const void *pGraphic);
/* Places one map entry. *pSrcMapEntry is a ROM tile number (all 16 bits) of the
 * background's set. Mode bit 1 (2): drop the reference of the RAM tile that
 * *pMapEntry names (bits 0-9; an entry naming a RAM tile without references drops
 * nothing). Mode bit 0 (1): make the ROM tile loaded, count one reference and
 * write its RAM tile | the background's palette bits to *pMapEntry. Mode 3 keeps
 * the counts balanced; a tile already loaded is never copied again. Stops when
 * the ROM tile lies past the set or when every RAM tile is in use. */
void kiv_TileSetMapTile(u32 BgNo, u16 *pMapEntry, const u16 *pSrcMapEntry, u32 Mode);

/* ------------------------------------------------------------- maps */

/* (kivMap, kivMapScroll, kivMapDrawer) Maps larger than the hardware map, kept in
 * it as a ring buffer around the position. Positions are pixels with 12 fraction
 * bits: a tile is 1 << 15. */

extern const char KIVMAP_C[];
extern const char KIVMAPDRAWER_C[];

#define BG_VIRTUAL 4

#define MAP_FLAGS_SCROLLLEFT 0x0020 /* scrolling toward smaller X is allowed */
#define MAP_FLAGS_SCROLLRIGHT 0x0040 /* scrolling toward larger X is allowed */
#define MAP_FLAGS_SCROLLUP 0x0080 /* scrolling toward smaller Y is allowed */
#define MAP_FLAGS_SCROLLDOWN 0x0100 /* scrolling toward larger Y is allowed */
#define MAP_FLAGS_TRANSMITONSCROLL 0x0200 /* kiv_MapScroll writes the scroll registers itself, kiv_MapTransmit skips the map: set it when you scroll in the vertical blank */
#define MAP_FLAGS_ROTATION 0x0400 /* a rotation map (backgrounds 2 and 3, one-byte entries); wins over MAP_FLAGS_DTR */
#define MAP_FLAGS_DTR 0x0800 /* dynamic tile reloading: entries name ROM tiles of the background's tile set (kiv_TileCreate first); fixed at creation */
#define MAP_FLAGS_NOTRANSMIT 0x1000 /* no function writes the scroll registers: for a map whose position you write yourself (raster effects, say) */
#define MAP_FLAGS_VISIBLEAREA 0x2000 /* keep only the visible 31 x 21 tiles drawn instead of the whole hardware map: less work per scroll, and needed with MAP_FLAGS_DTR so that only visible tiles take RAM tiles */
#define MAP_FLAGS_CUSTOMDRAWER 0x4000 /* keep the drawer functions given in the MapDesc (kiv_MapCreateIndirect) instead of the library's */

#define MAP_BOUND_LEFT 1
#define MAP_BOUND_RIGHT 2
#define MAP_BOUND_TOP 4
#define MAP_BOUND_BOTTOM 8

#define MAP_UPDATE_DRAW 1
#define MAP_UPDATE_RELEASE 2

typedef struct MapPoint {
    s32 X;
    s32 Y;
} MapPoint;

struct MapScrollInfo;

/* One run of hardware map entries for a drawer. */
typedef struct MapDrawerJob {
    const void *pSource;  /* first source element; a column's elements lie Size.X apart */
    u32 Column;           /* hardware column (a row job wraps it with Width) */
    u32 Row;              /* hardware row (a column job wraps it with Height) */
    void *pDest;          /* the hardware map */
    u32 Count;            /* entries in the run */
    u32 Mode;             /* MAP_UPDATE_DRAW | MAP_UPDATE_RELEASE */
    u32 Width;            /* hardware map size in tiles, powers of two */
    u32 Height;
} MapDrawerJob;

typedef void (*PMapDrawerFunc)(struct MapScrollInfo *pMapInfo, const MapDrawerJob *pJob);

typedef struct MapScrollInfo {
    u32 BgNo;              /* 0xFF: unused */
    MapPoint Size;         /* in tiles */
    u32 ScreenSize;        /* hardware screen size code 0..3 */
    const void *pData;     /* Size.Y rows of Size.X elements */
    u32 DataTypeSize;      /* bytes per element */
    MapPoint Position;     /* of the screen's top-left corner */
    u32 Flags;             /* MAP_FLAGS_..., bits 0-1 the screen size code */
    PMapDrawerFunc pColumnFunc;
    PMapDrawerFunc pRowFunc;
    MapPoint UpdateQuantity; /* columns and rows kept drawn from the position on */
    s32 Left, Top, Right, Bottom;
    u32 BoundMask;         /* MAP_BOUND_... in force */
} MapScrollInfo;

/* What kiv_MapCreateIndirect takes: the record without UpdateQuantity. */
typedef struct MapDesc {
    u8 BgNo;
    MapPoint Size;
    u32 ScreenSize;
    const void *pData;
    u8 DataTypeSize;
    MapPoint Position;
    u32 Flags;
    PMapDrawerFunc pColumnFunc;
    PMapDrawerFunc pRowFunc;
    s32 Left, Top, Right, Bottom;
    u32 BoundMask;
} MapDesc;

#define KIV_SUBSYSTEM_MAP_REQUIREDMEMORY (5 * 72)

extern MapScrollInfo *__kiv_MapScrollInfo;
extern const MapScrollInfo __KIV_INITIALMAPSCROLLINFO;
/* Byte offsets of hardware entry (x, y) in a text map W tiles wide:
 * KIV_SETMAPTILE_LUT_X[x] + KIV_SETMAPTILE_LUT_Y[(W & ~63) + y]. */
extern const u16 KIV_SETMAPTILE_LUT_X[64];
extern const u16 KIV_SETMAPTILE_LUT_Y[128];

/* Starts the module on pBuffer (word-aligned, KIV_SUBSYSTEM_MAP_REQUIREDMEMORY
 * bytes, below ROM). */
void kiv_MapInit(void *pBuffer);
void kiv_MapQuit(void);
/* A map of Width x Height elements (the drawers read 2-byte text entries, 1-byte
 * rotation entries) at position (0, 0), bounded by the whole map. A background map
 * gets a map set from the background layer and its band drawn; BG_VIRTUAL has
 * neither. A map with MAP_FLAGS_DTR needs the background's tile set (kiv_TileCreate)
 * and its elements are ROM tile numbers, and enough RAM tiles (kiv_TileCreate).
 * Text map data must be halfword-aligned. With MAP_FLAGS_VISIBLEAREA the band is
 * 31 x 21 tiles, or the whole hardware map where that is smaller (16 x 16 rotation).
 * Creation writes the scroll registers at once, whatever the transmit flags.
 * Flags: MAP_FLAGS_... ORed with the hardware map's screen size code in bits 0-1
 * (text maps 0: 32x32, 1: 64x32, 2: 32x64, 3: 64x64 tiles; rotation maps 0: 16x16
 * up to 3: 128x128). The usual scrolled map takes 0x23E0: the four directions,
 * MAP_FLAGS_TRANSMITONSCROLL and MAP_FLAGS_VISIBLEAREA. */
void kiv_MapCreate(u32 BgNo, u32 Width, u32 Height, const void *pData, u8 DataTypeSize, u32 Flags);
void kiv_MapCreateIndirect(const MapDesc *pDesc);
void kiv_MapDelete(u32 BgNo);
u32 kiv_MapExists(u32 BgNo);
u32 kiv_MapGetFlags(u32 BgNo);
/* MAP_FLAGS_DTR must stay as created. */
void kiv_MapSetFlags(u32 BgNo, u32 Flags);
void kiv_MapSetBounds(u32 BgNo, s32 Left, s32 Top, s32 Right, s32 Bottom, u32 BoundMask);
void kiv_MapGetPosition(u32 BgNo, s32 *pX, s32 *pY);
/* The map tile under position (X, Y), wrapped into the map. */
void kiv_MapConvertPositionToTiles(u32 BgNo, s32 X, s32 Y, s32 *pTileX, s32 *pTileY);
/* The element under screen point (X, Y) in position units. */
const void *kiv_MapGetTilePtrAt(u32 BgNo, s32 X, s32 Y);
void kiv_MapRedraw(u32 BgNo);
void kiv_MapRedrawEx(u32 BgNo, u32 Mode);
/* Chooses the drawers, clears the hardware map (exactly its own bytes) and draws
 * the band. For BG_VIRTUAL only the drawers are chosen; an unused record is left. */
void kiv_MapSetMapDrawerFunctions(u32 BgNo);
/* Writes the positions of the maps without MAP_FLAGS_TRANSMITONSCROLL and
 * MAP_FLAGS_NOTRANSMIT; call it in the vertical blank. */
void kiv_MapTransmit(void);
/* Draws (mode 1), releases (2) or both (3) the band's part of map row Row (any
 * integer: rows and columns outside the map wrap around it). */
void kiv_MapUpdateRow(MapScrollInfo *pMapInfo, s32 Row, u32 Mode);
/* The same for map column Column. */
void kiv_MapUpdateColumn(MapScrollInfo *pMapInfo, s32 Column, u32 Mode);

/* Moves the map within its directions and bounds; bit 0 of the result: the whole
 * pixel X changed (or a full redraw across X), bit 1 the same for Y.
 * A small step draws only what it uncovers and leaves the registers to
 * kiv_MapTransmit (or writes them at once with MAP_FLAGS_TRANSMITONSCROLL). A step
 * of a band or more (a jump) redraws the whole band at once and writes the scroll
 * registers at once whatever the transmit flags, so the frame being drawn may show
 * the new position from some line on: jump in the vertical blank, or behind a
 * blanked screen. */
u32 kiv_MapScroll(u32 BgNo, s32 dX, s32 dY);
void kiv_MapSetPosition(u32 BgNo, s32 X, s32 Y);
/* Scrolls to the edges named by Where (MAP_BOUND_...); an axis not named goes to 0. */
void kiv_MapJumpTo(u32 BgNo, u32 Where);
void kiv_MapScrollByUp(MapScrollInfo *pMapInfo, s32 Length);
void kiv_MapScrollByDown(MapScrollInfo *pMapInfo, s32 Length);
void kiv_MapScrollByLeft(MapScrollInfo *pMapInfo, s32 Length);
void kiv_MapScrollByRight(MapScrollInfo *pMapInfo, s32 Length);

/* Drawer pairs. */
void __kiv_MapDrawerStandardRowFuncImplementation(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob);
void __kiv_MapDrawerStandardColumnFuncImplementation(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob);
void __kiv_MapDrawerTileRowFuncImplementation(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob);
void __kiv_MapDrawerTileColumnFuncImplementation(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob);
void __kiv_MapDrawerRotationRowFunc(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob);
void __kiv_MapDrawerRotationColumnFunc(MapScrollInfo *pMapInfo, const MapDrawerJob *pJob);

/* ---------------------------------------------------- background text */

/* (kivBgText) Text printed with a font given as a map: each character a block of
 * CharW x CharH entries. */

extern const char KIVBGTEXT_C[];

#define BGTEXT_FLAGS_CREATED 1
#define BGTEXT_FLAGS_DTR 2
#define BGTEXT_FLAGS_MAKELUT 4
#define KIV_BGTEXT_PRINTF_BUFFER 128

typedef void (*PBgTextPrintChar)(u32 BgNo, u32 X, u32 Y, u32 Code);

typedef struct BgTextInfo {
    u8 CharW;
    u8 CharH;
    const u16 *pMap;        /* the font: CharW * CharH entries per character */
    u16 *pCharLUT;          /* 256 entries: index in pMap of each code's first entry */
    u32 Flags;
    PBgTextPrintChar pPrintChar;
} BgTextInfo;

#define KIV_SUBSYSTEM_BGTEXT_REQUIREDMEMORY (4 * 20)

extern BgTextInfo *__kiv_pBgTextInfo;
extern u32 __kiv_BgTextCache;

void kiv_BgTextInit(void *pBuffer);
void kiv_BgTextQuit(void);
/* The text system of BgNo (0..3), which needs a tile set (and with BGTEXT_FLAGS_DTR
 * a map set and a tile set of kiv_TileCreate whose ROM tiles the font names: every
 * hardware entry is then set to the space character's first tile). With
 * BGTEXT_FLAGS_MAKELUT, pCharLUT is built from pCharSet, the characters in font
 * order. */
void kiv_BgTextCreate(u32 BgNo, u8 CharW, u8 CharH, const u16 *pMap, const char *pCharSet, u16 *pCharLUT, u32 Flags);
void kiv_BgTextDelete(u32 BgNo);
/* Prints at tile (X, Y); a line feed goes back to X, CharH rows down. Nothing is
 * clipped: the text must fit the hardware map. Unused is ignored. It writes the
 * hardware map (and, with tile reloading, loads tiles) at once: print in the
 * vertical blank. With tile reloading each entry is placed as kiv_TileSetMapTile
 * places it (mode 3); the debug variant calls it for each entry. */
void kiv_BgTextPrint(u32 BgNo, u32 X, u32 Y, u32 Unused, const char *pText);
/* Formats into a buffer of KIV_BGTEXT_PRINTF_BUFFER bytes and prints; longer text
 * is cut to 127 characters. The text is always what vsnprintf makes of the format:
 * %d %i %u %x %X %c %s and %% with the flags '-' and '0', a width and 'l' are
 * formatted by the library itself (a fraction of the C library's time), every
 * other format by vsnprintf. */
void kiv_BgTextPrintF(u32 BgNo, u32 X, u32 Y, u32 Unused, const char *pFormat, ...)
    __attribute__((format(printf, 5, 6)));
/* Fills the whole hardware map with pCharLUT[Char & 0xFF] itself. */
void kiv_BgTextClear(u32 BgNo, u32 Char);
void __kiv_BgTextPrintChar(u32 BgNo, u32 X, u32 Y, u32 Code);
void __kiv_BgTextPrintCharDTR(u32 BgNo, u32 X, u32 Y, u32 Code);

/* ------------------------------------------- assertion screen, splash */

/* (kivAssert) The assertion screen: after the on-assert callback, a failed check
 * takes the console over for good. It stops every interrupt and effect, shows the
 * report in bitmap mode 3 (R: the call stack, innermost call first; L: back) and
 * resets the console when A, B, START and SELECT are held together. The drawing
 * routines are public for tests and measurements; they clip to the 240 x 160 frame
 * buffer, so no text or box, however long, writes outside it. */

/* One glyph of the screen's font: Width (0 to 8) pixels, 5 rows of 8 bytes each,
 * top row first; a byte other than ' ' is a set pixel. Reserved bytes are not read. */
#define KIV_ASSERT_GLYPH_HEIGHT 5
#define KIV_ASSERT_GLYPH_MAX_WIDTH 8
#define KIV_ASSERT_LINE_HEIGHT 7
typedef struct AssertCharInfo {
    u8 Width;
    u8 Reserved;
    char Rows[KIV_ASSERT_GLYPH_HEIGHT][KIV_ASSERT_GLYPH_MAX_WIDTH];
    u8 Reserved2[2];
} AssertCharInfo;

/* The font, one record per character code (provided by the runtime). */
extern const AssertCharInfo __kiv_AssertCharInfos[256];

/* The two pages, drawn whole into the mode-3 frame buffer; the display must be in
 * mode 3. The call-stack page walks the current call-stack trace, not the report. */
void Assert_DisplayMainPage(const AssertInfo *pInfo);
void Assert_DisplayCallStackTracePage(const AssertInfo *pInfo);
/* A box; Height 0 or Width 0 draws nothing. */
void Assert_FillRect(u32 X, u32 Y, u32 Width, u32 Height, u16 Color);
/* One glyph; returns X plus its width. Clear glyph pixels leave the screen as it is. */
u32 Assert_PrintChar(u32 X, u32 Y, u8 Char, u16 Color);
/* A text from (X, Y): TAB advances three space widths, LF starts the next line (7
 * pixels lower) at X, and a character that would come too close to the right edge
 * starts the next line first. Returns the X after the last character. */
u32 Assert_PrintString(u32 X, u32 Y, const char *pText, u16 Color);

/* Called as the screen takes over, before it draws (provided by the runtime). The
 * runtime's version prints the report on the debug output and asks the runner,
 * through its control channel, to end the run with code 134: a test run that hits a
 * failed check nobody catches fails at once instead of waiting on a screen that no
 * one reads. A program that wants the screen shown under the runner (a screen test)
 * defines this function itself. On the console the runtime's version only prints,
 * which goes nowhere, and the screen is shown. */
void __kiv_AssertScreenNotify(const AssertInfo *pInfo);

/* (kivSplash) One mode-4 picture shown as a timed sequence: fade in from
 * FadeInColor, hold, fade out to FadeOutColor, pause, return. Timer 3 and its
 * interrupt are the clock, claimed for the call and released at its end; the time
 * unit is 1/1536 s (timer 3 overflows 256 times a second, 6 units each). The splash
 * sets timer 3 whole (control and reload), whatever the game left in it, and leaves
 * it stopped with its control register 0. Each fade step is written to the palette
 * once, in the vertical blank after the level changed, so no frame shows two
 * levels; a fade ends once its last level is on screen. */

extern const char KIVSPLASH_C[];

#define KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY 1024

/* Keys argument of kiv_Splash: bits 0-9 the keys that count (KEY_A ... KEY_L). */
#define SPLASH_KEYS_MASK 0x03FF
/* Hold the picture, with no time limit, until a key of the mask is newly pressed. */
#define SPLASH_KEYS_WAIT 0x0400
/* A newly pressed key of the mask, at any time, ends the fade-in (the fade-out
 * starts from its weight), the hold and the final pause; the fade-out always runs
 * to its end. A key held when kiv_Splash starts counts as newly pressed. */
#define SPLASH_KEYS_SKIP 0x0800

typedef struct SplashInfoType {
    u8 State;        /* step of the sequence; 7 after a completed call */
    s8 Level;        /* blend weight 0 (picture) .. 31 (fade colour) */
    u32 Ticks;       /* time since the current step began; the timer-3 handler adds 6 */
    u16 *pPaletteA;  /* the picture's palette in the caller buffer */
    u16 *pPaletteB;  /* the fade colour, 256 times, in the caller buffer */
    u8 debugInited;  /* TRUE between kiv_SplashInit and kiv_SplashQuit */
} SplashInfoType;
extern volatile SplashInfoType SplashInfo;

/* pBuffer: KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY bytes of word-aligned RAM (not ROM),
 * kept until kiv_SplashQuit. */
void kiv_SplashInit(void *pBuffer);
void kiv_SplashQuit(void);
/* Needs display mode 4 and the timer-3 interrupt off. pBitmap: the picture for the
 * page (NULL: the page is cleared to the low byte of FadeInColor); pPalette: its 256
 * colours (NULL: no palette, no fades; the background palette keeps FadeInColor).
 * CompressionType (as kiv_SwiUnComp) applies to both. Times in 1/1536 s: FadeStepTime
 * per blend step (0: a step at every wake-up), DisplayTime the hold, EndTime the
 * pause after the fade-out. Keys: SPLASH_KEYS_* above. Afterwards the picture stays
 * shown with the last blend, the pad module is initialised, and timer 3 is stopped
 * with its interrupt disabled and its handler removed. */
void kiv_Splash(const void *pBitmap, const void *pPalette, u16 FadeInColor, u16 FadeOutColor, u32 FadeStepTime,
                u32 DisplayTime, u32 EndTime, u32 CompressionType, u32 Keys);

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
