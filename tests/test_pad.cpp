// Pad input on the console: keys pressed through the runner between captures.
#include <string.h>

#include "doctest_console.h"
#include "kivtest.h"

// Being volatile, the pointer is read from memory at the point of the check, so the start test
// sees what it holds once kiv_PadInit has run.
extern "C" const char *volatile __kiv_KeptString;

namespace {

// The pad register has ten keys in bits 0 to 9. The tests expect Held to carry bits 10 to 15 as
// ones, so an idle pad reads 0xFC00 and not 0, and KEY_A alone reads 0xFC01. Mask with KEY_ALL
// before comparing Held with key masks.
constexpr u16 kUnusedBits = 0xFC00;  // complement of the register's unused bits
// The position of a mask is the key's index in the per-key arrays of PadState: KEY_A is 0,
// KEY_START 3, KEY_UP 6 and KEY_L 9. The tests use those numbers directly, so the order here must
// stay.
constexpr u32 kKeyMasks[KIV_PAD_KEY_COUNT] = {KEY_A,     KEY_B,    KEY_SELECT, KEY_START, KEY_RIGHT,
                                              KEY_LEFT,  KEY_UP,   KEY_DOWN,   KEY_R,     KEY_L};
const char *const kNotStarted = "KIV Pad System not initialized yet. Call kiv_PadInit before using any pad functions.";
const char *const kWrongButton =
    "Wrong button specified. You cannot get ticks from more than one button at a time.\nButton combinations are invalid!";

// Mirror of what the runner was last told. The starting value sets bits that belong to no key, so
// it differs from any real key mask and the first CaptureWith cannot skip HoldKeys.
u16 gHeldKeys = 0xFFFF;

// Holds exactly `keys` (telling the runner only when they change) and captures.
const PadState &CaptureWith(u16 keys) {
    if (keys != gHeldKeys) {
        kivt::HoldKeys(keys);
        gHeldKeys = keys;
    }
    kiv_PadCapture();
    return *kiv_PadQuery();
}

// Looks at raw bytes, padding included, so a state passes only if its whole storage was zeroed and
// not just its named fields. A length of 0 gives true.
bool AllZero(const void *p, size_t bytes) {
    const u8 *b = static_cast<const u8 *>(p);
    for (size_t i = 0; i < bytes; ++i)
        if (b[i] != 0) return false;
    return true;
}

// Started with no key held; nothing held afterwards either.
struct PadFixture {
    PadFixture() {
        // The keys are let go before the start because a key still down when the module starts
        // counts as a new press at the first capture.
        CaptureKeysOff();
        kiv_PadInit();
    }
    ~PadFixture() {
        CaptureKeysOff();
        // A test body may already have quit the module, and quitting a stopped module reports a
        // failed check. Starting it again first makes the quit below valid in either case.
        kiv_PadInit();
        kiv_PadQuit();
    }
    // Makes no capture, despite its name. It tells the runner unconditionally, unlike CaptureWith,
    // and sets gHeldKeys along with it so that the two cannot disagree.
    static void CaptureKeysOff() {
        kivt::HoldKeys(0);
        gHeldKeys = 0;
    }
};

// Captures with `keys` held from capture 1 to `captures` and returns, per capture
// (index 0 = capture 1), whether `key` was in Pressed.
template <size_t N>
void PulsesOf(u16 keys, u16 key, bool (&pulses)[N]) {
    // Takes N real captures, so the key counters move on and a second call continues where the
    // first stopped. N comes from the array's own size, which keeps the index in range.
    for (size_t c = 0; c < N; ++c) pulses[c] = (CaptureWith(keys).Pressed & key) != 0;
}

}  // namespace

