#include "swfplayer/rasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace swf {

void Rasterizer::reset(const IntRect& clip, bool antialias) {
    clip_ = clip.empty() ? IntRect{} : clip;
    antialias_ = antialias;
    cells_.clear();
    crossings_.clear();
    sorted_ = false;
    size_t width = static_cast<size_t>(clip_.x1 - clip_.x0);
    if (covers_.size() < width) {
        covers_.resize(width);
        accumulated_.resize(width);
        inUse_.resize((width + 63) / 64);
    }
    minRow_ = clip_.y1;
    maxRow_ = clip_.y0;
}

inline void Rasterizer::addCell(int row, int x, float cover, float area) {
    if (!cells_.empty() && cells_.back().x == x && cells_.back().y == row) {
        cells_.back().cover += cover;
        cells_.back().area += area;
        return;
    }
    Cell& c = cells_.emplace_back();
    c.y = row;
    c.x = x;
    c.cover = cover;
    c.area = area;
}

void Rasterizer::addSpan(int x, int len, const uint8_t* covers, uint8_t cover) {
    // Field by field: a whole Span built first and copied stalls on the copy.
    Span& s = spans_.emplace_back();
    s.x = x;
    s.len = len;
    s.covers = covers;
    s.cover = cover;
}

template <class T>
void Rasterizer::sortByRow(std::vector<T>& items, std::vector<T>& out) {
    size_t rows = static_cast<size_t>(std::max(0, maxRow_ - minRow_));
    rowStart_.assign(rows + 1, 0);
    for (const T& item : items) ++rowStart_[static_cast<size_t>(item.y - minRow_) + 1];
    for (size_t i = 1; i <= rows; ++i) rowStart_[i] += rowStart_[i - 1];
    out.resize(items.size());
    std::vector<uint32_t>& next = rowStart_;
    // Scatter with a moving start per row, then shift the starts back.
    for (const T& item : items) out[next[static_cast<size_t>(item.y - minRow_)]++] = item;
    for (size_t i = rows; i > 0; --i) next[i] = next[i - 1];
    next[0] = 0;
}

void Rasterizer::line(Point a, Point b) {
    if (clip_.empty() || a.y == b.y) return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    double top = clip_.y0, bottom = clip_.y1;
    if (std::max(a.y, b.y) <= top || std::min(a.y, b.y) >= bottom) return;

    if (!antialias_) {
        // Sample at pixel centres: rows whose centre lies in [ymin, ymax). Vertices snap to
        // 1/256 pixel first, as graphics hardware does, so that edges lying on pixel centres
        // fall the same way.
        auto snap = [](double v) { return std::round(v * 256.0) / 256.0; };
        a = {snap(a.x), snap(a.y)};
        b = {snap(b.x), snap(b.y)};
        if (a.y == b.y) return;
        int winding = b.y > a.y ? 1 : -1;
        if (winding < 0) std::swap(a, b);
        double dxdy = (b.x - a.x) / (b.y - a.y);
        int r0 = std::max(clip_.y0, static_cast<int>(std::ceil(a.y - 0.5)));
        int r1 = std::min(clip_.y1, static_cast<int>(std::ceil(b.y - 0.5)));
        float lo = static_cast<float>(clip_.x0 - 1), hi = static_cast<float>(clip_.x1 + 1);
        if (r1 <= r0) return;
        minRow_ = std::min(minRow_, r0);
        maxRow_ = std::max(maxRow_, r1);
        for (int r = r0; r < r1; ++r) {
            double x = a.x + (r + 0.5 - a.y) * dxdy;
            crossings_.push_back({r, std::clamp(static_cast<float>(x), lo, hi), winding});
        }
        return;
    }

    // Cut to the clip rows, keeping the direction.
    auto xAt = [&](double y) { return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y); };
    Point p = a, q = b;
    if (p.y < top) p = {xAt(top), top};
    if (p.y > bottom) p = {xAt(bottom), bottom};
    if (q.y < top) q = {xAt(top), top};
    if (q.y > bottom) q = {xAt(bottom), bottom};
    lineClippedX(p.x, p.y, q.x, q.y);
}

