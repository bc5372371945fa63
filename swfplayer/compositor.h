// Blending coverage spans into a target: a colour buffer (premultiplied source-over), or an
// 8-bit coverage buffer when a clip layer's shape is drawn. An optional mask (the clip
// layers in effect) scales all coverage.
#pragma once

#include "swfplayer/paint.h"
#include "swfplayer/rasterizer.h"

#include <climits>
#include <vector>

namespace swf {

struct Target {
    uint32_t* pixels = nullptr;    // colour target, or
    uint8_t* coverage = nullptr;   // coverage target (union of what is drawn)
    int stride = 0;                // pixels per row of either, and of mask
    const uint8_t* mask = nullptr; // 0–255 per pixel, or null for none
    IntRect clip;                  // nothing outside is touched
};

class Compositor {
public:
    void setTarget(const Target& t);
    const Target& target() const { return target_; }

    // Blends the spans of row y with paint. With deferPartial, pixels that are only partly
    // covered are collected and blended by flush(), summed with the partial pixels of the
    // other fills of the same shape layer: fills sharing an edge then cover it together
    // instead of letting the background show through a seam.
    void blend(int y, const std::vector<Span>& spans, const Paint& paint, bool deferPartial);
    void flush();

private:
    struct Partial {
        int x;
        uint32_t b, g, r, a;
    };

    void blendPixels(int y, int x, int len, const uint8_t* covers, uint8_t cover,
                     const Paint& paint, bool deferPartial);
    void addPartial(int y, int x, uint32_t premultiplied);

    Target target_;
    std::vector<uint32_t> colors_;
    std::vector<uint8_t> masked_;
    std::vector<std::vector<Partial>> partials_;  // per row relative to clip.y0
    int partialMin_ = INT_MAX, partialMax_ = INT_MIN;  // rows holding partial pixels
};

}  // namespace swf