TEST_CASE("every check of the pad functions" * doctest::test_suite("checks")) {
    // Start then quit leaves a stopped module whatever ran before; a quit alone would itself
    // report if the module was already stopped.
    kiv_PadInit();
    kiv_PadQuit();
    REQUIRE(kivPadDebugInited == FALSE);
    // Each row holds a name, the call, and the expected expression, function and message. The row
    // with mode 7 breaks two rules at once and expects the start message, which fixes the order of
    // the checks. Quit is expected to report under kiv_PadSetMode, since the failing check sits in
    // the mode setter it calls.
    static const kivt::CheckCase stopped[] = {
        {"capture", [] { kiv_PadCapture(); }, "kivPadDebugInited == TRUE", "kiv_PadCapture", kNotStarted},
        {"query", [] { kiv_PadQuery(); }, "kivPadDebugInited == TRUE", "kiv_PadQuery", kNotStarted},
        {"set mode", [] { kiv_PadSetMode(1); }, "kivPadDebugInited == TRUE", "kiv_PadSetMode", kNotStarted},
        {"set mode checks the start first", [] { kiv_PadSetMode(7); }, "kivPadDebugInited == TRUE", "kiv_PadSetMode", kNotStarted},
        {"set delay", [] { kiv_PadSetRepeatDelay(KEY_A, 2); }, "kivPadDebugInited == TRUE", "kiv_PadSetRepeatDelay", kNotStarted},
        {"set rate", [] { kiv_PadSetRepeatRate(KEY_A, 2); }, "kivPadDebugInited == TRUE", "kiv_PadSetRepeatRate", kNotStarted},
        {"ticks", [] { kiv_PadGetTicks(KEY_A); }, "kivPadDebugInited == TRUE", "kiv_PadGetTicks", kNotStarted},
        {"quit reports through the reset's mode", [] { kiv_PadQuit(); }, "kivPadDebugInited == TRUE", "kiv_PadSetMode", kNotStarted},
    };
    kivt::ExpectChecks("src/kivPad", stopped);
    // The capture runs from internal work RAM; the trace still finds its name.
    REQUIRE(kivt::Provoke([] { kiv_PadCapture(); }));
    REQUIRE(kivt::gReport.callStackEntries == 1);
    CHECK(doctest::String(kivt::gReport.callStack[0]) == "kiv_PadCapture");

    // With the module started, the calls below get past the start check and reach the checks of
    // their arguments.
    kiv_PadInit();
    // Mode 256 would become 0 if the argument were cut to 8 bits before the comparison, and would
    // then pass. The ticks rows cover two keys, no key and bits beyond the ten keys; they all end
    // in the same constant-false check.
    static const kivt::CheckCase started[] = {
        {"mode 2", [] { kiv_PadSetMode(2); }, "Mode <= 1", "kiv_PadSetMode", "Invalid value for mode. Must be 0 or 1"},
        {"mode 256", [] { kiv_PadSetMode(256); }, "Mode <= 1", "kiv_PadSetMode", "Invalid value for mode. Must be 0 or 1"},
        {"ticks of A and B", [] { kiv_PadGetTicks(KEY_A | KEY_B); }, "0", "kiv_PadGetTicks", kWrongButton},
        {"ticks of no key", [] { kiv_PadGetTicks(0); }, "0", "kiv_PadGetTicks", kWrongButton},
        {"ticks of bit 10", [] { kiv_PadGetTicks(0x0400); }, "0", "kiv_PadGetTicks", kWrongButton},
        {"ticks of bit 15", [] { kiv_PadGetTicks(0x8000); }, "0", "kiv_PadGetTicks", kWrongButton},
        {"ticks of bit 16", [] { kiv_PadGetTicks(0x10000); }, "0", "kiv_PadGetTicks", kWrongButton},
    };
    kivt::ExpectChecks("src/kivPad", started);
    kiv_PadQuit();
}

TEST_CASE("kiv_PadQuit before kiv_PadInit zeroes the state, then reports under kiv_PadSetMode" * doctest::test_suite("checks")) {
    kiv_PadInit();
    kiv_PadQuit();
    // Fills the state with a nonzero byte, so the zero check at the end proves that this quit
    // cleared it and not the one before.
    memset(&__kiv_Pad, 0xA5, sizeof __kiv_Pad);
    REQUIRE(kivt::Provoke([] { kiv_PadQuit(); }));
    CHECK(doctest::String(kivt::gReport.function) == "kiv_PadSetMode");
    CHECK(doctest::String(kivt::gReport.description) == kNotStarted);
    // The innermost function comes first in the trace: the mode setter that reported, then the
    // quit that called it.
    REQUIRE(kivt::gReport.callStackEntries == 2);
    CHECK(doctest::String(kivt::gReport.callStack[0]) == "kiv_PadSetMode");
    CHECK(doctest::String(kivt::gReport.callStack[1]) == "kiv_PadQuit");
    CHECK(AllZero(&__kiv_Pad, sizeof __kiv_Pad));  // mode too: the report came first
    CHECK(kivPadDebugInited == FALSE);
}

