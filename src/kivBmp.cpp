// Bitmap modes 3, 4 and 5: the back buffer, flipping, and loading or clearing the
// page that is drawn into. The mode is read from the display control register at
// every call; the module keeps no state.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivBmp"

namespace {


// Checks read the mode under this name, as their reports show it.
#define F_DISCNT_BGMODE_GET (KIV_REG_DISPCNT & KIV_DISPCNT_MODE_MASK)

struct Page {
    u32 halfwords;  // one whole page
    u32 words;
};
// Modes 3, 4 and 5.
constexpr Page kPages[3] = {{38400, 19200}, {19200, 9600}, {20480, 10240}};

KIV_INLINE u32 Mode() { return F_DISCNT_BGMODE_GET; }

KIV_INLINE void *BackBuffer() {
    return reinterpret_cast<void *>((KIV_REG_DISPCNT & KIV_DISPCNT_PAGE) ? KIV_BMP_PAGE0 : KIV_BMP_PAGE1);
}

// Mode 3 has one page, the screen; modes 4 and 5 draw into the back buffer.
KIV_INLINE void *Target(u32 mode) { return mode == 3 ? reinterpret_cast<void *>(KIV_BMP_PAGE0) : BackBuffer(); }

}  // namespace

extern "C" {

const char KIVBMP_C[] = "KIV Library 2.5 Bitmap Module";

u32 kiv_BmpIsHighColor(void) {
    KIV_CHECK(F_DISCNT_BGMODE_GET >= 3, "Works only in mode 3, 4 and 5");
    return Mode() != 4 ? TRUE : FALSE;
}

u32 kiv_BmpHasBackBuffer(void) { return Mode() > 3 ? TRUE : FALSE; }

void *kiv_BmpGetBackBuffer(void) {
    KIV_CHECK(F_DISCNT_BGMODE_GET >= 3, "Works only in mode 3, 4 and 5");
    return BackBuffer();
}

void kiv_BmpFlipBackBuffer(void) {
    KIV_CHECK(F_DISCNT_BGMODE_GET >= 4, "Only in mode 4 and 5 is a backbuffer available.");
    KIV_REG_DISPCNT ^= KIV_DISPCNT_PAGE;
}

// Modes 6 and 7 are no modes at all and have no page size: the upper bound keeps
// a load or a clear from writing a wrong amount of video RAM there.
void kiv_BmpLoad(const void *pSrc) {
    KIV_CHECK(ADDR_HALFWORDALIGNED(pSrc), "pSrc must be halfword aligned");
    KIV_CHECK(F_DISCNT_BGMODE_GET >= 3, "This function works only in mode 3, 4 and 5");
    KIV_CHECK(F_DISCNT_BGMODE_GET <= 5, "This function works only in mode 3, 4 and 5");
    const u32 mode = Mode();
    kiv_DmaCopy16(Target(mode), pSrc, kPages[mode - 3].halfwords);
}

void kiv_BmpLoadUnComp(const void *pSrc, u32 CompressionType) {
    KIV_CHECK(F_DISCNT_BGMODE_GET >= 3, "This function works only in mode 3, 4 and 5");
    KIV_CHECK_HALFWORD_COMPRESSION(CompressionType, "Video RAM");
    kiv_SwiUnComp(Target(Mode()), pSrc, CompressionType);
}

void kiv_BmpClear(u16 Color) {
    KIV_CHECK(F_DISCNT_BGMODE_GET >= 3, "Works only in mode 3, 4 and 5");
    KIV_CHECK(F_DISCNT_BGMODE_GET <= 5, "Works only in mode 3, 4 and 5");
    const u32 mode = Mode();
    // Mode 4 pixels are bytes, and video RAM takes no byte writes: the index goes
    // out in whole words.
    const u32 value = mode == 4 ? (Color & 0xFFu) * 0x01010101u : Color | (static_cast<u32>(Color) << 16);
    kiv_DmaSet32(Target(mode), value, kPages[mode - 3].words);
}

}  // extern "C"
