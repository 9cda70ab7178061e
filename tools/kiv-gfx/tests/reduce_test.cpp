// Colour reduction and placement: pictures that fit convert colour for colour
// with or without --reduce; reduced ones recompose into what the report says,
// close to exhaustive answers on tiny pictures and better than the yardsticks
// on larger ones; dithering; fixed entries and bank ranges kept exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>

#include <fstream>
#include <sstream>

#include "convert.hpp"
#include "bmp_writer.hpp"
#include "kiv_gfx.hpp"
#include "median_cut.hpp"
#include "pictures.hpp"
#include "process.hpp"
#include "reduce.hpp"
#include "scenes.hpp"

namespace kivgfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t widened(int v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); }
Rgb8 grey(int v) { return {widened(v), widened(v), widened(v)}; }
Rgb8 rgb5(int r, int g, int b) { return {widened(r), widened(g), widened(b)}; }

const Bytes& block(const Converted& c, const std::string& part) {
    for (const Block& b : c.blocks)
        if (b.part == part) return b.bytes;
    throw std::runtime_error("no " + part);
}

ConvertOptions optionsFor(Kind kind, int bpp = 4, bool reduce = true) {
    ConvertOptions o;
    o.kind = kind;
    o.bitsPerPixel = bpp;
    o.reduce = reduce;
    return o;
}

Converted convertOrFail(const Picture& p, const ConvertOptions& o) {
    const ConvertResult r = convert(p, o);
    if (!r.converted) throw std::runtime_error("refused: " + r.error.message);
    return *r.converted;
}

// The PSNR the report gives, from its note.
double reportedPsnr(const Converted& c) {
    for (const std::string& note : c.notes) {
        const std::size_t at = note.find("PSNR ");
        if (at != std::string::npos) return std::stod(note.substr(at + 5));
    }
    return std::numeric_limits<double>::infinity();
}

// Recomposes the converted data and measures it against the picture: the
// transparent pixels must be exactly the picture's, the rest give the PSNR.
double recomposedPsnr(const Converted& c, const ConvertOptions& o, const Picture& p, const std::vector<std::uint8_t>& wantClear) {
    const test::Shown shown = test::recompose(c, o, p.width, p.height);
    if (!wantClear.empty()) {
        EXPECT_EQ(shown.clear, wantClear) << "transparent pixels moved";
    }
    return psnr5(test::entriesOf(p), shown.colours, wantClear);
}

void expectSamePsnr(double measured, double reported) {
    if (std::isinf(measured) || std::isinf(reported)) EXPECT_EQ(measured, reported);
    else EXPECT_NEAR(measured, reported, 0.05);
}

// A picture of 16 tiles, each with 15 colours of its own and a transparent
// corner: it needs all 16 banks and fits them exactly.
Picture sixteenFullBanks() {
    Picture p = test::solid(32, 32, {0, 0, 0});
    for (int t = 0; t < 16; ++t)
        for (int i = 1; i < 64; ++i) {
            const int c = t * 15 + (i - 1) % 15;  // 240 distinct colours
            test::setColour(p, t % 4 * 8 + i % 8, t / 4 * 8 + i / 8, rgb5(1 + c % 31, 1 + c / 31, 9));
        }
    return p;
}

TEST(Reduce, APictureThatFitsConvertsColourForColourWithOrWithoutReduce) {
    const Picture p = sixteenFullBanks();
    struct Case {
        const char* name;
        Kind kind;
        int bpp;
    };
    for (const Case& c : {Case{"text, 16 colours", Kind::TextBackground, 4}, Case{"text, 256 colours", Kind::TextBackground, 8},
                          Case{"objects 16 x 16", Kind::Objects, 4}, Case{"bitmap4", Kind::Bitmap4, 8}}) {
        SCOPED_TRACE(c.name);
        ConvertOptions o = optionsFor(c.kind, c.bpp, false);
        o.cellWidth = o.cellHeight = 8;
        const Converted plain = convertOrFail(p, o);
        o.reduce = true;
        const Converted reduced = convertOrFail(p, o);
        ASSERT_EQ(plain.blocks.size(), reduced.blocks.size());
        for (std::size_t i = 0; i < plain.blocks.size(); ++i) EXPECT_EQ(plain.blocks[i].bytes, reduced.blocks[i].bytes) << plain.blocks[i].part;
        EXPECT_TRUE(std::isinf(recomposedPsnr(reduced, o, p, {})));
        // Placed by the reduction's own packing (a bank range forces it), without
        // leave to lose a colour: still colour for colour.
        o.reduce = false;
        o.banks = std::make_pair(0, 15);
        const Converted placed = convertOrFail(p, o);
        EXPECT_TRUE(std::isinf(recomposedPsnr(placed, o, p, {})));
        ASSERT_FALSE(placed.notes.empty());
        EXPECT_EQ(placed.notes[0].rfind("colour for colour", 0), 0u) << placed.notes[0];
    }
}

