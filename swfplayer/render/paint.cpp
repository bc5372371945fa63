#include "swfplayer/render/paint.h"

#include "swfplayer/base/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    for (size_t i = 0; i < s.size(); ++i) ratio[i] = i == 0 ? s[0].ratio : std::max<int>(s[i].ratio, ratio[i - 1] + 1);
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
        out[i] = Rgba{mix(lo.color.r, hi.color.r), mix(lo.color.g, hi.color.g), mix(lo.color.b, hi.color.b),
                      toChannel(lo.color.a + (hi.color.a - lo.color.a) * t)};
    }
}

namespace {

// The ramp coordinate of a point of the gradient square: its gradient position (spread
// applied, 0…1) times 256, less half an entry. The scalar and the vector form compute the
// same operations in the same order, so they agree to the bit.
#if defined(__SSE2__)
// floor() by truncation, exact below 2³¹ (positions pass the 1e9 check first).
inline __m128d floorPd(__m128d v) {
    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
    return _mm_sub_pd(whole, _mm_and_pd(_mm_cmpgt_pd(whole, v), _mm_set1_pd(1.0)));
}

inline __m128d select(__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// Two points at a time.
template <FillKind Kind, Spread S>
inline __m128d rampCoordinates(__m128d qx, __m128d qy, double focal) {
    __m128d t;
    __m128d atFocus = _mm_setzero_pd();  // lanes on the focus: position 0
    if (Kind == FillKind::kLinear) {
        t = _mm_mul_pd(_mm_add_pd(qx, _mm_set1_pd(16384.0)), _mm_set1_pd(1.0 / 32768.0));
    } else {
        // Scaling by a power of two is exact: a product, not a quotient.
        const __m128d ux = _mm_mul_pd(qx, _mm_set1_pd(1.0 / 16384.0)), uy = _mm_mul_pd(qy, _mm_set1_pd(1.0 / 16384.0));
        if (Kind == FillKind::kRadial) {
            t = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ux, ux), _mm_mul_pd(uy, uy)));
        } else {
            // Distance from the focus over the distance from the focus to the circle along
            // the same ray.
            const __m128d f = _mm_set1_pd(focal);
            __m128d ex = _mm_sub_pd(ux, f), ey = uy;
            const __m128d d = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
            atFocus = _mm_cmpeq_pd(d, _mm_setzero_pd());
            ex = _mm_div_pd(ex, d);
            ey = _mm_div_pd(ey, d);
            const __m128d reach =
                _mm_sub_pd(_mm_sqrt_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(f, f), ey), ey))),
                           _mm_mul_pd(f, ex));
            t = select(_mm_cmpgt_pd(reach, _mm_setzero_pd()), _mm_div_pd(d, reach), _mm_set1_pd(1.0));
        }
    }
    // NaN or far away on a degenerate matrix: 0, as on the focus (every spread keeps 0).
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    t = _mm_and_pd(_mm_andnot_pd(atFocus, _mm_cmplt_pd(_mm_and_pd(t, absMask), _mm_set1_pd(1e9))), t);
    __m128d p;
    if (S == Spread::kPad) {
        p = _mm_min_pd(_mm_max_pd(t, _mm_setzero_pd()), _mm_set1_pd(1.0));
    } else if (S == Spread::kRepeat) {
        p = _mm_sub_pd(t, floorPd(t));
    } else {
        t = _mm_and_pd(t, absMask);
        const __m128i whole = _mm_cvttpd_epi32(t);
        const __m128d frac = _mm_sub_pd(t, _mm_cvtepi32_pd(whole));
        // Odd whole parts run backwards.
        const __m128i odd = _mm_and_si128(whole, _mm_set1_epi32(1));
        const __m128d oddMask = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_unpacklo_epi32(odd, odd), _mm_set1_epi32(1)));
        p = select(oddMask, _mm_sub_pd(_mm_set1_pd(1.0), frac), frac);
    }
    return _mm_sub_pd(_mm_mul_pd(p, _mm_set1_pd(256.0)), _mm_set1_pd(0.5));
}

