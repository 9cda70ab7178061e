/*
 * Reduces a list of 15-bit colours in three steps: count the distinct colours, split them into
 * boxes, then map each input colour to the nearest box mean. The boxes are index ranges over one
 * shared array of entries, so a cut only sorts and divides its own range. The input must not be
 * empty, since a mean divides by the number of pixels.
 */
#include "median_cut.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace kivgfx::bench {
namespace {

// Channel k, from 0 to 2, is five bits wide, so the result is 0 to 31.
int channel(std::uint16_t c, int k) { return (c >> (5 * k)) & 31; }

}  // namespace

std::vector<std::uint16_t> medianCut(const std::vector<std::uint16_t>& colours, std::size_t k) {
    std::map<std::uint16_t, std::uint64_t> histogram;
    for (std::uint16_t c : colours) ++histogram[c];
    struct Entry {
        std::uint16_t colour;
        std::uint64_t count;
    };
    std::vector<Entry> entries;
    for (const auto& [c, n] : histogram) entries.push_back({c, n});
    struct Box {
        std::size_t begin, end;
    };
    std::vector<Box> boxes{{0, entries.size()}};
    auto pixels = [&](const Box& b) {
        std::uint64_t n = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) n += entries[i].count;
        return n;
    };
    while (boxes.size() < k) {
        std::size_t pick = boxes.size();
        std::uint64_t most = 0;
        // A box with a single colour can't be cut and is passed over. Among boxes with equally
        // many pixels the earliest wins.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].end - boxes[i].begin > 1 && pixels(boxes[i]) > most) most = pixels(boxes[i]), pick = i;
        // Every box is down to one colour, so the palette ends up with fewer than k entries.
        if (pick == boxes.size()) break;
        const Box box = boxes[pick];
        // Starting below zero makes the first channel win even at a range of 0; later channels
        // need a strictly larger range.
        int axis = 0, longest = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 31, hi = 0;
            for (std::size_t i = box.begin; i < box.end; ++i) lo = std::min(lo, channel(entries[i].colour, c)), hi = std::max(hi, channel(entries[i].colour, c));
            if (hi - lo > longest) longest = hi - lo, axis = c;
        }
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(box.begin), entries.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [&](const Entry& a, const Entry& b) { return channel(a.colour, axis) < channel(b.colour, axis); });
        // Cuts after the entry where the running count reaches half. Counts of 5, 1 and 4 give a
        // half of 5, so the first entry stands alone. The loop stops before the last entry, which
        // leaves both parts with at least one.
        std::uint64_t half = most / 2, seen = 0;
        std::size_t at = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            seen += entries[i].count;
            at = i + 1;
            if (seen >= half) break;
        }
        boxes[pick] = {box.begin, at};
        boxes.push_back({at, box.end});
    }
    std::vector<std::uint16_t> palette;
    for (const Box& b : boxes) {
        double s[3] = {}, n = 0;
        for (std::size_t i = b.begin; i < b.end; ++i) {
            n += static_cast<double>(entries[i].count);
            for (int c = 0; c < 3; ++c) s[c] += static_cast<double>(entries[i].count) * channel(entries[i].colour, c);
        }
        int v[3];
        // The mean is weighted by pixel count, so frequent colours pull it towards themselves.
        for (int c = 0; c < 3; ++c) v[c] = static_cast<int>(std::lround(s[c] / n));
        palette.push_back(static_cast<std::uint16_t>(v[0] | v[1] << 5 | v[2] << 10));
    }
    // Remembers the answer for each distinct colour, so the palette is searched once per colour
    // and not once per pixel.
    std::map<std::uint16_t, std::uint16_t> nearest;
    std::vector<std::uint16_t> out;
    for (std::uint16_t c : colours) {
        auto it = nearest.find(c);
        if (it == nearest.end()) {
            int best = 1 << 30;
            std::uint16_t chosen = palette.front();
            for (std::uint16_t p : palette) {
                int d = 0;
                for (int k2 = 0; k2 < 3; ++k2) d += (channel(c, k2) - channel(p, k2)) * (channel(c, k2) - channel(p, k2));
                if (d < best) best = d, chosen = p;
            }
            it = nearest.emplace(c, chosen).first;
        }
        out.push_back(it->second);
    }
    return out;
}

}  // namespace kivgfx::bench
