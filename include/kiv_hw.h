/*
 * kiv_hw.h: the console's registers, bit fields and memory regions by name.
 *
 * The library's own code reaches the hardware through these names. A game includes
 * this header to reach what the library does not wrap (sound, serial, timers, DMA
 * channels 0-2, ...). kiv.h does not include it, and every name here starts with
 * KIV_, so a game that brings its own register header can use that one instead.
 *
 * Usable from C99, C++ and, through the C preprocessor, from assembly (.S files):
 * there only the plain numbers are defined (addresses, offsets, bits), not the
 * register lvalues, which need C.
 *
 * Registers are named KIV_REG_<name>: a volatile lvalue of the register's width,
 * read and written like a variable. Their offsets from KIV_MEM_IO are
 * KIV_OFS_<name>, for code that addresses several registers from one base.
 */
#ifndef KIV_HW_H
#define KIV_HW_H

/* ------------------------------------------------------ memory regions */

#define KIV_MEM_BIOS 0x00000000
#define KIV_MEM_EWRAM 0x02000000      /* external work RAM, 256 KB */
#define KIV_MEM_EWRAM_SIZE 0x40000
#define KIV_MEM_IWRAM 0x03000000      /* internal work RAM, 32 KB */
#define KIV_MEM_IWRAM_SIZE 0x8000
#define KIV_MEM_IO 0x04000000
#define KIV_MEM_PAL 0x05000000        /* palette RAM, 1 KB */
#define KIV_MEM_PAL_SIZE 0x400
#define KIV_MEM_VRAM 0x06000000       /* video RAM, 96 KB */
#define KIV_MEM_VRAM_SIZE 0x18000
#define KIV_MEM_OAM 0x07000000        /* object attribute memory, 1 KB */
#define KIV_MEM_OAM_SIZE 0x400
#define KIV_MEM_ROM 0x08000000        /* cartridge ROM, wait state 0 */
#define KIV_MEM_SRAM 0x0E000000

#define KIV_MEM_BG_PALETTE KIV_MEM_PAL            /* 256 background colours */
#define KIV_MEM_OBJ_PALETTE 0x05000200            /* 256 object colours */
#define KIV_MEM_OBJ_VRAM 0x06010000               /* object tiles in the tile modes */
#define KIV_MEM_OBJ_VRAM_BITMAP 0x06014000        /* object tiles in the bitmap modes */

/* The BIOS's words at the top of internal work RAM. The interrupt flag word is where
 * the BIOS wait calls look for the types that were raised; an interrupt handler ORs
 * its type's bit in. The vector holds the address of the program's interrupt routine. */
#define KIV_BIOS_IRQ_FLAGS 0x03007FF8
#define KIV_BIOS_IRQ_FLAGS_MIRROR 0x03FFFFF8      /* the same word, 8 bytes below KIV_MEM_IO */
#define KIV_BIOS_IRQ_VECTOR 0x03007FFC

/* --------------------------------------------------- register offsets */

/* Display */
#define KIV_OFS_DISPCNT 0x000
#define KIV_OFS_DISPSTAT 0x004
#define KIV_OFS_VCOUNT 0x006
#define KIV_OFS_BG0CNT 0x008            /* BGnCNT at 0x008 + 2n */
#define KIV_OFS_BG0HOFS 0x010           /* BGnHOFS at 0x010 + 4n, BGnVOFS 2 further */
#define KIV_OFS_BG0VOFS 0x012
#define KIV_OFS_BG2PA 0x020             /* BG2 rotation/scaling: PA PB PC PD, X, Y */
#define KIV_OFS_BG2X 0x028
#define KIV_OFS_BG2Y 0x02C
#define KIV_OFS_BG3PA 0x030
#define KIV_OFS_BG3X 0x038
#define KIV_OFS_BG3Y 0x03C
#define KIV_OFS_WIN0H 0x040
#define KIV_OFS_WIN1H 0x042
#define KIV_OFS_WIN0V 0x044
#define KIV_OFS_WIN1V 0x046
#define KIV_OFS_WININ 0x048
#define KIV_OFS_WINOUT 0x04A
#define KIV_OFS_MOSAIC 0x04C
#define KIV_OFS_BLDCNT 0x050
#define KIV_OFS_BLDALPHA 0x052
#define KIV_OFS_BLDY 0x054