template <FillKind Kind, Spread S>
void spanCoordinates(const Matrix& m, double focal, int x, int y, int len, double* u) {
    // Each pixel centre mapped on its own: (a·x + c·y) + tx, as Matrix::apply does.
    const double py = y + 0.5;
    const __m128d a = _mm_set1_pd(m.a), b = _mm_set1_pd(m.b), cy = _mm_set1_pd(m.c * py), dy = _mm_set1_pd(m.d * py);
    const __m128d tx = _mm_set1_pd(m.tx), ty = _mm_set1_pd(m.ty), two = _mm_set1_pd(2.0);
    __m128d px = _mm_set_pd(x + 1.5, x + 0.5);
    int i = 0;
    for (; i < len; i += 2, px = _mm_add_pd(px, two)) {
        const __m128d qx = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, px), cy), tx);
        const __m128d qy = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b, px), dy), ty);
        const __m128d v = rampCoordinates<Kind, S>(qx, qy, focal);
        if (i + 1 < len) _mm_storeu_pd(u + i, v);
        else _mm_store_sd(u + i, v);
    }
}
#else
template <FillKind Kind, Spread S>
double rampCoordinate(Point q, double focal) {
    double t;
    if (Kind == FillKind::kLinear) {
        t = (q.x + 16384.0) / 32768.0;
    } else {
        double ux = q.x / 16384.0, uy = q.y / 16384.0;
        if (Kind == FillKind::kRadial) {
            t = std::sqrt(ux * ux + uy * uy);
        } else {
            double ex = ux - focal, ey = uy, d = std::sqrt(ex * ex + ey * ey);
            if (d == 0) return -0.5;
            ex /= d;
            ey /= d;
            double reach = std::sqrt(1 - focal * focal * ey * ey) - focal * ex;
            t = reach > 0 ? d / reach : 1;
        }
    }
    if (!(std::fabs(t) < 1e9)) t = 0;
    double p;
    if (S == Spread::kPad) {
        p = std::clamp(t, 0.0, 1.0);
    } else if (S == Spread::kRepeat) {
        p = t - std::floor(t);
    } else {
        t = std::fabs(t);
        double whole = std::floor(t);
        p = std::fmod(whole, 2.0) == 1.0 ? 1 - (t - whole) : t - whole;
    }
    return p * 256.0 - 0.5;
}

template <FillKind Kind, Spread S>
void spanCoordinates(const Matrix& m, double focal, int x, int y, int len, double* u) {
    for (int i = 0; i < len; ++i) u[i] = rampCoordinate<Kind, S>(m.apply({x + i + 0.5, y + 0.5}), focal);
}
#endif

template <FillKind Kind>
void spanCoordinates(Spread spread, const Matrix& m, double focal, int x, int y, int len, double* u) {
    switch (spread) {
    case Spread::kPad:
        return spanCoordinates<Kind, Spread::kPad>(m, focal, x, y, len, u);
    case Spread::kReflect:
        return spanCoordinates<Kind, Spread::kReflect>(m, focal, x, y, len, u);
    case Spread::kRepeat:
        return spanCoordinates<Kind, Spread::kRepeat>(m, focal, x, y, len, u);
    }
}

}  // namespace

GradientPaint::GradientPaint(FillKind kind, const Gradient& g, const Matrix& toGradient, const ColorTransform& cx,
                             bool filtered)
    : kind_(kind == FillKind::kFocal && g.focalPoint == 0 ? FillKind::kRadial : kind),
      spread_(g.spread),
      linearRgb_(g.linearRgb),
      filtered_(filtered),
      focal_(g.focalPoint),
      inverse_(toGradient),
      cx_(cx) {
    perPixel = true;
    Rgba ramp[256];
    buildRamp(g, ramp);
    for (int i = 0; i < 256; ++i) {
        ramp_[i][0] = ramp[i].r;
        ramp_[i][1] = ramp[i].g;
        ramp_[i][2] = ramp[i].b;
        ramp_[i][3] = ramp[i].a;
        for (int ch = 0; ch < 3; ++ch)
            srgbRamp_[i][ch] = linearRgb_ ? static_cast<float>(toSrgb(ramp_[i][ch] / 255.0)) : 0.f;
    }
    opaque = true;
    for (int i = 0; i < 256; ++i) {
        entries_[i] = color(i, i, 0.f);
        // A filtered read between two opaque entries is opaque too: their alphas mix to 255.
        opaque &= entries_[i] >> 24 == 255;
    }
}

void GradientPaint::positions(int x, int y, int len, double* u) const {
    switch (kind_) {
    case FillKind::kLinear:
        return spanCoordinates<FillKind::kLinear>(spread_, inverse_, focal_, x, y, len, u);
    case FillKind::kFocal:
        return spanCoordinates<FillKind::kFocal>(spread_, inverse_, focal_, x, y, len, u);
    default:
        return spanCoordinates<FillKind::kRadial>(spread_, inverse_, focal_, x, y, len, u);
    }
}

