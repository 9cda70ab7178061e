/*
 * Turns a picture of 15-bit colours into palette indices plus a palette, either over one run of
 * entries or in banks of 16 where each unit of the picture draws from a single bank. reduceColours
 * lists the distinct colours with their pixel counts, builds a Group for each bank or for the
 * whole range, and has quantise, pack or cluster fill each group's chosen colours. Only then can
 * pixels be matched, since matching reads the finished palettes through Group::all. Entry numbers
 * come last, in the order the picture shows the colours, followed by the palette itself and the
 * error figure. Throughout, error means squared distance in 5-bit channel steps, weighted by
 * pixels.
 */
#include "reduce.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace kivgfx {
namespace {

using Colour = std::uint16_t;  // a 15-bit entry: red in bits 0-4, green 5-9, blue 10-14
// The size of the tables indexed directly by a colour. A value must have bit 15 masked off before
// it is used as such an index.
constexpr int kColours = 1 << 15;

// k is 0 for red, 1 for green and 2 for blue. Bit 15 falls outside all three fields, so it has no
// influence: 0x7C1F and 0xFC1F both read as 31, 0, 31.
int channel(Colour c, int k) { return (c >> (5 * k)) & 31; }

// Squared distance with the three channels counted alike. The largest possible value is 3 * 31 *
// 31 = 2883, which other code here relies on when it needs a number worse than any real distance.
int distance(Colour a, Colour b) {
    const int dr = channel(a, 0) - channel(b, 0), dg = channel(a, 1) - channel(b, 1), db = channel(a, 2) - channel(b, 2);
    return dr * dr + dg * dg + db * db;
}

// A colour with the number of pixels showing it, so that widely used colours pull harder on the
// palette than rare ones.
struct Weighted {
    Colour colour;
    std::uint64_t weight;
};

// Weight, sums and sums of squares of weighted colours, per channel: enough for
// their mean and for the squared error of replacing them all by that mean.
struct Moments {
    // Total weight, weighted sum and weighted sum of squares. Since these simply add up, two
    // groups can be joined or parted without visiting their colours again.
    double w = 0, s[3] = {}, q[3] = {};
    void add(const Weighted& c) {
        const double weight = static_cast<double>(c.weight);
        w += weight;
        for (int k = 0; k < 3; ++k) {
            const double v = channel(c.colour, k);
            s[k] += weight * v;
            q[k] += weight * v * v;
        }
    }
    // Gives the moments of the colours left once o is taken away. o must have been gathered from a
    // subset of the same colours; boxCut uses this to get the right half of each trial cut from
    // the left half.
    Moments minus(const Moments& o) const {
        Moments m;
        m.w = w - o.w;
        for (int k = 0; k < 3; ++k) m.s[k] = s[k] - o.s[k], m.q[k] = q[k] - o.q[k];
        return m;
    }
    // Squared error of one channel around its exact mean, by the identity sum(w*v*v) -
    // (sum(w*v))^2 / w. For value 10 with weight 1 and 20 with weight 3: w = 4, s = 70, q = 1300,
    // so 1300 - 4900 / 4 = 75, the same as 56.25 + 3 * 6.25 around the mean 17.5. The test on w
    // keeps an empty group from dividing by zero.
    double spread(int k) const { return w > 0 ? q[k] - s[k] * s[k] / w : 0; }
    double error() const { return spread(0) + spread(1) + spread(2); }
    // Needs w above zero, as it divides by it; refine checks this before calling. Rounding to
    // whole 5-bit steps means the colour returned can lie slightly off the mean that error()
    // measures against, for example 18 for a mean of 17.5.
    Colour mean() const {
        int v[3];
        for (int k = 0; k < 3; ++k) v[k] = std::clamp(static_cast<int>(std::lround(s[k] / w)), 0, 31);
        return static_cast<Colour>(v[0] | v[1] << 5 | v[2] << 10);
    }
};

// Cuts the colours into at most k boxes: each time the box of the largest
// error is cut across its most spread channel, where the two halves' errors
// sum least. Returns each box's mean.
std::vector<Colour> boxCut(std::vector<Weighted> colours, std::size_t k, double* errorOut = nullptr) {
    // A half-open range of the colours array with its totals. The ranges never overlap, and a cut
    // sorts only inside its own range, so the positions held by the other boxes stay valid.
    struct Box {
        std::size_t begin, end;
        Moments moments;
    };
    auto momentsOf = [&](std::size_t b, std::size_t e) {
        Moments m;
        for (std::size_t i = b; i < e; ++i) m.add(colours[i]);
        return m;
    };
    std::vector<Box> boxes;
    // errorOut is left unwritten on this path, so a caller that reads it has to give it a starting
    // value, as errorOf does with 0.
    if (colours.empty() || k == 0) return {};
    boxes.push_back({0, colours.size(), momentsOf(0, colours.size())});
    while (boxes.size() < k) {
        // boxes.size() stands for no choice. A box of one colour or of zero error is never picked,
        // so the loop can end with fewer than k boxes when further cuts would gain nothing.
        std::size_t pick = boxes.size();
        double worst = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].end - boxes[i].begin > 1 && boxes[i].moments.error() > worst) worst = boxes[i].moments.error(), pick = i;
        if (pick == boxes.size()) break;
        // A copy, because boxes[pick] is overwritten with the left half before the right half is
        // built from box.end, and push_back may move the vector's storage.
        const Box box = boxes[pick];
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (box.moments.spread(c) > box.moments.spread(axis)) axis = c;
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin), colours.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [&](const Weighted& a, const Weighted& b) {
                      const int ca = channel(a.colour, axis), cb = channel(b.colour, axis);
                      // Ties on the cutting channel are settled by the whole colour value, which
                      // makes the order, and with it the result, independent of how std::sort
                      // treats equal elements.
                      return ca != cb ? ca < cb : a.colour < b.colour;
                  });
        Moments left;
        double best = std::numeric_limits<double>::infinity();
        std::size_t at = 0;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            left.add(colours[i]);
            // A cut may only fall between two different channel values. With values 3, 3, 9 the
            // only place tried is after the second 3, so both halves are non-empty and cover
            // separate ranges of the channel. The position kept is i + 1, which is at least 1,
            // leaving 0 free to mean that no cut was found.
            if (channel(colours[i].colour, axis) == channel(colours[i + 1].colour, axis)) continue;
            const double e = left.error() + box.moments.minus(left).error();
            if (e < best) best = e, at = i + 1;
        }
        if (at == 0) {  // cannot happen with distinct colours; never loop on it
            // Shrinking the range to one element keeps this box from being picked again, while its
            // moments still cover all its colours, so its mean and error stay as they were.
            boxes[pick].end = boxes[pick].begin + 1;
            continue;
        }
        boxes[pick] = {box.begin, at, momentsOf(box.begin, at)};
        boxes.push_back({at, box.end, momentsOf(at, box.end)});
    }
    std::vector<Colour> means;
    double error = 0;
    // The error summed here is measured from the unrounded means. It serves to compare box cuts
    // with one another and is not the figure refine reports, which uses colours rounded to 5 bits.
    for (const Box& b : boxes) means.push_back(b.moments.mean()), error += b.moments.error();
    if (errorOut) *errorOut = error;
    return means;
}