/* Sound (the registers that the start-up code needs to stop sound DMA) */
#define KIV_OFS_SOUNDCNT_L 0x080
#define KIV_OFS_SOUNDCNT_H 0x082
#define KIV_OFS_SOUNDCNT_X 0x084
#define KIV_OFS_SOUNDBIAS 0x088
#define KIV_OFS_FIFO_A 0x0A0
#define KIV_OFS_FIFO_B 0x0A4

/* DMA: channel n's source, destination, count and control at 0x0B0 + 12n */
#define KIV_OFS_DMA0SAD 0x0B0
#define KIV_DMA_CHANNEL_STRIDE 12
#define KIV_OFS_DMA_SAD(n) (0x0B0 + 12 * (n))
#define KIV_OFS_DMA_DAD(n) (0x0B4 + 12 * (n))
#define KIV_OFS_DMA_CNT_L(n) (0x0B8 + 12 * (n))   /* count, 16 bits */
#define KIV_OFS_DMA_CNT_H(n) (0x0BA + 12 * (n))   /* control, 16 bits */
#define KIV_OFS_DMA3SAD 0x0D4
#define KIV_OFS_DMA3DAD 0x0D8
#define KIV_OFS_DMA3CNT_L 0x0DC
#define KIV_OFS_DMA3CNT_H 0x0DE
/* Units one transfer moves at most. The count register holds 16 bits (14 on channels
 * 0-2), and 0 stands for the maximum. */
#define KIV_DMA3_MAX_COUNT 0x10000
#define KIV_DMA012_MAX_COUNT 0x4000

/* Timers: counter/reload at 0x100 + 4n, control 2 further */
#define KIV_OFS_TM0CNT_L 0x100
#define KIV_OFS_TM_CNT_L(n) (0x100 + 4 * (n))
#define KIV_OFS_TM_CNT_H(n) (0x102 + 4 * (n))

/* Serial, keys */
#define KIV_OFS_SIOCNT 0x128
#define KIV_OFS_KEYINPUT 0x130
#define KIV_OFS_KEYCNT 0x132
#define KIV_OFS_RCNT 0x134

/* Interrupts, wait states */
#define KIV_OFS_IE 0x200
#define KIV_OFS_IF 0x202
#define KIV_OFS_WAITCNT 0x204
#define KIV_OFS_IME 0x208

/* ----------------------------------------------------------- bit fields */

/* Display control */
#define KIV_DISPCNT_MODE_MASK 0x0007
#define KIV_DISPCNT_MODE(n) (n)          /* 0-2 tile modes, 3-5 bitmap modes */
#define KIV_DISPCNT_PAGE 0x0010          /* bitmap modes 4, 5: show the second page */
#define KIV_DISPCNT_HBLANK_FREE 0x0020   /* objects may be accessed in horizontal blank */
#define KIV_DISPCNT_OBJ_1D 0x0040        /* object tiles mapped one-dimensionally */
#define KIV_DISPCNT_FORCED_BLANK 0x0080
#define KIV_DISPCNT_BG0 0x0100
#define KIV_DISPCNT_BG1 0x0200
#define KIV_DISPCNT_BG2 0x0400
#define KIV_DISPCNT_BG3 0x0800
#define KIV_DISPCNT_BG(n) (0x0100 << (n))
#define KIV_DISPCNT_OBJ 0x1000
#define KIV_DISPCNT_WIN0 0x2000
#define KIV_DISPCNT_WIN1 0x4000
#define KIV_DISPCNT_OBJWIN 0x8000

