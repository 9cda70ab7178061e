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

// Fade of whole words (two entries each), words count > 0. The colour's share of
// each product is the same for every entry, so it is added as a constant; bit 15
// of the result is the source's bit 15 masked by keep15 (see FadeRun).
KIV_NOTRACE KIV_PAL_IWRAM("fadewords") void FadeWords(u32 *dest, const u32 *src, u32 words, u32 color, u32 w,
                                                      u32 keep15) {
    const u32 colorPair = color | (color << 16);
    const u32 colorLow = (colorPair & kLowFields) * w;
    const u32 colorHigh = ((colorPair >> 5) & kHighFields) * w;
    const u32 sourceShare = kWeightMax - w;
    do {
        const u32 s = *src++;
        const u32 low = (((s & kLowFields) * sourceShare + colorLow) >> 5) & kLowFields;
        const u32 high = ((((s >> 5) & kHighFields) * sourceShare + colorHigh) >> 5) & kHighFields;
        *dest++ = low | (high << 5) | (s & keep15);
    } while (--words != 0);
}

// Blend of whole words, 0 < w < 32; bit 15 of every result is clear.
KIV_NOTRACE KIV_PAL_IWRAM("blendwords") void BlendWords(u32 *dest, const u32 *a, const u32 *b, u32 words, u32 w) {
    do {
        const u32 x = *a++, y = *b++;
        const u32 xLow = x & kLowFields, yLow = y & kLowFields;
        const u32 xHigh = (x >> 5) & kHighFields, yHigh = (y >> 5) & kHighFields;
        const u32 low = (((xLow << 5) + w * (yLow - xLow)) >> 5) & kLowFields;
        const u32 high = (((xHigh << 5) + w * (yHigh - xHigh)) >> 5) & kHighFields;
        *dest++ = low | (high << 5);
    } while (--words != 0);
}

KIV_INLINE bool SamePhase(const void *p, const void *q) { return ((ADDR(p) ^ ADDR(q)) & 2) == 0; }

// Fade of a run, any alignment; weights above 32 count as 32.
KIV_INLINE void FadeRun(u16 *dest, const u16 *src, u32 count, u32 color, u32 w) {
    if (count == 0) return;
    if (w > kWeightMax) w = kWeightMax;
    if (!SamePhase(dest, src)) {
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
            FadeWords(reinterpret_cast<u32 *>(dest), reinterpret_cast<const u32 *>(src), words, color, w, keep15);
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
KIV_NOTRACE void __kiv_PalBlendImplementation(u16 *pDest, const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight,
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
        BlendWords(reinterpret_cast<u32 *>(pDest), reinterpret_cast<const u32 *>(pPaletteA),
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