TEST(Reduce, WithoutReduceATooColourfulPictureIsRefusedAsReducible) {
    const Picture photo = test::photoLike(64, 32);
    for (const ConvertOptions& o : {optionsFor(Kind::TextBackground, 4, false), optionsFor(Kind::Bitmap4, 8, false)}) {
        const ConvertResult r = convert(photo, o);
        ASSERT_FALSE(r.converted);
        EXPECT_TRUE(r.error.reducible) << r.error.message;
    }
}

// The least squared error of grey pixels (r = g = b) in k colours, found
// exhaustively: in one dimension the best groups are runs of the sorted
// values, so dynamic programming over the runs gives the optimum; each group
// takes its rounded mean (the best 5-bit centre of a run).
double optimalGreyError(const std::map<int, int>& counts, std::size_t k) {
    std::vector<std::pair<int, int>> v(counts.begin(), counts.end());
    const std::size_t n = v.size();
    auto cost = [&](std::size_t a, std::size_t b) {  // values a..b-1 in one group
        double w = 0, s = 0;
        for (std::size_t i = a; i < b; ++i) w += v[i].second, s += v[i].second * v[i].first;
        const double centre = std::round(s / w);
        double e = 0;
        for (std::size_t i = a; i < b; ++i) e += 3 * v[i].second * (v[i].first - centre) * (v[i].first - centre);
        return e;
    };
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> best(k + 1, std::vector<double>(n + 1, inf));
    best[0][0] = 0;
    for (std::size_t g = 1; g <= k; ++g)
        for (std::size_t b = 1; b <= n; ++b)
            for (std::size_t a = g - 1; a < b; ++a)
                if (best[g - 1][a] < inf) best[g][b] = std::min(best[g][b], best[g - 1][a] + cost(a, b));
    double answer = inf;
    for (std::size_t g = 1; g <= k; ++g) answer = std::min(answer, best[g][n]);
    return answer;
}

double squaredError(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b, const std::vector<std::uint8_t>& clear) {
    double e = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!clear.empty() && clear[i]) continue;
        for (int k = 0; k < 3; ++k) {
            const int d = (a[i] >> (5 * k) & 31) - (b[i] >> (5 * k) & 31);
            e += d * d;
        }
    }
    return e;
}

TEST(Reduce, PsnrIsOnFiveBitChannelsOverShownPixels) {
    // One channel of one pixel off by one among two shown pixels: the mean
    // squared error is 1/6, so 10 log10(31 * 31 * 6) dB; a clear pixel does not count.
    EXPECT_NEAR(psnr5({0x7FFF, 0x0000, 0x1234}, {0x7FFE, 0x0000, 0x0000}, {0, 0, 1}), 37.6087, 0.001);
    EXPECT_NEAR(psnr5({31 << 10}, {0}, {}), 10 * std::log10(3.0), 0.001);
    EXPECT_TRUE(std::isinf(psnr5({1, 2}, {1, 2}, {})));
}

