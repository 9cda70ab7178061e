// Palettes on the console: fade, blend, invert and clear, and the background and
// object palette functions on palette RAM.
#include <string.h>

#include "compress.h"
#include "doctest_console.h"
#include "kivtest.h"

namespace {

// Palette RAM holds 256 background entries of two bytes, followed 0x200 bytes later by 256 object
// entries. Access goes through u16 pointers because the memory does not take single byte writes
// properly.
u16 *const kBgPal = reinterpret_cast<u16 *>(MEM_PAL);
u16 *const kObjPal = reinterpret_cast<u16 *>(MEM_PAL + 0x200);

// Shared scratch runs with a few entries beyond the 256 that a call may take. Tests leave their
// contents behind, so a test that depends on the values must fill them first.
alignas(4) u16 gA[260];
alignas(4) u16 gB[260];
u8 gOdd[8] __attribute__((aligned(4)));
// The array is aligned to 4, so one byte in is certain to be odd. It is passed just to calls
// expected to stop at a check, before any access through it.
u16 *const kOddPointer = reinterpret_cast<u16 *>(gOdd + 1);

// Channel 0 is the lowest five bits, 1 the middle and 2 the top five of the 15-bit colour; bit 15
// is dropped by the mask.
u32 Channel(u32 c, u32 i) { return (c >> (5 * i)) & 31; }

// Fade of one entry, channel by channel, as the contract states it.
u16 FadeReference(u16 s, u16 c, u32 w) {
    u32 out = 0;
    // The division drops the remainder, so results round down in both directions: 31 toward 0 at
    // weight 1 is 31 * 31 / 32 = 30, and 0 toward 31 at weight 1 is 31 / 32 = 0.
    for (u32 i = 0; i < 3; ++i) out |= ((Channel(s, i) * (32 - w) + Channel(c, i) * w) / 32) << (5 * i);
    const bool s15 = s & 0x8000, c15 = c & 0x8000;
    // Bit 15 is not mixed. It survives when both colours have it, and at the two ends it follows
    // the colour that is taken whole.
    if ((s15 && c15) || (w == 0 && s15) || (w == 32 && c15)) out |= 0x8000;
    return static_cast<u16>(out);
}

// Blend of one entry: A at 0, B at 31, w/32 of B between, bit 15 clear.
u16 BlendReference(u16 a, u16 b, u32 w) {
    if (w == 0) return a;
    // Needs its own case: by the formula, weight 31 would bring a channel from 0 to just 31 * 31 /
    // 32 = 30 and B would not be reached.
    if (w == 31) return b;
    u32 out = 0;
    for (u32 i = 0; i < 3; ++i) out |= ((Channel(a, i) * (32 - w) + Channel(b, i) * w) / 32) << (5 * i);
    return static_cast<u16>(out);
}

// A sweep of colours: every channel value in every position, extremes together,
// bit 15 set in every other entry.
u16 Sweep(u32 i, u32 seed) {
    // The factors 7, 13 and 29 are odd, so each channel runs through all 32 values in any aligned
    // block of 32 entries. Red and green then repeat; the i >> 5 term shifts blue so that the next
    // block has other combinations.
    const u32 r = (i * 7 + seed) & 31, g = (i * 13 + seed * 3) & 31, b = (i * 29 + seed * 5 + (i >> 5)) & 31;
    return static_cast<u16>(r | g << 5 | b << 10 | ((i + seed) & 1) << 15);
}

void FillSweep(u16 *p, u32 n, u32 seed) {
    for (u32 i = 0; i < n; ++i) p[i] = Sweep(i, seed);
}

}  // namespace

// ------------------------------------------------------------------ checks

