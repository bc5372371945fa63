#include "swfplayer/render/filters.h"

#include "swfplayer/base/limits.h"
#include "swfplayer/render/paint.h"
#include "swfplayer/base/pixel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swf {

namespace {

// The blur the reference player shows at a zoom: a blur of 1 is none at every scale.
double scaledBlur(double blur, double scale) {
    if (!(blur > 1)) return 0;
    return (blur - 1) * scale + 1;
}

// Pixels a blur of width w (after scaling) spreads an edge by, per pass.
int blurReach(double w) { return w > 1 ? static_cast<int>(std::ceil(w / 2)) : 0; }

bool usesShadowPlane(FilterKind k) {
    return k == FilterKind::kDropShadow || k == FilterKind::kGlow || k == FilterKind::kBevel ||
           k == FilterKind::kGradientGlow || k == FilterKind::kGradientBevel;
}

bool hasDistance(FilterKind k) {
    return k == FilterKind::kDropShadow || k == FilterKind::kBevel || k == FilterKind::kGradientBevel ||
           k == FilterKind::kGradientGlow;
}

// Averages are truncated to 8 bits; the float sum of a whole average may land below it by
// the error of its roundings (the product, the sum and the weights, each within half an
// ulp, at most 255), and that much is added first so that it is not cut to the next lower
// value. Nothing more: a true average below a whole value stays below it.
constexpr float kTruncateSlack = 255 * 4 * (FLT_EPSILON / 2);

// One line of n samples, each `step` apart, blurred by a box of width w into out (one
// after the other). Running sum of the whole-pixel window; the two pixels just outside it weigh
// what is left of w.
void blurLine(const uint8_t* in, size_t step, uint8_t* out, int n, double w, uint8_t outside,
              std::vector<int>& padded) {
    int r = static_cast<int>((w - 1) / 2);
    float end = static_cast<float>((w - (2 * r + 1)) / 2);
    float inverse = static_cast<float>(1 / w);
    int pad = r + 1;
    padded.assign(static_cast<size_t>(n) + 2 * pad + 1, outside);
    for (int i = 0; i < n; ++i) padded[i + pad] = in[i * step];
    const int* x = padded.data() + pad;
    int sum = 0;
    for (int k = -r; k <= r; ++k) sum += x[k];
    for (int i = 0; i < n; ++i) {
        float v = (static_cast<float>(sum) + end * static_cast<float>(x[i - r - 1] + x[i + r + 1])) * inverse;
        out[i] = static_cast<uint8_t>(std::min(255.0f, v + kTruncateSlack));
        sum += x[i + r + 1] - x[i - r];
    }
}

#if defined(__SSE2__)
// blurLine for the four channels of a row of n pixels at once, in place: the same sums and
// the same single-precision steps, channel by channel in the lanes, so the same bytes.
void blurPixels(uint8_t* row, int n, double w, uint8_t outside, std::vector<uint32_t>& padded) {
    int r = static_cast<int>((w - 1) / 2);
    float end = static_cast<float>((w - (2 * r + 1)) / 2);
    float inverse = static_cast<float>(1 / w);
    int pad = r + 1;
    padded.assign(static_cast<size_t>(n) + 2 * pad + 1, outside * 0x01010101u);
    std::memcpy(padded.data() + pad, row, static_cast<size_t>(n) * 4);
    const uint32_t* x = padded.data() + pad;
    const __m128i zero = _mm_setzero_si128();
    auto channels = [&](int i) {
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(x[i])), zero), zero);
    };
    __m128i sum = zero;
    for (int k = -r; k <= r; ++k) sum = _mm_add_epi32(sum, channels(k));
    const __m128 ends = _mm_set1_ps(end), inverses = _mm_set1_ps(inverse), slack = _mm_set1_ps(kTruncateSlack),
                 top = _mm_set1_ps(255.0f);
    for (int i = 0; i < n; ++i) {
        const __m128i entering = channels(i + r + 1);
        const __m128 edges = _mm_cvtepi32_ps(_mm_add_epi32(channels(i - r - 1), entering));
        const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sum), _mm_mul_ps(ends, edges)), inverses);
        __m128i q = _mm_cvttps_epi32(_mm_min_ps(top, _mm_add_ps(v, slack)));
        q = _mm_packs_epi32(q, q);
        q = _mm_packus_epi16(q, q);
        const uint32_t pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(q));
        std::memcpy(row + static_cast<size_t>(i) * 4, &pixel, 4);
        sum = _mm_add_epi32(sum, _mm_sub_epi32(entering, channels(i - r)));
    }
}
#endif

