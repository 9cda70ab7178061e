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
// The count register takes the low 16 bits of the size, where 0 means 65,536 units:
// callers pass at most that many.
KIV_INLINE void Start(const void *pDest, const void *pSrc, u32 size, u32 control) {
    register u32 source asm("r1") = ADDR(pSrc);
    register u32 dest asm("r2") = ADDR(pDest);
    register u32 countControl asm("r3") = (size & 0xFFFFu) | (control << 16);
    u32 base = KIV_MEM_IO + KIV_OFS_DMA3SAD;
    __asm__ volatile(
        "strh %[zero], [%[base], %[control]]\n\t"
        "stmia %[base]!, {%[source], %[dest], %[countControl]}"
        : [base] "+l"(base)
        : [zero] "l"(0), [source] "l"(source), [dest] "l"(dest), [countControl] "l"(countControl),
          [control] "i"(KIV_OFS_DMA3CNT_H - KIV_OFS_DMA3SAD)
        : "memory");
}

// Sizes above what one transfer moves go in transfers of the maximum, each started
// once the one before has ended, and the rest. Kept out of line: the common sizes
// pay one comparison for it.
__attribute__((noinline, no_instrument_function)) void StartLong(u32 dest, u32 source, u32 size, u32 control) {
    const u32 unitBytes = (control & KIV_DMA_32BIT) ? 4 : 2;
    const bool sourceMoves = (control & KIV_DMA_SRC_FIXED) == 0;
    do {
        Start(reinterpret_cast<void *>(dest), reinterpret_cast<void *>(source), kMaxUnits, control);
        while (KIV_REG_DMA3CNT_H & KIV_DMA_ENABLE) {
        }
        dest += kMaxUnits * unitBytes;
        if (sourceMoves) source += kMaxUnits * unitBytes;
        size -= kMaxUnits;
    } while (size > kMaxUnits);
    Start(reinterpret_cast<void *>(dest), reinterpret_cast<void *>(source), size, control);
}

// Moves the whole size, whatever it is.
KIV_INLINE void Transfer(const void *pDest, const void *pSrc, u32 size, u32 control) {
    if (__builtin_expect(size > kMaxUnits, 0))
        StartLong(ADDR(pDest), ADDR(pSrc), size, control);
    else
        Start(pDest, pSrc, size, control);
}

// A fill reads its value from the caller's frame; the channel is left idle.
KIV_INLINE void StopAfterFill() {
    __asm__ volatile("nop" ::: "memory");
    KIV_REG_DMA3CNT_H = 0;
}

// Halfword fill: the channel is stopped with count and control cleared together.
KIV_INLINE void Fill16(void *pDest, u16 value, u32 halfwords) {
    volatile u16 source = value;
    KIV_REG_DMA3CNT = 0;
    Transfer(pDest, const_cast<u16 *>(&source), halfwords, kFill16);
    StopAfterFill();
}

// Palette, video and object memory have no byte writes (a byte store lands in both
// bytes of its halfword, or nowhere), so there a single byte is replaced inside its
// halfword. Work RAM takes the plain byte store, which cannot lose a neighbouring
// byte that an interrupt handler writes between a read and a write.
KIV_INLINE void StoreByte(u32 address, u8 value) {
    if (address - KIV_MEM_PAL < KIV_MEM_ROM - KIV_MEM_PAL) {
        volatile u16 &half = *reinterpret_cast<volatile u16 *>(address & ~1u);
        const u16 old = half;
        half = (address & 1) ? static_cast<u16>((old & 0x00FFu) | (value << 8))
                             : static_cast<u16>((old & 0xFF00u) | value);
    } else {
        *reinterpret_cast<volatile u8 *>(address) = value;
    }
}

}  // namespace

extern "C" {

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
    Transfer(pDest, const_cast<u32 *>(&value), SizeIn32BitWords, kFill32);
    StopAfterFill();
}

void kiv_DmaSet16(void *pDest, u16 Value, u32 SizeIn16BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK((((u32)pDest) & 1) == 0, "destination address must be multiple 2");
    KIV_CHECK(SizeIn16BitWords != 0, "SizeIn16BitWords must not be 0");
    Fill16(pDest, Value, SizeIn16BitWords);
}

void kiv_DmaSet8(void *pDest, u8 Value, u32 SizeInBytes) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(SizeInBytes != 0, "SizeInBytes must not be 0");
    u32 address = ADDR(pDest);
    if (address & 1) {
        StoreByte(address, Value);
        ++address;
        --SizeInBytes;
    }
    // The even middle goes as halfwords, the value doubled; the arguments are known
    // good here, so the fill is done in place rather than through kiv_DmaSet16.
    if (SizeInBytes > 1) Fill16(reinterpret_cast<void *>(address), static_cast<u16>(Value * 0x0101u), SizeInBytes / 2);
    if (SizeInBytes & 1) StoreByte(address + SizeInBytes - 1, Value);
}

void kiv_DmaZeroMemory(void *pDest, u32 SizeInBytes) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(SizeInBytes != 0, "SizeInBytes must not be 0");
    kiv_DmaSet8(pDest, 0, SizeInBytes);
}

}  // extern "C"
