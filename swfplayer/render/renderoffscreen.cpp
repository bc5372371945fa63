// The renderer's off-screen path: filtered and cacheAsBitmap objects are drawn alone into
// an image at whole-pixel alignment, filtered, kept in the bitmap cache and composited.
#include "swfplayer/base/limits.h"
#include "swfplayer/base/pixel.h"
#include "swfplayer/render/renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace swf {

namespace {

// A colour transform of a premultiplied pixel; transparent pixels stay so.
uint32_t transformPremultiplied(uint32_t px, const ColorTransform& t) {
    uint32_t a = px >> 24;
    if (a == 0) return 0;
    auto straight = [&](int shift) {
        return static_cast<uint8_t>(std::min<uint32_t>(255, ((px >> shift & 0xFF) * 255 + a / 2) / a));
    };
    return packPremultiplied(t.apply(Rgba{straight(16), straight(8), straight(0), uint8_t(a)}));
}

}  // namespace

bool Renderer::drawOffscreen(const Instance& inst, const Matrix& parent, const ColorTransform& cx) {
    Matrix device = stage_ * place(parent, inst.matrix);
    Bounds b = contentBounds(inst, parent);
    if (b.empty() || !(std::fabs(b.x0) < INT_MAX / 2) || !(std::fabs(b.y0) < INT_MAX / 2))
        return true;  // nothing to draw, or nowhere near the surface
    // The image is snapped as the reference player snaps it: the top-left corner of the
    // object's bounds goes to the nearest pixel corner, the content moving with it. Its
    // look then depends on the matrix without the translation only.
    int cornerX = static_cast<int>(std::floor(b.x0 + 0.5));
    int cornerY = static_cast<int>(std::floor(b.y0 + 0.5));
    double shiftX = cornerX - b.x0, shiftY = cornerY - b.y0;
    double scale = filterScale();
    const FilterList* filters = inst.filters && !inst.filters->empty() ? inst.filters.get() : nullptr;
    int margin = filters ? filterMargin(*filters, scale) : 0;
    // Only what can reach the visible area is drawn: the clip grown by what filters spread.
    IntRect reach{target_.clip.x0 - margin, target_.clip.y0 - margin, target_.clip.x1 + margin,
                  target_.clip.y1 + margin};
    b.x0 += shiftX;
    b.x1 += shiftX;
    b.y0 += shiftY;
    b.y1 += shiftY;
    IntRect area = b.pixels(2 + margin, reach);
    if (area.empty()) return true;
    int w = area.x1 - area.x0, h = area.y1 - area.y0;
    if (w > kMaxSurfaceSide || h > kMaxSurfaceSide || static_cast<size_t>(w) * h > kMaxOffscreenPixels) return false;

    CacheKey key;
    key.content = contentDigest(inst);
    key.a = device.a;
    key.b = device.b;
    key.c = device.c;
    key.d = device.d;
    key.area = IntRect{area.x0 - cornerX, area.y0 - cornerY, area.x1 - cornerX, area.y1 - cornerY};
    if (filters) key.filters = inst.filters;
    key.antialias = antialias_;
    const FilterImage* image = shared_ ? shared_->peek(&inst, key) : cache_.find(&inst, key);
    // Only the rows being drawn are composited: an image none of them shows is not drawn,
    // except while images are prepared for the bands (preparing_ holds their rows).
    IntRect visible = area.intersect(target_.clip).intersect(IntRect{colsX0_, rowsY0_, colsX1_, rowsY1_});
    const bool wanted = preparing_ && !area.intersect(*preparing_).empty();
    if (!image && visible.empty() && !wanted) return true;
    FilterImage drawn;
    if (!image) {
        if (filters) {
            const uint64_t work = static_cast<uint64_t>(w) * h * filterWork(*filters);
            if (work > filterWorkLeft_) return false;  // drawn without its filters
            filterWorkLeft_ -= work;
        }
        drawn.width = w;
        drawn.height = h;
        drawn.pixels.assign(static_cast<size_t>(w) * h, 0u);
        // Draw the object alone, moved by the snap, into the image: its own coordinates
        // start at area's corner.
        Matrix savedStage = stage_;
        Target savedTarget = target_;
        int savedWidth = width_, savedHeight = height_;
        const IntRect savedDrawn{colsX0_, rowsY0_, colsX1_, rowsY1_};
        const std::optional<IntRect> savedPreparing = preparing_;
        preparing_.reset();  // the image is drawn whole
        size_t savedMaskLevel = maskLevel_;
        stage_ = Matrix::translate(shiftX - area.x0, shiftY - area.y0) * stage_;
        width_ = w;
        height_ = h;
        target_ = Target{drawn.pixels.data(), nullptr, w, nullptr, IntRect{0, 0, w, h}};
        compositor_.setTarget(target_);
        // The whole image, whatever part of the target is drawn: it is kept for every part.
        setDrawn(IntRect{0, 0, w, h});
        ++layerLevel_;  // alpha and erase blend modes inside cut into this image
        // The colour transforms apply to the filtered image: a black glow on an object
        // tinted red is red.
        Instance plain = alone(inst);
        plain.cxform = ColorTransform();
        drawInstance(plain, parent, ColorTransform(), false);
        compositor_.flush();
        --layerLevel_;
        maskLevel_ = savedMaskLevel;
        stage_ = savedStage;
        width_ = savedWidth;
        height_ = savedHeight;
        preparing_ = savedPreparing;
        target_ = savedTarget;
        compositor_.setTarget(target_);
        setDrawn(savedDrawn);
        if (filters) applyFilters(*filters, scale, drawn);
        image = shared_ ? nullptr : cache_.store(&inst, key, drawn);
        if (!image) image = &drawn;  // beyond the cache's bound: used this once
    }

    // Source-over onto the target, coloured, through the clip layers in effect.
    ColorTransform colour = cx.then(inst.cxform);
    bool plainColour = colour.isIdentity();
    for (int y = visible.y0; y < visible.y1; ++y) {
        const uint32_t* src = image->pixels.data() + static_cast<size_t>(y - area.y0) * w;
        uint32_t* dst = target_.pixels + static_cast<size_t>(y) * target_.stride;
        const uint8_t* mask = target_.mask ? target_.mask + static_cast<size_t>(y) * target_.stride : nullptr;
        for (int x = visible.x0; x < visible.x1; ++x) {
            uint32_t s = src[x - area.x0];
            if (!plainColour && s) s = transformPremultiplied(s, colour);
            if (mask) s = scalePixel(s, mask[x]);
            if (s) dst[x] = over(s, dst[x]);
        }
    }
    return true;
}

}  // namespace swf
