// Input paths: one pad capture, and the interrupt dispatch from a request to the
// entry of its handler.
#include <stdio.h>

#include "bench.h"

namespace {

volatile u16 &TimerData(u32 n) { return *reinterpret_cast<volatile u16 *>(0x04000100 + 4 * n); }
volatile u16 &TimerControl(u32 n) { return *reinterpret_cast<volatile u16 *>(0x04000102 + 4 * n); }

// Keys are held through the runner's control channel, seen by the next key read.
void HoldKeys(u16 keys) {
    fflush(stdout);
    printf("@@kiv:keys 0x%04x\n", keys);
    fflush(stdout);
}

constexpr u32 kCaptures = 16;

u32 MeasureCaptures() {
    return kivb::Measure([] {
        for (u32 i = 0; i < kCaptures; ++i) kiv_PadCapture();
    });
}

// ---- interrupt latency
//
// The request is a timer overflow. The timer counts every cycle (prescaler 1) and
// reloads at the overflow, so when its handler reads the timer's counter, the
// counter minus the reload is the number of cycles since the request was raised:
// no second clock and no start-up offset to subtract. The handler's first
// instruction loads the register address and its second reads the counter, so
// the figure is the latency up to the handler's first access, the BIOS's entry,
// the runtime's dispatch and its scan of the lower types included. The main
// program spins in a loop in ROM meanwhile; the reload changes from sample to
// sample so that the request meets the loop at different instructions.
volatile u16 gCounterAtEntry;
volatile bool gEntered;

template <u32 Timer>
void StampHandler() {
    gCounterAtEntry = TimerData(Timer);
    TimerControl(Timer) = 0;
    gEntered = true;
}

struct Latency {
    u32 mean, worst;
};

template <u32 Timer>
Latency MeasureLatency() {
    constexpr u32 kType = INT_TYPE_TIM0 + Timer;
    constexpr u32 kSamples = 16;
    kiv_IntrStartHandler(kType, StampHandler<Timer>);
    u32 sum = 0, worst = 0;
    for (u32 s = 0; s < kSamples; ++s) {
        const u16 reload = static_cast<u16>(0xF000 + 3 * s);
        gEntered = false;
        TimerControl(Timer) = 0;
        TimerData(Timer) = reload;
        TimerControl(Timer) = 0x00C0;  // interrupt, start; every cycle
        while (!gEntered) {
        }
        const u32 cycles = static_cast<u16>(gCounterAtEntry - reload);
        sum += cycles;
        if (cycles > worst) worst = cycles;
    }
    kiv_IntrStopAll();
    TimerControl(Timer) = 0;
    return {(sum + kSamples / 2) / kSamples, worst};
}

}  // namespace

KIV_BENCH("Pad capture (16 captures per row)") {
    kiv_PadInit();
    HoldKeys(0);
    kiv_PadCapture();
    kivb::Row("kiv_PadCapture, no key held", MeasureCaptures(), kCaptures);

    // One key on auto-repeat, held throughout: pulses every other capture.
    kiv_PadSetRepeatDelay(KEY_A, 1);
    kiv_PadSetRepeatRate(KEY_A, 1);
    HoldKeys(KEY_A);
    kiv_PadCapture();
    kivb::Row("kiv_PadCapture, one key held, auto-repeat", MeasureCaptures(), kCaptures);

    // The worst case: all ten keys held, every one on auto-repeat.
    kiv_PadSetRepeatDelay(0x03FF, 1);
    kiv_PadSetRepeatRate(0x03FF, 1);
    HoldKeys(0x03FF);
    kiv_PadCapture();
    kivb::Row("kiv_PadCapture, ten keys held, auto-repeat", MeasureCaptures(), kCaptures);

    HoldKeys(0);
    kiv_PadQuit();
}

KIV_BENCH("Interrupt dispatch: request to handler entry (16 requests)") {
    const Latency t0 = MeasureLatency<0>();
    const Latency t3 = MeasureLatency<3>();
    kivb::Row("timer 0 (type 3): mean", t0.mean, 1);
    kivb::Row("timer 0 (type 3): worst", t0.worst, 1);
    kivb::Row("timer 3 (type 6): mean", t3.mean, 1);
    kivb::Row("timer 3 (type 6): worst", t3.worst, 1);
    // The dispatch tests the pending types one bit at a time, lowest first, so a
    // type's latency grows with the number of types below it.
    char note[120];
    snprintf(note, sizeof note, "Latency: the timer's counter read in its handler minus its reload; %ld cycles per lower type.",
             static_cast<long>((static_cast<s32>(t3.mean) - static_cast<s32>(t0.mean)) / 3));
    kivb::Note(note);
}
