/*
 * Turns a decoded picture into the named data blocks and counts for one console graphics kind.
 * convert picks a converter by kind; apart from bitmaps whose pixels hold colours directly, each
 * one calls indexColours to get an Indexing, meaning a palette number per pixel and the palette
 * itself. indexColours first tries the exact routes, indexWhole for one palette or indexBanks for
 * 16-colour banks, and goes to reduceColours when entries are placed by option or a loss is
 * allowed. The converters then cut the indices into tiles, cells or a plain bitmap. A refusal
 * travels back as a ConvertError in place of the blocks.
 */
#include "convert.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>

#include "reduce.hpp"

namespace kivgfx {
namespace {

// A rectangle of the picture that takes one palette bank: a tile, or an object cell.
struct Unit {
    int x, y, w, h;
};

// unitBank runs parallel to the list made by unitsOf for the same unit size, so both must be
// walked with one index. indexWhole leaves it empty, so it may be read only when the conversion is
// banked.
struct Indexing {
    std::vector<std::uint8_t> pixels;  // per pixel: the index within its unit's bank (16 colours) or the palette
    std::vector<int> unitBank;         // per unit
    std::vector<Rgb8> palette;         // 16 per bank, or the whole 256-colour palette
};

// A comma goes in wherever the digits still to come are a multiple of three: for 1234, at i = 1
// three digits remain, giving 1,234. The i != 0 test keeps a number such as 123 from starting with
// a comma.
std::string number(std::size_t n) {
    // Thousands separated, as the console's limits are usually written.
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string unitName(const Unit& u) {
    std::ostringstream s;
    s << "the " << u.w << " x " << u.h << (u.w == 8 && u.h == 8 ? " tile" : " cell") << " at (" << u.x << ", " << u.y << ")";
    return s.str();
}

// Units come row by row from the top left, and the map entries and cell numbers follow this order.
// A picture that is not a whole multiple of w and h would get units reaching past its edge, so the
// converters call checkMultiple first.
std::vector<Unit> unitsOf(const Picture& picture, int w, int h) {
    std::vector<Unit> units;
    for (int y = 0; y < picture.height; y += h)
        for (int x = 0; x < picture.width; x += w) units.push_back({x, y, w, h});
    return units;
}

// Which pixels of a true-colour picture become palette entry 0, and the colour
// that entry gets. Without an alpha channel: every pixel of the transparent
// colour (--transparent, else the top-left pixel's). With one: the see-through
// pixels, and those of a named transparent colour; entry 0 then gets the named
// colour or the first see-through pixel's stored one.
class Transparency {
public:
    // The picture must have at least one pixel: value_or evaluates its argument even when a
    // transparent colour was given, so pixels.front() is always read on the first path. A
    // see-through list without any set element is treated like no alpha channel at all.
    Transparency(const Picture& picture, const ConvertOptions& options) : picture_(picture) {
        const auto firstClear = std::find(picture.seeThrough.begin(), picture.seeThrough.end(), true);
        if (firstClear == picture.seeThrough.end()) {
            colour_ = options.transparent.value_or(picture.pixels.front());
            named_ = kivtools::toPaletteEntry(colour_);
        } else {
            colour_ = options.transparent.value_or(picture.pixels[static_cast<std::size_t>(firstClear - picture.seeThrough.begin())]);
            if (options.transparent) named_ = kivtools::toPaletteEntry(*options.transparent);
        }
    }
    Rgb8 colour() const { return colour_; }
    // Colours are compared as palette entries, so two pixels that differ only in bits the console
    // drops count as the same colour.
    bool clear(std::size_t i) const {
        if (!picture_.seeThrough.empty() && picture_.seeThrough[i]) return true;
        return named_ && kivtools::toPaletteEntry(picture_.pixels[i]) == *named_;
    }

private:
    // Held by reference, so the picture has to outlive this object.
    const Picture& picture_;
    Rgb8 colour_;
    // Empty when the picture has see-through pixels and no colour was named. An opaque pixel that
    // happens to match colour() then stays opaque and gets an entry of its own.
    std::optional<std::uint16_t> named_;
};

// 256 colours (or a bitmap's palette): one palette for the whole picture.
std::optional<Indexing> indexWhole(const Picture& picture, const ConvertOptions& options, ConvertError& error) {
    Indexing out;
    // A palette picture passes through untouched, with its indices and the order of its palette
    // kept, so the transparency options play no part here.
    if (picture.indexed()) {
        out.pixels = picture.indices;
        out.palette = picture.palette;
        return out;
    }
    const Transparency transparency(picture, options);
    std::unordered_map<std::uint16_t, std::uint8_t> slot;
    out.palette.push_back(transparency.colour());
    // Starts at 1 because entry 0 is already taken by the transparent colour. The first other
    // colour raises it to 2 and gets index 1; the 255th raises it to 256 and gets index 255, the
    // last that fits a byte.
    std::size_t colours = 1;
    out.pixels.resize(picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (transparency.clear(i)) {
            out.pixels[i] = 0;
            continue;
        }
        const std::uint16_t key = kivtools::toPaletteEntry(picture.pixels[i]);
        auto it = slot.find(key);
        if (it == slot.end()) {
            ++colours;
            if (colours > 256) continue;  // counted to the end for the message
            it = slot.emplace(key, static_cast<std::uint8_t>(colours - 1)).first;
            // The palette keeps the full colour of the first pixel that produced this key; later
            // pixels with the same key share the entry even if their stored colours differ
            // slightly.
            out.palette.push_back(picture.pixels[i]);
        }
        out.pixels[i] = it->second;
    }
    if (colours > 256) {
        error.message = "has " + number(colours) + " colours (counting the transparent one), more than the 256 of a 256-colour palette";
        return std::nullopt;
    }
    return out;
}

std::string banksLimit(int maxBanks) {
    return maxBanks == 1 ? "one 16-colour palette bank (a tile set for dynamic tile reloading shares one)"
                         : std::to_string(maxBanks) + " 16-colour palette banks";
}

// 16 colours: each unit's pixels come from one bank of 16 entries whose entry 0
// is transparent. A palette picture keeps its own palette: a unit's colours
// must lie in one bank of it (index 0, transparent, goes with any). A
// true-colour picture gets banks made for it: the units' colour sets are
// packed into as few banks of 15 colours as a greedy fit finds.
std::optional<Indexing> indexBanks(const Picture& picture, const std::vector<Unit>& units, int maxBanks,
                                   const ConvertOptions& options, ConvertError& error) {
    Indexing out;
    out.pixels.resize(picture.pixels.size());
    out.unitBank.resize(units.size());
    // Calls f with the position in the picture's pixel arrays of each pixel in the unit, row by
    // row. There is no bounds check, so units must lie wholly inside the picture.
    auto each = [&](const Unit& u, auto&& f) {
        for (int y = u.y; y < u.y + u.h; ++y)
            for (int x = u.x; x < u.x + u.w; ++x) f(static_cast<std::size_t>(y) * picture.width + x);
    };

    if (picture.indexed()) {
        std::set<int> banksUsed;
        int highest = 0;
        for (std::size_t k = 0; k < units.size(); ++k) {
            int bank = -1;
            bool mixed = false;
            each(units[k], [&](std::size_t i) {
                const int index = picture.indices[i];
                if (index == 0) return;
                // The bank is the upper four bits of the index: 37 is entry 5 of bank 2. The first
                // non-zero index fixes the unit's bank and a later one from another bank marks it
                // as mixed.
                if (bank < 0) bank = index >> 4;
                else if (bank != index >> 4) mixed = true;
            });
            if (mixed) {
                error.message = unitName(units[k]) + " uses colours of more than one 16-colour palette bank";
                return std::nullopt;
            }
            if (bank < 0) bank = 0;
            out.unitBank[k] = bank;
            banksUsed.insert(bank);
            highest = std::max(highest, bank);
            // Only the position within the bank is kept, since the bank itself is in unitBank.
            // This makes tiles with equal patterns in different banks compare equal later.
            each(units[k], [&](std::size_t i) { out.pixels[i] = picture.indices[i] & 15; });
        }
        if (static_cast<int>(banksUsed.size()) > maxBanks) {
            error.message = "uses " + std::to_string(banksUsed.size()) + " palette banks, more than " + banksLimit(maxBanks);
            return std::nullopt;
        }
        // The palette runs up to the highest bank in use, gaps included, so the bank numbers in
        // unitBank stay valid. With banks 0 and 3 in use it holds 64 entries; those beyond the
        // picture's own palette keep their default value.
        out.palette.resize(static_cast<std::size_t>(highest + 1) * 16);
        for (std::size_t i = 0; i < out.palette.size() && i < picture.palette.size(); ++i) out.palette[i] = picture.palette[i];
        return out;
    }

    const Transparency transparency(picture, options);
    // Each colour's first appearance, so that banks list colours in picture order.
    std::unordered_map<std::uint16_t, std::size_t> firstSeen;
    // The full colour behind each key, taken from the pixel where the key first appears.
    std::unordered_map<std::uint16_t, Rgb8> colourOf;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint16_t key = kivtools::toPaletteEntry(picture.pixels[i]);
        if (firstSeen.emplace(key, i).second) colourOf[key] = picture.pixels[i];
    }

    // The distinct colours each unit needs, without transparent pixels, as those use entry 0 of
    // whichever bank the unit gets.
    std::vector<std::set<std::uint16_t>> sets(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        each(units[k], [&](std::size_t i) {
            if (!transparency.clear(i)) sets[k].insert(kivtools::toPaletteEntry(picture.pixels[i]));
        });
        // A unit cannot be split over banks, so more than 15 colours in one can never be packed.
        // Checking here also guarantees that a newly opened bank has room for its first unit.
        if (sets[k].size() > 15) {
            error.message = unitName(units[k]) + " has " + std::to_string(sets[k].size()) +
                            " colours besides the transparent one, more than the 15 of a 16-colour palette bank";
            return std::nullopt;
        }
    }

    // Largest sets first; each goes to the bank it shares most colours with
    // among those it still fits into, or opens a new bank.
    std::vector<std::size_t> order(units.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Big sets are hard to place once banks fill up, while small ones often fit in what is left.
    // The stable sort keeps units of equal size in picture order, so the same picture gives the
    // same banks each time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sets[a].size() > sets[b].size(); });
    std::vector<std::set<std::uint16_t>> banks;
    for (std::size_t k : order) {
        int chosen = -1;
        std::size_t bestShared = 0;
        for (std::size_t b = 0; b < banks.size(); ++b) {
            std::size_t shared = 0;
            for (std::uint16_t c : sets[k]) shared += banks[b].count(c);
            // Shared colours take no new entry. A bank of 12 and a unit of 6 with 4 in common need
            // 12 + 6 - 4 = 14 entries and fit; with only 2 in common they need 16 and do not.
            if (banks[b].size() + sets[k].size() - shared > 15) continue;
            // The strict comparison lets the lowest-numbered bank win a tie. Testing chosen first
            // lets a bank that shares nothing be taken when it has room, before a new one is
            // opened.
            if (chosen < 0 || shared > bestShared) {
                chosen = static_cast<int>(b);
                bestShared = shared;
            }
        }
        if (chosen < 0) {
            banks.emplace_back();
            chosen = static_cast<int>(banks.size() - 1);
        }
        banks[static_cast<std::size_t>(chosen)].insert(sets[k].begin(), sets[k].end());
        out.unitBank[k] = chosen;
    }
    // A wholly transparent unit has an empty set but still joins or opens a bank, so this applies
    // only when there are no units. The palette then still has one bank.
    if (banks.empty()) banks.emplace_back();
    if (static_cast<int>(banks.size()) > maxBanks) {
        error.message = "needs " + std::to_string(banks.size()) + " palette banks of 15 colours, more than " + banksLimit(maxBanks);
        return std::nullopt;
    }

    std::vector<std::unordered_map<std::uint16_t, std::uint8_t>> slots(banks.size());
    out.palette.assign(banks.size() * 16, Rgb8{});
    for (std::size_t b = 0; b < banks.size(); ++b) {
        std::vector<std::uint16_t> colours(banks[b].begin(), banks[b].end());
        // The sets are ordered by key value, so the colours are sorted again by where they first
        // appear in the picture.
        std::sort(colours.begin(), colours.end(), [&](std::uint16_t a, std::uint16_t c) { return firstSeen[a] < firstSeen[c]; });
        out.palette[b * 16] = transparency.colour();
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // The offset of 1 leaves entry 0 of each bank to the transparent colour. With at most
            // 15 colours per bank the slots are 1 to 15 and fit four bits.
            slots[b][colours[i]] = static_cast<std::uint8_t>(i + 1);
            out.palette[b * 16 + i + 1] = colourOf[colours[i]];
        }
    }
    for (std::size_t k = 0; k < units.size(); ++k) {
        const auto& slot = slots[static_cast<std::size_t>(out.unitBank[k])];
        each(units[k], [&](std::size_t i) {
            // The lookup cannot miss: each opaque colour of the unit was put into its bank when
            // the unit was placed. at() would throw if that rule were broken, where operator[]
            // does not even compile on the const map.
            out.pixels[i] = transparency.clear(i) ? 0 : slot.at(kivtools::toPaletteEntry(picture.pixels[i]));
        });
    }
    return out;
}

// Spreads each 5-bit channel over 0 to 255, with the 15 added to round to the nearest value. 0
// stays 0, 16 gives 4095 / 31 = 132 and 31 gives 7920 / 31 = 255, so black and full brightness are
// exact.
Rgb8 widenedEntry(std::uint16_t entry) {
    auto widen = [](int v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); };
    return {widen(entry & 31), widen(entry >> 5 & 31), widen(entry >> 10 & 31)};
}

// Where the colours are chosen rather than taken. Without --reduce, --palette
// or --banks a picture converts colour for colour or is refused, as it always
// was (a refusal is marked as one that --reduce would mend). With --reduce alone a picture that fits
// still converts colour for colour. Otherwise the entries come from
// reduceColours: kept exactly unless --reduce allows a loss.
// unitWidth 0 means one palette of 256 entries, else 16-colour banks per unit.
std::optional<Indexing> indexColours(const Picture& picture, const ConvertOptions& options, int unitWidth, int unitHeight, int maxBanks,
                                     bool entryZeroShown, ConvertError& error, std::vector<std::string>& notes) {
    const bool banked = unitWidth > 0;
    // Fixed entries or a chosen bank range tie colours to places in the palette. The exact routes
    // number entries from 0 up and know nothing of such places, so they are skipped.
    const bool placed = !options.fixedPalette.empty() || options.banks;
    if (!placed) {
        std::optional<Indexing> plain = banked ? indexBanks(picture, unitsOf(picture, unitWidth, unitHeight), maxBanks, options, error)
                                               : indexWhole(picture, options, error);
        // With --reduce a failed exact try falls through to the reducer. The message left in error
        // does no harm then, because callers read error only when no Indexing comes back.
        if (plain || !options.reduce) {
            error.reducible = !plain;
            return plain;
        }
    }

    ReduceInput input;
    input.width = picture.width;
    input.height = picture.height;
    input.colours.resize(picture.pixels.size());
    input.clear.assign(picture.pixels.size(), 0);
    ReduceSettings settings;
    if (picture.indexed()) {
        settings.entryZero = kivtools::toPaletteEntry(picture.palette.front());
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) input.clear[i] = picture.indices[i] == 0;
    } else {
        const Transparency transparency(picture, options);
        settings.entryZero = kivtools::toPaletteEntry(transparency.colour());
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) input.clear[i] = transparency.clear(i);
    }
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        input.colours[i] = kivtools::toPaletteEntry(picture.pixels[i]);
        // Where entry 0 is displayed like any other entry, a transparent pixel is really a pixel
        // of that colour. It is handed over as an ordinary opaque pixel, so the reducer counts it
        // among the colours to be matched.
        if (entryZeroShown && input.clear[i]) input.colours[i] = settings.entryZero, input.clear[i] = 0;
    }
    settings.lossy = options.reduce;
    settings.dither = options.dither;
    settings.unitWidth = unitWidth;
    settings.unitHeight = unitHeight;
    settings.entryZeroShown = entryZeroShown;
    settings.fixed = options.fixedPalette;
    // Without --banks the range covers the banks allowed for the kind, or all 16 for a single
    // palette, which is 256 entries.
    if (options.banks) settings.firstBank = options.banks->first, settings.lastBank = options.banks->second;
    else settings.lastBank = banked ? maxBanks - 1 : 15;
    // A kind limited to one bank uses only the first of a requested range: banks 3 to 5 become
    // bank 3 alone. This has to follow the lines above, which set both ends.
    if (banked && maxBanks == 1) settings.lastBank = settings.firstBank;

    const std::optional<Reduced> reduced = reduceColours(input, settings);
    if (!reduced) {
        std::ostringstream s;
        s << "does not fit colour for colour into ";
        if (settings.firstBank == settings.lastBank) s << "palette bank " << settings.firstBank;
        else s << "palette banks " << settings.firstBank << " to " << settings.lastBank;
        if (!options.fixedPalette.empty()) s << " beside the fixed entries";
        error.message = s.str();
        error.reducible = true;
        return std::nullopt;
    }
    Indexing out;
    out.pixels = reduced->indices;
    // Drops the bank part of each index to match what indexBanks delivers. appendTile needs values
    // below 16 when it packs two pixels into a byte.
    if (banked)
        for (std::uint8_t& p : out.pixels) p &= 15;
    out.unitBank = reduced->unitBank;
    // The reducer works in 15-bit entries, while Indexing carries 8-bit channels, so the entries
    // are widened to give paletteBlock the same form on each route.
    for (std::uint16_t e : reduced->palette) out.palette.push_back(widenedEntry(e));

    std::ostringstream note;
    if (reduced->exact) {
        note << "colour for colour: " << number(reduced->coloursBefore) << " console colours";
    } else {
        char db[32];
        std::snprintf(db, sizeof db, "%.1f", reduced->psnr);
        note << number(reduced->coloursBefore) << " console colours reduced to " << number(reduced->coloursAfter);
        if (options.dither) note << ", dithered";
        note << ": PSNR " << db << " dB";
    }
    if (banked) note << ", " << reduced->banksUsed << (reduced->banksUsed == 1 ? " bank" : " banks");
    notes.push_back(note.str());
    return out;
}