TEST_CASE("every check of the palette primitives" * doctest::test_suite("checks")) {
    // A row that breaks two rules fixes the order of the checks: null with count 257 must report
    // the null. The blend rows follow the argument order, with the destination first, then A, then
    // B.
    static const kivt::CheckCase cases[] = {
        {"invert null, count also too large", [] { kiv_PalInvert(nullptr, 257); }, "pPaletteMemory != NULL", "kiv_PalInvert", "pPaletteMemory must not be NULL"},
        {"invert 257", [] { kiv_PalInvert(gA, 257); }, "Count <= 256", "kiv_PalInvert", "Count must not be greater than 256"},
        {"invert odd", [] { kiv_PalInvert(kOddPointer, 1); }, "ADDR_HALFWORDALIGNED(pPaletteMemory)", "kiv_PalInvert", "pPaletteMemory is not halfword aligned"},
        {"clear null", [] { kiv_PalClear(nullptr, 1, 0); }, "pPaletteMemory != NULL", "kiv_PalClear", "pPaletteMemory must not be NULL"},
        {"clear 257", [] { kiv_PalClear(gA, 257, 0); }, "Count <= 256", "kiv_PalClear", "Count must not be greater than 256"},
        {"clear odd", [] { kiv_PalClear(kOddPointer, 1, 0); }, "ADDR_HALFWORDALIGNED(pPaletteMemory)", "kiv_PalClear", "pPaletteMemory is not halfword aligned"},
        {"blend null dest", [] { kiv_PalBlend(nullptr, gA, gB, 1, 1); }, "pDest != NULL", "kiv_PalBlend", "pDest must not be NULL"},
        {"blend odd dest", [] { kiv_PalBlend(kOddPointer, gA, gB, 1, 1); }, "ADDR_HALFWORDALIGNED(pDest)", "kiv_PalBlend", "pDest must be halfword-aligned"},
        {"blend null A", [] { kiv_PalBlend(gA, nullptr, gB, 1, 1); }, "pPaletteA != NULL", "kiv_PalBlend", "pPaletteA must not be NULL"},
        {"blend odd A", [] { kiv_PalBlend(gA, kOddPointer, gB, 1, 1); }, "ADDR_HALFWORDALIGNED(pPaletteA)", "kiv_PalBlend", "pPaletteA must be halfword-aligned"},
        {"blend null B", [] { kiv_PalBlend(gA, gA, nullptr, 1, 1); }, "pPaletteB != NULL", "kiv_PalBlend", "pPaletteB must not be NULL"},
        {"blend odd B", [] { kiv_PalBlend(gA, gA, kOddPointer, 1, 1); }, "ADDR_HALFWORDALIGNED(pPaletteB)", "kiv_PalBlend", "pPaletteB must be halfword-aligned"},
        {"blend weight 32", [] { kiv_PalBlend(gA, gA, gB, 32, 1); }, "Weight<32", "kiv_PalBlend", "Weight must not be greater than 31"},
    };
    kivt::ExpectChecks("src/kivPal", cases);

    // Clears of 0 entries pass their own checks and stop in the DMA fill's.
    static const kivt::CheckCase zero[] = {
        {"clear of 0 entries", [] { kiv_PalClear(gA, 0, 0); }, "SizeIn16BitWords != 0", "kiv_DmaSet16", "SizeIn16BitWords must not be 0"},
        {"ranged clear of 0 entries", [] { kiv_PalObjClear(5, 0, 0); }, "SizeIn16BitWords != 0", "kiv_DmaSet16", "SizeIn16BitWords must not be 0"},
    };
    kivt::ExpectChecks("src/kivDma", zero);
}