// The vertical box over whole rows at once: a running sum per column keeps memory access in
// row order.
void blurColumns(uint8_t* data, int rowLength, int height, double h, uint8_t outside, std::vector<uint8_t>& result,
                 std::vector<int>& sums) {
    int r = static_cast<int>((h - 1) / 2);
    float end = static_cast<float>((h - (2 * r + 1)) / 2);
    float inverse = static_cast<float>(1 / h);
    size_t len = static_cast<size_t>(rowLength);
    result.resize(len * height);
    sums.assign(len, 0);
    std::vector<uint8_t> outsideRow(len, outside);
    auto row = [&](int y) { return y < 0 || y >= height ? outsideRow.data() : data + static_cast<size_t>(y) * len; };
    for (int k = -r; k <= r; ++k) {
        const uint8_t* src = row(k);
        for (size_t j = 0; j < len; ++j) sums[j] += src[j];
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t *above = row(y - r - 1), *below = row(y + r + 1), *leaving = row(y - r);
        uint8_t* dst = result.data() + static_cast<size_t>(y) * len;
        for (size_t j = 0; j < len; ++j) {
            float v = (static_cast<float>(sums[j]) + end * static_cast<float>(above[j] + below[j])) * inverse;
            dst[j] = static_cast<uint8_t>(std::min(255.0f, v + kTruncateSlack));
            sums[j] += below[j] - leaving[j];
        }
    }
    std::memcpy(data, result.data(), result.size());
}

// The plane moved by (−dx, −dy) whole pixels: each pixel takes the value at (x + dx, y + dy),
// `outside` beyond the image.
void shiftPlane(const std::vector<uint8_t>& in, int width, int height, int dx, int dy, uint8_t outside,
                std::vector<uint8_t>& out) {
    out.assign(in.size(), outside);
    int x0 = std::clamp(-dx, 0, width), x1 = std::clamp(width - dx, 0, width);
    if (x0 >= x1) return;
    for (int y = 0; y < height; ++y) {
        int sy = y + dy;
        if (sy < 0 || sy >= height) continue;
        std::memcpy(out.data() + static_cast<size_t>(y) * width + x0,
                    in.data() + static_cast<size_t>(sy) * width + x0 + dx, static_cast<size_t>(x1 - x0));
    }
}

uint8_t strengthen(int v, double strength) {
    double s = v * strength;
    return static_cast<uint8_t>(s >= 255 ? 255 : s + 0.5);
}

uint32_t unpremultiply(uint32_t px, float out[4]) {
    uint32_t a = px >> 24;
    float k = a ? 255.0f / static_cast<float>(a) : 0.0f;
    out[0] = static_cast<float>(px >> 16 & 0xFF) * k;
    out[1] = static_cast<float>(px >> 8 & 0xFF) * k;
    out[2] = static_cast<float>(px & 0xFF) * k;
    out[3] = static_cast<float>(a);
    return a;
}

uint32_t premultiplyClamped(const float c[4]) {
    // A matrix of huge entries gives infinities whose sums are NaN: no channel at all.
    auto clamp = [](float v) { return !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5f); };
    Rgba s{static_cast<uint8_t>(clamp(c[0])), static_cast<uint8_t>(clamp(c[1])), static_cast<uint8_t>(clamp(c[2])),
           static_cast<uint8_t>(clamp(c[3]))};
    return packPremultiplied(s);
}

