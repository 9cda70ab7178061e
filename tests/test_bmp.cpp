// Bitmap modes on the console: the mode checks read from the display control
// register, the back buffer and flips, and loads and clears of whole pages.
#include <stdlib.h>
#include <string.h>

#include "compress.h"
#include "doctest_console.h"
#include "kivtest.h"

namespace {

// The reference is volatile so that each access reaches the display control register. Bits 0-2
// hold the mode and bit 4 picks the page shown in modes 4 and 5, so a flip can be read back from
// here.
volatile u16 &RegDisplayControl = *reinterpret_cast<volatile u16 *>(0x04000000);
u16 *const kVram16 = reinterpret_cast<u16 *>(MEM_VRAM);
// 96 KB of video RAM, counted in halfwords: 49,152.
constexpr u32 kVramHalfwords = 0x18000 / 2;
// The second page starts 0xA000 bytes into video RAM, which is halfword 20,480. In modes 4 and 5
// it is the back buffer while bit 4 is clear.
constexpr u32 kPage1 = 0xA000 / 2;  // in halfwords

// Writes the whole register, so layer bits and the page bit are cleared unless the value carries
// them.
void SetMode(u16 value) { RegDisplayControl = value; }

// Video RAM filled with a marker, so that every written halfword shows.
void MarkVram() { kiv_DmaSet16(kVram16, 0xDEAD, kVramHalfwords); }

// Halfwords in [from, to) that differ from value, and written halfwords outside it.
struct Span {
    u32 wrongInside = 0;
    // Counts halfwords that lost the 0xDEAD marker, so MarkVram must run before the call under
    // test.
    u32 touchedOutside = 0;
};
// Scans all of video RAM, not just the target, so a write that strays into the other page is
// counted too. The range is half-open: Check(0, 38400, v) expects halfword 38,399 to hold v and
// halfword 38,400 to hold the marker.
Span Check(u32 from, u32 to, u16 value) {
    Span s;
    for (u32 i = 0; i < kVramHalfwords; ++i) {
        if (i >= from && i < to)
            s.wrongInside += kVram16[i] != value;
        else
            s.touchedOutside += kVram16[i] != 0xDEAD;
    }
    return s;
}

// Word alignment makes the plain address pass the alignment check, so the mode check is the one
// that fires, while one byte further is certain to be odd.
alignas(4) u16 gOddSource[4];

}  // namespace