// The 64 pixel indices of the 8 x 8 tile at (x, y), row by row.
using TilePixels = std::array<std::uint8_t, 64>;

// The whole tile must lie inside the picture, as the index is not checked. width is the picture's
// row length in pixels, not the tile's.
TilePixels tileAt(const Indexing& indexing, int width, int x, int y) {
    TilePixels t{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) t[static_cast<std::size_t>(r * 8 + c)] = indexing.pixels[static_cast<std::size_t>(y + r) * width + x + c];
    return t;
}

// Each flip undoes itself, and so do both together. If the flipped form of a tile equals a stored
// tile, drawing the stored one with the same flips gives the wanted tile back.
TilePixels flipped(const TilePixels& t, bool h, bool v) {
    TilePixels out{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) out[static_cast<std::size_t>(r * 8 + c)] = t[static_cast<std::size_t>((v ? 7 - r : r) * 8 + (h ? 7 - c : c))];
    return out;
}

// Tile graphics: 4 bits per pixel with the left pixel in the low nibble, or a byte per pixel.
void appendTile(std::vector<std::uint8_t>& out, const TilePixels& t, int bitsPerPixel) {
    if (bitsPerPixel == 8) {
        out.insert(out.end(), t.begin(), t.end());
        return;
    }
    // Pixels 3 and 10 become the byte 0xA3. An index above 15 on the left would spill into its
    // right neighbour's bits, so indices must already be reduced to their bank.
    for (std::size_t i = 0; i < 64; i += 2) out.push_back(static_cast<std::uint8_t>(t[i] | (t[i + 1] << 4)));
}