uint32_t GradientPaint::color(int i0, int i1, float f) const {
    float c[4];
    for (int ch = 0; ch < 4; ++ch) c[ch] = ramp_[i0][ch] + (ramp_[i1][ch] - ramp_[i0][ch]) * f;
    // Read at an entry, the colour is that entry's: its conversion was made once.
    if (linearRgb_)
        for (int ch = 0; ch < 3; ++ch) c[ch] = f == 0.f ? srgbRamp_[i0][ch] : static_cast<float>(toSrgb(c[ch] / 255.0));
    for (int ch = 0; ch < 4; ++ch) c[ch] = std::clamp(c[ch] * cx_.mult[ch] + cx_.add[ch], 0.f, 255.f);
    float a = c[3] / 255.f;
    auto pm = [&](float v) { return static_cast<uint32_t>(v * a + 0.5f); };
    return static_cast<uint32_t>(c[3] + 0.5f) << 24 | pm(c[0]) << 16 | pm(c[1]) << 8 | pm(c[2]);
}

void GradientPaint::shade(int x, int y, int len, uint32_t* out) const {
    // The ramp is sampled like a 256-texel texture between texel centres: filtered, or
    // (unfiltered) the texel whose centre lies at or before the position, which puts hard
    // steps where the reference images show them. Coordinates lie within [−½, 255½].
    constexpr int kChunk = 128;
    double u[kChunk];
    for (int done = 0; done < len; done += kChunk) {
        const int n = std::min(kChunk, len - done);
        positions(x + done, y, n, u);
        uint32_t* o = out + done;
        if (!filtered_) {
            // The entry at or before: truncation is the floor here, but for [−½, 0).
            for (int i = 0; i < n; ++i) o[i] = entries_[static_cast<int>(u[i])];
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const int i0 = static_cast<int>(std::floor(u[i]));
            o[i] = color(std::max(i0, 0), std::min(i0 + 1, 255), static_cast<float>(u[i] - i0));
        }
    }
}

BitmapPaint::BitmapPaint(const Bitmap& bitmap, const Matrix& toBitmap, const ColorTransform& cx, bool repeat,
                         bool smooth)
    : bitmap_(bitmap), inverse_(toBitmap), cx_(cx), identity_(cx.isIdentity()), repeat_(repeat), smooth_(smooth) {}

uint32_t BitmapPaint::transform(uint32_t px) const {
    // The colour transform applies to the straight colour.
    uint32_t a = px >> 24;
    if (a == 0 && cx_.add[3] <= 0) return 0;
    auto straight = [&](int shift) {
        uint32_t v = px >> shift & 0xFF;
        return static_cast<uint8_t>(a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0);
    };
    return packPremultiplied(cx_.apply(Rgba{straight(16), straight(8), straight(0), static_cast<uint8_t>(a)}));
}

namespace {

// Texels p00 p01 (one row) and p10 p11 (the next) mixed by the 8-bit fractions fx across and
// fy down: each row first, per channel (p·(256 − f) + q·f) >> 8, then the two rows alike.
inline uint32_t bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
    // Both rows at once in 16-bit lanes: the low half of each register is the upper row.
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p00)), _mm_cvtsi32_si128(static_cast<int>(p10))), zero);
    const __m128i right = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p01)), _mm_cvtsi32_si128(static_cast<int>(p11))), zero);
    const __m128i rows =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - fx))),
                                     _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(fx)))),
                       8);
    const __m128i mixed = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(rows, _mm_set1_epi16(static_cast<short>(256 - fy))),
                      _mm_mullo_epi16(_mm_unpackhi_epi64(rows, rows), _mm_set1_epi16(static_cast<short>(fy)))),
        8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