void colorMatrix(const Filter& f, FilterImage& image) {
    if (f.matrix.size() != 20) return;
    const float* m = f.matrix.data();
    for (uint32_t& px : image.pixels) {
        float c[4], o[4];
        unpremultiply(px, c);
        for (int row = 0; row < 4; ++row)
            o[row] = m[row * 5] * c[0] + m[row * 5 + 1] * c[1] + m[row * 5 + 2] * c[2] + m[row * 5 + 3] * c[3] +
                     m[row * 5 + 4];
        px = premultiplyClamped(o);
    }
}

void convolution(const Filter& f, FilterImage& image) {
    int mx = f.matrixX, my = f.matrixY;
    size_t taps = static_cast<size_t>(mx) * my;
    if (taps == 0 || f.matrix.size() != taps) return;
    if (image.pixels.size() * taps > kMaxConvolutionWork) return;  // too costly: not applied
    double divisor = f.divisor != 0 ? f.divisor : 1;
    int w = image.width, h = image.height;
    // Straight colour when alpha is kept (the weights then act on what is seen), else
    // premultiplied channels so that transparent pixels contribute nothing.
    std::vector<float> src(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        uint32_t px = image.pixels[i];
        if (f.preserveAlpha) {
            unpremultiply(px, &src[i * 4]);
        } else {
            src[i * 4] = static_cast<float>(px >> 16 & 0xFF);
            src[i * 4 + 1] = static_cast<float>(px >> 8 & 0xFF);
            src[i * 4 + 2] = static_cast<float>(px & 0xFF);
            src[i * 4 + 3] = static_cast<float>(px >> 24);
        }
    }
    float fallback[4];
    uint32_t defaultPm = packPremultiplied(f.defaultColor);
    if (f.preserveAlpha) {
        fallback[0] = f.defaultColor.r;
        fallback[1] = f.defaultColor.g;
        fallback[2] = f.defaultColor.b;
        fallback[3] = f.defaultColor.a;
    } else {
        fallback[0] = static_cast<float>(defaultPm >> 16 & 0xFF);
        fallback[1] = static_cast<float>(defaultPm >> 8 & 0xFF);
        fallback[2] = static_cast<float>(defaultPm & 0xFF);
        fallback[3] = static_cast<float>(defaultPm >> 24);
    }
    std::vector<uint32_t> out(image.pixels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < my; ++j)
                for (int i = 0; i < mx; ++i) {
                    int sx = x + i - mx / 2, sy = y + j - my / 2;
                    const float* s = fallback;
                    if (f.clamp || (sx >= 0 && sy >= 0 && sx < w && sy < h)) {
                        sx = std::clamp(sx, 0, w - 1);
                        sy = std::clamp(sy, 0, h - 1);
                        s = &src[(static_cast<size_t>(sy) * w + sx) * 4];
                    }
                    float k = f.matrix[static_cast<size_t>(j) * mx + i];
                    for (int c = 0; c < 4; ++c) sum[c] += s[c] * k;
                }
            size_t at = static_cast<size_t>(y) * w + x;
            float v[4];
            for (int c = 0; c < 4; ++c) v[c] = static_cast<float>(sum[c] / divisor + f.bias);
            if (f.preserveAlpha) {
                v[3] = src[at * 4 + 3];
                out[at] = premultiplyClamped(v);
            } else {
                auto clamp = [](float c) { return !(c > 0) ? 0u : c >= 255 ? 255u : static_cast<uint32_t>(c + 0.5f); };
                uint32_t a = clamp(v[3]);
                out[at] =
                    a << 24 | std::min(clamp(v[0]), a) << 16 | std::min(clamp(v[1]), a) << 8 | std::min(clamp(v[2]), a);
            }
        }
    image.pixels.swap(out);
}

