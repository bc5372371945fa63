// Stroke outlines: a polyline in device pixels becomes the closed outline of its stroke
// (offset lines on both sides, joins on the outer side of each corner, caps at open ends),
// to be filled with the non-zero rule. The inner side of a corner goes through the corner
// point itself, which leaves the overlap there covered twice: still inside under non-zero.
#pragma once

#include "swfplayer/rasterizer.h"
#include "swfplayer/styles.h"

#include <vector>

namespace swf {

struct StrokeStyle {
    double width = 1;  // device pixels
    Cap startCap = Cap::kRound, endCap = Cap::kRound;
    Join join = Join::kRound;
    double miterLimit = 3;  // longest miter, in half widths from the corner
};

class Stroker {
public:
    // closed: the last point equals the first and the ends are joined instead of capped.
    void stroke(const std::vector<Point>& points, bool closed, const StrokeStyle& style,
                Rasterizer& out);

private:
    // Appends the offset line on the left of travel through pts (joins included; closed
    // outlines also join the last segment to the first).
    void side(const std::vector<Point>& pts, bool closed, const StrokeStyle& style);
    void join(Point p, Point d1, Point d2, const StrokeStyle& style);
    // From end + n·h round to end − n·h, where d is the direction of travel at the end.
    void cap(Point end, Point d, Cap cap);
    void arc(Point center, double from, double sweep);
    void dot(Point p, Cap cap, Rasterizer& out);

    double h_ = 0.5;  // half the width
    std::vector<Point> pts_, reversed_, outline_;
};

}  // namespace swf
