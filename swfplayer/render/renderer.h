// Draws a stage into a surface: the background everywhere, then the display lists with
// their transforms, colour transforms and clip layers, scaled to "show all".
#pragma once

#include "swfplayer/render/bandpool.h"
#include "swfplayer/render/bitmapcache.h"
#include "swfplayer/render/compositor.h"
#include "swfplayer/render/damage.h"
#include "swfplayer/stage/stage.h"
#include "swfplayer/text/fontsource.h"
#include "swfplayer/render/arearasterizer.h"
#include "swfplayer/render/samplerasterizer.h"
#include "swfplayer/render/stroker.h"
#include "swfplayer/render/surface.h"

#include <climits>
#include <deque>
#include <functional>
#include <unordered_map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace swf {

// One anti-aliasing model per quality, which every fill, stroke, mask and blend follows:
//
// Low: a pixel belongs to a path when its centre does (the fill rule applied to the winding
// there); coverage is all or nothing. Curves are cut into chords of even deviation.
// Gradient ramps are read filtered between their 256 entries.
//
// High: a pixel is covered by the exact area of it inside the path, except clip layers and
// what they clip, which are covered by the share of 16 samples inside (a stencil's edges).
// Curves are cut into equal steps. Gradient ramps are read at the entry at or before the
// position.
//
// Both: bitmaps are smoothed as their fills ask (SWF 8 on); a curve is cut from the same end whichever way its path
// runs, so that the fills on its two sides get the same chords; the fills of one shape layer are blended row by row
// with their partly covered pixels summed first, so fills sharing an edge cover its pixels together with no seam.
// Colour transforms act on the paint before coverage. A layer too large for the cell allowance is drawn in bands of
// rows, never cut.
enum class Quality : uint8_t {
    kLow,
    kHigh,
};

// How the stage is fitted to a surface, the four modes a movie's host may ask for: the whole
// stage scaled uniformly and centred, with bars beside it (show all, the default); stretched
// over the surface (exact fit); scaled uniformly to cover the surface and centred, its edges
// cut off (no border); one stage pixel to one device pixel, centred (no scale).
enum class ScaleMode : uint8_t { kShowAll, kExactFit, kNoBorder, kNoScale };

struct StageFit {
    ScaleMode mode = ScaleMode::kShowAll;
    // The colour of the bars, the parts of the surface outside the stage, painted over
    // whatever reaches beyond the stage. Without one the movie's background fills them and
    // objects beyond the stage show there.
    std::optional<Rgba> bars;
    bool operator==(const StageFit& o) const { return mode == o.mode && bars == o.bars; }
    bool operator!=(const StageFit& o) const { return !(*this == o); }
};

// The stage mapping of a scale mode: twips → device pixels of a width × height surface.
Matrix stageMatrix(const TwipRect& stage, int width, int height, ScaleMode mode);
// The pixels of a width × height surface whose centres the stage covers under toDevice.
IntRect stageArea(const TwipRect& stage, const Matrix& toDevice, int width, int height);
// The matrix of an object placed with `local` inside `parent` (both in stage twips).
Matrix place(const Matrix& parent, const Matrix& local);

class Renderer {
public:
    // Draws the whole frame.
    void render(const Stage& stage, Surface& surface, Quality quality);
    // Draws what changed since the last render into surface, which must hold that render's
    // picture: every pixel ends as render() would draw it. Anything else (another surface,
    // size, quality, background or fit, new device fonts) draws the whole frame.
    void renderChanges(const Stage& stage, Surface& surface, Quality quality);
    // The rectangles the last render changed (all of the surface after a whole frame; none
    // when nothing changed), at most kMaxDamageRects.
    const std::vector<IntRect>& damage() const { return damage_; }
    // Draws large areas in horizontal bands on up to `threads` threads (the caller's one of
    // them), each band with scan converters and buffers of its own, to the same pixels as
    // one thread; 1 (the default) draws on the caller's thread only.
    void setThreads(int threads);
    int threads() const { return pool_ ? pool_->threads() : 1; }
    // Draws a clip's content (not its own transform) or a bitmap over a bitmap's pixels
    // (BitmapData.draw).
    void renderInto(const Stage& stage, const BitmapDraw& what, Bitmap& into, Quality quality);
    // A field of the movie laid out in the fonts this renderer draws it with.
    const TextLayout& layoutText(const Movie& movie, TextField& field);
    // How the stage is placed on the surfaces drawn from now on (show all by default).
    void setFit(const StageFit& fit) { fit_ = fit; }
    const StageFit& fit() const { return fit_; }
    // Where text fields without embedded fonts get their glyphs; without a source they
    // show no text.
    void setDeviceFonts(std::shared_ptr<FontSource> source) {
        deviceFonts_ = DeviceFonts(std::move(source));
        drawn_ = {};
    }

private:
    // Sets up a frame of surface; false when there is nothing to draw but the background.
    bool begin(const Stage& stage, Surface& surface, Quality quality);
    // Draws the pixels of area, background included.
    void drawArea(const Stage& stage, Surface& surface, const IntRect& area);
    // Draws the areas (apart from one another), in bands of rows on the pool's threads
    // when they are large: first the off-screen images they show and the text layouts are
    // made here, so that the bands only read what they share.
    void drawBands(const Stage& stage, Surface& surface, Quality quality, const std::vector<IntRect>& areas);
    // Sets the area drawn within the current target (see rowsY0_).
    void setDrawn(const IntRect& area);
    // What the frame draws, as damage.h describes (renderdamage.cpp). key names the
    // position in the display lists, context the clip layers in effect.
    // ends, when given, receives for each entry of t's display list how far out reached
    // after it, and whether it can lie in the still bottom (see Under).
    struct ListEnd {
        int32_t depth;
        size_t end;
        bool plain;
    };
    void recordTimeline(const Timeline& t, const Matrix& m, const ColorTransform& cx, uint64_t key, uint64_t context,
                        std::vector<DamageEntry>& out, std::vector<ListEnd>* ends = nullptr);
    // Chooses the still bottom for a frame of `record` whose damaged areas are `areas` (see
    // Under), making it when it pays; sets what drawArea and drawTimeline skip or keep to.
    void chooseUnder(const Stage& stage, Surface& surface, Quality quality, const std::vector<DamageEntry>& record,
                     const std::vector<ListEnd>& ends, const std::vector<IntRect>& areas);
    // The main timeline's entries drawn: those above fromDepth, up to toDepth; the area's
    // pixels start from under where given (else the background). On this renderer and its
    // bands'.
    void setRootRange(const Surface* under, int32_t fromDepth, int32_t toDepth);
    void recordInstance(const Instance& inst, const Matrix& m, const ColorTransform& cx, uint64_t key, uint64_t context,
                        std::vector<DamageEntry>& out);
    // Whether a shape of the movie has a fill path that does not close, kept per shape.
    bool leaks(const Shape& shape);

