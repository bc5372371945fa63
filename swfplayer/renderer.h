// Draws a stage into a surface: the background everywhere, then the display lists with
// their transforms, colour transforms and clip layers, scaled to "show all".
#pragma once

#include "swfplayer/compositor.h"
#include "swfplayer/displaylist.h"
#include "swfplayer/rasterizer.h"
#include "swfplayer/stroker.h"
#include "swfplayer/surface.h"

#include <memory>
#include <vector>

namespace swf {

enum class Quality : uint8_t {
    kLow,   // no anti-aliasing (pixel centres), bitmaps never smoothed
    kHigh,  // exact-area anti-aliasing, bitmaps smoothed as their fills ask
};

// The stage mapping of "show all": twips → device pixels, uniformly scaled and centred.
Matrix showAllMatrix(const TwipRect& stage, int width, int height);

class Renderer {
public:
    void render(const Stage& stage, Surface& surface, Quality quality);

private:
    void drawTimeline(const Timeline& t, const Matrix& m, const ColorTransform& cx, bool maskMode);
    void drawInstance(const Instance& inst, const Matrix& m, const ColorTransform& cx,
                      bool maskMode);
    void drawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, bool maskMode);
    void fillLayer(const ShapeLayer& layer, FillRule rule, const Matrix& m,
                   const ColorTransform& cx, bool maskMode);
    void strokeLayer(const ShapeLayer& layer, const Matrix& m, const ColorTransform& cx);
    void addEdge(Rasterizer& r, const Edge& e, const Matrix& m);
    std::unique_ptr<Paint> makePaint(const FillStyle& f, const Matrix& m, const ColorTransform& cx);
    double strokeWidth(const LineStyle& l, const Matrix& m) const;
    // Blends every row of raster_ with paint.
    void sweep(FillRule rule, const Paint& paint);
    // Device-space bounds of an instance's fills (what a clip layer covers).
    Bounds fillBounds(const Instance& inst, const Matrix& m) const;
    bool pushMask(const Instance& inst, const Matrix& m, const ColorTransform& cx);

    const Movie* movie_ = nullptr;
    bool antialias_ = true;
    double stageScale_ = 1;  // device pixels per twip of the stage
    Target target_;
    int width_ = 0, height_ = 0;
    Rasterizer raster_;
    std::vector<Rasterizer> layerRasters_;  // one per fill of a layer drawn row by row
    std::vector<std::unique_ptr<Paint>> layerPaints_;
    Compositor compositor_;
    Stroker stroker_;
    std::vector<Point> polyline_;
    std::vector<std::vector<uint8_t>> masks_;  // one coverage buffer per active clip layer
    size_t maskLevel_ = 0;
};

}  // namespace swf
