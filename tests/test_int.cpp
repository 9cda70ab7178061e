// Interrupt handler table on the console: real interrupts through the runtime's
// dispatch, the registers each call leaves behind, and the checks.
#include <stdio.h>

#include "doctest_console.h"
#include "kiv_hw.h"
#include "kivtest.h"

// test_int_irq.S
extern "C" {
// Drives the interrupt module against real hardware registers. Handlers are installed in
// IntrTable, display, timer, DMA, serial and keypad sources raise requests, and the cases compare
// handler counters, the enable and request registers and the BIOS flag word with what each call
// should leave. Some cases enter the dispatch directly through assembly helpers, or jump out of it
// from a failed check and repair the processor state afterwards. Registers and counters are shared
// by all cases, so each fixture case begins and ends with Quiet. Requests meant to stay pending
// are raised with the master enable off.
u32 TestIrqStackPointer(void);
void TestLeaveAbandonedIrq(u32 irqStack);
u32 TestCpsr(void);
void TestEnterDispatch(void);
}

namespace {

// The volatile reference makes each use a real bus access of T's width, so T must match the
// register and the address must be aligned for it.
template <typename T>
volatile T &Io(u32 address) {
    return *reinterpret_cast<volatile T *>(address);
}

volatile u16 &RegDispStat = Io<u16>(0x04000004);
volatile u16 &RegVCount = Io<u16>(0x04000006);
volatile u16 &RegKeyCnt = Io<u16>(0x04000132);
volatile u16 &RegSioCnt = Io<u16>(0x04000128);
volatile u16 &RegRCnt = Io<u16>(0x04000134);
volatile u16 &RegIe = Io<u16>(0x04000200);
volatile u16 &RegIf = Io<u16>(0x04000202);
volatile u16 &RegIme = Io<u16>(0x04000208);
// The BIOS flag word at its own address; the library writes it through a mirror.
volatile u16 &BiosFlags = Io<u16>(0x03007FF8);

// Each timer has a data and a control halfword, 4 bytes from the next timer's. Timer 2 has its
// data at 0x04000108 and its control at 0x0400010A.
volatile u16 &TimerData(u32 n) { return Io<u16>(0x04000100 + 4 * n); }
volatile u16 &TimerControl(u32 n) { return Io<u16>(0x04000102 + 4 * n); }
constexpr u16 kTimerStart = 0x0080;
constexpr u16 kTimerIrq = 0x0040;
constexpr u16 kTimerCascade = 0x0004;

constexpr u16 kDispStatIrqBits = 0x0038;  // vertical blank, horizontal blank, vertical counter

// Indexed by interrupt type, so the order must follow the type numbers: the cases expect entry t
// of IntrTable to equal kEmpty[t] once type t is stopped.
const PIntrHandler kEmpty[KIV_INTR_TYPE_COUNT] = {
    __kiv_IntrEmptyVBL,  __kiv_IntrEmptyHBL,  __kiv_IntrEmptyVCNT, __kiv_IntrEmptyTIM0, __kiv_IntrEmptyTIM1,
    __kiv_IntrEmptyTIM2, __kiv_IntrEmptyTIM3, __kiv_IntrEmptySIO,  __kiv_IntrEmptyDMA0, __kiv_IntrEmptyDMA1,
    __kiv_IntrEmptyDMA2, __kiv_IntrEmptyDMA3, __kiv_IntrEmptyKEY,  __kiv_IntrEmptyCART,
};
// Same order as kEmpty. The strings are pasted into the expected function name and description of
// a report.
const char *const kTypeNames[KIV_INTR_TYPE_COUNT] = {"VBL",  "HBL",  "VCNT", "TIM0", "TIM1", "TIM2", "TIM3",
                                                     "SIO",  "DMA0", "DMA1", "DMA2", "DMA3", "KEY",  "CART"};

// ---- handlers

volatile u32 gCount[KIV_INTR_TYPE_COUNT];
// Volatile because a handler changes it during an interrupt while the test code reads it.
volatile u32 gOther;

// Each instantiation is a separate function with its own address, so a handler can be told from
// the others when it is looked up in the table.
template <u32 Type>
void Count() {
    gCount[Type] = gCount[Type] + 1;
}
void CountOther() { gOther = gOther + 1; }
// What an application's vertical-blank handler does.
void CountVblAndAcknowledge() {
    gCount[INT_TYPE_VBL] = gCount[INT_TYPE_VBL] + 1;
    // Clears the request in IF and sets the type's bit in the BIOS flag word, as the acknowledge
    // case below verifies.
    kiv_IntrAcknowledge(INT_TYPE_VBL);
}

// ---- DMA channels 0-3 and a small transfer that raises the channel's interrupt

alignas(4) u16 gDmaSource[8] = {1, 2, 3, 4, 5, 6, 7, 8};
alignas(4) u16 gDmaTarget[8];

void DmaWithIrq(u32 channel) {
    // The channels' register blocks are 12 bytes apart, so channel 3 starts at 0x040000B0 + 36 =
    // 0x040000D4.
    const u32 base = 0x040000B0 + 12 * channel;
    Io<u32>(base) = ADDR(gDmaSource);
    Io<u32>(base + 4) = ADDR(gDmaTarget);
    // Counted in 16-bit units: 8 units are the whole 16-byte source array.
    Io<u16>(base + 8) = 8;
    // Must be the last write, because setting the enable bit starts the transfer with the
    // addresses and count already stored.
    Io<u16>(base + 10) = 0xC000;  // start now, interrupt at the end, 16-bit
}
// The same control halfword that DmaWithIrq writes at base + 10; zero clears its enable bit.
void DmaOff(u32 channel) { Io<u16>(0x040000BA + 12 * channel) = 0; }

// Everything off: every type stopped, timers, DMA and keypad interrupts off, no
// request pending, BIOS flags clear.
void Quiet() {
    // Comes first so that no handler runs while the rest is cleared. The sources are then switched
    // off before IF is cleared, since a source still running could raise a new request, and the
    // counters are zeroed last.
    kiv_IntrStopAll();
    // Keeps the high byte, which holds the vertical counter target, and clears the interrupt
    // enables in the low byte.
    RegDispStat = RegDispStat & 0xFF00;
    for (u32 n = 0; n < 4; ++n) {
        TimerControl(n) = 0;
        DmaOff(n);
    }
    RegKeyCnt = 0;
    RegSioCnt = 0;
    // IF bits are cleared by writing ones, so this drops every pending request.
    RegIf = 0xFFFF;
    BiosFlags = 0;
    for (volatile u32 &c : gCount) c = 0;
    gOther = 0;
}

// Quiet on entry protects a case from what ran before it; Quiet on exit keeps its sources from
// interrupting whatever follows.
struct IntFixture {
    IntFixture() { Quiet(); }
    ~IntFixture() { Quiet(); }
};

// Counts starts of the vertical blank, not elapsed time. Cases that need an exact interrupt count
// first align on such a start, so that n more frames bring n interrupts.
void WaitFrames(u32 frames) {
    for (u32 f = 0; f < frames; ++f) kivt::WaitVBlankStart();
}

// Gives a request raised just before time to be dispatched.
void Settle() {
    // The volatile asm keeps the compiler from removing the otherwise empty loop.
    for (u32 i = 0; i < 64; ++i) __asm__ volatile("nop");
}

// A snapshot of the state the interrupt functions may change, used to show that a rejected call
// left it alone.
struct Registers {
    u16 ie, ime, dispStatIrq;
    PIntrHandler table[KIV_INTR_TYPE_COUNT];
    static Registers Now() {
        // The cast is required: the & yields an int, and narrowing that to u16 inside braces is an
        // error.
        Registers r{RegIe, RegIme, static_cast<u16>(RegDispStat & kDispStatIrqBits), {}};
        for (u32 t = 0; t < KIV_INTR_TYPE_COUNT; ++t) r.table[t] = IntrTable[t];
        return r;
    }
    // Compares member by member, because the padding between the three halfwords and the table has
    // no defined contents.
    bool operator==(const Registers &o) const {
        if (ie != o.ie || ime != o.ime || dispStatIrq != o.dispStatIrq) return false;
        for (u32 t = 0; t < KIV_INTR_TYPE_COUNT; ++t)
            if (table[t] != o.table[t]) return false;
        return true;
    }
};

}  // namespace