// Ward's agglomeration: starting from every colour alone, the two groups
// whose merging adds the least squared error merge, until k are left. Slower
// than cutting boxes, so only for a few hundred colours, where it finds
// better starting points (a box cut places its cuts one box at a time).
std::vector<Colour> wardMerge(const std::vector<Weighted>& colours, std::size_t k) {
    const std::size_t n = colours.size();
    std::vector<Moments> groups(n);
    for (std::size_t i = 0; i < n; ++i) groups[i].add(colours[i]);
    std::vector<bool> alive(n, true);
    // The squared error added by joining two groups: wa * wb / (wa + wb) times the squared
    // distance of their means. Weights 1 and 3 with means 10 and 20 in one channel give 3 / 4 *
    // 100 = 75, just what Moments::spread finds for the pair when each starts with no error of its
    // own.
    auto cost = [&](std::size_t a, std::size_t b) {
        const Moments& x = groups[a];
        const Moments& y = groups[b];
        double d = 0;
        for (int c = 0; c < 3; ++c) {
            const double diff = x.s[c] / x.w - y.s[c] / y.w;
            d += diff * diff;
        }
        return x.w * y.w / (x.w + y.w) * d;
    };
    // Each group's cheapest partner is remembered, so picking the next merge takes one pass over
    // the groups instead of one over all pairs. The value n means that no partner is known.
    std::vector<std::size_t> partner(n, n);
    std::vector<double> partnerCost(n, std::numeric_limits<double>::infinity());
    auto findPartner = [&](std::size_t i) {
        partner[i] = n;
        partnerCost[i] = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && alive[j]) {
                const double c = cost(i, j);
                if (c < partnerCost[i]) partnerCost[i] = c, partner[i] = j;
            }
    };
    for (std::size_t i = 0; i < n; ++i) findPartner(i);
    for (std::size_t left = n; left > k; --left) {
        std::size_t a = n;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i] && partner[i] < n && (a == n || partnerCost[i] < partnerCost[a])) a = i;
        // No living group has a partner left, which happens once a single group remains.
        if (a == n) break;
        // b is folded into a and dropped. Its slot stays in the arrays, so every later scan has to
        // test alive first.
        const std::size_t b = partner[a];
        const Moments& other = groups[b];
        groups[a].w += other.w;
        for (int c = 0; c < 3; ++c) groups[a].s[c] += other.s[c], groups[a].q[c] += other.q[c];
        alive[b] = false;
        findPartner(a);
        for (std::size_t i = 0; i < n; ++i) {
            if (!alive[i] || i == a) continue;
            // Only a changed and only b vanished. A group that pointed at either must search
            // again, since its remembered cost no longer holds; for any other group the remembered
            // partner is still valid, and the merged group is the one new candidate that could
            // beat it.
            if (partner[i] == a || partner[i] == b) {
                findPartner(i);
            } else {
                const double c = cost(i, a);
                if (c < partnerCost[i]) partnerCost[i] = c, partner[i] = a;
            }
        }
    }
    std::vector<Colour> means;
    for (std::size_t i = 0; i < n; ++i)
        if (alive[i]) means.push_back(groups[i].mean());
    return means;
}

// Lloyd's refinement: every colour goes to its nearest centre, every free
// centre moves to the mean of its colours (rounded to 5 bits), fixed centres
// stay, and a free centre left without colours takes the worst-served colour.
// Returns the free centres of the least error seen.
std::vector<Colour> refine(const std::vector<Weighted>& colours, std::vector<Colour> free, const std::vector<Colour>& fixed, int rounds,
                           double* errorOut = nullptr) {
    // best and bestError always belong together: the free centres that were measured, and the
    // error measured for them. A move that makes things worse, which rounding the means can cause,
    // therefore never reaches the caller.
    std::vector<Colour> best = free;
    double bestError = std::numeric_limits<double>::infinity();
    std::vector<Moments> sums(free.size());
    std::vector<double> served(colours.size());
    for (int round = 0; round < rounds; ++round) {
        std::fill(sums.begin(), sums.end(), Moments{});
        double error = 0;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // The fixed centres are tried first and only a strictly smaller distance replaces the
            // owner, so a tie goes to a fixed colour. owner counts the fixed centres first and
            // then the free ones. If there is no centre at all, nearest keeps the largest int, so
            // the error comes out huge instead of zero.
            int nearest = std::numeric_limits<int>::max();
            std::size_t owner = 0;
            for (std::size_t j = 0; j < fixed.size(); ++j) {
                const int d = distance(colours[i].colour, fixed[j]);
                if (d < nearest) nearest = d, owner = j;
            }
            for (std::size_t j = 0; j < free.size(); ++j) {
                const int d = distance(colours[i].colour, free[j]);
                if (d < nearest) nearest = d, owner = fixed.size() + j;
            }
            served[i] = static_cast<double>(colours[i].weight) * nearest;
            error += served[i];
            // Colours served by a fixed centre are left out of the sums, so the free centres
            // settle on what the fixed ones serve less well.
            if (owner >= fixed.size()) sums[owner - fixed.size()].add(colours[i]);
        }
        // The error just summed is that of the centres before this round's move, so they must be
        // saved before the loop below changes them.
        if (error < bestError) bestError = error, best = free;
        // Besides ending early on a perfect fit, this covers an empty colour list, whose error is
        // 0. The search for the worst-served colour further down can then count on at least one
        // element.
        if (error == 0) break;
        bool moved = false;
        for (std::size_t j = 0; j < free.size(); ++j) {
            Colour next;
            if (sums[j].w > 0) {
                next = sums[j].mean();
            } else {
                const std::size_t worst = static_cast<std::size_t>(std::max_element(served.begin(), served.end()) - served.begin());
                next = colours[worst].colour;
                // Clearing the entry makes a second centre without colours in the same round pick
                // another colour, not this one again.
                served[worst] = 0;
            }
            moved |= next != free[j];
            free[j] = next;
        }
        // With no centre moved, another round would assign the colours the same way and find the
        // same error.
        if (!moved) break;
    }
    if (errorOut) *errorOut = bestError;
    return best;
}

