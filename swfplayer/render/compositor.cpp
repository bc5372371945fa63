#include "swfplayer/render/compositor.h"

#include "swfplayer/base/pixel.h"

#include <algorithm>

namespace swf {

void Compositor::setTarget(const Target& t) {
    flush();
    target_ = t;
    if (t.pixels && sums_.size() < static_cast<size_t>(t.stride)) sums_.resize(static_cast<size_t>(t.stride));
}

void Compositor::discard() {
    for (int x : touched_) sums_[x] = 0;
    touched_.clear();
}

void Compositor::addPartial(int y, int x, uint32_t px) {
    if (y != partialRow_) {
        flush();
        partialRow_ = y;
    }
    if (sums_[x] == 0) touched_.push_back(x);
    sums_[x] +=
        (px & 0xFF) | uint64_t(px >> 8 & 0xFF) << 16 | uint64_t(px >> 16 & 0xFF) << 32 | uint64_t(px >> 24) << 48;
}

void Compositor::flush() {
    // Nothing pending: there may be no target row to point at (a pass that only prepares).
    if (touched_.empty()) return;
    uint32_t* row = target_.pixels + static_cast<size_t>(partialRow_) * target_.stride;
    for (int x : touched_) {
        uint64_t sum = sums_[x];
        sums_[x] = 0;
        auto lane = [&](int n) { return static_cast<uint32_t>(sum >> (16 * n) & 0xFFFF); };
        uint32_t a = std::min<uint32_t>(lane(3), 255);
        uint32_t src = a << 24 | std::min(lane(2), a) << 16 | std::min(lane(1), a) << 8 | std::min(lane(0), a);
        row[x] = over(src, row[x]);
    }
    touched_.clear();
}

namespace {

// One colour over a run of pixels, covered by `cover` or per pixel by covers.
inline void blendSolid(uint32_t* dst, int len, const uint8_t* covers, uint8_t cover, uint32_t color) {
    if (covers) overCoveredRun(dst, len, color, covers);
    else if (cover == 255 && color >> 24 == 255) std::fill_n(dst, len, color);
    else overRun(dst, len, cover == 255 ? color : scalePixel(color, cover));
}

}  // namespace

void Compositor::blend(int y, const std::vector<Span>& spans, const Paint& paint, bool deferPartial) {
    if (paint.solid && !deferPartial && target_.pixels && !target_.mask) {
        // The common case: plain solid fills, blended without the general path's call and
        // checks per span (most spans are a pixel or two). Locals: the pixels written could
        // otherwise alias them, forcing reloads.
        uint32_t* row = target_.pixels + static_cast<size_t>(y) * target_.stride;
        const uint32_t color = paint.color;
        const int left = std::max(target_.clip.x0, columnsX0_), right = std::min(target_.clip.x1, columnsX1_);
        // Spans run left to right: when the outer ones lie inside the clip, all do.
        const bool inside = !spans.empty() && spans.front().x >= left && spans.back().x + spans.back().len <= right;
        for (const Span& s : spans) {
            int x0 = s.x, x1 = s.x + s.len;
            if (!inside) {
                x0 = std::max(x0, left);
                x1 = std::min(x1, right);
                if (x1 <= x0) continue;
            }
            blendSolid(row + x0, x1 - x0, s.covers ? s.covers + (x0 - s.x) : nullptr, s.cover, color);
        }
        return;
    }
    const int left = std::max(target_.clip.x0, columnsX0_), right = std::min(target_.clip.x1, columnsX1_);
    for (const Span& s : spans) {
        int x0 = std::max(s.x, left), x1 = std::min(s.x + s.len, right);
        if (x1 <= x0) continue;
        const uint8_t* covers = s.covers ? s.covers + (x0 - s.x) : nullptr;
        int len = x1 - x0;
        if (target_.mask) {
            // Fold the mask into per-pixel coverage.
            if (masked_.size() < static_cast<size_t>(len)) masked_.resize(static_cast<size_t>(len));
            const uint8_t* m = target_.mask + static_cast<size_t>(y) * target_.stride + x0;
            for (int i = 0; i < len; ++i) masked_[i] = mul255(covers ? covers[i] : s.cover, m[i]);
            covers = masked_.data();
        }
        blendPixels(y, x0, len, covers, s.cover, paint, deferPartial, std::max(s.x, target_.clip.x0));
    }
}

void Compositor::blendPixels(int y, int x, int len, const uint8_t* covers, uint8_t cover, const Paint& paint,
                             bool deferPartial, int shadeFrom) {
    if (target_.coverage) {
        // Coverage target: union, a + c · (1 − a).
        uint8_t* dst = target_.coverage + static_cast<size_t>(y) * target_.stride + x;
        for (int i = 0; i < len; ++i) {
            uint32_t c = covers ? covers[i] : cover;
            dst[i] = static_cast<uint8_t>(dst[i] + mul255(c, 255 - dst[i]));
        }
        return;
    }
    uint32_t* dst = target_.pixels + static_cast<size_t>(y) * target_.stride + x;
    const uint32_t* colors = nullptr;
    uint32_t color = paint.color;
    if (!paint.solid && paint.opaque && (paint.perPixel || shadeFrom == x) && !covers && cover == 255) {
        paint.shade(x, y, len, dst);  // covered and opaque: the colours are the pixels
        return;
    }
    if (!paint.solid) {
        const int from = paint.perPixel ? x : shadeFrom;
        const size_t needed = static_cast<size_t>(x + len - from);
        if (colors_.size() < needed) colors_.resize(needed);
        paint.shade(from, y, x + len - from, colors_.data());
        colors = colors_.data() + (x - from);
    } else if (!deferPartial || (!covers && cover == 255)) {
        blendSolid(dst, len, covers, cover, color);
        return;
    }
    for (int i = 0; i < len; ++i) {
        uint32_t c = covers ? covers[i] : cover;
        if (c == 0) continue;
        uint32_t src = colors ? colors[i] : color;
        if (c == 255) {
            dst[i] = src >> 24 == 255 ? src : over(src, dst[i]);
        } else if (deferPartial) {
            addPartial(y, x + i, scalePixel(src, c));
        } else {
            dst[i] = over(scalePixel(src, c), dst[i]);
        }
    }
}

}  // namespace swf