TEST_CASE_FIXTURE(IntFixture, "every check of the interrupt functions, and a rejected type changes nothing" * doctest::test_suite("checks")) {
    kiv_IntrStartHandler(INT_TYPE_VCNT, CountOther);  // something to keep
    // A successful start switches the master enable on. Beginning from 0 lets the final comparison
    // expose a rejected start that went on regardless.
    RegIme = 0;
    const Registers before = Registers::Now();
    // 14 is the first value past the last type. 0xFFFFFFFF would be -1 in a signed comparison and
    // slip under the limit of 13, so it proves that the check is unsigned.
    static const kivt::CheckCase cases[] = {
        {"start 14", [] { kiv_IntrStartHandler(14, CountOther); }, "InterruptType <= 13", "kiv_IntrStartHandler", "InterruptType must not be greater than 13."},
        {"start huge, compared unsigned", [] { kiv_IntrStartHandler(0xFFFFFFFFu, CountOther); }, "InterruptType <= 13", "kiv_IntrStartHandler", "InterruptType must not be greater than 13."},
        {"stop 14", [] { kiv_IntrStopHandler(14); }, "InterruptType <= 13", "kiv_IntrStopHandler", "InterruptType must not be greater than 13."},
        {"update 14", [] { kiv_IntrUpdateHandler(14, CountOther); }, "InterruptType <= 13", "kiv_IntrUpdateHandler", "InterruptType must not be greater than 13."},
        {"acknowledge 14", [] { kiv_IntrAcknowledge(14); }, "InterruptType <= 13", "kiv_IntrAcknowledge", "InterruptType must not be greater than 13."},
        {"is enabled 14", [] { kiv_IntrIsEnabled(14); }, "InterruptType <= 13", "kiv_IntrIsEnabled", "InterruptType must not be greater than 13."},
    };
    kivt::ExpectChecks("src/kivInt", cases);
    CHECK(Registers::Now() == before);
    // An acknowledge that carried on with type 14 would have left a bit here, which the register
    // snapshot does not cover.
    CHECK(BiosFlags == 0);
}

