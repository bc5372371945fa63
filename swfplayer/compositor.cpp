/*
 * Blends spans of coverage onto premultiplied pixels or, when the target has one, into a coverage
 * buffer. blend clips each span and folds in the mask, then blendPixels picks the cheapest way to
 * write it. With deferPartial, partly covered pixels are parked in lists by row, and flush sums
 * those that share a pixel before blending them, so that shapes meeting there leave no seam.
 * Parked pixels reach the target only at a flush, on top of whatever was blended directly in the
 * meantime.
 */
#include "swfplayer/compositor.h"

#include "swfplayer/pixel.h"

#include <algorithm>
#include <climits>

namespace swf {

void Compositor::setTarget(const Target& t) {
    // Has to come before target_ changes: parked rows are indexed from the old clip's top and
    // belong to the old pixels.
    flush();
    target_ = t;
    size_t rows = static_cast<size_t>(std::max(0, t.clip.y1 - t.clip.y0));
    if (partials_.size() < rows) partials_.resize(rows);
}

void Compositor::addPartial(int y, int x, uint32_t px) {
    partials_[static_cast<size_t>(y - target_.clip.y0)].push_back(
        {x, px & 0xFF, px >> 8 & 0xFF, px >> 16 & 0xFF, px >> 24});
    partialMin_ = std::min(partialMin_, y);
    partialMax_ = std::max(partialMax_, y + 1);
}

void Compositor::flush() {
    for (int y = partialMin_; y < partialMax_; ++y) {
        std::vector<Partial>& row = partials_[static_cast<size_t>(y - target_.clip.y0)];
        if (row.empty()) continue;
        std::sort(row.begin(), row.end(), [](const Partial& a, const Partial& b) { return a.x < b.x; });
        uint32_t* dst = target_.pixels + static_cast<size_t>(y) * target_.stride;
        for (size_t i = 0; i < row.size();) {
            Partial sum = row[i];
            for (++i; i < row.size() && row[i].x == sum.x; ++i) {
                sum.b += row[i].b;
                sum.g += row[i].g;
                sum.r += row[i].r;
                sum.a += row[i].a;
            }
            // Coverages 128 and 127 of an opaque colour add up to 255 and hide the background;
            // blended one after the other they would reach only 191. Capping each colour at alpha
            // keeps the pixel premultiplied, so over() cannot carry into the next channel.
            uint32_t a = std::min<uint32_t>(sum.a, 255);
            uint32_t src = a << 24 | std::min(sum.r, a) << 16 | std::min(sum.g, a) << 8 |
                           std::min(sum.b, a);
            dst[sum.x] = over(src, dst[sum.x]);
        }
        row.clear();
    }
    // An empty range, so that a flush with nothing parked visits no rows.
    partialMin_ = INT_MAX;
    partialMax_ = INT_MIN;
}

// Only x is clipped; y is used as given and must be a row inside the target's clip.
void Compositor::blend(int y, const std::vector<Span>& spans, const Paint& paint,
                       bool deferPartial) {
    for (const Span& s : spans) {
        int x0 = std::max(s.x, target_.clip.x0), x1 = std::min(s.x + s.len, target_.clip.x1);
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
        blendPixels(y, x0, len, covers, s.cover, paint, deferPartial);
    }
}

void Compositor::blendPixels(int y, int x, int len, const uint8_t* covers, uint8_t cover,
                             const Paint& paint, bool deferPartial) {
    if (target_.coverage) {
        // Coverage target: union, a + c · (1 − a).
        uint8_t* dst = target_.coverage + static_cast<size_t>(y) * target_.stride + x;
        for (int i = 0; i < len; ++i) {
            uint32_t c = covers ? covers[i] : cover;
            // Cannot exceed 255, as at most the uncovered rest is added: 128 onto 128 gives 192.
            dst[i] = static_cast<uint8_t>(dst[i] + mul255(c, 255 - dst[i]));
        }
        return;
    }
    uint32_t* dst = target_.pixels + static_cast<size_t>(y) * target_.stride + x;
    const uint32_t* colors = nullptr;
    uint32_t color = paint.color;
    if (!paint.solid) {
        if (colors_.size() < static_cast<size_t>(len)) colors_.resize(static_cast<size_t>(len));
        paint.shade(x, y, len, colors_.data());
        colors = colors_.data();
    } else if (!covers && cover == 255) {
        if (color >> 24 == 255) {
            std::fill_n(dst, len, color);
        } else {
            for (int i = 0; i < len; ++i) dst[i] = over(color, dst[i]);
        }
        return;
    }
    for (int i = 0; i < len; ++i) {
        uint32_t c = covers ? covers[i] : cover;
        if (c == 0) continue;
        uint32_t src = colors ? colors[i] : color;
        if (c == 255) {
            dst[i] = over(src, dst[i]);
        } else if (deferPartial) {
            addPartial(y, x + i, scalePixel(src, c));
        } else {
            dst[i] = over(scalePixel(src, c), dst[i]);
        }
    }
}

}  // namespace swf
