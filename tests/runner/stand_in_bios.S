/* A 16 KB stand-in for a BIOS image, to show that kiv-run --bios runs the BIOS calls
 * through the image it is given: every BIOS call answers r0 = "KIVB" (0x4B495642).
 * Interrupts go to the program's vector as on the console. */
    .section .text, "ax", %progbits
    .arm
    .global _start
_start:
    /* Vectors: forward branches, as the emulator expects of a BIOS image. */
    b       hang                        /* reset: not reached, the runner starts the cartridge */
    b       hang                        /* undefined instruction */
    b       bios_call                   /* software interrupt */
    b       hang                        /* prefetch abort */
    b       hang                        /* data abort */
    b       hang                        /* reserved */
    b       interrupt                   /* IRQ */
    b       hang                        /* FIQ */

hang:
    b       hang

bios_call:
    ldr     r0, =0x4B495642
    movs    pc, lr                      /* back in the caller's state (ARM or Thumb) */

interrupt:
    stmfd   sp!, {r0-r3, r12, lr}
    mov     r0, #0x04000000
    add     lr, pc, #0
    ldr     pc, [r0, #-4]               /* the program's routine, whose address is at 0x03FFFFFC */
    ldmfd   sp!, {r0-r3, r12, lr}
    subs    pc, lr, #4
    .pool
    .fill   16384 - (. - _start), 1, 0
