/* The group computation behind kiv_ObjRotScaleUpdate: one rotating object's
 * parameters, once a frame.
 *
 *   pa =  ScaleX * cos     pb = ScaleY * sin
 *   pc = -sin * ScaleX     pd = ScaleY * cos
 *
 * each product formed in 32 bits, shifted right by 8 and stored as a halfword.
 * Thumb code in ROM: sine and cosine in one load from the combined table, four
 * multiplies (the negated sine is also the copy that spares a move), and no saved
 * return address, so the return is a single bx. ARM code in internal RAM would run
 * its instructions faster, but a call from Thumb code in ROM would reach it only
 * through a mode-switching veneer.
 *
 * The release variant enters here as kiv_ObjRotScaleUpdate; the debug variant's
 * function checks the handle and calls __kiv_ObjRotScaleSet. Arguments as
 * kiv_ObjRotScaleUpdate's: r0 the handle (below 32, zero-extended), r1 the angle
 * (masked here to the table), r2 ScaleX, r3 ScaleY. */
#include "kiv_hw.h"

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
    push    {r4, r5}
    ldr     r4, =__kiv_SinCos
    lsls    r1, r1, #23                 /* the angle, masked to 0..511 */
    lsrs    r1, r1, #21                 /* times 4 */
    ldr     r1, [r4, r1]                /* sine in the low, cosine in the high halfword */
    ldr     r4, =__kivObjRotScaleAttributes
    ldr     r4, [r4]
    lsls    r0, r0, #3
    adds    r4, r4, r0                  /* the group */
    asrs    r0, r1, #16                 /* cos */
    lsls    r1, r1, #16
    asrs    r1, r1, #16                 /* sin */
    negs    r5, r1
    muls    r5, r2
    asrs    r5, r5, #8
    strh    r5, [r4, #4]                /* pc */
    muls    r2, r0
    asrs    r2, r2, #8
    strh    r2, [r4, #0]                /* pa */
    muls    r0, r3
    asrs    r0, r0, #8
    strh    r0, [r4, #6]                /* pd */
    muls    r3, r1
    asrs    r3, r3, #8
    strh    r3, [r4, #2]                /* pb */
    pop     {r4, r5}
    bx      lr
    .pool
    .size __kiv_ObjRotScaleSet, . - __kiv_ObjRotScaleSet
#ifdef KIV_RELEASE
    .size kiv_ObjRotScaleUpdate, . - kiv_ObjRotScaleUpdate
#endif
