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
 * not be 0: it is not tested, and the BIOS's answer to it is undefined. */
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
extern u32 __kiv_ObjAllocPrevMatch;  /* where the next search for a run starts: 2048 - 2 * tile */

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
 * are free, OAM is cleared. */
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
 * started. Call it in the vertical blank: it does all its work at once. */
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
void kiv_ObjSetHFlip(u8 Handle, u32 Value);
void kiv_ObjSetVFlip(u8 Handle, u32 Value);
void kiv_ObjSetHVFlip(u8 Handle, u32 HFlip, u32 VFlip);
void kiv_ObjSetMosaic(u8 Handle, u32 Value);            /* TRUE or FALSE, unchecked */
/* Rotation/scaling on or off; off also drops the selected group and both flips. */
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
    u16 *pRamTileList;      /* free RAM tiles from RamTileListPos on */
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
 * every entry placed. No tile is loaded. */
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

#define MAP_FLAGS_SCROLLLEFT 0x0020
#define MAP_FLAGS_SCROLLRIGHT 0x0040
#define MAP_FLAGS_SCROLLUP 0x0080
#define MAP_FLAGS_SCROLLDOWN 0x0100
#define MAP_FLAGS_TRANSMITONSCROLL 0x0200
#define MAP_FLAGS_ROTATION 0x0400
#define MAP_FLAGS_DTR 0x0800
#define MAP_FLAGS_NOTRANSMIT 0x1000
#define MAP_FLAGS_VISIBLEAREA 0x2000
#define MAP_FLAGS_CUSTOMDRAWER 0x4000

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
 * and its elements are ROM tile numbers. */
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
 * pixel X changed (or a full redraw across X), bit 1 the same for Y. */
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
 * clipped: the text must fit the hardware map. Unused is ignored. */
void kiv_BgTextPrint(u32 BgNo, u32 X, u32 Y, u32 Unused, const char *pText);
/* Formats into a buffer of KIV_BGTEXT_PRINTF_BUFFER bytes and prints; longer text
 * is cut to 127 characters. */
void kiv_BgTextPrintF(u32 BgNo, u32 X, u32 Y, u32 Unused, const char *pFormat, ...)
    __attribute__((format(printf, 5, 6)));
/* Fills the whole hardware map with pCharLUT[Char & 0xFF] itself. */
void kiv_BgTextClear(u32 BgNo, u32 Char);
void __kiv_BgTextPrintChar(u32 BgNo, u32 X, u32 Y, u32 Code);
void __kiv_BgTextPrintCharDTR(u32 BgNo, u32 X, u32 Y, u32 Code);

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