void Rasterizer::lineClippedX(double x0, double y0, double x1, double y1) {
    double left = clip_.x0, right = clip_.x1;
    // Parts right of the clip only affect pixels beyond it; parts left of it still add
    // their full winding to every visible pixel, so they become vertical lines on the left
    // edge.
    double xs[4] = {x0, 0, 0, x1}, ys[4] = {y0, 0, 0, y1};
    int n = 1;
    double lo = std::min(x0, x1), hi = std::max(x0, x1);
    double cuts[2];
    int cutCount = 0;
    if (lo < left && hi > left) cuts[cutCount++] = left;
    if (lo < right && hi > right) cuts[cutCount++] = right;
    if (cutCount == 2 && x0 > x1) std::swap(cuts[0], cuts[1]);
    for (int i = 0; i < cutCount; ++i) {
        xs[n] = cuts[i];
        ys[n] = y0 + (cuts[i] - x0) * (y1 - y0) / (x1 - x0);
        ++n;
    }
    xs[n] = x1;
    ys[n] = y1;
    for (int i = 0; i < n; ++i) {
        double ax = xs[i], bx = xs[i + 1];
        double mid = (ax + bx) / 2;
        if (mid >= right) continue;
        if (mid <= left) ax = bx = left;
        lineInside(ax, ys[i], bx, ys[i + 1]);
    }
}

namespace {

// floor and ceil for values known to fit an int (coordinates are clipped first).
inline int floorInt(double v) {
    int i = static_cast<int>(v);
    return i - (v < i);
}

inline int ceilInt(double v) {
    int i = static_cast<int>(v);
    return i + (v > i);
}

inline int lowestBit(uint64_t bits) { return __builtin_ctzll(bits); }

}  // namespace

inline void Rasterizer::addPiece(int row, int cell, double xa, double xb, float dy) {
    if (dy == 0 || cell >= clip_.x1) return;
    cell = std::max(cell, clip_.x0);
    float frac = std::clamp(static_cast<float>((xa + xb) * 0.5 - cell), 0.f, 1.f);
    addCell(row, cell, dy, dy * frac);
}

