// Palette primitives on any run of colour entries: fade, blend, invert and clear.
//
// Fade and blend mix colours channel by channel. Each entry is split into two
// words with five bits of room above every channel, so that one multiply-accumulate
// mixes three channels at once: the first word holds red and blue (entry & 0x7C1F),
// the second green and bit 15 ((entry >> 5) & 0x7C1F). Where source and destination
// share their word alignment, two entries are mixed per pair of words instead: a
// whole word read from memory is split into red and blue of the low entry with
// green of the high one (word & 0x03E07C1F), and the other three channels
// ((word >> 5) & 0x03E0F81F), again with room for the products. That halves the
// multiplications; bit 15 is then carried by masks.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivPal"

// Hot loops: ARM code in internal work RAM, each in a section of its own so that a
// game links only what it calls.
#define KIV_PAL_IWRAM(name) __attribute__((target("arm"), section(".iwram.kivPal." name), noinline))

namespace {

constexpr u32 kEntryFields = 0x7C1F;        // per entry: red and blue; green and bit 15 after >> 5
constexpr u32 kLowFields = 0x03E07C1Fu;     // per word: red, blue of entry 0; green of entry 1
constexpr u32 kHighFields = 0x03E0F81Fu;    // per word >> 5: green of entry 0; red, blue of entry 1
constexpr u32 kBit15Pair = 0x80008000u;
constexpr u32 kWeightMax = 32;

// One entry mixed toward colour c by w/32 (w 0..32), each channel and bit 15 rounded
// down: floor((s * (32 - w) + c * w) / 32), computed as s * 32 + w * (c - s).
KIV_INLINE u32 MixEntry(u32 s, u32 c, u32 w) {
    const u32 sLow = s & kEntryFields, sHigh = (s >> 5) & kEntryFields;
    const u32 cLow = c & kEntryFields, cHigh = (c >> 5) & kEntryFields;
    const u32 low = ((sLow << 5) + w * (cLow - sLow)) >> 5;
    const u32 high = ((sHigh << 5) + w * (cHigh - sHigh)) >> 5;
    return (low & kEntryFields) | ((high & kEntryFields) << 5);
}

// The word loops are written out by hand: the processor's multiplier finishes
// early only when its second operand is small, so the weight, never the colour
// data, must be that operand, which the compiler does not promise. Both take up
// to four words a round, after single words and pairs up to a multiple of four.
#if defined(__thumb__)
#define KIV_PAL_CODE_MODE "\t.thumb\n"
#else
#define KIV_PAL_CODE_MODE "\t.arm\n"
#endif

extern "C" {
// dest, src, words (> 0), sourceShare (32 - weight), then on the stack the colour's
// share of the low and high fields, and the mask of source bit 15 kept.
void __kiv_PalFadeWords(u32 *dest, const u32 *src, u32 words, u32 sourceShare, u32 colorLow, u32 colorHigh,
                        u32 keep15);
// dest, a, b, words (> 0), then on the stack the weight (1 to 30).
void __kiv_PalBlendWords(u32 *dest, const u32 *a, const u32 *b, u32 words, u32 weight);
}

__asm__(R"(
    .pushsection .iwram.kivPal.fadewords, "ax", %progbits
    .arm
    .align 2
    .global __kiv_PalFadeWords
    .type __kiv_PalFadeWords, %function
@ One word in \s: low fields * share + colour's low share, the same for the high
@ fields, both shifted back and masked, then joined (with source bit 15 masked by
@ r8 when \keep). Temporaries r11 and r12 only.
    .macro FADE s, keep
    and r11, \s, r3
    mla r12, r11, r5, r6
    and r11, r4, \s, lsr #5
    .if \keep
    and \s, \s, r8
    and r12, r3, r12, lsr #5
    orr \s, \s, r12
    mla r12, r11, r5, r7
    and r12, r4, r12, lsr #5
    orr \s, \s, r12, lsl #5
    .else
    mla \s, r11, r5, r7
    and r12, r3, r12, lsr #5
    and \s, r4, \s, lsr #5
    orr \s, r12, \s, lsl #5
    .endif
    .endm
__kiv_PalFadeWords:
    push {r4-r11, lr}
    mov r5, r3
    add r6, sp, #36
    ldmia r6, {r6, r7, r8}
    ldr r3, =0x03E07C1F
    ldr r4, =0x03E0F81F
    cmp r8, #0
    beq 20f
@ Bit 15 kept: two words a round.
    tst r2, #1
    beq 11f
    ldr r9, [r1], #4
    FADE r9, 1
    str r9, [r0], #4
    subs r2, r2, #1
    beq 30f
11: ldmia r1!, {r9, r10}
    FADE r9, 1
    FADE r10, 1
    stmia r0!, {r9, r10}
    subs r2, r2, #2
    bne 11b
    b 30f
@ Bit 15 clear, the usual case: four words a round, after single words up to a
@ multiple of four.
20: tst r2, #3
    beq 21f
    ldr r9, [r1], #4
    FADE r9, 0
    str r9, [r0], #4
    sub r2, r2, #1
    b 20b
21: cmp r2, #0
    beq 30f
22: ldmia r1!, {r8, r9, r10, lr}
    FADE r8, 0
    FADE r9, 0
    FADE r10, 0
    FADE lr, 0
    stmia r0!, {r8, r9, r10, lr}
    subs r2, r2, #4
    bne 22b
30: pop {r4-r11, lr}
    bx lr
    .pool
    .size __kiv_PalFadeWords, . - __kiv_PalFadeWords
    .popsection

    .pushsection .iwram.kivPal.blendwords, "ax", %progbits
    .arm
    .align 2
    .global __kiv_PalBlendWords
    .type __kiv_PalBlendWords, %function
@ One word of A in \a and of B in \b: per half, A * 32 + (B - A) * weight, shifted
@ back and masked; the result replaces \a.
    .macro BLEND a, b
    and r11, \a, r5
    and r12, \b, r5
    sub r12, r12, r11
    mul lr, r12, r4
    add r11, lr, r11, lsl #5
    and r11, r5, r11, lsr #5
    and \a, r6, \a, lsr #5
    and \b, r6, \b, lsr #5
    sub \b, \b, \a
    mul lr, \b, r4
    add \a, lr, \a, lsl #5
    and \a, r6, \a, lsr #5
    orr \a, r11, \a, lsl #5
    .endm
    .macro BLENDPAIR
    ldmia r1!, {r7, r8}
    ldmia r2!, {r9, r10}
    BLEND r7, r9
    BLEND r8, r10
    stmia r0!, {r7, r8}
    .endm
__kiv_PalBlendWords:
    push {r4-r11, lr}
    ldr r4, [sp, #36]
    ldr r5, =0x03E07C1F
    ldr r6, =0x03E0F81F
    tst r3, #1
    beq 11f
    ldr r7, [r1], #4
    ldr r9, [r2], #4
    BLEND r7, r9
    str r7, [r0], #4
    subs r3, r3, #1
    beq 30f
11: tst r3, #2
    beq 12f
    BLENDPAIR
    subs r3, r3, #2
    beq 30f
12: BLENDPAIR
    BLENDPAIR
    subs r3, r3, #4
    bne 12b
30: pop {r4-r11, lr}
    bx lr
    .pool
    .size __kiv_PalBlendWords, . - __kiv_PalBlendWords
    .popsection
)" KIV_PAL_CODE_MODE);

KIV_INLINE bool SamePhase(const void *p, const void *q) { return ((ADDR(p) ^ ADDR(q)) & 2) == 0; }

// Fade of a run, any alignment; weights above 32 count as 32.
KIV_INLINE void FadeRun(u16 *dest, const u16 *src, u32 count, u32 color, u32 w) {
    if (count == 0) return;
    if (w > kWeightMax) w = kWeightMax;
    // Entry by entry where words cannot be used, and where the destination starts
    // inside the source run: each entry is written before the next is read, so
    // there a later source entry may already hold a result, and the word loop,
    // which reads ahead, would see the old one.
    if (!SamePhase(dest, src) || (dest > src && dest < src + count)) {
        for (u32 i = 0; i < count; ++i) dest[i] = static_cast<u16>(MixEntry(src[i], color, w));
        return;
    }
    if (ADDR(dest) & 2) {
        *dest++ = static_cast<u16>(MixEntry(*src++, color, w));
        --count;
    }
    // Bit 15 is set when it is set in both, or in the source alone at weight 0, or
    // in the colour alone at weight 32 (the word mix itself leaves it clear).
    const u32 color15 = (color & 0x8000u) ? kBit15Pair : 0;
    const u32 keep15 = w == 0 ? kBit15Pair : (w == kWeightMax ? 0 : color15);
    const u32 set15 = w == kWeightMax ? color15 : 0;
    const u32 words = count / 2;
    if (words != 0) {
        if (set15 == 0) {
            const u32 colorPair = color | (color << 16);
            __kiv_PalFadeWords(reinterpret_cast<u32 *>(dest), reinterpret_cast<const u32 *>(src), words,
                               kWeightMax - w, (colorPair & kLowFields) * w, ((colorPair >> 5) & kHighFields) * w,
                               keep15);
        } else {
            // Weight 32 with bit 15 in the colour: every entry is the colour.
            u32 *d = reinterpret_cast<u32 *>(dest);
            for (u32 i = 0; i < words; ++i) d[i] = color | (color << 16);
        }
    }
    if (count & 1) dest[count - 1] = static_cast<u16>(MixEntry(src[count - 1], color, w));
}

}  // namespace

extern "C" {

const char KIVPAL_C[] = "KIV Library 2.5 Palette Module";

// Blend of a run: weight 0 copies A, 31 copies B, weights between mix w/32 of B
// into A, each channel rounded down.
KIV_NOTRACE KIV_PAL_IWRAM("blend") void __kiv_PalBlendImplementation(u16 *pDest, const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight,
                                              u32 Count) {
    if (Count == 0) return;
    if (Weight == 0 || Weight >= 31) {
        const u16 *from = Weight == 0 ? pPaletteA : pPaletteB;
        if (pDest != from) kiv_DmaCopy16(pDest, from, Count);
        return;
    }
    if (!SamePhase(pDest, pPaletteA) || !SamePhase(pDest, pPaletteB)) {
        for (u32 i = 0; i < Count; ++i) pDest[i] = static_cast<u16>(MixEntry(pPaletteA[i], pPaletteB[i], Weight) & 0x7FFF);
        return;
    }
    if (ADDR(pDest) & 2) {
        *pDest++ = static_cast<u16>(MixEntry(*pPaletteA++, *pPaletteB++, Weight) & 0x7FFF);
        --Count;
    }
    const u32 words = Count / 2;
    if (words != 0)
        __kiv_PalBlendWords(reinterpret_cast<u32 *>(pDest), reinterpret_cast<const u32 *>(pPaletteA),
                            reinterpret_cast<const u32 *>(pPaletteB), words, Weight);
    if (Count & 1)
        pDest[Count - 1] = static_cast<u16>(MixEntry(pPaletteA[Count - 1], pPaletteB[Count - 1], Weight) & 0x7FFF);
}

void kiv_PalBlend(u16 *pDest, const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight, u32 Count) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pDest), "pDest must be halfword-aligned");
    KIV_CHECK(pPaletteA != NULL, "pPaletteA must not be NULL");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteA), "pPaletteA must be halfword-aligned");
    KIV_CHECK(pPaletteB != NULL, "pPaletteB must not be NULL");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteB), "pPaletteB must be halfword-aligned");
    KIV_CHECK(Weight<32, "Weight must not be greater than 31");
    __kiv_PalBlendImplementation(pDest, pPaletteA, pPaletteB, Weight, Count);
}

// No checks: the caller guarantees the runs and the weight.
KIV_PAL_IWRAM("fade") void kiv_PalFade(u16 *pDest, const u16 *pSrc, u32 Count, u16 Color, u32 Weight) {
    FadeRun(pDest, pSrc, Count, Color, Weight);
}

void kiv_PalInvert(u16 *pPaletteMemory, u32 Count) {
    KIV_CHECK(pPaletteMemory != NULL, "pPaletteMemory must not be NULL");
    KIV_CHECK(Count <= 256, "Count must not be greater than 256");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteMemory), "pPaletteMemory is not halfword aligned");
    for (u32 i = 0; i < Count; ++i) pPaletteMemory[i] = static_cast<u16>(~pPaletteMemory[i]);
}

void kiv_PalClear(u16 *pPaletteMemory, u32 Count, u16 Color) {
    KIV_CHECK(pPaletteMemory != NULL, "pPaletteMemory must not be NULL");
    KIV_CHECK(Count <= 256, "Count must not be greater than 256");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteMemory), "pPaletteMemory is not halfword aligned");
    kiv_DmaSet16(pPaletteMemory, Color, Count);
}

}  // extern "C"