TEST(Reduce, TinyPicturesComeCloseToTheExhaustiveAnswer) {
    // Four tiles of grey pixels, 12 levels each, in two banks of 15: every
    // way to share out the tiles is tried, each bank's colours found
    // exhaustively, and the best of all is the answer.
    std::mt19937 engine(11);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Picture p = test::solid(32, 8, {0, 0, 0});
        std::vector<std::map<int, int>> tileCounts(4);
        for (int t = 0; t < 4; ++t) {
            std::vector<int> levels(31);
            std::iota(levels.begin(), levels.end(), 1);
            std::shuffle(levels.begin(), levels.end(), engine);
            for (int i = 1; i < 64; ++i) {
                const int level = levels[static_cast<std::size_t>(i <= 12 ? i - 1 : static_cast<int>(engine() % 12))];
                test::setColour(p, t * 8 + i % 8, i / 8, grey(level));
                ++tileCounts[static_cast<std::size_t>(t)][level];
            }
        }
        double optimum = std::numeric_limits<double>::infinity();
        for (int split = 0; split < 16; ++split) {
            std::map<int, int> banks[2];
            for (int t = 0; t < 4; ++t)
                for (const auto& [level, n] : tileCounts[static_cast<std::size_t>(t)]) banks[split >> t & 1][level] += n;
            double e = 0;
            for (const auto& bank : banks)
                if (!bank.empty()) e += optimalGreyError(bank, 15);
            optimum = std::min(optimum, e);
        }
        ASSERT_GT(optimum, 0) << "the picture must need reducing";
        ConvertOptions o = optionsFor(Kind::TextBackground);
        o.banks = std::make_pair(0, 1);
        const Converted c = convertOrFail(p, o);
        const test::Shown shown = test::recompose(c, o, p.width, p.height);
        const double error = squaredError(test::entriesOf(p), shown.colours, shown.clear);
        EXPECT_LE(error, optimum * 1.1 + 1) << "exhaustive optimum " << optimum;
    }
}

TEST(Reduce, RecomposedOutputMatchesTheReportInEveryKind) {
    const Picture scene = test::photoLike(128, 64);
    struct Case {
        const char* name;
        Kind kind;
        int bpp;
        int cell;
        double atLeast;  // dB
    };
    const Case cases[] = {
        {"text, 16-colour banks", Kind::TextBackground, 4, 8, 30},
        {"text, 256 colours", Kind::TextBackground, 8, 8, 33},
        {"dynamic tiles, one bank", Kind::DynamicTiles, 4, 8, 22},
        {"rotation", Kind::RotationBackground, 8, 8, 33},
        {"objects 32 x 32, 16 colours", Kind::Objects, 4, 32, 26},
        {"objects 16 x 16, 256 colours", Kind::Objects, 8, 16, 33},
        {"bitmap4", Kind::Bitmap4, 8, 8, 33},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ConvertOptions o = optionsFor(k.kind, k.bpp);
        o.cellWidth = o.cellHeight = k.cell;
        const Converted c = convertOrFail(scene, o);
        // Entry 0 is transparent: the top-left pixel's colour only.
        std::vector<std::uint8_t> clear;
        if (k.kind != Kind::Bitmap4)
            for (const Rgb8& px : scene.pixels) clear.push_back(kivtools::toPaletteEntry(px) == kivtools::toPaletteEntry(scene.pixels[0]));
        const double measured = recomposedPsnr(c, o, scene, clear);
        expectSamePsnr(measured, reportedPsnr(c));
        EXPECT_GE(measured, k.atLeast);
        if (k.bpp == 4 && k.kind != Kind::DynamicTiles) {
            EXPECT_LE(block(c, "palette").size(), 16u * 16 * 2);
        }
    }
}

TEST(Reduce, BeatsPlainMedianCutAndOneSharedBank) {
    // 256 colours: at least as good as plain median cut, on a photograph-like
    // picture and on a drawn scene.
    for (const Picture& p : {test::photoLike(240, 160), test::gameScene(240, 160)}) {
        const ConvertOptions o = optionsFor(Kind::Bitmap4, 8);
        const Converted c = convertOrFail(p, o);
        const std::vector<std::uint16_t> entries = test::entriesOf(p);
        const double ours = recomposedPsnr(c, o, p, {});
        const double yardstick = psnr5(entries, bench::medianCut(entries, 256), {});
        EXPECT_GE(ours, yardstick);
    }
    // 16 colours: banks chosen per tile beat one shared bank of 15 colours clearly.
    const Picture scene = test::gameScene(240, 160);
    const double banks = reportedPsnr(convertOrFail(scene, optionsFor(Kind::TextBackground)));
    const double shared = reportedPsnr(convertOrFail(scene, optionsFor(Kind::DynamicTiles)));
    EXPECT_GE(banks, shared + 4) << "banks " << banks << " dB, one shared bank " << shared << " dB";
}

// The error a viewer sees: each 4 x 4 block's mean colour against the
// picture's (in 5-bit units, squared, summed over channels).
double blurredError(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b, int width, int height) {
    double e = 0;
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4)
            for (int k = 0; k < 3; ++k) {
                double d = 0;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * width + x;
                        d += (a[i] >> (5 * k) & 31) - (b[i] >> (5 * k) & 31);
                    }
                e += (d / 16) * (d / 16);
            }
    return e;
}

