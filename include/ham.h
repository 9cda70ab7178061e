/*
 * ham: the background layer under kiv. It keeps, per background, the tile set
 * (graphics at a character base block) and the map set (the hardware map at a
 * screen base block) and places both in background video RAM (0x06000000 to
 * 0x0600FFFF, 32 screen blocks of 2 KB, 4 character blocks of 16 KB) so that no
 * two sets overlap. kiv's tile, map and text modules read the fields below
 * directly; an application uses the layer to show a background.
 *
 * The state is ready at program start: nothing needs to be initialised. Running
 * out of video RAM, or a set pool that is full, stops the program through
 * kiv_DebugAssert; no set is ever placed over another.
 */
#ifndef HAM_H
#define HAM_H

#include "kiv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A tile set: graphics from tile 0 at 0x06000000 + 0x4000 * CharBase on. */
typedef struct HamTileSet {
    u16 ColMode;    /* 0: 16-colour tiles, otherwise 256-colour tiles */
    u8 CharBase;    /* character base block, 0..3 */
    u8 Param;       /* the placement wish given at creation */
    u16 Blocks;     /* screen blocks (2 KB) the set owns from CharBase * 8 on */
    u16 InUse;
} HamTileSet;

/* A map set: the hardware map at 0x06000000 + 0x800 * ScreenBase. */
typedef struct HamMapSet {
    u8 ScreenBase;  /* screen base block, 0..31 */
    u8 SizeCode;    /* the hardware screen size 0..3 */
    u8 Rotation;    /* 1: a rotation map of one-byte entries; 0: a text map */
    u8 Blocks;      /* screen blocks the map owns */
    u16 Width;      /* hardware map width in tiles */
    u16 Height;     /* hardware map height in tiles */
    u16 InUse;
    u16 Reserved;
} HamMapSet;

/* One background. */
typedef struct HamBg {
    HamMapSet *mi;  /* the map set, NULL when the background has none */
    HamTileSet *ti; /* the tile set, NULL when none */
    u8 rot;         /* 1 while a rotation map is shown on it */
    u8 Reserved[3];
} HamBg;

extern HamBg ham_bg[4];

/* Makes a tile set of SizeInHalfwords halfwords (from 1 to 32768) and returns it.
 * pSrc: graphics copied into the set (halfword-aligned; the debug variant checks
 * it), or NULL or any video RAM address to only
 * reserve the room (its contents are then left as they are). ColMode 0 or 1.
 * Param 0 places the set at the lowest character base block with room; 1..4 asks
 * for character base block Param - 1 exactly. Stops through kiv_DebugAssert when
 * there is no room. The set is not yet given to a background: store it in
 * ham_bg[n].ti (kiv_TileCreate does) or pass it to ham_InitBg's background. */
HamTileSet *ham_InitTileSet(const void *pSrc, u16 SizeInHalfwords, u8 ColMode, u8 Param);
/* Gives the set's video RAM back. NULL is ignored. */
void ham_DeInitTileSet(HamTileSet *pSet);

/* Makes a cleared hardware map: SizeCode 0..3 (text: 32x32, 64x32, 32x64, 64x64;
 * rotation: 16x16, 32x32, 64x64, 128x128 tiles), Rotation 0 or 1. It is placed at
 * the highest screen blocks with room. Stops through kiv_DebugAssert when there is
 * no room. */
HamMapSet *ham_InitMapEmptySet(u8 SizeCode, u8 Rotation);
/* Gives the map's video RAM back. NULL is ignored. */
void ham_DeInitMapSet(HamMapSet *pSet);

/* Writes background BgNo's control register from its tile set and map set
 * (character and screen base, colour mode, screen size, priority 0..3, mosaic 0
 * or 1; a rotation background keeps its wrap-around bit) and switches it on or
 * off in the display control register. The background needs both sets. */
void ham_InitBg(u32 BgNo, u32 Active, u32 Prio, u32 Mosaic);
/* Switches background BgNo on or off in the display control register. */
void ham_SetBgVisible(u32 BgNo, u32 Visible);
/* Sets the display mode (0..5) in the display control register and ends the
 * forced blank that the console may start in. */
void ham_SetBgMode(u32 Mode);

/* Screen blocks in use, bit n for block n: what the sets own now. */
u32 ham_GetUsedScreenBlocks(void);

#ifdef __cplusplus
}
#endif

#endif /* HAM_H */
