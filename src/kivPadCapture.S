/* The entry of every pad capture.
 *
 * Most frames no key is held and none was at the previous capture. Such a capture
 * writes every byte of the state as it already is, so it is skipped: the key
 * register is compared with the value that left the state settled (kivPadSettled,
 * set by the capture proper), and an equal value returns at once. Any other value
 * goes on to the capture proper, ARM code in internal work RAM, entered by a jump
 * so that it returns straight to the caller.
 *
 * Thumb code in ROM with no frame: the whole fast path is two loads of addresses,
 * two loads of values, a compare and the return. Only the release variant has it:
 * the debug variant's kiv_PadCapture makes its check and the same comparison in ARM
 * code beside the capture proper, where the call-stack hooks cost less. */
#include "kiv_hw.h"

    .syntax unified
    .thumb
    .section .text.__kiv_PadCapture, "ax", %progbits
    .align 2

#ifdef KIV_RELEASE
    .global kiv_PadCapture
    .type kiv_PadCapture, %function
    .thumb_func
kiv_PadCapture:
    ldr     r0, .Lkeyinput
    ldrh    r0, [r0]
    ldr     r1, .Lsettled
    ldr     r1, [r1]
    cmp     r0, r1
    bne     .Lchanged
    bx      lr
.Lchanged:                              /* r0: the key register, the argument */
    ldr     r1, .Lcapture
    bx      r1
    .align 2
.Lkeyinput:
    .word   KIV_MEM_IO + KIV_OFS_KEYINPUT
.Lsettled:
    .word   kivPadSettled
.Lcapture:
    .word   __kiv_PadCaptureChanged
    .size kiv_PadCapture, . - kiv_PadCapture
#endif
