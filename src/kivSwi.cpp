// BIOS calls: reset, halt, vertical-blank wait, division, fast copy, and LZ77 and
// run-length decompression, with the table that turns a compression type into the
// matching decompression call.
//
// Each call is one `swi` in the instruction set that the calling code runs in: in
// Thumb the comment field is the BIOS function's number, in ARM the BIOS reads it
// from bits 16-23. The BIOS may change r0 to r3; it keeps the other registers.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivSwi"

#define KIV_SWI_TEXT(number) #number
#if defined(__thumb__)
#define KIV_SWI(number) "swi " KIV_SWI_TEXT(number)
#else
#define KIV_SWI(number) "swi (" KIV_SWI_TEXT(number) ") << 16"
#endif

namespace {

// CpuFastSet reads its mode from the top of the length: bit 24 set would fill.
constexpr u32 kCpuFastSetLengthMask = 0x00FFFFFFu;

}  // namespace

extern "C" {

const char KIVSWI_C[] = "KIV Library 2.5 SWI Module";

// ------------------------------------------------------------ plain wrappers

KIV_NOTRACE void kiv_SwiSoftReset(void) {
    __asm__ volatile(KIV_SWI(KIV_BIOS_SOFT_RESET) ::: "r0", "r1", "r2", "r3", "memory");
    __builtin_unreachable();
}

// Interrupt handlers run while the processor is halted, so memory may have changed.
KIV_NOTRACE void kiv_SwiHalt(void) { __asm__ volatile(KIV_SWI(KIV_BIOS_HALT) ::: "r0", "r1", "r2", "r3", "memory"); }

KIV_NOTRACE void kiv_SwiVBlankIntrWait(void) {
    __asm__ volatile(KIV_SWI(KIV_BIOS_VBLANK_INTR_WAIT) ::: "r0", "r1", "r2", "r3", "memory");
}

// Div takes the dividend in r0 and the divisor in r1 and answers the quotient in
// r0, the remainder in r1 and the quotient's magnitude in r3.
KIV_NOTRACE s32 kiv_SwiMod(s32 Number, s32 Denom) {
    register s32 r0 __asm__("r0") = Number;
    register s32 r1 __asm__("r1") = Denom;
    __asm__(KIV_SWI(KIV_BIOS_DIV) : "+r"(r0), "+r"(r1) : : "r2", "r3");
    return r1;
}

KIV_NOTRACE s32 kiv_SwiDivSafe(s32 Number, s32 Denom) {
    if (Denom == 0) return 0x7FFFFFFF;
    register s32 r0 __asm__("r0") = Number;
    register s32 r1 __asm__("r1") = Denom;
    __asm__(KIV_SWI(KIV_BIOS_DIV) : "+r"(r0), "+r"(r1) : : "r2", "r3");
    return r0;
}

KIV_NOTRACE void kiv_SwiCpuFastCopy(void *pDst, const void *pSrc, u32 LengthInWords) {
    KIV_CHECK(ADDR_WORDALIGNED(pSrc), "Source address must be word aligned, multiple 4byte.");
    KIV_CHECK(ADDR_WORDALIGNED(pDst), "Destination address must be word aligned, multiple 4byte.");
    KIV_CHECK((LengthInWords&7)==0, "LengthInWords must be multiple of 8.");
    register const void *r0 __asm__("r0") = pSrc;
    register void *r1 __asm__("r1") = pDst;
    register u32 r2 __asm__("r2") = LengthInWords & kCpuFastSetLengthMask;
    __asm__ volatile(KIV_SWI(KIV_BIOS_CPU_FAST_SET) : "+r"(r0), "+r"(r1), "+r"(r2) : : "r3", "memory");
}

// ---------------------------------------------------- decompression entries

// The BIOS reads the size and the format from the data's own header.
#define KIV_DECOMPRESS_ENTRY(name, number)                                                    \
    KIV_NOTRACE void name(const void *pSrc, void *pDst) {                                     \
        register const void *r0 __asm__("r0") = pSrc;                                         \
        register void *r1 __asm__("r1") = pDst;                                               \
        __asm__ volatile(KIV_SWI(number) : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");      \
    }

KIV_DECOMPRESS_ENTRY(__kiv_SwiLZ77UnCompWramImplementation, KIV_BIOS_LZ77_UNCOMP_WRAM)
KIV_DECOMPRESS_ENTRY(__kiv_SwiLZ77UnCompVramImplementation, KIV_BIOS_LZ77_UNCOMP_VRAM)
KIV_DECOMPRESS_ENTRY(__kiv_RLUnCompWramImplementation, KIV_BIOS_RL_UNCOMP_WRAM)
KIV_DECOMPRESS_ENTRY(__kiv_RLUnCompVramImplementation, KIV_BIOS_RL_UNCOMP_VRAM)

#undef KIV_DECOMPRESS_ENTRY

// Type 0: the data is not compressed and nothing is moved.
void __kiv_SwiNoneUnCompVramImplementation(const void *pSrc, void *pDst) {
    (void)pSrc;
    (void)pDst;
}

const PDecompressFunc __kivSwiDecompressJumpTable[KIV_COMPRESSION_TYPE_COUNT] = {
    __kiv_SwiNoneUnCompVramImplementation,  // KIV_COMPRESSION_NONE
    __kiv_SwiLZ77UnCompVramImplementation,  // KIV_COMPRESSION_LZ77_VRAM
    __kiv_SwiLZ77UnCompWramImplementation,  // KIV_COMPRESSION_LZ77_WRAM
    __kiv_RLUnCompVramImplementation,       // KIV_COMPRESSION_RL_VRAM
    __kiv_RLUnCompWramImplementation,       // KIV_COMPRESSION_RL_WRAM
};

// ------------------------------------------------- checked decompression

void kiv_SwiLZ77UnCompWram(void *pDst, const void *pSrc) {
    KIV_CHECK(pDst != NULL, "pDst must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(ADDR_WORDALIGNED(pSrc), "pSrc must be word aligned (4-Byte boundary)");
    __kiv_SwiLZ77UnCompWramImplementation(pSrc, pDst);
}

void kiv_SwiLZ77UnCompVram(void *pDst, const void *pSrc) {
    KIV_CHECK(pDst != NULL, "pDst must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(ADDR_WORDALIGNED(pSrc), "pSrc must be word aligned (4-Byte boundary)");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pDst), "pDst must be halfword aligned (2-Byte boundary)");
    __kiv_SwiLZ77UnCompVramImplementation(pSrc, pDst);
}

void kiv_SwiRLUnCompWram(void *pDst, const void *pSrc) {
    KIV_CHECK(pDst != NULL, "pDst must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(ADDR_WORDALIGNED(pSrc), "pSrc must be word aligned (4-Byte boundary)");
    __kiv_RLUnCompWramImplementation(pSrc, pDst);
}

void kiv_SwiRLUnCompVram(void *pDst, const void *pSrc) {
    KIV_CHECK(pDst != NULL, "pDst must not be NULL");
    KIV_CHECK(pSrc != NULL, "pSrc must not be NULL");
    KIV_CHECK(ADDR_WORDALIGNED(pSrc), "pSrc must be word aligned (4-Byte boundary)");
    KIV_CHECK(ADDR_HALFWORDALIGNED(pDst), "pDst must be halfword aligned (2-Byte boundary)");
    __kiv_RLUnCompVramImplementation(pSrc, pDst);
}

void kiv_SwiUnComp(void *pDst, const void *pSrc, u32 CompressionType) {
    KIV_CHECK(CompressionType < (sizeof(__kivSwiDecompressJumpTable)/sizeof(PDecompressFunc)),
              "Specified CompressionType not supported yet");
    __kivSwiDecompressJumpTable[CompressionType](pSrc, pDst);
}

}  // extern "C"
