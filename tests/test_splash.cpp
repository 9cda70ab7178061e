// The splash sequence on the console: its checks, its buffer, the keys that shorten
// or hold it, the cases without palette or picture, and what it leaves behind.
// How the palette weight runs over time is read by a scenario run at chosen frames.
#include <string.h>

#include "compress.h"
#include "doctest_console.h"
#include "kiv_hw.h"
#include "kivtest.h"

namespace {

alignas(4) u8 gBuffer[KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY + 4];
alignas(4) u16 gPalette[256];

volatile u32 gFrames;
volatile u32 gReleaseAt, gPressAt;
volatile u16 gPressKeys;

// Counts frames; at the frames asked, lets go of the keys or presses some.
void OnVBlank() {
    const u32 frame = gFrames + 1;
    gFrames = frame;
    if (frame == gReleaseAt) kivt::HoldKeys(0);
    if (frame == gPressAt) kivt::HoldKeys(gPressKeys);
    kiv_IntrAcknowledge(INT_TYPE_VBL);
}

void StartFrames(u32 releaseAt = 0, u32 pressAt = 0, u16 keys = 0) {
    gFrames = 0;
    gReleaseAt = releaseAt;
    gPressAt = pressAt;
    gPressKeys = keys;
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
}

void Mode4() { KIV_REG_DISPCNT = KIV_DISPCNT_MODE(4) | KIV_DISPCNT_BG2; }

// Timer 3 stopped with its interrupt off and its handler gone; the pad still started.
void ExpectReleased() {
    CHECK((KIV_REG_TM_CNT_H(3) & (KIV_TIMER_IRQ | KIV_TIMER_ENABLE)) == 0);
    CHECK((KIV_REG_IE & KIV_IRQ_TIMER3) == 0);
    CHECK((IntrTable[INT_TYPE_TIM3] == __kiv_IntrEmptyTIM3));
    CHECK(SplashInfo.State == 7);
    CHECK(kivPadDebugInited == TRUE);
}

bool BgPaletteIs(u16 colour) {
    for (u32 i = 0; i < 256; ++i)
        if (KIV_BG_PALETTE[i] != colour) return false;
    return true;
}

}  // namespace

TEST_CASE("every check of the splash functions" * doctest::test_suite("checks")) {
    static const kivt::CheckCase init[] = {
        {"buffer in ROM", [] { kiv_SplashInit(reinterpret_cast<void *>(MEM_ROM0)); }, "ADDR(pBuffer) < MEM_ROM0", "kiv_SplashInit", "pBuffer must not be located in ROM. Put buffer in EWRAM."},
        {"buffer in ROM and misaligned", [] { kiv_SplashInit(reinterpret_cast<void *>(MEM_ROM0 + 2)); }, "ADDR(pBuffer) < MEM_ROM0", "kiv_SplashInit", "pBuffer must not be located in ROM. Put buffer in EWRAM."},
        {"null buffer", [] { kiv_SplashInit(nullptr); }, "pBuffer != NULL", "kiv_SplashInit", "pBuffer must not be NULL. It must point to an word aligned buffer of KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY bytes."},
        {"misaligned buffer", [] { kiv_SplashInit(gBuffer + 2); }, "ADDR_WORDALIGNED(pBuffer)", "kiv_SplashInit", "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration."},
    };
    kivt::ExpectChecks("src/kivSplash", init);

    kiv_SplashQuit();
    static const kivt::CheckCase splash[] = {
        {"not initialised", [] { kiv_Splash(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0); }, "SplashInfo.debugInited == TRUE", "kiv_Splash", "Splash-Screen System not initialized. Call kiv_SplashInit before using it."},
        {"mode 3", [] { kiv_SplashInit(gBuffer); KIV_REG_DISPCNT = 3; kiv_Splash(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0); }, "F_DISCNT_BGMODE_GET == 4", "kiv_Splash", "kiv_Splash works only in mode 4 (bitmap mode)"},
        {"timer 3 in use", [] { Mode4(); KIV_REG_IE |= KIV_IRQ_TIMER3; kiv_Splash(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0); }, "!kiv_IntrIsEnabled(INT_TYPE_TIM3)", "kiv_Splash", "The splash function uses timer 3 and therefore it must not be enabled"},
        {"after quit", [] { KIV_REG_IE &= ~KIV_IRQ_TIMER3; kiv_SplashQuit(); kiv_Splash(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0); }, "SplashInfo.debugInited == TRUE", "kiv_Splash", "Splash-Screen System not initialized. Call kiv_SplashInit before using it."},
    };
    kivt::ExpectChecks("src/kivSplash", splash);
    KIV_REG_IE &= ~KIV_IRQ_TIMER3;
    // The picture goes to video RAM, which takes no byte writes; the palette goes to
    // the buffer, so without a picture any type is taken.
    static const kivt::CheckCase types[] = {
        {"lz77 for work RAM", [] { kiv_SplashInit(gBuffer); Mode4(); kiv_Splash(gPalette, nullptr, 0, 0, 0, 0, 0, KIV_COMPRESSION_LZ77_WRAM, 0); }, "CompressionType != KIV_COMPRESSION_LZ77_WRAM", "kiv_Splash", "Video RAM takes no byte writes: use KIV_COMPRESSION_LZ77_VRAM for LZ77 data."},
        {"rl for work RAM", [] { kiv_Splash(gPalette, nullptr, 0, 0, 0, 0, 0, KIV_COMPRESSION_RL_WRAM, 0); }, "CompressionType != KIV_COMPRESSION_RL_WRAM", "kiv_Splash", "Video RAM takes no byte writes: use KIV_COMPRESSION_RL_VRAM for run-length data."},
    };
    kivt::ExpectChecks("src/kivSplash", types);
    kivt::ExpectBannerInImage(KIVSPLASH_C, "KIV Library 2.5 Splash Module");
}

