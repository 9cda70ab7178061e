// Palette blend and fade of 256 colours beside plain C loops, and the bitmap
// page clear and load beside raw DMA of the same size.
#include <stdio.h>

#include <array>

#include "bench.h"

namespace {

// All of these registers are volatile, so each access in the source reaches the hardware in order.
volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);
// The registers of DMA channel 3. The last one spans two 16-bit registers: the transfer count in
// the low half and the control bits in the high half, so a single 32-bit write sets both.
volatile u32 &RegDmaSource = *reinterpret_cast<volatile u32 *>(0x040000D4);
volatile u32 &RegDmaDest = *reinterpret_cast<volatile u32 *>(0x040000D8);
volatile u32 &RegDmaCount = *reinterpret_cast<volatile u32 *>(0x040000DC);

u16 *const kBgPal = reinterpret_cast<u16 *>(MEM_PAL);

// Packs three 5-bit channels, red lowest, and leaves bit 15 clear. The factors differ so that the
// channels vary independently: i = 1 with seed 1 gives 8, 14 and 30, which pack to 0x79C8.
constexpr u16 Colour(u32 i, u32 seed) {
    return static_cast<u16>(((i * 7 + seed) & 31) | ((i * 13 + seed) & 31) << 5 | ((i * 29 + seed) & 31) << 10);
}
template <u32 Seed>
constexpr std::array<u16, 256> MakePalette() {
    std::array<u16, 256> out{};
    for (u32 i = 0; i < 256; ++i) out[i] = Colour(i, Seed);
    return out;
}

// Two seeds give two different palettes, computed at compile time and left in ROM as constants.
// The 4-byte alignment lets a routine read them two colours to a word.
alignas(4) constexpr std::array<u16, 256> kRomA = MakePalette<1>();
alignas(4) constexpr std::array<u16, 256> kRomB = MakePalette<17>();
alignas(4) u16 gEwramA[256], gEwramB[256], gEwramOut[256];
// The section attribute places these copies in internal RAM. The first benchmark fills them at run
// time, before anything is measured.
alignas(4) __attribute__((section(".iwram_data"))) u16 gIwramA[256];
alignas(4) __attribute__((section(".iwram_data"))) u16 gIwramB[256];

// The plain loops a game would write, channel by channel.
__attribute__((noinline)) void BlendPlain(u16 *dest, const u16 *a, const u16 *b, u32 w, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 x = a[i], y = b[i];
        // The weights 32 - w and w add up to 32, so a result never exceeds 31 and cannot spill
        // into the next channel. With w = 13, mixing 31 with 0 gives 31 * 19 >> 5 = 18. w must
        // stay within 0 to 32, because 32 - w is unsigned and would wrap.
        const u32 r = ((x & 31) * (32 - w) + (y & 31) * w) >> 5;
        const u32 g = (((x >> 5) & 31) * (32 - w) + ((y >> 5) & 31) * w) >> 5;
        const u32 bl = (((x >> 10) & 31) * (32 - w) + ((y >> 10) & 31) * w) >> 5;
        dest[i] = static_cast<u16>(r | g << 5 | bl << 10);
    }
}

// The target colour is split into channels once, before the loop, so each pass unpacks one colour
// where BlendPlain unpacks two. The same 0 to 32 range holds for w.
__attribute__((noinline)) void FadePlain(u16 *dest, const u16 *src, u32 count, u16 color, u32 w) {
    const u32 cr = color & 31, cg = (color >> 5) & 31, cb = (color >> 10) & 31;
    for (u32 i = 0; i < count; ++i) {
        const u32 x = src[i];
        const u32 r = ((x & 31) * (32 - w) + cr * w) >> 5;
        const u32 g = (((x >> 5) & 31) * (32 - w) + cg * w) >> 5;
        const u32 b = (((x >> 10) & 31) * (32 - w) + cb * w) >> 5;
        dest[i] = static_cast<u16>(r | g << 5 | b << 10);
    }
}

// The count and control word must be written last, because its enable bit starts the transfer with
// whatever addresses are set by then. The count is in units of the transfer width, words or
// halfwords. SyncDma is called in here so that it falls inside the measured time.
void RawDma(void *dest, const void *src, u32 count, u32 control) {
    RegDmaDest = ADDR(dest);
    RegDmaSource = ADDR(src);
    RegDmaCount = count | (control << 16);
    kivb::SyncDma();
}

void Row(const char *name, u32 cycles) { kivb::Row(name, cycles, 256); }

}  // namespace

