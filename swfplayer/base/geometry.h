// Geometry and colour values of the player: affine matrices, points, rectangles, colours
// and colour transforms.
#pragma once

#include <algorithm>
#include <cstdint>

namespace swf {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x = 0, y = 0;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this × m: m is applied first.
    Matrix operator*(const Matrix& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    double determinant() const { return a * d - b * c; }
    // False (and out untouched) when the matrix cannot be inverted.
    bool invert(Matrix& out) const;
    bool operator==(const Matrix& m) const {
        return a == m.a && b == m.b && c == m.c && d == m.d && tx == m.tx && ty == m.ty;
    }

    static Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

// Quadratic Bézier a → b with control c at parameter t.
inline Point quadPoint(Point a, Point c, Point b, double t) {
    double u = 1 - t;
    return {u * u * a.x + 2 * t * u * c.x + t * t * b.x, u * u * a.y + 2 * t * u * c.y + t * t * b.y};
}

// How far in device pixels a curve's chords may stray from it, unless a shape asks for less.
constexpr double kCurveFlatness = 0.1;

// How a curve is cut into chords, each within the flatness of it.
enum class CurveSteps {
    // Equal parameter steps: what anti-aliased output matches its reference images with.
    kEqual,
    // Steps spaced by the integral of the curve's parabola, so that every chord deviates
    // about as much as the others (fewer chords for the same flatness): aliased edges then
    // fall on the pixels that established players show.
    kEvenDeviation,
};

// Where to cut a quadratic Bézier given in device pixels. A curve that stays that close to
// its chord is the chord.
class QuadSteps {
public:
    QuadSteps(Point a, Point c, Point b, CurveSteps spacing, double flatness = kCurveFlatness);
    int count() const { return count_; }  // chords
    // The parameter of inner point k, 0 < k < count(), increasing with k.
    double t(int k) const;

private:
    int count_ = 1;
    bool even_ = false;
    double a0_ = 0, da_ = 0, u0_ = 0, uScale_ = 0;
};

// Integer rectangle, half-open: [x0, x1) × [y0, y1).
struct IntRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    IntRect intersect(const IntRect& r) const {
        return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
    }
};

// Floating-point bounding box; starts empty.
struct Bounds {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;

    bool empty() const { return x0 > x1 || y0 > y1; }
    void add(Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    void add(const Bounds& b) {
        if (b.empty()) return;
        add(Point{b.x0, b.y0});
        add(Point{b.x1, b.y1});
    }
    // The corners of this box mapped through m, boxed again.
    Bounds transformed(const Matrix& m) const;
    // Whole pixels touched, grown by `margin` pixels and clipped to `clip`.
    IntRect pixels(int margin, const IntRect& clip) const;
};

// Straight (not premultiplied) colour.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Premultiplied BGRA in one word as a little-endian machine stores it (B in the low byte).
inline uint32_t packPremultiplied(Rgba c) {
    auto pm = [&](uint8_t v) { return static_cast<uint32_t>((v * c.a + 127) / 255); };
    return static_cast<uint32_t>(c.a) << 24 | pm(c.r) << 16 | pm(c.g) << 8 | pm(c.b);
}

// c' = clamp(c · mult + add) per channel, order r, g, b, a; mult 1.0 = unchanged.
struct ColorTransform {
    float mult[4] = {1, 1, 1, 1};
    float add[4] = {0, 0, 0, 0};

    bool isIdentity() const;
    // Only the alpha multiplier differs from the identity.
    bool alphaOnly() const;
    // The transform of a child drawn inside this one: applied once, clamped once.
    ColorTransform then(const ColorTransform& child) const;
    Rgba apply(Rgba c) const;
    bool operator==(const ColorTransform& o) const;
};

}  // namespace swf