// findPartner looks at every group, so the first pass of wardMerge alone computes about n * n
// costs: some 262,000 at 512 colours. Above this limit quantise relies on the box cut alone.
constexpr std::size_t kWardLimit = 512;

// At most k colours that, with the fixed ones, stand for the weighted colours
// with the least squared error; the colours themselves when they fit.
// `thorough` also tries Ward's merging for a few hundred colours and keeps the better.
std::vector<Colour> quantise(const std::vector<Weighted>& colours, std::size_t k, const std::vector<Colour>& fixed, int rounds,
                             double* errorOut = nullptr, bool thorough = true) {
    // A colour equal to a fixed one is already shown exactly, so it needs no free entry and must
    // not draw centres towards itself.
    std::vector<Weighted> rest;
    for (const Weighted& c : colours)
        if (std::find(fixed.begin(), fixed.end(), c.colour) == fixed.end()) rest.push_back(c);
    std::vector<Colour> chosen;
    if (k == 0) {  // no entry free: the fixed colours serve alone
        // A single round with no free centres is run purely to measure how well the fixed colours
        // do; the returned list is empty and is ignored.
        refine(rest, {}, fixed, 1, errorOut);
        return chosen;
    }
    if (rest.size() <= k) {
        for (const Weighted& c : rest) chosen.push_back(c.colour);
        if (errorOut) *errorOut = 0;
        return chosen;
    }
    double error = 0;
    chosen = refine(rest, boxCut(rest, k), fixed, rounds, &error);
    if (thorough && rest.size() <= kWardLimit) {
        double wardError = 0;
        std::vector<Colour> merged = refine(rest, wardMerge(rest, k), fixed, rounds, &wardError);
        // The box cut's result is kept on a tie. Both errors come from refine over the same
        // colours and the same fixed centres, so they can be compared directly.
        if (wardError < error) chosen = std::move(merged), error = wardError;
    }
    // Dropping duplicates afterwards does not change this error, because the colour remains
    // available from the other copy or from the fixed entries. The list returned may be shorter
    // than k.
    if (errorOut) *errorOut = error;
    // Two centres may have met; a colour stored twice wastes an entry.
    std::vector<Colour> unique;
    for (Colour c : chosen)
        if (std::find(unique.begin(), unique.end(), c) == unique.end() && std::find(fixed.begin(), fixed.end(), c) == fixed.end())
            unique.push_back(c);
    return unique;
}

// The entries one unit may draw from: a bank of 16, or the whole palette.
struct Group {
    // The bank number this group was built for. Both entry lists hold positions in the whole
    // palette, not in the bank, and reduceColours may still move the group to another bank when it
    // numbers the entries.
    int bank = 0;
    std::vector<int> freeEntries;                   // entries the reduction fills
    std::vector<std::pair<int, Colour>> fixedUsable;  // entries fixed by the artist that pixels may show
    std::vector<Colour> fixedColours;
    std::vector<Colour> chosen;  // colours for the free entries
    // Fixed colours come first. The pixel matching takes a later colour only when it is strictly
    // nearer, so on a tie the fixed one is used.
    std::vector<Colour> all() const {
        std::vector<Colour> p = fixedColours;
        p.insert(p.end(), chosen.begin(), chosen.end());
        return p;
    }
};

// Sorts the entries from begin up to but not including end into fixed ones and free ones. In
// banks, entry 0 of each bank belongs to neither list. With 20 fixed colours, bank 1 skips entry
// 16, takes 17 to 19 as fixed and leaves 20 to 31, 12 entries, to be filled. Without units,
// entries 16, 32 and so on are ordinary ones, and entry 0 is offered only when entryZeroUsable
// says so.
Group makeGroup(int bank, int begin, int end, const ReduceSettings& s, bool entryZeroUsable) {
    Group g;
    g.bank = bank;
    for (int e = begin; e < end; ++e) {
        const bool isZero = e % 16 == 0 && s.unitWidth > 0;  // entry 0 of a bank is transparent
        if (e == 0 && !entryZeroUsable) continue;
        if (isZero) continue;
        const bool fixedHere = static_cast<std::size_t>(e) < s.fixed.size();
        const Colour zero = s.fixed.empty() ? s.entryZero : s.fixed[0];
        if (e == 0) {
            g.fixedUsable.push_back({0, zero});
        } else if (fixedHere) {
            g.fixedUsable.push_back({e, static_cast<Colour>(s.fixed[static_cast<std::size_t>(e)] & 0x7FFF)});
        } else {
            g.freeEntries.push_back(e);
        }
    }
    // Kept in step with fixedUsable, as a plain list of colours for the functions that take no
    // entry numbers.
    for (const auto& f : g.fixedUsable) g.fixedColours.push_back(f.second);
    return g;
}

using Histogram = std::vector<std::pair<int, std::uint32_t>>;  // (distinct colour, pixels)