/* Display status */
#define KIV_DISPSTAT_IN_VBLANK 0x0001
#define KIV_DISPSTAT_IN_HBLANK 0x0002
#define KIV_DISPSTAT_VCOUNT_MATCH 0x0004
#define KIV_DISPSTAT_VBLANK_IRQ 0x0008
#define KIV_DISPSTAT_HBLANK_IRQ 0x0010
#define KIV_DISPSTAT_VCOUNT_IRQ 0x0020
#define KIV_DISPSTAT_IRQ_SHIFT 3         /* the three above are bits 3-5, in type order */
#define KIV_DISPSTAT_VCOUNT_SHIFT 8      /* the line that raises the match, bits 8-15 */

/* Background control */
#define KIV_BGCNT_PRIORITY_MASK 0x0003
#define KIV_BGCNT_CHAR_BASE_SHIFT 2      /* 16 KB blocks */
#define KIV_BGCNT_CHAR_BASE_MASK 0x000C
#define KIV_BGCNT_MOSAIC 0x0040
#define KIV_BGCNT_256_COLOURS 0x0080
#define KIV_BGCNT_SCREEN_BASE_SHIFT 8    /* 2 KB blocks */
#define KIV_BGCNT_SCREEN_BASE_MASK 0x1F00
#define KIV_BGCNT_WRAP 0x2000            /* rotation/scaling backgrounds */
#define KIV_BGCNT_SIZE_SHIFT 14
#define KIV_BGCNT_SIZE_MASK 0xC000

/* Mosaic sizes, each the size minus one */
#define KIV_MOSAIC_BG_H_SHIFT 0
#define KIV_MOSAIC_BG_V_SHIFT 4
#define KIV_MOSAIC_OBJ_H_SHIFT 8
#define KIV_MOSAIC_OBJ_V_SHIFT 12
#define KIV_MOSAIC_BG_MASK 0x00FF
#define KIV_MOSAIC_OBJ_MASK 0xFF00

/* Object attributes: the three halfwords of each OAM entry (the fourth holds one
 * rotation/scaling parameter). */
#define KIV_ATTR0_Y_MASK 0x00FF
#define KIV_ATTR0_ROTSCALE 0x0100
#define KIV_ATTR0_DBLSIZE 0x0200          /* with rotation/scaling: double-size area */
#define KIV_ATTR0_DISABLE 0x0200          /* without: the object is not drawn */
#define KIV_ATTR0_MODE_SHIFT 10
#define KIV_ATTR0_MODE_MASK 0x0C00        /* 0 normal, 1 semi-transparent, 2 object window */
#define KIV_ATTR0_MOSAIC 0x1000
#define KIV_ATTR0_256_COLOURS 0x2000
#define KIV_ATTR0_SHAPE_SHIFT 14          /* 0 square, 1 wide, 2 tall */
#define KIV_ATTR0_SQUARE 0x0000
#define KIV_ATTR0_WIDE 0x4000
#define KIV_ATTR0_TALL 0x8000
#define KIV_ATTR1_X_MASK 0x01FF
#define KIV_ATTR1_ROTSCALE_SHIFT 9        /* parameter group 0-31, with rotation/scaling */
#define KIV_ATTR1_ROTSCALE_MASK 0x3E00
#define KIV_ATTR1_HFLIP 0x1000            /* without rotation/scaling */
#define KIV_ATTR1_VFLIP 0x2000
#define KIV_ATTR1_SIZE_SHIFT 14
#define KIV_ATTR1_SIZE(n) ((n) << 14)
#define KIV_ATTR2_TILE_MASK 0x03FF        /* 32-byte units from the start of object tiles */
#define KIV_ATTR2_PRIORITY_SHIFT 10
#define KIV_ATTR2_PRIORITY_MASK 0x0C00
#define KIV_ATTR2_PALETTE_SHIFT 12
#define KIV_ATTR2_PALETTE_MASK 0xF000