TEST_CASE_FIXTURE(IntFixture, "every empty handler reports its own description" * doctest::test_suite("checks")) {
    // Called through the table that kiv_IntrStopAll filled. The cartridge interrupt
    // cannot be raised on the emulator, so this is where its text is seen.
    static const kivt::CheckCase cases[] = {
        {"VBL", [] { IntrTable[0](); }, "0", "__kiv_IntrEmptyVBL", "You have the VBL Interrupt turned on, but not set to a function."},
        {"HBL", [] { IntrTable[1](); }, "0", "__kiv_IntrEmptyHBL", "You have the HBL Interrupt turned on, but not set to a function."},
        {"VCNT", [] { IntrTable[2](); }, "0", "__kiv_IntrEmptyVCNT", "You have the VCNT Interrupt turned on, but not set to a function."},
        {"TIM0", [] { IntrTable[3](); }, "0", "__kiv_IntrEmptyTIM0", "You have the TIM0 Interrupt turned on, but not set to a function."},
        {"TIM1", [] { IntrTable[4](); }, "0", "__kiv_IntrEmptyTIM1", "You have the TIM1 Interrupt turned on, but not set to a function."},
        {"TIM2", [] { IntrTable[5](); }, "0", "__kiv_IntrEmptyTIM2", "You have the TIM2 Interrupt turned on, but not set to a function."},
        {"TIM3", [] { IntrTable[6](); }, "0", "__kiv_IntrEmptyTIM3", "You have the TIM3 Interrupt turned on, but not set to a function."},
        {"SIO", [] { IntrTable[7](); }, "0", "__kiv_IntrEmptySIO", "You have the SIO Interrupt turned on, but not set to a function."},
        {"DMA0", [] { IntrTable[8](); }, "0", "__kiv_IntrEmptyDMA0", "You have the DMA0 Interrupt turned on, but not set to a function."},
        {"DMA1", [] { IntrTable[9](); }, "0", "__kiv_IntrEmptyDMA1", "You have the DMA1 Interrupt turned on, but not set to a function."},
        {"DMA2", [] { IntrTable[10](); }, "0", "__kiv_IntrEmptyDMA2", "You have the DMA2 Interrupt turned on, but not set to a function."},
        {"DMA3", [] { IntrTable[11](); }, "0", "__kiv_IntrEmptyDMA3", "You have the DMA3 Interrupt turned on, but not set to a function."},
        {"KEY", [] { IntrTable[12](); }, "0", "__kiv_IntrEmptyKEY", "You have the KEY Interrupt turned on, but not set to a function."},
        {"CART", [] { IntrTable[13](); }, "0", "__kiv_IntrEmptyCART", "You have the CART Interrupt turned on, but not set to a function."},
    };
    kivt::ExpectChecks("src/kivInt", cases);
}

TEST_CASE_FIXTURE(IntFixture, "a vertical-blank handler runs once per frame") {
    kiv_IntrStartHandler(INT_TYPE_VBL, CountVblAndAcknowledge);
    CHECK(ADDR(IntrTable[INT_TYPE_VBL]) == ADDR(CountVblAndAcknowledge));
    CHECK(RegIme == 1);
    CHECK(RegIe == 0x0001);
    CHECK((RegDispStat & kDispStatIrqBits) == 0x0008);

    kivt::WaitVBlankStart();
    Settle();
    // Read only after Settle, so this blank's own interrupt is already counted. Otherwise it could
    // fall into the difference below and make it 11 instead of 10.
    const u32 first = gCount[INT_TYPE_VBL];
    WaitFrames(10);
    Settle();
    CHECK(gCount[INT_TYPE_VBL] - first == 10);
    CHECK((RegIf & 1) == 0);
}