// The iterator pair keeps all 64 bytes, zeros included; building from a C string would stop at the
// first index 0.
std::string tilesKey(const TilePixels& t) { return std::string(t.begin(), t.end()); }

// An empty result means the size is fine, so callers return as soon as they get a value. Neither w
// nor h may be 0, as both are used as divisors.
std::optional<ConvertError> checkMultiple(const Picture& picture, int w, int h, const char* what) {
    if (picture.width % w == 0 && picture.height % h == 0) return std::nullopt;
    std::ostringstream s;
    s << "is " << picture.width << " x " << picture.height << " pixels, not a multiple of the " << w << " x " << h << ' ' << what;
    return ConvertError{s.str()};
}

// Lowest byte first: 0x1234 in 2 bytes is written as 34 12. Bits above the requested size are
// dropped without notice, so the caller must check the range beforehand.
void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Block paletteBlock(const std::vector<Rgb8>& palette) { return {"palette", kivtools::encodePalette(palette)}; }

ConvertResult fail(std::string message) { return {std::nullopt, ConvertError{std::move(message)}}; }

// Backgrounds: tiles (each distinct one once) and a map.
ConvertResult convertBackground(const Picture& picture, const ConvertOptions& options) {
    if (auto e = checkMultiple(picture, 8, 8, "tile")) return {std::nullopt, *e};
    const bool text = options.kind == Kind::TextBackground;
    const bool rotation = options.kind == Kind::RotationBackground;
    const int bpp = rotation ? 8 : options.bitsPerPixel;
    const std::vector<Unit> units = unitsOf(picture, 8, 8);
    ConvertError error;
    std::vector<std::string> notes;
    const std::optional<Indexing> indexing =
        indexColours(picture, options, bpp == 8 ? 0 : 8, 8, text ? kMaxBanks : 1, false, error, notes);
    if (!indexing) return {std::nullopt, error};

    std::unordered_map<std::string, std::uint32_t> known;
    std::vector<std::uint8_t> tiles;
    std::vector<std::uint32_t> entries;
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const TilePixels t = tileAt(*indexing, picture.width, units[k].x, units[k].y);
        std::optional<std::uint32_t> entry;
        if (options.dedupe) {
            const int variants = text && options.flips ? 4 : 1;
            // Bit 0 of f is the horizontal flip and bit 1 the vertical one, so f = 0 tries the
            // tile as it is. A symmetric tile is therefore matched without flip bits.
            for (int f = 0; f < variants && !entry; ++f) {
                const bool h = f & 1, v = f & 2;
                const auto it = known.find(tilesKey(flipped(t, h, v)));
                if (it != known.end()) entry = it->second | (h ? kEntryHFlip : 0u) | (v ? kEntryVFlip : 0u);
            }
        }
        if (!entry) {
            entry = count++;
            // Only the unflipped form is stored, with its bare number. Flip bits are added per map
            // entry and never enter the table.
            if (options.dedupe) known.emplace(tilesKey(t), *entry);
            appendTile(tiles, t, bpp);
        }
        // The bank is added after the search, so one stored tile can serve map entries with
        // different palette banks.
        if (text && bpp == 4) *entry |= static_cast<std::uint32_t>(indexing->unitBank[k]) << kEntryBankShift;
        entries.push_back(*entry);
    }

    // Checked after the loop so that the message can state the full count. A number too large for
    // its field may have run into the flag bits by then, but the entries are discarded here before
    // the map is written.
    const std::size_t limit = text ? kMaxTextTiles : rotation ? kMaxRotationTiles : kMaxDynamicTiles;
    if (count > limit) {
        const char* what = text ? "a text-background map can address"
                         : rotation ? "a rotation-background map can address"
                                    : "a tile set for dynamic tile reloading can hold";
        return fail("has " + number(count) + (options.dedupe ? " distinct" : "") + " tiles, more than the " + number(limit) + ' ' + what);
    }
    const int elementSize = text ? 2 : rotation ? 1 : options.mapElementSize;
    // Numbers start at 0, so 256 tiles end at 255 and still fit a byte. One more would be cut to 0
    // in the map and show the wrong tile.
    if (elementSize == 1 && count > 256)
        return fail("has " + number(count) + " tiles, more than one-byte map elements can number");

    Converted out;
    out.blocks.push_back({"tiles", std::move(tiles)});
    std::vector<std::uint8_t> map;
    for (std::uint32_t e : entries) appendLittleEndian(map, e, elementSize);
    out.blocks.push_back({"map", std::move(map)});
    out.blocks.push_back(paletteBlock(indexing->palette));
    out.notes = std::move(notes);
    // PALETTE_COUNT counts colour entries rather than banks: two 16-colour banks give 32.
    out.counts = {{"TILE_COUNT", count},
                  {"MAP_WIDTH", picture.width / 8},
                  {"MAP_HEIGHT", picture.height / 8},
                  {"MAP_ELEMENT_SIZE", elementSize},
                  {"PALETTE_COUNT", static_cast<long>(indexing->palette.size())}};
    return {std::move(out), {}};
}

