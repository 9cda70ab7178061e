/* Start-up code: entered from the cartridge header's branch in ARM state, at power-on
 * or after a soft reset. A soft reset restarts the program on a running machine, so
 * before anything else the start-up puts it into a known state: no interrupts, DMA
 * channels and timers stopped, no request pending, sound DMA off. */
#include "kiv_hw.h"

/* Cartridge ROM 3/1 wait states (first/sequential) with the prefetch buffer on; SRAM 8. */
#define KIV_START_WAITCNT (KIV_WAITCNT_SRAM_8 | KIV_WAITCNT_WS0_FIRST_3 | KIV_WAITCNT_WS0_SECOND_1 | \
                           KIV_WAITCNT_WS2_FIRST_8 | KIV_WAITCNT_PREFETCH)

    .section .crt0, "ax", %progbits
    .arm
    .align 2
    .global _start
    .type _start, %function
_start:
    mov     r0, #KIV_MEM_IO
    str     r0, [r0, #KIV_OFS_IME]      /* master interrupt enable off (writes 0 to bit 0) */

    mov     r1, #(KIV_CPSR_IRQ_OFF | KIV_CPSR_MODE_IRQ)
    msr     cpsr_c, r1
    ldr     sp, =__sp_irq
    mov     r1, #(KIV_CPSR_IRQ_OFF | KIV_CPSR_MODE_SYS)
    msr     cpsr_c, r1
    ldr     sp, =__sp_sys

    /* DMA channels 0-3 and timers 0-3 stopped: control halfwords 0. A repeating
     * transfer or a running timer of the previous run would go on writing memory and
     * raising requests. */
    mov     r1, #0
    add     r2, r0, #KIV_OFS_DMA0SAD
    strh    r1, [r2, #KIV_OFS_DMA_CNT_H(0) - KIV_OFS_DMA0SAD]
    strh    r1, [r2, #KIV_OFS_DMA_CNT_H(1) - KIV_OFS_DMA0SAD]
    strh    r1, [r2, #KIV_OFS_DMA_CNT_H(2) - KIV_OFS_DMA0SAD]
    strh    r1, [r2, #KIV_OFS_DMA_CNT_H(3) - KIV_OFS_DMA0SAD]
    add     r2, r0, #KIV_OFS_TM0CNT_L
    strh    r1, [r2, #KIV_OFS_TM_CNT_H(0) - KIV_OFS_TM0CNT_L]
    strh    r1, [r2, #KIV_OFS_TM_CNT_H(1) - KIV_OFS_TM0CNT_L]
    strh    r1, [r2, #KIV_OFS_TM_CNT_H(2) - KIV_OFS_TM0CNT_L]
    strh    r1, [r2, #KIV_OFS_TM_CNT_H(3) - KIV_OFS_TM0CNT_L]
    /* Sound DMA routed nowhere and both FIFOs emptied. */
    ldr     r1, =(KIV_SOUNDCNT_H_A_RESET | KIV_SOUNDCNT_H_B_RESET)
    add     r2, r0, #KIV_OFS_SOUNDCNT_L
    strh    r1, [r2, #KIV_OFS_SOUNDCNT_H - KIV_OFS_SOUNDCNT_L]
    /* No source enabled and no request pending: one word writes IE = 0 and clears IF. */
    ldr     r1, =(KIV_IRQ_ALL << 16)
    str     r1, [r0, #KIV_OFS_IE]

    ldr     r1, =KIV_START_WAITCNT
    add     r2, r0, #KIV_OFS_WAITCNT
    strh    r1, [r2]

    /* .iwram and .data from their load images in ROM */
    ldr     r0, =__iwram_lma
    ldr     r1, =__iwram_start
    ldr     r2, =__iwram_end
    bl      copy_words
    ldr     r0, =__data_lma
    ldr     r1, =__data_start
    ldr     r2, =__data_end
    bl      copy_words

    /* .bss and the internal work RAM .bss */
    mov     r0, #0
    ldr     r1, =__bss_start
    ldr     r2, =__bss_end
    bl      fill_words
    mov     r0, #0
    ldr     r1, =__iwram_bss_start
    ldr     r2, =__iwram_bss_end
    bl      fill_words

    mov     r0, #KIV_CPSR_MODE_SYS      /* system mode, interrupts unmasked in the CPU */
    msr     cpsr_c, r0

    ldr     r0, =__kiv_SystemInit
    mov     lr, pc
    bx      r0
    ldr     r0, =__libc_init_array
    mov     lr, pc
    bx      r0

    mov     r0, #0
    mov     r1, #0
    ldr     r2, =main
    mov     lr, pc
    bx      r2
    ldr     r1, =exit
    bx      r1

/* r0 source, r1 destination, r2 destination end (both word aligned) */
copy_words:
    cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     copy_words
    bx      lr

/* r0 value, r1 destination, r2 destination end */
fill_words:
    cmp     r1, r2
    strlo   r0, [r1], #4
    blo     fill_words
    bx      lr
    .size _start, .-_start

/* The C library runs these around the constructor and destructor arrays. */
    .global _init
    .type _init, %function
_init:
    bx      lr
    .global _fini
    .type _fini, %function
_fini:
    bx      lr

    .pool
