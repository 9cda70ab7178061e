// DMA copies and fills on the console: results, bounds and the checks.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "doctest_console.h"
#include "kiv_hw.h"
#include "kivtest.h"

namespace {

volatile u16 &RegVCount = *reinterpret_cast<volatile u16 *>(0x04000006);
// The control halfword of DMA channel 3. It reads 0 when the channel is stopped.
volatile u16 &RegDma3Control = *reinterpret_cast<volatile u16 *>(0x040000DE);
u8 *const kVram = reinterpret_cast<u8 *>(MEM_VRAM);

// Both arrays are word-aligned so that the misaligned cases are exact: one element further is
// halfword-aligned but not word-aligned, and one byte further is odd.
alignas(4) u16 gSource[64];
alignas(4) u16 gTarget[64];

// Since i * 7 alone would repeat every 256 bytes, i >> 8 adds one more for each such block: byte 0
// is seed and byte 256 is seed + 1. A copy that is off by 256 bytes is noticed.
void Pattern(void *p, u32 bytes, u32 seed) {
    u8 *b = static_cast<u8 *>(p);
    for (u32 i = 0; i < bytes; ++i) b[i] = static_cast<u8>(seed + i * 7 + (i >> 8));
}

// Byte access that works in video RAM too (it has no byte writes).
u8 ReadByte(const u8 *base, u32 offset) { return base[offset]; }

// Returns at once if the line is already being drawn, possibly near its end. A line above 227
// would never come and the loop would not finish.
void WaitForLine(u16 line) {
    while (RegVCount != line) {
    }
}

}  // namespace

