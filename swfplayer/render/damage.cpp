#include "swfplayer/render/damage.h"

#include <algorithm>
#include <unordered_map>

namespace swf {

namespace {

int64_t area(const IntRect& r) { return r.empty() ? 0 : int64_t(r.x1 - r.x0) * (r.y1 - r.y0); }

IntRect unite(const IntRect& a, const IntRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool holds(const IntRect& outer, const IntRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

}  // namespace

void addDamage(std::vector<IntRect>& rects, const IntRect& r, size_t maxRects) {
    if (r.empty()) return;
    for (const IntRect& q : rects)
        if (holds(q, r)) return;
    rects.erase(std::remove_if(rects.begin(), rects.end(), [&](const IntRect& q) { return holds(r, q); }), rects.end());
    rects.push_back(r);
    while (rects.size() > std::max<size_t>(maxRects, 1)) {
        // The pair whose union covers the least area beyond their own.
        size_t bestI = 0, bestJ = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                int64_t waste = area(unite(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (waste < best) {
                    best = waste;
                    bestI = i;
                    bestJ = j;
                }
            }
        IntRect merged = unite(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestI));
        // The union may now hold others: add it as any rectangle.
        addDamage(rects, merged, maxRects);
    }
}

std::vector<IntRect> damageBetween(const std::vector<DamageEntry>& before, const std::vector<DamageEntry>& after,
                                   const IntRect& bounds) {
    std::vector<IntRect> rects;
    auto add = [&](const IntRect& r) { addDamage(rects, r.intersect(bounds)); };
    // Entries by key; a key seen twice (two parts of one object) keeps its order of parts.
    std::unordered_multimap<uint64_t, size_t> old;
    old.reserve(before.size());
    for (size_t i = 0; i < before.size(); ++i) old.emplace(before[i].key, i);
    std::vector<bool> kept(before.size(), false);
    // Entries drawn in both frames unchanged, as their positions in either.
    std::vector<size_t> keptBefore, keptAfter;
    for (size_t i = 0; i < after.size(); ++i) {
        const DamageEntry& e = after[i];
        auto [first, last] = old.equal_range(e.key);
        auto match = last;
        for (auto it = first; it != last; ++it)
            if (!kept[it->second] && (match == last || it->second < match->second)) match = it;
        if (match == last) {
            add(e.box);
            continue;
        }
        const DamageEntry& was = before[match->second];
        kept[match->second] = true;
        if (was.digest != e.digest || !holds(was.box, e.box) || !holds(e.box, was.box)) {
            add(was.box);
            add(e.box);
            continue;
        }
        keptBefore.push_back(match->second);
        keptAfter.push_back(i);
    }
    for (size_t i = 0; i < before.size(); ++i)
        if (!kept[i]) add(before[i].box);
    // The unchanged entries in the order the new frame draws them: where the old frame drew
    // them in another order, everything between the first and last difference is damaged.
    std::vector<size_t> order = keptBefore;
    std::sort(order.begin(), order.end());
    size_t firstDiff = order.size(), lastDiff = 0;
    for (size_t k = 0; k < order.size(); ++k)
        if (order[k] != keptBefore[k]) {
            firstDiff = std::min(firstDiff, k);
            lastDiff = k;
        }
    for (size_t k = firstDiff; k <= lastDiff && k < order.size(); ++k) add(after[keptAfter[k]].box);
    return rects;
}

}  // namespace swf
