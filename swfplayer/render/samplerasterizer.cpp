#include "swfplayer/render/samplerasterizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swf {

namespace {

struct SamplePoint {
    double x, y;  // offset inside the pixel
};

// The usual 16-sample pattern: every sample on its own row and column of a 16×16 grid.
constexpr SamplePoint at(int x, int y) { return {0.5 + x / 16.0, 0.5 + y / 16.0}; }
constexpr SamplePoint kMultisample[16] = {at(1, 1),  at(-1, -3), at(-3, 2), at(4, -1), at(-5, -2), at(2, 5),
                                          at(5, 3),  at(3, -5),  at(-2, 6), at(0, -7), at(-4, -6), at(-6, 4),
                                          at(-8, 0), at(7, -4),  at(6, 7),  at(-7, -8)};

// Every sample line lies on a sixteenth of the row: below[j] has the bits of the samples
// above sixteenth j (those whose y · 16 < j), for j = 0 … 16.
template <size_t N>
constexpr std::array<uint32_t, 17> samplesBelow(const SamplePoint (&points)[N]) {
    std::array<uint32_t, 17> below{};
    for (int j = 0; j <= 16; ++j)
        for (size_t s = 0; s < N; ++s)
            if (points[s].y * 16 < j) below[j] |= 1u << s;
    return below;
}
constexpr std::array<uint32_t, 17> kMultisampleBelow = samplesBelow(kMultisample);

// Coverage of n samples inside, as a share in 1/256 units (n · 256 / 16 = 16 n, the
// fixed-point fractions of the format's colour transforms), all 16 saturating at 255: it
// matches the reference images' edge colours to the unit where n · 255 / 16 would not.
constexpr uint8_t coverOf(int inside, int samples) {
    return samples == 1 ? (inside ? 255 : 0) : inside >= 16 ? 255 : static_cast<uint8_t>(inside * 16);
}

// std::round inline: to the nearest whole number, halves away from zero (a zero may lose
// its sign, which no comparison sees).
inline double roundHalfAway(double v) {
    if (!(std::fabs(v) < 0x1p52)) return v;  // already whole
    double whole = static_cast<double>(static_cast<int64_t>(v));
    if (std::fabs(v - whole) >= 0.5) whole += v > 0 ? 1 : -1;
    return whole;
}

// Bits set in each byte value.
constexpr struct BitCounts {
    uint8_t n[256];
    constexpr BitCounts() : n() {
        for (int i = 0; i < 256; ++i) n[i] = static_cast<uint8_t>((i & 1) + (i > 0 ? n[i / 2] : 0));
    }
    constexpr uint8_t operator[](uint32_t i) const { return n[i]; }
} kBitCount;

// Bit s set where lane s is not zero.
template <class Lanes>
uint32_t laneBits(const Lanes& v) {
#if defined(__SSE2__)
    __m128i zero = _mm_setzero_si128();
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(reinterpret_cast<__m128i>(v), zero))) & 0xFFFFu;
#else
    uint32_t bits = 0;
    for (int s = 0; s < 16; ++s) bits |= static_cast<uint32_t>(v[s] != 0) << s;
    return bits;
#endif
}

// −1 on the lanes whose bit is set, 0 elsewhere (through a reference: vector values do not
// cross function boundaries, whose convention differs between targets with and without SSE).
template <class Lanes>
void bitLanes(uint32_t bits, Lanes& out) {
    const Lanes bit = {1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128};
    auto lo = static_cast<int8_t>(bits), hi = static_cast<int8_t>(bits >> 8);
    Lanes spread = {lo, lo, lo, lo, lo, lo, lo, lo, hi, hi, hi, hi, hi, hi, hi, hi};
    out = (spread & bit) != 0;
}

}  // namespace

void SampleRasterizer::reset(const IntRect& clip, bool multisample, size_t maxCells) {
    start(clip, maxCells);
    samples_ = multisample ? kMaxSamples : 1;
    centresOnly_ = !multisample;
    cells_.clear();
    isSorted_ = false;
}

