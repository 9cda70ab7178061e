// BIOS calls on the console: decompression into work RAM and video RAM, the
// dispatch table, division, fast copy, halting for an interrupt, and the checks.
#include <limits.h>
#include <string.h>

#include "compress.h"
#include "doctest_console.h"
#include "kivtest.h"

extern "C" {
// The table's entries: bare BIOS calls, source first.
void __kiv_SwiLZ77UnCompWramImplementation(const void *pSrc, void *pDst);
void __kiv_SwiLZ77UnCompVramImplementation(const void *pSrc, void *pDst);
void __kiv_RLUnCompWramImplementation(const void *pSrc, void *pDst);
void __kiv_RLUnCompVramImplementation(const void *pSrc, void *pDst);
// The call-stack trace's record: the function entered at level n is entry n - 1.
extern u32 __kiv_TraceEntries[];
}

namespace {

// References placed on the hardware registers. They are volatile because the hardware changes them
// by itself; without that, the loop in WaitForLine could be reduced to a single read that never
// changes.
volatile u16 &RegDispStat = *reinterpret_cast<volatile u16 *>(0x04000004);
volatile u16 &RegVCount = *reinterpret_cast<volatile u16 *>(0x04000006);
// A write to this register sets the value the timer starts and reloads from; a read gives the
// running count.
volatile u16 &RegTm2Data = *reinterpret_cast<volatile u16 *>(0x04000108);
volatile u16 &RegTm2Control = *reinterpret_cast<volatile u16 *>(0x0400010A);
volatile u16 &RegIe = *reinterpret_cast<volatile u16 *>(0x04000200);
// Writing a 1 to a bit of this register clears that pending interrupt, so writing 0xFFFF
// acknowledges everything.
volatile u16 &RegIf = *reinterpret_cast<volatile u16 *>(0x04000202);
volatile u16 &RegIme = *reinterpret_cast<volatile u16 *>(0x04000208);
// The word in internal RAM where the interrupt handler records which interrupts came, for the BIOS
// wait calls to look at. It is separate from the hardware request register above.
volatile u16 &BiosIntrFlags = *reinterpret_cast<volatile u16 *>(0x03007FF8);

// ------------------------------------------------------------------ fixtures

// LZ77 for work RAM: an overlapping back-reference (distance 3, length 9), a
// distance-1 reference (repeats one byte: work RAM only), and in the second flag
// group the longest reference (18 bytes) from 20 bytes back.
alignas(4) const u8 kLz77Wram[] = {
    0x10, 40, 0, 0,                                 // LZ77, 40 bytes
    0x14,                                           // L L L R L R L L
    'A', 'B', 'C', 0x60, 0x02, 'Z', 0x20, 0x00, '!', '?',
    0x80,                                           // R L L
    0xF0, 0x13, '.', '.',
};
// A reference holds the length less 3 in its top four bits and the distance less 1 in the other
// twelve. 0x60 0x02 is thus 9 bytes from 3 back, 0x20 0x00 is 5 bytes from 1 back, and 0xF0 0x13
// is 18 bytes from 20 back. The string's closing zero is not part of the data, so the tests pass
// the size 40 explicitly.
const char kLz77WramDecoded[] = "ABCABCABCABCZZZZZZ!?ABCABCABCABCZZZZZZ..";

// LZ77 that video RAM can take (no distance 1): overlapping references at even
// and odd destinations, with even and odd distances.
alignas(4) const u8 kLz77Vram[] = {
    0x10, 32, 0, 0,                                 // LZ77, 32 bytes
    0x0D,                                           // L L L L R R L R
    'A', 'B', 'C', 'D', 0x30, 0x01, 0x10, 0x06, 'x', 0x00, 0x02,
    0x90,                                           // R L L R
    0x50, 0x04, 'y', 'z', 0x10, 0x03,
};
// In order, the references are 6 bytes from 2 back, 4 from 7, 3 from 3, 8 from 5 and 4 from 4.
// Distance 1 is absent because the video RAM decoder holds a byte back until its halfword is
// complete, so the previous byte may not be in memory yet.
const char kLz77VramDecoded[] = "ABCDCDCDCDDCDCxDCxCxDCxCxDyzxDyz";

// Run-length with both kinds of block, each at its shortest and a run at its longest.
alignas(4) const u8 kRl[] = {
    0x30, 144, 0, 0,                                // run-length, 144 bytes
    0x02, 'a', 'b', 'c',                            // 3 literals
    0x82, 'x',                                      // run of 5
    0x00, 'Q',                                      // 1 literal
    0xFF, '7',                                      // run of 130
    0x80, 'z',                                      // run of 3
    0x01, 'd', 'e',                                 // 2 literals
};
// The expected bytes are built in code, as the long run would be hard to count in a literal. The
// parts add up to the size in the stream's header: 3 + 5 + 1 + 130 + 3 + 2 = 144.
struct RlDecoded {
    u8 bytes[144];
    RlDecoded() {
        u8 *p = bytes;
        memcpy(p, "abc", 3), p += 3;
        memset(p, 'x', 5), p += 5;
        *p++ = 'Q';
        // A run's flag byte stores the length less 3 in its low seven bits, so 0xFF means 127 + 3
        // = 130, the longest run possible. Literal blocks store the length less 1, hence 0x02 for
        // three bytes.
        memset(p, '7', 130), p += 130;
        memset(p, 'z', 3), p += 3;
        memcpy(p, "de", 2);
    }
};

// The 4 KB sets, encoded at compile time.
constexpr std::array<u8, 4096> kTiles = kivc::MakeTileSet();
constexpr std::array<u8, 4096> kRuns = kivc::MakeRunData();
// The second argument is the shortest distance the encoder may use: 2 for streams that go to video
// RAM, 1 where the decoder writes bytes. The alignment is needed because the wrappers refuse a
// source that is not on a word boundary.
alignas(4) constexpr auto kTilesLz77Vram = kivc::Lz77Encode(kTiles, 2);
alignas(4) constexpr auto kRunsLz77Wram = kivc::Lz77Encode(kRuns, 1);
alignas(4) constexpr auto kRunsRl = kivc::RlEncode(kRuns);

// ------------------------------------------------------ destinations

enum class Region { External, Internal, Video };
const char *RegionName(Region r) {
    return r == Region::External ? "external work RAM" : r == Region::Internal ? "internal work RAM" : "video RAM";
}

// Serves as the distance from the start of the window to the destination and as the number of
// bytes watched after it. Being a multiple of 4, it leaves the destination word-aligned until a
// case adds 1, 2 or 3.
constexpr u32 kMargin = 16;
// Room for the largest set with a margin on both sides, plus 4 bytes for destinations moved by up
// to 3.
constexpr u32 kWindow = 4096 + 2 * kMargin + 4;
alignas(4) u8 gExternal[kWindow];
// The section attribute places this copy in internal RAM, so the decoders are also tried against
// that memory.
alignas(4) __attribute__((section(".iwram_bss"))) u8 gInternal[kWindow];
// Video RAM is addressed directly, not declared as an array, so nothing reserves this area.
// Whatever was there is overwritten.
u8 *const kVideo = reinterpret_cast<u8 *>(MEM_VRAM + 0x8000);

u8 *RegionBase(Region r) { return r == Region::External ? gExternal : r == Region::Internal ? gInternal : kVideo; }

// The value depends on the position, so a shifted or constant overwrite shows up. The first bytes
// are 0xA5, 0xA8 and 0xBF, and the pattern repeats after 256 bytes.
u8 Background(u32 i) { return static_cast<u8>(0xA5 ^ (i * 13)); }

// Fills the window with a known pattern in halfwords (video RAM has no byte writes).
void FillWindow(u8 *base, u32 bytes) {
    // The base must be even. For an odd byte count the last halfword reaches one byte past it: 177
    // bytes are filled as 178. The volatile access keeps each write a halfword, which the compiler
    // could otherwise merge or split.
    for (u32 i = 0; i < bytes; i += 2)
        *reinterpret_cast<volatile u16 *>(base + i) = static_cast<u16>(Background(i) | (Background(i + 1) << 8));
}

// Decodes `stream` to `offset` bytes into a window of the region, then compares
// the decoded bytes and the pattern around them: nothing may change before the
// destination or past the decoded size.
void ExpectDecoded(void (*decode)(void *, const void *), const void *stream, const u8 *expected, u32 size, Region region,
                   u32 offset) {
    const char *const regionName = RegionName(region);
    INFO("into " << doctest::String(regionName) << " at offset " << offset);
    u8 *const base = RegionBase(region);
    // The bytes looked at: the part before the destination, the decoded data and a margin after
    // it. With offset 16 and size 40 that is 72 bytes.
    const u32 span = offset + size + kMargin;
    // The pattern must be laid down before decoding, both to notice stray writes and to wipe what
    // an earlier case left, since that could make a decoder that does nothing look right.
    FillWindow(base, span);
    decode(base + offset, stream);
    // Differences are counted instead of checked one by one, so a bad decode gives two failures
    // and not thousands. firstWrong starts at span, one past the last index, to mean that none has
    // been found.
    u32 wrongInside = 0, wrongOutside = 0, firstWrong = span;
    for (u32 i = 0; i < span; ++i) {
        const bool inside = i >= offset && i < offset + size;
        const u8 want = inside ? expected[i - offset] : Background(i);
        if (base[i] == want) continue;
        if (firstWrong == span) firstWrong = i;
        (inside ? wrongInside : wrongOutside)++;
    }
    // The message is attached to the two checks below, and the position in it counts from the
    // start of the window, not from the destination.
    INFO("first difference at byte " << firstWrong);
    CHECK(wrongInside == 0);
    CHECK(wrongOutside == 0);
}

// The type is a template argument so that each instance is a plain function with the same
// signature as the wrappers. ExpectDecoded can then take either one.
template <u32 Type>
void ByType(void *pDst, const void *pSrc) {
    kiv_SwiUnComp(pDst, pSrc, Type);
}
template <u32 Type>
void ByTable(void *pDst, const void *pSrc) {
    // The table's entries take the source first and the wrappers take the destination first, so
    // the arguments are swapped here. The index is not checked, unlike in kiv_SwiUnComp.
    __kivSwiDecompressJumpTable[Type](pSrc, pDst);
}

// ------------------------------------------------------------ interrupts

volatile u32 gVBlanks;
// Changed inside an interrupt and read by the test, so both counters have to be volatile for the
// test to see the new value.
volatile u32 gTimerTicks;
void CountVBlank() { gVBlanks = gVBlanks + 1; }
void CountTimer() { gTimerTicks = gTimerTicks + 1; }

// The same number serves as the index into IntrTable and as the bit in the interrupt enable
// register: bit 0 for the vertical blank and bit 5 for timer 2.
constexpr u32 kIntrVBlank = 0;
constexpr u32 kIntrTimer2 = 5;

// Vertical-blank interrupts (and optionally timer 2's, every 65,536 cycles) for
// the scope of one test; everything is switched off again at its end.
struct Interrupts {
    explicit Interrupts(bool withTimer) {
        // Interrupts are switched off as a whole before anything else, so none can arrive while
        // the table and the registers are half set up.
        RegIme = 0;
        IntrTable[kIntrVBlank] = CountVBlank;
        // Bit 3 makes the display raise the vertical-blank interrupt. The OR keeps the other
        // settings, and the enable bit in RegIe is needed as well.
        RegDispStat = static_cast<u16>(RegDispStat | 0x0008);
        u16 enabled = 1u << kIntrVBlank;
        if (withTimer) {
            IntrTable[kIntrTimer2] = CountTimer;
            // Starting from 0, the counter overflows after 65,536 steps, which is about four times
            // in a frame of 280,896 cycles.
            RegTm2Data = 0;
            RegTm2Control = 0x00C0;  // start, interrupt on overflow, every cycle
            enabled |= 1u << kIntrTimer2;
        }
        // Requests that were pending from before are dropped here; otherwise one would fire as
        // soon as interrupts are switched on and be counted as new.
        RegIf = 0xFFFF;
        RegIe = enabled;
        // Comes last, when handlers, sources and enable bits are in place.
        RegIme = 1;
    }
    // The handlers are removed after the master switch is off. In the opposite order an interrupt
    // could arrive and be sent through a null entry.
    ~Interrupts() {
        RegIme = 0;
        RegIe = 0;
        RegTm2Control = 0;
        RegDispStat = static_cast<u16>(RegDispStat & ~0x0008);
        RegIf = 0xFFFF;
        IntrTable[kIntrVBlank] = nullptr;
        IntrTable[kIntrTimer2] = nullptr;
    }
};

// Returns at once if the display is already on the line, and otherwise spins for up to a frame.
// The line must be one the display reaches, 0 to 227, or the loop never ends.
void WaitForLine(u16 line) {
    while (RegVCount != line) {
    }
}

// The lowest bit of a function pointer marks Thumb code and is not part of the address. Clearing
// it lets pointers from the table, the trace and the linker be compared as numbers.
template <typename F>
u32 FunctionAddress(F *f) {
    return ADDR(reinterpret_cast<const void *>(f)) & ~1u;
}

// Source and destination for the fast copy tests, which use the second half, from word 128, when
// both are needed at once.
alignas(4) u32 gWords[256];

}  // namespace