TEST(Reduce, DitheringSmoothsGradientsAndIsOffByDefault) {
    // A two-way gradient in one bank of 15 colours, with a flat square in it.
    Picture p = test::solid(64, 64, {0, 0, 0});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) test::setColour(p, x, y, x < 16 && y < 16 ? Rgb8{200, 40, 90} : rgb5(x / 2, y / 2, 12));
    test::setColour(p, 0, 0, {0, 0, 0});  // the transparent colour, in a corner
    ConvertOptions o = optionsFor(Kind::DynamicTiles);
    const Converted flat = convertOrFail(p, o);
    o.dither = true;
    const Converted dithered = convertOrFail(p, o);
    const std::vector<std::uint16_t> want = test::entriesOf(p);
    const test::Shown plain = test::recompose(flat, o, 64, 64), noisy = test::recompose(dithered, o, 64, 64);
    EXPECT_LT(blurredError(want, noisy.colours, 64, 64), blurredError(want, plain.colours, 64, 64) * 0.45);

    // Without dithering the flat square stays one colour, and runs agree.
    std::set<std::uint16_t> square;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x + y > 0) square.insert(plain.colours[static_cast<std::size_t>(y) * 64 + x]);
    EXPECT_EQ(square.size(), 1u);
    o.dither = false;
    EXPECT_EQ(block(convertOrFail(p, o), "tiles"), block(flat, "tiles"));
}

// A .pal image of the fixed entries: n entries, distinct colours.
std::vector<std::uint16_t> fixedEntries(std::size_t n) {
    std::vector<std::uint16_t> fixed;
    for (std::size_t i = 0; i < n; ++i) fixed.push_back(static_cast<std::uint16_t>((i * 2654435761u >> 7) & 0x7FFF));
    return fixed;
}