TEST_CASE("init carves the two palettes from the buffer; quit forgets them") {
    kiv_SplashInit(gBuffer);
    CHECK(SplashInfo.debugInited == TRUE);
    CHECK(SplashInfo.pPaletteA == reinterpret_cast<u16 *>(gBuffer));
    CHECK(SplashInfo.pPaletteB == reinterpret_cast<u16 *>(gBuffer + 512));
    kiv_SplashQuit();
    CHECK(SplashInfo.debugInited == FALSE);
    CHECK(SplashInfo.pPaletteA == nullptr);
    CHECK(SplashInfo.pPaletteB == nullptr);
}

TEST_CASE("without palette and picture: the page gets the fade-in colour's index, the palette its colour") {
    kiv_SplashInit(gBuffer);
    Mode4();
    const bool page1Shown = KIV_REG_DISPCNT & KIV_DISPCNT_PAGE;
    kiv_Splash(nullptr, nullptr, 0x1234, 0x7C00, 4, 30, 30, 0, 0);
    ExpectReleased();
    CHECK(BgPaletteIs(0x1234));  // no blend ever
    // The cleared back buffer was flipped to the front.
    CHECK(bool(KIV_REG_DISPCNT & KIV_DISPCNT_PAGE) != page1Shown);
    const volatile u16 *page = reinterpret_cast<const volatile u16 *>(page1Shown ? KIV_BMP_PAGE0 : KIV_BMP_PAGE1);
    u32 wrong = 0;
    for (u32 i = 0; i < 240 * 160 / 2; ++i) wrong += page[i] != 0x3434;
    CHECK(wrong == 0);
    kiv_SplashQuit();
}

TEST_CASE("a key of the mask held at the start, with bit 11: straight to the end of the fade-out") {
    kiv_SplashInit(gBuffer);
    Mode4();
    for (u16 &c : gPalette) c = 0x03E0;
    kivt::HoldKeys(KEY_A);
    StartFrames();
    // Times of minutes: only the key can end it this soon.
    kiv_Splash(nullptr, gPalette, 0x7FFF, 0x7C00, 100000, 100000, 100000, 0, SPLASH_KEYS_SKIP | KEY_A | KEY_B);
    const u32 frames = gFrames;
    kiv_IntrStopHandler(INT_TYPE_VBL);
    kivt::HoldKeys(0);
    CHECK(frames <= 2);
    CHECK(SplashInfo.Level == 31);
    CHECK(BgPaletteIs(0x7C00));  // weight 31 is the fade-out colour exactly
    ExpectReleased();
    kiv_SplashQuit();
}

TEST_CASE("bit 10 holds the picture until a key of the mask is newly pressed; one held from the start does not count") {
    kiv_SplashInit(gBuffer);
    Mode4();
    for (u16 &c : gPalette) c = 0x03E0;
    kivt::HoldKeys(KEY_B);
    // Let go at frame 20, press again at frame 40; without the new press the hold
    // (display time 0) would end at once.
    StartFrames(20, 40, KEY_B);
    kiv_Splash(nullptr, gPalette, 0x7FFF, 0x7C00, 0, 0, 0, 0, SPLASH_KEYS_WAIT | KEY_B);
    const u32 frames = gFrames;
    kiv_IntrStopHandler(INT_TYPE_VBL);
    kivt::HoldKeys(0);
    // The press ends the hold; the fade-out then takes 31 wake-ups, about 6 frames.
    CHECK(frames >= 45);
    CHECK(frames <= 48);
    ExpectReleased();
    kiv_SplashQuit();
}

TEST_CASE("bit 11 alone does not hold: with no key the sequence runs on its times") {
    kiv_SplashInit(gBuffer);
    Mode4();
    for (u16 &c : gPalette) c = 0x03E0;
    StartFrames();
    // Weight steps at every wake-up (timer 3 and the vertical blank: 31 steps take
    // about 6 frames each way), a hold of 1536 units (one second), no pause.
    kiv_Splash(nullptr, gPalette, 0x7FFF, 0x7C00, 0, 1536, 0, 0, SPLASH_KEYS_SKIP | KEY_A);
    const u32 frames = gFrames;
    kiv_IntrStopHandler(INT_TYPE_VBL);
    CHECK(frames >= 70);
    CHECK(frames <= 74);
    ExpectReleased();
    kiv_SplashQuit();
}

