/* The hardware header from C99, beside kiv.h and a game's own register names. */
#include "kiv.h"

#ifdef KIV_HW_H
#error "kiv.h must leave the register header to the game"
#endif

/* Names a game's own register header typically defines. */
#define REG_DISPCNT (*(volatile u16 *)0x04000000)
#define REG_IE (*(volatile u16 *)0x04000200)
#define RGB15(r, g, b) ((r) | ((g) << 5) | ((b) << 10))
#define IWRAM_CODE __attribute__((section(".iwram")))

#include "kiv_hw.h"

KIV_IWRAM_CODE KIV_ARM_CODE u32 TestHwIwramTwice(u32 x) { return 2 * x; }
KIV_IWRAM_DATA u32 gTestHwIwramData = 0x11111111u;
KIV_IWRAM_BSS u32 gTestHwIwramBss;
KIV_EWRAM_DATA u32 gTestHwEwramData = 0x22222222u;
KIV_EWRAM_BSS u32 gTestHwEwramBss;

u16 TestHwColour(u32 r, u32 g, u32 b) { return (u16)KIV_RGB15(r, g, b); }

/* The library's register and the game's name for it are the same register. */
u32 TestHwSameRegister(void) { return &KIV_REG_DISPCNT == &REG_DISPCNT && &KIV_REG_IE == &REG_IE; }