TEST(Reduce, FixedEntriesAndBankRangesAreHonouredExactly) {
    const Picture scene = test::gameScene(128, 64);
    struct Case {
        const char* name;
        Kind kind;
        int bpp;
        std::pair<int, int> banks;
        std::size_t fixed;
    };
    const Case cases[] = {
        {"text, banks 4-7, entries 0-69 fixed", Kind::TextBackground, 4, {4, 7}, 70},
        {"text, banks 12-15", Kind::TextBackground, 4, {12, 15}, 0},
        {"objects, bank 3 only, bank 3 half fixed", Kind::Objects, 4, {3, 3}, 56},
        {"dynamic, bank 2", Kind::DynamicTiles, 4, {2, 5}, 16},
        {"text 256 colours, banks 8-15, 140 fixed", Kind::TextBackground, 8, {8, 15}, 140},
        {"bitmap4, banks 2-9", Kind::Bitmap4, 8, {2, 9}, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ConvertOptions o = optionsFor(k.kind, k.bpp);
        o.cellWidth = o.cellHeight = 32;
        o.banks = k.banks;
        o.fixedPalette = fixedEntries(k.fixed);
        const Converted c = convertOrFail(scene, o);
        const Bytes& palette = block(c, "palette");
        for (std::size_t e = 0; e < o.fixedPalette.size() && 2 * e < palette.size(); ++e)
            EXPECT_EQ(palette[2 * e] | palette[2 * e + 1] << 8, o.fixedPalette[e]) << "entry " << e;
        const int last = k.kind == Kind::DynamicTiles ? k.banks.first : k.banks.second;
        // Every bank or entry that a pixel shows lies in the range.
        std::set<int> banks;
        if (k.kind == Kind::TextBackground && k.bpp == 4) {
            const Bytes& map = block(c, "map");
            for (std::size_t i = 0; i < map.size(); i += 2) banks.insert(map[i + 1] >> 4);
        } else if (k.kind == Kind::Objects) {
            for (std::uint8_t b : block(c, "banks")) banks.insert(b);
        } else if (k.kind == Kind::DynamicTiles) {
            EXPECT_EQ(palette.size(), 16u * 2 * (k.banks.first + 1));
        } else {
            const Bytes& pixels = block(c, k.kind == Kind::Bitmap4 ? "bitmap" : "tiles");
            for (std::uint8_t index : pixels)
                if (index != 0 || k.kind == Kind::Bitmap4) banks.insert(index / 16);
        }
        for (int b : banks) {
            EXPECT_GE(b, k.banks.first);
            EXPECT_LE(b, last);
        }
        // And the data still shows the picture as the report says.
        std::vector<std::uint8_t> clear;
        if (k.kind != Kind::Bitmap4)
            for (const Rgb8& px : scene.pixels) clear.push_back(kivtools::toPaletteEntry(px) == kivtools::toPaletteEntry(scene.pixels[0]));
        expectSamePsnr(recomposedPsnr(c, o, scene, clear), reportedPsnr(c));
    }
}

TEST(Reduce, FixedEntriesWithoutReduceMustFitExactly) {
    // A picture whose colours are among the fixed ones, and one more colour.
    const std::vector<std::uint16_t> fixed = fixedEntries(20);
    Picture p = test::solid(16, 8, {0, 0, 0});
    auto rgb = [](std::uint16_t e) { return rgb5(e & 31, e >> 5 & 31, e >> 10 & 31); };
    for (int x = 0; x < 16; ++x) test::setColour(p, x, 3, rgb(fixed[static_cast<std::size_t>(17 + x % 3)]));
    test::setColour(p, 5, 5, rgb5(3, 4, 5));
    ConvertOptions o = optionsFor(Kind::TextBackground, 4, false);
    o.fixedPalette = fixed;
    o.banks = std::make_pair(1, 1);
    const Converted c = convertOrFail(p, o);
    const Bytes& tiles = block(c, "tiles");
    const Bytes& palette = block(c, "palette");
    // Fixed colours keep their entries (17, 18, 19 are bank 1's entries 1-3); the new one takes the first free entry, 4.
    EXPECT_EQ(tiles[3 * 4] & 15, 1);
    EXPECT_EQ(palette.size(), 64u);
    EXPECT_EQ(palette[2 * 20] | palette[2 * 20 + 1] << 8, 3 | 4 << 5 | 5 << 10);
    EXPECT_TRUE(std::isinf(reportedPsnr(c)));

    // Bank 1 has 12 free entries: 13 new colours do not fit without --reduce.
    for (int x = 0; x < 13; ++x) test::setColour(p, x, 6, rgb5(20, x, 2));
    const ConvertResult r = convert(p, o);
    ASSERT_FALSE(r.converted);
    EXPECT_EQ(r.error.message, "does not fit colour for colour into palette bank 1 beside the fixed entries");
    EXPECT_TRUE(r.error.reducible);
    o.reduce = true;
    EXPECT_TRUE(convert(p, o).converted);
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome runTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ReduceCommandLine, RefusalSuggestsReduceAndReduceReportsTheLoss) {
    tintor::test::ScratchDirectory in, out;
    const std::string picture = (in / "photo.png").string();
    test::savePng(test::photoLike(64, 32), picture);
    const Outcome refused = runTool({"-o", out.path().string(), "--kind", "dynamic", picture});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "kiv-gfx: " + picture + ": the 8 x 8 tile at (0, 0) has 42 colours besides the transparent one, more than the 15 of a "
                           "16-colour palette bank\n  (--reduce chooses the colours that fit and look closest)\n");
    EXPECT_TRUE(out.entries().empty());

    const Outcome reduced = runTool({"-o", out.path().string(), "--kind", "dynamic", "--reduce", picture});
    ASSERT_EQ(reduced.code, 0) << reduced.err;
    const std::size_t line = reduced.out.find('\n');
    const std::string note = reduced.out.substr(line + 1, reduced.out.find('\n', line + 1) - line - 1);
    EXPECT_TRUE(note.find("console colours reduced to 15: PSNR ") != std::string::npos && note.find(" dB, 1 bank") != std::string::npos)
        << note;
    EXPECT_EQ(out.entries(), (std::vector<std::string>{"photo.c", "photo.h"}));
}