TEST_CASE_FIXTURE(PadFixture, "start and quit reset the whole state") {
    CHECK(kivPadDebugInited == TRUE);
    CHECK(kiv_PadQuery() == &__kiv_Pad);
    CHECK(__kiv_KeptString == KIVPAD_C);
    kivt::ExpectBannerInImage(KIVPAD_C, "KIV Library 2.5 Pad Module");

    // Leave something in every field.
    kiv_PadSetRepeatDelay(0x03FF, 3);
    kiv_PadSetRepeatRate(0x03FF, 1);
    kiv_PadSetMode(0);
    // With delay 3 and rate 1 the first pulse falls at capture 3 + 1 + 1 = 5, so six captures run
    // all ten keys through the delay and into repeating.
    for (int c = 0; c < 6; ++c) CaptureWith(0x03FF);
    CaptureWith(KEY_B);  // a release in mode 0: Pressed is set
    const PadState &pad = *kiv_PadQuery();
    // These two guard the test itself: if nothing were set here, the zero check after the reset
    // would prove nothing.
    REQUIRE(pad.Pressed != 0);
    REQUIRE(pad.Ticks[1] != 0);

    SUBCASE("init") {
        kiv_PadInit();
        CHECK(kivPadDebugInited == TRUE);
    }
    SUBCASE("quit") {
        kiv_PadQuit();
        CHECK(kivPadDebugInited == FALSE);
    }
    // Mode 1 is the one nonzero value expected after a reset. It is checked, zeroed so that the
    // rest can be compared as plain bytes, and then put back to keep the state as the module left
    // it.
    CHECK(__kiv_Pad.Mode == 1);
    __kiv_Pad.Mode = 0;
    CHECK(AllZero(&__kiv_Pad, sizeof __kiv_Pad));
    __kiv_Pad.Mode = 1;
}

TEST_CASE_FIXTURE(PadFixture, "mode 1 reports presses, mode 0 releases; Held is the register's complement") {
    struct Step {
        u16 keys;
        u16 pressedMode1;
        u16 pressedMode0;
    };
    // Both modes run the same key sequence. Going from A and B to B alone gives nothing in mode 1
    // and A in mode 0; going from SELECT and R to all ten keys gives the eight new ones in mode 1
    // and nothing in mode 0.
    static const Step steps[] = {
        {0, 0, 0},  // nothing is held: no phantom presses of the unused bits either
        {KEY_A, KEY_A, 0},
        {KEY_A, 0, 0},
        {KEY_A | KEY_B, KEY_B, 0},
        {KEY_B, 0, KEY_A},
        {0, 0, KEY_B},
        {0, 0, 0},
        {KEY_START | KEY_L, KEY_START | KEY_L, 0},
        {KEY_SELECT | KEY_R, KEY_SELECT | KEY_R, KEY_START | KEY_L},
        {0x03FF, 0x03FF & ~(KEY_SELECT | KEY_R), 0},
        {0, 0, 0x03FF},
    };
    for (u32 mode = 0; mode <= 1; ++mode) {
        // The restart also zeroes the repeat settings, which switches auto-repeat off, so no pulse
        // mixes with the presses and releases in the table.
        kiv_PadInit();
        kiv_PadSetMode(mode);
        for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
            INFO("mode " << mode << ", capture " << i + 1);
            const PadState &pad = CaptureWith(steps[i].keys);
            CHECK(pad.Pressed == (mode ? steps[i].pressedMode1 : steps[i].pressedMode0));
            CHECK(pad.Held == (kUnusedBits | steps[i].keys));
            // The named mask of the ten keys leaves exactly the keys held.
            CHECK((pad.Held & KEY_ALL) == steps[i].keys);
            CHECK(pad.Mode == mode);
        }
    }
}

TEST_CASE_FIXTURE(PadFixture, "a key held when the module starts is pressed at the first capture") {
    CaptureWith(KEY_START);
    CaptureWith(KEY_START);
    // Without this restart the next capture would be START's third in a row, with no press and a
    // tick count of 3. The restart forgets the key, so it counts as new.
    kiv_PadInit();
    const PadState &pad = CaptureWith(KEY_START);
    CHECK(pad.Pressed == KEY_START);
    CHECK(pad.Ticks[3] == 1);
    CHECK(CaptureWith(KEY_START).Pressed == 0);
}