// Colour-for-colour packing of the units' colour sets into the banks' free
// entries: largest sets first, each into the bank it shares most colours with
// (fixed ones count) among those it fits, preferring banks in use, then the
// lowest. Nothing when a set fits nowhere.
std::optional<std::vector<int>> pack(const std::vector<Histogram>& units, std::vector<Group>& groups, const std::vector<Colour>& distinct) {
    const std::size_t d = distinct.size();
    // has marks every colour a bank can show by now, fixedHas only those it owes to fixed entries.
    // The second is needed at the end, because fixed colours use up no free entry and must not
    // appear in chosen.
    std::vector<std::vector<char>> has(groups.size(), std::vector<char>(d, 0));
    std::vector<std::vector<char>> fixedHas(groups.size(), std::vector<char>(d, 0));
    std::vector<std::size_t> left(groups.size());
    std::vector<bool> inUse(groups.size(), false);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        left[g] = groups[g].freeEntries.size();
        for (std::size_t i = 0; i < d; ++i)
            if (std::find(groups[g].fixedColours.begin(), groups[g].fixedColours.end(), distinct[i]) != groups[g].fixedColours.end())
                has[g][i] = fixedHas[g][i] = 1;
    }
    std::vector<std::size_t> order(units.size());
    std::iota(order.begin(), order.end(), 0);
    // Large sets are the hardest to place, so they go while the banks still have room. The stable
    // sort keeps units of equal size in picture order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return units[a].size() > units[b].size(); });
    std::vector<int> assignment(units.size(), -1);
    for (std::size_t u : order) {
        if (units[u].empty()) continue;
        int chosen = -1;
        std::size_t bestShared = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            std::size_t shared = 0;
            for (const auto& [c, n] : units[u]) shared += has[g][static_cast<std::size_t>(c)];
            // Only colours the bank lacks need an entry. A unit of 6 colours sharing 4 with the
            // bank needs 2 more, so it fits with 2 entries left and is passed over with 1.
            if (units[u].size() - shared > left[g]) continue;
            const bool better = chosen < 0 || shared > bestShared ||
                                (shared == bestShared && inUse[g] && !inUse[static_cast<std::size_t>(chosen)]);
            if (better) chosen = static_cast<int>(g), bestShared = shared;
        }
        // The groups have not been touched yet at this point; their chosen colours are written
        // only after every unit has found a place.
        if (chosen < 0) return std::nullopt;
        const auto g = static_cast<std::size_t>(chosen);
        for (const auto& [c, n] : units[u])
            if (!has[g][static_cast<std::size_t>(c)]) has[g][static_cast<std::size_t>(c)] = 1, --left[g];
        inUse[g] = true;
        assignment[u] = chosen;
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].chosen.clear();
        for (std::size_t i = 0; i < d; ++i)
            if (has[g][i] && !fixedHas[g][i]) groups[g].chosen.push_back(distinct[i]);
    }
    return assignment;
}

