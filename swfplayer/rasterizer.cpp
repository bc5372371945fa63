#include "swfplayer/rasterizer.h"

#include <algorithm>
#include <cmath>

namespace swf {

void Rasterizer::clearRows() {
    for (int r = minRow_; r < maxRow_; ++r) {
        size_t i = static_cast<size_t>(r - clip_.y0);
        if (i < cells_.size()) cells_[i].clear();
        if (i < crossings_.size()) crossings_[i].clear();
    }
}

void Rasterizer::reset(const IntRect& clip, bool antialias) {
    clearRows();
    clip_ = clip.empty() ? IntRect{} : clip;
    antialias_ = antialias;
    size_t rows = static_cast<size_t>(clip_.y1 - clip_.y0);
    if (antialias_ && cells_.size() < rows) cells_.resize(rows);
    if (!antialias_ && crossings_.size() < rows) crossings_.resize(rows);
    if (covers_.size() < static_cast<size_t>(clip_.x1 - clip_.x0))
        covers_.resize(static_cast<size_t>(clip_.x1 - clip_.x0));
    minRow_ = clip_.y1;
    maxRow_ = clip_.y0;
}

void Rasterizer::touchRow(int row) {
    minRow_ = std::min(minRow_, row);
    maxRow_ = std::max(maxRow_, row + 1);
}

void Rasterizer::addCell(int row, int x, float cover, float area) {
    std::vector<Cell>& cells = cells_[static_cast<size_t>(row - clip_.y0)];
    if (!cells.empty() && cells.back().x == x) {
        cells.back().cover += cover;
        cells.back().area += area;
        return;
    }
    if (cells.empty()) touchRow(row);
    cells.push_back({x, cover, area});
}

void Rasterizer::line(Point a, Point b) {
    if (clip_.empty() || a.y == b.y) return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    double top = clip_.y0, bottom = clip_.y1;
    if (std::max(a.y, b.y) <= top || std::min(a.y, b.y) >= bottom) return;

    if (!antialias_) {
        // Sample at pixel centres: rows whose centre lies in [ymin, ymax).
        int winding = b.y > a.y ? 1 : -1;
        if (winding < 0) std::swap(a, b);
        double dxdy = (b.x - a.x) / (b.y - a.y);
        int r0 = std::max(clip_.y0, static_cast<int>(std::ceil(a.y - 0.5)));
        int r1 = std::min(clip_.y1, static_cast<int>(std::ceil(b.y - 0.5)));
        float lo = static_cast<float>(clip_.x0 - 1), hi = static_cast<float>(clip_.x1 + 1);
        for (int r = r0; r < r1; ++r) {
            double x = a.x + (r + 0.5 - a.y) * dxdy;
            std::vector<Crossing>& row = crossings_[static_cast<size_t>(r - clip_.y0)];
            if (row.empty()) touchRow(r);
            row.push_back({std::clamp(static_cast<float>(x), lo, hi), winding});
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

void Rasterizer::lineInside(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    float sign = y1 > y0 ? 1.f : -1.f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    double dxdy = (x1 - x0) / (y1 - y0);
    int rowFirst = static_cast<int>(std::floor(y0));
    int rowLast = std::min(clip_.y1 - 1, static_cast<int>(std::ceil(y1)) - 1);
    for (int row = std::max(rowFirst, clip_.y0); row <= rowLast; ++row) {
        double ya = std::max(y0, static_cast<double>(row));
        double yb = std::min(y1, static_cast<double>(row) + 1);
        if (yb <= ya) continue;
        double xa = x0 + (ya - y0) * dxdy, xb = x0 + (yb - y0) * dxdy;
        // Walk the pixel columns the piece crosses inside this row.
        auto piece = [&](double px0, double py0, double px1, double py1) {
            double mid = (px0 + px1) / 2;
            int cell = static_cast<int>(std::floor(mid));
            if (cell >= clip_.x1) return;
            cell = std::max(cell, clip_.x0);
            float dy = static_cast<float>(py1 - py0) * sign;
            float frac = std::clamp(static_cast<float>(mid - cell), 0.f, 1.f);
            addCell(row, cell, dy, dy * frac);
        };
        if (std::floor(xa) == std::floor(xb) || xa == xb) {
            piece(xa, ya, xb, yb);
            continue;
        }
        double dydx = (yb - ya) / (xb - xa);
        double sx = xa, sy = ya;
        if (xb > xa) {
            for (double bx = std::floor(xa) + 1; bx < xb; bx += 1) {
                double by = ya + (bx - xa) * dydx;
                piece(sx, sy, bx, by);
                sx = bx;
                sy = by;
            }
        } else {
            for (double bx = std::ceil(xa) - 1; bx > xb; bx -= 1) {
                double by = ya + (bx - xa) * dydx;
                piece(sx, sy, bx, by);
                sx = bx;
                sy = by;
            }
        }
        piece(sx, sy, xb, yb);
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
    if (rule == FillRule::kNonZero) {
        a = std::min(a, 1.f);
    } else {
        a = std::fmod(a, 2.f);
        if (a > 1) a = 2 - a;
    }
    return static_cast<uint8_t>(a * 255.f + 0.5f);
}

const std::vector<Span>& Rasterizer::rowSpans(int y, FillRule rule) {
    spans_.clear();
    if (y < minRow_ || y >= maxRow_) return spans_;
    size_t index = static_cast<size_t>(y - clip_.y0);

    if (!antialias_) {
        std::vector<Crossing>& row = crossings_[index];
        std::sort(row.begin(), row.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        float start = 0;
        for (const Crossing& c : row) {
            bool wasIn = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
            winding += c.winding;
            bool isIn = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
            if (!wasIn && isIn) start = c.x;
            if (wasIn && !isIn) {
                int x0 = std::max(clip_.x0, static_cast<int>(std::ceil(start - 0.5f)));
                int x1 = std::min(clip_.x1, static_cast<int>(std::ceil(c.x - 0.5f)));
                if (x1 <= x0) continue;
                if (!spans_.empty() && spans_.back().x + spans_.back().len >= x0) {
                    Span& last = spans_.back();
                    last.len = std::max(last.len, x1 - last.x);
                } else {
                    spans_.push_back({x0, x1 - x0, nullptr, 255});
                }
            }
        }
        return spans_;
    }

    std::vector<Cell>& cells = cells_[index];
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
    float winding = 0;
    int next = clip_.x0;  // first pixel not yet decided
    auto run = [&](int x0, int x1, uint8_t cover) {
        if (x1 > x0 && cover) spans_.push_back({x0, x1 - x0, nullptr, cover});
    };
    for (size_t i = 0; i < cells.size();) {
        int x = cells[i].x;
        float cover = 0, area = 0;
        for (; i < cells.size() && cells[i].x == x; ++i) {
            cover += cells[i].cover;
            area += cells[i].area;
        }
        run(next, x, alpha(winding, rule));
        uint8_t a = alpha(winding + cover - area, rule);
        if (a) {
            uint8_t* slot = &covers_[static_cast<size_t>(x - clip_.x0)];
            *slot = a;
            Span* last = spans_.empty() ? nullptr : &spans_.back();
            if (last && last->covers && last->x + last->len == x)
                ++last->len;
            else
                spans_.push_back({x, 1, slot, 0});
        }
        winding += cover;
        next = x + 1;
    }
    run(next, clip_.x1, alpha(winding, rule));
    return spans_;
}

}  // namespace swf
