// Splash screen: one mode-4 picture faded in, held, faded out, with timer 3 as the
// clock. The fades blend the picture's palette with a palette of the fade colour,
// both kept in the caller's buffer, so the picture itself is written once.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivSplash"

// Checks read the mode under this name, as their reports show it.
#define F_DISCNT_BGMODE_GET (KIV_REG_DISPCNT & KIV_DISPCNT_MODE_MASK)

namespace {

constexpr u32 kPaletteEntries = 256;
constexpr u32 kTimer = 3;
constexpr u32 kTicksPerOverflow = 6;
constexpr s8 kLevelPicture = 0;
constexpr s8 kLevelFadeColour = 31;
constexpr s8 kLevelUnknown = -1;

// A fade step is written in the vertical blank (lines 160 to 227), whole, so that no
// frame shows two levels. A blend of 256 colours takes about 4 lines; one started by
// line 220 ends inside the blank. Timer 3 wakes the loop every 53.3 lines, so every
// blank has a wake-up between lines 160 and 220.
constexpr u32 kFirstBlankLine = 160;
constexpr u32 kLastBlendLine = 220;

// The steps of the sequence; the numbers are what SplashInfo.State shows.
enum State : u8 {
    kStart = 1,
    kFadeIn = 2,
    kHold = 3,
    kFadeOut = 4,
    kFinalPause = 5,
    kFinish = 6,
    kDone = 7,
    kFadeOutSetup = 8,
    kFadeInSetup = 9,
    kHoldSetup = 10,
};

// Timer 3 overflows 256 times a second (system clock, no prescaler, reload 0).
void TIM3InterruptHandler(void) {
    SplashInfo.Ticks = SplashInfo.Ticks + kTicksPerOverflow;
    KIV_REG_TM_CNT_L(kTimer) = 0;
}

u16 SplashHasButtonPressed(u16 mask) { return kiv_PadQuery()->Pressed & mask; }

// The level on screen: kLevelUnknown until the first blend of a fade.
struct Shown {
    const void *pPalette;
    s8 level;

    // Without a palette there is nothing to blend, and the level counts as shown.
    bool Current() const { return pPalette == nullptr || level == SplashInfo.Level; }

    // Writes the current level if it is not on screen yet and the display is in the
    // vertical blank with time for the whole write; otherwise a later wake-up does.
    void Update() {
        if (Current()) return;
        const u32 line = KIV_REG_VCOUNT;
        if (line < kFirstBlankLine || line > kLastBlendLine) return;
        const s8 wanted = SplashInfo.Level;
        kiv_PalBgBlend256(SplashInfo.pPaletteA, SplashInfo.pPaletteB, static_cast<u32>(wanted));
        level = wanted;
    }
};

}  // namespace