/* Layer bits shared by blending and windows: BG0-3, objects, then the backdrop
 * (blending) or the colour effects (windows) */
#define KIV_LAYER_BG0 0x01
#define KIV_LAYER_BG1 0x02
#define KIV_LAYER_BG2 0x04
#define KIV_LAYER_BG3 0x08
#define KIV_LAYER_OBJ 0x10
#define KIV_LAYER_BACKDROP 0x20
#define KIV_LAYER_FX 0x20

/* Blending */
#define KIV_BLDCNT_FIRST_SHIFT 0         /* first target layers, bits 0-5 */
#define KIV_BLDCNT_SECOND_SHIFT 8        /* second target layers, bits 8-13 */
#define KIV_BLDCNT_EFFECT_MASK 0x00C0
#define KIV_BLDCNT_EFFECT_NONE 0x0000
#define KIV_BLDCNT_EFFECT_ALPHA 0x0040
#define KIV_BLDCNT_EFFECT_BRIGHTEN 0x0080
#define KIV_BLDCNT_EFFECT_DARKEN 0x00C0
#define KIV_BLDALPHA_EVA_SHIFT 0         /* 0-16, sixteenths */
#define KIV_BLDALPHA_EVB_SHIFT 8
#define KIV_BLDY_MASK 0x001F

/* Windows: WININ holds window 0 in bits 0-5 and window 1 in bits 8-13; WINOUT the
 * outside in bits 0-5 and the object window in bits 8-13. WINnH and WINnV hold the
 * left (top) edge in bits 8-15 and the right (bottom) edge, exclusive, in bits 0-7. */
#define KIV_WININ_WIN0_SHIFT 0
#define KIV_WININ_WIN1_SHIFT 8
#define KIV_WINOUT_OUTSIDE_SHIFT 0
#define KIV_WINOUT_OBJWIN_SHIFT 8
#define KIV_WIN_START_SHIFT 8

/* DMA control */
#define KIV_DMA_DEST_INC 0x0000
#define KIV_DMA_DEST_DEC 0x0020
#define KIV_DMA_DEST_FIXED 0x0040
#define KIV_DMA_DEST_RELOAD 0x0060       /* increments, back to the start at each repeat */
#define KIV_DMA_SRC_INC 0x0000
#define KIV_DMA_SRC_DEC 0x0080
#define KIV_DMA_SRC_FIXED 0x0100
#define KIV_DMA_REPEAT 0x0200
#define KIV_DMA_16BIT 0x0000
#define KIV_DMA_32BIT 0x0400
#define KIV_DMA_CART_DRQ 0x0800
#define KIV_DMA_START_NOW 0x0000
#define KIV_DMA_START_VBLANK 0x1000
#define KIV_DMA_START_HBLANK 0x2000
#define KIV_DMA_START_SPECIAL 0x3000     /* sound FIFO (channels 1, 2), video capture (3) */
#define KIV_DMA_IRQ 0x4000
#define KIV_DMA_ENABLE 0x8000

/* Timer control */
#define KIV_TIMER_FREQ_1 0x0000          /* counts every cycle */
#define KIV_TIMER_FREQ_64 0x0001
#define KIV_TIMER_FREQ_256 0x0002
#define KIV_TIMER_FREQ_1024 0x0003
#define KIV_TIMER_CASCADE 0x0004         /* counts the overflows of the timer below */
#define KIV_TIMER_IRQ 0x0040
#define KIV_TIMER_ENABLE 0x0080

/* Keys: KEYINPUT has a key's bit clear while it is held; KEYCNT selects keys in the
 * same bits */
