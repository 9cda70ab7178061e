// Input paths: one pad capture, and the interrupt dispatch from a request to the
// entry of its handler.
#include <stdio.h>

#include "bench.h"
#include "kiv_hw.h"

extern "C" {
volatile u16 gBareCounter;
volatile bool gEntered;
}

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
// the runtime's dispatch and its look-up of the type included. The main
// program spins in a loop in ROM meanwhile; the reload changes from sample to
// sample so that the request meets the loop at different instructions.
volatile u16 gCounterAtEntry;

template <u32 Timer>
void StampHandler() {
    gCounterAtEntry = TimerData(Timer);
    TimerControl(Timer) = 0;
    gEntered = true;
}

struct Latency {
    u32 mean, worst;
};

// The BIOS's share: a bare ARM routine in internal work RAM in place of the runtime's
// dispatch, whose second instruction reads timer 0's counter (the stamp handler's
// first two instructions do the same).
extern "C" KIV_IWRAM_CODE KIV_ARM_CODE __attribute__((naked)) void BenchBareVector() {
    __asm__ volatile(
        "mov r3, %[io]\n\t"
        "ldr r0, [r3, %[counter]]\n\t"         /* counter, control above it */
        "ldr r1, =gBareCounter\n\t"
        "strh r0, [r1]\n\t"
        "add r3, r3, %[counter]\n\t"
        "mov r0, #0\n\t"
        "strh r0, [r3, #2]\n\t"               /* timer 0 stopped */
        "mov r3, %[io]\n\t"
        "add r3, r3, #0x200\n\t"
        "mov r0, %[bit]\n\t"
        "strh r0, [r3, #2]\n\t"               /* its request acknowledged */
        "ldr r1, =gEntered\n\t"
        "mov r0, #1\n\t"
        "strb r0, [r1]\n\t"
        "bx lr\n\t"
        ".pool"
        :
        : [io] "i"(KIV_MEM_IO), [counter] "i"(KIV_OFS_TM_CNT_L(0)),
          [bit] "i"(KIV_IRQ_TIMER0));
}

template <u32 Timer>
Latency MeasureLatency(bool bare = false) {
    constexpr u32 kType = INT_TYPE_TIM0 + Timer;
    constexpr u32 kSamples = 16;
    kiv_IntrStartHandler(kType, StampHandler<Timer>);
    const u32 dispatch = KIV_BIOS_REG_IRQ_VECTOR;
    if (bare) KIV_BIOS_REG_IRQ_VECTOR = ADDR(BenchBareVector);
    u32 sum = 0, worst = 0;
    for (u32 s = 0; s < kSamples; ++s) {
        const u16 reload = static_cast<u16>(0xF000 + 3 * s);
        gEntered = false;
        TimerControl(Timer) = 0;
        TimerData(Timer) = reload;
        TimerControl(Timer) = 0x00C0;  // interrupt, start; every cycle
        while (!gEntered) {
        }
        const u32 cycles = static_cast<u16>((bare ? gBareCounter : gCounterAtEntry) - reload);
        sum += cycles;
        if (cycles > worst) worst = cycles;
    }
    KIV_BIOS_REG_IRQ_VECTOR = dispatch;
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
    kivb::Note("");
    kivb::Note("With no key held and none released, a capture finds the key register as the previous one left it");
    kivb::Note("and writes nothing: in the release variant that is a Thumb compare in ROM (two literal loads, the");
    kivb::Note("register, a word in internal RAM) and the return, about 24 cycles beyond a plain call. Any other");
    kivb::Note("capture jumps on to ARM code in internal RAM for the counters, through a bx, not a veneer.");
}

KIV_BENCH("Interrupt dispatch: request to handler entry (16 requests)") {
    const Latency t0 = MeasureLatency<0>();
    const Latency t3 = MeasureLatency<3>();
    const Latency bios = MeasureLatency<0>(true);
    kivb::Row("timer 0 (type 3): mean", t0.mean, 1);
    kivb::Row("timer 0 (type 3): worst", t0.worst, 1);
    kivb::Row("timer 3 (type 6): mean", t3.mean, 1);
    kivb::Row("timer 3 (type 6): worst", t3.worst, 1);
    kivb::Row("BIOS alone, bare ARM vector: mean", bios.mean, 1);
    kivb::Row("BIOS alone, bare ARM vector: worst", bios.worst, 1);
    // The dispatch finds the lowest pending type by table, so every type has the
    // same latency.
    char note[160];
    snprintf(note, sizeof note,
             "Latency: the timer's counter read in its handler minus its reload; %ld cycles per lower type;"
             " the dispatch adds %ld to the BIOS's entry.",
             static_cast<long>((static_cast<s32>(t3.mean) - static_cast<s32>(t0.mean)) / 3),
             static_cast<long>(static_cast<s32>(t0.mean) - static_cast<s32>(bios.mean)));
    kivb::Note(note);
}