// The first cases break one rule each, the later ones several at once to fix the order in which
// the rules are tested.
TEST_CASE("every check of the DMA functions" * doctest::test_suite("checks")) {
    // The copies test destination null, source null, size, destination alignment, then source
    // alignment. The 16-bit and 32-bit fills differ: they test alignment before size. kiv_DmaSet8
    // and kiv_DmaZeroMemory have no alignment case because they accept odd addresses.
    static const kivt::CheckCase cases[] = {
        {"copy16 null dest", [] { kiv_DmaCopy16(nullptr, gSource, 1); }, "pDest != NULL", "kiv_DmaCopy16", "pDest must not be NULL"},
        {"copy16 null src", [] { kiv_DmaCopy16(gTarget, nullptr, 1); }, "pSrc != NULL", "kiv_DmaCopy16", "pSrc must not be NULL"},
        {"copy16 zero", [] { kiv_DmaCopy16(gTarget, gSource, 0); }, "SizeIn16BitWords > 0", "kiv_DmaCopy16", "SizeIn16BitWords must not be zero!"},
        {"copy16 odd dest", [] { kiv_DmaCopy16(reinterpret_cast<u8 *>(gTarget) + 1, gSource, 1); }, "ADDR_HALFWORDALIGNED(pDest)", "kiv_DmaCopy16", "Destination address must be halfword aligned when using 16bit dma transfers."},
        {"copy16 odd src", [] { kiv_DmaCopy16(gTarget, reinterpret_cast<u8 *>(gSource) + 1, 1); }, "ADDR_HALFWORDALIGNED(pSrc)", "kiv_DmaCopy16", "Source address must be halfword aligned when using 16bit dma transfers."},
        {"copy16 first failing check wins", [] { kiv_DmaCopy16(nullptr, nullptr, 0); }, "pDest != NULL", "kiv_DmaCopy16", "pDest must not be NULL"},
        {"vbl null dest", [] { kiv_DmaCopy16VBL(nullptr, gSource, 1); }, "pDest != NULL", "kiv_DmaCopy16VBL", "pDest must not be NULL"},
        {"vbl null src", [] { kiv_DmaCopy16VBL(gTarget, nullptr, 1); }, "pSrc != NULL", "kiv_DmaCopy16VBL", "pSrc must not be NULL"},
        {"vbl zero", [] { kiv_DmaCopy16VBL(gTarget, gSource, 0); }, "SizeIn16BitWords > 0", "kiv_DmaCopy16VBL", "SizeIn16BitWords must not be zero!"},
        {"vbl odd dest", [] { kiv_DmaCopy16VBL(reinterpret_cast<u8 *>(gTarget) + 1, gSource, 1); }, "ADDR_HALFWORDALIGNED(pDest)", "kiv_DmaCopy16VBL", "Destination address must be halfword aligned when using 16bit dma transfers."},
        {"vbl odd src", [] { kiv_DmaCopy16VBL(gTarget, reinterpret_cast<u8 *>(gSource) + 1, 1); }, "ADDR_HALFWORDALIGNED(pSrc)", "kiv_DmaCopy16VBL", "Source address must be halfword aligned when using 16bit dma transfers."},
        {"copy32 null dest", [] { kiv_DmaCopy32(nullptr, gSource, 1); }, "pDest != NULL", "kiv_DmaCopy32", "pDest must not be NULL"},
        {"copy32 null src", [] { kiv_DmaCopy32(gTarget, nullptr, 1); }, "pSrc != NULL", "kiv_DmaCopy32", "pSrc must not be NULL"},
        {"copy32 zero", [] { kiv_DmaCopy32(gTarget, gSource, 0); }, "SizeIn32BitWords > 0", "kiv_DmaCopy32", "SizeIn32BitWords must not be zero!"},
        {"copy32 dest not word", [] { kiv_DmaCopy32(gTarget + 1, gSource, 1); }, "ADDR_WORDALIGNED(pDest)", "kiv_DmaCopy32", "Destination address must be word aligned when using 32bit dma transfers."},
        {"copy32 src not word", [] { kiv_DmaCopy32(gTarget, gSource + 1, 1); }, "ADDR_WORDALIGNED(pSrc)", "kiv_DmaCopy32", "Source address must be word aligned when using 32bit dma transfers."},
        {"set32 null", [] { kiv_DmaSet32(nullptr, 0, 1); }, "pDest != NULL", "kiv_DmaSet32", "pDest must not be NULL"},
        {"set32 not word", [] { kiv_DmaSet32(gTarget + 1, 0, 1); }, "(((u32)pDest) & 3) == 0", "kiv_DmaSet32", "destination address must be multiple 4"},
        {"set32 zero", [] { kiv_DmaSet32(gTarget, 0, 0); }, "SizeIn32BitWords != 0", "kiv_DmaSet32", "SizeIn32BitWords must not be 0"},
        {"set16 null", [] { kiv_DmaSet16(nullptr, 0, 1); }, "pDest != NULL", "kiv_DmaSet16", "pDest must not be NULL"},
        {"set16 odd", [] { kiv_DmaSet16(reinterpret_cast<u8 *>(gTarget) + 1, 0, 1); }, "(((u32)pDest) & 1) == 0", "kiv_DmaSet16", "destination address must be multiple 2"},
        {"set16 zero", [] { kiv_DmaSet16(gTarget, 0, 0); }, "SizeIn16BitWords != 0", "kiv_DmaSet16", "SizeIn16BitWords must not be 0"},
        {"set8 null", [] { kiv_DmaSet8(nullptr, 0, 1); }, "pDest != NULL", "kiv_DmaSet8", "pDest must not be NULL"},
        {"set8 zero", [] { kiv_DmaSet8(gTarget, 0, 0); }, "SizeInBytes != 0", "kiv_DmaSet8", "SizeInBytes must not be 0"},
        {"zero null", [] { kiv_DmaZeroMemory(nullptr, 1); }, "pDest != NULL", "kiv_DmaZeroMemory", "pDest must not be NULL"},
        {"zero size reports under its own name", [] { kiv_DmaZeroMemory(gTarget, 0); }, "SizeInBytes != 0", "kiv_DmaZeroMemory", "SizeInBytes must not be 0"},
        // Several faults at once: the first check in order reports.
        {"copy32 all wrong", [] { kiv_DmaCopy32(nullptr, nullptr, 0); }, "pDest != NULL", "kiv_DmaCopy32", "pDest must not be NULL"},
        {"copy32 source before size", [] { kiv_DmaCopy32(gTarget, nullptr, 0); }, "pSrc != NULL", "kiv_DmaCopy32", "pSrc must not be NULL"},
        {"copy32 size before alignment", [] { kiv_DmaCopy32(gTarget + 1, gSource + 1, 0); }, "SizeIn32BitWords > 0", "kiv_DmaCopy32", "SizeIn32BitWords must not be zero!"},
        {"copy32 destination before source alignment", [] { kiv_DmaCopy32(gTarget + 1, gSource + 1, 1); }, "ADDR_WORDALIGNED(pDest)", "kiv_DmaCopy32", "Destination address must be word aligned when using 32bit dma transfers."},
        {"vbl all wrong", [] { kiv_DmaCopy16VBL(nullptr, nullptr, 0); }, "pDest != NULL", "kiv_DmaCopy16VBL", "pDest must not be NULL"},
        {"vbl source before size", [] { kiv_DmaCopy16VBL(gTarget, nullptr, 0); }, "pSrc != NULL", "kiv_DmaCopy16VBL", "pSrc must not be NULL"},
        {"vbl size before alignment", [] { kiv_DmaCopy16VBL(reinterpret_cast<u8 *>(gTarget) + 1, reinterpret_cast<u8 *>(gSource) + 1, 0); }, "SizeIn16BitWords > 0", "kiv_DmaCopy16VBL", "SizeIn16BitWords must not be zero!"},
        {"vbl destination before source alignment", [] { kiv_DmaCopy16VBL(reinterpret_cast<u8 *>(gTarget) + 1, reinterpret_cast<u8 *>(gSource) + 1, 1); }, "ADDR_HALFWORDALIGNED(pDest)", "kiv_DmaCopy16VBL", "Destination address must be halfword aligned when using 16bit dma transfers."},
        {"copy16 size before alignment", [] { kiv_DmaCopy16(reinterpret_cast<u8 *>(gTarget) + 1, reinterpret_cast<u8 *>(gSource) + 1, 0); }, "SizeIn16BitWords > 0", "kiv_DmaCopy16", "SizeIn16BitWords must not be zero!"},
        {"set32 all wrong", [] { kiv_DmaSet32(nullptr, 0, 0); }, "pDest != NULL", "kiv_DmaSet32", "pDest must not be NULL"},
        {"set32 alignment before size", [] { kiv_DmaSet32(gTarget + 1, 0, 0); }, "(((u32)pDest) & 3) == 0", "kiv_DmaSet32", "destination address must be multiple 4"},
        {"set16 all wrong", [] { kiv_DmaSet16(nullptr, 0, 0); }, "pDest != NULL", "kiv_DmaSet16", "pDest must not be NULL"},
        {"set16 alignment before size", [] { kiv_DmaSet16(reinterpret_cast<u8 *>(gTarget) + 1, 0, 0); }, "(((u32)pDest) & 1) == 0", "kiv_DmaSet16", "destination address must be multiple 2"},
        {"set8 all wrong", [] { kiv_DmaSet8(nullptr, 0, 0); }, "pDest != NULL", "kiv_DmaSet8", "pDest must not be NULL"},
        {"zero all wrong", [] { kiv_DmaZeroMemory(nullptr, 0); }, "pDest != NULL", "kiv_DmaZeroMemory", "pDest must not be NULL"},
    };
    kivt::ExpectChecks("src/kivDma", cases);
}