extern "C" {

const char KIVSPLASH_C[] = "KIV Library 2.5 Splash Module";

volatile SplashInfoType SplashInfo;

void kiv_SplashInit(void *pBuffer) {
    KIV_CHECK(ADDR(pBuffer) < MEM_ROM0, "pBuffer must not be located in ROM. Put buffer in EWRAM.");
    KIV_CHECK(pBuffer != NULL,
              "pBuffer must not be NULL. It must point to an word aligned buffer of KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY "
              "bytes.");
    KIV_CHECK(ADDR_WORDALIGNED(pBuffer), "pBuffer must be word-aligned. Add ATTR_ALIGNED(4) to buffer declaration.");
    KeepString(KIVSPLASH_C);
    SplashInfo.debugInited = TRUE;
    SplashInfo.pPaletteA = static_cast<u16 *>(pBuffer);
    SplashInfo.pPaletteB = static_cast<u16 *>(pBuffer) + kPaletteEntries;
}

void kiv_SplashQuit(void) {
    SplashInfo.debugInited = FALSE;
    SplashInfo.pPaletteA = nullptr;
    SplashInfo.pPaletteB = nullptr;
}

void kiv_Splash(const void *pBitmap, const void *pPalette, u16 FadeInColor, u16 FadeOutColor, u32 FadeStepTime,
                u32 DisplayTime, u32 EndTime, u32 CompressionType, u32 Keys) {
    KIV_CHECK(SplashInfo.debugInited == TRUE,
              "Splash-Screen System not initialized. Call kiv_SplashInit before using it.");
    KIV_CHECK(F_DISCNT_BGMODE_GET == 4, "kiv_Splash works only in mode 4 (bitmap mode)");
    KIV_CHECK(!kiv_IntrIsEnabled(INT_TYPE_TIM3),
              "The splash function uses timer 3 and therefore it must not be enabled");
    // The palette goes to the caller's buffer, where any type works; the picture
    // goes to video RAM.
    if (pBitmap != nullptr) KIV_CHECK_HALFWORD_COMPRESSION(CompressionType, "Video RAM");

    u16 *const paletteA = SplashInfo.pPaletteA;
    u16 *const paletteB = SplashInfo.pPaletteB;
    kiv_DmaSet16(paletteA, 0, kPaletteEntries);
    if (pPalette != nullptr) {
        if (CompressionType != 0) kiv_SwiUnComp(paletteA, pPalette, CompressionType);
        else kiv_DmaCopy16(paletteA, pPalette, kPaletteEntries);
    }

    // A key held already counts as pressed at the first capture.
    kiv_PadInit();
    const u16 mask = static_cast<u16>(Keys & SPLASH_KEYS_MASK);
    bool pressed = false;
    // The start step clears the palette to the fade-in colour: the fade-in's weight 31.
    Shown shown{pPalette, kLevelFadeColour};
    SplashInfo.State = kStart;

    for (;;) {
        kiv_PadCapture();
        if (!pressed && (Keys & SPLASH_KEYS_SKIP)) pressed = SplashHasButtonPressed(mask) != 0;

        switch (SplashInfo.State) {
            case kStart:
                kiv_PalBgClear(0, kPaletteEntries, FadeInColor);
                kiv_DmaSet16(paletteB, FadeInColor, kPaletteEntries);
                if (pBitmap != nullptr) {
                    if (CompressionType != 0) kiv_BmpLoadUnComp(pBitmap, CompressionType);
                    else kiv_BmpLoad(pBitmap);
                } else {
                    kiv_BmpClear(FadeInColor);
                }
                kiv_BmpFlipBackBuffer();
                // Timer 3 set whole, whatever a game left in it (a cascade bit would
                // make it count timer 2's overflows, and the sequence would never
                // wake): stopped, reload 0, then started from the system clock,
                // which loads the reload into the counter.
                KIV_REG_TM_CNT_H(kTimer) = 0;
                KIV_REG_TM_CNT_L(kTimer) = 0;
                KIV_REG_TM_CNT_H(kTimer) = KIV_TIMER_FREQ_1 | KIV_TIMER_IRQ | KIV_TIMER_ENABLE;
                kiv_IntrStartHandler(INT_TYPE_TIM3, TIM3InterruptHandler);
                SplashInfo.State = kFadeInSetup;
                break;

            case kFadeInSetup:
                SplashInfo.Level = kLevelFadeColour;
                SplashInfo.Ticks = 0;
                SplashInfo.State = kFadeIn;
                break;

            case kFadeIn:
                kiv_SwiHalt();
                if (SplashInfo.Ticks >= FadeStepTime) {
                    if (SplashInfo.Level > kLevelPicture) SplashInfo.Level = static_cast<s8>(SplashInfo.Level - 1);
                    SplashInfo.Ticks = 0;
                }
                shown.Update();
                if ((SplashInfo.Level == kLevelPicture && shown.Current()) || pressed) SplashInfo.State = kHoldSetup;
                break;

            case kHoldSetup:
                if (SplashInfo.Level < kLevelFadeColour) SplashInfo.Level = static_cast<s8>(SplashInfo.Level + 1);
                SplashInfo.Ticks = 0;
                SplashInfo.State = kHold;
                break;

            case kHold:
                kiv_SwiHalt();
                if ((Keys & SPLASH_KEYS_WAIT) && !pressed) {
                    if (SplashHasButtonPressed(mask) != 0) SplashInfo.State = kFadeOutSetup;
                } else if (pressed || SplashInfo.Ticks >= DisplayTime) {
                    SplashInfo.State = kFadeOutSetup;
                }
                break;

            case kFadeOutSetup:
                SplashInfo.Ticks = 0;
                kiv_DmaSet16(paletteB, FadeOutColor, kPaletteEntries);
                shown.level = kLevelUnknown;  // a new fade colour: nothing of it is shown
                SplashInfo.State = kFadeOut;
                break;

            case kFadeOut:
                kiv_SwiHalt();
                if (SplashInfo.Ticks >= FadeStepTime) {
                    if (SplashInfo.Level < kLevelFadeColour) SplashInfo.Level = static_cast<s8>(SplashInfo.Level + 1);
                    SplashInfo.Ticks = 0;
                }
                shown.Update();
                if (SplashInfo.Level == kLevelFadeColour && shown.Current()) SplashInfo.State = kFinalPause;
                break;

            case kFinalPause:
                kiv_SwiHalt();
                if (pressed || SplashInfo.Ticks >= EndTime) SplashInfo.State = kFinish;
                break;

            default:  // kFinish
                KIV_REG_TM_CNT_H(kTimer) = 0;  // stopped, its interrupt off
                kiv_IntrStopHandler(INT_TYPE_TIM3);
                SplashInfo.State = kDone;
                return;
        }
    }
}

}  // extern "C"