// Objects: cells of one object size, each cut into its tiles row by row (the
// one-dimensional layout of object video RAM), one cell after another.
ConvertResult convertObjects(const Picture& picture, const ConvertOptions& options) {
    // Must come before checkMultiple, which divides by the cell size; no accepted size contains a
    // 0.
    if (!isObjectSize(options.cellWidth, options.cellHeight)) {
        return fail(std::to_string(options.cellWidth) + " x " + std::to_string(options.cellHeight) + " is not an object size");
    }
    if (auto e = checkMultiple(picture, options.cellWidth, options.cellHeight, "object cell")) return {std::nullopt, *e};
    const std::vector<Unit> cells = unitsOf(picture, options.cellWidth, options.cellHeight);
    ConvertError error;
    std::vector<std::string> notes;
    const bool banked = options.bitsPerPixel == 4;
    // At 4 bits per pixel the unit is the whole cell, not the tile, because an object is drawn
    // with a single palette bank.
    const std::optional<Indexing> indexing = indexColours(picture, options, banked ? options.cellWidth : 0, options.cellHeight, kMaxBanks,
                                                          false, error, notes);
    if (!indexing) return {std::nullopt, error};

    std::vector<std::uint8_t> tiles, banks;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const Unit& cell = cells[k];
        // A 16 x 16 cell at the origin yields the tiles at (0, 0), (8, 0), (0, 8) and (8, 8).
        // Equal tiles are not merged, so cell k starts at tile k * CELL_TILES.
        for (int y = cell.y; y < cell.y + cell.h; y += 8)
            for (int x = cell.x; x < cell.x + cell.w; x += 8) appendTile(tiles, tileAt(*indexing, picture.width, x, y), options.bitsPerPixel);
        // One byte per cell, in cell order. At 8 bits per pixel unitBank is not read and the banks
        // block is left out.
        if (options.bitsPerPixel == 4) banks.push_back(static_cast<std::uint8_t>(indexing->unitBank[k]));
    }
    Converted out;
    out.notes = std::move(notes);
    out.blocks.push_back({"tiles", std::move(tiles)});
    out.blocks.push_back(paletteBlock(indexing->palette));
    if (!banks.empty()) out.blocks.push_back({"banks", std::move(banks)});
    out.counts = {{"CELL_COUNT", static_cast<long>(cells.size())},
                  {"CELL_WIDTH", options.cellWidth},
                  {"CELL_HEIGHT", options.cellHeight},
                  {"CELL_TILES", options.cellWidth / 8 * (options.cellHeight / 8)},
                  {"PALETTE_COUNT", static_cast<long>(indexing->palette.size())}};
    return {std::move(out), {}};
}