#define KIV_KEY_A 0x0001
#define KIV_KEY_B 0x0002
#define KIV_KEY_SELECT 0x0004
#define KIV_KEY_START 0x0008
#define KIV_KEY_RIGHT 0x0010
#define KIV_KEY_LEFT 0x0020
#define KIV_KEY_UP 0x0040
#define KIV_KEY_DOWN 0x0080
#define KIV_KEY_R 0x0100
#define KIV_KEY_L 0x0200
#define KIV_KEY_MASK 0x03FF
#define KIV_KEYCNT_IRQ 0x4000
#define KIV_KEYCNT_ALL 0x8000            /* raise when all selected keys are held, not any */

/* Interrupt enable, request and BIOS flag bits, in type order */
#define KIV_IRQ_VBLANK 0x0001
#define KIV_IRQ_HBLANK 0x0002
#define KIV_IRQ_VCOUNT 0x0004
#define KIV_IRQ_TIMER0 0x0008
#define KIV_IRQ_TIMER1 0x0010
#define KIV_IRQ_TIMER2 0x0020
#define KIV_IRQ_TIMER3 0x0040
#define KIV_IRQ_SERIAL 0x0080
#define KIV_IRQ_DMA0 0x0100
#define KIV_IRQ_DMA1 0x0200
#define KIV_IRQ_DMA2 0x0400
#define KIV_IRQ_DMA3 0x0800
#define KIV_IRQ_KEYPAD 0x1000
#define KIV_IRQ_CART 0x2000
#define KIV_IRQ_ALL 0x3FFF
#define KIV_IME_ON 0x0001

/* Sound: SOUNDCNT_H routes DMA sound A and B to the speakers and resets their FIFOs;
 * SOUNDCNT_X bit 7 switches the sound circuit on */
#define KIV_SOUNDCNT_H_A_RIGHT 0x0100
#define KIV_SOUNDCNT_H_A_LEFT 0x0200
#define KIV_SOUNDCNT_H_A_TIMER1 0x0400
#define KIV_SOUNDCNT_H_A_RESET 0x0800
#define KIV_SOUNDCNT_H_B_RIGHT 0x1000
#define KIV_SOUNDCNT_H_B_LEFT 0x2000
#define KIV_SOUNDCNT_H_B_TIMER1 0x4000
#define KIV_SOUNDCNT_H_B_RESET 0x8000
#define KIV_SOUNDCNT_X_ENABLE 0x0080

/* Wait-state control: cartridge ROM and SRAM access times */
#define KIV_WAITCNT_SRAM_4 0x0000
#define KIV_WAITCNT_SRAM_3 0x0001
#define KIV_WAITCNT_SRAM_2 0x0002
#define KIV_WAITCNT_SRAM_8 0x0003
#define KIV_WAITCNT_WS0_FIRST_4 0x0000
#define KIV_WAITCNT_WS0_FIRST_3 0x0004
#define KIV_WAITCNT_WS0_FIRST_2 0x0008
#define KIV_WAITCNT_WS0_FIRST_8 0x000C
#define KIV_WAITCNT_WS0_SECOND_2 0x0000
#define KIV_WAITCNT_WS0_SECOND_1 0x0010
#define KIV_WAITCNT_WS2_FIRST_8 0x0300
#define KIV_WAITCNT_PREFETCH 0x4000

/* BIOS calls: the numbers of the software interrupts */
#define KIV_BIOS_SOFT_RESET 0x00
#define KIV_BIOS_REGISTER_RAM_RESET 0x01
#define KIV_BIOS_HALT 0x02
#define KIV_BIOS_STOP 0x03
#define KIV_BIOS_INTR_WAIT 0x04
#define KIV_BIOS_VBLANK_INTR_WAIT 0x05
#define KIV_BIOS_DIV 0x06
#define KIV_BIOS_SQRT 0x08
#define KIV_BIOS_CPU_SET 0x0B
#define KIV_BIOS_CPU_FAST_SET 0x0C
#define KIV_BIOS_LZ77_UNCOMP_WRAM 0x11
#define KIV_BIOS_LZ77_UNCOMP_VRAM 0x12
#define KIV_BIOS_RL_UNCOMP_WRAM 0x14
#define KIV_BIOS_RL_UNCOMP_VRAM 0x15