KIV_BENCH("Palette blend and fade, 256 colours into the background palette") {
    // The RAM copies hold the same colours as the ROM palettes, so the rows below differ in where
    // the data lies and not in what it is.
    for (u32 i = 0; i < 256; ++i) {
        gEwramA[i] = gIwramA[i] = kRomA[i];
        gEwramB[i] = gIwramB[i] = kRomB[i];
    }
    // Being constexpr, the weight can be used inside lambdas that capture nothing. It mixes 13/32
    // of the second palette or of the fade colour.
    constexpr u32 w = 13;
    Row("kiv_PalBgBlend256, palettes in ROM", kivb::MeasureWarm([] { kiv_PalBgBlend256(kRomA.data(), kRomB.data(), w); }));
    Row("kiv_PalBgBlend256, palettes in external RAM", kivb::MeasureWarm([] { kiv_PalBgBlend256(gEwramA, gEwramB, w); }));
    Row("kiv_PalBgBlend256, palettes in internal RAM", kivb::MeasureWarm([] { kiv_PalBgBlend256(gIwramA, gIwramB, w); }));
    Row("plain C blend loop, palettes in ROM", kivb::MeasureWarm([] { BlendPlain(kBgPal, kRomA.data(), kRomB.data(), w, 256); }));
    Row("plain C blend loop, palettes in external RAM", kivb::MeasureWarm([] { BlendPlain(kBgPal, gEwramA, gEwramB, w, 256); }));

    Row("kiv_PalFade, external RAM to palette RAM", kivb::MeasureWarm([] { kiv_PalFade(kBgPal, gEwramA, 256, 0x7FFF, w); }));
    Row("kiv_PalFade, ROM to palette RAM", kivb::MeasureWarm([] { kiv_PalFade(kBgPal, kRomA.data(), 256, 0x7FFF, w); }));
    Row("kiv_PalFade, external RAM to external RAM", kivb::MeasureWarm([] { kiv_PalFade(gEwramOut, gEwramA, 256, 0x7FFF, w); }));
    // 0xFFFF has the same three channels as 0x7FFF, so the difference from the first kiv_PalFade
    // row is the cost of bit 15 alone.
    Row("kiv_PalFade, colour with bit 15 (keeps it)", kivb::MeasureWarm([] { kiv_PalFade(kBgPal, gEwramA, 256, 0xFFFF, w); }));
    Row("plain C fade loop, external RAM to palette RAM", kivb::MeasureWarm([] { FadePlain(kBgPal, gEwramA, 256, 0x7FFF, w); }));
    // Measuring the same work at 16 and at 256 colours lets Slope separate the cost per colour
    // from the cost of the call.
    kivb::Slope("blend, bank and half, internal RAM",
                kivb::MeasureWarm([] { kiv_PalBgBlend16(gIwramA, gIwramB, 0, w); }), 16,
                kivb::MeasureWarm([] { kiv_PalBgBlend256(gIwramA, gIwramB, w); }), 256);
    kivb::Slope("kiv_PalFade, external RAM to palette RAM",
                kivb::MeasureWarm([] { kiv_PalFade(kBgPal, gEwramA, 16, 0x7FFF, w); }), 16,
                kivb::MeasureWarm([] { kiv_PalFade(kBgPal, gEwramA, 256, 0x7FFF, w); }), 256);
    kivb::Note("");
    kivb::Note("Both mix two colours per word read, two multiplications per pair of colours, in hand-written");
    kivb::Note("ARM code in internal RAM. The blend's fixed part (about 335 cycles) is one traced call (95 cycles");
    kivb::Note("of hooks), its checks, and the untraced blend code, which the palette modules call directly rather");
    // Together with the fixed part, 335 + 256 * 11.2 is about 3,200 cycles. ROM's 2 extra cycles a
    // colour make that about 3,700, and external RAM's 5 make it about 4,500.
    kivb::Note("than through the traced kiv_PalBlend. Per colour it costs 11.2 cycles with both palettes in internal");
    kivb::Note("RAM; palettes in ROM add about 2 cycles a colour and palettes in external RAM about 5 (reading over");
    kivb::Note("a 16-bit bus with wait states), so only palettes in internal RAM keep a blend of 256 colours under");
    kivb::Note("3,500 cycles. The fade reads one run and adds the colour's share as a constant; a colour with");
    kivb::Note("bit 15 set costs two more instructions per pair of colours (bit 15 is kept).");
}

KIV_BENCH("Bitmap mode 3: one page (76,800 bytes) beside raw DMA") {
    const u16 saved = RegDisplayControl;
    // This sets the mode bits and enables no background, so the page is written without being
    // displayed.
    RegDisplayControl = 3;
    void *const page = reinterpret_cast<void *>(0x06000000);
    const void *const rom = reinterpret_cast<const void *>(0x08000000);
    // The fill value on the stack (internal RAM), as kiv_DmaSet32 keeps it.
    volatile u32 fill = 0x12341234;
    // 19,200 words of 4 bytes make the 76,800-byte page.
    kivb::Row("kiv_BmpClear", kivb::MeasureWarm([] { kiv_BmpClear(0x1234); kivb::SyncDma(); }), 19200);
    // 0x8500 sets the enable bit, 32-bit units and a fixed source address, so the one word at fill
    // is read for every unit written.
    kivb::Row("raw DMA fill, 32-bit", kivb::MeasureWarm([&] { RawDma(page, const_cast<u32 *>(&fill), 19200, 0x8500); }), 19200);
    kivb::Row("kiv_BmpLoad from ROM", kivb::MeasureWarm([&] { kiv_BmpLoad(rom); kivb::SyncDma(); }), 38400);
    // 0x8000 sets only the enable bit, which leaves 16-bit units with both addresses counting up.
    // 38,400 halfwords cover the same page.
    kivb::Row("raw DMA copy, 16-bit, from ROM", kivb::MeasureWarm([&] { RawDma(page, rom, 38400, 0x8000); }), 38400);
    RegDisplayControl = saved;
    kivb::Note("Units: words for the clear, halfwords for the load.");
}
