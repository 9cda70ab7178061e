/* Leaving an interrupt that never returned: a report taken out of a handler by
 * longjmp skips the dispatch's way back, so the CPU stays in system mode with IRQs
 * masked, and the BIOS's six saved registers stay on the IRQ stack. */
    .text
    .arm
    .align 2

/* u32 TestIrqStackPointer(void): the IRQ mode's stack pointer. */
    .global TestIrqStackPointer
    .type TestIrqStackPointer, %function
TestIrqStackPointer:
    mrs     r1, cpsr
    bic     r2, r1, #0x1F
    orr     r2, r2, #0x92               /* IRQ mode, IRQs masked */
    msr     cpsr_c, r2
    mov     r0, sp
    msr     cpsr_c, r1
    bx      lr
    .size TestIrqStackPointer, .-TestIrqStackPointer

/* void TestLeaveAbandonedIrq(u32 irqStack): sets the IRQ stack back to irqStack and
 * returns in system mode with IRQs unmasked. */
    .global TestLeaveAbandonedIrq
    .type TestLeaveAbandonedIrq, %function
TestLeaveAbandonedIrq:
    mrs     r1, cpsr
    bic     r1, r1, #0x9F               /* mode and I bits; F stays as it is */
    orr     r2, r1, #0x92               /* IRQ mode, IRQs masked */
    msr     cpsr_c, r2
    mov     sp, r0
    orr     r2, r1, #0x1F               /* system mode, IRQs on */
    msr     cpsr_c, r2
    bx      lr
    .size TestLeaveAbandonedIrq, .-TestLeaveAbandonedIrq

/* u32 TestCpsr(void) */
    .global TestCpsr
    .type TestCpsr, %function
TestCpsr:
    mrs     r0, cpsr
    bx      lr
    .size TestCpsr, .-TestCpsr

/* void TestEnterDispatch(void): calls the runtime's interrupt dispatch as the BIOS
 * does, in IRQ mode with IRQs masked, whatever is pending, and returns in the mode
 * it was called in. */
    .global TestEnterDispatch
    .type TestEnterDispatch, %function
TestEnterDispatch:
    stmfd   sp!, {r4, lr}
    mrs     r4, cpsr
    bic     r1, r4, #0x1F
    orr     r1, r1, #0x92               /* IRQ mode, IRQs masked */
    msr     cpsr_c, r1
    ldr     r0, =__kiv_IrqDispatch
    mov     lr, pc
    bx      r0
    msr     cpsr_c, r4
    ldmfd   sp!, {r4, lr}
    bx      lr
    .size TestEnterDispatch, .-TestEnterDispatch
    .pool
