// Pad input: samples the ten keys at each capture and keeps edges, auto-repeat
// pulses and hold counters.
#include <stddef.h>

#include "kivInternal.h"

#define KIV_SOURCE "src/kivPad"

// Applications read the record directly: its layout is fixed.
static_assert(offsetof(PadState, Pressed) == 0);
static_assert(offsetof(PadState, RepeatDelay) == 2);
static_assert(offsetof(PadState, RepeatDelayCount) == 12);
static_assert(offsetof(PadState, RepeatRate) == 22);
static_assert(offsetof(PadState, RepeatRateCount) == 32);
static_assert(offsetof(PadState, Held) == 42);
static_assert(offsetof(PadState, Ticks) == 44);
static_assert(offsetof(PadState, Mode) == 84);
static_assert(sizeof(PadState) == 88);

#define KIV_PAD_NOT_INITED "KIV Pad System not initialized yet. Call kiv_PadInit before using any pad functions."

namespace {

constexpr u32 kKeyBits = (1u << KIV_PAD_KEY_COUNT) - 1;
constexpr u32 kCountMax = 255;
// No value of the 16-bit key register.
constexpr u32 kNotSettled = 0xFFFFFFFF;

}  // namespace

extern "C" {
// The key register value that the last capture saw with no key held and nothing to
// report, or kNotSettled: a capture that reads it again has nothing to change
// (kivPadCapture.S, and kiv_PadCapture below). The state is written only by the captures and the setters, and
// a setter only changes counters of keys that are up, which are 0 already; the
// reset forgets the value. In internal work RAM: it is read at every capture.
__attribute__((section(".iwram_data.kiv_Pad"))) u32 kivPadSettled = kNotSettled;

void __kiv_PadCaptureChanged(u32 keyRegister);
}  // extern "C"

extern "C" {

const char KIVPAD_C[] = "KIV Library 2.5 Pad Module";

PadState __kiv_Pad;
u8 kivPadDebugInited = FALSE;

void kiv_PadSetMode(u32 Mode) {
    KIV_CHECK(kivPadDebugInited == TRUE, KIV_PAD_NOT_INITED);
    KIV_CHECK(Mode <= 1, "Invalid value for mode. Must be 0 or 1");
    __kiv_Pad.Mode = static_cast<u8>(Mode);
}

}  // extern "C"

namespace {

// Zeroes the state and sets mode 1 through kiv_PadSetMode, whose check reports a
// module that is not started.
KIV_INLINE void ResetState() {
    kivPadSettled = kNotSettled;
    kiv_DmaSet16(&__kiv_Pad, 0, sizeof __kiv_Pad / 2);
    kiv_PadSetMode(1);
}

}  // namespace

extern "C" {

void kiv_PadInit(void) {
    kivPadDebugInited = TRUE;
    KeepString(KIVPAD_C);
    ResetState();
}

// Its only check is the one in the reset, after the state has been zeroed.
void kiv_PadQuit(void) {
    ResetState();
    kivPadDebugInited = FALSE;
}

}  // extern "C"

namespace {
// The counters of the keys held now or just released (`keys`). Returns `pressed`
// with the auto-repeat pulses added.
KIV_INLINE u32 UpdateKeyCounters(PadState &pad, u32 held, u32 previous, u32 keys, u32 pressed) {
    for (u32 i = 0, bit = 1; keys != 0; ++i, bit <<= 1, keys >>= 1) {
        if (!(keys & 1)) continue;
        if (!(held & bit)) {
            pad.Ticks[i] = 0;
            pad.RepeatRateCount[i] = 0;
            pad.RepeatDelayCount[i] = 0;
            continue;
        }
        ++pad.Ticks[i];
        const u32 delay = pad.RepeatDelay[i];
        const u32 rate = pad.RepeatRate[i];
        if (delay == 0 || rate == 0) continue;
        if (!(previous & bit)) {
            pad.RepeatDelayCount[i] = 1;
            continue;
        }
        u32 delayCount = pad.RepeatDelayCount[i];
        if (delayCount < kCountMax) pad.RepeatDelayCount[i] = static_cast<u8>(++delayCount);
        if (delayCount <= delay) continue;
        u32 rateCount = pad.RepeatRateCount[i];
        if (rateCount < kCountMax) ++rateCount;
        if (rateCount <= rate) {
            pad.RepeatRateCount[i] = static_cast<u8>(rateCount);
            continue;
        }
        pressed |= bit;
        pad.RepeatRateCount[i] = 0;
    }
    return pressed;
}

}  // namespace