// Lossy bank assignment. Starts by cutting the units into as many clusters as
// there are banks (each time the cluster whose own 15 colours would serve it
// worst, across the most spread channel of its units' mean colours), then
// alternates: each bank's colours are chosen for the pixels of its units, and
// each unit moves to the bank that serves it best; a bank left empty takes the
// unit served worst. Keeps the assignment of the least error seen.
std::vector<int> cluster(const std::vector<Histogram>& units, std::vector<Group>& groups, const std::vector<Colour>& distinct) {
    const std::size_t d = distinct.size(), g = groups.size();
    // Pixel counts per distinct colour, shared by all calls of pool. It must be all zero between
    // calls: pool resets just the slots it touched, which is far cheaper than clearing the whole
    // table for each of the many clusters tried.
    std::vector<std::uint64_t> scratch(d, 0);
    // Adds up the histograms of several units into one weighted list in which each colour appears
    // once. A zero in scratch marks a colour not met before, which works because every histogram
    // entry counts at least one pixel.
    auto pool = [&](const std::vector<std::size_t>& members) {
        std::vector<Weighted> out;
        std::vector<std::size_t> touched;
        for (std::size_t u : members)
            for (const auto& [c, n] : units[u]) {
                const auto ci = static_cast<std::size_t>(c);
                if (scratch[ci] == 0) touched.push_back(ci);
                scratch[ci] += n;
            }
        for (std::size_t ci : touched) out.push_back({distinct[ci], scratch[ci]}), scratch[ci] = 0;
        return out;
    };
    // The mean colour and the number of shown pixels of each unit, used to cut clusters. Units
    // without shown pixels get weight 0 and are kept out of the clusters, so the divisions by
    // weight further down do not meet them.
    std::vector<std::array<double, 3>> means(units.size());
    std::vector<double> weight(units.size(), 0);
    for (std::size_t u = 0; u < units.size(); ++u) {
        std::array<double, 3> m{};
        for (const auto& [c, n] : units[u]) {
            weight[u] += n;
            for (int k = 0; k < 3; ++k) m[static_cast<std::size_t>(k)] += n * channel(distinct[static_cast<std::size_t>(c)], k);
        }
        for (double& v : m) v = weight[u] > 0 ? v / weight[u] : 0;
        means[u] = m;
    }

    struct Cluster {
        std::vector<std::size_t> members;
        double error;
    };
    // How well a bank of its own would serve a cluster: the error of a box
    // cut, quick enough to be asked thousands of times.
    const std::size_t bankSize = groups.empty() ? 15 : std::max<std::size_t>(1, groups[0].freeEntries.size());
    // Fixed colours are not considered here, and every cluster is measured with the free entry
    // count of the first bank. The result ranks clusters; the true error is worked out in
    // refineFrom.
    auto errorOf = [&](const std::vector<std::size_t>& members) {
        double e = 0;
        boxCut(pool(members), bankSize, &e);
        return e;
    };
    std::vector<std::size_t> all;
    for (std::size_t u = 0; u < units.size(); ++u)
        if (!units[u].empty()) all.push_back(u);
    auto splitInto = [&](std::size_t target) {
        std::vector<Cluster> clusters;
        clusters.push_back({all, errorOf(all)});
        while (clusters.size() < target) {
            std::size_t pick = clusters.size();
            double worst = 0;
            for (std::size_t i = 0; i < clusters.size(); ++i)
                if (clusters[i].members.size() > 1 && clusters[i].error > worst) worst = clusters[i].error, pick = i;
            if (pick == clusters.size()) break;
            // Sorted as a copy, then shared out between the two new clusters that replace the
            // picked one.
            std::vector<std::size_t> members = clusters[pick].members;
            std::array<double, 3> s{}, q{};
            double w = 0;
            for (std::size_t u : members) {
                w += weight[u];
                for (std::size_t k = 0; k < 3; ++k) s[k] += weight[u] * means[u][k], q[k] += weight[u] * means[u][k] * means[u][k];
            }
            std::size_t axis = 0;
            for (std::size_t k = 1; k < 3; ++k)
                if (q[k] - s[k] * s[k] / w > q[axis] - s[axis] * s[axis] / w) axis = k;
            std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) { return means[a][axis] < means[b][axis]; });
            // The cut between units that leaves the two halves' means least spread.
            double lw = 0, ls = 0, lq = 0, best = std::numeric_limits<double>::infinity();
            std::size_t at = 0;
            for (std::size_t i = 0; i + 1 < members.size(); ++i) {
                // The same sweep as in boxCut, but over whole units: the left sums grow by one
                // unit at a time and the right ones follow by subtraction from the cluster's
                // totals.
                const std::size_t u = members[i];
                lw += weight[u], ls += weight[u] * means[u][axis], lq += weight[u] * means[u][axis] * means[u][axis];
                if (means[u][axis] == means[members[i + 1]][axis]) continue;
                const double rw = w - lw, rs = s[axis] - ls, rq = q[axis] - lq;
                const double e = (lq - ls * ls / lw) + (rq - rs * rs / rw);
                if (e < best) best = e, at = i + 1;
            }
            if (at == 0) at = members.size() / 2;  // all alike in the mean: halves still may want other colours
            std::vector<std::size_t> a(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(at));
            std::vector<std::size_t> b(members.begin() + static_cast<std::ptrdiff_t>(at), members.end());
            // Both errors are computed before the member lists are moved into the clusters, as
            // errorOf still needs to read them.
            const double ea = errorOf(a), eb = errorOf(b);
            clusters[pick] = {std::move(a), ea};
            clusters.push_back({std::move(b), eb});
        }
        return clusters;
    };

    // Merging: of finer clusters, the two whose sharing a bank costs least
    // merge, until there is one per bank. Unlike the cut, this sees which
    // units share colours, not only their mean colours.
    auto merge = [&](std::vector<Cluster> clusters) {
        const std::size_t n = clusters.size();
        // Only pairs with a < b are filled in. Each holds the error that sharing one bank would
        // add over keeping the two clusters apart, so clusters with many colours in common come
        // out cheap even when they are large.
        std::vector<std::vector<double>> cost(n, std::vector<double>(n, 0));
        auto joined = [&](std::size_t a, std::size_t b) {
            std::vector<std::size_t> m = clusters[a].members;
            m.insert(m.end(), clusters[b].members.begin(), clusters[b].members.end());
            return m;
        };
        std::vector<bool> alive(n, true);
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b) cost[a][b] = errorOf(joined(a, b)) - clusters[a].error - clusters[b].error;
        for (std::size_t left = n; left > g; --left) {
            std::size_t ba = n, bb = n;
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = a + 1; b < n; ++b)
                    if (alive[a] && alive[b] && (ba == n || cost[a][b] < cost[ba][bb])) ba = a, bb = b;
            if (ba == n) break;
            clusters[ba].members = joined(ba, bb);
            clusters[ba].error = errorOf(clusters[ba].members);
            alive[bb] = false;
            for (std::size_t o = 0; o < n; ++o) {
                if (!alive[o] || o == ba) continue;
                // Only pairs that include the merged cluster have changed. Ordering the two
                // indices keeps the access in the half of the table that is in use.
                const std::size_t a = std::min(o, ba), b = std::max(o, ba);
                cost[a][b] = errorOf(joined(a, b)) - clusters[a].error - clusters[b].error;
            }
        }
        std::vector<Cluster> out;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i]) out.push_back(std::move(clusters[i]));
        return out;
    };

    // These three are shared by both calls of refineFrom, so the second starting point replaces
    // the first one's result only where it reaches a lower error.
    std::vector<int> bestAssignment;
    std::vector<std::vector<Colour>> bestChosen(g);
    double bestError = std::numeric_limits<double>::infinity();
    // Cluster i starts in bank i, so there may be no more clusters than banks. Each round chooses
    // colours for the present assignment, then reassigns the units to those colours.
    auto refineFrom = [&](const std::vector<Cluster>& clusters) {
        std::vector<int> assignment(units.size(), 0);
        for (std::size_t i = 0; i < clusters.size(); ++i)
            for (std::size_t u : clusters[i].members) assignment[u] = static_cast<int>(i);

        // For each bank, the distance from every distinct colour to the closest colour the bank
        // offers. With this table, scoring a unit in a bank takes one lookup per colour of the
        // unit.
        std::vector<std::vector<int>> nearest(g, std::vector<int>(d));
        std::vector<double> unitError(units.size(), 0);
        for (int round = 0; round < 12; ++round) {
            std::vector<std::vector<std::size_t>> members(g);
            for (std::size_t u = 0; u < units.size(); ++u)
                if (!units[u].empty()) members[static_cast<std::size_t>(assignment[u])].push_back(u);
            for (std::size_t k = 0; k < g; ++k) {
                groups[k].chosen = members[k].empty() ? std::vector<Colour>{}
                                                      : quantise(pool(members[k]), groups[k].freeEntries.size(), groups[k].fixedColours, 8,
                                                             nullptr, false);
                const std::vector<Colour> palette = groups[k].all();
                for (std::size_t i = 0; i < d; ++i) {
                    // This works out to 524287, far above 2883, the greatest real distance, so any
                    // bank with a colour is preferred.
                    int n = std::numeric_limits<int>::max() / 4096;  // a bank without colours serves nothing
                    for (Colour c : palette) n = std::min(n, distance(distinct[i], c));
                    nearest[k][i] = n;
                }
            }
            // Every unit to the bank that serves it best (staying where it is on a tie).
            double total = 0;
            bool changed = false;
            for (std::size_t u = 0; u < units.size(); ++u) {
                if (units[u].empty()) continue;
                auto errorIn = [&](std::size_t k) {
                    double e = 0;
                    for (const auto& [c, n] : units[u]) e += static_cast<double>(n) * nearest[k][static_cast<std::size_t>(c)];
                    return e;
                };
                std::size_t best = static_cast<std::size_t>(assignment[u]);
                double bestHere = errorIn(best);
                for (std::size_t k = 0; k < g; ++k) {
                    const double e = errorIn(k);
                    if (e < bestHere) bestHere = e, best = k;
                }
                changed |= static_cast<int>(best) != assignment[u];
                assignment[u] = static_cast<int>(best);
                unitError[u] = bestHere;
                total += bestHere;
            }
            // Saved before the empty banks are given units below. The total belongs to the
            // assignment and the colours as they stand here; the units moved afterwards have not
            // been scored with a palette of their own yet.
            if (total < bestError) {
                bestError = total;
                bestAssignment = assignment;
                for (std::size_t k = 0; k < g; ++k) bestChosen[k] = groups[k].chosen;
            }
            if (total == 0) break;
            // Banks with room but no units take the units served worst.
            std::vector<std::size_t> count(g, 0);
            for (std::size_t u = 0; u < units.size(); ++u)
                if (!units[u].empty()) ++count[static_cast<std::size_t>(assignment[u])];
            for (std::size_t k = 0; k < g; ++k) {
                if (count[k] != 0 || groups[k].freeEntries.empty()) continue;
                // A unit qualifies only if its bank has another unit, so filling one bank never
                // empties a second, and only if it has error to lose. Setting its error to 0 after
                // the move keeps it from being moved again for the next empty bank.
                std::size_t worst = units.size();
                for (std::size_t u = 0; u < units.size(); ++u)
                    if (!units[u].empty() && count[static_cast<std::size_t>(assignment[u])] > 1 && unitError[u] > 0 &&
                        (worst == units.size() || unitError[u] > unitError[worst]))
                        worst = u;
                if (worst == units.size()) break;
                --count[static_cast<std::size_t>(assignment[worst])];
                assignment[worst] = static_cast<int>(k);
                count[k] = 1;
                unitError[worst] = 0;
                changed = true;
            }
            // With every unit staying where it was, the next round would choose the same colours
            // again.
            if (!changed) break;
        }
    };
    // Two starting points are tried. The first cuts straight down to one cluster per bank; the
    // second cuts up to twice as many and merges them back. With 8 banks and 100 units that show
    // something, 16 clusters are made and 120 pairs are compared before the first merge.
    refineFrom(splitInto(g));
    if (g > 1) refineFrom(merge(splitInto(std::min<std::size_t>(2 * g, all.size()))));
    // The banks of the best assignment get their colours chosen with more care.
    std::vector<std::vector<std::size_t>> members(g);
    for (std::size_t u = 0; u < units.size(); ++u)
        if (!units[u].empty()) members[static_cast<std::size_t>(bestAssignment[u])].push_back(u);
    // The groups still hold the colours of the last round tried, which need not be the best one,
    // so every bank is written again. The units keep their banks; only the colours are chosen
    // anew, with more rounds and with Ward's merging allowed.
    for (std::size_t k = 0; k < g; ++k)
        groups[k].chosen = members[k].empty() ? bestChosen[k]
                                              : quantise(pool(members[k]), groups[k].freeEntries.size(), groups[k].fixedColours, 16);
    return bestAssignment;
}

}  // namespace