TEST_CASE_FIXTURE(IntFixture, "kiv_SwiVBlankIntrWait returns once per frame, at the vertical blank") {
    kiv_IntrStartHandler(INT_TYPE_VBL, CountVblAndAcknowledge);
    // Horizontal-blank interrupts wake the processor 228 times a frame; the wait
    // must sleep through them.
    kiv_IntrStartHandler(INT_TYPE_HBL, Count<INT_TYPE_HBL>);
    // Aligns the subcases: the next wait then begins just after a vertical blank has started.
    kiv_SwiVBlankIntrWait();

    SUBCASE("called back to back") {
        // Samples are stored during the loop and checked afterwards, because reporting between
        // waits could take long enough to disturb the frame timing. Eleven samples give ten
        // differences.
        u32 vbl[11], hbl[11];
        u16 line[11];
        for (int frame = 0; frame <= 10; ++frame) {
            kiv_SwiVBlankIntrWait();
            line[frame] = RegVCount;
            vbl[frame] = gCount[INT_TYPE_VBL];
            hbl[frame] = gCount[INT_TYPE_HBL];
        }
        for (int frame = 1; frame <= 10; ++frame) {
            INFO("frame " << frame);
            CHECK(vbl[frame] == vbl[frame - 1] + 1);
            CHECK(line[frame] == 160);
            CHECK(hbl[frame] - hbl[frame - 1] == 228);
        }
    }
    SUBCASE("called in the middle of a frame, with a stale vertical-blank flag") {
        for (int frame = 0; frame < 5; ++frame) {
            INFO("frame " << frame);
            while (RegVCount != 40) {
            }
            BiosFlags = BiosFlags | 1;  // as if a vertical blank had gone unwaited for
            const u32 vbl = gCount[INT_TYPE_VBL];
            kiv_SwiVBlankIntrWait();
            const u16 line = RegVCount;
            CHECK(gCount[INT_TYPE_VBL] == vbl + 1);
            CHECK(line == 160);
        }
    }
}

TEST_CASE_FIXTURE(IntFixture, "timer overflows reach their handler, each exactly once") {
    // Timer 3 counts timer 2's overflows; the handler must have seen every one.
    TimerData(3) = 0;
    // In cascade mode timer 3 advances once per overflow of timer 2, which gives a hardware count
    // independent of any interrupt handling.
    TimerControl(3) = kTimerCascade | kTimerStart;
    TimerData(2) = 0xFC00;  // an overflow every 1,024 cycles
    // The start bit is clear, so the timer stays stopped; the value only serves to show that
    // starting the handler does not rewrite this register.
    TimerControl(2) = 0x0003;
    kiv_IntrStartHandler(INT_TYPE_TIM2, Count<INT_TYPE_TIM2>);
    CHECK(TimerControl(2) == 0x0003);  // the timer's own register is the caller's
    CHECK(RegIe == 0x0020);
    CHECK((RegDispStat & kDispStatIrqBits) == 0);
    CHECK(RegIme == 1);

    TimerControl(2) = kTimerIrq | kTimerStart;
    WaitFrames(3);
    // Timer 2 is stopped before the totals are read, and Settle lets a last request reach its
    // handler. Otherwise the two counts could differ by one.
    TimerControl(2) = 0;
    Settle();
    const u32 overflows = TimerData(3);
    // Guards against both counts being equal but trivially small. Three blank starts span at least
    // two whole frames of 280,896 cycles, and 561,792 / 1,024 gives about 548 overflows.
    CHECK(overflows > 500);
    CHECK(gCount[INT_TYPE_TIM2] == overflows);
    CHECK((RegIf & 0x0020) == 0);  // the dispatch clears the request
    CHECK(kiv_IntrGetType(Count<INT_TYPE_TIM2>) == INT_TYPE_TIM2);
}