namespace {
constexpr std::array<u8, 512> MakePaletteBytes() {
    std::array<u8, 512> bytes{};
    for (u32 i = 0; i < 512; ++i) bytes[i] = static_cast<u8>(i / 7 * 5 % 128);
    return bytes;
}
}  // namespace

TEST_CASE("a compression type applies to both picture and palette") {
    static constexpr std::array<u8, 4096> kPicture = kivc::MakeRunData();
    alignas(4) static constexpr auto kPictureRl = kivc::RlEncode(kPicture);
    static constexpr std::array<u8, 512> kColours = MakePaletteBytes();
    alignas(4) static constexpr auto kColoursRl = kivc::RlEncode(kColours);
    kiv_SplashInit(gBuffer);
    Mode4();
    kiv_Splash(kPictureRl.bytes, kColoursRl.bytes, 0x7FFF, 0x7C00, 0, 0, 0, KIV_COMPRESSION_RL_VRAM, 0);
    const void *front = reinterpret_cast<const void *>((KIV_REG_DISPCNT & KIV_DISPCNT_PAGE) ? KIV_BMP_PAGE1 : KIV_BMP_PAGE0);
    CHECK(memcmp(front, kPicture.data(), kPicture.size()) == 0);
    CHECK(memcmp(gBuffer, kColours.data(), kColours.size()) == 0);  // palette A, decoded
    ExpectReleased();
    kiv_SplashQuit();
}

// The blends the splash makes, seen through the linker: each call's weight and the
// display line at its start and at its end, then the library's own blend.
namespace {
struct BlendCall {
    u32 weight;
    u32 lineBefore, lineAfter;
};
BlendCall gBlends[128];
volatile u32 gBlendCount;
}  // namespace

extern "C" void __real_kiv_PalBgBlend256(const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight);
extern "C" void __wrap_kiv_PalBgBlend256(const u16 *pPaletteA, const u16 *pPaletteB, u32 Weight) {
    const u32 before = KIV_REG_VCOUNT;
    __real_kiv_PalBgBlend256(pPaletteA, pPaletteB, Weight);
    const u32 after = KIV_REG_VCOUNT;
    if (gBlendCount < 128) gBlends[gBlendCount] = {Weight, before, after};
    gBlendCount = gBlendCount + 1;
}

TEST_CASE("timer 3 left cascaded (counting timer 2, which is stopped) is set whole and stopped at the end") {
    kiv_SplashInit(gBuffer);
    Mode4();
    for (u16 &c : gPalette) c = 0x03E0;
    KIV_REG_TM_CNT_H(2) = 0;
    KIV_REG_TM_CNT_L(3) = 0xFFF0;
    KIV_REG_TM_CNT_H(3) = KIV_TIMER_CASCADE | KIV_TIMER_FREQ_1024;
    StartFrames();
    // Written only into its prescaler bits, the timer would never overflow and the
    // sequence would never wake from its first halt but for the vertical blank.
    kiv_Splash(nullptr, gPalette, 0x7FFF, 0x7C00, 0, 768, 0, 0, 0);
    const u32 frames = gFrames;
    kiv_IntrStopHandler(INT_TYPE_VBL);
    // Two fades of 31 wake-ups and a hold of half a second.
    CHECK(frames >= 40);
    CHECK(frames <= 48);
    CHECK(KIV_REG_TM_CNT_H(3) == 0);
    ExpectReleased();
    kiv_SplashQuit();
}

TEST_CASE("each fade step reaches the palette once, whole, inside the vertical blank") {
    kiv_SplashInit(gBuffer);
    Mode4();
    for (u16 &c : gPalette) c = 0x03E0;
    gBlendCount = 0;
    // A step every 5 overflows (1.17 frames): each level has a blank of its own.
    kiv_Splash(nullptr, gPalette, 0x7FFF, 0x7C00, 30, 60, 0, 0, 0);
    ExpectReleased();
    const u32 count = gBlendCount;
    REQUIRE(count == 62);
    for (u32 i = 0; i < count; ++i) {
        const BlendCall &call = gBlends[i];
        CAPTURE(i);
        CAPTURE(call.lineBefore);
        CAPTURE(call.lineAfter);
        // The fade-in from weight 30 down to the picture, the fade-out from 1 up.
        CHECK(call.weight == (i < 31 ? 30 - i : i - 30));
        CHECK(call.lineBefore >= 160);
        CHECK(call.lineAfter >= call.lineBefore);
        CHECK(call.lineAfter <= 227);
    }
    CHECK(BgPaletteIs(0x7C00));
    kiv_SplashQuit();
}