TEST_CASE("copies move exactly the units asked for") {
    const u32 sizes[] = {1, 2, 3, 255, 256, 1023, 4096};
    for (u32 units : sizes) {
        for (int width : {16, 32}) {
            INFO("units " << units << ", " << width << "-bit");
            const u32 bytes = units * (width / 8);
            // Static, because two blocks of over 16 KB each are too much for the stack. The 4
            // bytes beyond the largest transfer leave room for the probe at data[bytes].
            static kivt::Guarded<4096 * 4 + 4> source, target;
            source.Reset(0);
            // The seed changes with the size and the width, so data left from an earlier round
            // cannot pass for a correct copy.
            Pattern(source.data, bytes, units + width);
            target.Reset(0xEE);
            if (width == 16)
                kiv_DmaCopy16(target.data, source.data, units);
            else
                kiv_DmaCopy32(target.data, source.data, units);
            CHECK(memcmp(target.data, source.data, bytes) == 0);
            CHECK(target.data[bytes] == 0xEE);  // nothing past the last unit
            // The probe above sees an overrun of one unit inside the block; the guards see writes
            // that leave the block on either side.
            CHECK(target.Intact());
        }
    }
}

TEST_CASE("fills write the value into exactly the units asked for") {
    const u32 sizes[] = {1, 2, 3, 255, 4096};
    for (u32 units : sizes) {
        INFO("units " << units);
        static kivt::Guarded<4096 * 4 + 4> target;
        target.Reset(0xEE);
        // The four bytes of the value all differ, so swapped halves or a repeated halfword would
        // show.
        kiv_DmaSet32(target.data, 0x89ABCDEFu, units);
        // REQUIRE ends the test at the first wrong word instead of reporting up to 4,096 of them.
        for (u32 i = 0; i < units; ++i) REQUIRE(reinterpret_cast<u32 *>(target.data)[i] == 0x89ABCDEFu);
        CHECK(target.data[units * 4] == 0xEE);
        CHECK(target.Intact());
        CHECK(RegDma3Control == 0);  // the channel is stopped on return

        // The 16-bit fill covers half as many bytes for the same number of units, so the block is
        // reset first; otherwise the words of the fill above would still lie behind it.
        target.Reset(0xEE);
        kiv_DmaSet16(target.data, 0x1234, units);
        for (u32 i = 0; i < units; ++i) REQUIRE(reinterpret_cast<u16 *>(target.data)[i] == 0x1234);
        CHECK(target.data[units * 2] == 0xEE);
        CHECK(target.Intact());
        CHECK(RegDma3Control == 0);
    }
}

