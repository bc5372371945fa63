// Scan conversion by exact area: every pixel is covered by the area of it inside the path
// (signed-area cells accumulated along each row, as in classic font rasterisers).
#pragma once

#include "swfplayer/render/rasterizer.h"

namespace swf {

class AreaRasterizer : public Rasterizer {
public:
    // Per-pixel buffers of the row being swept: the sums of its cells, a bit per pixel in
    // use, and the coverages the spans point to. Rasterizers whose rows are swept one at a
    // time (each row's spans used before the next call) can share one set, so that the
    // memory of many paths does not grow with their number times the width.
    struct RowBuffers {
        struct Accumulated {
            float cover = 0, area = 0;
        };
        std::vector<Accumulated> accumulated;
        std::vector<uint64_t> inUse;
        std::vector<uint8_t> covers;
    };

    // shared: the row buffers to use instead of its own (kept until the next reset).
    void reset(const IntRect& clip, size_t maxCells = kMaxRasterCells, RowBuffers* shared = nullptr);
    void line(Point a, Point b) override;
    const std::vector<Span>& rowSpans(int y, FillRule rule) override;
    size_t cellCount() const override { return cells_.size(); }

private:
    struct Cell {
        int y, x;
        float cover;  // signed height of the path inside the pixel's column
        float area;   // cover × mean distance from the pixel's left edge
    };

    void lineInside(double x0, double y0, double x1, double y1);
    void lineClippedX(double x0, double y0, double x1, double y1);
    // A piece of a line inside one pixel: from x = xa to xb, dy high (signed).
    void addPiece(int row, int cell, double xa, double xb, float dy);
    void addCell(int row, int x, float cover, float area);
    void addSpan(int x, int len, const uint8_t* covers, uint8_t cover);
    uint8_t alpha(float winding, FillRule rule) const;
    // Cells in the order they were made, then sorted by row (those sharing a pixel are summed
    // in the order they were made).
    std::vector<Cell> cells_, sortedCells_;
    bool sorted_ = false;
    RowBuffers own_;
    RowBuffers* rows_ = &own_;
};

}  // namespace swf
