@ Busy loops of a known length for the profile test: count iterations of a
@ subtract and a branch, one in cartridge ROM as Thumb code, one in internal RAM
@ as ARM code.
    .syntax unified

    .text
    .thumb
    .align 1
    .global SpinInRom
    .type SpinInRom, %function
    .thumb_func
SpinInRom:
1:  subs r0, #1
    bne 1b
    bx lr
    .size SpinInRom, . - SpinInRom

    .section .iwram, "ax", %progbits
    .arm
    .align 2
    .global SpinInIwram
    .type SpinInIwram, %function
SpinInIwram:
1:  subs r0, r0, #1
    bne 1b
    bx lr
    .size SpinInIwram, . - SpinInIwram