// The count register of channel 3 has 16 bits, and 65,536 cut to 16 bits is 0, which the hardware
// takes as the full 65,536 units.
TEST_CASE("a size of 65,536 units is a full transfer, not an empty one") {
    // 128 KB of external RAM between guards.
    const u32 halfwords = 65536;
    // 131,072 bytes of data with 16 guard bytes before and 16 behind.
    u8 *block = static_cast<u8 *>(malloc(halfwords * 2 + 32));
    REQUIRE(block != nullptr);
    u32 *front = reinterpret_cast<u32 *>(block);
    u16 *data = reinterpret_cast<u16 *>(block + 16);
    u32 *back = reinterpret_cast<u32 *>(block + 16 + halfwords * 2);
    // doctest runs the test case anew for each subcase, so both get a fresh block and fresh
    // guards.
    for (int i = 0; i < 4; ++i) front[i] = back[i] = kivt::kGuard;

    SUBCASE("16-bit fill") {
        kiv_DmaSet16(data, 0xA55A, halfwords);
        u32 wrong = 0;
        for (u32 i = 0; i < halfwords; ++i) wrong += data[i] != 0xA55A;
        CHECK(wrong == 0);
    }
    SUBCASE("16-bit copy") {
        // Source: video RAM with a pattern. It is 96 KB, so its last 32 KB repeat
        // the 32 KB before them (the console mirrors 0x06018000 onto 0x06010000).
        u16 *vram = reinterpret_cast<u16 *>(MEM_VRAM);
        // The multiplier is odd, so the low 16 bits differ for every i in this range and a
        // halfword read from the wrong place is recognised.
        for (u32 i = 0; i < 0xC000; ++i) vram[i] = static_cast<u16>(i * 40503u);
        kiv_DmaCopy16(data, vram, halfwords);
        u32 wrong = 0;
        for (u32 i = 0; i < halfwords; ++i) {
            // Halfword 0xC000 lies at byte 0x18000, the first mirrored address, and reads what is
            // at byte 0x10000, which is halfword 0x8000. Subtracting 0x4000 gives just that.
            const u32 from = i < 0xC000 ? i : i - 0x4000;
            wrong += data[i] != static_cast<u16>(from * 40503u);
        }
        CHECK(wrong == 0);
    }
    for (int i = 0; i < 4; ++i) {
        CHECK(front[i] == kivt::kGuard);
        CHECK(back[i] == kivt::kGuard);
    }
    free(block);
}

