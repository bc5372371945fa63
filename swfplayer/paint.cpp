#include "swfplayer/paint.h"

#include "swfplayer/pixel.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

double toLinear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Linear light 0…1 to an sRGB channel value 0…255.
double toSrgb(double c) {
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return c * 255.0;
}

// Ramp entries are truncated to 8 bits, as the reference ramp texture stores them.
uint8_t toChannel(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

void SolidPaint::shade(int, int, int len, uint32_t* out) const { std::fill_n(out, len, color); }

void buildRamp(const Gradient& g, Rgba out[256]) {
    const std::vector<GradientStop>& s = g.stops;
    // Each stop takes effect at least one entry after the one before it, so that repeated
    // ratios give each colour its own step and stops out of order follow their
    // predecessor, as the reference images show.
    std::vector<int> ratio(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        ratio[i] = i == 0 ? s[0].ratio : std::max<int>(s[i].ratio, ratio[i - 1] + 1);
    auto channel = [&](uint8_t v) { return g.linearRgb ? toLinear(v) * 255.0 : double(v); };
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        // Entry i lies between the last stop at or before it and the next one; the mix uses
        // the stops' own ratios, so a stop that came out of order or repeated a ratio shows
        // as a step of its own colour.
        while (k < s.size() && ratio[k] <= i) ++k;
        const GradientStop& lo = s[k == 0 ? 0 : k - 1];
        const GradientStop& hi = s[k == s.size() ? s.size() - 1 : k];
        double t = 0;
        if (k > 0 && k < s.size() && hi.ratio != lo.ratio)
            t = std::clamp(double(i - lo.ratio) / (hi.ratio - lo.ratio), 0.0, 1.0);
        auto mix = [&](uint8_t a, uint8_t b) {
            double ca = channel(a);
            return toChannel(ca + (channel(b) - ca) * t);
        };
        out[i] = Rgba{mix(lo.color.r, hi.color.r), mix(lo.color.g, hi.color.g),
                      mix(lo.color.b, hi.color.b),
                      toChannel(lo.color.a + (hi.color.a - lo.color.a) * t)};
    }
}

GradientPaint::GradientPaint(FillKind kind, const Gradient& g, const Matrix& toGradient,
                             const ColorTransform& cx, bool filtered)
    : kind_(kind),
      spread_(g.spread),
      linearRgb_(g.linearRgb),
      filtered_(filtered),
      focal_(g.focalPoint),
      inverse_(toGradient),
      cx_(cx) {
    Rgba ramp[256];
    buildRamp(g, ramp);
    for (int i = 0; i < 256; ++i) {
        ramp_[i][0] = ramp[i].r;
        ramp_[i][1] = ramp[i].g;
        ramp_[i][2] = ramp[i].b;
        ramp_[i][3] = ramp[i].a;
    }
}

double GradientPaint::position(Point q) const {
    double t;
    if (kind_ == FillKind::kLinear) {
        t = (q.x + 16384.0) / 32768.0;
    } else {
        double ux = q.x / 16384.0, uy = q.y / 16384.0;
        if (kind_ == FillKind::kRadial || focal_ == 0) {
            t = std::sqrt(ux * ux + uy * uy);
        } else {
            // Distance from the focus over the distance from the focus to the circle along
            // the same ray.
            double ex = ux - focal_, ey = uy, d = std::sqrt(ex * ex + ey * ey);
            if (d == 0) return 0;
            ex /= d;
            ey /= d;
            double reach = std::sqrt(1 - focal_ * focal_ * ey * ey) - focal_ * ex;
            t = reach > 0 ? d / reach : 1;
        }
    }
    if (!(std::fabs(t) < 1e9)) return 0;  // NaN or far away on a degenerate matrix
    switch (spread_) {
    case Spread::kPad:
        return std::clamp(t, 0.0, 1.0);
    case Spread::kReflect: {
        t = std::fabs(t);
        double whole = std::floor(t);
        return std::fmod(whole, 2.0) == 1.0 ? 1 - (t - whole) : t - whole;
    }
    case Spread::kRepeat:
        return t - std::floor(t);
    }
    return t;
}

void GradientPaint::shade(int x, int y, int len, uint32_t* out) const {
    Point q = inverse_.apply({x + 0.5, y + 0.5});
    for (int i = 0; i < len; ++i, q.x += inverse_.a, q.y += inverse_.b) {
        // The ramp is sampled like a 256-texel texture between texel centres: filtered, or
        // (unfiltered) the texel whose centre lies at or before the position, which puts
        // hard steps where the reference images show them.
        double u = position(q) * 256.0 - 0.5;
        int i0 = static_cast<int>(std::floor(u));
        float f = filtered_ ? static_cast<float>(u - i0) : 0.f;
        int i1 = std::clamp(i0 + 1, 0, 255);
        i0 = std::clamp(i0, 0, 255);
        float c[4];
        for (int ch = 0; ch < 4; ++ch) c[ch] = ramp_[i0][ch] + (ramp_[i1][ch] - ramp_[i0][ch]) * f;
        if (linearRgb_)
            for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<float>(toSrgb(c[ch] / 255.0));
        for (int ch = 0; ch < 4; ++ch)
            c[ch] = std::clamp(c[ch] * cx_.mult[ch] + cx_.add[ch], 0.f, 255.f);
        float a = c[3] / 255.f;
        auto pm = [&](float v) { return static_cast<uint32_t>(v * a + 0.5f); };
        out[i] =
            static_cast<uint32_t>(c[3] + 0.5f) << 24 | pm(c[0]) << 16 | pm(c[1]) << 8 | pm(c[2]);
    }
}

BitmapPaint::BitmapPaint(const Bitmap& bitmap, const Matrix& toBitmap, const ColorTransform& cx,
                         bool repeat, bool smooth)
    : bitmap_(bitmap),
      inverse_(toBitmap),
      cx_(cx),
      identity_(cx.isIdentity()),
      repeat_(repeat),
      smooth_(smooth) {}

uint32_t BitmapPaint::texel(int x, int y) const {
    int w = bitmap_.width, h = bitmap_.height;
    if (repeat_) {
        x %= w;
        y %= h;
        if (x < 0) x += w;
        if (y < 0) y += h;
    } else {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
    }
    return bitmap_.pixels[static_cast<size_t>(y) * w + x];
}

uint32_t BitmapPaint::transform(uint32_t px) const {
    // The colour transform applies to the straight colour.
    uint32_t a = px >> 24;
    if (a == 0 && cx_.add[3] <= 0) return 0;
    auto straight = [&](int shift) {
        uint32_t v = px >> shift & 0xFF;
        return static_cast<uint8_t>(a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0);
    };
    return packPremultiplied(
        cx_.apply(Rgba{straight(16), straight(8), straight(0), static_cast<uint8_t>(a)}));
}

void BitmapPaint::shade(int x, int y, int len, uint32_t* out) const {
    Point q = inverse_.apply({x + 0.5, y + 0.5});
    const double limit = 1e9;  // far outside any bitmap; keeps the conversions below defined
    for (int i = 0; i < len; ++i, q.x += inverse_.a, q.y += inverse_.b) {
        double u = std::clamp(q.x, -limit, limit), v = std::clamp(q.y, -limit, limit);
        uint32_t c;
        if (!smooth_) {
            c = texel(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
        } else {
            u -= 0.5;
            v -= 0.5;
            double fu = std::floor(u), fv = std::floor(v);
            int ix = static_cast<int>(fu), iy = static_cast<int>(fv);
            uint32_t wx = static_cast<uint32_t>((u - fu) * 256),
                     wy = static_cast<uint32_t>((v - fv) * 256);
            auto lerp = [](uint32_t p, uint32_t q, uint32_t w) {
                // Channel by channel, two at a time: p + (q − p)·w/256.
                uint32_t rb =
                    ((p & 0x00FF00FFu) * (256 - w) + (q & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
                uint32_t ag =
                    ((p >> 8 & 0x00FF00FFu) * (256 - w) + (q >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
                return rb | ag;
            };
            uint32_t top = lerp(texel(ix, iy), texel(ix + 1, iy), wx);
            uint32_t bottom = lerp(texel(ix, iy + 1), texel(ix + 1, iy + 1), wx);
            c = lerp(top, bottom, wy);
        }
        out[i] = identity_ ? c : transform(c);
    }
}

}  // namespace swf
