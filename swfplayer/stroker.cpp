/*
 * Breaks a stroked polyline into overlapping polygons, one quad per segment plus corner wedges and
 * caps, and hands them one at a time to the rasterizer. stroke() first cleans the points into
 * pts_, then emits segments, joins and, on open lines, caps. Every shape is built in the shared
 * buffer poly_ and sent off by piece(), so one must be emitted before the next is started.
 */
#include "swfplayer/stroker.h"

#include "swfplayer/limits.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

const double kPi = 3.14159265358979323846;
// Largest gap in pixels between a round outline and the polygon standing in for it.
const double kArcTolerance = 0.15;

// The points must differ, since a zero length would divide by zero; stroke() drops repeated
// neighbours for this reason.
Point unit(Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    return {dx / len, dy / len};
}

}  // namespace

// A chord spanning `step` strays r·(1 − cos(step/2)) from the arc, and solving that for the
// tolerance gives the step. For r = 10 it is about 0.347 rad, so a full circle takes 19 segments,
// if kMaxCurveSegments allows. The early return also keeps tiny radii from giving acos an argument
// below −1.
int Stroker::arcSegments(double r, double angle) const {
    if (r <= kArcTolerance) return 1;
    double step = std::acos(1 - kArcTolerance / r) * 2;
    return std::clamp(static_cast<int>(std::ceil(angle / step)), 1, kMaxCurveSegments);
}

