#include "swfplayer/render/stroker.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// Arcs of caps and round joins deviate from their circle by at most this share of its
// radius (and the tolerance of curves).
const double kArcTolerance = 0.04;

Point unit(Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    return {dx / len, dy / len};
}

bool samePoint(Point a, Point b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

// The point `reach` from corner p along the bisector of its offset points a and b.
Point alongBisector(Point p, Point a, Point b, double reach) {
    Point bisector{a.x + b.x - 2 * p.x, a.y + b.y - 2 * p.y};
    double length = std::sqrt(bisector.x * bisector.x + bisector.y * bisector.y);
    return {p.x + bisector.x / length * reach, p.y + bisector.y / length * reach};
}

}  // namespace

void Stroker::arc(Point c, double from, double sweep) {
    // Small circles are cut finer than curves: a thin stroke's cap decides which pixel
    // centres near the path's end are covered, and coarse chords would cut off points that
    // lie inside the circle, where the reference images show them covered.
    double tolerance = std::min(tolerance_, h_ * kArcTolerance);
    int n = 1;
    if (h_ > tolerance) {
        double step = 2 * std::acos(1 - tolerance / h_);
        n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 1, kMaxCurveSegments);
    }
    for (int i = 0; i <= n; ++i) {
        double a = from + sweep * i / n;
        outline_.push_back({c.x + h_ * std::cos(a), c.y + h_ * std::sin(a)});
    }
}

void Stroker::join(Point p, Point d1, Point d2, const StrokeStyle& style) {
    Point a{p.x - d1.y * h_, p.y + d1.x * h_}, b{p.x - d2.y * h_, p.y + d2.x * h_};
    double cross = d1.x * d2.y - d1.y * d2.x, dot = d1.x * d2.x + d1.y * d2.y;
    double turn = std::atan2(std::fabs(cross), dot);  // 0 = straight on
    // A corner this flat looks the same with any join. On its outer side the offsets meet
    // at their crossing: a cut straight across would leave the stroke narrower than its
    // width at every corner of a flattened curve.
    if (h_ * (1 - std::cos(turn / 2)) < tolerance_) {
        outline_.push_back(a);
        if (cross < 0) outline_.push_back(alongBisector(p, a, b, h_ / std::cos(turn / 2)));
        outline_.push_back(b);
        return;
    }
    if (cross > 0) {
        // The left side is the inner side of this corner.
        outline_.push_back(a);
        outline_.push_back(p);
        outline_.push_back(b);
        return;
    }
    switch (style.join) {
    case Join::kRound: {
        double from = std::atan2(a.y - p.y, a.x - p.x);
        double sweep = std::remainder(std::atan2(b.y - p.y, b.x - p.x) - from, 2 * kPi);
        arc(p, from, sweep);
        return;
    }
    case Join::kMiter: {
        outline_.push_back(a);
        double reach = 1 / std::cos(turn / 2);  // corner to tip, in half widths
        if (reach <= style.miterLimit) {
            outline_.push_back(alongBisector(p, a, b, h_ * reach));
        } else {
            // Cut the miter off where it reaches the limit.
            double along = std::max(0.0, (style.miterLimit * h_ - h_ * std::cos(turn / 2)) / std::sin(turn / 2));
            outline_.push_back({a.x + d1.x * along, a.y + d1.y * along});
            outline_.push_back({b.x - d2.x * along, b.y - d2.y * along});
        }
        outline_.push_back(b);
        return;
    }
    case Join::kBevel:
        outline_.push_back(a);
        outline_.push_back(b);
        return;
    }
}

void Stroker::side(const std::vector<Point>& pts, bool closed, const StrokeStyle& style) {
    size_t n = pts.size();
    if (!closed) {
        Point d = unit(pts[0], pts[1]);
        outline_.push_back({pts[0].x - d.y * h_, pts[0].y + d.x * h_});
    }
    size_t corners = closed ? n : n - 1;
    for (size_t i = closed ? 0 : 1; i < corners; ++i) {
        const Point& p = pts[i];
        join(p, unit(pts[(i + n - 1) % n], p), unit(p, pts[(i + 1) % n]), style);
    }
    if (!closed) {
        Point d = unit(pts[n - 2], pts[n - 1]);
        outline_.push_back({pts[n - 1].x - d.y * h_, pts[n - 1].y + d.x * h_});
    }
}

void Stroker::cap(Point end, Point d, Cap cap) {
    Point n{-d.y * h_, d.x * h_};
    switch (cap) {
    case Cap::kRound:
        // Half a turn from the left offset, through the direction of travel, to the right.
        arc(end, std::atan2(n.y, n.x), -kPi);
        return;
    case Cap::kSquare:
        outline_.push_back({end.x + n.x + d.x * h_, end.y + n.y + d.y * h_});
        outline_.push_back({end.x - n.x + d.x * h_, end.y - n.y + d.y * h_});
        return;
    case Cap::kNone:
        return;
    }
}

void Stroker::dot(Point p, Cap cap) {
    // A zero-length stroke shows its caps: a disc or a square.
    outline_.clear();
    if (cap == Cap::kRound) {
        arc(p, 0, 2 * kPi);
        outline_.pop_back();
    } else if (cap == Cap::kSquare) {
        outline_ = {{p.x - h_, p.y - h_}, {p.x + h_, p.y - h_}, {p.x + h_, p.y + h_}, {p.x - h_, p.y + h_}};
    }
}

void Stroker::emit(const Matrix& toDevice, Rasterizer& out) {
    for (Point& p : outline_) p = toDevice.apply(p);
    if (!outline_.empty()) out.polygon(outline_.data(), outline_.size());
}

void Stroker::stroke(const std::vector<Point>& points, bool closed, const StrokeStyle& style, const Matrix& toDevice,
                     Rasterizer& out) {
    pts_.clear();
    for (const Point& p : points)
        if (pts_.empty() || !samePoint(p, pts_.back())) pts_.push_back(p);
    h_ = style.width / 2;
    tolerance_ = style.tolerance;
    if (pts_.empty() || !(h_ > 0)) return;
    if (closed && pts_.size() > 2 && samePoint(pts_.front(), pts_.back())) pts_.pop_back();
    else closed = false;
    if (pts_.size() == 1) {
        dot(pts_[0], style.startCap);
        emit(toDevice, out);
        return;
    }
    reversed_.assign(pts_.rbegin(), pts_.rend());
    outline_.clear();
    side(pts_, closed, style);
    if (closed) {
        // Two loops running opposite ways: the stroke is the ring between them.
        emit(toDevice, out);
        outline_.clear();
        side(reversed_, true, style);
    } else {
        size_t n = pts_.size();
        cap(pts_[n - 1], unit(pts_[n - 2], pts_[n - 1]), style.endCap);
        side(reversed_, false, style);
        cap(pts_[0], unit(pts_[1], pts_[0]), style.startCap);
    }
    emit(toDevice, out);
}

}  // namespace swf
