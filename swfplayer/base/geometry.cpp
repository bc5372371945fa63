#include "swfplayer/base/geometry.h"

#include "swfplayer/base/limits.h"

#include <cmath>

namespace swf {

namespace {

// Approximations of the integral of the parabola's arc-length density, and of its inverse.
double parabolaIntegral(double x) {
    const double d = 0.67;
    return x / (1 - d + std::sqrt(std::sqrt(d * d * d * d + 0.25 * x * x)));
}

double parabolaInverseIntegral(double x) {
    const double b = 0.39;
    return x * (1 - b + std::sqrt(b * b + 0.25 * x * x));
}

// Whether the curve stays within the flatness of its chord: its control point lies within
// twice that of the chord's line (the curve comes halfway to it), between the ends.
bool hugsItsChord(Point a, Point c, Point b, double flatness) {
    double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    double length2 = bx * bx + by * by, along = cx * bx + cy * by;
    return length2 > 0 && along >= 0 && along <= length2 &&
           std::fabs(cx * by - cy * bx) <= 2 * flatness * std::sqrt(length2);
}

int clampSteps(double n) {
    if (!(n >= 1)) return 1;
    return n > kMaxCurveSegments ? kMaxCurveSegments : static_cast<int>(n);
}

}  // namespace

QuadSteps::QuadSteps(Point a, Point c, Point b, CurveSteps spacing, double flatness) {
    if (!(flatness > 0)) flatness = kCurveFlatness;
    if (hugsItsChord(a, c, b, flatness)) return;
    double ddx = 2 * c.x - a.x - b.x, ddy = 2 * c.y - a.y - b.y;
    if (spacing == CurveSteps::kEvenDeviation) {
        // Map the curve onto the unit parabola y = x²: x0 and x2 are where its ends fall.
        double cross = (b.x - a.x) * ddy - (b.y - a.y) * ddx;
        double x0 = ((c.x - a.x) * ddx + (c.y - a.y) * ddy) / cross;
        double x2 = ((b.x - c.x) * ddx + (b.y - c.y) * ddy) / cross;
        double scale = std::fabs(cross) / (std::hypot(ddx, ddy) * std::fabs(x2 - x0));
        double a0 = parabolaIntegral(x0), a2 = parabolaIntegral(x2);
        double sqrtTolerance = std::sqrt(flatness);
        double value;
        if ((x0 < 0) == (x2 < 0)) {
            value = (a2 - a0) * std::sqrt(scale);
        } else {
            // The vertex lies inside the curve, where the mapping is steepest.
            double xMin = sqrtTolerance / std::sqrt(scale);
            value = sqrtTolerance * (a2 - a0) / parabolaIntegral(xMin);
        }
        double u0 = parabolaInverseIntegral(a0), u2 = parabolaInverseIntegral(a2);
        double n = std::ceil(0.5 * std::fabs(value) / sqrtTolerance);
        // A control point on the line through the ends has no parabola: equal steps below.
        if (std::isfinite(n) && std::isfinite(u0) && std::isfinite(u2) && u2 != u0) {
            count_ = clampSteps(n);
            even_ = true;
            a0_ = a0;
            da_ = a2 - a0;
            u0_ = u0;
            uScale_ = 1 / (u2 - u0);
            return;
        }
    }
    // The deviation of n equal steps is at most |a − 2c + b| / (4n²).
    count_ = clampSteps(std::ceil(std::sqrt(std::hypot(ddx, ddy) / (4 * flatness))));
}

double QuadSteps::t(int k) const {
    double u = static_cast<double>(k) / count_;
    if (!even_) return u;
    return (parabolaInverseIntegral(a0_ + da_ * u) - u0_) * uScale_;
}

bool Matrix::invert(Matrix& out) const {
    double det = determinant();
    if (det == 0 || !std::isfinite(det)) return false;
    double id = 1.0 / det;
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    out.tx = (c * ty - d * tx) * id;
    out.ty = (b * tx - a * ty) * id;
    return true;
}

Bounds Bounds::transformed(const Matrix& m) const {
    Bounds out;
    if (empty()) return out;
    out.add(m.apply({x0, y0}));
    out.add(m.apply({x1, y0}));
    out.add(m.apply({x0, y1}));
    out.add(m.apply({x1, y1}));
    return out;
}

IntRect Bounds::pixels(int margin, const IntRect& clip) const {
    if (empty() || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {};
    auto lo = [&](double v, int limit) { return static_cast<int>(std::max<double>(std::floor(v) - margin, limit)); };
    auto hi = [&](double v, int limit) { return static_cast<int>(std::min<double>(std::ceil(v) + margin, limit)); };
    IntRect r{lo(x0, clip.x0), lo(y0, clip.y0), hi(x1, clip.x1), hi(y1, clip.y1)};
    return r.empty() ? IntRect{} : r;
}

bool ColorTransform::isIdentity() const {
    for (int i = 0; i < 4; ++i)
        if (mult[i] != 1 || add[i] != 0) return false;
    return true;
}

bool ColorTransform::alphaOnly() const {
    for (int i = 0; i < 3; ++i)
        if (mult[i] != 1 || add[i] != 0) return false;
    return add[3] == 0;
}

ColorTransform ColorTransform::then(const ColorTransform& child) const {
    ColorTransform out;
    for (int i = 0; i < 4; ++i) {
        out.mult[i] = mult[i] * child.mult[i];
        out.add[i] = add[i] + mult[i] * child.add[i];
    }
    return out;
}

Rgba ColorTransform::apply(Rgba c) const {
    auto ch = [&](uint8_t v, int i) {
        float x = v * mult[i] + add[i];
        return static_cast<uint8_t>(std::lround(std::min(255.f, std::max(0.f, x))));
    };
    return {ch(c.r, 0), ch(c.g, 1), ch(c.b, 2), ch(c.a, 3)};
}

bool ColorTransform::operator==(const ColorTransform& o) const {
    for (int i = 0; i < 4; ++i)
        if (mult[i] != o.mult[i] || add[i] != o.add[i]) return false;
    return true;
}

}  // namespace swf