// The capture proper, for a key register value that may change the state: ARM code
// in internal work RAM, which needs about 60% of the cycles that Thumb code in ROM
// takes for the counters. Of the previous state only Held is read, so only Held is
// kept, not a copy of the whole record.
extern "C" KIV_NOTRACE __attribute__((target("arm"), section(".iwram.kiv_PadCapture"), noinline)) void
__kiv_PadCaptureChanged(u32 keyRegister) {
    PadState &pad = __kiv_Pad;
    const u32 previous = pad.Held;
    const u32 held = static_cast<u16>(~keyRegister);
    pad.Held = static_cast<u16>(held);
    // A key that is up now and was up at the previous capture already has its
    // counters at 0 (they were cleared then, or by the reset, and only count while
    // the key is held): only keys held now or just released need work, and with
    // none nothing is pressed or released.
    const u32 keys = (held | previous) & kKeyBits;
    u32 pressed = 0;
    if (keys != 0) {
        // Only the ten keys: Held's upper bits (the register's unused ones) are 0
        // before the first capture, and must not show up as six phantom presses at it.
        pressed = (pad.Mode == 1 ? held & ~previous : previous & ~held) & kKeyBits;
        pressed = UpdateKeyCounters(pad, held, previous, keys, pressed);
    }
    pad.Pressed = static_cast<u16>(pressed);
    // With no key held and nothing reported, a capture that reads the same register
    // value again would write every byte of the state as it is.
    kivPadSettled = ((held & kKeyBits) == 0 && pressed == 0) ? keyRegister : kNotSettled;
}

extern "C" {

// The release variant enters the capture at kivPadCapture.S, which skips a capture
// that has nothing to change. The debug variant makes its check and the same skip
// here, in ARM code beside the capture proper: the call-stack hooks, ARM code in
// internal work RAM too, cost less from here than from Thumb code in ROM.
#ifndef KIV_RELEASE
__attribute__((target("arm"), section(".iwram.kiv_PadCapture"), noinline)) void kiv_PadCapture(void) {
    KIV_CHECK(kivPadDebugInited == TRUE, KIV_PAD_NOT_INITED);
    const u32 keyRegister = KIV_REG_KEYINPUT;
    if (keyRegister != kivPadSettled) __kiv_PadCaptureChanged(keyRegister);
}
#endif

const PadState *kiv_PadQuery(void) {
    KIV_CHECK(kivPadDebugInited == TRUE, KIV_PAD_NOT_INITED);
    return &__kiv_Pad;
}

}  // extern "C"

namespace {

// Sets a per-key setting for each key in buttons and restarts its counter.
KIV_INLINE void SetForKeys(u8 (&setting)[KIV_PAD_KEY_COUNT], u8 (&count)[KIV_PAD_KEY_COUNT], u16 buttons, u8 value) {
    for (u32 i = 0; i < KIV_PAD_KEY_COUNT; ++i) {
        if (buttons & (1u << i)) {
            setting[i] = value;
            count[i] = 0;
        }
    }
}

}  // namespace

extern "C" {

void kiv_PadSetRepeatDelay(u16 Buttons, u8 Delay) {
    KIV_CHECK(kivPadDebugInited == TRUE, KIV_PAD_NOT_INITED);
    SetForKeys(__kiv_Pad.RepeatDelay, __kiv_Pad.RepeatDelayCount, Buttons, Delay);
}

void kiv_PadSetRepeatRate(u16 Buttons, u8 Rate) {
    KIV_CHECK(kivPadDebugInited == TRUE, KIV_PAD_NOT_INITED);
    SetForKeys(__kiv_Pad.RepeatRate, __kiv_Pad.RepeatRateCount, Buttons, Rate);
}

u32 kiv_PadGetTicks(u32 Button) {
    KIV_CHECK(kivPadDebugInited == TRUE, KIV_PAD_NOT_INITED);
    for (u32 i = 0; i < KIV_PAD_KEY_COUNT; ++i)
        if (Button == (1u << i)) return __kiv_Pad.Ticks[i];
    KIV_FAIL("Wrong button specified. You cannot get ticks from more than one button at a time.\nButton combinations are invalid!");
    return 0;  // reached in the release variant only, which has no checks
}

}  // extern "C"
