/* Start-up code: entered from the cartridge header's branch in ARM state. */
#define REG_BASE      0x04000000
#define OFS_WAITCNT   0x204
#define OFS_IME       0x208
/* Cartridge ROM 3/1 wait states (first/sequential) with the prefetch buffer on; SRAM 8. */
#define KIV_WAITCNT   0x4317

    .section .crt0, "ax", %progbits
    .arm
    .align 2
    .global _start
    .type _start, %function
_start:
    mov     r0, #REG_BASE
    str     r0, [r0, #OFS_IME]          /* master interrupt enable off (writes 0 to bit 0) */

    mov     r1, #0xD2                   /* IRQ mode, interrupts masked */
    msr     cpsr_c, r1
    ldr     sp, =__sp_irq
    mov     r1, #0xDF                   /* system mode, interrupts masked */
    msr     cpsr_c, r1
    ldr     sp, =__sp_sys

    ldr     r1, =KIV_WAITCNT
    add     r2, r0, #OFS_WAITCNT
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

    mov     r0, #0x1F                   /* system mode, interrupts unmasked in the CPU */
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