// The rows that the two halves share, stamped out for each.
#define PAL_HALF_ROWS(Half)                                                                                          \
    {"load null", [] { kiv_Pal##Half##Load(nullptr, 0); }, "SourceData != NULL", "kiv_Pal" #Half "Load", "SourceData must not be NULL"}, \
    {"load 0 colours", [] { kiv_Pal##Half##Load(gA, 0); }, "NumColors != 0", "kiv_Pal" #Half "Load", "NumColors must not be 0"}, \
    {"load odd", [] { kiv_Pal##Half##Load(kOddPointer, 300); }, "ADDR_HALFWORDALIGNED(SourceData)", "kiv_Pal" #Half "Load", "SourceData must be halfword-aligned"}, \
    {"load 257 colours", [] { kiv_Pal##Half##Load(gA, 257); }, "NumColors <= 256", "kiv_Pal" #Half "Load", "NumColors must not be greater than 256"}, \
    {"load256 null", [] { kiv_Pal##Half##Load256(nullptr); }, "SourceData != NULL", "kiv_Pal" #Half "Load256", "SourceData must not be NULL"}, \
    {"load256 odd", [] { kiv_Pal##Half##Load256(kOddPointer); }, "ADDR_HALFWORDALIGNED(SourceData)", "kiv_Pal" #Half "Load256", "SourceData must be halfword-aligned"}, \
    {"load16 uncomp bank 16", [] { kiv_Pal##Half##Load16UnComp(gA, 16, 0); }, "PaletteBank < 16", "kiv_Pal" #Half "Load16UnComp", "PaletteBank must not be greater than 15"}, \
    {"load16 uncomp lz77 for work RAM", [] { kiv_Pal##Half##Load16UnComp(gA, 15, KIV_COMPRESSION_LZ77_WRAM); }, "CompressionType != KIV_COMPRESSION_LZ77_WRAM", "kiv_Pal" #Half "Load16UnComp", "Palette RAM takes no byte writes: use KIV_COMPRESSION_LZ77_VRAM for LZ77 data."}, \
    {"load16 uncomp rl for work RAM", [] { kiv_Pal##Half##Load16UnComp(gA, 15, KIV_COMPRESSION_RL_WRAM); }, "CompressionType != KIV_COMPRESSION_RL_WRAM", "kiv_Pal" #Half "Load16UnComp", "Palette RAM takes no byte writes: use KIV_COMPRESSION_RL_VRAM for run-length data."}, \
    {"load256 uncomp lz77 for work RAM", [] { kiv_Pal##Half##Load256UnComp(gA, KIV_COMPRESSION_LZ77_WRAM); }, "CompressionType != KIV_COMPRESSION_LZ77_WRAM", "kiv_Pal" #Half "Load256UnComp", "Palette RAM takes no byte writes: use KIV_COMPRESSION_LZ77_VRAM for LZ77 data."}, \
    {"load256 uncomp rl for work RAM", [] { kiv_Pal##Half##Load256UnComp(gA, KIV_COMPRESSION_RL_WRAM); }, "CompressionType != KIV_COMPRESSION_RL_WRAM", "kiv_Pal" #Half "Load256UnComp", "Palette RAM takes no byte writes: use KIV_COMPRESSION_RL_VRAM for run-length data."}, \
    {"save16 null", [] { kiv_Pal##Half##Save16(nullptr, 16); }, "pDest != NULL", "kiv_Pal" #Half "Save16", "pDest must not be NULL"}, \
    {"save16 odd", [] { kiv_Pal##Half##Save16(kOddPointer, 16); }, "ADDR_HALFWORDALIGNED(pDest)", "kiv_Pal" #Half "Save16", "pDest must be halfword-aligned"}, \
    {"save16 bank 16", [] { kiv_Pal##Half##Save16(gA, 16); }, "PaletteBank < 16", "kiv_Pal" #Half "Save16", "PaletteBank must not be greater than 15"}, \
    {"save256 null", [] { kiv_Pal##Half##Save256(nullptr); }, "pDest != NULL", "kiv_Pal" #Half "Save256", "pOut must not be NULL"}, \
    {"save256 odd", [] { kiv_Pal##Half##Save256(kOddPointer); }, "ADDR_HALFWORDALIGNED(pDest)", "kiv_Pal" #Half "Save256", "pDest must be halfword-aligned"}, \
    {"clear index 256", [] { kiv_Pal##Half##Clear(256, 0, 0); }, "Index <= 255", "kiv_Pal" #Half "Clear", "Index must not be greater than 255"}, \
    {"clear count 257", [] { kiv_Pal##Half##Clear(0, 257, 0); }, "Count <= 256", "kiv_Pal" #Half "Clear", "Count must not be greater than 256"}, \
    {"clear past the half", [] { kiv_Pal##Half##Clear(1, 256, 0); }, "(Index+Count) <= 256", "kiv_Pal" #Half "Clear", "You cannot clear more than 256 colors"}, \
    {"clear16 bank 16", [] { kiv_Pal##Half##Clear16(16); }, "(PaletteBank < 16)", "kiv_Pal" #Half "Clear16", "PaletteBank must between 0..15"}, \
    {"invert index 256", [] { kiv_Pal##Half##Invert(256, 0); }, "Index <= 255", "kiv_Pal" #Half "Invert", "Index must not be greater than 255"}, \
    {"invert count 257", [] { kiv_Pal##Half##Invert(0, 257); }, "Count <= 256", "kiv_Pal" #Half "Invert", "Count must not be greater than 256"}, \
    {"invert past the half", [] { kiv_Pal##Half##Invert(1, 256); }, "(Index+Count) <= 256", "kiv_Pal" #Half "Invert", "You cannot clear more than 256 colors"}, \
    {"invert16 bank 16", [] { kiv_Pal##Half##Invert16(16); }, "PaletteBank < 16", "kiv_Pal" #Half "Invert16", "PaletteBank must between 0..15"}, \
    {"blend16 null A", [] { kiv_Pal##Half##Blend16(nullptr, gB, 16, 32); }, "pPaletteA != NULL", "kiv_Pal" #Half "Blend16", "pPaletteA must not be NULL"}, \
    {"blend16 odd A", [] { kiv_Pal##Half##Blend16(kOddPointer, gB, 0, 0); }, "ADDR_HALFWORDALIGNED(pPaletteA)", "kiv_Pal" #Half "Blend16", "pPaletteA must be halfword-aligned"}, \
    {"blend16 null B", [] { kiv_Pal##Half##Blend16(gA, nullptr, 0, 0); }, "pPaletteB != NULL", "kiv_Pal" #Half "Blend16", "pPaletteB must not be NULL"}, \
    {"blend16 odd B", [] { kiv_Pal##Half##Blend16(gA, kOddPointer, 0, 0); }, "ADDR_HALFWORDALIGNED(pPaletteB)", "kiv_Pal" #Half "Blend16", "pPaletteB must be halfword-aligned"}, \
    {"blend16 bank before weight", [] { kiv_Pal##Half##Blend16(gA, gB, 16, 32); }, "PaletteBank<16", "kiv_Pal" #Half "Blend16", "PaletteBank must not be greater than 15"}, \
    {"blend16 weight 32", [] { kiv_Pal##Half##Blend16(gA, gB, 15, 32); }, "Weight<32", "kiv_Pal" #Half "Blend16", "Weight must not be greater than 31"}, \
    {"blend256 null A", [] { kiv_Pal##Half##Blend256(nullptr, gB, 32); }, "pPaletteA != NULL", "kiv_Pal" #Half "Blend256", "pPaletteA must not be NULL"}, \
    {"blend256 odd A", [] { kiv_Pal##Half##Blend256(kOddPointer, gB, 0); }, "ADDR_HALFWORDALIGNED(pPaletteA)", "kiv_Pal" #Half "Blend256", "pPaletteA must be halfword-aligned"}, \
    {"blend256 null B", [] { kiv_Pal##Half##Blend256(gA, nullptr, 0); }, "pPaletteB != NULL", "kiv_Pal" #Half "Blend256", "pPaletteB must not be NULL"}, \
    {"blend256 odd B", [] { kiv_Pal##Half##Blend256(gA, kOddPointer, 0); }, "ADDR_HALFWORDALIGNED(pPaletteB)", "kiv_Pal" #Half "Blend256", "pPaletteB must be halfword-aligned"}, \
    {"blend256 weight 32", [] { kiv_Pal##Half##Blend256(gA, gB, 32); }, "Weight<32", "kiv_Pal" #Half "Blend256", "Weight must not be greater than 31"}

TEST_CASE("every check of the background palette functions" * doctest::test_suite("checks")) {
    // The shared rows paste the half's name into both the call and the expected function name.
    // Several break more than one rule: an odd source with 300 colours must report the alignment,
    // and a null palette with bank 16 and weight 32 must report the null. The load16 rows stand
    // apart because the two halves differ there; this half tests alignment before the bank.
    static const kivt::CheckCase cases[] = {
        PAL_HALF_ROWS(Bg),
        {"load16 null", [] { kiv_PalBgLoad16(nullptr, 16); }, "SourceData != NULL", "kiv_PalBgLoad16", "SourceData must not be NULL"},
        {"load16 odd with bank 16: alignment first", [] { kiv_PalBgLoad16(kOddPointer, 16); }, "ADDR_HALFWORDALIGNED(SourceData)", "kiv_PalBgLoad16", "SourceData must be halfword-aligned"},
        {"load16 bank 16", [] { kiv_PalBgLoad16(gA, 16); }, "PaletteBank < 16", "kiv_PalBgLoad16", "PaletteBank must not be greater than 15"},
    };
    kivt::ExpectChecks("src/kivPalBg", cases);
}

TEST_CASE("every check of the object palette functions" * doctest::test_suite("checks")) {
    // Here load16 tests the bank before the alignment, the reverse of the background half, and its
    // null check has another expression and text. That is why these rows are not in the shared
    // macro.
    static const kivt::CheckCase cases[] = {
        PAL_HALF_ROWS(Obj),
        {"load16 null", [] { kiv_PalObjLoad16(nullptr, 16); }, "NULL != SourceData", "kiv_PalObjLoad16", "pPalette must not be NULL"},
        {"load16 odd with bank 16: bank first", [] { kiv_PalObjLoad16(kOddPointer, 16); }, "PaletteBank < 16", "kiv_PalObjLoad16", "PaletteBank must not be greater than 15"},
        {"load16 odd", [] { kiv_PalObjLoad16(kOddPointer, 15); }, "ADDR_HALFWORDALIGNED(SourceData)", "kiv_PalObjLoad16", "SourceData must be halfword-aligned"},
    };
    kivt::ExpectChecks("src/kivPalObj", cases);
}

TEST_CASE("the compressed loads leave the compression type to the decompression dispatch" * doctest::test_suite("checks")) {
    // Pointer and bank are valid here, so the load's own checks pass and the bad type travels on
    // to kiv_SwiUnComp, which compares it with the size of its jump table and reports from its own
    // file.
    static const kivt::CheckCase cases[] = {
        {"bg 256 type 5", [] { kiv_PalBgLoad256UnComp(gA, 5); }, "CompressionType < (sizeof(__kivSwiDecompressJumpTable)/sizeof(PDecompressFunc))", "kiv_SwiUnComp", "Specified CompressionType not supported yet"},
        {"obj 16 type 5", [] { kiv_PalObjLoad16UnComp(gA, 15, 5); }, "CompressionType < (sizeof(__kivSwiDecompressJumpTable)/sizeof(PDecompressFunc))", "kiv_SwiUnComp", "Specified CompressionType not supported yet"},
    };
    kivt::ExpectChecks("src/kivSwi", cases);
}

// -------------------------------------------------------------------- fade

TEST_CASE("fade matches the per-channel rule for every weight and a sweep of colours") {
    static u16 source[64], out[64];
    // The list includes black, white with and without bit 15, bit 15 alone and single saturated
    // channels, so both the rounding and the bit 15 rule are met at their extremes.
    const u16 colors[] = {0x0000, 0x7FFF, 0xFFFF, 0x8000, 0x1234, 0x4E73, 0x03E0, 0xFC1F};
    FillSweep(source, 64, 3);
    u32 wrong = 0;
    for (u16 color : colors) {
        // Runs to 32 inclusive, where the colour replaces the source entirely; a blend, in
        // contrast, takes weights up to 31.
        for (u32 w = 0; w <= 32; ++w) {
            // 31 words: three single words before the rounds of four.
            kiv_PalFade(out, source, 62, color, w);
            for (u32 i = 0; i < 62; ++i) {
                if (out[i] != FadeReference(source[i], color, w)) {
                    // Prints the first four mismatches at most, while wrong goes on counting, so a
                    // broken fade does not flood the console.
                    if (wrong++ < 4) FAIL_CHECK("colour " << color << " weight " << w << " entry " << i << ": " << out[i]);
                }
            }
        }
    }
    CHECK(wrong == 0);
}

TEST_CASE("fade: the stated values, the ends of the weight range and counts") {
    static u16 black[4], out[4];
    kiv_PalFade(out, black, 1, 0x7FFF, 1);
    CHECK(out[0] == 0x0000);
    // White is 31 in each channel. At weight 2 that is 62 / 32 = 1, or 0x0421; at 16 it is 496 /
    // 32 = 15, or 0x3DEF; at 31 it is 961 / 32 = 30, or 0x7BDE. At weight 1 it still rounds down
    // to 0.
    kiv_PalFade(out, black, 1, 0x7FFF, 2);
    CHECK(out[0] == 0x0421);
    kiv_PalFade(out, black, 1, 0x7FFF, 16);
    CHECK(out[0] == 0x3DEF);
    kiv_PalFade(out, black, 1, 0x7FFF, 31);
    CHECK(out[0] == 0x7BDE);
    const u16 white = 0x7FFF;
    kiv_PalFade(out, &white, 1, 0x0000, 1);
    CHECK(out[0] == 0x7BDE);  // 31 toward 0 by one step gives 30

    // Weights above 32 are taken as 32.
    kiv_PalFade(out, black, 1, 0x9234, 40);
    CHECK(out[0] == 0x9234);

    // Count 0 touches nothing.
    out[0] = 0xABCD;
    kiv_PalFade(out, black, 0, 0x7FFF, 16);
    CHECK(out[0] == 0xABCD);
}

TEST_CASE("fade of every length and alignment, in place and into palette RAM, writes exactly the run") {
    // The longest run ends at byte 2 + 512 = 514 of 600, so the byte just after a run still lies
    // inside the buffer and can be checked, apart from the guards around it.
    static kivt::Guarded<600> dest;
    static u16 source[300], expected[300];
    FillSweep(source, 300, 11);
    // The two colours differ in bit 15 alone, which puts both sides of the bit 15 rule through
    // every length and alignment below.
    for (u16 color : {u16(0xC63F), u16(0x463F)}) {
    // Weights 0 and 32 are the ends, where one side is taken whole, and 7 is a true mix.
    for (u32 w : {0u, 7u, 32u}) {
        for (u32 destOffset : {0u, 2u}) {
            for (u32 srcOffset : {0u, 1u}) {
                // The short counts cover runs of less than one word and odd leftovers on either
                // side of whole words; 255 and 256 are the longest odd and even runs.
                for (u32 count : {1u, 2u, 3u, 4u, 5u, 9u, 15u, 255u, 256u}) {
                    INFO("colour " << color << ", weight " << w << ", dest +" << destOffset << " bytes, src +" << srcOffset << " entries, count " << count);
                    dest.Reset(0x5A);
                    u16 *d = reinterpret_cast<u16 *>(dest.data + destOffset);
                    kiv_PalFade(d, source + srcOffset, count, color, w);
                    u32 wrong = 0;
                    for (u32 i = 0; i < count; ++i) wrong += d[i] != FadeReference(source[srcOffset + i], color, w);
                    CHECK(wrong == 0);
                    // The fill byte right behind the run must survive, which catches a write
                    // rounded up to a whole word. Intact covers what lies outside the buffer.
                    CHECK(dest.data[destOffset + 2 * count] == 0x5A);
                    CHECK(dest.Intact());
                }
            }
        }
    }
    }
    // In place gives what a separate buffer gets.
    static u16 run[257];
    for (u32 i = 0; i < 257; ++i) {
        run[i] = source[i];
        expected[i] = FadeReference(source[i], 0x2D6B, 19);
    }
    // Starts one entry in, so run[0] serves as a neighbour that must keep its value.
    kiv_PalFade(run + 1, run + 1, 256, 0x2D6B, 19);
    CHECK(memcmp(run + 1, expected + 1, 256 * 2) == 0);
    CHECK(run[0] == source[0]);

    // A destination inside the source run, ahead of it: entry by entry, each
    // written before the next is read, so results feed later entries.
    for (u32 i = 0; i < 40; ++i) run[i] = source[i];
    // The first four results come from the source and the rest from results four entries earlier.
    // Entry 8, for instance, is source[0] faded twice. A fade that read ahead in larger blocks
    // before writing would give other values.
    for (u32 i = 0; i < 36; ++i) expected[i + 4] = FadeReference(i < 4 ? source[i] : expected[i], 0x2D6B, 19);
    kiv_PalFade(run + 4, run, 36, 0x2D6B, 19);
    CHECK(memcmp(run + 4, expected + 4, 36 * 2) == 0);

    // Into palette RAM, which takes no byte writes.
    kiv_PalFade(kObjPal, source, 256, 0x2D6B, 19);
    u32 wrong = 0;
    for (u32 i = 0; i < 256; ++i) wrong += kObjPal[i] != FadeReference(source[i], 0x2D6B, 19);
    CHECK(wrong == 0);
}

// ------------------------------------------------------------ invert, clear

TEST_CASE("invert complements all 16 bits; twice restores") {
    static u16 run[4] = {0x0000, 0x7FFF, 0x1234, 0x8001};
    // Three of four entries are inverted: an odd count, with the last entry left as the neighbour
    // that must not change.
    kiv_PalInvert(run, 3);
    CHECK(run[0] == 0xFFFF);
    CHECK(run[1] == 0x8000);
    CHECK(run[2] == 0xEDCB);
    CHECK(run[3] == 0x8001);
    kiv_PalInvert(run, 3);
    CHECK(run[0] == 0x0000);
    CHECK(run[1] == 0x7FFF);
    CHECK(run[2] == 0x1234);
    // A count of 0 is valid and does nothing.
    kiv_PalInvert(run, 0);
    CHECK(run[0] == 0x0000);
}

TEST_CASE("clear fills exactly the run") {
    static kivt::Guarded<520> run;
    run.Reset(0xEE);
    // The run starts at entry 1, off a word boundary, and has the full length of 256, leaving
    // entries 0 and 257 as neighbours. The two bytes of the fill value differ, so a fill by single
    // bytes would show.
    kiv_PalClear(reinterpret_cast<u16 *>(run.data + 2), 256, 0x8421);
    const u16 *entries = reinterpret_cast<const u16 *>(run.data);
    CHECK(entries[0] == 0xEEEE);
    for (u32 i = 1; i <= 256; ++i) REQUIRE(entries[i] == 0x8421);
    CHECK(entries[257] == 0xEEEE);
    CHECK(run.Intact());
}

// ------------------------------------------------------------------- blend

TEST_CASE("blend: weight 0 is A exactly, 31 is B exactly, monotone and rounded alike between") {
    static u16 a[64], b[64], out[64], previous[64];
    FillSweep(a, 64, 1);
    FillSweep(b, 64, 20);
    // These replace two entries of the sweep so that each channel crosses the full range in both
    // directions; the last checks of this test rely on them.
    a[0] = 0x0000, b[0] = 0x7FFF;  // the whole range of every channel
    a[1] = 0x7FFF, b[1] = 0x0000;
    u32 wrong = 0, backwards = 0;
    for (u32 w = 0; w < 32; ++w) {
        kiv_PalBlend(out, a, b, w, 64);
        for (u32 i = 0; i < 64; ++i) {
            wrong += out[i] != BlendReference(a[i], b[i], w);
            // Weight 0 has no earlier result to compare with.
            if (w > 0)
                for (u32 c = 0; c < 3; ++c) {
                    // The channels are unsigned, so they are cast before subtracting; otherwise a
                    // step down would wrap to a large positive number.
                    const s32 step = static_cast<s32>(Channel(out[i], c)) - static_cast<s32>(Channel(previous[i], c));
                    const s32 toward = static_cast<s32>(Channel(b[i], c)) - static_cast<s32>(Channel(a[i], c));
                    // A step may be 0 or go toward B. Where both colours have the same channel
                    // value, both halves of the condition apply and any movement counts as
                    // backwards.
                    backwards += (toward >= 0 && step < 0) || (toward <= 0 && step > 0);
                }
        }
        // Compares whole entries, so the ends must be plain copies of A and of B, unlike the
        // weights between them, which clear bit 15.
        if (w == 0) CHECK(memcmp(out, a, sizeof out) == 0);  // bit 15 included
        if (w == 31) CHECK(memcmp(out, b, sizeof out) == 0);
        memcpy(previous, out, sizeof out);
    }
    CHECK(wrong == 0);
    CHECK(backwards == 0);
    kiv_PalBlend(out, a, b, 16, 2);
    // Both directions give (0 * 16 + 31 * 16) / 32 = 15 per channel, so the order of A and B makes
    // no difference at weight 16.
    CHECK(out[0] == 0x3DEF);  // half way up, rounded down
    CHECK(out[1] == 0x3DEF);  // half way down, rounded down too
}

TEST_CASE("blend of every alignment and length, and in place, writes exactly the run") {
    static kivt::Guarded<600> dest;
    static u16 a[300], b[300];
    FillSweep(a, 300, 5);
    FillSweep(b, 300, 9);
    // Weights 0 and 31 are exact copies and 13 is a mix, so each kind of result meets every length
    // and alignment.
    for (u32 w : {0u, 13u, 31u}) {
        for (u32 destOffset : {0u, 2u}) {
            // Shifting B alone by one entry changes its alignment relative to A and the
            // destination, so the three runs cannot all be handled a word at a time in every case.
            for (u32 bOffset : {0u, 1u}) {
                for (u32 count : {1u, 3u, 12u, 16u, 255u, 256u}) {
                    INFO("weight " << w << ", dest +" << destOffset << " bytes, B +" << bOffset << ", count " << count);
                    dest.Reset(0x5A);
                    u16 *d = reinterpret_cast<u16 *>(dest.data + destOffset);
                    kiv_PalBlend(d, a, b + bOffset, w, count);
                    u32 wrong = 0;
                    for (u32 i = 0; i < count; ++i) wrong += d[i] != BlendReference(a[i], b[bOffset + i], w);
                    CHECK(wrong == 0);
                    CHECK(dest.data[destOffset + 2 * count] == 0x5A);
                    CHECK(dest.Intact());
                }
            }
        }
    }
    static u16 run[256], expected[256];
    for (u32 i = 0; i < 256; ++i) {
        run[i] = a[i];
        // Expected values are worked out from the untouched a before the call, because the blend
        // below overwrites its own first input.
        expected[i] = BlendReference(a[i], b[i], 22);
    }
    kiv_PalBlend(run, run, b, 22, 256);
    CHECK(memcmp(run, expected, sizeof run) == 0);
}

// ----------------------------------------------- background and object halves

namespace {

// Both halves get a known pattern: entry i of the background i, of the objects
// 0x4000 | i.
void Pattern() {
    for (u32 i = 0; i < 256; ++i) {
        kBgPal[i] = static_cast<u16>(i);
        kObjPal[i] = static_cast<u16>(0x4000 | i);
    }
}

// Entries of a half that differ from the pattern, as a bit set over 256 entries.
struct Changed {
    u32 bits[8] = {};
    u32 count = 0;
    // The shift binds tighter than the mask, so this picks bit i % 32 of the word and yields 0 or
    // 1.
    bool Has(u32 i) const { return bits[i / 32] >> (i % 32) & 1; }
};
// The tag must match the one Pattern gave that half: 0 for the background and 0x4000 for the
// objects. With the wrong one, entries would count as changed although nothing wrote to them.
Changed Diff(const u16 *half, u16 tag) {
    Changed out;
    for (u32 i = 0; i < 256; ++i)
        if (half[i] != static_cast<u16>(tag | i)) {
            out.bits[i / 32] |= 1u << (i % 32);
            ++out.count;
        }
    return out;
}

}  // namespace

TEST_CASE("ranged and banked operations reach exactly their entries of their own half") {
    // The case is run again for each subcase, so each of them starts from a fresh pattern.
    Pattern();
    SUBCASE("object clear of entries 10 to 13") {
        kiv_PalObjClear(10, 4, 0x001F);
        const Changed obj = Diff(kObjPal, 0x4000);
        CHECK(obj.count == 4);
        for (u32 i = 10; i < 14; ++i) CHECK(kObjPal[i] == 0x001F);
        CHECK(Diff(kBgPal, 0).count == 0);
    }
    SUBCASE("background clear of the last entry, and of all 256") {
        // Index 255 with count 1 adds up to exactly 256, the last range that the check accepts.
        kiv_PalBgClear(255, 1, 0x7C00);
        CHECK(Diff(kBgPal, 0).count == 1);
        CHECK(kBgPal[255] == 0x7C00);
        kiv_PalBgClear(0, 256, 0x001F);
        // Looks at the two ends instead of counting changes, because entry 31 holds 0x001F in the
        // pattern already and a count would give 255.
        CHECK(kBgPal[0] == 0x001F);
        CHECK(kBgPal[255] == 0x001F);
        CHECK(Diff(kObjPal, 0x4000).count == 0);
    }
    SUBCASE("bank clears fill 16 entries with black") {
        // Bank 3 covers entries 48 to 63, none of which is black in the pattern, so all 16 count.
        // Bank 0 would give 15, since its first entry is already 0.
        kiv_PalBgClear16(3);
        const Changed bg = Diff(kBgPal, 0);
        CHECK(bg.count == 16);
        for (u32 i = 48; i < 64; ++i) CHECK(kBgPal[i] == 0);
        kiv_PalObjClear256();
        for (u32 i = 0; i < 256; ++i) REQUIRE(kObjPal[i] == 0);
        // Still the 16 entries of bank 3: clearing the whole object half must not reach the
        // background.
        CHECK(Diff(kBgPal, 0).count == 16);
        kiv_PalBgClear256();
        for (u32 i = 0; i < 256; ++i) REQUIRE(kBgPal[i] == 0);
    }
    SUBCASE("inverts") {
        kiv_PalObjInvert16(15);
        const Changed obj = Diff(kObjPal, 0x4000);
        CHECK(obj.count == 16);
        for (u32 i = 240; i < 256; ++i) CHECK(kObjPal[i] == static_cast<u16>(~(0x4000 | i)));
        kiv_PalBgInvert(255, 1);
        CHECK(Diff(kBgPal, 0).count == 1);
        CHECK(kBgPal[255] == static_cast<u16>(~255u));
        // An empty range must leave entry 255 as the previous call left it.
        kiv_PalBgInvert(0, 0);
        CHECK(Diff(kBgPal, 0).count == 1);
        // Inverting the whole half twice, once through each function, restores it. Entry 255 alone
        // stays changed, from its own invert above.
        kiv_PalBgInvert256();
        kiv_PalBgInvert(0, 256);
        CHECK(Diff(kBgPal, 0).count == 1);
        kiv_PalObjInvert256();
        CHECK(kObjPal[0] == static_cast<u16>(~0x4000u));
        // Bank 15 was inverted earlier in this subcase, so the second invert brings it back to the
        // pattern while the other banks are now complemented.
        CHECK(kObjPal[240] == static_cast<u16>(0x4000 | 240));
        kiv_PalObjInvert(0, 1);
        CHECK(kObjPal[0] == 0x4000);
        kiv_PalBgInvert16(0);
        CHECK(kBgPal[15] == static_cast<u16>(~15u));
        CHECK(kBgPal[16] == 16);  // bank 1 untouched
    }
}

TEST_CASE("loads and saves move raw entries to and from the right places") {
    Pattern();
    // Bit 15 is set in every value and in none of the pattern, so each loaded entry is certain to
    // count as changed.
    for (u32 i = 0; i < 256; ++i) gA[i] = static_cast<u16>(0x8000 | (i * 37));
    SUBCASE("a load of one colour changes entry 0 only") {
        kiv_PalBgLoad(gA, 1);
        CHECK(kBgPal[0] == gA[0]);
        CHECK(Diff(kBgPal, 0).count == 1);
        kiv_PalObjLoad(gA, 256);
        CHECK(memcmp(kObjPal, gA, 512) == 0);
        CHECK(Diff(kBgPal, 0).count == 1);
    }
    SUBCASE("banks") {
        // Bank 15 begins at entry 15 * 16 = 240, and the 32 bytes compared are its 16 entries.
        kiv_PalObjLoad16(gA, 15);
        CHECK(memcmp(kObjPal + 240, gA, 32) == 0);
        CHECK(Diff(kObjPal, 0x4000).count == 16);
        // Source and destination are both 16 entries in, yet the function always reads from the
        // pointer it is given; the bank moves the destination alone.
        kiv_PalBgLoad16(gA + 16, 1);
        CHECK(memcmp(kBgPal + 16, gA + 16, 32) == 0);
        CHECK(Diff(kBgPal, 0).count == 16);
        static u16 saved[16];
        kiv_PalObjSave16(saved, 15);
        CHECK(memcmp(saved, gA, 32) == 0);
        // Bank 2 has not been written, so the save must return the pattern's entries 32 to 47. The
        // buffer still holds the object bank, so stale contents would show.
        kiv_PalBgSave16(saved, 2);
        CHECK(saved[0] == 32);
        CHECK(saved[15] == 47);
    }
    SUBCASE("save after load gives back the loaded entries, bit 15 included") {
        static u16 saved[256];
        kiv_PalBgLoad256(gA);
        kiv_PalBgSave256(saved);
        CHECK(memcmp(saved, gA, 512) == 0);
        // gB may hold zeros or what an earlier test left there; the round trip has to return it
        // unchanged either way.
        kiv_PalObjLoad256(gB);
        kiv_PalObjSave256(saved);
        CHECK(memcmp(saved, gB, 512) == 0);
    }
}

TEST_CASE("compressed loads decode into the bank or the half") {
    static constexpr std::array<u8, 32> kBank = [] {
        std::array<u8, 32> out{};
        // The low byte comes first, so this spells eight entries of 0x001F, pure red, and then
        // eight of 0x03E0, pure green: long runs of equal bytes that suit run-length coding.
        for (u32 i = 0; i < 32; i += 2) out[i] = static_cast<u8>(i < 16 ? 0x1F : 0xE0), out[i + 1] = static_cast<u8>(i < 16 ? 0x00 : 0x03);
        return out;
    }();
    // Encoded at compile time and aligned to 4, as the BIOS decompression calls need a source on a
    // word boundary.
    alignas(4) static constexpr auto kBankRl = kivc::RlEncode(kBank);
    static constexpr std::array<u8, 512> kHalf = [] {
        std::array<u8, 512> out{};
        // Entry n gets n in its low byte and n / 32 in its high byte, so entry 100 is 0x0364.
        // Every entry is different, which shows any that land in the wrong place.
        for (u32 i = 0; i < 512; i += 2) out[i] = static_cast<u8>(i / 2), out[i + 1] = static_cast<u8>(i / 64);
        return out;
    }();
    alignas(4) static constexpr auto kHalfLz = kivc::Lz77Encode(kHalf, 2);

    Pattern();
    // Uses the decoder that writes halfwords. Bank 3 starts at entry 48, and the change count
    // proves that decoding stopped after 16 entries.
    kiv_PalObjLoad16UnComp(kBankRl.bytes, 3, KIV_COMPRESSION_RL_VRAM);
    CHECK(memcmp(kObjPal + 48, kBank.data(), 32) == 0);
    CHECK(Diff(kObjPal, 0x4000).count == 16);
    kiv_PalBgLoad16UnComp(kBankRl.bytes, 0, KIV_COMPRESSION_NONE);
    CHECK(Diff(kBgPal, 0).count == 0);  // type 0 moves nothing
    kiv_PalBgLoad256UnComp(kHalfLz.bytes, KIV_COMPRESSION_LZ77_VRAM);
    CHECK(memcmp(kBgPal, kHalf.data(), 512) == 0);
    kiv_PalObjLoad256UnComp(kHalfLz.bytes, KIV_COMPRESSION_LZ77_VRAM);
    CHECK(memcmp(kObjPal, kHalf.data(), 512) == 0);
    // Written over the half decoded above, so the last check can show that the 240 entries before
    // bank 15, or 480 bytes, are still the earlier data.
    kiv_PalBgLoad16UnComp(kBankRl.bytes, 15, KIV_COMPRESSION_RL_VRAM);
    CHECK(memcmp(kBgPal + 240, kBank.data(), 32) == 0);
    CHECK(memcmp(kBgPal, kHalf.data(), 480) == 0);
}

TEST_CASE("bank and half blends write their entries only") {
    Pattern();
    FillSweep(gA, 256, 2);
    FillSweep(gB, 256, 30);
    kiv_PalObjBlend16(gA, gB, 4, 9);
    const Changed obj = Diff(kObjPal, 0x4000);
    for (u32 i = 0; i < 256; ++i) {
        // Bank 4 covers entries 64 to 79. The sources are single banks read from their first
        // entry, hence the 64 taken off the index; outside the bank the pattern must still stand.
        if (i >= 64 && i < 80)
            REQUIRE(kObjPal[i] == BlendReference(gA[i - 64], gB[i - 64], 9));
        else
            REQUIRE_FALSE(obj.Has(i));
    }
    CHECK(Diff(kBgPal, 0).count == 0);
    // Weight 31 gives B exactly, so a plain comparison with gB is enough, and entry 16 shows that
    // bank 1 was not reached.
    kiv_PalBgBlend16(gA, gB, 0, 31);
    CHECK(memcmp(kBgPal, gB, 32) == 0);
    CHECK(kBgPal[16] == 16);
    // Weight 0 gives A exactly, bit 15 included, and replaces the bank that the blend above had
    // filled from gB.
    kiv_PalBgBlend256(gA, gB, 0);
    CHECK(memcmp(kBgPal, gA, 512) == 0);
    kiv_PalObjBlend256(gA, gB, 17);
    u32 wrong = 0;
    for (u32 i = 0; i < 256; ++i) wrong += kObjPal[i] != BlendReference(gA[i], gB[i], 17);
    CHECK(wrong == 0);
}

TEST_CASE("module banners") {
    // Wrapping one side in doctest::String makes the comparison go by text and not by address.
    CHECK(doctest::String(KIVPAL_C) == "KIV Library 2.5 Palette Module");
    CHECK(doctest::String(KIVPALBG_C) == "KIV Library 2.5 Background Palette Module");
    CHECK(doctest::String(KIVPALOBJ_C) == "KIV Library 2.5 Object Palette Module");
}
