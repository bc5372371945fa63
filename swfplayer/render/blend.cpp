#include "swfplayer/render/blend.h"

#include "swfplayer/base/pixel.h"

#include <algorithm>
#include <cstdlib>

namespace swf {

namespace {

// The blend of premultiplied 8-bit channels in integers: each mode's formula on colours
// scaled to 0…1 (s for the object, d for the backdrop) multiplied out by 255², so that a
// result channel is N / 255 for an integer N, rounded to the nearest (255 is odd: no ties),
// then clamped to 0…alpha as a premultiplied pixel must be.
struct Channels {
    int r, g, b, a;
};

inline Channels unpack(uint32_t p) {
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF),
            static_cast<int>(p >> 24)};
}

// N / 255 rounded, for N ≥ 0 (negative N, from channels above their alpha: 0).
inline uint32_t div255(int n) { return n <= 0 ? 0 : static_cast<uint32_t>((n + 127) / 255); }

inline uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    a = std::min<uint32_t>(a, 255);
    return a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
}

// Separable modes: what only one side covers shows as it is, the overlap blends:
// (1 − da)·sc + (1 − sa)·dc + sa·da·B(sc / sa, dc / da), where sa·da·B(…) is the mode's
// term below in premultiplied channels (no division by alpha).
template <uint8_t Mode>
inline int term(int sc, int dc, int sa, int da) {
    switch (Mode) {
    case kBlendMultiply:
        return sc * dc;
    case kBlendScreen:
        return sc * da + dc * sa - sc * dc;
    case kBlendLighten:
        return std::max(sc * da, dc * sa);
    case kBlendDarken:
        return std::min(sc * da, dc * sa);
    case kBlendDifference:
        return std::abs(sc * da - dc * sa);
    case kBlendOverlay:  // by the backdrop: d ≤ ½
        return 2 * dc <= da ? 2 * sc * dc : sa * da - 2 * (sa - sc) * (da - dc);
    case kBlendHardLight:  // by the object: s ≤ ½
        return 2 * sc <= sa ? 2 * sc * dc : sa * da - 2 * (sa - sc) * (da - dc);
    default:  // B(s, d) = s: plain source-over
        return sc * da;
    }
}

template <uint8_t Mode>
inline uint32_t blendPixel(uint32_t sp, uint32_t dp) {
    const Channels s = unpack(sp), d = unpack(dp);
    switch (Mode) {
    case kBlendAdd:
        return pack(std::min(s.r + d.r, 255), std::min(s.g + d.g, 255), std::min(s.b + d.b, 255),
                    std::min(s.a + d.a, 255));
    case kBlendSubtract:
        return pack(std::max(d.r - s.r, 0), std::max(d.g - s.g, 0), std::max(d.b - s.b, 0), d.a);
    case kBlendInvert: {
        // The backdrop inverted where the object covers it.
        auto c = [&](int dc) { return div255(s.a * (d.a - dc) + (255 - s.a) * dc); };
        return pack(c(d.r), c(d.g), c(d.b), d.a);
    }
    case kBlendAlpha:
        return pack(div255(d.r * s.a), div255(d.g * s.a), div255(d.b * s.a), div255(d.a * s.a));
    case kBlendErase:
        return pack(div255(d.r * (255 - s.a)), div255(d.g * (255 - s.a)), div255(d.b * (255 - s.a)),
                    div255(d.a * (255 - s.a)));
    default: {
        auto c = [&](int sc, int dc) {
            return div255((255 - d.a) * sc + (255 - s.a) * dc + term<Mode>(sc, dc, s.a, d.a));
        };
        return pack(c(s.r, d.r), c(s.g, d.g), c(s.b, d.b), div255(255 * (s.a + d.a) - s.a * d.a));
    }
    }
}

