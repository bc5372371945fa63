// Stroke outlines: a polyline in device pixels becomes a set of polygons (one quad per
// segment, a join piece per corner, caps at open ends), all turned the same way so that
// filling them with the non-zero rule gives their union.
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
    void piece(Rasterizer& out);
    void circle(Point c, double r, Rasterizer& out);
    void cap(Point end, Point dir, Cap cap, double h, Rasterizer& out);
    void join(Point p, Point d1, Point d2, const StrokeStyle& style, double h, Rasterizer& out);
    int arcSegments(double r, double angle) const;

    std::vector<Point> pts_;
    std::vector<Point> poly_;
};

}  // namespace swf
