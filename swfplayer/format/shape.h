// Shapes: reading the shape records of DefineShape 1–4 and building, once per definition,
// the geometry the renderer draws: per layer, one edge list per fill style (edges turned so
// that the style lies on their right) and the stroke runs of each line style.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/format/styles.h"

#include <cstdint>
#include <vector>

namespace swf {

// A straight edge (x0, y0) → (x1, y1), or a quadratic curve through control (cx, cy). Twips.
struct Edge {
    int32_t x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;
    bool curved = false;

    Edge reversed() const { return {x1, y1, cx, cy, x0, y0, curved}; }
};

struct FillPath {
    uint32_t style = 0;  // 0-based index into the layer's fills
    std::vector<Edge> edges;
};

// Consecutive edges drawn with one line style without a move between them.
struct StrokeRun {
    uint32_t style = 0;  // 0-based index into the layer's lines
    std::vector<Edge> edges;
};

// Drawn as a unit: its fills (ascending style), then its strokes (ascending style, runs of
// one style in record order). A new layer starts with every set of new styles.
struct ShapeLayer {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<FillPath> fillPaths;
    std::vector<StrokeRun> strokes;
};

struct Shape {
    Bounds bounds;  // twips: all edges and control points, grown by half the widest line
    std::vector<ShapeLayer> layers;
    bool nonZero = false;  // fill rule; even-odd otherwise
};

// A StyleChangeRecord; indices are 1-based as in the file (0 = none).
struct StyleChange {
    bool hasMove = false, hasFill0 = false, hasFill1 = false, hasLine = false;
    bool hasNewStyles = false;
    int32_t moveX = 0, moveY = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
};

// Receives shape records in order; edges come with absolute coordinates.
class ShapeRecordSink {
public:
    virtual ~ShapeRecordSink() = default;
    virtual void styleChange(const StyleChange& change) = 0;
    virtual void edge(const Edge& e) = 0;
};

// Reads records up to the EndShapeRecord. Each edge consumes one unit of edgeBudget; reading
// stops (false) when the budget or the data runs out, or a style array cannot be read.
// newStylesVersion: the shape version used to read new style arrays (0: none allowed).
bool readShapeRecords(BitReader& r, int newStylesVersion, unsigned fillBits, unsigned lineBits, ShapeRecordSink& sink,
                      size_t& edgeBudget);

// Turns records into layers following the fill model: fill1 edges as recorded, fill0 edges
// reversed, stroke runs split at moves and line changes.
class ShapeBuilder : public ShapeRecordSink {
public:
    ShapeBuilder(std::vector<FillStyle> fills, std::vector<LineStyle> lines);
    void styleChange(const StyleChange& change) override;
    void edge(const Edge& e) override;
    // The layers and their bounds.
    void finish(Shape& out);

private:
    void closeLayer();

    std::vector<ShapeLayer> layers_;
    ShapeLayer current_;
    std::vector<std::vector<Edge>> fillEdges_;  // per fill style of the current layer
    uint32_t fill0_ = 0, fill1_ = 0, line_ = 0;
    bool runOpen_ = false;
    Bounds bounds_;
    double widestLine_ = 0;
};

// DefineShape (version 1), DefineShape2 (2), DefineShape3 (3), DefineShape4 (4) body after
// the character id. False when the styles cannot be read; a shape whose records break off
// keeps the edges read so far.
bool readShape(BitReader& r, int version, Shape& out, size_t& edgeBudget);

}  // namespace swf
