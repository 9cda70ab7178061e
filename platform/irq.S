/* Interrupt dispatch. The BIOS calls the routine whose address is in its vector
 * word, in IRQ mode (ARM), having saved r0-r3, r12 and lr on the IRQ stack.
 *
 * Each entry serves the lowest pending enabled type: it acknowledges that type's
 * request alone, calls IntrTable[type] in system mode on the main stack with
 * interrupts still masked (a handler may run the whole assertion report, which
 * needs far more stack than the IRQ stack has), then marks the type in the BIOS
 * flag word for the wait calls. Further pending types raise the interrupt again as
 * soon as the BIOS returns, so they are served in type order, one entry each.
 *
 * The console's interrupt line reaches the processor a few cycles late: code that
 * clears an enable or request bit just as its source fires can bring us here with
 * nothing enabled pending. Such an entry returns at once and touches nothing.
 *
 * The lowest pending type comes from a table of the lowest set bit of a byte, so
 * that every type has the same latency. The tables sit right behind the code and
 * are addressed from the program counter, without literal loads. */
#include "kiv_hw.h"

    .section .iwram.irq, "awx", %progbits
    .arm
    .align 2
    .global __kiv_IrqDispatch
    .type __kiv_IrqDispatch, %function
__kiv_IrqDispatch:
    mov     r3, #KIV_MEM_IO
    ldr     r2, [r3, #KIV_OFS_IE]!      /* IE | IF << 16; r3 = &IE */
    ands    r1, r2, r2, lsr #16         /* pending and enabled */
    bxeq    lr                          /* nothing: a late line, not a request */

    adr     r12, __kiv_IrqLowestBit
    ands    r0, r1, #0xFF
    ldrneb  r0, [r12, r0]
    ldreqb  r0, [r12, r1, lsr #8]
    addeq   r0, r0, #8                  /* r0 = the lowest pending type */
    rsb     r2, r1, #0
    and     r2, r1, r2                  /* r2 = its bit alone */
    strh    r2, [r3, #KIV_OFS_IF - KIV_OFS_IE]  /* acknowledge it: 1 clears, 0 leaves */
    adr     r12, IntrTable
    ldr     r1, [r12, r0, lsl #2]

    msr     cpsr_c, #(KIV_CPSR_IRQ_OFF | KIV_CPSR_MODE_SYS)
    mov     r0, sp
    bic     sp, sp, #7                  /* handlers get an 8-byte aligned stack */
    stmfd   sp!, {r0, r2, lr}
    cmp     r1, #0
    movne   lr, pc
    bxne    r1
    ldmfd   sp!, {r0, r2, lr}
    mov     sp, r0

    /* The BIOS flag word keeps the bits it has: OR ours in. */
    mov     r3, #KIV_MEM_IO
    ldrh    r1, [r3, #KIV_BIOS_IRQ_FLAGS_MIRROR - KIV_MEM_IO]
    orr     r1, r1, r2
    strh    r1, [r3, #KIV_BIOS_IRQ_FLAGS_MIRROR - KIV_MEM_IO]
    msr     cpsr_c, #(KIV_CPSR_IRQ_OFF | KIV_CPSR_MODE_IRQ)  /* back for the BIOS's return */
    bx      lr
    .size __kiv_IrqDispatch, .-__kiv_IrqDispatch

    .align 2
    .global IntrTable
    .type IntrTable, %object
IntrTable:
    .fill   14, 4, 0
    .size IntrTable, .-IntrTable

/* Index of the lowest set bit of each byte value (0 for 0, which is never looked up). */
    .type __kiv_IrqLowestBit, %object
__kiv_IrqLowestBit:
    .byte   0
    .irp n, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63,64,65,66,67,68,69,70,71,72,73,74,75,76,77,78,79,80,81,82,83,84,85,86,87,88,89,90,91,92,93,94,95,96,97,98,99,100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120,121,122,123,124,125,126,127,128,129,130,131,132,133,134,135,136,137,138,139,140,141,142,143,144,145,146,147,148,149,150,151,152,153,154,155,156,157,158,159,160,161,162,163,164,165,166,167,168,169,170,171,172,173,174,175,176,177,178,179,180,181,182,183,184,185,186,187,188,189,190,191,192,193,194,195,196,197,198,199,200,201,202,203,204,205,206,207,208,209,210,211,212,213,214,215,216,217,218,219,220,221,222,223,224,225,226,227,228,229,230,231,232,233,234,235,236,237,238,239,240,241,242,243,244,245,246,247,248,249,250,251,252,253,254,255
    /* the assembler's comparisons give -1 for true */
    .byte   -(((\n & 1) == 0) + ((\n & 3) == 0) + ((\n & 7) == 0) + ((\n & 15) == 0) + ((\n & 31) == 0) + ((\n & 63) == 0) + ((\n & 127) == 0))
    .endr
    .size __kiv_IrqLowestBit, .-__kiv_IrqLowestBit