#if defined(__SSE2__)
// Four pixels, layer and backdrop both opaque. Multiply s·d, screen s + d − s·d, overlay and
// hard light 2·s·d or 1 − 2·(1 − s)·(1 − d) take products of at most 255² (doubled, of at
// most 2·255·127), each divided by 255 and rounded in integers as blendPixel does.
template <uint8_t Mode>
inline __m128i opaqueFour(__m128i s, __m128i d) {
    // Opaque on both sides the others need no product: max, min, |s − d|, clamped sums and
    // differences, byte by byte, the result opaque.
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    switch (Mode) {
    case kBlendLighten:
        return _mm_max_epu8(s, d);
    case kBlendDarken:
        return _mm_min_epu8(s, d);
    case kBlendDifference:
        return _mm_or_si128(_mm_or_si128(_mm_subs_epu8(s, d), _mm_subs_epu8(d, s)), opaque);
    case kBlendAdd:
        return _mm_adds_epu8(s, d);
    case kBlendSubtract:
        return _mm_or_si128(_mm_subs_epu8(d, s), opaque);
    default:
        break;
    }
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    auto half = [&](__m128i s16, __m128i d16) {
        __m128i a = s16, b = d16, low = full;
        if (Mode == kBlendOverlay || Mode == kBlendHardLight) {
            // The low half of the condition's side doubles the product; the high one
            // doubles the product of the complements, taken from 1.
            low = _mm_cmplt_epi16(Mode == kBlendOverlay ? d16 : s16, _mm_set1_epi16(128));
            a = _mm_or_si128(_mm_and_si128(low, s16), _mm_andnot_si128(low, _mm_sub_epi16(full, s16)));
            b = _mm_or_si128(_mm_and_si128(low, d16), _mm_andnot_si128(low, _mm_sub_epi16(full, d16)));
        }
        __m128i product = _mm_mullo_epi16(a, b);  // the low 16 bits of at most 255²: all of it
        // Doubled, the product of the low halves' sides (one of them below 128) still fits.
        if (Mode == kBlendOverlay || Mode == kBlendHardLight) product = _mm_slli_epi16(product, 1);
        // N / 255 rounded as (N + 128 + ((N + 128) >> 8)) >> 8, in 16 bits: exact for every
        // N up to 65280, and no sum passes 65535.
        const __m128i n = _mm_add_epi16(product, _mm_set1_epi16(128));
        const __m128i r = _mm_srli_epi16(_mm_add_epi16(n, _mm_srli_epi16(n, 8)), 8);
        if (Mode == kBlendMultiply) return r;
        if (Mode == kBlendScreen) return _mm_sub_epi16(_mm_add_epi16(s16, d16), r);
        return _mm_or_si128(_mm_and_si128(low, r), _mm_andnot_si128(low, _mm_sub_epi16(full, r)));
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                            half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}

constexpr bool hasOpaqueFour(uint8_t mode) {
    return mode == kBlendMultiply || mode == kBlendScreen || mode == kBlendOverlay || mode == kBlendHardLight ||
           mode == kBlendLighten || mode == kBlendDarken || mode == kBlendDifference || mode == kBlendAdd ||
           mode == kBlendSubtract;
}
#endif

template <uint8_t Mode>
void compositeRows(const uint32_t* layer, uint32_t* dst, const uint8_t* mask, int stride, const IntRect& area) {
    // Alpha acts on the backdrop even where the layer is empty; the others leave it alone
    // there, so runs of empty layer pixels are skipped.
    constexpr bool kEmptyMatters = Mode == kBlendAlpha;
    for (int y = area.y0; y < area.y1; ++y) {
        const size_t row = static_cast<size_t>(y) * stride;
        const uint32_t* s = layer + row;
        uint32_t* d = dst + row;
        const uint8_t* m = mask ? mask + row : nullptr;
        int x = area.x0;
        for (; x < area.x1; ++x) {
#if defined(__SSE2__)
            // Runs of opaque pixels under no clip layer, four at a time.
            if (hasOpaqueFour(Mode) && !m)
                while (x + 4 <= area.x1) {
                    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
                    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
                    const __m128i alphas = _mm_srli_epi32(_mm_and_si128(sp, dp), 24);
                    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_set1_epi32(255))) != 0xFFFF) break;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), opaqueFour<Mode>(sp, dp));
                    x += 4;
                }
            if (x >= area.x1) break;
#endif
            if (!kEmptyMatters && s[x] == 0) continue;
            const uint32_t cover = m ? m[x] : 255;
            if (cover == 0) continue;
            const uint32_t blended = blendPixel<Mode>(s[x], d[x]);
            // Partly masked: in between the backdrop and the blended result.
            d[x] = cover == 255 ? blended : scalePixel(blended, cover) + scalePixel(d[x], 255 - cover);
        }
    }
}

}  // namespace

void compositeLayer(const uint32_t* layer, uint32_t* dst, const uint8_t* mask, int stride, const IntRect& area,
                    uint8_t mode) {
    // One loop per mode, chosen once.
    switch (mode) {
#define SWF_BLEND_CASE(m) \
    case m:               \
        return compositeRows<m>(layer, dst, mask, stride, area);
        SWF_BLEND_CASE(kBlendMultiply)
        SWF_BLEND_CASE(kBlendScreen)
        SWF_BLEND_CASE(kBlendLighten)
        SWF_BLEND_CASE(kBlendDarken)
        SWF_BLEND_CASE(kBlendDifference)
        SWF_BLEND_CASE(kBlendAdd)
        SWF_BLEND_CASE(kBlendSubtract)
        SWF_BLEND_CASE(kBlendInvert)
        SWF_BLEND_CASE(kBlendAlpha)
        SWF_BLEND_CASE(kBlendErase)
        SWF_BLEND_CASE(kBlendOverlay)
        SWF_BLEND_CASE(kBlendHardLight)
#undef SWF_BLEND_CASE
    default:
        return compositeRows<kBlendLayer>(layer, dst, mask, stride, area);
    }
}

}  // namespace swf