// Drop shadow, glow, bevel and the gradient filters: a blurred plane of the object's alpha,
// moved, strengthened, coloured and composited with the object.
void shadowFilter(const Filter& f, double scale, FilterImage& image) {
    int w = image.width, h = image.height;
    size_t n = image.pixels.size();
    bool bevel = f.kind == FilterKind::kBevel || f.kind == FilterKind::kGradientBevel;
    bool gradient = f.kind == FilterKind::kGradientGlow || f.kind == FilterKind::kGradientBevel;
    if (f.colors.empty() || (bevel && !gradient && f.colors.size() < 2)) return;
    // The inner glow and shadow grow inwards from the outside: they blur the inverse alpha.
    bool inverse = f.inner && !bevel;
    uint8_t outside = inverse ? 255 : 0;
    std::vector<uint8_t> plane(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t a = static_cast<uint8_t>(image.pixels[i] >> 24);
        plane[i] = inverse ? 255 - a : a;
    }
    boxBlur(plane.data(), w, h, 1, scaledBlur(f.blurX, scale), scaledBlur(f.blurY, scale), f.passes, outside);
    // Shadows and bevels move by whole device pixels, the offset rounded to the nearest: the
    // reference images show a shadow at a distance of 10 at 45° exactly 7 pixels across and
    // down, its edges as sharp as the object's, not shifted by a smooth sub-pixel step.
    double dist = hasDistance(f.kind) ? f.distance * scale : 0;
    auto whole = [](double v, int limit) {
        return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, -double(limit), double(limit)))) : 0;
    };
    int dx = whole(dist * std::cos(f.angle), w), dy = whole(dist * std::sin(f.angle), h);

    // Ramps of the gradient filters, premultiplied.
    uint32_t ramp[256];
    if (gradient) {
        Gradient g;
        for (size_t i = 0; i < f.colors.size(); ++i)
            g.stops.push_back({i < f.ratios.size() ? f.ratios[i] : uint8_t(0), f.colors[i]});
        Rgba straight[256];
        buildRamp(g, straight);
        for (int i = 0; i < 256; ++i) ramp[i] = packPremultiplied(straight[i]);
    }

    std::vector<uint8_t> first, second;
    if (bevel) {
        // The side facing the light (towards −d) catches the highlight, the far side the
        // shadow.
        shiftPlane(plane, w, h, dx, dy, outside, first);
        shiftPlane(plane, w, h, -dx, -dy, outside, second);
    } else {
        shiftPlane(plane, w, h, -dx, -dy, outside, first);
    }
    uint32_t color0 = packPremultiplied(f.colors[0]);
    uint32_t color1 = f.colors.size() > 1 ? packPremultiplied(f.colors[1]) : 0;
    bool showObject = f.compositeSource && !f.knockout;
    for (size_t i = 0; i < n; ++i) {
        uint32_t src = image.pixels[i];
        uint32_t a = src >> 24;
        uint32_t effect;
        if (bevel) {
            int diff = int(first[i]) - int(second[i]);
            uint8_t hi = strengthen(std::max(diff, 0), f.strength);
            uint8_t lo = strengthen(std::max(-diff, 0), f.strength);
            if (gradient) {
                int pos = std::clamp(128 - (127 * hi + 127) / 255 + (127 * lo + 127) / 255, 0, 255);
                effect = ramp[pos];
            } else {
                effect = scalePixel(color0, hi) + scalePixel(color1, lo);
            }
        } else {
            uint8_t p = strengthen(first[i], f.strength);
            effect = gradient ? ramp[p] : scalePixel(color0, p);
        }
        // Where the effect shows: inner ones inside the object, outer ones outside it (the
        // object covers them, or knockout cuts them out; hidden objects leave a glow or
        // shadow whole), a bevel on top everywhere.
        uint32_t out;
        if (f.inner) {
            // On the object, source-atop: the effect is kept where the object is (by its
            // alpha) and covers the object by the effect's own alpha. Over the object scaled
            // that way, a translucent object would show through less than the effect's
            // alpha leaves it, which the bevel's reference images (a translucent ball)
            // show too strong.
            uint32_t onObject = scalePixel(effect, a);
            out = showObject ? onObject + scalePixel(src, 255 - (effect >> 24)) : onObject;
        } else if (bevel && f.onTop) {
            out = showObject ? over(effect, src) : effect;
        } else if (showObject) {
            out = over(src, effect);
        } else {
            out = f.knockout || bevel ? scalePixel(effect, 255 - a) : effect;
        }
        image.pixels[i] = out;
    }
}

}  // namespace