TEST_CASE_FIXTURE(IntFixture, "start, stop and update set exactly their registers and table entries") {
    SUBCASE("each type alone") {
        for (u32 t = 0; t < KIV_INTR_TYPE_COUNT; ++t) {
            INFO("type " << t);
            // Resets the state left by the previous type, so that the exact register comparisons
            // below see one type at a time.
            Quiet();
            kiv_IntrStartHandler(t, CountOther);
            CHECK(ADDR(IntrTable[t]) == ADDR(CountOther));
            CHECK(RegIe == (1u << t));
            // The result is the type's bit in IE, not 0 or 1: type 13 gives 0x2000.
            CHECK(kiv_IntrIsEnabled(t) == (1u << t));
            CHECK(RegIme == 1);
            // Only types 0 to 2 have an enable bit in the display status register, at bits 3 to 5.
            // Type 2 gives 0x0008 << 2 = 0x0020, while type 3 and above leave the field at zero.
            CHECK((RegDispStat & kDispStatIrqBits) == (t <= INT_TYPE_VCNT ? (0x0008u << t) : 0u));
            kiv_IntrStopHandler(t);
            CHECK(ADDR(IntrTable[t]) == ADDR(kEmpty[t]));
            CHECK(RegIe == 0);
            CHECK(kiv_IntrIsEnabled(t) == 0);
            CHECK((RegDispStat & kDispStatIrqBits) == 0);
            CHECK(RegIme == 1);  // left as it was
        }
    }
    SUBCASE("starting a timer type leaves the timer alone") {
        TimerControl(0) = 0x0003;
        kiv_IntrStartHandler(INT_TYPE_TIM0, CountOther);
        CHECK(RegIe == 0x0008);
        CHECK(RegIme == 1);
        CHECK(TimerControl(0) == 0x0003);
    }
    SUBCASE("the enable bit is what counts, not the master enable") {
        kiv_IntrStartHandler(INT_TYPE_CART, CountOther);
        // With the master enable off no interrupt can be taken, yet the query must still return
        // the type's own bit.
        RegIme = 0;
        CHECK(kiv_IntrIsEnabled(INT_TYPE_CART) == 0x2000);
        CHECK(kiv_IntrIsEnabled(INT_TYPE_KEY) == 0);
    }
    SUBCASE("update on a stopped type changes the entry only") {
        kiv_IntrStopHandler(INT_TYPE_TIM3);
        kiv_IntrUpdateHandler(INT_TYPE_TIM3, CountOther);
        CHECK(ADDR(IntrTable[INT_TYPE_TIM3]) == ADDR(CountOther));
        CHECK(RegIe == 0);
        CHECK(kiv_IntrIsEnabled(INT_TYPE_TIM3) == 0);
    }
    SUBCASE("update on a running type sends its interrupts to the new handler") {
        kiv_IntrStartHandler(INT_TYPE_VBL, Count<INT_TYPE_VBL>);
        WaitFrames(2);
        // Lets the second blank's interrupt reach the old handler before the entry is replaced.
        Settle();
        kiv_IntrUpdateHandler(INT_TYPE_VBL, CountOther);
        Settle();
        const u32 old = gCount[INT_TYPE_VBL];
        WaitFrames(3);
        Settle();
        CHECK(gCount[INT_TYPE_VBL] == old);
        // The previous waits ended at a blank already handled, so exactly the next three blanks
        // belong to the new handler.
        CHECK(gOther == 3);
        CHECK(RegIe == 0x0001);
    }
    SUBCASE("stop ends a running type's interrupts") {
        kiv_IntrStartHandler(INT_TYPE_HBL, Count<INT_TYPE_HBL>);
        WaitFrames(1);
        // Proves that the interrupts were running; without it the unchanged count after the stop
        // would mean nothing.
        CHECK(gCount[INT_TYPE_HBL] > 0);
        kiv_IntrStopHandler(INT_TYPE_HBL);
        const u32 stopped = gCount[INT_TYPE_HBL];
        WaitFrames(2);
        CHECK(gCount[INT_TYPE_HBL] == stopped);
    }
}

TEST_CASE_FIXTURE(IntFixture, "kiv_IntrStopAll leaves every source off and every entry empty") {
    RegDispStat = 100 << 8;  // a vertical counter target, which must survive
    // Interrupt bit and prescaler without the start bit: the timer never runs, and the value can
    // be compared unchanged later.
    TimerControl(3) = kTimerIrq | 0x0001;
    RegKeyCnt = 0x4003;
    for (u32 t = 0; t < KIV_INTR_TYPE_COUNT; ++t) kiv_IntrStartHandler(t, CountOther);
    // Fourteen types fill bits 0 to 13, which makes 0x3FFF.
    CHECK(RegIe == 0x3FFF);
    CHECK((RegDispStat & kDispStatIrqBits) == kDispStatIrqBits);
    WaitFrames(1);
    CHECK(gOther > 0);  // the display interrupts ran

    kiv_IntrStopAll();
    CHECK(RegIme == 0);
    CHECK(RegIe == 0);
    CHECK((RegDispStat & kDispStatIrqBits) == 0);
    // Stopping must clear only the three enable bits; the target line in the high byte of the same
    // register stays.
    CHECK((RegDispStat >> 8) == 100);
    for (u32 t = 0; t < KIV_INTR_TYPE_COUNT; ++t) {
        INFO("type " << t);
        CHECK(ADDR(IntrTable[t]) == ADDR(kEmpty[t]));
    }
    // Peripheral interrupt bits belong to the program.
    CHECK(TimerControl(3) == (kTimerIrq | 0x0001));
    CHECK(RegKeyCnt == 0x4003);

    // The next start switches the master enable on again.
    kiv_IntrStartHandler(INT_TYPE_VCNT, CountOther);
    CHECK(RegIme == 1);
    CHECK(RegIe == 0x0004);
}