TEST_CASE("a 32-bit copy of 65,536 words moves all 256 KB") {
    // 256 KB from external RAM into video RAM, which mirrors every 128 KB (and its
    // last 32 KB onto the 32 KB before): only a full transfer leaves the tail of
    // the source in the places checked here.
    const u8 *ewram = reinterpret_cast<const u8 *>(MEM_EWRAM);
    kiv_DmaCopy32(reinterpret_cast<void *>(MEM_VRAM), ewram, 65536);
    // The second 128 KB of the source lands on top of the first, so the start of video RAM ends up
    // with the bytes from 0x20000 on. The comparison reads external RAM again, so these parts of
    // it must not change after the copy.
    CHECK(memcmp(kVram, ewram + 0x20000, 0x10000) == 0);
    // This area is written from source offset 0x30000 and then again, through the mirror, from
    // 0x38000. The later write stays.
    CHECK(memcmp(kVram + 0x10000, ewram + 0x38000, 0x8000) == 0);

    kiv_DmaSet32(reinterpret_cast<void *>(MEM_VRAM), 0, 65536);
    u32 nonZero = 0;
    for (u32 i = 0; i < 0x18000 / 4; ++i) nonZero += reinterpret_cast<const u32 *>(MEM_VRAM)[i] != 0;
    CHECK(nonZero == 0);
}

