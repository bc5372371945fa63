// Blending coverage spans into a target: a colour buffer (premultiplied source-over), or an
// 8-bit coverage buffer when a clip layer's shape is drawn. An optional mask (the clip
// layers in effect) scales all coverage.
#pragma once

#include "swfplayer/render/paint.h"
#include "swfplayer/render/rasterizer.h"

#include <climits>
#include <vector>

namespace swf {

struct Target {
    uint32_t* pixels = nullptr;     // colour target, or
    uint8_t* coverage = nullptr;    // coverage target (union of what is drawn)
    int stride = 0;                 // pixels per row of either, and of mask
    const uint8_t* mask = nullptr;  // 0–255 per pixel, or null for none
    IntRect clip;                   // nothing outside is touched
};

class Compositor {
public:
    void setTarget(const Target& t);
    // Drops the partial pixels collected and not blended (a draw that ended by an
    // exception leaves them, for a target that may be gone).
    void discard();
    const Target& target() const { return target_; }
    // Writes columns [x0, x1) of the clip only (all by default). Spans are read from the
    // clip's left edge as ever, so a pixel gets what it gets when all columns are written.
    void setColumns(int x0, int x1) {
        flush();
        columnsX0_ = x0;
        columnsX1_ = x1;
    }

    // Blends the spans of row y with paint. With deferPartial, pixels that are only partly
    // covered are collected and blended by flush(), summed with the partial pixels that the
    // other fills of the same shape layer give that row: fills sharing an edge then cover
    // it together instead of letting the background show through a seam.
    void blend(int y, const std::vector<Span>& spans, const Paint& paint, bool deferPartial);
    // Blends the collected partial pixels (of one row).
    void flush();

private:
    // Pixels [x, x + len) of row y; a paint that steps along its span is shaded from
    // shadeFrom (at or before x), where the span starts within the clip.
    void blendPixels(int y, int x, int len, const uint8_t* covers, uint8_t cover, const Paint& paint, bool deferPartial,
                     int shadeFrom);
    void addPartial(int y, int x, uint32_t premultiplied);

    Target target_;
    std::vector<uint32_t> colors_;
    std::vector<uint8_t> masked_;
    // Sums of the deferred partial pixels of row partialRow_, 16 bits per channel (B, G, R,
    // A from the low end), and the columns in use.
    std::vector<uint64_t> sums_;
    std::vector<int> touched_;
    int partialRow_ = 0;
    int columnsX0_ = INT_MIN, columnsX1_ = INT_MAX;
};

}  // namespace swf