TEST(ReduceCommandLine, WrongColourOptionsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--banks", "3-2"}, "--banks takes FIRST-LAST, palette banks from 0 to 15, not '3-2'"},
        {{"--banks", "0-16"}, "--banks takes FIRST-LAST, palette banks from 0 to 15, not '0-16'"},
        {{"--banks", "-1"}, "--banks takes FIRST-LAST, palette banks from 0 to 15, not '-1'"},
        {{"--banks", "4-"}, "--banks takes FIRST-LAST, palette banks from 0 to 15, not '4-'"},
        {{"--banks", "4-5x"}, "--banks takes FIRST-LAST, palette banks from 0 to 15, not '4-5x'"},
        {{"--dither"}, "--dither works with --reduce"},
        {{"--kind", "bitmap3", "--banks", "1"}, "mode 3 and 5 bitmaps have no palette: --palette and --banks do not apply"},
        {{"--kind", "bitmap5", "--palette", "x.pal"}, "mode 3 and 5 bitmaps have no palette: --palette and --banks do not apply"},
        {{"--palette"}, "option --palette needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (args.back() != "--palette") args.push_back("picture.png");
        const Outcome r = runTool(args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.err, std::string("kiv-gfx: ") + c.message + "\nTry 'kiv-gfx --help'.\n");
    }
}

TEST(ReduceCommandLine, PaletteFilesGiveTheFixedEntries) {
    tintor::test::ScratchDirectory in, out;
    const std::string picture = (in / "scene.png").string();
    test::savePng(test::gameScene(64, 32), picture);
    // A .pal file of 20 entries (bit 15 set on one: not shown, dropped), and a palette PNG.
    Bytes pal;
    for (std::uint16_t e : fixedEntries(20)) pal.push_back(static_cast<std::uint8_t>(e)), pal.push_back(static_cast<std::uint8_t>(e >> 8));
    pal[5] |= 0x80;
    writeBytes((in / "hud.pal").string(), pal);
    std::vector<Rgb8> swatch;
    for (int i = 0; i < 24; ++i) swatch.push_back(rgb5(i, 31 - i, 7));
    test::savePng(test::indexedPicture(4, 2, swatch), (in / "hud.png").string());

    struct Case {
        std::string file;
        std::vector<std::uint16_t> entries;
    };
    std::vector<std::uint16_t> fromPng;
    for (const Rgb8& c : swatch) fromPng.push_back(kivtools::toPaletteEntry(c));
    for (const Case& c : {Case{"hud.pal", fixedEntries(20)}, Case{"hud.png", fromPng}}) {
        SCOPED_TRACE(c.file);
        const Outcome r = runTool({"-o", out.path().string(), "-f", "bin", "-n", "scene", "--reduce", "--banks", "1-15", "--palette",
                                   (in / c.file).string(), picture});
        ASSERT_EQ(r.code, 0) << r.err;
        const Bytes palette = tintor::test::readFile((out / "scene.palette.bin").string());
        ASSERT_GE(palette.size(), 2 * c.entries.size());
        for (std::size_t e = 0; e < c.entries.size(); ++e) EXPECT_EQ(palette[2 * e] | palette[2 * e + 1] << 8, c.entries[e]) << e;
    }

    struct Bad {
        std::string file;
        Bytes bytes;
        std::string message;
    };
    for (const Bad& b : {Bad{"odd.pal", Bytes(7, 0), "a .pal file holds 1 to 256 entries of 2 bytes, not 7 bytes"},
                         Bad{"big.pal", Bytes(514, 0), "a .pal file holds 1 to 256 entries of 2 bytes, not 514 bytes"},
                         Bad{"text.png", Bytes(40, 'x'), "not a .pal file, nor a PNG or Windows bitmap that can be read"},
                         Bad{"missing.pal", {}, "cannot read the palette file"}}) {
        const std::string path = (in / b.file).string();
        if (!b.bytes.empty()) writeBytes(path, b.bytes);
        const Outcome r = runTool({"-o", out.path().string(), "-n", "bad", "--reduce", "--palette", path, picture});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "kiv-gfx: " + path + ": " + b.message + "\n");
    }
    // A true-colour picture gives one entry a pixel: more than 256 pixels is too many.
    test::savePng(test::solid(17, 16, {1, 2, 3}), (in / "wide.png").string());
    const Outcome wide = runTool({"-o", out.path().string(), "-n", "bad", "--palette", (in / "wide.png").string(), picture});
    EXPECT_EQ(wide.code, 1);
    EXPECT_NE(wide.err.find("gives 272 entries, more than the 256"), std::string::npos) << wide.err;
    for (const std::string& name : out.entries()) EXPECT_EQ(name.rfind("bad", 0), std::string::npos) << name;
}

}  // namespace
}  // namespace kivgfx
