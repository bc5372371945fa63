// Stroke outlines: a polyline becomes the closed outline of its stroke
// (offset lines on both sides, joins on the outer side of each corner, caps at open ends),
// to be filled with the non-zero rule. The inner side of a corner goes through the corner
// point itself, which leaves the overlap there covered twice: still inside under non-zero.
#pragma once

#include "swfplayer/render/rasterizer.h"
#include "swfplayer/format/styles.h"

#include <vector>

namespace swf {

// Lengths in the units of the polyline's points.
struct StrokeStyle {
    double width = 1;
    Cap startCap = Cap::kRound, endCap = Cap::kRound;
    Join join = Join::kRound;
    double miterLimit = 3;   // longest miter, in half widths from the corner
    double tolerance = 0.1;  // largest gap between a round part and its polygon
};

class Stroker {
public:
    // closed: the last point equals the first and the ends are joined instead of capped.
    // The outline is made around the points as given, then mapped through toDevice.
    void stroke(const std::vector<Point>& points, bool closed, const StrokeStyle& style, const Matrix& toDevice,
                Rasterizer& out);

private:
    // Appends the offset line on the left of travel through pts (joins included; closed
    // outlines also join the last segment to the first).
    void side(const std::vector<Point>& pts, bool closed, const StrokeStyle& style);
    void join(Point p, Point d1, Point d2, const StrokeStyle& style);
    // From end + n·h round to end − n·h, where d is the direction of travel at the end.
    void cap(Point end, Point d, Cap cap);
    void arc(Point center, double from, double sweep);
    void dot(Point p, Cap cap);
    // Maps the outline to device pixels and adds it to out as a closed polygon.
    void emit(const Matrix& toDevice, Rasterizer& out);

    double h_ = 0.5;  // half the width
    double tolerance_ = 0.1;
    std::vector<Point> pts_, reversed_, outline_;
};

}  // namespace swf