// Modes 3 and 5 store each pixel as a two-byte colour without a palette, so transparency and
// reduction do not apply; mode 4 stores palette indices. A picture smaller than the screen is
// accepted and written at its own size without padding, so the reader needs WIDTH to find the
// rows.
ConvertResult convertBitmap(const Picture& picture, const ConvertOptions& options) {
    const bool small = options.kind == Kind::Bitmap5;
    const int maxW = small ? 160 : 240, maxH = small ? 128 : 160;
    const int mode = options.kind == Kind::Bitmap3 ? 3 : options.kind == Kind::Bitmap4 ? 4 : 5;
    if (picture.width > maxW || picture.height > maxH) {
        std::ostringstream s;
        s << "is " << picture.width << " x " << picture.height << " pixels, larger than the " << maxW << " x " << maxH
          << " screen of mode " << mode;
        return fail(s.str());
    }
    Converted out;
    out.counts = {{"WIDTH", picture.width}, {"HEIGHT", picture.height}};
    if (mode == 4) {
        ConvertError error;
        // Entry 0 is passed as shown, because in mode 4 it appears on screen as the backdrop
        // colour. The unit size of 0 asks for one palette, which leaves the bank limit unused.
        const std::optional<Indexing> indexing = indexColours(picture, options, 0, 0, 0, true, error, out.notes);
        if (!indexing) return {std::nullopt, error};
        out.blocks.push_back({"bitmap", indexing->pixels});
        out.blocks.push_back(paletteBlock(indexing->palette));
        out.counts.push_back({"PALETTE_COUNT", static_cast<long>(indexing->palette.size())});
    } else {
        std::vector<std::uint8_t> bitmap;
        for (const Rgb8& c : picture.pixels) appendLittleEndian(bitmap, kivtools::toPaletteEntry(c), 2);
        out.blocks.push_back({"bitmap", std::move(bitmap)});
    }
    return {std::move(out), {}};
}

}  // namespace

