#include "swfplayer/rasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace swf {

namespace {

struct SamplePoint {
    double x, y;  // offset inside the pixel
};

const SamplePoint kCentre[1] = {{0.5, 0.5}};

// The usual 16-sample pattern: every sample on its own row and column of a 16×16 grid.
constexpr SamplePoint at(int x, int y) { return {0.5 + x / 16.0, 0.5 + y / 16.0}; }
const SamplePoint kMultisample[16] = {
    at(1, 1),   at(-1, -3), at(-3, 2),  at(4, -1),  at(-5, -2), at(2, 5),
    at(5, 3),   at(3, -5),  at(-2, 6),  at(0, -7),  at(-4, -6), at(-6, 4),
    at(-8, 0),  at(7, -4),  at(6, 7),   at(-7, -8)};

// Coverage of n samples inside: 16 per sample (all of them 255), which matches the
// reference images' edge colours to the unit where n · 255 / 16 would not.
constexpr uint8_t coverOf(int inside, int samples) {
    return samples == 1 ? (inside ? 255 : 0) : inside >= 16 ? 255 : static_cast<uint8_t>(inside * 16);
}

}  // namespace

void Rasterizer::reset(const IntRect& clip, bool antialias) {
    clip_ = clip.empty() ? IntRect{} : clip;
    samples_ = antialias ? kMaxSamples : 1;
    cells_.clear();
    isSorted_ = false;
    minRow_ = clip_.y1;
    maxRow_ = clip_.y0;
}

void Rasterizer::sortByRow() {
    size_t rows = static_cast<size_t>(std::max(0, maxRow_ - minRow_));
    rowStart_.assign(rows + 1, 0);
    for (const Cell& c : cells_) ++rowStart_[static_cast<size_t>(c.y - minRow_) + 1];
    for (size_t i = 1; i <= rows; ++i) rowStart_[i] += rowStart_[i - 1];
    sorted_.resize(cells_.size());
    std::vector<uint32_t>& next = rowStart_;
    // Scatter with a moving start per row, then shift the starts back.
    for (const Cell& c : cells_) sorted_[next[static_cast<size_t>(c.y - minRow_)]++] = c;
    for (size_t i = rows; i > 0; --i) next[i] = next[i - 1];
    next[0] = 0;
}

void Rasterizer::addCell(int y, int x, const Lanes& winding) {
    minRow_ = std::min(minRow_, y);
    maxRow_ = std::max(maxRow_, y + 1);
    cells_.push_back({y, x, winding});
}

void Rasterizer::addRow(int y, const int* first, const int8_t* lanes, int lo, int hi) {
    int8_t hit[kMaxSamples];
    Lanes cell;
    if (hi - lo >= samples_) {
        // A flat edge: its samples lie in pixels far apart, one cell each.
        for (int s = 0; s < samples_; ++s) {
            if (!lanes[s]) continue;
            std::fill_n(hit, kMaxSamples, 0);
            hit[s] = lanes[s];
            std::memcpy(&cell, hit, sizeof cell);
            addCell(y, first[s], cell);
        }
        return;
    }
    for (int x = lo; x <= hi; ++x) {
        bool any = false;
        for (int s = 0; s < kMaxSamples; ++s) {
            hit[s] = first[s] == x ? lanes[s] : 0;
            any |= hit[s] != 0;
        }
        std::memcpy(&cell, hit, sizeof cell);
        if (any) addCell(y, x, cell);
    }
}

