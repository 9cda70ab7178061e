// DMA copies and fills through channel 3.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivDma"

namespace {

// Channel 3's control words, composed from the named bits.
constexpr u32 kCopy16 = KIV_DMA_ENABLE | KIV_DMA_START_NOW | KIV_DMA_16BIT | KIV_DMA_SRC_INC | KIV_DMA_DEST_INC;
constexpr u32 kCopy32 = KIV_DMA_ENABLE | KIV_DMA_START_NOW | KIV_DMA_32BIT | KIV_DMA_SRC_INC | KIV_DMA_DEST_INC;
constexpr u32 kCopy16VBlank = KIV_DMA_ENABLE | KIV_DMA_START_VBLANK | KIV_DMA_16BIT | KIV_DMA_SRC_INC | KIV_DMA_DEST_INC;
constexpr u32 kFill16 = KIV_DMA_ENABLE | KIV_DMA_START_NOW | KIV_DMA_16BIT | KIV_DMA_SRC_FIXED | KIV_DMA_DEST_INC;
constexpr u32 kFill32 = KIV_DMA_ENABLE | KIV_DMA_START_NOW | KIV_DMA_32BIT | KIV_DMA_SRC_FIXED | KIV_DMA_DEST_INC;

constexpr u32 kMaxUnits = KIV_DMA3_MAX_COUNT;

// Stops the channel (which also cancels an armed transfer) and starts the new one.
// Source, destination and count/control are consecutive registers: one store-multiple
// writes them from one base address instead of three loads of register addresses.
// `count` is below 65,536, or 0 for 65,536 units. The channel is stopped by a zero
// control halfword, or with kClearCount by a zero word over count and control.
//
// A fill (kStop) reads its value from the caller's frame, so the channel is stopped
// again as soon as the transfer has run, one instruction after the start (the
// processor waits for the transfer before it executes the next): the base register,
// moved back onto the control halfword, serves as that instruction.
#define KIV_DMA_START_ASM(stop, start)                                                                   \
    __asm__ volatile(stop "\n\tstmia %[base]!, {%[source], %[dest], %[countControl]}" start           \
                     : [base] "+l"(base)                                                                 \
                     : [zero] "l"(0), [source] "l"(source), [dest] "l"(dest), [countControl] "l"(countControl), \
                       [count] "i"(KIV_OFS_DMA3CNT_L - KIV_OFS_DMA3SAD),                                \
                       [control] "i"(KIV_OFS_DMA3CNT_H - KIV_OFS_DMA3SAD),                              \
                       [back] "i"(KIV_OFS_DMA3CNT_L + 4 - KIV_OFS_DMA3CNT_H)                            \
                     : "memory")
#define KIV_DMA_STOP_HALF "strh %[zero], [%[base], %[control]]"
#define KIV_DMA_STOP_WORD "str %[zero], [%[base], %[count]]"
#define KIV_DMA_STOP_AFTER "\n\tsub %[base], %[back]\n\tstrh %[zero], [%[base]]"

template <bool kClearCount = false, bool kStop = false>
KIV_INLINE void Start(const void *pDest, const void *pSrc, u32 count, u32 control) {
    register u32 source asm("r1") = ADDR(pSrc);
    register u32 dest asm("r2") = ADDR(pDest);
    register u32 countControl asm("r3") = count | (control << 16);
    u32 base = KIV_MEM_IO + KIV_OFS_DMA3SAD;
    if (kClearCount && kStop)
        KIV_DMA_START_ASM(KIV_DMA_STOP_WORD, KIV_DMA_STOP_AFTER);
    else if (kClearCount)
        KIV_DMA_START_ASM(KIV_DMA_STOP_WORD, "");
    else if (kStop)
        KIV_DMA_START_ASM(KIV_DMA_STOP_HALF, KIV_DMA_STOP_AFTER);
    else
        KIV_DMA_START_ASM(KIV_DMA_STOP_HALF, "");
}

// Sizes of 65,536 units and more: transfers of the maximum, each started once the one
// before has ended, then the rest. Kept out of line, so that the common sizes pay
// one shift and branch for it.
template <bool kClearCount = false, bool kStop = false>
__attribute__((noinline, no_instrument_function)) void StartLong(u32 dest, u32 source, u32 size, u32 control) {
    const u32 unitBytes = (control & KIV_DMA_32BIT) ? 4 : 2;
    const bool sourceMoves = (control & KIV_DMA_SRC_FIXED) == 0;
    while (size > kMaxUnits) {
        Start<kClearCount>(reinterpret_cast<void *>(dest), reinterpret_cast<void *>(source), 0, control);
        while (KIV_REG_DMA3CNT_H & KIV_DMA_ENABLE) {
        }
        dest += kMaxUnits * unitBytes;
        if (sourceMoves) source += kMaxUnits * unitBytes;
        size -= kMaxUnits;
    }
    Start<kClearCount, kStop>(reinterpret_cast<void *>(dest), reinterpret_cast<void *>(source), size & (kMaxUnits - 1),
                              control);
}

// Moves the whole size, whatever it is.
template <bool kClearCount = false, bool kStop = false>
KIV_INLINE void Transfer(const void *pDest, const void *pSrc, u32 size, u32 control) {
    if (__builtin_expect(size >> 16, 0))
        StartLong<kClearCount, kStop>(ADDR(pDest), ADDR(pSrc), size, control);
    else
        Start<kClearCount, kStop>(pDest, pSrc, size, control);
}

// Halfword fill: the channel is stopped with count and control cleared together.
KIV_INLINE void Fill16(void *pDest, u16 value, u32 halfwords) {
    volatile u16 source = value;
    Transfer<true, true>(pDest, const_cast<u16 *>(&source), halfwords, kFill16);
}

}  // namespace