TEST_CASE("sizes above 65,536 units move whole") {
    // The destination runs up to the end of the video RAM area and one unit into
    // object attribute memory: video RAM repeats itself over its area, so only the
    // last unit lands outside it, in the first entry, and the guard after it shows
    // that nothing went further. Before, such a size moved size mod 65,536 units.
    volatile u16 *const oam = reinterpret_cast<volatile u16 *>(KIV_MEM_OAM);
    // Has to differ from all the values the cases write, or an overrun could look like an
    // untouched guard.
    constexpr u16 kOamGuard = 0xC0FE;
    // External RAM repeats after 256 KB, so word 65,536 of a copy from its start is word 0 again.
    // That is the value the 32-bit copy must leave in object memory, provided the word stays the
    // same until then.
    const u32 ewram0 = *reinterpret_cast<const volatile u32 *>(KIV_MEM_EWRAM);
    // This is 0x06FC0000, still inside the area where video RAM repeats. Word 65,536 counted from
    // here is the first word of object memory.
    u8 *const vramEnd32 = reinterpret_cast<u8 *>(KIV_MEM_OAM - 0x10000 * 4);  // 65,536 words before
    u8 *const vramEnd16 = reinterpret_cast<u8 *>(KIV_MEM_OAM - 0x10000 * 2);  // 65,536 halfwords before

    u16 *const source = static_cast<u16 *>(malloc(0x10001 * 2));
    REQUIRE(source != nullptr);
    // The loop includes index 0x10000, the one unit above 65,536. That element comes to 1, because
    // 65,536 times any number has a zero low halfword, and the two halfword copies must leave it
    // in oam[0].
    for (u32 i = 0; i <= 0x10000; ++i) source[i] = static_cast<u16>(i * 40503u + 1);

    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas in the table cannot capture anything. The
        // source comes in as a parameter and the targets through the statics below.
        void (*call)(u16 *source);
        u16 first, second;  // the first two object memory halfwords afterwards
        u32 guarded;        // where the guard starts
    };
    static u8 *sVramEnd32, *sVramEnd16;
    sVramEnd32 = vramEnd32;
    sVramEnd16 = vramEnd16;
    // A word covers two halfwords of object memory, low half first: 0x89ABCDEF gives 0xCDEF, then
    // 0x89AB. The byte fill starts one byte before the halfword target, so 0x20004 bytes reach
    // three bytes into object memory: 0xA7A7, then a second halfword with the low byte 0xA7 and
    // the guard's high byte.
    const Case cases[] = {
        {"kiv_DmaSet32, 65,537 words", [](u16 *) { kiv_DmaSet32(sVramEnd32, 0x89ABCDEFu, 0x10001); }, 0xCDEF, 0x89AB, 2},
        {"kiv_DmaCopy32, 65,537 words from external RAM, which repeats every 256 KB",
         [](u16 *) { kiv_DmaCopy32(sVramEnd32, reinterpret_cast<void *>(KIV_MEM_EWRAM), 0x10001); },
         static_cast<u16>(ewram0), static_cast<u16>(ewram0 >> 16), 2},
        {"kiv_DmaSet16, 65,537 halfwords", [](u16 *) { kiv_DmaSet16(sVramEnd16, 0x1234, 0x10001); }, 0x1234, kOamGuard, 1},
        {"kiv_DmaCopy16, 65,537 halfwords", [](u16 *s) { kiv_DmaCopy16(sVramEnd16, s, 0x10001); }, source[0x10000], kOamGuard, 1},
        {"kiv_DmaCopy16VBL, 65,537 halfwords", [](u16 *s) { kiv_DmaCopy16VBL(sVramEnd16, s, 0x10001); }, source[0x10000], kOamGuard, 1},
        {"kiv_DmaSet8, 131,076 bytes from an odd address",
         [](u16 *) { kiv_DmaSet8(sVramEnd16 - 1, 0xA7, 0x20004); }, 0xA7A7, static_cast<u16>((kOamGuard & 0xFF00) | 0xA7), 2},
        {"kiv_DmaZeroMemory, 131,074 bytes", [](u16 *) { kiv_DmaZeroMemory(sVramEnd16, 0x20002); }, 0, kOamGuard, 1},
    };
    for (const Case &c : cases) {
        INFO("case: " << doctest::String(c.name));
        // The case before has overwritten the first halfwords, so the guards are laid afresh each
        // time.
        for (u32 i = 0; i < 4; ++i) oam[i] = kOamGuard;
        c.call(source);
        // The copy armed for the vertical blank may still be pending when its call returns. The
        // hardware clears the enable bit when the transfer is done.
        while (*reinterpret_cast<volatile u16 *>(KIV_MEM_IO + KIV_OFS_DMA3CNT_H) & KIV_DMA_ENABLE) {
        }
        CHECK(oam[0] == c.first);
        CHECK(oam[1] == c.second);
        for (u32 i = c.guarded; i < 4; ++i) CHECK(oam[i] == kOamGuard);
    }
    free(source);
}