#else
    // Channel by channel, two at a time.
    auto lerp = [](uint32_t p, uint32_t q, uint32_t w) {
        uint32_t rb = ((p & 0x00FF00FFu) * (256 - w) + (q & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
        uint32_t ag = ((p >> 8 & 0x00FF00FFu) * (256 - w) + (q >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
        return rb | ag;
    };
    return lerp(lerp(p00, p01, fx), lerp(p10, p11, fx), fy);
#endif
}

// One axis of the bitmap along a span: the coordinate of each pixel (already moved back by
// half a texel when smoothed, so that its whole part is the first texel to read), stepped
// without a matrix per pixel. A repeating axis keeps its coordinate within [0, size); a
// clamped one is read within [−2, size + 2], where every texel index clamps as it would
// from any coordinate further out.
template <bool Repeat>
class Axis {
public:
    Axis(double start, double step, int size) : size_(size) {
        const double n = size;
        if (Repeat) {
            // Far out (or NaN from a degenerate matrix) the phase means nothing: start at 0.
            pos_ = std::fabs(start) < 1e15 ? start - std::floor(start / n) * n : 0;
            step_ = std::fabs(step) < 1e15 ? std::fmod(step, n) : 0;
            if (!(pos_ >= 0 && pos_ < n)) pos_ = 0;
        } else if (std::fabs(start) < 1e300 && std::fabs(step) < 1e300) {
            pos_ = start;
            step_ = step;
        } else {
            pos_ = step_ = 0;  // NaN or infinite from a degenerate matrix
        }
    }
    // Whole texel index (unwrapped for a clamped axis: may lie outside [0, size)) and the
    // 8-bit fraction, then moves on by one pixel.
    void next(int& index, uint32_t& fraction) {
        // 32.32 fixed point of a value kept positive (a clamped axis is offset by 4), so that
        // truncation is the floor.
        const double u = Repeat ? pos_ : std::clamp(pos_, -2.0, size_ + 2.0) + 4;
        const int64_t fixed = static_cast<int64_t>(u * 4294967296.0);
        index = static_cast<int>(fixed >> 32) - (Repeat ? 0 : 4);
        fraction = static_cast<uint32_t>(fixed >> 24) & 0xFF;
        pos_ += step_;
        if (Repeat) {
            if (pos_ >= size_) pos_ -= size_;
            else if (pos_ < 0) pos_ += size_;
        }
    }
    // The texel indices i and i + 1 within the bitmap.
    int first(int i) const { return Repeat ? (i >= size_ ? i - size_ : i) : std::clamp(i, 0, size_ - 1); }
    int second(int i) const {
        return Repeat ? (i + 1 >= size_ ? i + 1 - size_ : i + 1) : std::clamp(i + 1, 0, size_ - 1);
    }

private:
    double pos_, step_;
    int size_;
};

// Texels of a span starting at bitmap point q that moves by (du, dv) per pixel, as they
// stand (no colour transform).
template <bool Repeat, bool Smooth>
void sampleSpan(const Bitmap& bitmap, Point q, double du, double dv, int len, uint32_t* out) {
    const int w = bitmap.width;
    const uint32_t* pixels = bitmap.pixels.data();
    // Bilinear reads are centred between texels: half a texel back.
    const double back = Smooth ? 0.5 : 0.0;
    Axis<Repeat> across(q.x - back, du, w), down(q.y - back, dv, bitmap.height);
    if (dv == 0) {
        // Rows of the bitmap that stay the same along the span (no rotation or skew).
        int iy;
        uint32_t fy;
        down.next(iy, fy);
        const uint32_t* row = pixels + static_cast<size_t>(down.first(iy)) * w;
        const uint32_t* below = pixels + static_cast<size_t>(down.second(iy)) * w;
        for (int i = 0; i < len; ++i) {
            int ix;
            uint32_t fx;
            across.next(ix, fx);
            const int x0 = across.first(ix);
            if (!Smooth) {
                out[i] = row[x0];
            } else {
                const int x1 = across.second(ix);
                out[i] = bilinear(row[x0], row[x1], below[x0], below[x1], fx, fy);
            }
        }
        return;
    }
    for (int i = 0; i < len; ++i) {
        int ix, iy;
        uint32_t fx, fy;
        across.next(ix, fx);
        down.next(iy, fy);
        const uint32_t* row = pixels + static_cast<size_t>(down.first(iy)) * w;
        if (!Smooth) {
            out[i] = row[across.first(ix)];
        } else {
            const uint32_t* below = pixels + static_cast<size_t>(down.second(iy)) * w;
            const int x0 = across.first(ix), x1 = across.second(ix);
            out[i] = bilinear(row[x0], row[x1], below[x0], below[x1], fx, fy);
        }
    }
}

}  // namespace

void BitmapPaint::shade(int x, int y, int len, uint32_t* out) const {
    const Point q = inverse_.apply({x + 0.5, y + 0.5});
    const double du = inverse_.a, dv = inverse_.b;
    if (repeat_) {
        if (smooth_) sampleSpan<true, true>(bitmap_, q, du, dv, len, out);
        else sampleSpan<true, false>(bitmap_, q, du, dv, len, out);
    } else {
        if (smooth_) sampleSpan<false, true>(bitmap_, q, du, dv, len, out);
        else sampleSpan<false, false>(bitmap_, q, du, dv, len, out);
    }
    if (!identity_)
        for (int i = 0; i < len; ++i) out[i] = transform(out[i]);
}

}  // namespace swf