int filterMargin(const FilterList& filters, double scale) {
    double margin = 0;
    for (const Filter& f : filters) {
        if (f.kind != FilterKind::kBlur && !usesShadowPlane(f.kind)) continue;
        int passes = std::min(f.passes, kMaxFilterPasses);
        int reach = std::max(blurReach(scaledBlur(f.blurX, scale)), blurReach(scaledBlur(f.blurY, scale)));
        margin += static_cast<double>(passes) * reach;
        if (hasDistance(f.kind)) margin += std::ceil(std::fabs(f.distance * scale));
    }
    return static_cast<int>(std::min<double>(margin, kMaxFilterMargin));
}

uint64_t filterWork(const FilterList& filters) {
    uint64_t work = 0;
    for (const Filter& f : filters) {
        if (f.kind == FilterKind::kConvolution) work += static_cast<uint64_t>(f.matrixX) * f.matrixY;
        else if (f.kind == FilterKind::kColorMatrix) work += 1;
        else work += static_cast<uint64_t>(std::clamp(f.passes, 1, kMaxFilterPasses));
    }
    return work;
}

void applyFilters(const FilterList& filters, double scale, FilterImage& image) {
    if (image.pixels.empty()) return;
    for (const Filter& f : filters) {
        switch (f.kind) {
        case FilterKind::kBlur:
            boxBlur(reinterpret_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 4,
                    scaledBlur(f.blurX, scale), scaledBlur(f.blurY, scale), f.passes);
            break;
        case FilterKind::kColorMatrix:
            colorMatrix(f, image);
            break;
        case FilterKind::kConvolution:
            convolution(f, image);
            break;
        default:
            if (f.strength > 0) shadowFilter(f, scale, image);
            break;
        }
    }
}

void boxBlur(uint8_t* data, int width, int height, int channels, double bx, double by, int passes, uint8_t outside) {
    if (width <= 0 || height <= 0) return;
    passes = std::min(passes, kMaxFilterPasses);
    // A box wider than the image and its margin is as good as one that wide.
    bx = std::min(bx, 2.0 * width + 1);
    by = std::min(by, 2.0 * height + 1);
    std::vector<uint8_t> line, result;
    std::vector<int> padded, sums;
    std::vector<uint32_t> paddedPixels;
    for (int pass = 0; pass < passes; ++pass) {
        if (bx > 1) {
            line.resize(static_cast<size_t>(width));
            for (int y = 0; y < height; ++y) {
                uint8_t* row = data + static_cast<size_t>(y) * width * channels;
#if defined(__SSE2__)
                if (channels == 4) {
                    blurPixels(row, width, bx, outside, paddedPixels);
                    continue;
                }
#endif
                for (int c = 0; c < channels; ++c) {
                    blurLine(row + c, channels, line.data(), width, bx, outside, padded);
                    for (int x = 0; x < width; ++x) row[static_cast<size_t>(x) * channels + c] = line[x];
                }
            }
        }
        if (by > 1) blurColumns(data, width * channels, height, by, outside, result, sums);
    }
}

}  // namespace swf
