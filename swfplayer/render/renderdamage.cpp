// The renderer's record of what a frame draws (damage.h): entries in drawing order, with
// the pixels each may touch as the renderer measures them.
#include "swfplayer/render/blend.h"
#include "swfplayer/render/renderer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace swf {

namespace {

// FNV-1a over plain values.
struct Hash {
    uint64_t h;
    explicit Hash(uint64_t seed = 1469598103934665603ull) : h(seed) {}
    template <typename T>
    Hash& add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
        return *this;
    }
    Hash& add(const Matrix& m) { return add(m.a).add(m.b).add(m.c).add(m.d).add(m.tx).add(m.ty); }
    Hash& add(const ColorTransform& cx) { return add(cx.mult).add(cx.add); }
};

// What glyphs placed with m (object twips to device) may cover: text is not cut to the
// bounds its tag declares, nor to its field.
void addGlyphs(Bounds& b, const std::vector<PlacedGlyph>& glyphs, const Matrix& m) {
    for (const PlacedGlyph& g : glyphs)
        if (g.shape) b.add(g.shape->bounds.transformed(m * g.matrix));
}

// True when a fill path of the shape does not close (its edges' ends are not their starts):
// the winding it leaves open fills its rows to the right edge of the clip.
bool leaksRight(const Shape& shape) {
    std::vector<std::pair<int32_t, int32_t>> starts, ends;
    for (const ShapeLayer& layer : shape.layers)
        for (const FillPath& path : layer.fillPaths) {
            starts.clear();
            ends.clear();
            for (const Edge& e : path.edges) {
                starts.emplace_back(e.x0, e.y0);
                ends.emplace_back(e.x1, e.y1);
            }
            std::sort(starts.begin(), starts.end());
            std::sort(ends.begin(), ends.end());
            if (starts != ends) return true;
        }
    return false;
}

}  // namespace

bool Renderer::leaks(const Shape& shape) {
    // Shapes of characters and fonts live as long as the movie: measured once.
    auto [it, added] = leaks_.try_emplace(&shape, false);
    if (added) it->second = leaksRight(shape);
    return it->second;
}

void Renderer::recordTimeline(const Timeline& t, const Matrix& m, const ColorTransform& cx, uint64_t key,
                              uint64_t context, std::vector<DamageEntry>& out, std::vector<ListEnd>* ends) {
    // Mirrors drawTimeline: clip layers apply to the depths up to theirs.
    struct ActiveClip {
        uint16_t clipDepth;
        uint64_t outer;
    };
    std::vector<ActiveClip> clips;
    const IntRect all{0, 0, width_, height_};
    if (t.drawing && !t.drawing->empty()) {
        // What scripts drew, under the children.
        DamageEntry e;
        e.key = Hash(key).add('d').h;
        e.digest = Hash(context).add(t.drawing->version()).add(m).add(cx).h;
        e.box = shapeBounds(*t.drawing->shape(), stage_ * m).pixels(2, all);
        out.push_back(e);
    }
    for (const auto& [depth, inst] : t.displayList) {
        while (!clips.empty() && depth > clips.back().clipDepth) {
            context = clips.back().outer;
            clips.pop_back();
        }
        const uint64_t at = Hash(key).add(depth).h;
        if (inst.clipDepth != 0) {
            if (inst.clipDepth <= depth || (inst.sprite && inst.sprite->displayList.empty())) continue;
            // A clip layer is an entry of its own, and part of what decides every entry it
            // clips: where it goes, what it hid shows.
            DamageEntry e;
            e.key = Hash(at).add('m').h;
            e.digest = Hash(context).add(contentDigest(inst)).add(m).add(cx).h;
            e.box = bounds(inst, m).pixels(2, all);
            out.push_back(e);
            clips.push_back({inst.clipDepth, context});
            context = Hash(e.digest).add(e.box).h;
            if (ends) ends->push_back({depth, out.size(), false});
            continue;
        }
        if (inst.visible) recordInstance(inst, m, cx, at, context, out);
        // What draws the same pixels over whatever is below it, drawn straight: no clip's
        // content (a mask set by script may move), no video, nothing through a layer.
        const bool plain = !inst.sprite && !inst.video && (!inst.filters || inst.filters->empty()) &&
                           !needsLayer(inst.blendMode) && !inst.cacheAsBitmap;
        if (ends) ends->push_back({depth, out.size(), plain || !inst.visible});
    }
}

void Renderer::recordInstance(const Instance& inst, const Matrix& parent, const ColorTransform& parentCx, uint64_t key,
                              uint64_t context, std::vector<DamageEntry>& out) {
    if (!inst.character) return;
    const IntRect all{0, 0, width_, height_};
    const bool filtered = inst.filters && !inst.filters->empty();
    const bool framed = inst.sprite && (inst.sprite->scrollRect || inst.sprite->opaqueBackground);
    if (needsLayer(inst.blendMode) || filtered || inst.cacheAsBitmap || framed) {
        // Drawn as a whole through a layer, an image or its scroll rectangle: one entry for
        // the subtree, over what its filters spread (alpha blending acts on the whole layer
        // below it).
        DamageEntry e;
        e.key = key;
        e.digest = Hash(context).add(contentDigest(inst)).add(parent).add(parentCx).h;
        e.box = inst.blendMode == kBlendAlpha ? all : bounds(inst, parent).pixels(2, all);
        out.push_back(e);
        return;
    }
    const Matrix m = place(parent, inst.matrix);
    const ColorTransform cx = parentCx.then(inst.cxform);
    if (inst.sprite) {
        recordTimeline(*inst.sprite, m, cx, key, context, out);
        return;
    }
    Hash digest(context);
    digest.add(inst.character).add(m).add(cx).add(inst.ratio).add(inst.morph.get());
    if (inst.textField) digest.add(inst.textField.get()).add(inst.textField->version());
    DamageEntry e;
    e.key = key;
    e.digest = digest.h;
    Bounds b = contentBounds(inst, parent);
    bool leaking = false;
    if (inst.character->kind == CharacterKind::kShape) {
        leaking = leaks(static_cast<const ShapeCharacter*>(inst.character)->shape);
    } else if (inst.morph) {
        leaking = leaksRight(*inst.morph);  // made again as its ratio changes: not kept
    } else if (inst.character->kind == CharacterKind::kText) {
        const auto& glyphs = static_cast<const TextCharacter*>(inst.character)->text.glyphs;
        addGlyphs(b, glyphs, stage_ * m);
        for (const PlacedGlyph& g : glyphs) leaking |= g.shape && leaks(*g.shape);
    }
    e.box = b.pixels(2, all);
    if (leaking && !e.box.empty()) e.box.x1 = width_;
    out.push_back(e);
}

}  // namespace swf