// Width and height are matched as a pair, so 32 x 8 is accepted while 64 x 8 is not, although both
// numbers occur in the table.
bool isObjectSize(int width, int height) {
    static constexpr int kSizes[][2] = {{8, 8},  {16, 16}, {32, 32}, {64, 64}, {16, 8},  {32, 8},
                                        {32, 16}, {64, 32}, {8, 16},  {8, 32},  {16, 32}, {32, 64}};
    for (const auto& s : kSizes)
        if (s[0] == width && s[1] == height) return true;
    return false;
}

ConvertResult convert(const Picture& picture, const ConvertOptions& options) {
    switch (options.kind) {
        case Kind::TextBackground:
        case Kind::DynamicTiles:
        case Kind::RotationBackground:
            return convertBackground(picture, options);
        case Kind::Objects:
            return convertObjects(picture, options);
        case Kind::Bitmap3:
        case Kind::Bitmap4:
        case Kind::Bitmap5:
            return convertBitmap(picture, options);
        case Kind::Palette: {
            ConvertError error;
            Converted out;
            // The picture is indexed in full but only the palette is kept, so no size or tile
            // limit applies.
            const std::optional<Indexing> indexing = indexColours(picture, options, 0, 0, 0, true, error, out.notes);
            if (!indexing) return {std::nullopt, error};
            out.blocks.push_back(paletteBlock(indexing->palette));
            out.counts = {{"PALETTE_COUNT", static_cast<long>(indexing->palette.size())}};
            return {std::move(out), {}};
        }
    }
    // Reached only when kind holds a value outside the cases above, since each case returns.
    return fail("unknown conversion");
}

}  // namespace kivgfx