TEST_CASE_FIXTURE(PadFixture, "delay 2, rate 1: pulses at captures 4, 6, 8 and on") {
    kiv_PadSetRepeatDelay(KEY_A, 2);
    kiv_PadSetRepeatRate(KEY_A, 1);
    SUBCASE("mode 1: the press at capture 1, then the pulses") {
        bool pulses[12];
        PulsesOf(KEY_A, KEY_A, pulses);
        const bool expected[12] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
        for (int c = 0; c < 12; ++c) {
            INFO("capture " << c + 1);
            CHECK(pulses[c] == expected[c]);
        }
    }
    SUBCASE("mode 0: the pulses, then the release") {
        kiv_PadSetMode(0);
        bool pulses[9];
        PulsesOf(KEY_A, KEY_A, pulses);
        const bool expected[9] = {0, 0, 0, 1, 0, 1, 0, 1, 0};
        for (int c = 0; c < 9; ++c) {
            INFO("capture " << c + 1);
            CHECK(pulses[c] == expected[c]);
        }
        // The release is reported for one capture; the next one, with the same keys up, must find
        // Pressed empty again.
        CHECK(CaptureWith(0).Pressed == KEY_A);
        CHECK(CaptureWith(0).Pressed == 0);
    }
}

TEST_CASE_FIXTURE(PadFixture, "auto-repeat pulses for other delays and rates") {
    // With delay D and rate R in 1..254, pulses come at captures D + R + 1 and
    // every R + 1 after; 0 switches auto-repeat off and 255 never pulses.
    struct Setting {
        u8 delay, rate;
    };
    // The 254 rows are the largest values that still repeat. Delay 1 with rate 254 first pulses at
    // 1 + 254 + 1 = 256 and again at 511, so 600 captures hold two pulses; that is why the loop
    // runs so long.
    static const Setting settings[] = {{1, 1}, {3, 2}, {1, 4}, {5, 3}, {20, 7}, {1, 254}, {254, 1},
                                       {0, 1}, {1, 0}, {0, 0}, {255, 1}, {1, 255}};
    for (const Setting &s : settings) {
        INFO("delay " << s.delay << ", rate " << s.rate);
        kiv_PadInit();
        kiv_PadSetMode(0);  // pulses only, no press
        kiv_PadSetRepeatDelay(KEY_RIGHT, s.delay);
        kiv_PadSetRepeatRate(KEY_RIGHT, s.rate);
        const bool repeats = s.delay != 0 && s.rate != 0 && s.delay != 255 && s.rate != 255;
        const u32 first = s.delay + s.rate + 1;
        u32 firstWrongCapture = 0, count = 0;
        for (u32 c = 1; c <= 600; ++c) {
            const bool pulse = (CaptureWith(KEY_RIGHT).Pressed & KEY_RIGHT) != 0;
            // The test against first comes before the subtraction because the values are unsigned:
            // for a smaller c the difference would wrap to a huge number and could pass the
            // remainder test.
            const bool expected = repeats && c >= first && (c - first) % (s.rate + 1u) == 0;
            // Keeps the first mismatch and drops later ones, so one check after the loop stands
            // for 600. Captures count from 1, which leaves 0 free to mean that none was wrong.
            if (pulse != expected && firstWrongCapture == 0) firstWrongCapture = c;
            count += pulse;
        }
        CHECK(firstWrongCapture == 0);
        // Counts the pulses by formula as well. Delay 20 and rate 7 start at 28 and step by 8,
        // giving (600 - 28) / 8 + 1 = 72 in whole numbers.
        CHECK(count == (repeats ? (600 - first) / (s.rate + 1u) + 1 : 0u));
        CaptureWith(0);
    }
}

TEST_CASE_FIXTURE(PadFixture, "each key repeats on its own settings") {
    // A (delay 2, rate 1) held from capture 1; B (delay 1, rate 2) from capture 3,
    // so its pulses come at its own captures 4, 7, ...: 6, 9, 12.
    kiv_PadSetRepeatDelay(KEY_A, 2);
    kiv_PadSetRepeatRate(KEY_A, 1);
    kiv_PadSetRepeatDelay(KEY_B, 1);
    kiv_PadSetRepeatRate(KEY_B, 2);
    static const u16 keys[12] = {KEY_A, KEY_A, KEY_A | KEY_B, KEY_A | KEY_B, KEY_A | KEY_B, KEY_A | KEY_B,
                                 KEY_A | KEY_B, KEY_A | KEY_B, KEY_A | KEY_B, KEY_A | KEY_B, KEY_A | KEY_B, KEY_A | KEY_B};
    // A pulses at 4, 6, 8, 10 and 12. Captures 6 and 12 are due for both keys and must carry both
    // bits; B alone shows at 3, its press, and at 9.
    static const u16 pressed[12] = {KEY_A, 0, KEY_B, KEY_A, 0, KEY_A | KEY_B, 0, KEY_A, KEY_B, KEY_A, 0, KEY_A | KEY_B};
    for (int c = 0; c < 12; ++c) {
        INFO("capture " << c + 1);
        CHECK(CaptureWith(keys[c]).Pressed == pressed[c]);
    }
}