extern "C" {

void __kiv_DmaSet8(void *pDest, u8 Value, u32 SizeInBytes);
void __kiv_DmaFill16Long(void *pDest, u32 Value, u32 SizeIn16BitWords);

const char KIVDMA_C[] = "KIV Library 2.5 DMA Module";

void kiv_DmaCopy16(void *pDest, const void *pSrc, u32 SizeIn16BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(SizeIn16BitWords > 0, "SizeIn16BitWords must not be zero!");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pDest), "Destination address must be halfword aligned when using 16bit dma transfers.");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pSrc), "Source address must be halfword aligned when using 16bit dma transfers.");
    Transfer(pDest, pSrc, SizeIn16BitWords, kCopy16);
}

void kiv_DmaCopy32(void *pDest, const void *pSrc, u32 SizeIn32BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(SizeIn32BitWords > 0, "SizeIn32BitWords must not be zero!");
    KIV_CHECK(ADDR_WORDALIGNED(pDest), "Destination address must be word aligned when using 32bit dma transfers.");
    KIV_CHECK(ADDR_WORDALIGNED(pSrc), "Source address must be word aligned when using 32bit dma transfers.");
    Transfer(pDest, pSrc, SizeIn32BitWords, kCopy32);
}

void kiv_DmaCopy16VBL(void *pDest, const void *pSrc, u32 SizeIn16BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(SizeIn16BitWords > 0, "SizeIn16BitWords must not be zero!");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pDest), "Destination address must be halfword aligned when using 16bit dma transfers.");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pSrc), "Source address must be halfword aligned when using 16bit dma transfers.");
    if (__builtin_expect(SizeIn16BitWords > kMaxUnits, 0)) {
        // One armed transfer cannot move more. The copy waits for the blank and moves
        // everything then: a transfer of this size keeps the processor off the bus
        // for longer than a frame either way.
        KIV_REG_DMA3CNT_H = 0;
        while (KIV_REG_DISPSTAT & KIV_DISPSTAT_IN_VBLANK) {
        }
        while (!(KIV_REG_DISPSTAT & KIV_DISPSTAT_IN_VBLANK)) {
        }
        StartLong(ADDR(pDest), ADDR(pSrc), SizeIn16BitWords, kCopy16);
        return;
    }
    Start(pDest, pSrc, SizeIn16BitWords, kCopy16VBlank);
}

void kiv_DmaSet32(void *pDest, u32 Value, u32 SizeIn32BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK((((u32)pDest) & 3) == 0, "destination address must be multiple 4");
    KIV_CHECK(SizeIn32BitWords != 0, "SizeIn32BitWords must not be 0");
    volatile u32 value = Value;
    Transfer<false, true>(pDest, const_cast<u32 *>(&value), SizeIn32BitWords, kFill32);
}

void kiv_DmaSet16(void *pDest, u16 Value, u32 SizeIn16BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK((((u32)pDest) & 1) == 0, "destination address must be multiple 2");
    KIV_CHECK(SizeIn16BitWords != 0, "SizeIn16BitWords must not be 0");
    Fill16(pDest, Value, SizeIn16BitWords);
}

// The byte fill itself is hand-written Thumb code (kivDmaSet8.S); the release variant
// enters it directly as kiv_DmaSet8 and kiv_DmaZeroMemory. Its sizes of 65,536
// halfwords and more come back here.
__attribute__((no_instrument_function)) void __kiv_DmaFill16Long(void *pDest, u32 Value, u32 SizeIn16BitWords) {
    Fill16(pDest, static_cast<u16>(Value), SizeIn16BitWords);
}

#ifndef KIV_RELEASE
void kiv_DmaSet8(void *pDest, u8 Value, u32 SizeInBytes) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(SizeInBytes != 0, "SizeInBytes must not be 0");
    __kiv_DmaSet8(pDest, Value, SizeInBytes);
}

void kiv_DmaZeroMemory(void *pDest, u32 SizeInBytes) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(SizeInBytes != 0, "SizeInBytes must not be 0");
    __kiv_DmaSet8(pDest, 0, SizeInBytes);
}
#endif

}  // extern "C"
