/*
 * Works out the numbers drawing needs from curves, matrices and colour transforms: how many lines
 * stand in for a curve, which pixels a box touches, what colour comes out. Degenerate input ends
 * in a fallback, such as one segment, a false result or an empty rectangle. Nothing here keeps
 * state between calls.
 */
#include "swfplayer/geometry.h"

#include "swfplayer/limits.h"

#include <cmath>

namespace swf {

namespace {

// Largest distance in pixels between a curve and its flattened polyline.
const double kFlatness = 0.1;

}  // namespace

int quadSegments(Point a, Point c, Point b) {
    // The deviation of n equal steps is at most |a − 2c + b| / (4n²).
    double ddx = a.x - 2 * c.x + b.x, ddy = a.y - 2 * c.y + b.y;
    // Solves the bound for n: a (0, 0), c (50, 100), b (100, 0) gives a length of 200, 200 / 0.4 =
    // 500, and its root 22.4 rounds up to 23.
    double n = std::ceil(std::sqrt(std::sqrt(ddx * ddx + ddy * ddy) / (4 * kFlatness)));
    // Negated so that NaN also ends here, before the cast to int.
    if (!(n >= 1)) return 1;
    return n > kMaxCurveSegments ? kMaxCurveSegments : static_cast<int>(n);
}

// out must not be this matrix, whose fields are still read after out's first ones are written; on
// failure out is left as it was.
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

// With margin 1, x from 2.3 to 5.2 gives columns [1, 7), which are then cut to clip.
IntRect Bounds::pixels(int margin, const IntRect& clip) const {
    if (empty() || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1))
        return {};
    auto lo = [&](double v, int limit) {
        return static_cast<int>(std::max<double>(std::floor(v) - margin, limit));
    };
    auto hi = [&](double v, int limit) {
        return static_cast<int>(std::min<double>(std::ceil(v) + margin, limit));
    };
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

// The child acts first, with no clamping in between: mult 0.5, add 10 over a child with 2 and 20
// gives 1 and 20.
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