TEST_CASE_FIXTURE(PadFixture, "counters: ticks, delay and rate counts") {
    kiv_PadSetRepeatDelay(KEY_A, 2);
    kiv_PadSetRepeatRate(KEY_A, 1);
    struct Expect {
        u16 keys;
        u32 ticks;
        u8 delayCount, rateCount;
    };
    // The delay count keeps rising after the delay is over. From the third capture it exceeds 2
    // and the rate count runs; at the fourth the rate count passes 1, so the key pulses and the
    // count returns to 0. A release clears all three counters.
    static const Expect steps[] = {
        {KEY_A, 1, 1, 0}, {KEY_A, 2, 2, 0}, {KEY_A, 3, 3, 1}, {KEY_A, 4, 4, 0}, {KEY_A, 5, 5, 1},
        {0, 0, 0, 0},     {KEY_A, 1, 1, 0},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        INFO("capture " << i + 1);
        const PadState &pad = CaptureWith(steps[i].keys);
        CHECK(pad.Ticks[0] == steps[i].ticks);
        CHECK(kiv_PadGetTicks(KEY_A) == steps[i].ticks);
        CHECK(pad.RepeatDelayCount[0] == steps[i].delayCount);
        CHECK(pad.RepeatRateCount[0] == steps[i].rateCount);
    }

    // The table ends with A held for one capture, so 300 more make 301 ticks. The delay count is 8
    // bits wide: if it wrapped to 0 instead of stopping, the key would enter its delay again.
    SUBCASE("the delay count stops at 255, the ticks go on") {
        for (int c = 0; c < 300; ++c) CaptureWith(KEY_A);
        CHECK(__kiv_Pad.RepeatDelayCount[0] == 255);
        CHECK(kiv_PadGetTicks(KEY_A) == 301);
    }
    SUBCASE("the rate count stops at 255 under rate 255") {
        // A pulse needs the rate count to go beyond the rate, which a count that stops at 255
        // cannot do here.
        kiv_PadSetRepeatRate(KEY_A, 255);
        for (int c = 0; c < 300; ++c) CHECK((CaptureWith(KEY_A).Pressed & KEY_A) == 0);
        CHECK(__kiv_Pad.RepeatRateCount[0] == 255);
    }
    SUBCASE("every key's ticks, by its own mask") {
        // Key i is pressed at capture i + 1 and held on: after 10 captures it has
        // been held 10 - i times.
        CaptureWith(0);
        u16 keys = 0;
        for (u32 i = 0; i < KIV_PAD_KEY_COUNT; ++i) {
            keys = static_cast<u16>(keys | kKeyMasks[i]);
            CaptureWith(keys);
        }
        for (u32 i = 0; i < KIV_PAD_KEY_COUNT; ++i) {
            INFO("key " << i);
            CHECK(kiv_PadGetTicks(kKeyMasks[i]) == KIV_PAD_KEY_COUNT - i);
            CHECK(__kiv_Pad.Ticks[i] == KIV_PAD_KEY_COUNT - i);
        }
        CaptureWith(0);
        for (u32 i = 0; i < KIV_PAD_KEY_COUNT; ++i) CHECK(kiv_PadGetTicks(kKeyMasks[i]) == 0);
    }
}

