// Arithmetic on premultiplied 0xAARRGGBB pixels, two channels at a time.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swf {

// x · a / 255, rounded, for each of the four channels of a premultiplied pixel.
inline uint32_t scalePixel(uint32_t px, uint32_t a) {
    uint32_t rb = (px & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((px >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Source-over: src + dst · (1 − src alpha).
inline uint32_t over(uint32_t src, uint32_t dst) { return src + scalePixel(dst, 255 - (src >> 24)); }

#if defined(__SSE2__)
// a · b / 255 per 16-bit lane, rounded like scalePixel: with t = a·b + 128,
// (t + (t >> 8)) >> 8 equals the high half of t · 257 for every t below 65536.
inline __m128i mulDiv255(__m128i a, __m128i b) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}
#endif

// Source-over of one colour onto a run of pixels; four at a time where SSE2 is available,
// with the same rounding as over().
inline void overRun(uint32_t* dst, int len, uint32_t color) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - (color >> 24)));
    const __m128i src = _mm_set1_epi32(static_cast<int>(color));
    for (; i + 4 <= len; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = mulDiv255(_mm_unpacklo_epi8(d, zero), inverse);
        __m128i hi = mulDiv255(_mm_unpackhi_epi8(d, zero), inverse);
        __m128i blended = _mm_add_epi8(_mm_packus_epi16(lo, hi), src);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blended);
    }
#endif
    for (; i < len; ++i) dst[i] = over(color, dst[i]);
}

#if defined(__SSE2__)
// Two pixels as 16-bit lanes: source-over of src (already scaled by coverage) onto dst.
inline __m128i overLanes(__m128i src, __m128i dst) {
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
    return _mm_add_epi16(src, mulDiv255(dst, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
}
#endif

// Source-over of one colour onto a run of pixels, each covered as much as covers says;
// four at a time where SSE2 is available, with the same rounding as over(scalePixel()).
inline void overCoveredRun(uint32_t* dst, int len, uint32_t color, const uint8_t* covers) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    for (; i + 4 <= len; i += 4) {
        int32_t four;
        std::memcpy(&four, covers + i, 4);
        __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        c = _mm_unpacklo_epi16(c, c);  // c0 c0 c1 c1 c2 c2 c3 c3
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = overLanes(mulDiv255(color16, _mm_unpacklo_epi32(c, c)), _mm_unpacklo_epi8(d, zero));
        __m128i hi = overLanes(mulDiv255(color16, _mm_unpackhi_epi32(c, c)), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    // Most runs are the one or two pixels of an edge: those take the same lanes one pixel
    // at a time, which is still shorter than the scalar form.
    for (; i < len; ++i) {
        __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst[i])), zero);
        __m128i c = _mm_set1_epi16(covers[i]);
        __m128i blended = overLanes(mulDiv255(color16, c), d);
        dst[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blended, blended)));
    }
#else
    for (; i < len; ++i) dst[i] = over(scalePixel(color, covers[i]), dst[i]);
#endif
}

inline uint8_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace swf
