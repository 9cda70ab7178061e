// DMA copies and fills through channel 3.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivDma"

using kiv::hw::Reg;
using namespace kiv::hw;

namespace {

constexpr u32 kCopy16 = 0x8000;
constexpr u32 kCopy32 = 0x8400;
constexpr u32 kCopy16VBlank = 0x9000;
constexpr u32 kFill16 = 0x8100;
constexpr u32 kFill32 = 0x8500;

// Stops the channel (which also cancels an armed transfer) and starts the new one.
// Source, destination and count/control are consecutive registers: one store-multiple
// writes them from one base address instead of three loads of register addresses.
// The count register takes the low 16 bits of the size, where 0 means 65,536 units.
KIV_INLINE void Start(const void *pDest, const void *pSrc, u32 size, u32 control) {
    register u32 source asm("r1") = ADDR(pSrc);
    register u32 dest asm("r2") = ADDR(pDest);
    register u32 countControl asm("r3") = (size & 0xFFFFu) | (control << 16);
    u32 base = kDma3Source;
    __asm__ volatile(
        "strh %[zero], [%[base], #10]\n\t"
        "stmia %[base]!, {%[source], %[dest], %[countControl]}"
        : [base] "+l"(base)
        : [zero] "l"(0), [source] "l"(source), [dest] "l"(dest), [countControl] "l"(countControl)
        : "memory");
}

// A fill reads its value from the caller's frame; the channel is left idle.
KIV_INLINE void StopAfterFill() {
    __asm__ volatile("nop" ::: "memory");
    Reg<u16>(kDma3Control) = 0;
}

// Halfword fill: the channel is stopped with count and control cleared together.
KIV_INLINE void Fill16(void *pDest, u16 value, u32 halfwords) {
    volatile u16 source = value;
    Reg<u32>(kDma3Count) = 0;
    Start(pDest, const_cast<u16 *>(&source), halfwords, kFill16);
    StopAfterFill();
}

// Video and palette RAM have no byte writes (a byte store lands in both bytes of
// its halfword), so a single byte is replaced inside its halfword.
KIV_INLINE void StoreByte(u32 address, u8 value) {
    volatile u16 &half = Reg<u16>(address & ~1u);
    const u16 old = half;
    half = (address & 1) ? static_cast<u16>((old & 0x00FFu) | (value << 8))
                         : static_cast<u16>((old & 0xFF00u) | value);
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
    Start(pDest, pSrc, SizeIn16BitWords, kCopy16);
}

void kiv_DmaCopy32(void *pDest, const void *pSrc, u32 SizeIn32BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(SizeIn32BitWords > 0, "SizeIn32BitWords must not be zero!");
    KIV_CHECK(ADDR_WORDALIGNED(pDest), "Destination address must be word aligned when using 32bit dma transfers.");
    KIV_CHECK(ADDR_WORDALIGNED(pSrc), "Source address must be word aligned when using 32bit dma transfers.");
    Start(pDest, pSrc, SizeIn32BitWords, kCopy32);
}

void kiv_DmaCopy16VBL(void *pDest, const void *pSrc, u32 SizeIn16BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(SizeIn16BitWords > 0, "SizeIn16BitWords must not be zero!");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pDest), "Destination address must be halfword aligned when using 16bit dma transfers.");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pSrc), "Source address must be halfword aligned when using 16bit dma transfers.");
    Start(pDest, pSrc, SizeIn16BitWords, kCopy16VBlank);
}

void kiv_DmaSet32(void *pDest, u32 Value, u32 SizeIn32BitWords) {
    KIV_CHECK(pDest != NULL, "pDest must not be NULL");
    KIV_CHECK((((u32)pDest) & 3) == 0, "destination address must be multiple 4");
    KIV_CHECK(SizeIn32BitWords != 0, "SizeIn32BitWords must not be 0");
    volatile u32 value = Value;
    Start(pDest, const_cast<u32 *>(&value), SizeIn32BitWords, kFill32);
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
