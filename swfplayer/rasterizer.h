// Scan conversion of paths into coverage spans. Two modes:
//  - anti-aliased: the exact area of every pixel covered by the path (signed-area cells
//    accumulated along each row, as in classic font rasterisers), for high quality;
//  - sampled: a pixel is covered when its centre is inside, for low quality.
// Paths need not be closed per contour (fill edge lists are unordered); the fill rule is
// applied to the accumulated winding of each pixel.
#pragma once

#include "swfplayer/geometry.h"

#include <vector>

namespace swf {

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
    // Starts an empty path. Device pixels outside clip are never produced.
    void reset(const IntRect& clip, bool antialias);
    void line(Point a, Point b);
    // Quadratic Bézier a → b with control c, flattened in device space.
    void quad(Point a, Point c, Point b);
    // Closed polygon.
    void polygon(const Point* points, size_t count);

    // Rows that may have coverage: [rowBegin, rowEnd).
    int rowBegin() const { return minRow_; }
    int rowEnd() const { return maxRow_; }
    // The spans of row y, left to right; valid until the next call.
    const std::vector<Span>& rowSpans(int y, FillRule rule);

private:
    struct Cell {
        int y, x;
        float cover;  // signed height of the path inside the pixel's column
        float area;   // cover × mean distance from the pixel's left edge
    };
    struct Crossing {
        int y;
        float x;
        int winding;
    };

    void lineInside(double x0, double y0, double x1, double y1);
    void lineClippedX(double x0, double y0, double x1, double y1);
    // A piece of a line inside one pixel: from x = xa to xb, dy high (signed).
    void addPiece(int row, int cell, double xa, double xb, float dy);
    void addCell(int row, int x, float cover, float area);
    void addSpan(int x, int len, const uint8_t* covers, uint8_t cover);
    uint8_t alpha(float winding, FillRule rule) const;
    // Orders what was collected by row, keeping the order within each row (cells sharing a
    // pixel are summed in the order they were made; sampled crossings are sorted by x when
    // their row is swept).
    template <class T>
    void sortByRow(std::vector<T>& items, std::vector<T>& out);

    IntRect clip_;
    bool antialias_ = true;
    int minRow_ = 0, maxRow_ = 0;
    // Cells (anti-aliased) or crossings (sampled) in the order they were made, then sorted
    // by row into a single array: sequential memory instead of one list per row.
    std::vector<Cell> cells_, sortedCells_;
    std::vector<Crossing> crossings_, sortedCrossings_;
    std::vector<uint32_t> rowStart_;  // per row from minRow_: first sorted item, plus the end
    bool sorted_ = false;
    std::vector<Span> spans_;
    std::vector<uint8_t> covers_;
    // Per pixel of the row being swept: the sums of its cells, and a bit per pixel in use.
    struct Accumulated {
        float cover = 0, area = 0;
    };
    std::vector<Accumulated> accumulated_;
    std::vector<uint64_t> inUse_;
};

}  // namespace swf
