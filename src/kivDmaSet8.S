/* The byte fill behind kiv_DmaSet8 and kiv_DmaZeroMemory.
 *
 * Edge bytes are written one at a time, the even middle by a halfword fill of DMA
 * channel 3 with the value in both bytes. Palette, video and object memory take no
 * byte stores (a byte lands in both bytes of its halfword, or nowhere), so there an
 * edge byte is replaced inside its halfword; work RAM takes the plain byte store,
 * which cannot lose a neighbouring byte that an interrupt handler writes between a
 * read and a write.
 *
 * Thumb code in ROM without a frame of saved registers: the whole fixed cost is a
 * handful of instructions, the channel's three registers written by one
 * store-multiple, and the return. The last byte is written before the middle, so
 * nothing has to be kept across the transfer.
 *
 * The release variant enters here as kiv_DmaSet8 and kiv_DmaZeroMemory; the debug
 * variant's functions make their checks and call __kiv_DmaSet8. Arguments as
 * kiv_DmaSet8's: r0 the first byte, r1 the value (zero-extended by the caller, as a
 * u8 argument is), r2 the size in bytes. */
#include "kiv_hw.h"

/* The fill's control: started at once, 16-bit units, the source fixed on the value,
 * the destination counting up. Its low byte is zero, which the start relies on. */
#define FILL16 (KIV_DMA_ENABLE | KIV_DMA_START_NOW | KIV_DMA_16BIT | KIV_DMA_SRC_FIXED | KIV_DMA_DEST_INC)
#if (FILL16 & 0xFF) != 0
#error "the fill's control word is built from its high byte"
#endif

#define REGION(address) ((address) >> 24)

    .syntax unified
    .thumb
    .section .text.__kiv_DmaSet8, "ax", %progbits
    .align 2

#ifdef KIV_RELEASE
    .global kiv_DmaZeroMemory
    .type kiv_DmaZeroMemory, %function
    .thumb_func
kiv_DmaZeroMemory:                      /* (pDest, SizeInBytes): a fill with 0 */
    movs    r2, r1
    movs    r1, #0
    .size kiv_DmaZeroMemory, . - kiv_DmaZeroMemory
    /* falls through */
    .global kiv_DmaSet8
    .type kiv_DmaSet8, %function
    .thumb_func
kiv_DmaSet8:
#endif
    .global __kiv_DmaSet8
    .type __kiv_DmaSet8, %function
    .thumb_func
__kiv_DmaSet8:
    lsls    r3, r1, #8
    orrs    r1, r3                      /* r1: the value in both bytes */
    lsrs    r3, r0, #1                  /* carry: an odd first byte */
    bcs     .Lfirst
.Leven:                                 /* r0 even, r2 bytes from there */
    lsrs    r3, r2, #1                  /* r3 halfwords; carry: a byte after them */
    bcs     .Llast
.Lhalves:
    beq     .Lreturn
.Lfill:                                 /* r3 halfwords from r0, at least one */
    lsrs    r2, r3, #16
    bne     .Llong
    movs    r2, #(FILL16 >> 8)
    lsls    r2, r2, #24
    orrs    r3, r2                      /* count and control */
    sub     sp, #8
    str     r1, [sp]                    /* the fill reads its value from the frame */
    movs    r2, r0                      /* destination */
    ldr     r0, =(KIV_MEM_IO + KIV_OFS_DMA3SAD)
    movs    r1, #0
    /* Stop the channel first: this cancels a copy armed for the vertical blank. */
    str     r1, [r0, #(KIV_OFS_DMA3CNT_L - KIV_OFS_DMA3SAD)]
    mov     r1, sp                      /* source */
    stmia   r0!, {r1, r2, r3}
    /* The processor waits for the transfer before it goes on; the channel is then
     * left with a clear control, as every fill leaves it. */
    subs    r0, #(KIV_OFS_DMA3CNT_L + 4 - KIV_OFS_DMA3CNT_H)
    movs    r1, #0
    strh    r1, [r0]
    add     sp, #8
.Lreturn:
    bx      lr

    /* The edge bytes. Taken branches refill the prefetch from ROM, so the paths
     * through video memory (a start and an end byte each) run straight on. */
.Lfirst:                                /* the odd byte at r0, then the rest from r0 + 1 */
    lsrs    r3, r0, #24
    subs    r3, #REGION(KIV_MEM_PAL)
    cmp     r3, #(REGION(KIV_MEM_OAM) - REGION(KIV_MEM_PAL))
    bhi     .LfirstByte
    subs    r0, #1                      /* its halfword */
    ldrh    r3, [r0]
    eors    r3, r1
    lsls    r3, r3, #24
    lsrs    r3, r3, #24
    eors    r3, r1                      /* the low byte kept, the value in the high one */
    strh    r3, [r0]
    adds    r0, #2
.LfirstDone:
    subs    r2, #1
    lsrs    r3, r2, #1                  /* r3 halfwords; carry: a byte after them */
    bcc     .Lhalves
.Llast:                                 /* r3 halfwords from r0, then the byte at r0 + 2 * r3 */
    mov     ip, r3
    lsls    r2, r3, #1
    adds    r2, r2, r0                  /* the last byte, at an even address */
    lsrs    r3, r2, #24
    subs    r3, #REGION(KIV_MEM_PAL)
    cmp     r3, #(REGION(KIV_MEM_OAM) - REGION(KIV_MEM_PAL))
    bhi     .LlastByte
    ldrh    r3, [r2]
    eors    r3, r1
    lsrs    r3, r3, #8
    lsls    r3, r3, #8
    eors    r3, r1                      /* the high byte kept, the value in the low one */
    strh    r3, [r2]
.LlastDone:
    mov     r3, ip
    cmp     r3, #0
    bne     .Lfill
    bx      lr

.LfirstByte:
    strb    r1, [r0]
    adds    r0, #1
    b       .LfirstDone
.LlastByte:
    strb    r1, [r2]
    b       .LlastDone

.Llong:                                 /* 65,536 halfwords or more: several transfers */
    movs    r2, r3
    ldr     r3, =__kiv_DmaFill16Long
    bx      r3

    .pool
    .size __kiv_DmaSet8, . - __kiv_DmaSet8
#ifdef KIV_RELEASE
    .size kiv_DmaSet8, . - kiv_DmaSet8
#endif
