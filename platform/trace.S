/* Call-stack trace fed by the compiler's function instrumentation.
 *
 * The hooks run on every entry and exit of every library function, so they are
 * short Thumb routines in ROM: a call from ROM into internal work RAM would need a
 * mode-switching veneer that costs more than the work itself. Their data sits at
 * the very start of internal work RAM (the linker script checks it), an address
 * two instructions build without a literal load.
 *
 * Layout at 0x03000000: the depth (word), then the address of the function entered
 * at each level 1..255. Deeper levels are counted but not recorded, so the depth
 * stays right and no recorded level is ever overwritten by a deeper one. */
#include "kiv_hw.h"
    .section .iwram.trace, "aw", %progbits
    .align 2
    .global __kiv_TraceDepth
    .type __kiv_TraceDepth, %object
__kiv_TraceDepth:
    .word   0
    .global __kiv_TraceEntries
    .type __kiv_TraceEntries, %object
__kiv_TraceEntries:
    .fill   255, 4, 0
    .size __kiv_TraceEntries, .-__kiv_TraceEntries

    .text
    .syntax unified
    .thumb
    .align 2
    .global __cyg_profile_func_enter
    .thumb_func
    .type __cyg_profile_func_enter, %function
__cyg_profile_func_enter:
    movs    r2, #(KIV_MEM_IWRAM >> 24)
    lsls    r2, r2, #24                 /* r2 = the start of internal work RAM, the depth */
    ldr     r3, [r2]
    adds    r3, r3, #1
    str     r3, [r2]
    cmp     r3, #255
    bhi     1f
    lsls    r3, r3, #2
    str     r0, [r2, r3]                /* level n at the depth + 4n */
1:  bx      lr
    .size __cyg_profile_func_enter, .-__cyg_profile_func_enter

    .global __cyg_profile_func_exit
    .thumb_func
    .type __cyg_profile_func_exit, %function
__cyg_profile_func_exit:
    movs    r2, #(KIV_MEM_IWRAM >> 24)
    lsls    r2, r2, #24
    ldr     r3, [r2]
    subs    r3, r3, #1
    bmi     1f                          /* never below 0 */
    str     r3, [r2]
1:  bx      lr
    .size __cyg_profile_func_exit, .-__cyg_profile_func_exit

/* The same hooks in ARM state in internal work RAM, for library code that runs
 * there as ARM: a call from it to the Thumb hooks in ROM would go through two
 * mode-switching veneers, one each way, on every entry and exit. Such a source
 * names these as its hooks (see kivObj.text.iwram). Same data, same rules. */
    .section .iwram.trace_arm, "ax", %progbits
    .arm
    .align 2
    .global __kiv_TraceEnterArm
    .type __kiv_TraceEnterArm, %function
__kiv_TraceEnterArm:
    mov     r2, #KIV_MEM_IWRAM
    ldr     r3, [r2]
    add     r3, r3, #1
    str     r3, [r2]
    cmp     r3, #255
    strls   r0, [r2, r3, lsl #2]
    bx      lr
    .size __kiv_TraceEnterArm, .-__kiv_TraceEnterArm

    .global __kiv_TraceExitArm
    .type __kiv_TraceExitArm, %function
__kiv_TraceExitArm:
    mov     r2, #KIV_MEM_IWRAM
    ldr     r3, [r2]
    subs    r3, r3, #1
    strpl   r3, [r2]
    bx      lr
    .size __kiv_TraceExitArm, .-__kiv_TraceExitArm
