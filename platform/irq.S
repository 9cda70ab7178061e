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

/* Index of the lowest set bit of each byte value (0 for 0, which is never looked
 * up): the number of trailing zero bits, counted by testing the low 1, 2, ... 7 bits.
 * The assembler's comparisons give -1 for true. */
    .type __kiv_IrqLowestBit, %object
__kiv_IrqLowestBit:
    .byte   0
    .set    value, 1
    .rept   255
    .byte   -(((value & 1) == 0) + ((value & 3) == 0) + ((value & 7) == 0) + ((value & 15) == 0) + \
              ((value & 31) == 0) + ((value & 63) == 0) + ((value & 127) == 0))
    .set    value, value + 1
    .endr
    .size __kiv_IrqLowestBit, .-__kiv_IrqLowestBit