TEST_CASE("an edge byte in work RAM is a plain store: a handler's write to its neighbour is kept") {
    // A timer interrupt writes the other byte of the halfword while kiv_DmaSet8 writes
    // its edge byte; the delay is swept over every cycle of the call. A read and
    // rewrite of the halfword would put the old neighbour back whenever the handler
    // ran between the two.
    static volatile u32 sEwram;
    // The attribute places this word in internal RAM, so both kinds of work RAM are tried.
    KIV_IWRAM_BSS static volatile u32 sIwram;
    static volatile u8 *sNeighbour;
    static volatile bool sFired;
    volatile u32 *const words[] = {&sEwram, &sIwram};
    // The handler captures nothing, so it gets its target and reports back through statics.
    kiv_IntrStartHandler(INT_TYPE_TIM2, [] {
        *sNeighbour = 0x5C;
        // Stops the timer, which would otherwise reload and fire again, so there is one interrupt
        // for each arming.
        KIV_REG_TM_CNT_H(2) = 0;
        sFired = true;
    });
    for (volatile u32 *word : words) {
        INFO("at " << ADDR(word));
        volatile u8 *const bytes = reinterpret_cast<volatile u8 *>(word);
        // Byte 0 is the neighbour the handler writes and byte 1 is the edge byte kiv_DmaSet8
        // writes; both belong to the same halfword.
        sNeighbour = bytes;
        u32 lost = 0, unwritten = 0;
        for (u32 delay = 1; delay < 600; ++delay) {
            *word = 0;
            sFired = false;
            // The timer counts up and interrupts when it passes 0xFFFF, so a delay of 1 loads
            // 0xFFFF. The start value has to be set before the enable bit, since enabling the
            // timer is what loads it.
            KIV_REG_TM_CNT_L(2) = static_cast<u16>(0x10000 - delay);
            KIV_REG_TM_CNT_H(2) = KIV_TIMER_ENABLE | KIV_TIMER_IRQ;
            kiv_DmaSet8(const_cast<u8 *>(bytes) + 1, 0xA7, 1);
            // With a long delay the interrupt comes after the fill has returned. Without this wait
            // the results would be read too early and the late write would fall into the next
            // round.
            while (!sFired) {
            }
            lost += bytes[0] != 0x5C;
            unwritten += bytes[1] != 0xA7;
        }
        CHECK(lost == 0);
        CHECK(unwritten == 0);
    }
    // The handler is removed and pending requests are acknowledged by writing ones to the flag
    // register, so later tests start without a leftover interrupt.
    kiv_IntrStopAll();
    KIV_REG_IF = KIV_IRQ_ALL;
}

TEST_CASE("a copy armed for the vertical blank") {
    // None of the values is 0, so a cleared target tells clearly whether the copy has run.
    for (u32 i = 0; i < 64; ++i) gSource[i] = static_cast<u16>(0x4000 + i);

    SUBCASE("moves nothing until the blank, then everything") {
        memset(gTarget, 0, sizeof gTarget);
        WaitForLine(20);
        kiv_DmaCopy16VBL(gTarget, gSource, 64);
        CHECK(gTarget[0] == 0);
        CHECK(gTarget[63] == 0);
        kivt::WaitVBlankStart();
        WaitForLine(161);
        CHECK(memcmp(gTarget, gSource, sizeof gTarget) == 0);
    }
    SUBCASE("is cancelled by any later DMA call, which still does its own work") {
        // Sixteen bytes, filled completely by each of the later calls: 4 words, 8 halfwords or 16
        // bytes. It is static so that the lambdas can reach it without a capture.
        static u32 other[4];
        static void (*const laterCalls[])() = {
            [] { kiv_DmaSet32(other, 7, 4); },
            [] { kiv_DmaSet16(other, 7, 8); },
            [] { kiv_DmaSet8(other, 7, 16); },
            [] { kiv_DmaCopy32(other, gSource, 4); },
            [] { kiv_DmaCopy16(other, gSource, 8); },
        };
        for (u32 i = 0; i < sizeof laterCalls / sizeof laterCalls[0]; ++i) {
            INFO("later call " << i);
            memset(gTarget, 0, sizeof gTarget);
            memset(other, 0, sizeof other);
            WaitForLine(20);
            kiv_DmaCopy16VBL(gTarget, gSource, 64);
            laterCalls[i]();
            // The last word is nonzero only if the later call moved its data up to the end.
            CHECK(other[3] != 0);
            kivt::WaitVBlankStart();
            WaitForLine(161);
            // Past the blank the target is still zero at both ends, so the armed copy was dropped
            // and not merely delayed.
            CHECK(gTarget[0] == 0);
            CHECK(gTarget[63] == 0);
        }
    }
}