TEST_CASE_FIXTURE(IntFixture, "kiv_IntrGetType finds the lowest type of a handler") {
    kiv_IntrStartHandler(INT_TYPE_TIM1, CountOther);
    kiv_IntrStartHandler(INT_TYPE_DMA1, CountOther);
    // The handler sits in two entries, types 4 and 9, and the lower one is returned.
    CHECK(kiv_IntrGetType(CountOther) == INT_TYPE_TIM1);
    // This handler is in no entry, and 0xFFFF stands for not found.
    CHECK(kiv_IntrGetType(Count<INT_TYPE_SIO>) == 0xFFFF);
    kiv_IntrStopAll();
    CHECK(kiv_IntrGetType(CountOther) == 0xFFFF);
    for (u32 t = 0; t < KIV_INTR_TYPE_COUNT; ++t) {
        INFO("type " << t);
        // Each empty handler is a distinct function, so looking it up leads back to its own type.
        CHECK(kiv_IntrGetType(kEmpty[t]) == t);
    }
}

TEST_CASE_FIXTURE(IntFixture, "acknowledging one type leaves the other pending requests alone") {
    // Requests raised with the master enable off stay pending: vertical blank,
    // horizontal blank and timer 2.
    const u32 types[] = {INT_TYPE_VBL, INT_TYPE_HBL, INT_TYPE_TIM2};
    constexpr u16 kPending = 0x0001 | 0x0002 | 0x0020;
    for (u32 acknowledged : types) {
        INFO("acknowledged type " << acknowledged);
        // Also turns the master enable off, so the requests raised below stay in IF instead of
        // being dispatched.
        Quiet();
        RegDispStat = RegDispStat | 0x0018;
        // Overflows after 0x10000 - 0xFF00 = 256 cycles, long before the waits below are over.
        TimerData(2) = 0xFF00;
        TimerControl(2) = kTimerIrq | kTimerStart;
        kivt::WaitVBlankStart();
        while (RegVCount == 160) {
        }
        // The sources go off before the acknowledgement; otherwise a new horizontal blank or
        // overflow could raise again the very bit whose clearing is checked.
        RegDispStat = RegDispStat & ~kDispStatIrqBits;
        TimerControl(2) = 0;
        REQUIRE((RegIf & kPending) == kPending);
        BiosFlags = 0x0100;  // an earlier flag, which must stay

        kiv_IntrAcknowledge(acknowledged);
        // For timer 2, type 5, the pending bits go from 0x0023 to 0x0003 and the BIOS flags from
        // 0x0100 to 0x0120.
        CHECK((RegIf & kPending) == (kPending & ~(1u << acknowledged)));
        CHECK(BiosFlags == (0x0100 | (1u << acknowledged)));
    }
}

