// The background and object palette modules are twins over the two halves of
// palette RAM. Their functions are written once here and stamped out in each
// module, so that every check reports the function's own name and its module's
// source path. The one function whose checks differ between the two,
// kiv_Pal<Half>Load16, each module writes itself.
#ifndef KIV_PAL_HALF_H
#define KIV_PAL_HALF_H

#include "kivInternal.h"

// Builds the load, save, clear, invert and blend functions for one 256-colour half of palette RAM
// out of a name part and a base address. Each generated function first checks its arguments where
// it takes any, then turns the base and a bank or index into an address through Entry or Bank, and
// hands that address to the shared DMA, decompression, inversion or blending routine. Nothing is
// kept between calls: colours go straight into palette RAM, and the save functions copy them back
// out. In a blend, weight 0 shows the first palette and weight 31 the second, as the splash
// screen's fades rely on.
extern "C" void __kiv_PalBlendImplementation(u16 *pDest, const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight,
                                             u32 Count);

namespace kiv::pal {

// Colours in one half: 256 entries of 2 bytes fill 512 bytes, which is why the object module's
// base lies 0x200 above the background's. The checks in Load, Clear and Invert spell the limit as
// a literal 256, so they must change together with this constant. Clear and Invert bound Index and
// Count separately before their sum, because an unsigned sum can wrap: 0xFFFFFFFF plus 1 gives 0
// and would pass the last check alone. With Index 250, a Count of 6 gives 256 and ends on the last
// entry, while 7 is reported.
constexpr u32 kHalfEntries = 256;
// Colours in one bank; 16 banks of 16 make up the 256 entries of a half, hence the bank checks
// against 16. The copy, fill, invert and blend functions for a single bank pass this as their
// count, but Load16UnComp has no count to pass: the BIOS takes the unpacked size from the data's
// own header. Data meant for one bank must therefore unpack to 32 bytes, since a longer result
// runs on into the banks after it. With compression type 0 the jump table's entry moves nothing,
// so the bank keeps its colours.
constexpr u32 kBankEntries = 16;

// The base is an integer, so the offset counts bytes and the index has to be doubled: index 255
// gives base + 510, the last colour of the half. The index is not checked here; callers do that
// first, because index 256 on the background base would already be the first object colour.
// Palette RAM does not store single bytes properly, so what writes through this pointer must use
// halfwords or wider, which is why the copies are 16-bit DMA and the compression type is checked
// for halfword output.
KIV_INLINE u16 *Entry(u32 base, u32 index) { return reinterpret_cast<u16 *>(base + 2 * index); }
// The stride of 32 is kBankEntries times 2 bytes and has to follow that constant if it changes.
// Bank 3 starts at base + 96, the same address as Entry with index 48, and bank 15 starts at base
// + 480 and ends exactly at the half's 512 bytes. Callers must keep the bank below 16: bank 16 on
// the background base would land on object bank 0, and on the object base it would lie past the
// end of both halves.
KIV_INLINE u16 *Bank(u32 base, u32 bank) { return reinterpret_cast<u16 *>(base + 32 * bank); }

}  // namespace kiv::pal