TEST_CASE("byte fills leave the neighbouring bytes intact, in work RAM and in video RAM") {
    struct Case {
        u32 offset;
        u32 size;
    };
    // Odd and even starts are paired with odd and even sizes. Offset 1 with 4 bytes has an edge
    // byte at both ends and one whole halfword between; offset 1 with 2 bytes is two edge bytes
    // with nothing between; 0 with 5 has an edge at the end alone.
    const Case cases[] = {{1, 1}, {0, 1}, {1, 4}, {0, 5}, {1, 2}, {0, 2}, {3, 100}, {2, 101}, {1, 4095}};
    // Large enough for the longest window: 1 + 4095 + 8 = 4,104 bytes.
    u8 *const ewramBlock = static_cast<u8 *>(malloc(4200));
    REQUIRE(ewramBlock != nullptr);
    // Palette and object memory take the read and rewrite as video memory does; they
    // are 1 KB each, so the longest case stays out of them.
    struct Region {
        const char *name;
        u8 *base;
        u32 size;
    };
    const Region regions[] = {{"external RAM", ewramBlock, 4200},
                              {"video RAM", kVram + 0x4000, 0x4000},
                              {"palette RAM", reinterpret_cast<u8 *>(KIV_MEM_PAL + 0x100), 0x300},
                              {"object memory", reinterpret_cast<u8 *>(KIV_MEM_OAM + 0x100), 0x300}};

    for (const Region &region : regions) {
        for (const Case &c : cases) {
            // Four bytes before the offset and four after the fill are watched as neighbours.
            const u32 window = c.offset + c.size + 8;
            if (window > region.size) continue;
            INFO(doctest::String(region.name) << ", offset " << c.offset << ", " << c.size << " bytes");
            u8 *base = region.base;
            // Pattern with halfword stores: video RAM ignores byte stores' intent.
            for (u32 i = 0; i < window; i += 2)
                *reinterpret_cast<u16 *>(base + i) = static_cast<u16>(((i + 0x31) & 0xFF) | (((i + 0x32) & 0xFF) << 8));
            // The base plus 4 is even in every region, so c.offset alone decides whether the fill
            // starts on an odd address.
            kiv_DmaSet8(base + 4 + c.offset, 0xA7, c.size);
            u32 wrong = 0;
            for (u32 i = 0; i < window; ++i) {
                // For offset 1 and 4 bytes this is true for i = 5 to 8; bytes 4 and 9 share a
                // halfword with an edge byte and must keep their pattern.
                const bool inside = i >= 4 + c.offset && i < 4 + c.offset + c.size;
                const u8 expected = inside ? 0xA7 : static_cast<u8>(i + 0x31);
                wrong += ReadByte(base, i) != expected;
            }
            CHECK(wrong == 0);
        }
    }

    // Zeroing goes the same way.
    for (u32 i = 0; i < 16; i += 2) *reinterpret_cast<u16 *>(kVram + i) = 0xFFFF;
    // Bytes 3 to 11: one edge byte, then four whole halfwords. Byte 2 shares its halfword with
    // byte 3 and must stay 0xFF.
    kiv_DmaZeroMemory(kVram + 3, 9);
    for (u32 i = 0; i < 16; ++i) {
        INFO("byte " << i);
        CHECK(ReadByte(kVram, i) == ((i >= 3 && i < 12) ? 0 : 0xFF));
    }
    free(ewramBlock);
}

TEST_CASE("module banner") { kivt::ExpectBannerInImage(KIVDMA_C, "KIV Library 2.5 DMA Module"); }