TEST_CASE_FIXTURE(IntFixture, "an enabled source without a handler reports from inside the interrupt" * doctest::test_suite("checks")) {
    // Each source is switched on behind the module's back (kiv_IntrStopAll left
    // the empty handlers in the table) and raised for real. The report reaches the
    // on-assert callback inside the dispatch, which jumps out of it: the test then
    // switches the source off with IRQs still masked, and mends what the skipped
    // return would have done (IRQ stack, system mode with IRQs unmasked).
    struct RealCase {
        // Selects the IE bit and the expected names. The raise function sets up the source, and
        // silence undoes what Quiet cannot, such as a held key.
        u32 type;
        void (*raise)();
        void (*silence)();
    };
    static const RealCase cases[] = {
        {INT_TYPE_VBL, [] { RegDispStat = RegDispStat | 0x0008; }, [] {}},
        {INT_TYPE_HBL, [] { RegDispStat = RegDispStat | 0x0010; }, [] {}},
        {INT_TYPE_VCNT, [] { RegDispStat = static_cast<u16>((RegDispStat & 0xFF) | (100 << 8) | 0x0020); }, [] {}},
        {INT_TYPE_TIM0, [] { TimerData(0) = 0xF000; TimerControl(0) = kTimerIrq | kTimerStart; }, [] {}},
        {INT_TYPE_TIM1, [] { TimerData(1) = 0xF000; TimerControl(1) = kTimerIrq | kTimerStart; }, [] {}},
        {INT_TYPE_TIM2, [] { TimerData(2) = 0xF000; TimerControl(2) = kTimerIrq | kTimerStart; }, [] {}},
        {INT_TYPE_TIM3, [] { TimerData(3) = 0xF000; TimerControl(3) = kTimerIrq | kTimerStart; }, [] {}},
        // Normal mode on the internal clock: the transfer ends without a partner.
        {INT_TYPE_SIO, [] { RegRCnt = 0; RegSioCnt = 0x4001; RegSioCnt = 0x4081; }, [] {}},
        {INT_TYPE_DMA0, [] { DmaWithIrq(0); }, [] {}},
        {INT_TYPE_DMA1, [] { DmaWithIrq(1); }, [] {}},
        {INT_TYPE_DMA2, [] { DmaWithIrq(2); }, [] {}},
        {INT_TYPE_DMA3, [] { DmaWithIrq(3); }, [] {}},
        {INT_TYPE_KEY, [] { kivt::HoldKeys(KEY_A); RegKeyCnt = 0x4000 | KEY_A; }, [] { kivt::HoldKeys(0); }},
    };
    // Taken while no interrupt is active. It is the value the IRQ stack pointer must return to
    // after each abandoned dispatch.
    const u32 irqStack = TestIrqStackPointer();
    for (const RealCase &c : cases) {
        INFO("type " << kTypeNames[c.type]);
        Quiet();
        // The lambda below captures nothing, so it reaches the current case through a static
        // variable.
        static const RealCase *current;
        current = &c;
        const bool fired = kivt::Provoke([] {
            current->raise();
            // The source is set up first, then its enable bit, then the master enable. The frames
            // that follow give slow sources, such as the vertical blank, time to fire.
            RegIe = static_cast<u16>(1u << current->type);
            RegIme = 1;
            WaitFrames(3);
        });
        // Read before any clean-up, since TestLeaveAbandonedIrq changes these bits.
        const u32 cpsrAfterJump = TestCpsr();
        // Must come before TestLeaveAbandonedIrq unmasks IRQs, or a request still pending could
        // enter the dispatch again.
        Quiet();
        c.silence();
        TestLeaveAbandonedIrq(irqStack);

        // Placed after the repair, so that a failure here does not leave the processor in the
        // abandoned state.
        REQUIRE(fired);
        CHECK((cpsrAfterJump & 0x9F) == 0x9F);  // system mode, IRQs masked: inside the dispatch
        char description[80];
        snprintf(description, sizeof description, "You have the %s Interrupt turned on, but not set to a function.",
                 kTypeNames[c.type]);
        char function[32];
        snprintf(function, sizeof function, "__kiv_IntrEmpty%s", kTypeNames[c.type]);
        const kivt::Report &r = kivt::gReport;
        CHECK(doctest::String(r.expression) == "0");
        CHECK(doctest::String(r.file) == "src/kivInt");
        CHECK(doctest::String(r.function) == doctest::String(function));
        CHECK(doctest::String(r.description) == doctest::String(description));
        // Ensures that entry 0 exists before it is read. The innermost function on the reported
        // call stack must be the empty handler itself.
        REQUIRE(r.callStackEntries >= 1);
        CHECK(doctest::String(r.callStack[0]) == doctest::String(function));
    }
    // The mended state takes interrupts as before.
    CHECK(TestIrqStackPointer() == irqStack);
    // System mode with the IRQ mask bit clear, unlike the 0x9F seen inside the dispatch.
    CHECK((TestCpsr() & 0x9F) == 0x1F);
    kiv_IntrStartHandler(INT_TYPE_VBL, Count<INT_TYPE_VBL>);
    kivt::WaitVBlankStart();
    Settle();
    const u32 first = gCount[INT_TYPE_VBL];
    WaitFrames(3);
    Settle();
    CHECK(gCount[INT_TYPE_VBL] - first == 3);
}

namespace {

// The types whose handlers ran, in order.
volatile u32 gOrder[8];
// Keeps counting past the eight slots of gOrder, so surplus calls write nothing out of bounds but
// still fail the exact count checks.
volatile u32 gOrderCount;
template <u32 Type>
void Record() {
    if (gOrderCount < 8) gOrder[gOrderCount] = Type;
    gOrderCount = gOrderCount + 1;
}

// Raises a timer's request once, with the timer's interrupt bit, and stops the timer.
void RaiseTimerRequest(u32 timer) {
    // Sixteen counts below the overflow, so the request comes almost at once.
    TimerData(timer) = 0xFFF0;
    TimerControl(timer) = kTimerIrq | kTimerStart;
    // The caller must keep the interrupt from being taken, as both cases do by clearing RegIme. A
    // dispatch would clear the bit, and this loop could miss it.
    while (!(RegIf & (1u << (INT_TYPE_TIM0 + timer)))) {
    }
    // The request stays latched in IF after its timer has stopped.
    TimerControl(timer) = 0;
}

}  // namespace

