// Scan conversion of paths into coverage spans by point sampling. Aliased: a pixel is covered
// when its centre is inside. Anti-aliased: 16 samples per pixel in the usual multisample
// pattern, the coverage being the share of samples inside (the reference images of
// anti-aliased movies were made so, and runs of equal coverage stay long).
// Paths need not be closed per contour (fill edge lists are unordered); the fill rule is
// applied to the accumulated winding of each sample, kept in 8 bits (a sample inside 128
// contours of one direction at once may show wrong).
#pragma once

#include "swfplayer/geometry.h"
#include "swfplayer/limits.h"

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
    // Starts an empty path. Device pixels outside clip are never produced; crossings beyond
    // maxCells are dropped (the path then draws incompletely).
    void reset(const IntRect& clip, bool antialias, size_t maxCells = kMaxRasterCells);
    void line(Point a, Point b);
    // Quadratic Bézier a → b with control c, flattened in device space.
    void quad(Point a, Point c, Point b);
    // Closed polygon.
    void polygon(const Point* points, size_t count);

    // Rows that may have coverage: [rowBegin, rowEnd).
    int rowBegin() const { return minRow_; }
    int rowEnd() const { return maxRow_; }
    // The spans of row y, left to right, each of one coverage; valid until the next call.
    const std::vector<Span>& rowSpans(int y, FillRule rule);

private:
    static const int kMaxSamples = 16;
    // One value per sample; vector arithmetic where the target has it.
    typedef int8_t Lanes __attribute__((vector_size(kMaxSamples)));

    // Where an edge crosses sample lines of a row, packed into 64 bits so that sorting the
    // numbers orders by row, then by pixel: the row (from the clip's top), the pixel (from
    // its left edge) whose samples right of the edge the edge's winding applies to from
    // there on, a bit per sample crossed, and the direction (+1 or −1 in 16 bits).
    typedef uint64_t Cell;

    void addCell(int y, int x, uint32_t samples, uint32_t direction);
    // Adds the crossings of one row's sample lines: first[s] is the first pixel whose
    // sample s lies right of the edge, for the samples crossed (bits of `samples`); lo and
    // hi are the least and greatest of those pixels.
    void addRow(int y, const int* first, uint32_t samples, uint32_t direction, int lo, int hi);
    // Orders the cells by row into sorted_.
    void sortByRow();

    IntRect clip_;
    int samples_ = 1;
    size_t maxCells_ = kMaxRasterCells;
    int minRow_ = 0, maxRow_ = 0;
    std::vector<Cell> cells_;
    // The cells sorted by row into a single array: sequential memory instead of one list
    // per row.
    std::vector<Cell> sorted_;
    std::vector<uint32_t> rowStart_;  // per row from minRow_: first sorted item, plus the end
    bool isSorted_ = false;
    std::vector<Span> spans_;
};

}  // namespace swf
