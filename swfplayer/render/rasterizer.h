// Scan conversion of paths into coverage spans, row by row. Two kinds share this interface:
// AreaRasterizer covers each pixel by the exact area inside the path; SampleRasterizer by
// the share of its sample points inside (one at the centre, or 16). Paths need not be closed
// per contour (fill edge lists are unordered); the fill rule is applied to the accumulated
// winding.
#pragma once

#include "swfplayer/base/geometry.h"
#include "swfplayer/base/limits.h"

#include <cmath>
#include <vector>

namespace swf {

// floor and ceil by truncation, for values known to fit an int (coordinates clipped first):
// cheaper than the library calls on processors without rounding instructions.
inline int floorInt(double v) {
    int i = static_cast<int>(v);
    return i - (v < i);
}

inline int ceilInt(double v) {
    int i = static_cast<int>(v);
    return i + (v > i);
}

// Sampled at pixel centres only, an edge that crosses no centre line (y0 <= r + 0.5 < y1)
// adds nothing. False when the span [lo, hi] of an edge's y crosses none even 1/256 pixel
// beyond its ends, the snapping of vertices: nor does the edge once snapped.
inline bool mayCrossCentreLine(double lo, double hi) {
    return std::ceil(lo - (0.5 + 1 / 256.0)) != std::ceil(hi - (0.5 - 1 / 256.0));
}

enum class FillRule : uint8_t { kEvenOdd, kNonZero };

// Pixels [x, x + len) of one row; coverage 0–255 per pixel from covers, or `cover` for all
// of them when covers is null.
struct Span {
    int x = 0, len = 0;
    const uint8_t* covers = nullptr;
    uint8_t cover = 0;
};

class Rasterizer {
public:
    virtual ~Rasterizer() = default;

    virtual void line(Point a, Point b) = 0;
    // Quadratic Bézier a → b with control c, flattened in device space.
    void quad(Point a, Point c, Point b, CurveSteps spacing, double flatness = kCurveFlatness);
    // Closed polygon.
    void polygon(const Point* points, size_t count);

    // Crossing cells made so far, and whether any had to be dropped (the path is then
    // incomplete: its spans must not be used).
    virtual size_t cellCount() const = 0;
    bool overflowed() const { return overflowed_; }

    // Produces rows [y0, y1) of the clip only. Each row's coverage is computed from the
    // edges as they are, never from edges cut at these rows, so a row comes out the same to
    // the bit whichever rows are produced with it (bands and damaged areas rely on that).
    void limitRows(int y0, int y1) {
        rowsY0_ = std::max(y0, clip_.y0);
        rowsY1_ = std::max(rowsY0_, std::min(y1, clip_.y1));
        minRow_ = rowsY1_;
        maxRow_ = rowsY0_;
    }

    // Rows that may have coverage: [rowBegin, rowEnd).
    int rowBegin() const { return minRow_; }
    int rowEnd() const { return maxRow_; }
    // The spans of row y, left to right; valid until the next call.
    virtual const std::vector<Span>& rowSpans(int y, FillRule rule) = 0;

protected:
    // Starts an empty path: device pixels outside clip are never produced, and crossing
    // cells beyond maxCells are dropped (the path then draws incompletely).
    void start(const IntRect& clip, size_t maxCells);
    // Orders items by row (rowOf gives it, counted from minRow_) into out, keeping their
    // order within each row, and sets rowStart_: a counting sort into one array, sequential
    // memory instead of one list per row.
    template <class T, class RowOf>
    void sortByRow(const std::vector<T>& items, std::vector<T>& out, RowOf rowOf);

    IntRect clip_;
    size_t maxCells_ = kMaxRasterCells;
    bool overflowed_ = false;
    bool centresOnly_ = false;  // sampled at pixel centres only: see quad
    int minRow_ = 0, maxRow_ = 0;
    int rowsY0_ = 0, rowsY1_ = 0;     // the rows produced (limitRows), within the clip's
    std::vector<uint32_t> rowStart_;  // per row from minRow_: first sorted item, plus the end
    std::vector<Span> spans_;
};

template <class T, class RowOf>
void Rasterizer::sortByRow(const std::vector<T>& items, std::vector<T>& out, RowOf rowOf) {
    size_t rows = static_cast<size_t>(maxRow_ > minRow_ ? maxRow_ - minRow_ : 0);
    rowStart_.assign(rows + 1, 0);
    for (const T& item : items) ++rowStart_[rowOf(item) + 1];
    for (size_t i = 1; i <= rows; ++i) rowStart_[i] += rowStart_[i - 1];
    out.resize(items.size());
    std::vector<uint32_t>& next = rowStart_;
    // Scatter with a moving start per row, then shift the starts back.
    for (const T& item : items) out[next[rowOf(item)]++] = item;
    for (size_t i = rows; i > 0; --i) next[i] = next[i - 1];
    next[0] = 0;
}

}  // namespace swf