void Stroker::piece(Rasterizer& out) {
    // All pieces get the same orientation so that overlaps add up instead of cancelling.
    double area = 0;
    // The shoelace sum is twice the signed area; its sign tells the direction of the points.
    for (size_t i = 0; i < poly_.size(); ++i) {
        const Point &a = poly_[i], &b = poly_[(i + 1) % poly_.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area > 0) std::reverse(poly_.begin(), poly_.end());
    out.polygon(poly_.data(), poly_.size());
}

void Stroker::circle(Point c, double r, Rasterizer& out) {
    // At least 8 sides, because arcSegments() returns 1 for tiny radii, which would leave no area.
    int n = std::max(8, arcSegments(r, 2 * kPi));
    poly_.clear();
    for (int i = 0; i < n; ++i) {
        double a = 2 * kPi * i / n;
        poly_.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    piece(out);
}

// dir is a unit vector pointing out of the line. Cap::kNone adds nothing, so the stroke ends flush
// with the end point.
void Stroker::cap(Point end, Point dir, Cap cap, double h, Rasterizer& out) {
    if (cap == Cap::kRound) {
        circle(end, h, out);
    } else if (cap == Cap::kSquare) {
        Point n{-dir.y * h, dir.x * h}, e{dir.x * h, dir.y * h};
        poly_ = {{end.x + n.x, end.y + n.y},
                 {end.x + n.x + e.x, end.y + n.y + e.y},
                 {end.x - n.x + e.x, end.y - n.y + e.y},
                 {end.x - n.x, end.y - n.y}};
        piece(out);
    }
}

// d1 and d2 are the unit directions into and out of p. For d1 = (1, 0) and d2 = (0, 1), cross is 1
// and side −1, so n1 = (0, −h) and n2 = (h, 0), with the miter tip at (h, −h) from p.
void Stroker::join(Point p, Point d1, Point d2, const StrokeStyle& style, double h,
                   Rasterizer& out) {
    double cross = d1.x * d2.y - d1.y * d2.x, dot = d1.x * d2.x + d1.y * d2.y;
    double turn = std::atan2(std::fabs(cross), dot);  // 0 = straight on
    if (turn < 1e-9) return;
    // The outer side is where the segment ends leave a wedge uncovered.
    double side = cross > 0 ? -1 : 1;
    Point n1{-d1.y * h * side, d1.x * h * side}, n2{-d2.y * h * side, d2.x * h * side};
    Point a{p.x + n1.x, p.y + n1.y}, b{p.x + n2.x, p.y + n2.y};
    // A wedge this flat looks the same with any join.
    bool flat = h * (1 - std::cos(turn / 2)) < kArcTolerance;
    if (style.join == Join::kRound && !flat) {
        int n = arcSegments(h, turn);
        double a0 = std::atan2(n1.y, n1.x), a1 = std::atan2(n2.y, n2.x);
        // Wraps the difference so that the arc goes the short way: from 170° to −170° is a sweep
        // of 20°, not −340°.
        double sweep = std::remainder(a1 - a0, 2 * kPi);
        poly_ = {p};
        for (int i = 0; i <= n; ++i) {
            double ang = a0 + sweep * i / n;
            poly_.push_back({p.x + h * std::cos(ang), p.y + h * std::sin(ang)});
        }
        piece(out);
        return;
    }
    // Without a miter the piece stays the triangle p, a, b, which is the bevel.
    poly_ = {p, a};
    if (style.join == Join::kMiter && !flat) {
        double reach = 1 / std::cos(turn / 2);  // corner to tip, in half widths
        Point bis{n1.x + n2.x, n1.y + n2.y};
        double bl = std::sqrt(bis.x * bis.x + bis.y * bis.y);
        bis = {bis.x / bl, bis.y / bl};
        if (reach <= style.miterLimit) {
            poly_.push_back({p.x + bis.x * h * reach, p.y + bis.y * h * reach});
        } else {
            // Cut the miter off where it reaches the limit.
            double cut = style.miterLimit * h;
            // Measured along the bisector, a lies h·cos(turn/2) from p and each unit along d1 adds
            // sin(turn/2). A 150° turn with limit 3 has a reach of 3.86, so both edges are
            // extended by about 2.84 h and joined there. A limit too small to reach past the bevel
            // gives 0.
            double along = (cut - h * std::cos(turn / 2)) / std::sin(turn / 2);
            along = std::max(0.0, along);
            poly_.push_back({a.x + d1.x * along, a.y + d1.y * along});
            poly_.push_back({b.x - d2.x * along, b.y - d2.y * along});
        }
    }
    poly_.push_back(b);
    piece(out);
}

void Stroker::stroke(const std::vector<Point>& points, bool closed, const StrokeStyle& style,
                     Rasterizer& out) {
    pts_.clear();
    for (const Point& p : points) {
        if (!pts_.empty() && std::fabs(p.x - pts_.back().x) < 1e-9 &&
            std::fabs(p.y - pts_.back().y) < 1e-9)
            continue;
        pts_.push_back(p);
    }
    double h = style.width / 2;
    // Written as !(h > 0) so that a NaN width is refused too.
    if (pts_.empty() || !(h > 0)) return;
    // The repeated closing point goes, as the loops below wrap around by index. A line whose ends
    // don't meet, or with fewer than three points left, is stroked as open even if closed was
    // asked for.
    if (closed && pts_.size() > 2 && std::fabs(pts_.front().x - pts_.back().x) < 1e-9 &&
        std::fabs(pts_.front().y - pts_.back().y) < 1e-9)
        pts_.pop_back();
    else
        closed = false;

    if (pts_.size() == 1) {
        // A zero-length stroke shows its caps as a dot.
        cap(pts_[0], {1, 0}, style.startCap, h, out);
        // One square cap covers just the half in front of the point; the second completes a square
        // as wide as the stroke.
        if (style.startCap == Cap::kSquare) cap(pts_[0], {-1, 0}, style.startCap, h, out);
        return;
    }
    size_t n = pts_.size(), segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const Point &a = pts_[i], &b = pts_[(i + 1) % n];
        Point d = unit(a, b), nn{-d.y * h, d.x * h};
        poly_ = {{a.x + nn.x, a.y + nn.y}, {b.x + nn.x, b.y + nn.y},
                 {b.x - nn.x, b.y - nn.y}, {a.x - nn.x, a.y - nn.y}};
        piece(out);
    }
    // Open lines have joins at inner points alone: four points make three segments and two joins,
    // while a closed triangle has three of each.
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const Point& p = pts_[i];
        const Point& prev = pts_[(i + n - 1) % n];
        const Point& next = pts_[(i + 1) % n];
        join(p, unit(prev, p), unit(p, next), style, h, out);
    }
    if (!closed) {
        Point d0 = unit(pts_[1], pts_[0]), d1 = unit(pts_[n - 2], pts_[n - 1]);
        cap(pts_[0], d0, style.startCap, h, out);
        cap(pts_[n - 1], d1, style.endCap, h, out);
    }
}

}  // namespace swf