// Half: Bg or Obj; BASE: the half's first entry.
#define KIV_PAL_HALF_FUNCTIONS(Half, BASE)                                                                   \
    void kiv_Pal##Half##Load(const void *SourceData, u32 NumColors) {                                       \
        KIV_CHECK(SourceData != NULL, "SourceData must not be NULL");                                       \
        KIV_CHECK(NumColors != 0, "NumColors must not be 0");                                               \
        KIV_CHECK(ADDR_HALFWORDALIGNED(SourceData), "SourceData must be halfword-aligned");                 \
        KIV_CHECK(NumColors <= 256, "NumColors must not be greater than 256");                              \
        kiv_DmaCopy16(kiv::pal::Entry(BASE, 0), SourceData, NumColors);                                     \
    }                                                                                                       \
    void kiv_Pal##Half##Load256(const void *SourceData) {                                                   \
        KIV_CHECK(SourceData != NULL, "SourceData must not be NULL");                                       \
        KIV_CHECK(ADDR_HALFWORDALIGNED(SourceData), "SourceData must be halfword-aligned");                 \
        kiv_DmaCopy16(kiv::pal::Entry(BASE, 0), SourceData, kiv::pal::kHalfEntries);                        \
    }                                                                                                       \
    void kiv_Pal##Half##Load16UnComp(const void *SourceData, u32 PaletteBank, u32 CompressionType) {        \
        KIV_CHECK(PaletteBank < 16, "PaletteBank must not be greater than 15");                             \
        KIV_CHECK_HALFWORD_COMPRESSION(CompressionType, "Palette RAM");                                     \
        kiv_SwiUnComp(kiv::pal::Bank(BASE, PaletteBank), SourceData, CompressionType);                      \
    }                                                                                                       \
    void kiv_Pal##Half##Load256UnComp(const void *SourceData, u32 CompressionType) {                        \
        KIV_CHECK_HALFWORD_COMPRESSION(CompressionType, "Palette RAM");                                     \
        kiv_SwiUnComp(kiv::pal::Entry(BASE, 0), SourceData, CompressionType);                               \
    }                                                                                                       \
    void kiv_Pal##Half##Save16(u16 *pDest, u32 PaletteBank) {                                               \
        KIV_CHECK(pDest != NULL, "pDest must not be NULL");                                                 \
        KIV_CHECK(ADDR_HALFWORDALIGNED(pDest), "pDest must be halfword-aligned");                           \
        KIV_CHECK(PaletteBank < 16, "PaletteBank must not be greater than 15");                             \
        kiv_DmaCopy16(pDest, kiv::pal::Bank(BASE, PaletteBank), kiv::pal::kBankEntries);                    \
    }                                                                                                       \
    void kiv_Pal##Half##Save256(u16 *pDest) {                                                               \
        KIV_CHECK(pDest != NULL, "pOut must not be NULL");                                                  \
        KIV_CHECK(ADDR_HALFWORDALIGNED(pDest), "pDest must be halfword-aligned");                           \
        kiv_DmaCopy16(pDest, kiv::pal::Entry(BASE, 0), kiv::pal::kHalfEntries);                             \
    }                                                                                                       \
    void kiv_Pal##Half##Clear(u32 Index, u32 Count, u16 Color) {                                            \
        KIV_CHECK(Index <= 255, "Index must not be greater than 255");                                      \
        KIV_CHECK(Count <= 256, "Count must not be greater than 256");                                      \
        KIV_CHECK((Index+Count) <= 256, "You cannot clear more than 256 colors");                           \
        kiv_DmaSet16(kiv::pal::Entry(BASE, Index), Color, Count);                                           \
    }                                                                                                       \
    void kiv_Pal##Half##Clear16(u32 PaletteBank) {                                                          \
        KIV_CHECK((PaletteBank < 16), "PaletteBank must between 0..15");                                    \
        kiv_DmaSet16(kiv::pal::Bank(BASE, PaletteBank), 0, kiv::pal::kBankEntries);                         \
    }                                                                                                       \
    void kiv_Pal##Half##Clear256(void) { kiv_DmaSet16(kiv::pal::Entry(BASE, 0), 0, kiv::pal::kHalfEntries); } \
    void kiv_Pal##Half##Invert(u32 Index, u32 Count) {                                                      \
        KIV_CHECK(Index <= 255, "Index must not be greater than 255");                                      \
        KIV_CHECK(Count <= 256, "Count must not be greater than 256");                                      \
        KIV_CHECK((Index+Count) <= 256, "You cannot clear more than 256 colors");                           \
        kiv_PalInvert(kiv::pal::Entry(BASE, Index), Count);                                                 \
    }                                                                                                       \
    void kiv_Pal##Half##Invert16(u32 PaletteBank) {                                                         \
        KIV_CHECK(PaletteBank < 16, "PaletteBank must between 0..15");                                      \
        kiv_PalInvert(kiv::pal::Bank(BASE, PaletteBank), kiv::pal::kBankEntries);                           \
    }                                                                                                       \
    void kiv_Pal##Half##Invert256(void) { kiv_PalInvert(kiv::pal::Entry(BASE, 0), kiv::pal::kHalfEntries); } \
    void kiv_Pal##Half##Blend16(const u16 *pPaletteA, const u16 *pPaletteB, u32 PaletteBank, u32 Weight) {  \
        KIV_CHECK(pPaletteA != NULL, "pPaletteA must not be NULL");                                         \
        KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteA), "pPaletteA must be halfword-aligned");                   \
        KIV_CHECK(pPaletteB != NULL, "pPaletteB must not be NULL");                                         \
        KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteB), "pPaletteB must be halfword-aligned");                   \
        KIV_CHECK(PaletteBank<16, "PaletteBank must not be greater than 15");                               \
        KIV_CHECK(Weight<32, "Weight must not be greater than 31");                                         \
        __kiv_PalBlendImplementation(kiv::pal::Bank(BASE, PaletteBank), pPaletteA, pPaletteB, Weight,       \
                                     kiv::pal::kBankEntries);                                               \
    }                                                                                                       \
    void kiv_Pal##Half##Blend256(const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight) {                  \
        KIV_CHECK(pPaletteA != NULL, "pPaletteA must not be NULL");                                         \
        KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteA), "pPaletteA must be halfword-aligned");                   \
        KIV_CHECK(pPaletteB != NULL, "pPaletteB must not be NULL");                                         \
        KIV_CHECK(ADDR_HALFWORDALIGNED(pPaletteB), "pPaletteB must be halfword-aligned");                   \
        KIV_CHECK(Weight<32, "Weight must not be greater than 31");                                         \
        __kiv_PalBlendImplementation(kiv::pal::Entry(BASE, 0), pPaletteA, pPaletteB, Weight,                \
                                     kiv::pal::kHalfEntries);                                               \
    }

#endif
