/* The group computation behind kiv_ObjRotScaleUpdate: one rotating object's
 * parameters, once a frame.
 *
 *   pa =  ScaleX * cos     pb = ScaleY * sin
 *   pc = -sin * ScaleX     pd = ScaleY * cos
 *
 * each product formed in 32 bits, shifted right by 8 and stored as a halfword.
 *
 * The computation is ARM code in internal work RAM, where each instruction takes a
 * cycle and a multiply writes a register of its own, so nothing is saved on the
 * stack. A game calls from Thumb code in the cartridge, and the linker's
 * mode-switching veneer for such a call runs ARM instructions from the cartridge,
 * which costs more than the whole computation. The entry below is the cheaper
 * bridge: three Thumb instructions that park r4 in r12, load the computation's
 * address and jump there; the computation takes r4 back from r12 and returns
 * straight to the caller.
 *
 * The release variant enters here as kiv_ObjRotScaleUpdate; the debug variant's
 * function checks the handle and calls __kiv_ObjRotScaleSet. Arguments as
 * kiv_ObjRotScaleUpdate's: r0 the handle (below 32, zero-extended), r1 the angle
 * (masked here to the table), r2 ScaleX, r3 ScaleY. */
#include "hw/obj.h"

    .syntax unified
    .thumb
    .section .text.__kiv_ObjRotScaleSet, "ax", %progbits
    .align 2
#ifdef KIV_RELEASE
    .global kiv_ObjRotScaleUpdate
    .type kiv_ObjRotScaleUpdate, %function
    .thumb_func
kiv_ObjRotScaleUpdate:
#endif
    .global __kiv_ObjRotScaleSet
    .type __kiv_ObjRotScaleSet, %function
    .thumb_func
__kiv_ObjRotScaleSet:
    mov     r12, r4
    ldr     r4, .Lcompute
    bx      r4
    .align 2
.Lcompute:
    .word   kivObjRotScaleCompute
    .size __kiv_ObjRotScaleSet, . - __kiv_ObjRotScaleSet
#ifdef KIV_RELEASE
    .size kiv_ObjRotScaleUpdate, . - kiv_ObjRotScaleUpdate
#endif

    .section .iwram.kivObjRotScaleCompute, "ax", %progbits
    .arm
    .align 2
    .type kivObjRotScaleCompute, %function
kivObjRotScaleCompute:
    mov     r4, r12                     /* the caller's r4 back */
    ldr     r12, .Ltable
    mov     r1, r1, lsl #23             /* the angle, masked to 0..511 */
    ldr     r1, [r12, r1, lsr #21]      /* sine in the low, cosine in the high halfword */
    ldr     r12, .Lgroups
    ldr     r12, [r12]
    add     r12, r12, r0, lsl #KIV_HW_GROUP_SHIFT  /* the group */
    /* Four registers hold the table word, both scales and the group: each product
     * takes its sine or cosine from the word again (a cycle) into r0. A multiply
     * ends early on a small last operand, which the sine or cosine is. */
    mov     r0, r1, asr #16             /* cos */
    mul     r0, r2, r0
    mov     r0, r0, asr #8
    strh    r0, [r12, #KIV_HW_GROUP_PA]
    mov     r0, r1, asr #16
    mul     r0, r3, r0
    mov     r0, r0, asr #8
    strh    r0, [r12, #KIV_HW_GROUP_PD]
    mov     r0, r1, lsl #16
    mov     r0, r0, asr #16             /* sin */
    mul     r0, r3, r0
    mov     r0, r0, asr #8
    strh    r0, [r12, #KIV_HW_GROUP_PB]
    mov     r1, r1, lsl #16
    rsb     r1, r1, #0
    mov     r1, r1, asr #16             /* -sin, exactly */
    mul     r0, r2, r1
    mov     r0, r0, asr #8
    strh    r0, [r12, #KIV_HW_GROUP_PC]
    bx      lr
.Ltable:
    .word   __kiv_SinCos
.Lgroups:
    .word   __kivObjRotScaleAttributes
    .size kivObjRotScaleCompute, . - kivObjRotScaleCompute
