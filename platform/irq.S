/* Interrupt dispatch. The BIOS calls the routine whose address is at 0x03007FFC in
 * IRQ mode (ARM), having saved r0-r3, r12 and lr on the IRQ stack. We acknowledge the
 * pending enabled requests, mark them in the BIOS flag word for the wait calls, and
 * call IntrTable[type] for each, lowest type first, in system mode on the main stack
 * with interrupts still masked: a handler may run the whole assertion report, which
 * needs far more stack than the IRQ stack has. */
#define REG_IE_IF   0x04000200
#define BIOS_IFLAGS 0x03007FF8

    .section .iwram.irq, "ax", %progbits
    .arm
    .align 2
    .global __kiv_IrqDispatch
    .type __kiv_IrqDispatch, %function
__kiv_IrqDispatch:
    mov     r3, #0x04000000
    add     r3, r3, #0x200
    ldr     r2, [r3]                    /* IE | IF << 16 */
    and     r1, r2, r2, lsr #16         /* pending and enabled */
    strh    r1, [r3, #2]                /* writing 1 clears the request */
    ldr     r2, =BIOS_IFLAGS
    ldrh    r0, [r2]
    orr     r0, r0, r1
    strh    r0, [r2]

    mrs     r0, cpsr
    orr     r0, r0, #0x1F               /* system mode; I stays set */
    msr     cpsr_c, r0
    mov     r2, sp
    bic     sp, sp, #7                  /* handlers get an 8-byte aligned stack */
    stmfd   sp!, {r2, r4, r5, r6, r7, lr}

    /* Lowest pending type first, found by a table of the lowest set bit of a byte,
     * so that every type has the same latency (no scan past the lower types). */
    mov     r4, r1
    ldr     r5, =IntrTable
    ldr     r7, =__kiv_IrqLowestBit
    mov     r6, #1
1:  ands    r0, r4, #0xFF
    ldrneb  r0, [r7, r0]
    moveq   r0, r4, lsr #8
    ldreqb  r0, [r7, r0]
    addeq   r0, r0, #8
    bic     r4, r4, r6, lsl r0
    ldr     r12, [r5, r0, lsl #2]
    cmp     r12, #0
    movne   lr, pc
    bxne    r12
    cmp     r4, #0
    bne     1b

    ldmfd   sp!, {r2, r4, r5, r6, r7, lr}
    mov     sp, r2
    mrs     r0, cpsr
    bic     r0, r0, #0x1F
    orr     r0, r0, #0x12               /* back to IRQ mode for the BIOS's return */
    msr     cpsr_c, r0
    bx      lr
    .pool
    .size __kiv_IrqDispatch, .-__kiv_IrqDispatch

    .section .iwram_data.irq, "aw", %progbits
    .align 2
    .global IntrTable
    .type IntrTable, %object
IntrTable:
    .fill   14, 4, 0
    .size IntrTable, .-IntrTable