TEST_CASE_FIXTURE(IntFixture, "a dispatch entered with nothing enabled pending returns at once") {
    // On the console the interrupt line is late: code that clears an enable bit just
    // as its source fires enters the dispatch with nothing enabled pending.
    struct Case {
        const char *name;
        u16 enabled;         // IE
        u32 pendingTimer;    // a request left pending, or 4 for none
        bool counting;       // every table entry counts instead of reporting
    };
    const Case cases[] = {
        {"after kiv_IntrStopAll, nothing pending", 0, 4, false},
        {"after kiv_IntrStopAll, a request of a disabled source", 0, 2, false},
        {"a source enabled, another's request pending", KIV_IRQ_VBLANK, 2, true},
    };
    for (const Case &c : cases) {
        INFO("case: " << doctest::String(c.name));
        Quiet();
        // Updating fills the table without touching IE, so a handler called by mistake shows up in
        // gOther while the enabled set stays as the case defines it.
        if (c.counting)
            for (u32 t = 0; t < KIV_INTR_TYPE_COUNT; ++t) kiv_IntrUpdateHandler(t, CountOther);
        RegIme = 0;
        if (c.pendingTimer < 4) RaiseTimerRequest(c.pendingTimer);
        RegIe = c.enabled;
        // Kept for comparison: a dispatch that finds nothing to serve must not clear any request
        // either.
        const u16 pending = RegIf;
        BiosFlags = 0x0100;
        // Provoke turns a report from an empty handler into a result of true, so a dispatch that
        // wrongly calls one is caught here.
        const bool reported = kivt::Provoke([] { TestEnterDispatch(); });
        CHECK_FALSE(reported);
        CHECK(gOther == 0);
        CHECK(RegIf == pending);
        CHECK(BiosFlags == 0x0100);
        CHECK((TestCpsr() & 0x1F) == 0x1F);
    }
}

TEST_CASE_FIXTURE(IntFixture, "a dispatch serves the lowest pending type and leaves every other request") {
    // Timers 0 and 2 enabled and pending, timer 3 pending but disabled.
    kiv_IntrStartHandler(INT_TYPE_TIM0, Record<INT_TYPE_TIM0>);
    kiv_IntrStartHandler(INT_TYPE_TIM2, Record<INT_TYPE_TIM2>);
    // Only the table entry is set, not the enable bit. If the dispatch ignored IE, timer 3 would
    // be recorded as well.
    kiv_IntrUpdateHandler(INT_TYPE_TIM3, Record<INT_TYPE_TIM3>);
    RegIme = 0;
    gOrderCount = 0;
    // Raised in the reverse of the expected order, so the result shows priority by type number and
    // not by time of arrival.
    RaiseTimerRequest(3);
    RaiseTimerRequest(2);
    RaiseTimerRequest(0);
    BiosFlags = 0x0101;  // bits set before the dispatch stay set

    SUBCASE("one entry of the dispatch") {
        // One entry serves one request: timer 0 runs, timer 2 keeps its request for the second
        // entry, and the BIOS flags grow from 0x0101 to 0x0109 and then to 0x0129.
        TestEnterDispatch();
        REQUIRE(gOrderCount == 1);
        CHECK(gOrder[0] == INT_TYPE_TIM0);
        CHECK((RegIf & (KIV_IRQ_TIMER0 | KIV_IRQ_TIMER2 | KIV_IRQ_TIMER3)) == (KIV_IRQ_TIMER2 | KIV_IRQ_TIMER3));
        CHECK(BiosFlags == (0x0101 | KIV_IRQ_TIMER0));
        TestEnterDispatch();
        REQUIRE(gOrderCount == 2);
        CHECK(gOrder[1] == INT_TYPE_TIM2);
        CHECK((RegIf & (KIV_IRQ_TIMER0 | KIV_IRQ_TIMER2 | KIV_IRQ_TIMER3)) == KIV_IRQ_TIMER3);
        CHECK(BiosFlags == (0x0101 | KIV_IRQ_TIMER0 | KIV_IRQ_TIMER2));
    }
    SUBCASE("real interrupts, once the master enable is on") {
        // Both enabled requests are already pending, so the processor takes them one after the
        // other during Settle.
        RegIme = 1;
        Settle();
        RegIme = 0;
        REQUIRE(gOrderCount == 2);
        CHECK(gOrder[0] == INT_TYPE_TIM0);
        CHECK(gOrder[1] == INT_TYPE_TIM2);
        CHECK((RegIf & KIV_IRQ_TIMER3) == KIV_IRQ_TIMER3);  // disabled: still pending
        CHECK(BiosFlags == (0x0101 | KIV_IRQ_TIMER0 | KIV_IRQ_TIMER2));
    }
}

TEST_CASE("module banner") { kivt::ExpectBannerInImage(KIVINT_C, "KIV Library 2.5 Interrupt Module"); }