void Rasterizer::lineInside(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    float sign = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        sign = -1;
    }
    double dxdy = (x1 - x0) / (y1 - y0);
    int row = std::max(floorInt(y0), clip_.y0);
    int rowLast = std::min(ceilInt(y1) - 1, clip_.y1 - 1);
    if (rowLast < row) return;
    minRow_ = std::min(minRow_, row);
    maxRow_ = std::max(maxRow_, rowLast + 1);
    double ya = std::max(y0, static_cast<double>(row));
    double xa = x0 + (ya - y0) * dxdy;
    int ca = floorInt(xa);
    for (; row <= rowLast; ++row) {
        double yb = std::min(y1, row + 1.0);
        double xb = x0 + (yb - y0) * dxdy;
        int cb = floorInt(xb);
        if (ca == cb) {
            addPiece(row, ca, xa, xb, static_cast<float>(yb - ya) * sign);
        } else {
            // Split at the pixel columns the piece crosses inside this row.
            double dydx = (yb - ya) / (xb - xa), sx = xa, sy = ya;
            int step = cb > ca ? 1 : -1;
            for (int c = ca; c != cb; c += step) {
                double bx = step > 0 ? c + 1 : c;
                double by = ya + (bx - xa) * dydx;
                addPiece(row, c, sx, bx, static_cast<float>(by - sy) * sign);
                sx = bx;
                sy = by;
            }
            addPiece(row, cb, sx, xb, static_cast<float>(yb - sy) * sign);
        }
        ya = yb;
        xa = xb;
        ca = cb;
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

uint8_t Rasterizer::alpha(float winding, FillRule rule) const {
    float a = std::fabs(winding);
    if (rule == FillRule::kEvenOdd && a > 1) {
        a = std::fmod(a, 2.f);
        if (a > 1) a = 2 - a;
    }
    return static_cast<uint8_t>(std::min(a, 1.f) * 255.f + 0.5f);
}

const std::vector<Span>& Rasterizer::rowSpans(int y, FillRule rule) {
    spans_.clear();
    if (y < minRow_ || y >= maxRow_) return spans_;
    if (!sorted_) {
        if (antialias_)
            sortByRow(cells_, sortedCells_);
        else
            sortByRow(crossings_, sortedCrossings_);
        sorted_ = true;
    }
    size_t row = static_cast<size_t>(y - minRow_);
    size_t begin = rowStart_[row], end = rowStart_[row + 1];

    if (!antialias_) {
        Crossing* first = sortedCrossings_.data() + begin;
        Crossing* last = sortedCrossings_.data() + end;
        std::sort(first, last, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        float start = 0;
        for (const Crossing* c = first; c != last; ++c) {
            bool wasIn = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
            winding += c->winding;
            bool isIn = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
            if (!wasIn && isIn) start = c->x;
            if (wasIn && !isIn) {
                int x0 = std::max(clip_.x0, static_cast<int>(std::ceil(start - 0.5f)));
                int x1 = std::min(clip_.x1, static_cast<int>(std::ceil(c->x - 0.5f)));
                if (x1 <= x0) continue;
                if (!spans_.empty() && spans_.back().x + spans_.back().len >= x0) {
                    Span& prev = spans_.back();
                    prev.len = std::max(prev.len, x1 - prev.x);
                } else {
                    spans_.push_back({x0, x1 - x0, nullptr, 255});
                }
            }
        }
        return spans_;
    }

    // The row's cells are summed per pixel into accumulators, and the pixels in use are
    // marked in a bit set whose scan visits them left to right: no sorting needed.
    int lo = INT_MAX, hi = -1;
    for (const Cell* c = sortedCells_.data() + begin, *last = sortedCells_.data() + end; c != last;
         ++c) {
        int i = c->x - clip_.x0;
        accumulated_[static_cast<size_t>(i)].cover += c->cover;
        accumulated_[static_cast<size_t>(i)].area += c->area;
        inUse_[static_cast<size_t>(i) >> 6] |= uint64_t(1) << (i & 63);
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    float winding = 0;
    int next = clip_.x0;                // first pixel not yet decided
    int coversFrom = 0, coversTo = 0;  // the open run of partly covered pixels
    auto closeCovers = [&]() {
        if (coversTo > coversFrom)
            addSpan(coversFrom, coversTo - coversFrom,
                    &covers_[static_cast<size_t>(coversFrom - clip_.x0)], 0);
    };
    auto run = [&](int x0, int x1, uint8_t cover) {
        if (x1 > x0 && cover) {
            closeCovers();
            coversFrom = coversTo = x1;
            addSpan(x0, x1 - x0, nullptr, cover);
        }
    };
    for (int word = lo >> 6; word <= hi >> 6 && hi >= 0; ++word) {
        uint64_t bits = inUse_[static_cast<size_t>(word)];
        inUse_[static_cast<size_t>(word)] = 0;
        for (; bits; bits &= bits - 1) {
            int i = word * 64 + lowestBit(bits);
            Accumulated& cell = accumulated_[static_cast<size_t>(i)];
            float cover = cell.cover, area = cell.area;
            cell = {};
            int x = clip_.x0 + i;
            if (x > next) run(next, x, alpha(winding, rule));
            uint8_t a = alpha(winding + cover - area, rule);
            if (a) {
                covers_[static_cast<size_t>(i)] = a;
                if (coversTo != x) {
                    closeCovers();
                    coversFrom = x;
                }
                coversTo = x + 1;
            }
            winding += cover;
            next = x + 1;
        }
    }
    run(next, clip_.x1, alpha(winding, rule));
    closeCovers();
    return spans_;
}

}  // namespace swf
