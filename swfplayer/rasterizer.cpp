/*
 * Reduces curves and polygons to calls of line, after start has set the clip and emptied the row
 * range.
 */
#include "swfplayer/rasterizer.h"

#include <algorithm>

namespace swf {

void Rasterizer::start(const IntRect& clip, size_t maxCells) {
    clip_ = clip.empty() ? IntRect{} : clip;
    maxCells_ = maxCells;
    // Inverted on purpose: for clip rows 10 to 20 the range begins as [20, 10), which holds no
    // rows.
    minRow_ = clip_.y1;
    maxRow_ = clip_.y0;
}

void Rasterizer::quad(Point a, Point c, Point b, CurveSteps spacing) {
    if (clip_.empty()) return;
    double minY = std::min({a.y, c.y, b.y}), maxY = std::max({a.y, c.y, b.y});
    double minX = std::min({a.x, c.x, b.x}), maxX = std::max({a.x, c.x, b.x});
    // A curve entirely outside the clip adds the same winding to visible pixels as its chord.
    if (maxY <= clip_.y0 || minY >= clip_.y1 || minX >= clip_.x1 || maxX <= clip_.x0) {
        line(a, b);
        return;
    }
    QuadSteps steps(a, c, b, spacing);
    int n = steps.count();
    Point prev = a;
    for (int i = 1; i <= n; ++i) {
        // The last point is b itself, not a computed one, so that the next edge joins without a
        // gap.
        Point p = i == n ? b : quadPoint(a, c, b, steps.t(i));
        line(prev, p);
        prev = p;
    }
}

void Rasterizer::polygon(const Point* points, size_t count) {
    // The modulo leads the last point back to the first.
    for (size_t i = 0; i < count; ++i) line(points[i], points[(i + 1) % count]);
}

}  // namespace swf
