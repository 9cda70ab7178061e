// Windows 0 and 1 and the object window, kept in a shadow of the six window
// registers (which cannot be read back) and written out by kiv_WinTransmit.
#include "kivInternal.h"

#define KIV_SOURCE "src/kivWin"

#define KIV_WIN_NOT_CREATED "Window is not created. Create it with kiv_WinCreate before using it."

namespace {

constexpr u32 kRegWindows = KIV_MEM_IO + KIV_OFS_WIN0H;  // WIN0H, WIN1H, WIN0V, WIN1V, WININ, WINOUT
constexpr u32 kWindowCount = 3;
constexpr u32 kWinIn = 4, kWinOut = 5;   // shadow halfwords

// Takes effect at once, unlike regions and flags, which wait in the shadow for kiv_WinTransmit.
KIV_INLINE void SetEnable(u32 winNo, bool on) {
    // Window 0, window 1 and the object window enables are consecutive bits.
    volatile u16 &control = KIV_REG_DISPCNT;
    const u16 bit = static_cast<u16>(KIV_DISPCNT_WIN0 << winNo);
    control = static_cast<u16>(on ? (control | bit) : (control & ~bit));
}

// Replaces one byte and keeps the other: 0x1234 with byte 1 set to 0x3F becomes 0x3F34.
KIV_INLINE void SetByte(u16 &half, u32 byte, u8 value) {
    half = static_cast<u16>(byte == 0 ? ((half & 0xFF00u) | value) : ((half & 0x00FFu) | (value << 8)));
}

// The left or top edge goes in the high byte: left 16 and right 200 give 0x10C8. Only for windows
// 0 and 1, since 2 would write over window 0's vertical range and WININ.
KIV_INLINE void Region(u8 winNo, u8 left, u8 top, u8 right, u8 bottom) {
    __kiv_WinInfo[winNo] = static_cast<u16>((left << 8) | right);
    __kiv_WinInfo[2 + winNo] = static_cast<u16>((top << 8) | bottom);
}

// Shadow back to the template, out to the hardware, every window forgotten.
KIV_INLINE void Reset() {
    for (u32 i = 0; i < 6; ++i) __kiv_WinInfo[i] = INITIAL_WINDOWINFO[i];
    kiv_WinTransmit();
    for (u32 i = 0; i < kWindowCount; ++i) __kiv_WinDebugInfo[i].Created = FALSE;
}

}  // namespace

extern "C" {

const char KIVWIN_C[] = "KIV Library 2.5 Window Module";

const u16 INITIAL_WINDOWINFO[6] = {0, 0, 0, 0, 0, 0};
// In register order from WIN0H up, so that one copy of six halfwords fills them all.
u16 __kiv_WinInfo[6] __attribute__((aligned(4)));
WinDebugInfo __kiv_WinDebugInfo[3];
u8 kivWinDebugInited = FALSE;

void kiv_WinTransmit(void) { KIV_WIN_STARTED(); kiv_DmaCopy16(reinterpret_cast<void *>(kRegWindows), __kiv_WinInfo, 6); }

void kiv_WinInit(void) {
    // Set before Reset here and cleared after it in kiv_WinQuit, so it is TRUE whenever Reset
    // calls kiv_WinTransmit.
    kivWinDebugInited = TRUE;
    KeepString(KIVWIN_C);
    Reset();
}

void kiv_WinQuit(void) {
    KIV_WIN_STARTED();
    // The windows go off before the registers are zeroed: with one still on, zero flags would hide
    // every layer.
    for (u32 winNo = 0; winNo < kWindowCount; ++winNo) SetEnable(winNo, false);
    Reset();
    kivWinDebugInited = FALSE;
}

// The window is switched on at once, but its region and flags reach the hardware only with the
// next kiv_WinTransmit.
void kiv_WinCreateEx(u8 WinNo, u8 Left, u8 Top, u8 Right, u8 Bottom, u8 InsideFlags, u8 OutsideFlags,
                     u8 SkipOutsideFlags) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 3, "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist. Win 2 is for Objects only!");
    KIV_CHECK(InsideFlags < 64, "InsideFlags must not be greater than 63. You probably specified wrong values.");
    KIV_CHECK(OutsideFlags < 64, "OutsiteFlags must not be greater than 63. You probably specified wrong values.");
    KIV_CHECK(GetWinDebugInfo(WinNo).Created == FALSE,
              "Window is already created, delete it before using again. If you want to change the size, use kiv_WinSetRegion instead.");
    if (WinNo == 2) {
        KIV_CHECK(SkipOutsideFlags==FALSE, "You cannot skip the OutsideFlags for Window 2!");
        // Window 2 takes its flags from OutsideFlags, into the high byte of WINOUT; the
        // coordinates and InsideFlags are not stored.
        SetByte(__kiv_WinInfo[kWinOut], 1, OutsideFlags);
    } else {
        Region(WinNo, Left, Top, Right, Bottom);
        SetByte(__kiv_WinInfo[kWinIn], WinNo, InsideFlags);
        // Windows 0 and 1 share this byte, so creating the second replaces the outside flags of
        // the first unless SkipOutsideFlags is set.
        if (!SkipOutsideFlags) SetByte(__kiv_WinInfo[kWinOut], 0, OutsideFlags);
    }
    SetEnable(WinNo, true);
    __kiv_WinDebugInfo[WinNo].Created = TRUE;
}

