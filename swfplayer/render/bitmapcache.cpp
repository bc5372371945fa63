/*
 * Keeps one drawn image per instance and decides whether it can be used again. contentDigest
 * reduces the look of an instance's subtree to a hash, and an image is handed out only when the
 * whole key matches. find and store mark an entry as used; endFrame drops the unmarked ones and
 * clears the marks for the next frame. bytes_ follows the pixel memory of all entries and changes
 * only in store and endFrame.
 */
#include "swfplayer/render/bitmapcache.h"

#include "swfplayer/base/limits.h"

#include <cstring>

namespace swf {

namespace {

// FNV-1a over the bytes of plain values.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    template <typename T>
    void add(const T& v) {
        // The bytes are taken as they lie in memory, so a type with padding would bring in bytes
        // of no fixed value.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    }
};

void digestFilter(Digest& d, const Filter& f) {
    d.add(f.kind);
    for (const Rgba& c : f.colors) d.add(c);
    for (uint8_t r : f.ratios) d.add(r);
    for (double v : {f.blurX, f.blurY, f.angle, f.distance, f.strength, f.divisor, f.bias}) d.add(v);
    d.add(f.passes);
    for (bool b : {f.inner, f.knockout, f.compositeSource, f.onTop, f.clamp, f.preserveAlpha}) d.add(b);
    d.add(f.matrixX);
    d.add(f.matrixY);
    d.add(f.defaultColor);
    for (float v : f.matrix) d.add(v);
}

// What scripts set on a clip that changes how its content shows.
void digestView(Digest& d, const Timeline& t) {
    // Presence is added first, so that an unset rectangle differs from one that is set.
    d.add(t.scrollRect.has_value());
    if (t.scrollRect) {
        d.add(t.scrollRect->x0);
        d.add(t.scrollRect->y0);
        d.add(t.scrollRect->x1);
        d.add(t.scrollRect->y1);
    }
    d.add(t.opaqueBackground.has_value());
    if (t.opaqueBackground) d.add(*t.opaqueBackground);
}

// Goes down the tree by recursion. Any new field that changes how a child looks has to be added
// here, or an outdated image would still match.
void digestInstance(Digest& d, const Instance& inst) {
    d.add(inst.character);
    d.add(inst.matrix.a);
    d.add(inst.matrix.b);
    d.add(inst.matrix.c);
    d.add(inst.matrix.d);
    d.add(inst.matrix.tx);
    d.add(inst.matrix.ty);
    d.add(inst.cxform.mult);
    d.add(inst.cxform.add);
    d.add(inst.ratio);
    if (inst.video) d.add(inst.video->version());
    if (inst.textField) d.add(inst.textField->version());
    d.add(inst.clipDepth);
    d.add(inst.blendMode);
    d.add(inst.visible);
    // The filters by their values: a list a script replaces may be made at the address of
    // the one it replaced.
    if (inst.filters)
        for (const Filter& f : *inst.filters) digestFilter(d, f);
    d.add(inst.cacheAsBitmap);
    if (!inst.sprite) return;
    if (inst.sprite->drawing) d.add(inst.sprite->drawing->version());
    digestView(d, *inst.sprite);
    d.add(inst.sprite->displayList.size());
    for (const auto& [depth, child] : inst.sprite->displayList) {
        d.add(depth);
        digestInstance(d, child);
    }
}

}  // namespace

bool CacheKey::operator==(const CacheKey& o) const {
    // The filters are compared as pointers, not by value, so an equal list held elsewhere counts
    // as a change.
    return content == o.content && a == o.a && b == o.b && c == o.c && d == o.d && area.x0 == o.area.x0 &&
           area.y0 == o.area.y0 && area.x1 == o.area.x1 && area.y1 == o.area.y1 && filters == o.filters &&
           antialias == o.antialias;
}

// Walks the root as digestInstance does a child, but leaves out its matrix, colour transform,
// filters, clip depth, blend mode and visibility. State that matters for both must be added in
// both.
uint64_t contentDigest(const Instance& inst) {
    Digest d;
    // The instance's own placement is part of the key apart from its matrix, which the
    // caller splits into the pixel position and the rest.
    d.add(inst.character);
    d.add(inst.ratio);
    if (inst.video) d.add(inst.video->version());
    if (inst.textField) d.add(inst.textField->version());
    if (inst.sprite) {
        if (inst.sprite->drawing) d.add(inst.sprite->drawing->version());
        digestView(d, *inst.sprite);
        d.add(inst.sprite->displayList.size());
        for (const auto& [depth, child] : inst.sprite->displayList) {
            d.add(depth);
            digestInstance(d, child);
        }
    }
    return d.h;
}

const FilterImage* BitmapCache::find(const Instance* inst, const CacheKey& key) {
    auto it = entries_.find(inst);
    // An entry with another key is left in place: store overwrites it, or endFrame drops it if it
    // stays unused.
    if (it == entries_.end() || !(it->second.key == key)) return nullptr;
    it->second.used = true;
    return &it->second.image;
}

const FilterImage* BitmapCache::peek(const Instance* inst, const CacheKey& key) const {
    auto it = entries_.find(inst);
    return it == entries_.end() || !(it->second.key == key) ? nullptr : &it->second.image;
}

// The returned pointer survives the adding of other entries, since the map never moves its
// elements, but not the removal of this one by endFrame.
const FilterImage* BitmapCache::store(const Instance* inst, const CacheKey& key, FilterImage& image) {
    size_t size = image.pixels.size() * sizeof(uint32_t);
    auto it = entries_.find(inst);
    // The old image's bytes are taken off first, as the new one replaces it: with 10 MB held,
    // swapping 4 MB for 6 MB is checked as 12 MB. On refusal the old entry stays.
    size_t replaced = it == entries_.end() ? 0 : it->second.image.pixels.size() * sizeof(uint32_t);
    if (bytes_ - replaced + size > kMaxBitmapCacheBytes) return nullptr;
    Entry& e = entries_[inst];
    e.key = key;
    e.image.width = image.width;
    e.image.height = image.height;
    // The caller's image is left with the entry's former pixels, or none for a new entry.
    e.image.pixels.swap(image.pixels);
    e.used = true;
    bytes_ = bytes_ - replaced + size;
    return &e.image;
}

void BitmapCache::endFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry reached only through peek counts as unused and is dropped here.
        if (!it->second.used) {
            bytes_ -= it->second.image.pixels.size() * sizeof(uint32_t);
            it = entries_.erase(it);
            continue;
        }
        it->second.used = false;
        ++it;
    }
}

}  // namespace swf
