// A title screen: one bitmap-mode-4 picture, faded in from black, held for two
// seconds and faded out to white, timed by timer 3. START cuts it short; then the
// game goes on with the picture still on screen.
#include <kiv.h>
#include <kiv_hw.h>
#include <stdio.h>

#include "splash.h"  // from ../showcase/assets/splash.png, converted for bitmap mode 4

namespace {

alignas(4) u8 gSplashBuffer[KIV_SUBSYSTEM_SPLASH_REQUIREDMEMORY];

void OnVBlank() { kiv_IntrAcknowledge(INT_TYPE_VBL); }

}  // namespace

int main() {
    kiv_IntrStartHandler(INT_TYPE_VBL, OnVBlank);
    KIV_REG_DISPCNT = KIV_DISPCNT_MODE(4) | KIV_DISPCNT_BG2;

    // Times in 1/1536 s: a blend step every 16 (32 steps, a third of a second),
    // a hold of 3072 (two seconds), a pause of 256 after the fade-out.
    kiv_SplashInit(gSplashBuffer);
    kiv_Splash(splashBitmap, splashPalette, KIV_RGB15(0, 0, 0), KIV_RGB15(31, 31, 31), 16, 3072, 256,
               KIV_COMPRESSION_NONE, KEY_START | SPLASH_KEYS_SKIP);
    kiv_SplashQuit();
    printf("title screen over\n");
    for (;;) kiv_SwiVBlankIntrWait();
}
