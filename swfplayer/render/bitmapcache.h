// Off-screen images of filtered and cacheAsBitmap objects kept from frame to frame: an
// object that only moves by whole pixels is composited from its image instead of being
// drawn again. Entries not used in a frame are dropped at its end; the bytes of all entries
// are bounded (limits.h), past which objects are simply not kept.
#pragma once

#include "swfplayer/stage/stage.h"
#include "swfplayer/render/filters.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace swf {

// What an object's image depends on besides its whole-pixel position: the object and its
// subtree, the non-translation part of its device matrix, the off-screen rectangle relative
// to its snapped bounds corner, filters and quality. Its colour transform is applied when
// the image is composited, so a change of colour needs no redraw.
struct CacheKey {
    uint64_t content = 0;
    double a = 1, b = 0, c = 0, d = 1;
    IntRect area;  // relative to the snapped corner of the object's device bounds
    // Held, so that a list freed while the entry lives cannot be mistaken for a new one made
    // at its address.
    std::shared_ptr<const FilterList> filters;
    bool antialias = false;

    bool operator==(const CacheKey& o) const;
};

// A digest of everything in an instance's subtree that changes how it looks: characters,
// matrices, colour transforms, ratios (and what a video shows), depths, clip layers, blend
// modes, visibility and filters.
uint64_t contentDigest(const Instance& inst);

class BitmapCache {
public:
    // The image kept for an instance under this key, or null.
    const FilterImage* find(const Instance* inst, const CacheKey& key);
    // The same without marking it used: for the bands of a frame drawn on several threads
    // at once, which only read the cache.
    const FilterImage* peek(const Instance* inst, const CacheKey& key) const;
    // Keeps image (its pixels are taken) for inst when the bound allows and returns the kept
    // copy; null, with image untouched, otherwise.
    const FilterImage* store(const Instance* inst, const CacheKey& key, FilterImage& image);
    // Drops what the frame that ends did not use.
    void endFrame();
    size_t bytes() const { return bytes_; }

private:
    struct Entry {
        CacheKey key;
        FilterImage image;
        bool used = false;
    };
    std::unordered_map<const Instance*, Entry> entries_;
    size_t bytes_ = 0;
};

}  // namespace swf