TEST_CASE_FIXTURE(PadFixture, "changing the repeat settings while a key is held") {
    kiv_PadSetRepeatDelay(KEY_UP, 2);
    kiv_PadSetRepeatRate(KEY_UP, 1);
    kiv_PadSetMode(0);
    // Captures go on from the current state, so from and to are labels and not positions to jump
    // to: the calls must follow each other in capture order. One result holds at most 32 captures.
    auto pulsesFrom = [](u32 from, u32 to) {
        u32 bits = 0;  // bit c - from set when capture c pulsed
        for (u32 c = from; c <= to; ++c)
            if (CaptureWith(KEY_UP).Pressed & KEY_UP) bits |= 1u << (c - from);
        return bits;
    };
    REQUIRE(pulsesFrom(1, 7) == 0b0101000);  // 4 and 6; the rate count is 1 after 7

    SUBCASE("a new rate restarts the rate count: the next pulse is rate + 1 later") {
        // Sets the same rate again, which shows that the call itself restarts the count, not a
        // change of value. The count goes 0, 1 at capture 8, then past the rate at 9.
        kiv_PadSetRepeatRate(KEY_UP, 1);
        CHECK(__kiv_Pad.RepeatRateCount[6] == 0);
        CHECK(pulsesFrom(8, 13) == 0b101010);  // 9, 11, 13 where 8, 10, 12 were due
    }
    SUBCASE("a new delay restarts the delay count and keeps the rate count") {
        kiv_PadSetRepeatDelay(KEY_UP, 2);
        CHECK(__kiv_Pad.RepeatDelayCount[6] == 0);
        CHECK(__kiv_Pad.RepeatRateCount[6] == 1);
        // Delay count 1, 2 at 8, 9; past the delay at 10, where the kept rate count
        // reaches 2 and pulses at once; then 12.
        CHECK(pulsesFrom(8, 13) == 0b010100);
    }
}

TEST_CASE_FIXTURE(PadFixture, "the setters take the ten keys of the mask and touch nothing else") {
    for (int c = 0; c < 3; ++c) CaptureWith(KEY_A | KEY_L);  // counters running for A
    kiv_PadSetRepeatDelay(KEY_A, 1);
    kiv_PadSetRepeatRate(KEY_A, 1);
    for (int c = 0; c < 3; ++c) CaptureWith(KEY_A | KEY_L);
    PadState before;
    // Copied as raw bytes, padding included, because memcmp below compares the whole storage.
    memcpy(&before, &__kiv_Pad, sizeof before);
    REQUIRE(before.RepeatDelayCount[0] != 0);

    // Bits 10 to 15 name no key and must be ignored, leaving just KEY_L at index 9.
    kiv_PadSetRepeatDelay(0xFC00 | KEY_L, 7);
    kiv_PadSetRepeatRate(0xFC00 | KEY_L, 9);
    // The snapshot is edited to what the two calls should leave: the new settings and both counts
    // restarted for this key. Any other changed byte, such as A's running counters, fails the
    // comparison.
    before.RepeatDelay[9] = 7;
    before.RepeatRate[9] = 9;
    before.RepeatDelayCount[9] = 0;
    before.RepeatRateCount[9] = 0;
    CHECK(memcmp(&before, &__kiv_Pad, sizeof before) == 0);

    kiv_PadSetRepeatDelay(0xFC00, 5);  // no key at all
    kiv_PadSetRepeatRate(0xFC00, 5);
    CHECK(memcmp(&before, &__kiv_Pad, sizeof before) == 0);
}

TEST_CASE_FIXTURE(PadFixture, "a capture that finds the keys as the last one left them changes nothing, even after a restart") {
    // The second round starts from what the first left behind, so anything remembered across the
    // restart would show.
    for (int round = 0; round < 2; ++round) {
        INFO("round " << round);
        // Released in mode 0 and reported; the next capture clears the report.
        kiv_PadSetMode(0);
        CaptureWith(KEY_UP);
        CHECK(CaptureWith(0).Pressed == KEY_UP);
        // The keys did not change since the last capture, yet Pressed must still be cleared, so a
        // capture cannot simply do nothing when the register reads the same.
        CHECK(CaptureWith(0).Pressed == 0);
        CHECK(CaptureWith(0).Held == kUnusedBits);
        // The restart zeroes Held; the first capture after it writes it again, with the
        // same register value as before.
        kiv_PadQuit();
        kiv_PadInit();
        // Zero differs from the idle value 0xFC00. A capture that skipped its work because the
        // register matched a value remembered outside the state would leave this 0 in place.
        CHECK(__kiv_Pad.Held == 0);
        CHECK(CaptureWith(0).Held == kUnusedBits);
        CHECK(CaptureWith(KEY_A).Pressed == KEY_A);
        CHECK(CaptureWith(0).Ticks[0] == 0);
    }
}