/* Processor modes, for the start-up and interrupt code */
#define KIV_CPSR_MODE_IRQ 0x12
#define KIV_CPSR_MODE_SYS 0x1F
#define KIV_CPSR_MODE_MASK 0x1F
#define KIV_CPSR_IRQ_OFF 0x80

/* A 15-bit colour from red, green and blue, each 0-31 */
#define KIV_RGB15(r, g, b) (((r) & 31) | (((g) & 31) << 5) | (((b) & 31) << 10))

#ifndef __ASSEMBLER__

#include <stdint.h>

/* -------------------------------------------------------------- registers */

#define KIV_REG16(offset) (*(volatile uint16_t *)(KIV_MEM_IO + (offset)))
#define KIV_REG32(offset) (*(volatile uint32_t *)(KIV_MEM_IO + (offset)))

#define KIV_REG_DISPCNT KIV_REG16(KIV_OFS_DISPCNT)
#define KIV_REG_DISPSTAT KIV_REG16(KIV_OFS_DISPSTAT)
#define KIV_REG_VCOUNT KIV_REG16(KIV_OFS_VCOUNT)
#define KIV_REG_BGCNT(n) KIV_REG16(KIV_OFS_BG0CNT + 2 * (n))
#define KIV_REG_BGHOFS(n) KIV_REG16(KIV_OFS_BG0HOFS + 4 * (n))   /* write only */
#define KIV_REG_BGVOFS(n) KIV_REG16(KIV_OFS_BG0VOFS + 4 * (n))   /* write only */
#define KIV_REG_WIN0H KIV_REG16(KIV_OFS_WIN0H)                    /* write only */
#define KIV_REG_WIN1H KIV_REG16(KIV_OFS_WIN1H)
#define KIV_REG_WIN0V KIV_REG16(KIV_OFS_WIN0V)
#define KIV_REG_WIN1V KIV_REG16(KIV_OFS_WIN1V)
#define KIV_REG_WININ KIV_REG16(KIV_OFS_WININ)
#define KIV_REG_WINOUT KIV_REG16(KIV_OFS_WINOUT)
#define KIV_REG_MOSAIC KIV_REG16(KIV_OFS_MOSAIC)                  /* write only */
#define KIV_REG_BLDCNT KIV_REG16(KIV_OFS_BLDCNT)
#define KIV_REG_BLDALPHA KIV_REG16(KIV_OFS_BLDALPHA)
#define KIV_REG_BLDY KIV_REG16(KIV_OFS_BLDY)                      /* write only */

#define KIV_REG_SOUNDCNT_L KIV_REG16(KIV_OFS_SOUNDCNT_L)
#define KIV_REG_SOUNDCNT_H KIV_REG16(KIV_OFS_SOUNDCNT_H)
#define KIV_REG_SOUNDCNT_X KIV_REG16(KIV_OFS_SOUNDCNT_X)
#define KIV_REG_SOUNDBIAS KIV_REG16(KIV_OFS_SOUNDBIAS)
#define KIV_REG_FIFO_A KIV_REG32(KIV_OFS_FIFO_A)
#define KIV_REG_FIFO_B KIV_REG32(KIV_OFS_FIFO_B)

#define KIV_REG_DMA_SAD(n) KIV_REG32(KIV_OFS_DMA_SAD(n))
#define KIV_REG_DMA_DAD(n) KIV_REG32(KIV_OFS_DMA_DAD(n))
#define KIV_REG_DMA_CNT_L(n) KIV_REG16(KIV_OFS_DMA_CNT_L(n))
#define KIV_REG_DMA_CNT_H(n) KIV_REG16(KIV_OFS_DMA_CNT_H(n))
#define KIV_REG_DMA3SAD KIV_REG32(KIV_OFS_DMA3SAD)
#define KIV_REG_DMA3DAD KIV_REG32(KIV_OFS_DMA3DAD)
#define KIV_REG_DMA3CNT_L KIV_REG16(KIV_OFS_DMA3CNT_L)
#define KIV_REG_DMA3CNT_H KIV_REG16(KIV_OFS_DMA3CNT_H)
#define KIV_REG_DMA3CNT KIV_REG32(KIV_OFS_DMA3CNT_L)   /* count and control in one word */