void kiv_WinCreate(u8 WinNo, u8 Left, u8 Top, u8 Right, u8 Bottom, u8 InsideFlags, u8 OutsideFlags) {
    KIV_WIN_STARTED();
    kiv_WinCreateEx(WinNo, Left, Top, Right, Bottom, InsideFlags, OutsideFlags, FALSE);
}

void kiv_WinDelete(u8 WinNo) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 3, "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist.");
    KIV_CHECK(GetWinDebugInfo(WinNo).Created == TRUE, KIV_WIN_NOT_CREATED);
    SetEnable(WinNo, false);
    // The region and flags stay in the shadow; clearing the record lets kiv_WinCreateEx accept the
    // number again.
    __kiv_WinDebugInfo[WinNo].Created = FALSE;
}

// Changes only the shadow, whether or not the window is created; a later kiv_WinCreateEx replaces
// the region.
void kiv_WinSetRegion(u8 WinNo, u8 Left, u8 Top, u8 Right, u8 Bottom) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 2, "WinNo must not be greater than 1. Only for Win 0 and 1 can regions be specified.");
    Region(WinNo, Left, Top, Right, Bottom);
}

void kiv_WinSetInsideFlags(u8 WinNo, u8 InsideFlags) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 2, "WinNo must not be greater than 1.");
    KIV_CHECK(InsideFlags < 64, "InsideFlags must not be greater than 63. You probably specified wrong values.");
    KIV_CHECK(GetWinDebugInfo(WinNo).Created == TRUE, KIV_WIN_NOT_CREATED);
    // WinNo picks the byte: window 0 has the low half of WININ, window 1 the high half.
    SetByte(__kiv_WinInfo[kWinIn], WinNo, InsideFlags);
}

void kiv_WinSetOutsideFlags(u8 WinNo, u8 OutsideFlags) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 2, "WinNo must not be greater than 1!");
    KIV_CHECK(OutsideFlags < 64, "OutsiteFlags must not be greater than 63. You probably specified wrong values.");
    KIV_CHECK(GetWinDebugInfo(WinNo).Created == TRUE, KIV_WIN_NOT_CREATED);
    // WinNo serves only the checks: the byte applies to windows 0 and 1 alike.
    SetByte(__kiv_WinInfo[kWinOut], 0, OutsideFlags);
}

// A window number past 2 would read past the records and reach display control
// bits that are no window's, so it is refused like everywhere else.
void kiv_WinShow(u8 WinNo) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 3, "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist.");
    KIV_CHECK(GetWinDebugInfo(WinNo).Created == TRUE, KIV_WIN_NOT_CREATED);
    SetEnable(WinNo, true);
}

void kiv_WinHide(u8 WinNo) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 3, "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist.");
    KIV_CHECK(GetWinDebugInfo(WinNo).Created == TRUE, KIV_WIN_NOT_CREATED);
    // Created stays TRUE, so kiv_WinShow can bring the window back without creating it again.
    SetEnable(WinNo, false);
}

void kiv_WinSetVisible(u8 WinNo, u8 Visible) {
    KIV_WIN_STARTED();
    KIV_CHECK(WinNo < 3, "WinNo must not be greater than 2. Only Win 0, 1 and 2 exist.");
    KIV_CHECK(GetWinDebugInfo(WinNo).Created == TRUE, KIV_WIN_NOT_CREATED);
    // Any nonzero value shows the window, not just TRUE.
    SetEnable(WinNo, Visible != FALSE);
}

}  // extern "C"