    // Matrices passed down map object twips to stage twips; drawShape adds stage_.
    void drawTimeline(const Timeline& t, const Matrix& m, const ColorTransform& cx, bool maskMode);
    void drawInstance(const Instance& inst, const Matrix& m, const ColorTransform& cx, bool maskMode);
    void drawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, bool maskMode);
    // The same with the shape-to-device matrix given.
    void drawDeviceShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, bool maskMode);
    // Glyphs placed in the object's twips, each a white shape painted in its colour.
    void drawGlyphs(const std::vector<PlacedGlyph>& glyphs, const Matrix& m, const ColorTransform& cx, bool maskMode);
    void drawTextField(TextField& field, const Matrix& m, const ColorTransform& cx, bool maskMode);
    const TextLayout& layout(TextField& field);
    // A field's border and background, snapped to device pixels where its matrix allows.
    void drawFieldFrame(const TwipRect& box, const EditTextDef& def, const Matrix& m, const ColorTransform& cx,
                        bool maskMode);
    void fillLayer(const ShapeLayer& layer, FillRule rule, const Matrix& m, const ColorTransform& cx, bool maskMode);
    // Scan converts the fill paths [begin, end) of a layer within `rows` and blends them
    // with layerPaints_, several row by row together (see Compositor::blend). When their
    // cells exceed kMaxRasterCells the rows are halved and each half drawn on its own.
    void fillRows(const ShapeLayer& layer, size_t begin, size_t end, FillRule rule, const Matrix& m, bool maskMode,
                  const IntRect& rows, int splits);
    void strokeLayer(const ShapeLayer& layer, const Matrix& m, const ColorTransform& cx);
    void addEdge(Rasterizer& r, const Edge& e, const Matrix& m);
    std::unique_ptr<Paint> makePaint(const FillStyle& f, const Matrix& m, const ColorTransform& cx);
    // Stroke width in shape twips for a shape drawn with m (shape twips → device).
    double strokeWidth(const LineStyle& l, const Matrix& m) const;
    // The scan converter for the next path, emptied, producing pixels of `clip` only: high
    // quality covers by exact area, except clip layers and what they clip, which are
    // sampled 16 times per pixel as a stencil is (the reference images show their edges
    // so); low quality samples pixel centres. area and sampled are the two to choose from.
    Rasterizer& startPath(AreaRasterizer& area, SampleRasterizer& sampled, bool maskMode, const IntRect& clip,
                          size_t maxCells = kMaxRasterCells);
    // Blends every row of r with paint.
    void sweep(Rasterizer& r, FillRule rule, const Paint& paint);
    // The same object without blend mode, filters or caching, to draw it alone.
    static Instance alone(const Instance& inst);
    // Draws an object with a blend mode: alone into a layer, then blended.
    void drawLayered(const Instance& inst, const Matrix& parent, const ColorTransform& cx);
    // Draws a filtered or cached object through an off-screen image snapped to whole
    // pixels (renderoffscreen.cpp); false when the image would be too large (the caller
    // then draws the object directly).
    bool drawOffscreen(const Instance& inst, const Matrix& parent, const ColorTransform& cx);
    // Device-space bounds of what an instance draws (strokes by their declared widths),
    // with what its filters spread; contentBounds without its own filters.
    Bounds bounds(const Instance& inst, const Matrix& m);
    Bounds contentBounds(const Instance& inst, const Matrix& m);
    // A shape's device bounds under m (shape twips → device), its strokes as drawn.
    Bounds shapeBounds(const Shape& s, const Matrix& m) const;
    // Device pixels per stage pixel, the scale filter sizes follow.
    double filterScale() const;
    // Draws a clip that setMask gave a mask through that mask; false when it has none.
    bool drawMasked(const Instance& inst, const Matrix& m, const ColorTransform& cx);
    bool pushMask(const Instance& inst, const Matrix& m, const ColorTransform& cx);
    // Makes what draw() draws inside the device box b the mask of what follows, until the
    // target saved before is put back.
    void pushMaskOf(const Bounds& b, const std::function<void()>& draw);
    void popMask(const Target& saved);
    // A sprite's content, through its scroll rectangle and over its opaque background when
    // scripts gave it those.
    void drawSprite(const Timeline& t, const Matrix& m, const ColorTransform& cx, bool maskMode);
    // Measured against the reference images: aliased ones match even-deviation chords (the
    // pixels along curves), anti-aliased ones equal steps slightly better.
    CurveSteps curveSteps() const { return antialias_ ? CurveSteps::kEqual : CurveSteps::kEvenDeviation; }

    const Movie* movie_ = nullptr;
    DeviceFonts deviceFonts_{nullptr};
    bool antialias_ = true;
    uint64_t filterWorkLeft_ = kMaxFilterWorkPerFrame;  // of this frame's bound (limits.h)
    Matrix stage_;  // stage twips → device pixels; object matrices stay in twips until drawn
    StageFit fit_;
    IntRect stageArea_;                 // of the current surface, under stage_
    double flatness_ = kCurveFlatness;  // of the curves being drawn, in device pixels
    Target target_;
    int width_ = 0, height_ = 0;
    // The area being drawn, of the current target: every scan converter produces its rows
    // only (from the edges as they are), the compositor writes its columns only (reading
    // spans from the clip's edge), and whatever is cleared or blended is cut to it. Each
    // pixel inside comes out as a whole frame draws it.
    int rowsY0_ = 0, rowsY1_ = 0, colsX0_ = 0, colsX1_ = 0;
    // The last frame drawn, for renderChanges.
    struct Drawn {
        const Surface* surface = nullptr;
        int width = 0, height = 0;
        Quality quality = Quality::kHigh;
        StageFit fit;
        uint32_t background = 0;
        uint64_t changes = 0;
        std::vector<DamageEntry> record;
    };
    Drawn drawn_;
    std::vector<IntRect> damage_;
    // The still bottom of the main timeline: the background and its first display-list
    // entries (plain shapes, text and bitmaps, no clip layers) while none of them changes,
    // drawn once over the whole surface, so that a change above them starts from their
    // pixels instead of drawing them again. It is made once that bottom, unchanged, has been
    // drawn again over as many pixels as the surface holds: the making costs about as much,
    // so it never more than doubles what the bottom costs, and a bottom that stays pays once.
    struct Under {
        Surface pixels;
        int32_t depth = 0;
        std::vector<DamageEntry> record;  // its entries when made; empty: none made
        size_t candidate = 0;             // the entries of the bottom being counted
        int64_t redrawn = 0;              // pixels it was drawn again over since it stayed
    };
    Under under_;
    const Timeline* root_ = nullptr;  // the main timeline of the frame being drawn
    const Surface* underPixels_ = nullptr;
    int32_t fromDepth_ = INT32_MIN, toDepth_ = INT32_MAX;
    std::unordered_map<const Shape*, bool> leaks_;           // of movie_'s shapes
    std::unordered_map<const Bitmap*, bool> opaqueBitmaps_;  // of movie_'s bitmaps: alpha 255 throughout
    AreaRasterizer area_;
    SampleRasterizer sampled_;
    // The row buffers all area scan converters share: rows are swept one path at a time.
    AreaRasterizer::RowBuffers areaRows_;
    // One per fill of a layer, the one of each in use, and the fills' paints.
    std::vector<AreaRasterizer> layerArea_;
    std::vector<SampleRasterizer> layerSampled_;
    std::vector<Rasterizer*> layerRasters_;
    std::vector<std::unique_ptr<Paint>> layerPaints_;
    Compositor compositor_;
    Stroker stroker_;
    std::vector<Point> polyline_;
    // One coverage buffer per active clip layer and one pixel buffer per object being
    // blended; deques, so that growing them for nested ones leaves the outer ones in place.
    std::deque<std::vector<uint8_t>> masks_;
    size_t maskLevel_ = 0;
    std::deque<std::vector<uint32_t>> layers_;
    size_t layerLevel_ = 0;
    BitmapCache cache_;
    // A band's renderer reads the cache of the one that started it, and keeps nothing.
    const BitmapCache* shared_ = nullptr;
    // Set while the images the area shows are prepared for the bands.
    std::optional<IntRect> preparing_;
    std::unique_ptr<BandPool> pool_;
    std::vector<std::unique_ptr<Renderer>> bandRenderers_;  // one per thread but this one
};

}  // namespace swf