void Rasterizer::line(Point a, Point b) {
    if (clip_.empty()) return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    // Vertices snap to 1/256 pixel first, as graphics hardware does, so that edges lying on
    // sample positions fall the same way.
    auto snap = [](double v) { return std::round(v * 256.0) / 256.0; };
    a = {snap(a.x), snap(a.y)};
    b = {snap(b.x), snap(b.y)};
    if (a.y == b.y) return;
    if (std::max(a.y, b.y) <= clip_.y0 || std::min(a.y, b.y) >= clip_.y1) return;
    int8_t direction = b.y > a.y ? 1 : -1;
    if (direction < 0) std::swap(a, b);
    double dxdy = (b.x - a.x) / (b.y - a.y);
    // Left of the clip an edge still adds its winding to every visible pixel: such crossings
    // count at the clip's left edge; right of it they no longer matter.
    double lo = clip_.x0, hi = clip_.x1;
    const SamplePoint* points = samples_ == 1 ? kCentre : kMultisample;

    // Sample line s of row r is crossed at x = top(r) + offset[s], and the first pixel
    // whose sample is right of the edge is ceil(x − p.x). A row whose crossings fall in one
    // or two pixels needs only a comparison of the offsets with the pixel boundary, done on
    // all samples at once. Lanes beyond the samples in use stay 0.
    typedef float Offsets __attribute__((vector_size(kMaxSamples * sizeof(float))));
    double offset[kMaxSamples];
    Offsets offsets = {};
    Lanes all = {};
    double least = INFINITY, most = -INFINITY;
    for (int s = 0; s < samples_; ++s) {
        offset[s] = points[s].y * dxdy - points[s].x;
        offsets[s] = static_cast<float>(offset[s]);
        all[s] = direction;
        least = std::min(least, offset[s]);
        most = std::max(most, offset[s]);
    }

    int r0 = std::max(clip_.y0, static_cast<int>(std::floor(a.y)));
    int r1 = std::min(clip_.y1, static_cast<int>(std::ceil(b.y)));
    // ceil by truncation, for values clamped to the clip (they fit an int).
    auto ceilInt = [](double v) {
        int i = static_cast<int>(v);
        return i + (v > i);
    };
    int first[kMaxSamples];
    for (int r = r0; r < r1; ++r) {
        double top = a.x + (r - a.y) * dxdy;
        bool whole = r >= a.y && r + 1 <= b.y;  // every sample line of the row is crossed
        if (whole && top + least > lo && top + most < hi) {
            int p0 = ceilInt(top + least - lo), p1 = ceilInt(top + most - lo);
            if (p0 == p1) {
                addCell(r, p0, all);
                continue;
            }
            if (p1 == p0 + 1) {
                // The samples crossed in p0: offsets up to p0 − top.
                Lanes left = all & __builtin_convertvector(
                                       offsets <= static_cast<float>(p0 + lo - top), Lanes);
                addCell(r, p0, left);
                addCell(r, p1, all - left);
                continue;
            }
        }
        int8_t lanes[kMaxSamples] = {};
        int p0 = INT32_MAX, p1 = INT32_MIN;
        for (int s = 0; s < samples_; ++s) {
            double sy = r + points[s].y;
            first[s] = INT32_MIN;
            if (!whole && (sy < a.y || sy >= b.y)) continue;
            lanes[s] = direction;
            first[s] = ceilInt(std::clamp(top + offset[s], lo, hi) - lo);
            p0 = std::min(p0, first[s]);
            p1 = std::max(p1, first[s]);
        }
        if (p0 <= p1) addRow(r, first, lanes, p0, p1);
    }
}

void Rasterizer::quad(Point a, Point c, Point b) {
    if (clip_.empty()) return;
    double minY = std::min({a.y, c.y, b.y}), maxY = std::max({a.y, c.y, b.y});
    double minX = std::min({a.x, c.x, b.x}), maxX = std::max({a.x, c.x, b.x});
    // A curve entirely outside the clip adds the same winding to visible pixels as its chord.
    if (maxY <= clip_.y0 || minY >= clip_.y1 || minX >= clip_.x1 || maxX <= clip_.x0) {
        line(a, b);
        return;
    }
    int n = quadSegments(a, c, b);
    Point prev = a;
    for (int i = 1; i <= n; ++i) {
        Point p = i == n ? b : quadPoint(a, c, b, static_cast<double>(i) / n);
        line(prev, p);
        prev = p;
    }
}

void Rasterizer::polygon(const Point* points, size_t count) {
    for (size_t i = 0; i < count; ++i) line(points[i], points[(i + 1) % count]);
}

const std::vector<Span>& Rasterizer::rowSpans(int y, FillRule rule) {
    spans_.clear();
    if (y < minRow_ || y >= maxRow_) return spans_;
    if (!isSorted_) {
        sortByRow();
        isSorted_ = true;
    }
    size_t row = static_cast<size_t>(y - minRow_);
    Cell* first = sorted_.data() + rowStart_[row];
    Cell* last = sorted_.data() + rowStart_[row + 1];
    std::sort(first, last, [](const Cell& a, const Cell& b) { return a.x < b.x; });

    Lanes winding = {};
    int inside = 0;  // samples inside at the current pixel
    int start = 0;
    for (const Cell* c = first; c != last; ++c) {
        // The pixels before this cell keep the coverage so far.
        if (c->x > start && inside) {
            uint8_t cover = coverOf(inside, samples_);
            Span* prev = spans_.empty() ? nullptr : &spans_.back();
            int x0 = clip_.x0 + start;
            if (prev && prev->cover == cover && prev->x + prev->len == x0)
                prev->len += c->x - start;
            else
                spans_.push_back({x0, c->x - start, nullptr, cover});
        }
        start = c->x;
        winding += c->winding;
        // 1 on the lanes inside, summed eight bytes at a time.
        Lanes in = rule == FillRule::kNonZero ? (winding != 0) & 1 : winding & 1;
        uint64_t half[2];
        std::memcpy(half, &in, sizeof half);
        const uint64_t ones = 0x0101010101010101u;
        inside = static_cast<int>((half[0] * ones) >> 56) + static_cast<int>((half[1] * ones) >> 56);
    }
    return spans_;
}

}  // namespace swf