// ======================================================================= checks

TEST_CASE("every check of the BIOS wrappers, in order" * doctest::test_suite("checks")) {
    // Some rows break several rules at once and so fix the order of the checks. The fast copy with
    // source offset 3, destination offset 1 and length 1 breaks all three, and the source must be
    // the one reported. In the dispatch, type 5 is the first past the table's entries 0 to 4, and
    // -1 becomes the largest unsigned number, so it is refused and not used as a negative index.
    static const kivt::CheckCase cases[] = {
        {"fast copy: source not word-aligned", [] { kiv_SwiCpuFastCopy(gWords, reinterpret_cast<u8 *>(gWords) + 2, 8); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiCpuFastCopy", "Source address must be word aligned, multiple 4byte."},
        {"fast copy: destination not word-aligned", [] { kiv_SwiCpuFastCopy(reinterpret_cast<u8 *>(gWords) + 1, gWords, 8); }, "ADDR_WORDALIGNED(pDst)", "kiv_SwiCpuFastCopy", "Destination address must be word aligned, multiple 4byte."},
        {"fast copy: 12 words", [] { kiv_SwiCpuFastCopy(gWords, gWords + 128, 12); }, "(LengthInWords&7)==0", "kiv_SwiCpuFastCopy", "LengthInWords must be multiple of 8."},
        {"fast copy: the source is checked first", [] { kiv_SwiCpuFastCopy(reinterpret_cast<u8 *>(gWords) + 1, reinterpret_cast<u8 *>(gWords) + 3, 1); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiCpuFastCopy", "Source address must be word aligned, multiple 4byte."},
        {"fast copy: then the destination", [] { kiv_SwiCpuFastCopy(reinterpret_cast<u8 *>(gWords) + 2, gWords, 3); }, "ADDR_WORDALIGNED(pDst)", "kiv_SwiCpuFastCopy", "Destination address must be word aligned, multiple 4byte."},

        {"LZ77 work RAM: null destination", [] { kiv_SwiLZ77UnCompWram(nullptr, kLz77Wram); }, "pDst != NULL", "kiv_SwiLZ77UnCompWram", "pDst must not be NULL"},
        {"LZ77 work RAM: null source", [] { kiv_SwiLZ77UnCompWram(gExternal, nullptr); }, "pSrc != NULL", "kiv_SwiLZ77UnCompWram", "pSrc must not be NULL"},
        {"LZ77 work RAM: source on a halfword", [] { kiv_SwiLZ77UnCompWram(gExternal, kLz77Wram + 2); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiLZ77UnCompWram", "pSrc must be word aligned (4-Byte boundary)"},
        {"LZ77 work RAM: the destination is checked first", [] { kiv_SwiLZ77UnCompWram(nullptr, nullptr); }, "pDst != NULL", "kiv_SwiLZ77UnCompWram", "pDst must not be NULL"},

        {"LZ77 video RAM: null destination", [] { kiv_SwiLZ77UnCompVram(nullptr, kLz77Vram); }, "pDst != NULL", "kiv_SwiLZ77UnCompVram", "pDst must not be NULL"},
        {"LZ77 video RAM: null source", [] { kiv_SwiLZ77UnCompVram(kVideo, nullptr); }, "pSrc != NULL", "kiv_SwiLZ77UnCompVram", "pSrc must not be NULL"},
        {"LZ77 video RAM: source on an odd byte", [] { kiv_SwiLZ77UnCompVram(kVideo, kLz77Vram + 1); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiLZ77UnCompVram", "pSrc must be word aligned (4-Byte boundary)"},
        {"LZ77 video RAM: odd destination", [] { kiv_SwiLZ77UnCompVram(kVideo + 1, kLz77Vram); }, "ADDR_HALFWORDALIGNED(pDst)", "kiv_SwiLZ77UnCompVram", "pDst must be halfword aligned (2-Byte boundary)"},
        {"LZ77 video RAM: alignment of the destination comes last", [] { kiv_SwiLZ77UnCompVram(kVideo + 1, kLz77Vram + 2); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiLZ77UnCompVram", "pSrc must be word aligned (4-Byte boundary)"},
        {"LZ77 video RAM: after the null source", [] { kiv_SwiLZ77UnCompVram(kVideo + 1, nullptr); }, "pSrc != NULL", "kiv_SwiLZ77UnCompVram", "pSrc must not be NULL"},

        {"RL work RAM: null destination", [] { kiv_SwiRLUnCompWram(nullptr, kRl); }, "pDst != NULL", "kiv_SwiRLUnCompWram", "pDst must not be NULL"},
        {"RL work RAM: null source", [] { kiv_SwiRLUnCompWram(gExternal, nullptr); }, "pSrc != NULL", "kiv_SwiRLUnCompWram", "pSrc must not be NULL"},
        {"RL work RAM: source on an odd byte", [] { kiv_SwiRLUnCompWram(gExternal, kRl + 3); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiRLUnCompWram", "pSrc must be word aligned (4-Byte boundary)"},

        {"RL video RAM: null destination", [] { kiv_SwiRLUnCompVram(nullptr, kRl); }, "pDst != NULL", "kiv_SwiRLUnCompVram", "pDst must not be NULL"},
        {"RL video RAM: null source", [] { kiv_SwiRLUnCompVram(kVideo, nullptr); }, "pSrc != NULL", "kiv_SwiRLUnCompVram", "pSrc must not be NULL"},
        {"RL video RAM: source on a halfword", [] { kiv_SwiRLUnCompVram(kVideo, kRl + 2); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiRLUnCompVram", "pSrc must be word aligned (4-Byte boundary)"},
        {"RL video RAM: odd destination", [] { kiv_SwiRLUnCompVram(kVideo + 3, kRl); }, "ADDR_HALFWORDALIGNED(pDst)", "kiv_SwiRLUnCompVram", "pDst must be halfword aligned (2-Byte boundary)"},
        {"RL video RAM: alignment of the destination comes last", [] { kiv_SwiRLUnCompVram(kVideo + 3, kRl + 1); }, "ADDR_WORDALIGNED(pSrc)", "kiv_SwiRLUnCompVram", "pSrc must be word aligned (4-Byte boundary)"},

        {"dispatch: type 5", [] { kiv_SwiUnComp(gExternal, kRl, 5); }, "CompressionType < (sizeof(__kivSwiDecompressJumpTable)/sizeof(PDecompressFunc))", "kiv_SwiUnComp", "Specified CompressionType not supported yet"},
        {"dispatch: the type is compared unsigned", [] { kiv_SwiUnComp(gExternal, kRl, static_cast<u32>(-1)); }, "CompressionType < (sizeof(__kivSwiDecompressJumpTable)/sizeof(PDecompressFunc))", "kiv_SwiUnComp", "Specified CompressionType not supported yet"},
        {"dispatch: the type is the only check", [] { kiv_SwiUnComp(nullptr, nullptr, 5); }, "CompressionType < (sizeof(__kivSwiDecompressJumpTable)/sizeof(PDecompressFunc))", "kiv_SwiUnComp", "Specified CompressionType not supported yet"},
    };
    // The fast copy is a bare BIOS wrapper: it does not call the profiling hooks.
    static const char *const untraced[] = {"kiv_SwiCpuFastCopy", nullptr};
    // The list names the functions that will not be on the call stack when their check fails, and
    // ends with a null pointer.
    kivt::ExpectChecks("src/kivSwi", cases, untraced);
}

TEST_CASE("calls that pass every check") {
    // A length of 0 is a multiple of 8: the copy moves nothing.
    gWords[0] = 0x11111111;
    // The two words differ, so a copy that moved even one word would change gWords[0].
    gWords[8] = 0x22222222;
    CHECK_FALSE(kivt::Provoke([] { kiv_SwiCpuFastCopy(gWords, gWords + 8, 0); }));
    CHECK(gWords[0] == 0x11111111);
    // The dispatch does not look at the addresses; type 0 does not use them.
    CHECK_FALSE(kivt::Provoke([] { kiv_SwiUnComp(nullptr, nullptr, 0); }));
    // The work-RAM variants write bytes, so any destination will do.
    CHECK_FALSE(kivt::Provoke([] { kiv_SwiLZ77UnCompWram(gExternal + 1, kLz77Wram); }));
    // The destination here is deliberately odd. In the video RAM variants the same offset would
    // fail the halfword check.
    CHECK_FALSE(kivt::Provoke([] { kiv_SwiRLUnCompWram(gExternal + 3, kRl); }));
}

// ================================================================ decompression

TEST_CASE("decompression of known streams into work RAM and video RAM") {
    // Built on first use and kept, because the case table stores a pointer to its bytes.
    static const RlDecoded rl;
    const u8 *const lzWram = reinterpret_cast<const u8 *>(kLz77WramDecoded);
    const u8 *const lzVram = reinterpret_cast<const u8 *>(kLz77VramDecoded);
    struct Case {
        const char *name;
        void (*decode)(void *, const void *);
        const u8 *stream;
        const u8 *expected;
        u32 size;
        Region region;
        u32 offset;
    };
    // The stream with distance 1 goes through the work RAM decoder alone, while the video-safe one
    // goes through both. Odd offsets appear only with the work RAM variants, since the video RAM
    // ones insist on an even destination, even when they write to work RAM.
    const Case cases[] = {
        {"kiv_SwiLZ77UnCompWram, distance 1", kiv_SwiLZ77UnCompWram, kLz77Wram, lzWram, 40, Region::External, kMargin},
        {"kiv_SwiLZ77UnCompWram, distance 1, odd destination", kiv_SwiLZ77UnCompWram, kLz77Wram, lzWram, 40, Region::External, kMargin + 1},
        {"kiv_SwiLZ77UnCompWram, distance 1", kiv_SwiLZ77UnCompWram, kLz77Wram, lzWram, 40, Region::Internal, kMargin + 3},
        {"kiv_SwiLZ77UnCompWram, video-safe stream", kiv_SwiLZ77UnCompWram, kLz77Vram, lzVram, 32, Region::External, kMargin},
        {"kiv_SwiLZ77UnCompVram", kiv_SwiLZ77UnCompVram, kLz77Vram, lzVram, 32, Region::Video, kMargin},
        {"kiv_SwiLZ77UnCompVram, destination on a halfword", kiv_SwiLZ77UnCompVram, kLz77Vram, lzVram, 32, Region::Video, kMargin + 2},
        {"kiv_SwiLZ77UnCompVram into work RAM", kiv_SwiLZ77UnCompVram, kLz77Vram, lzVram, 32, Region::Internal, kMargin},
        {"kiv_SwiRLUnCompWram", kiv_SwiRLUnCompWram, kRl, rl.bytes, 144, Region::External, kMargin},
        {"kiv_SwiRLUnCompWram, odd destination", kiv_SwiRLUnCompWram, kRl, rl.bytes, 144, Region::Internal, kMargin + 1},
        {"kiv_SwiRLUnCompVram", kiv_SwiRLUnCompVram, kRl, rl.bytes, 144, Region::Video, kMargin},
        {"kiv_SwiRLUnCompVram, destination on a halfword", kiv_SwiRLUnCompVram, kRl, rl.bytes, 144, Region::Video, kMargin + 2},
        {"kiv_SwiRLUnCompVram into work RAM", kiv_SwiRLUnCompVram, kRl, rl.bytes, 144, Region::External, kMargin},
    };
    for (const Case &c : cases) {
        INFO(doctest::String(c.name));
        ExpectDecoded(c.decode, c.stream, c.expected, c.size, c.region, c.offset);
    }
}

// Both routes are decoded because they differ: one checks the type and takes the destination
// first, the other is the bare table entry.
TEST_CASE("each type of the dispatch reaches its BIOS call, through kiv_SwiUnComp and through the table") {
    static const RlDecoded rl;
    const u8 *const lzWram = reinterpret_cast<const u8 *>(kLz77WramDecoded);
    const u8 *const lzVram = reinterpret_cast<const u8 *>(kLz77VramDecoded);
    struct Case {
        u32 type;
        void (*byType)(void *, const void *);
        void (*byTable)(void *, const void *);
        const u8 *stream;
        const u8 *expected;
        u32 size;
        Region region;
    };
    // Types 1 and 3 are the video RAM variants and 2 and 4 those for work RAM, so each type is
    // given a region its decoder can write to.
    const Case cases[] = {
        {1, ByType<1>, ByTable<1>, kLz77Vram, lzVram, 32, Region::Video},
        {2, ByType<2>, ByTable<2>, kLz77Wram, lzWram, 40, Region::External},
        {3, ByType<3>, ByTable<3>, kRl, rl.bytes, 144, Region::Video},
        {4, ByType<4>, ByTable<4>, kRl, rl.bytes, 144, Region::Internal},
    };
    for (const Case &c : cases) {
        INFO("type " << c.type);
        ExpectDecoded(c.byType, c.stream, c.expected, c.size, c.region, kMargin);
        // The window is filled anew inside the call, so this decode cannot pass on the bytes left
        // by the one before.
        ExpectDecoded(c.byTable, c.stream, c.expected, c.size, c.region, kMargin);
    }
    // The table holds the module's entries in type order.
    CHECK(FunctionAddress(__kivSwiDecompressJumpTable[1]) == FunctionAddress(__kiv_SwiLZ77UnCompVramImplementation));
    // The addresses are compared because decoding alone cannot tell every mix-up: the video RAM
    // decoders also give the right bytes in work RAM, so a wrong entry there could go unnoticed.
    CHECK(FunctionAddress(__kivSwiDecompressJumpTable[2]) == FunctionAddress(__kiv_SwiLZ77UnCompWramImplementation));
    CHECK(FunctionAddress(__kivSwiDecompressJumpTable[3]) == FunctionAddress(__kiv_RLUnCompVramImplementation));
    CHECK(FunctionAddress(__kivSwiDecompressJumpTable[4]) == FunctionAddress(__kiv_RLUnCompWramImplementation));
}

TEST_CASE("type 0 moves nothing") {
    // Whatever the source holds (here a valid stream), the destination keeps its bytes.
    for (Region region : {Region::External, Region::Video}) {
        const char *const regionName = RegionName(region);
        INFO(doctest::String(regionName));
        u8 *const base = RegionBase(region);
        // 64 bytes cover the margin and the 48 bytes after the destination, more than the 40 of
        // the LZ77 stream, so a decode by mistake would be seen.
        FillWindow(base, 64);
        kiv_SwiUnComp(base + kMargin, kRl, KIV_COMPRESSION_NONE);
        // The table entry is called with a different stream and with its source first; swapped
        // arguments would point the destination at constant data.
        __kivSwiDecompressJumpTable[0](kLz77Wram, base + kMargin);
        u32 changed = 0;
        for (u32 i = 0; i < 64; ++i) changed += base[i] != Background(i);
        CHECK(changed == 0);
    }
}

// The hand-made streams above are short; these run through many flag groups. The result is
// compared with the data the encoder started from, so encoder and decoder have to agree.
TEST_CASE("4 KB generated sets decode to their original bytes") {
    struct Case {
        const char *name;
        void (*decode)(void *, const void *);
        const u8 *stream;
        u32 streamSize;
        const u8 *expected;
        Region region;
    };
    // The tile stream was encoded without distance 1 and so fits both decoders. The LZ77 stream of
    // the runs may use it and is decoded into work RAM only; the run-length stream has no
    // references and can go to either.
    const Case cases[] = {
        {"tile set, LZ77 into video RAM", kiv_SwiLZ77UnCompVram, kTilesLz77Vram.bytes, kTilesLz77Vram.size, kTiles.data(), Region::Video},
        {"tile set, LZ77 into work RAM", kiv_SwiLZ77UnCompWram, kTilesLz77Vram.bytes, kTilesLz77Vram.size, kTiles.data(), Region::External},
        {"runs, LZ77 with distance 1 into work RAM", kiv_SwiLZ77UnCompWram, kRunsLz77Wram.bytes, kRunsLz77Wram.size, kRuns.data(), Region::Internal},
        {"runs, run-length into work RAM", kiv_SwiRLUnCompWram, kRunsRl.bytes, kRunsRl.size, kRuns.data(), Region::External},
        {"runs, run-length into video RAM", kiv_SwiRLUnCompVram, kRunsRl.bytes, kRunsRl.size, kRuns.data(), Region::Video},
    };
    for (const Case &c : cases) {
        INFO(doctest::String(c.name) << " (" << c.streamSize << " bytes compressed)");
        CHECK(c.streamSize < 4096);  // the sets are compressible: the encoders did not just copy
        ExpectDecoded(c.decode, c.stream, c.expected, 4096, c.region, kMargin);
    }
}

// ============================================================ profiling hooks

TEST_CASE("the checked wrappers, the dispatch and type 0 are traced; the BIOS calls are not" * doctest::test_suite("checks")) {
    // Records which functions reach the trace hooks. The expected addresses are plain numbers,
    // with 0 meaning that the entry must stay untouched.
    struct Case {
        const char *name;
        void (*call)();
        u32 outer;  // function entered at the next level, 0 for none
        u32 inner;  // function entered one level deeper
    };
    // Type 0 shows two levels because its table entry is itself a traced function called from the
    // traced dispatch. Type 4 shows the dispatch alone, since its entry is a bare BIOS call.
    const Case cases[] = {
        {"kiv_SwiLZ77UnCompWram", [] { kiv_SwiLZ77UnCompWram(gExternal, kLz77Wram); }, FunctionAddress(kiv_SwiLZ77UnCompWram), 0},
        {"kiv_SwiLZ77UnCompVram", [] { kiv_SwiLZ77UnCompVram(kVideo, kLz77Vram); }, FunctionAddress(kiv_SwiLZ77UnCompVram), 0},
        {"kiv_SwiRLUnCompWram", [] { kiv_SwiRLUnCompWram(gExternal, kRl); }, FunctionAddress(kiv_SwiRLUnCompWram), 0},
        {"kiv_SwiRLUnCompVram", [] { kiv_SwiRLUnCompVram(kVideo, kRl); }, FunctionAddress(kiv_SwiRLUnCompVram), 0},
        {"kiv_SwiUnComp, type 0", [] { kiv_SwiUnComp(gExternal, kRl, 0); }, FunctionAddress(kiv_SwiUnComp), FunctionAddress(__kivSwiDecompressJumpTable[0])},
        {"kiv_SwiUnComp, type 4", [] { kiv_SwiUnComp(gExternal, kRl, 4); }, FunctionAddress(kiv_SwiUnComp), 0},
        {"entry 0", [] { __kivSwiDecompressJumpTable[0](kRl, gExternal); }, FunctionAddress(__kivSwiDecompressJumpTable[0]), 0},
        {"entry 1", [] { __kivSwiDecompressJumpTable[1](kLz77Vram, kVideo); }, 0, 0},
        {"entry 2", [] { __kivSwiDecompressJumpTable[2](kLz77Wram, gExternal); }, 0, 0},
        {"entry 3", [] { __kivSwiDecompressJumpTable[3](kRl, kVideo); }, 0, 0},
        {"entry 4", [] { __kivSwiDecompressJumpTable[4](kRl, gExternal); }, 0, 0},
        {"kiv_SwiCpuFastCopy", [] { kiv_SwiCpuFastCopy(gWords, gWords + 128, 8); }, 0, 0},
        {"kiv_SwiDivSafe", [] { (void)kiv_SwiDivSafe(7, 2); }, 0, 0},
        {"kiv_SwiDivSafe by 0", [] { (void)kiv_SwiDivSafe(7, 0); }, 0, 0},
        {"kiv_SwiMod", [] { (void)kiv_SwiMod(7, 2); }, 0, 0},
    };
    // The test already runs at some depth, so the expected entries are counted from here. A
    // function entered at level + 1 is stored at index level, and one called from it at index
    // level + 1.
    const u32 level = kiv_DebugCallStackTraceGetCurrentLevel();
    REQUIRE(level + 2 <= 255);
    for (const Case &c : cases) {
        INFO(doctest::String(c.name));
        // The entries are not wiped on return, which is what allows reading them after the call.
        // For the same reason they must be cleared first, or the previous case could answer for
        // this one.
        __kiv_TraceEntries[level] = 0;
        __kiv_TraceEntries[level + 1] = 0;
        c.call();
        // Entering and leaving must balance: a function that reports its entry but not its exit
        // would shift the level for everything after it.
        CHECK(kiv_DebugCallStackTraceGetCurrentLevel() == level);
        CHECK((__kiv_TraceEntries[level] & ~1u) == c.outer);
        CHECK((__kiv_TraceEntries[level + 1] & ~1u) == c.inner);
    }
}

TEST_CASE("a failed check in a decompression wrapper names it on the call stack" * doctest::test_suite("checks")) {
    // The source is aligned and the destination odd, so the call passes the earlier checks and
    // fails on the last one, inside the wrapper.
    REQUIRE(kivt::Provoke([] { kiv_SwiRLUnCompVram(kVideo + 1, kRl); }));
    REQUIRE(kivt::gReport.callStackEntries == 1);
    CHECK(doctest::String(kivt::gReport.callStack[0]) == "kiv_SwiRLUnCompVram");
    // The fast copy is not traced: its report has an empty stack.
    REQUIRE(kivt::Provoke([] { kiv_SwiCpuFastCopy(gWords, gWords, 4); }));
    CHECK(kivt::gReport.callStackEntries == 0);
}

// ==================================================================== division

TEST_CASE("division and remainder round toward zero; the remainder has the dividend's sign") {
    struct Case {
        s32 number, denom, quotient, remainder;
    };
    // Quotient and remainder must satisfy number = quotient * denom + remainder: for -7 and 3 that
    // is -2 * 3 - 1. INT_MIN divided by -1 is left out because its result, 2,147,483,648, does not
    // fit in an s32.
    const Case cases[] = {
        {7, 3, 2, 1},          {-7, 3, -2, -1},        {7, -3, -2, 1},           {-7, -3, 2, -1},
        {-7, 2, -3, -1},       {6, 3, 2, 0},           {-6, 3, -2, 0},           {0, 5, 0, 0},
        {2, 5, 0, 2},          {-2, 5, 0, -2},         {INT_MAX, 1, INT_MAX, 0}, {INT_MIN, 1, INT_MIN, 0},
        {INT_MIN, 2, -1073741824, 0}, {INT_MIN, INT_MAX, -1, -1}, {INT_MAX, INT_MIN, 0, INT_MAX},
        {123456789, -1000, -123456, 789},
    };
    for (const Case &c : cases) {
        INFO(c.number << " / " << c.denom);
        CHECK(kiv_SwiDivSafe(c.number, c.denom) == c.quotient);
        CHECK(kiv_SwiMod(c.number, c.denom) == c.remainder);
    }
    // Against the compiler's own division over a spread of values.
    kivc::Lcg rng{99};
    u32 wrong = 0;
    for (int i = 0; i < 500; ++i) {
        const s32 n = static_cast<s32>((rng.Next() << 16) ^ rng.Next());
        // Shifting right by 0 to 15 bits spreads the divisors over many sizes. Without it nearly
        // all would be large and small divisors would hardly be tried.
        s32 d = static_cast<s32>(rng.Next()) >> (rng.Next() % 16);
        // These two divisions are undefined in C++, so the comparison with the compiler's result
        // would mean nothing. The divisor 3 takes their place.
        if (d == 0 || (n == INT_MIN && d == -1)) d = 3;
        wrong += kiv_SwiDivSafe(n, d) != n / d;
        wrong += kiv_SwiMod(n, d) != n % d;
    }
    CHECK(wrong == 0);
}

TEST_CASE("kiv_SwiDivSafe by zero answers the largest positive number") {
    // The sign of the dividend makes no difference, and neither does 0 divided by 0.
    for (s32 number : {10, -10, 0, 1, INT_MAX, INT_MIN}) {
        INFO(number);
        CHECK(kiv_SwiDivSafe(number, 0) == 0x7FFFFFFF);
    }
}

// =================================================================== fast copy

TEST_CASE("kiv_SwiCpuFastCopy copies exactly the words asked for") {
    // The 4 bytes past 1,024 leave a place to look after the longest copy of 256 words: the byte
    // at index 1,024 still belongs to the data.
    static kivt::Guarded<1024 + 4> source, target;
    for (u32 words : {8u, 64u, 256u}) {
        INFO(words << " words");
        source.Reset(0);
        // The length is mixed into the values, so the source starts differently in each round and
        // words from an earlier round would not match.
        for (u32 i = 0; i < 256; ++i) reinterpret_cast<u32 *>(source.data)[i] = 0x9E3779B9u * (i + words);
        target.Reset(0xEE);
        kiv_SwiCpuFastCopy(target.data, source.data, words);
        CHECK(memcmp(target.data, source.data, words * 4) == 0);
        // The first byte after the copy must still hold the fill value, which catches a copy that
        // runs over by one unit.
        CHECK(target.data[words * 4] == 0xEE);
        CHECK(target.Intact());
    }
    SUBCASE("bit 24 of the length does not turn the copy into a fill") {
        source.Reset(0);
        // Every word differs from the one before. A fill would repeat the first, 0x01010101, where
        // the second should be 0x02020202.
        for (u32 i = 0; i < 16; ++i) reinterpret_cast<u32 *>(source.data)[i] = 0x01010101u * (i + 1);
        target.Reset(0xEE);
        // For the BIOS, bit 24 selects filling and the low bits give the length. 0x01000008 is a
        // multiple of 8 and so passes the length check, and the wrapper must keep the bit from
        // taking effect: 8 words are copied.
        kiv_SwiCpuFastCopy(target.data, source.data, 0x01000008);
        CHECK(memcmp(target.data, source.data, 32) == 0);
        CHECK(target.data[32] == 0xEE);
        CHECK(target.Intact());
    }
    SUBCASE("from cartridge ROM into video RAM") {
        const u32 *rom = reinterpret_cast<const u32 *>(kTilesLz77Vram.bytes);
        u32 *vram = reinterpret_cast<u32 *>(kVideo);
        // Sets 72 words, 8 more than are copied. The BIOS moves blocks of 8 words, so one block
        // too many would hit all of the extra ones.
        for (u32 i = 0; i < 72; ++i) vram[i] = 0xDEADBEEF;
        kiv_SwiCpuFastCopy(vram, rom, 64);
        CHECK(memcmp(vram, rom, 256) == 0);
        for (u32 i = 64; i < 72; ++i) CHECK(vram[i] == 0xDEADBEEF);
    }
}

// ================================================================== interrupts

TEST_CASE("kiv_SwiHalt returns when the vertical-blank interrupt comes") {
    Interrupts on(false);
    WaitForLine(20);
    const u32 before = gVBlanks;
    kiv_SwiHalt();
    const u16 line = RegVCount;
    CHECK(gVBlanks == before + 1);
    CHECK(line >= 160);  // it slept through the rest of the frame
    // One line of allowance for the interrupt handler and the return from the halt.
    CHECK(line <= 161);
}

TEST_CASE("kiv_SwiVBlankIntrWait waits for a new vertical blank through other interrupts") {
    Interrupts on(true);
    WaitForLine(20);
    BiosIntrFlags = static_cast<u16>(BiosIntrFlags | 1);  // an old blank must not end the wait
    const u32 blanks = gVBlanks, ticks = gTimerTicks;
    kiv_SwiVBlankIntrWait();
    const u16 line = RegVCount;
    CHECK(gVBlanks == blanks + 1);
    CHECK(gTimerTicks > ticks);  // the timer woke the processor, and the wait went on
    CHECK(line >= 160);
    CHECK(line <= 161);
}

// The banner is written out in full, so a new version number in the module has to be entered here
// as well.
TEST_CASE("module banner") { kivt::ExpectBannerInImage(KIVSWI_C, "KIV Library 2.5 SWI Module"); }