void SampleRasterizer::addCell(int y, int x, uint32_t samples, uint32_t direction) {
    if (!samples) return;
    if (cells_.size() >= maxCells_) {
        overflowed_ = true;
        return;
    }
    minRow_ = std::min(minRow_, y);
    maxRow_ = std::max(maxRow_, y + 1);
    cells_.push_back(static_cast<uint64_t>(y - clip_.y0) << 48 | static_cast<uint64_t>(x) << 32 | samples << 16 |
                     direction);
}

void SampleRasterizer::addRow(int y, const int* first, uint32_t samples, uint32_t direction, int lo, int hi) {
    if (hi - lo >= samples_) {
        // A flat edge: its samples lie in pixels far apart, one cell each.
        for (int s = 0; s < samples_; ++s)
            if (samples >> s & 1) addCell(y, first[s], 1u << s, direction);
        return;
    }
    for (int x = lo; x <= hi; ++x) {
        uint32_t here = 0;
        for (int s = 0; s < samples_; ++s) here |= static_cast<uint32_t>(first[s] == x) << s;
        addCell(y, x, here & samples, direction);
    }
}

void SampleRasterizer::line(Point a, Point b) {
    if (clip_.empty()) return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    if (centresOnly_ && !mayCrossCentreLine(std::min(a.y, b.y), std::max(a.y, b.y))) return;
    // Vertices snap to 1/256 pixel first, as graphics hardware does, so that edges lying on
    // sample positions fall the same way.
    auto snap = [](double v) { return roundHalfAway(v * 256.0) / 256.0; };
    a = {snap(a.x), snap(a.y)};
    b = {snap(b.x), snap(b.y)};
    if (a.y == b.y) return;
    if (std::max(a.y, b.y) <= clip_.y0 || std::min(a.y, b.y) >= clip_.y1) return;
    uint32_t direction = b.y > a.y ? 1 : 0xFFFF;
    if (b.y < a.y) std::swap(a, b);
    double dxdy = (b.x - a.x) / (b.y - a.y);
    // Left of the clip an edge still adds its winding to every visible pixel: such crossings
    // count at the clip's left edge; right of it they no longer matter.
    double lo = clip_.x0, hi = clip_.x1;
    if (samples_ == 1) {
        // The general loop below for one sample: row r takes the edge where its centre line
        // r + 0.5 lies in [a.y, b.y), at the first pixel whose centre is at or right of it.
        const double offset = 0.5 * dxdy - 0.5;
        const int r0 = static_cast<int>(std::max<double>(rowsY0_, std::ceil(a.y - 0.5)));
        const int r1 = static_cast<int>(std::min<double>(rowsY1_, std::ceil(b.y - 0.5)));
        for (int r = r0; r < r1; ++r) {
            double top = a.x + (r - a.y) * dxdy;
            addCell(r, ceilInt(std::clamp(top + offset, lo, hi) - lo), 1, direction);
        }
        return;
    }
    const SamplePoint* points = kMultisample;
    const std::array<uint32_t, 17>& below = kMultisampleBelow;

    // Sample line s of row r is crossed at x = top(r) + offset[s], and the first pixel
    // whose sample is right of the edge is ceil(x − p.x). A row whose crossings fall in a
    // few pixels needs only a comparison of the offsets with each pixel boundary, done on
    // all samples at once.
    typedef float Offsets __attribute__((vector_size(kMaxSamples * sizeof(float))));
    double offset[kMaxSamples];
    Offsets offsets = {};
    double least = INFINITY, most = -INFINITY;
    for (int s = 0; s < samples_; ++s) {
        offset[s] = points[s].y * dxdy - points[s].x;
        offsets[s] = static_cast<float>(offset[s]);
        least = std::min(least, offset[s]);
        most = std::max(most, offset[s]);
    }
    const uint32_t all = (1u << samples_) - 1;

    int r0 = std::max(rowsY0_, static_cast<int>(std::floor(a.y)));
    int r1 = std::min(rowsY1_, static_cast<int>(std::ceil(b.y)));
    // Values below are clamped to the clip first, so they fit an int.
    int first[kMaxSamples] = {};
    for (int r = r0; r < r1; ++r) {
        double top = a.x + (r - a.y) * dxdy;
        uint32_t samples = all;
        if (r < a.y || r + 1 > b.y) {
            // The edge starts or ends in this row: only the sample lines in [a.y, b.y), from
            // the first sixteenth at or below a.y to the first at or below b.y.
            auto sixteenth = [&](double y) { return std::clamp(static_cast<int>(std::ceil((y - r) * 16)), 0, 16); };
            samples &= below[static_cast<size_t>(sixteenth(b.y))] & ~below[static_cast<size_t>(sixteenth(a.y))];
        }
        if (top + least > lo && top + most < hi) {
            int p0 = ceilInt(top + least - lo), p1 = ceilInt(top + most - lo);
            if (p1 - p0 < 4) {
                // Pixel p takes the samples whose offsets are up to p − top and not taken.
                uint32_t taken = 0;
                for (int p = p0; p < p1; ++p) {
                    uint32_t upTo =
                        laneBits(__builtin_convertvector(offsets <= static_cast<float>(p + lo - top), Lanes));
                    addCell(r, p, samples & upTo & ~taken, direction);
                    taken |= upTo;
                }
                addCell(r, p1, samples & ~taken, direction);
                continue;
            }
        }
        int p0 = INT32_MAX, p1 = INT32_MIN;
        for (int s = 0; s < samples_; ++s) {
            first[s] = ceilInt(std::clamp(top + offset[s], lo, hi) - lo);
            if (!(samples >> s & 1)) continue;
            p0 = std::min(p0, first[s]);
            p1 = std::max(p1, first[s]);
        }
        if (p0 <= p1) addRow(r, first, samples, direction, p0, p1);
    }
}

