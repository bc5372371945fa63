#include "swfplayer/render/rasterizer.h"

#include <algorithm>

namespace swf {

void Rasterizer::start(const IntRect& clip, size_t maxCells) {
    clip_ = clip.empty() ? IntRect{} : clip;
    maxCells_ = maxCells;
    overflowed_ = false;
    minRow_ = clip_.y1;
    maxRow_ = clip_.y0;
    rowsY0_ = clip_.y0;
    rowsY1_ = clip_.y1;
}

void Rasterizer::quad(Point a, Point c, Point b, CurveSteps spacing, double flatness) {
    if (clip_.empty()) return;
    double minY = std::min({a.y, c.y, b.y}), maxY = std::max({a.y, c.y, b.y});
    double minX = std::min({a.x, c.x, b.x}), maxX = std::max({a.x, c.x, b.x});
    // A curve entirely outside the clip (or the rows produced) adds the same winding to
    // visible pixels as its chord.
    if (maxY <= rowsY0_ || minY >= rowsY1_ || minX >= clip_.x1 || maxX <= clip_.x0) {
        line(a, b);
        return;
    }
    // Nor do the chords of a curve whose hull, which holds them, crosses no centre line;
    // chords that cross none are not passed on.
    if (centresOnly_ && !mayCrossCentreLine(minY, maxY)) return;
    // Fills on the two sides of an edge get it in opposite directions: the curve is cut
    // from the same end either way, so that both get the same points to the last bit and
    // their coverages add up to the whole pixel along it.
    bool reversed = b.x < a.x || (b.x == a.x && b.y < a.y);
    if (reversed) std::swap(a, b);
    QuadSteps steps(a, c, b, spacing, flatness);
    int n = steps.count();
    auto at = [&](int i) { return i == 0 ? a : i == n ? b : quadPoint(a, c, b, steps.t(i)); };
    Point prev = at(reversed ? n : 0);
    for (int k = 1; k <= n; ++k) {
        Point p = at(reversed ? n - k : k);
        if (!centresOnly_ || mayCrossCentreLine(std::min(prev.y, p.y), std::max(prev.y, p.y))) line(prev, p);
        prev = p;
    }
}

void Rasterizer::polygon(const Point* points, size_t count) {
    for (size_t i = 0; i < count; ++i) line(points[i], points[(i + 1) % count]);
}

}  // namespace swf