// The functions read the mode from the register when called, so the cases are grouped into one
// table per mode and the mode is set before each table runs.
TEST_CASE("every check of the bitmap functions, by the mode in the display control register" * doctest::test_suite("checks")) {
    // Two cases fix the order of checks. An odd source in mode 0 breaks two rules and must report
    // the alignment; compression type 9 in mode 0 must report the mode, before the type is looked
    // at.
    static const kivt::CheckCase mode0[] = {
        {"high colour in mode 0", [] { kiv_BmpIsHighColor(); }, "F_DISCNT_BGMODE_GET >= 3", "kiv_BmpIsHighColor", "Works only in mode 3, 4 and 5"},
        {"back buffer in mode 0", [] { kiv_BmpGetBackBuffer(); }, "F_DISCNT_BGMODE_GET >= 3", "kiv_BmpGetBackBuffer", "Works only in mode 3, 4 and 5"},
        {"flip in mode 0", [] { kiv_BmpFlipBackBuffer(); }, "F_DISCNT_BGMODE_GET >= 4", "kiv_BmpFlipBackBuffer", "Only in mode 4 and 5 is a backbuffer available."},
        {"load, odd source before the mode", [] { kiv_BmpLoad(reinterpret_cast<const u8 *>(gOddSource) + 1); }, "ADDR_HALFWORDALIGNED(pSrc)", "kiv_BmpLoad", "pSrc must be halfword aligned"},
        {"load in mode 0", [] { kiv_BmpLoad(gOddSource); }, "F_DISCNT_BGMODE_GET >= 3", "kiv_BmpLoad", "This function works only in mode 3, 4 and 5"},
        {"compressed load in mode 0", [] { kiv_BmpLoadUnComp(gOddSource, 9); }, "F_DISCNT_BGMODE_GET >= 3", "kiv_BmpLoadUnComp", "This function works only in mode 3, 4 and 5"},
        {"clear in mode 0", [] { kiv_BmpClear(0); }, "F_DISCNT_BGMODE_GET >= 3", "kiv_BmpClear", "Works only in mode 3, 4 and 5"},
    };
    static const kivt::CheckCase mode2[] = {
        {"high colour in mode 2", [] { kiv_BmpIsHighColor(); }, "F_DISCNT_BGMODE_GET >= 3", "kiv_BmpIsHighColor", "Works only in mode 3, 4 and 5"},
        {"clear in mode 2", [] { kiv_BmpClear(0); }, "F_DISCNT_BGMODE_GET >= 3", "kiv_BmpClear", "Works only in mode 3, 4 and 5"},
    };
    // Mode 3 fills the screen from a single page, so a flip needs mode 4 or above although the
    // other calls accept 3.
    static const kivt::CheckCase mode3[] = {
        {"flip in mode 3", [] { kiv_BmpFlipBackBuffer(); }, "F_DISCNT_BGMODE_GET >= 4", "kiv_BmpFlipBackBuffer", "Only in mode 4 and 5 is a backbuffer available."},
    };
    // Modes 6 and 7 do not exist: a page of unknown size is neither loaded nor cleared.
    static const kivt::CheckCase mode6[] = {
        {"load in mode 6", [] { kiv_BmpLoad(gOddSource); }, "F_DISCNT_BGMODE_GET <= 5", "kiv_BmpLoad", "This function works only in mode 3, 4 and 5"},
        {"clear in mode 7", [] { SetMode(7); kiv_BmpClear(0); }, "F_DISCNT_BGMODE_GET <= 5", "kiv_BmpClear", "Works only in mode 3, 4 and 5"},
    };
    // Mode 3 passes the bitmap module's own checks, so the bad type travels on to kiv_SwiUnComp.
    // The failure is therefore expected from src/kivSwi.
    static const kivt::CheckCase mode3Type[] = {
        {"compressed load leaves the type to the dispatch", [] { kiv_BmpLoadUnComp(gOddSource, 5); }, "CompressionType < (sizeof(__kivSwiDecompressJumpTable)/sizeof(PDecompressFunc))", "kiv_SwiUnComp", "Specified CompressionType not supported yet"},
    };
    // Video RAM takes no byte writes: the work-RAM decompressors are refused.
    static const kivt::CheckCase mode4Wram[] = {
        {"lz77 for work RAM", [] { kiv_BmpLoadUnComp(gOddSource, KIV_COMPRESSION_LZ77_WRAM); }, "CompressionType != KIV_COMPRESSION_LZ77_WRAM", "kiv_BmpLoadUnComp", "Video RAM takes no byte writes: use KIV_COMPRESSION_LZ77_VRAM for LZ77 data."},
        {"rl for work RAM", [] { kiv_BmpLoadUnComp(gOddSource, KIV_COMPRESSION_RL_WRAM); }, "CompressionType != KIV_COMPRESSION_RL_WRAM", "kiv_BmpLoadUnComp", "Video RAM takes no byte writes: use KIV_COMPRESSION_RL_VRAM for run-length data."},
    };
    SetMode(0x0100);  // mode 0 with a layer on: only bits 0-2 count
    kivt::ExpectChecks("src/kivBmp", mode0);
    SetMode(2);
    kivt::ExpectChecks("src/kivBmp", mode2);
    SetMode(3);
    kivt::ExpectChecks("src/kivBmp", mode3);
    kivt::ExpectChecks("src/kivSwi", mode3Type);
    SetMode(4);
    kivt::ExpectChecks("src/kivBmp", mode4Wram);
    // The second case of this table switches to mode 7 itself, so the register no longer holds 6
    // when the table is done.
    SetMode(6);
    kivt::ExpectChecks("src/kivBmp", mode6);
    SetMode(0);
}

TEST_CASE("colour depth and back buffer answers by mode") {
    SetMode(0);
    CHECK(kiv_BmpHasBackBuffer() == FALSE);
    SetMode(3);
    CHECK(kiv_BmpIsHighColor() == TRUE);
    CHECK(kiv_BmpHasBackBuffer() == FALSE);
    // The address follows the page bit and not the mode: with bit 4 clear the answer is the second
    // page, even in mode 3 where kiv_BmpHasBackBuffer says FALSE.
    CHECK(kiv_BmpGetBackBuffer() == reinterpret_cast<void *>(0x0600A000));
    SetMode(5);
    CHECK(kiv_BmpIsHighColor() == TRUE);
    CHECK(kiv_BmpHasBackBuffer() == TRUE);
    // The extra layer bit 0x0400 must survive both flips below, which shows that a flip changes
    // nothing but bit 4.
    SetMode(4 | 0x0400);
    CHECK(kiv_BmpIsHighColor() == FALSE);
    CHECK(kiv_BmpHasBackBuffer() == TRUE);
    CHECK(kiv_BmpGetBackBuffer() == reinterpret_cast<void *>(0x0600A000));
    kiv_BmpFlipBackBuffer();
    CHECK(RegDisplayControl == (4 | 0x0400 | 0x0010));
    // The second page is now on screen, so the first one has become the back buffer.
    CHECK(kiv_BmpGetBackBuffer() == reinterpret_cast<void *>(0x06000000));
    kiv_BmpFlipBackBuffer();
    CHECK(RegDisplayControl == (4 | 0x0400));
    CHECK(kiv_BmpGetBackBuffer() == reinterpret_cast<void *>(0x0600A000));
    SetMode(0);
}

