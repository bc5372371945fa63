// Scan conversion by point sampling. Aliased: a pixel is covered when its centre is inside.
// Multisampled: 16 samples per pixel in the usual multisample pattern, the coverage being
// the share of samples inside. The fill rule applies to the winding of each sample, kept in
// 8 bits for the non-zero rule (a sample inside 128 contours of one direction at once may
// show wrong).
#pragma once

#include "swfplayer/render/rasterizer.h"

namespace swf {

class SampleRasterizer : public Rasterizer {
public:
    void reset(const IntRect& clip, bool multisample, size_t maxCells = kMaxRasterCells);
    void line(Point a, Point b) override;
    // Each span has one coverage.
    const std::vector<Span>& rowSpans(int y, FillRule rule) override;
    size_t cellCount() const override { return cells_.size(); }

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
    int samples_ = 1;
    std::vector<Cell> cells_;
    std::vector<Cell> sorted_;  // the cells sorted by row
    bool isSorted_ = false;
};

}  // namespace swf
