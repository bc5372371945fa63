// What changed between two frames, as a few rectangles of device pixels.
//
// A frame is recorded as the list of what it draws, in drawing order: each entry an item
// whose look depends on nothing outside it (a shape or text under its matrix, colour
// transform and the clip layers in effect; a clip layer; an object drawn through a layer
// or an off-screen image, with its whole subtree), named by where it sits in the display
// lists and described by a digest of everything that decides its pixels, and the pixels
// it may touch. A pixel can change only under an entry that appeared, went, changed or
// moved in the drawing order.
#pragma once

#include "swfplayer/base/geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf {

struct DamageEntry {
    uint64_t key = 0;     // where it sits: the depths leading to it
    uint64_t digest = 0;  // what decides its pixels
    IntRect box;          // the pixels it may touch
    bool operator==(const DamageEntry& o) const { return key == o.key && digest == o.digest; }
};

// The most rectangles a frame's damage is kept in: more are merged, those whose union adds
// the least area first.
constexpr size_t kMaxDamageRects = 8;

// Adds r to rects: absorbed by one that holds it, absorbing those it holds, and merging
// while there are more than maxRects.
void addDamage(std::vector<IntRect>& rects, const IntRect& r, size_t maxRects = kMaxDamageRects);

// The rectangles (within bounds) whose pixels may differ between a frame recorded as
// `before` and one recorded as `after`: the boxes of entries that appeared or went, both
// boxes of entries that changed, and where the order of the entries both frames draw
// changed, the boxes of all entries between the first and the last position that differs.
std::vector<IntRect> damageBetween(const std::vector<DamageEntry>& before, const std::vector<DamageEntry>& after,
                                   const IntRect& bounds);

}  // namespace swf