// Peak signal-to-noise ratio in decibels, with 31 as the peak and each channel counted as one
// sample. See-through pixels are left out. Two shown pixels differing by one step in one channel
// give a mean error of 1 / 6, so 10 * log10(961 * 6), about 37.6. Infinity means no difference,
// which includes a picture with no shown pixel.
double psnr5(const std::vector<std::uint16_t>& original, const std::vector<std::uint16_t>& shown, const std::vector<std::uint8_t>& clear) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (!clear.empty() && clear[i]) continue;
        sum += distance(original[i], shown[i]);
        n += 3;
    }
    if (sum == 0 || n == 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(31.0 * 31.0 / (sum / static_cast<double>(n)));
}

std::optional<Reduced> reduceColours(const ReduceInput& in, const ReduceSettings& s) {
    const std::size_t n = in.colours.size();
    const bool banked = s.unitWidth > 0 && s.unitHeight > 0;
    // An empty clear list means that every pixel is shown.
    auto isClear = [&](std::size_t i) { return !in.clear.empty() && in.clear[i] != 0; };

    // The distinct colours of the shown pixels, in order of first appearance.
    std::vector<int> slotOf(kColours, -1);
    std::vector<Colour> distinct;
    std::vector<std::uint64_t> counts;
    // For each pixel its place in distinct, or -1 when it is see-through. The later passes use
    // this -1 to skip such pixels.
    std::vector<int> pixelSlot(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (isClear(i)) continue;
        const Colour c = in.colours[i] & 0x7FFF;
        if (slotOf[c] < 0) {
            slotOf[c] = static_cast<int>(distinct.size());
            distinct.push_back(c);
            counts.push_back(0);
        }
        ++counts[static_cast<std::size_t>(slotOf[c])];
        pixelSlot[i] = slotOf[c];
    }

    Reduced out;
    out.coloursBefore = distinct.size();
    std::vector<Group> groups;
    const int unitsAcross = banked ? in.width / s.unitWidth : 1;
    const int unitsDown = banked ? in.height / s.unitHeight : 1;
    std::vector<int> unitGroup;
    // Maps a pixel to its unit, counted row by row. In a picture 32 wide with 8 x 8 units, pixel
    // 300 is at x = 12, y = 9, so it lies in unit 1 * 4 + 1 = 5. The picture has to consist of
    // whole units, or pixels past the last whole one would be counted to another unit.
    auto unitOf = [&](std::size_t i) {
        if (!banked) return std::size_t{0};
        const int x = static_cast<int>(i % static_cast<std::size_t>(in.width)), y = static_cast<int>(i / static_cast<std::size_t>(in.width));
        return static_cast<std::size_t>(y / s.unitHeight * unitsAcross + x / s.unitWidth);
    };

    if (!banked) {
        groups.push_back(makeGroup(s.firstBank, s.firstBank * 16, (s.lastBank + 1) * 16, s, s.entryZeroShown));
        std::vector<Weighted> all;
        for (std::size_t i = 0; i < distinct.size(); ++i) all.push_back({distinct[i], counts[i]});
        double error = 0;
        groups[0].chosen = quantise(all, groups[0].freeEntries.size(), groups[0].fixedColours, 12, &error);
        // Any error left means that some colour could not be kept exactly, which is accepted only
        // when loss is allowed.
        if (error > 0 && !s.lossy) return std::nullopt;
        unitGroup.assign(1, 0);
    } else {
        for (int b = s.firstBank; b <= s.lastBank; ++b) groups.push_back(makeGroup(b, b * 16, b * 16 + 16, s, false));
        std::vector<Histogram> units(static_cast<std::size_t>(unitsAcross * unitsDown));
        // Where each colour sits in the histogram of the unit that last showed it.
        std::vector<std::pair<std::size_t, std::size_t>> seen(distinct.size(), {units.size(), 0});
        for (std::size_t u = 0; u < units.size(); ++u) {
            const int x0 = static_cast<int>(u) % unitsAcross * s.unitWidth, y0 = static_cast<int>(u) / unitsAcross * s.unitHeight;
            for (int y = y0; y < y0 + s.unitHeight; ++y)
                for (int x = x0; x < x0 + s.unitWidth; ++x) {
                    const int c = pixelSlot[static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width) + static_cast<std::size_t>(x)];
                    if (c < 0) continue;
                    // Finds the colour's slot without searching the unit's histogram. The starting
                    // value units.size() matches no unit, so the first sighting in each unit adds
                    // a new slot.
                    auto& [unit, at] = seen[static_cast<std::size_t>(c)];
                    if (unit != u) {
                        unit = u;
                        at = units[u].size();
                        units[u].push_back({c, 0});
                    }
                    ++units[u][at].second;
                }
        }
        // The exact packing is tried first even when loss is allowed; clustering runs only if some
        // unit's colours fit nowhere.
        std::optional<std::vector<int>> packed = pack(units, groups, distinct);
        if (!packed && !s.lossy) return std::nullopt;
        unitGroup = packed ? *packed : cluster(units, groups, distinct);
        // Marks units without shown pixels in the same way for both methods: pack already leaves
        // them at -1, while cluster gives them bank 0.
        for (std::size_t u = 0; u < units.size(); ++u)
            if (units[u].empty()) unitGroup[u] = -1;
    }

    // Each shown pixel takes a colour of its unit's bank: the nearest, or with
    // --dither the nearest to its colour plus the error diffused from the
    // pixels before it (Floyd-Steinberg, in alternating directions).
    std::vector<std::vector<Colour>> palettes;
    for (const Group& g : groups) palettes.push_back(g.all());
    std::vector<Colour> shown(n, 0);
    if (!s.dither) {
        // Remembers the answer per bank and distinct colour, with -1 for not asked yet, so each
        // pair is searched once however many pixels show it.
        std::vector<std::vector<int>> nearest(groups.size(), std::vector<int>(distinct.size(), -1));
        for (std::size_t i = 0; i < n; ++i) {
            if (pixelSlot[i] < 0) continue;
            const auto g = static_cast<std::size_t>(unitGroup[unitOf(i)]);
            int& best = nearest[g][static_cast<std::size_t>(pixelSlot[i])];
            if (best < 0) {
                int bestDistance = std::numeric_limits<int>::max();
                for (std::size_t k = 0; k < palettes[g].size(); ++k) {
                    const int dd = distance(in.colours[i] & 0x7FFF, palettes[g][k]);
                    if (dd < bestDistance) bestDistance = dd, best = static_cast<int>(k);
                }
            }
            shown[i] = palettes[g][static_cast<std::size_t>(best)];
        }
    } else {
        const std::size_t w = static_cast<std::size_t>(in.width);
        // Errors carried into the current row and the row below, three channels per pixel. Pixel x
        // is stored at x + 1, and the spare pixel at each end takes what spills over the edge, so
        // the spreading below needs no border tests.
        std::vector<float> now((w + 2) * 3, 0.f), next((w + 2) * 3, 0.f);
        for (int y = 0; y < in.height; ++y) {
            const bool forward = y % 2 == 0;
            for (std::size_t step = 0; step < w; ++step) {
                const std::size_t x = forward ? step : w - 1 - step;
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                // A see-through pixel neither uses nor passes on the error that reached it.
                if (pixelSlot[i] < 0) continue;
                const std::vector<Colour>& palette = palettes[static_cast<std::size_t>(unitGroup[unitOf(i)])];
                // The wanted colour is held within 0 to 31, and the error passed on is measured
                // from that limited value. Otherwise an area beyond what the palette can show
                // would pile up ever more error and smear it over its surroundings.
                float want[3];
                for (int k = 0; k < 3; ++k)
                    want[k] = std::clamp(static_cast<float>(channel(in.colours[i], k)) + now[(x + 1) * 3 + static_cast<std::size_t>(k)], 0.f, 31.f);
                float bestDistance = std::numeric_limits<float>::infinity();
                Colour best = palette.front();
                for (Colour c : palette) {
                    float dd = 0;
                    for (int k = 0; k < 3; ++k) dd += (want[k] - static_cast<float>(channel(c, k))) * (want[k] - static_cast<float>(channel(c, k)));
                    if (dd < bestDistance) bestDistance = dd, best = c;
                }
                shown[i] = best;
                // Offsets in the padded rows for the next pixel in walking order and the previous
                // one. Going right from x = 5 they are 7 and 5, which stand for pixels 6 and 4;
                // going left they swap.
                const std::size_t ahead = forward ? x + 2 : x, behind = forward ? x : x + 2;
                for (std::size_t k = 0; k < 3; ++k) {
                    const float e = want[k] - static_cast<float>(channel(best, static_cast<int>(k)));
                    // The four shares add up to 16 / 16, so the whole error is handed on: an error
                    // of 1.6 becomes 0.7 ahead, then 0.3, 0.5 and 0.1 in the row below.
                    now[ahead * 3 + k] += e * 7 / 16;
                    next[behind * 3 + k] += e * 3 / 16;
                    next[(x + 1) * 3 + k] += e * 5 / 16;
                    next[ahead * 3 + k] += e * 1 / 16;
                }
            }
            std::swap(now, next);
            std::fill(next.begin(), next.end(), 0.f);
        }
    }

    // Banks without fixed entries are alike: those used take the lowest such
    // banks, in the order the picture first uses them.
    std::vector<int> bankOf(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) bankOf[g] = groups[g].bank;
    if (banked) {
        // Take banks 0 to 3 with fixed entries in bank 1 only: the loose banks are 0, 2 and 3. If
        // the picture first uses group 3 and then group 0, they move to banks 0 and 2, while group
        // 1 stays put.
        std::vector<int> looseBanks;
        for (const Group& g : groups)
            if (g.fixedUsable.empty()) looseBanks.push_back(g.bank);
        std::vector<bool> placed(groups.size(), false);
        std::size_t nextLoose = 0;
        for (int g : unitGroup) {
            if (g < 0 || placed[static_cast<std::size_t>(g)]) continue;
            placed[static_cast<std::size_t>(g)] = true;
            if (groups[static_cast<std::size_t>(g)].fixedUsable.empty()) bankOf[static_cast<std::size_t>(g)] = looseBanks[nextLoose++];
        }
    }

    // Entries: fixed colours keep their entries; the others take the free
    // entries of their bank in the order the picture first shows them.
    std::vector<std::unordered_map<Colour, int>> entryOf(groups.size());
    // Counts how many free entries of each group are taken. It cannot run past the list, because
    // chosen holds no more colours than there are free entries and none of them repeats a fixed
    // one.
    std::vector<std::size_t> nextFree(groups.size(), 0);
    std::vector<std::pair<int, Colour>> filled;
    out.indices.assign(n, 0);
    int highest = 0;
    std::vector<bool> seenColour(kColours, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (pixelSlot[i] < 0) continue;
        const auto g = static_cast<std::size_t>(unitGroup[unitOf(i)]);
        auto it = entryOf[g].find(shown[i]);
        if (it == entryOf[g].end()) {
            int entry = -1;
            for (const auto& [e, c] : groups[g].fixedUsable)
                if (c == shown[i]) {
                    entry = e;
                    break;
                }
            if (entry < 0) {
                entry = groups[g].freeEntries[nextFree[g]++];
                // The group's entries were listed for its original bank, so only the position
                // within the bank is kept: entry 49 of a group moved from bank 3 to bank 0 becomes
                // entry 1.
                if (banked) entry = bankOf[g] * 16 + entry % 16;
                filled.push_back({entry, shown[i]});
            } else if (banked) {
                entry = bankOf[g] * 16 + entry % 16;
            }
            it = entryOf[g].emplace(shown[i], entry).first;
        }
        // Indices are stored in 8 bits, so the banks given in the settings have to lie within 0 to
        // 15.
        out.indices[i] = static_cast<std::uint8_t>(it->second);
        highest = std::max(highest, it->second);
        if (!seenColour[shown[i]]) seenColour[shown[i]] = true, ++out.coloursAfter;
    }

    // The palette runs to the last entry (or bank) used or fixed in the range.
    for (std::size_t e = 0; e < s.fixed.size() && e < 256; ++e) {
        const int bank = static_cast<int>(e) / 16;
        if (bank >= s.firstBank && bank <= s.lastBank && (e != 0 || s.entryZeroShown)) highest = std::max(highest, static_cast<int>(e));
    }
    std::size_t length = static_cast<std::size_t>(highest) + 1;
    if (banked) {
        out.unitBank.resize(unitGroup.size());
        // Units that show nothing are reported in the first bank and so count towards banksUsed
        // too. The length is rounded up to whole banks: a last bank of 2 gives 48 entries.
        int lastBank = s.firstBank;
        for (std::size_t u = 0; u < unitGroup.size(); ++u) {
            out.unitBank[u] = unitGroup[u] < 0 ? s.firstBank : bankOf[static_cast<std::size_t>(unitGroup[u])];
            lastBank = std::max(lastBank, out.unitBank[u]);
        }
        lastBank = std::max(lastBank, highest / 16);
        length = static_cast<std::size_t>(lastBank + 1) * 16;
        std::vector<bool> used(16, false);
        for (int b : out.unitBank) used[static_cast<std::size_t>(b)] = true;
        out.banksUsed = static_cast<int>(std::count(used.begin(), used.end(), true));
    }
    out.palette.assign(length, 0);
    const Colour zero = s.fixed.empty() ? s.entryZero : s.fixed[0];
    // The order of these three steps matters, since later ones overwrite earlier ones: first the
    // entry 0 colour, in every bank or just once without banks, then the fixed colours as far as
    // the palette reaches, and last the colours chosen for the picture.
    for (std::size_t e = 0; e < length; e += banked ? 16 : length) out.palette[e] = zero;
    for (std::size_t e = 0; e < length && e < s.fixed.size(); ++e) out.palette[e] = s.fixed[e] & 0x7FFF;
    for (const auto& [e, c] : filled) out.palette[static_cast<std::size_t>(e)] = c;

    std::vector<std::uint16_t> displayed(n, 0);
    // Read back through the finished indices and palette, so the figure reflects what will really
    // be shown, including any slip in numbering the entries.
    for (std::size_t i = 0; i < n; ++i) displayed[i] = pixelSlot[i] < 0 ? in.colours[i] : out.palette[out.indices[i]];
    out.psnr = psnr5(in.colours, displayed, in.clear);
    out.exact = std::isinf(out.psnr);
    return out;
}

}  // namespace kivgfx