const std::vector<Span>& SampleRasterizer::rowSpans(int y, FillRule rule) {
    spans_.clear();
    if (y < minRow_ || y >= maxRow_) return spans_;
    if (!isSorted_) {
        size_t top = static_cast<size_t>(minRow_ - clip_.y0);
        sortByRow(cells_, sorted_, [top](Cell c) { return (c >> 48) - top; });
        isSorted_ = true;
    }
    size_t row = static_cast<size_t>(y - minRow_);
    Cell* first = sorted_.data() + rowStart_[row];
    Cell* last = sorted_.data() + rowStart_[row + 1];
    std::sort(first, last);

    Lanes winding = {};  // per sample, for the non-zero rule
    uint32_t odd = 0;    // a bit per sample crossed an odd number of times, for even-odd
    int inside = 0;      // samples inside at the current pixel
    int start = 0;
    for (const Cell* c = first; c != last; ++c) {
        int x = static_cast<int>(*c >> 32 & 0xFFFF);
        // The pixels before this cell keep the coverage so far.
        if (x > start && inside) {
            uint8_t cover = coverOf(inside, samples_);
            Span* prev = spans_.empty() ? nullptr : &spans_.back();
            int x0 = clip_.x0 + start;
            if (prev && prev->cover == cover && prev->x + prev->len == x0) prev->len += x - start;
            else spans_.push_back({x0, x - start, nullptr, cover});
        }
        start = x;
        auto samples = static_cast<uint32_t>(*c >> 16 & 0xFFFF);
        if (rule == FillRule::kEvenOdd) {
            odd ^= samples;
            inside = kBitCount[odd & 0xFF] + kBitCount[odd >> 8];
            continue;
        }
        Lanes crossed;  // −1 where crossed
        bitLanes(samples, crossed);
        if ((*c & 0xFFFF) == 1) winding -= crossed;
        else winding += crossed;
        // 1 on the lanes inside, summed eight bytes at a time.
        Lanes in = (winding != 0) & 1;
        uint64_t half[2];
        std::memcpy(half, &in, sizeof half);
        const uint64_t ones = 0x0101010101010101u;
        inside = static_cast<int>((half[0] * ones) >> 56) + static_cast<int>((half[1] * ones) >> 56);
    }
    return spans_;
}

}  // namespace swf
