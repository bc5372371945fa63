#include "swfplayer/paint.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

double toLinear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double toSrgb(double c) {
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return c * 255.0;
}

uint8_t roundChannel(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

}  // namespace

void SolidPaint::shade(int, int, int len, uint32_t* out) const { std::fill_n(out, len, color); }

void buildRamp(const Gradient& g, Rgba out[256]) {
    const std::vector<GradientStop>& s = g.stops;
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        while (k < s.size() && s[k].ratio < i) ++k;
        if (k == 0) {
            out[i] = s.front().color;
            continue;
        }
        if (k == s.size()) {
            out[i] = s.back().color;
            continue;
        }
        const GradientStop &lo = s[k - 1], &hi = s[k];
        double t = hi.ratio == lo.ratio ? 1.0 : double(i - lo.ratio) / (hi.ratio - lo.ratio);
        auto mix = [&](uint8_t a, uint8_t b) {
            if (!g.linearRgb) return roundChannel(a + (b - a) * t);
            return roundChannel(toSrgb(toLinear(a) + (toLinear(b) - toLinear(a)) * t));
        };
        out[i] = Rgba{mix(lo.color.r, hi.color.r), mix(lo.color.g, hi.color.g),
                      mix(lo.color.b, hi.color.b),
                      roundChannel(lo.color.a + (hi.color.a - lo.color.a) * t)};
    }
}

GradientPaint::GradientPaint(FillKind kind, const Gradient& g, const Matrix& toGradient,
                             const ColorTransform& cx)
    : kind_(kind), spread_(g.spread), focal_(g.focalPoint), inverse_(toGradient) {
    Rgba ramp[256];
    buildRamp(g, ramp);
    for (int i = 0; i < 256; ++i) ramp_[i] = packPremultiplied(cx.apply(ramp[i]));
}

void GradientPaint::shade(int x, int y, int len, uint32_t* out) const {
    Point p = inverse_.apply({x + 0.5, y + 0.5});
    double dx = inverse_.a, dy = inverse_.b;
    for (int i = 0; i < len; ++i, p.x += dx, p.y += dy) {
        double t;
        if (kind_ == FillKind::kLinear) {
            t = (p.x + 16384.0) / 32768.0;
        } else {
            double ux = p.x / 16384.0, uy = p.y / 16384.0;
            if (kind_ == FillKind::kRadial || focal_ == 0) {
                t = std::sqrt(ux * ux + uy * uy);
            } else {
                // Distance from the focus over the distance from the focus to the circle
                // along the same ray.
                double ex = ux - focal_, ey = uy, d = std::sqrt(ex * ex + ey * ey);
                if (d == 0) {
                    t = 0;
                } else {
                    ex /= d;
                    ey /= d;
                    double reach = std::sqrt(1 - focal_ * focal_ * ey * ey) - focal_ * ex;
                    t = reach > 0 ? d / reach : 1;
                }
            }
        }
        switch (spread_) {
        case Spread::kPad:
            t = std::clamp(t, 0.0, 1.0);
            break;
        case Spread::kReflect: {
            t = std::fabs(t);
            double whole = std::floor(t);
            t -= whole;
            if (std::fmod(whole, 2.0) == 1.0) t = 1 - t;
            break;
        }
        case Spread::kRepeat:
            t -= std::floor(t);
            break;
        }
        if (!(t >= 0)) t = 0;  // NaN from degenerate matrices
        out[i] = ramp_[std::min(255, static_cast<int>(t * 255.0 + 0.5))];
    }
}

}  // namespace swf
