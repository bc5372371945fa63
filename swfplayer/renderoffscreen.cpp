// The renderer's off-screen path: filtered and cacheAsBitmap objects are drawn alone into
// an image at whole-pixel alignment, filtered, kept in the bitmap cache and composited.
#include "swfplayer/limits.h"
#include "swfplayer/pixel.h"
#include "swfplayer/renderer.h"

#include <climits>
#include <cmath>

namespace swf {

bool Renderer::drawOffscreen(const Instance& inst, const Matrix& parent, const ColorTransform& cx) {
    Matrix m = place(parent, inst.matrix);
    Matrix device = stage_ * m;
    if (!std::isfinite(device.tx) || !std::isfinite(device.ty) ||
        std::fabs(device.tx) > INT_MAX / 2 || std::fabs(device.ty) > INT_MAX / 2)
        return true;  // nowhere near the surface
    // Cached images are placed at whole pixels, as the reference player snaps them.
    int originX = static_cast<int>(std::lround(device.tx));
    int originY = static_cast<int>(std::lround(device.ty));
    double scale = std::sqrt(std::fabs(stage_.determinant())) * 20;  // device px per stage px
    const FilterList* filters = inst.filters && !inst.filters->empty() ? inst.filters.get() : nullptr;
    int margin = filters ? filterMargin(*filters, scale) : 0;
    // Only what can reach the visible area is drawn: the clip grown by what filters spread.
    IntRect reach{target_.clip.x0 - margin, target_.clip.y0 - margin, target_.clip.x1 + margin,
                  target_.clip.y1 + margin};
    Bounds b = bounds(inst, parent);
    b.x0 += originX - device.tx;
    b.x1 += originX - device.tx;
    b.y0 += originY - device.ty;
    b.y1 += originY - device.ty;
    IntRect area = b.pixels(2 + margin, reach);
    if (area.empty()) return true;
    int w = area.x1 - area.x0, h = area.y1 - area.y0;
    if (w > kMaxSurfaceSide || h > kMaxSurfaceSide ||
        static_cast<size_t>(w) * h > kMaxOffscreenPixels)
        return false;

    CacheKey key;
    key.content = contentDigest(inst);
    key.cxform = cx.then(inst.cxform);
    key.a = device.a;
    key.b = device.b;
    key.c = device.c;
    key.d = device.d;
    key.area = IntRect{area.x0 - originX, area.y0 - originY, area.x1 - originX, area.y1 - originY};
    key.filters = filters;
    key.antialias = antialias_;
    const FilterImage* image = cache_.find(&inst, key);
    FilterImage drawn;
    if (!image) {
        drawn.width = w;
        drawn.height = h;
        drawn.pixels.assign(static_cast<size_t>(w) * h, 0u);
        // Draw the object alone, at the snapped position, into the image: its own
        // coordinates start at area's corner.
        Matrix savedStage = stage_;
        Target savedTarget = target_;
        int savedWidth = width_, savedHeight = height_;
        size_t savedMaskLevel = maskLevel_;
        stage_ = Matrix::translate(originX - device.tx - area.x0, originY - device.ty - area.y0) *
                 stage_;
        width_ = w;
        height_ = h;
        target_ = Target{drawn.pixels.data(), nullptr, w, nullptr, IntRect{0, 0, w, h}};
        compositor_.setTarget(target_);
        ++layerLevel_;  // alpha and erase blend modes inside cut into this image
        drawInstance(alone(inst), parent, cx, false);
        compositor_.flush();
        --layerLevel_;
        maskLevel_ = savedMaskLevel;
        stage_ = savedStage;
        width_ = savedWidth;
        height_ = savedHeight;
        target_ = savedTarget;
        compositor_.setTarget(target_);
        if (filters) applyFilters(*filters, scale, drawn);
        image = cache_.store(&inst, key, drawn);
        if (!image) image = &drawn;  // beyond the cache's bound: used this once
    }

    // Source-over onto the target, through the clip layers in effect.
    IntRect visible = area.intersect(target_.clip);
    for (int y = visible.y0; y < visible.y1; ++y) {
        const uint32_t* src = image->pixels.data() + static_cast<size_t>(y - area.y0) * w;
        uint32_t* dst = target_.pixels + static_cast<size_t>(y) * target_.stride;
        const uint8_t* mask =
            target_.mask ? target_.mask + static_cast<size_t>(y) * target_.stride : nullptr;
        for (int x = visible.x0; x < visible.x1; ++x) {
            uint32_t s = src[x - area.x0];
            if (mask) s = scalePixel(s, mask[x]);
            if (s) dst[x] = over(s, dst[x]);
        }
    }
    return true;
}

}  // namespace swf