TEST_CASE("clear fills exactly the target page") {
    SUBCASE("mode 3: the whole screen") {
        SetMode(3);
        MarkVram();
        kiv_BmpClear(0x1234);
        // 240 x 160 pixels of one halfword each make 38,400 halfwords.
        const Span s = Check(0, 38400, 0x1234);
        CHECK(s.wrongInside == 0);
        CHECK(s.touchedOutside == 0);
    }
    SUBCASE("mode 4: the back buffer gets the low byte in every byte") {
        SetMode(4);
        MarkVram();
        kiv_BmpClear(0x1234);
        // Mode 4 has one byte per pixel, so a page is 240 x 160 / 2 = 19,200 halfwords. Of 0x1234
        // the low byte 0x34 is used, twice in each halfword.
        const Span s = Check(kPage1, kPage1 + 19200, 0x3434);
        CHECK(s.wrongInside == 0);
        CHECK(s.touchedOutside == 0);
        // With bit 4 set the second page is shown, and the clear must go to the first.
        SetMode(4 | 0x10);
        MarkVram();
        kiv_BmpClear(0x00FF);
        const Span t = Check(0, 19200, 0xFFFF);
        CHECK(t.wrongInside == 0);
        CHECK(t.touchedOutside == 0);
    }
    SUBCASE("mode 5: the 160 x 128 back buffer") {
        SetMode(5);
        MarkVram();
        kiv_BmpClear(0x1234);
        const Span s = Check(kPage1, kPage1 + 20480, 0x1234);
        CHECK(s.wrongInside == 0);
        CHECK(s.touchedOutside == 0);
    }
    SetMode(0);
}

TEST_CASE("load copies one whole page into the target page") {
    // 76,800 bytes of source in external RAM: halfword i holds i * 3 + 1.
    u16 *source = static_cast<u16 *>(malloc(76800));
    REQUIRE(source != nullptr);
    // The factor 3 is odd, so no two halfwords of the source are equal even after the cut to 16
    // bits. A copy shifted by any amount shows up as wrong.
    for (u32 i = 0; i < 38400; ++i) source[i] = static_cast<u16>(i * 3 + 1);
    struct Case {
        u16 mode;
        u32 from;
        u32 halfwords;
    };
    // The page bit moves the target back to the start of video RAM in modes 4 and 5. Sizes are in
    // halfwords: 240 x 160 for mode 3, half that for mode 4, 160 x 128 for mode 5.
    const Case cases[] = {{3, 0, 38400}, {4, kPage1, 19200}, {4 | 0x10, 0, 19200}, {5, kPage1, 20480}, {5 | 0x10, 0, 20480}};
    for (const Case &c : cases) {
        INFO("display control " << c.mode);
        SetMode(c.mode);
        MarkVram();
        kiv_BmpLoad(source);
        u32 wrong = 0, outside = 0;
        for (u32 i = 0; i < kVramHalfwords; ++i) {
            // The source index starts at 0 whichever page is the target, hence the subtraction: in
            // mode 4 halfword 20,480 must hold 1 and halfword 20,481 must hold 4.
            if (i >= c.from && i < c.from + c.halfwords)
                wrong += kVram16[i] != static_cast<u16>((i - c.from) * 3 + 1);
            else
                outside += kVram16[i] != 0xDEAD;
        }
        CHECK(wrong == 0);
        CHECK(outside == 0);
        CHECK(RegDisplayControl == c.mode);  // nothing flips by itself
    }
    free(source);
    SetMode(0);
}

TEST_CASE("compressed load decodes into the target page") {
    static constexpr std::array<u8, 4096> kData = kivc::MakeRunData();
    // Encoded at compile time. The word alignment suits the decompressor, which starts by reading
    // a 32-bit header.
    alignas(4) static constexpr auto kRl = kivc::RlEncode(kData);
    SetMode(5);
    MarkVram();
    kiv_BmpLoadUnComp(kRl.bytes, KIV_COMPRESSION_RL_VRAM);
    CHECK(memcmp(kVram16 + kPage1, kData.data(), kData.size()) == 0);
    CHECK(kVram16[kPage1 - 1] == 0xDEAD);
    // The data is 4,096 bytes, or 2,048 halfwords, so this is the first halfword behind it.
    CHECK(kVram16[kPage1 + 2048] == 0xDEAD);
    SetMode(3);
    MarkVram();
    kiv_BmpLoadUnComp(kRl.bytes, KIV_COMPRESSION_RL_VRAM);
    CHECK(memcmp(kVram16, kData.data(), kData.size()) == 0);
    // The odd source address is deliberate: with type 0 it must neither trip a check nor cause a
    // write.
    kiv_BmpLoadUnComp(kRl.bytes + 1, KIV_COMPRESSION_NONE);  // type 0 moves nothing
    CHECK(kVram16[2048] == 0xDEAD);
    SetMode(0);
}

TEST_CASE("module banner") { CHECK(doctest::String(KIVBMP_C) == "KIV Library 2.5 Bitmap Module"); }