#define KIV_REG_TM_CNT_L(n) KIV_REG16(KIV_OFS_TM_CNT_L(n))   /* counter; writes set the reload */
#define KIV_REG_TM_CNT_H(n) KIV_REG16(KIV_OFS_TM_CNT_H(n))

#define KIV_REG_SIOCNT KIV_REG16(KIV_OFS_SIOCNT)
#define KIV_REG_RCNT KIV_REG16(KIV_OFS_RCNT)
#define KIV_REG_KEYINPUT KIV_REG16(KIV_OFS_KEYINPUT)
#define KIV_REG_KEYCNT KIV_REG16(KIV_OFS_KEYCNT)

#define KIV_REG_IE KIV_REG16(KIV_OFS_IE)
#define KIV_REG_IF KIV_REG16(KIV_OFS_IF)    /* write 1 to a bit to clear that request */
#define KIV_REG_WAITCNT KIV_REG16(KIV_OFS_WAITCNT)
#define KIV_REG_IME KIV_REG16(KIV_OFS_IME)

/* The BIOS interrupt flag word. The library writes it through its mirror, which the
 * interrupt routine reaches from the I/O base with a small negative offset. */
#define KIV_BIOS_REG_IRQ_FLAGS (*(volatile uint16_t *)KIV_BIOS_IRQ_FLAGS)
#define KIV_BIOS_REG_IRQ_VECTOR (*(volatile uint32_t *)KIV_BIOS_IRQ_VECTOR)

/* --------------------------------------------------------- memory as arrays */

#define KIV_BG_PALETTE ((volatile uint16_t *)KIV_MEM_BG_PALETTE)
#define KIV_OBJ_PALETTE ((volatile uint16_t *)KIV_MEM_OBJ_PALETTE)
#define KIV_VRAM ((volatile uint16_t *)KIV_MEM_VRAM)
#define KIV_OBJ_VRAM ((volatile uint16_t *)KIV_MEM_OBJ_VRAM)
#define KIV_OAM ((volatile uint16_t *)KIV_MEM_OAM)   /* 128 objects of 4 halfwords */
#define KIV_EWRAM ((volatile uint8_t *)KIV_MEM_EWRAM)
#define KIV_IWRAM ((volatile uint8_t *)KIV_MEM_IWRAM)

/* ------------------------------------------------------------- placement */

/* Where a game's own hot code and data go. Code in internal work RAM runs without
 * cartridge wait states; mark it KIV_IWRAM_CODE (it is called through a long call,
 * and is best compiled as ARM: add KIV_ARM_CODE, or build its file with -marm).
 * Initialised data marked KIV_IWRAM_DATA or KIV_EWRAM_DATA is copied there by the
 * start-up code; KIV_IWRAM_BSS and KIV_EWRAM_BSS data are zeroed by it. Plain
 * variables already live in external work RAM; the library's own placement does not
 * change. Internal work RAM is small (32 KB, shared with the stacks): the linker
 * stops a program that leaves too little stack. */
#define KIV_IWRAM_CODE __attribute__((section(".iwram.text"), long_call, noinline))
#define KIV_ARM_CODE __attribute__((target("arm")))
#define KIV_IWRAM_DATA __attribute__((section(".iwram_data")))
#define KIV_IWRAM_BSS __attribute__((section(".iwram_bss")))
#define KIV_EWRAM_DATA __attribute__((section(".ewram_data")))
#define KIV_EWRAM_BSS __attribute__((section(".ewram_bss")))

#endif /* !__ASSEMBLER__ */

#endif /* KIV_HW_H */
