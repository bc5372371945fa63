/*
 * Turns path edges into coverage per pixel. An edge is cut to the clip rows, then to its columns,
 * then split by row and pixel, and each piece is kept as a cell with its signed height and area.
 * rowSpans later sums the cells of one row from left to right and turns the running winding into
 * spans. Call reset first, then add all the lines, then ask for rows: the cells are sorted once,
 * at the first row inside the path's range, so no line may follow it.
 */
#include "swfplayer/render/arearasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace swf {

void AreaRasterizer::reset(const IntRect& clip, size_t maxCells, RowBuffers* shared) {
    start(clip, maxCells);
    cells_.clear();
    sorted_ = false;
    // Set at every reset: a rasterizer may have been moved since the last one.
    rows_ = shared ? shared : &own_;
    size_t width = static_cast<size_t>(clip_.x1 - clip_.x0);
    // The buffers only grow. New elements start at zero and rowSpans zeroes the sums and bits it
    // has read, so nothing needs clearing here, even when another rasterizer used them before.
    if (rows_->covers.size() < width) {
        rows_->covers.resize(width);
        rows_->accumulated.resize(width);
        rows_->inUse.resize((width + 63) / 64);
    }
}

// Merges only with the cell made last, which catches an edge that stays in one pixel. Other
// repeats of a pixel stay separate cells until rowSpans sums them. At the cell limit merging still
// works, but a new cell is dropped and overflowed_ is set.
inline void AreaRasterizer::addCell(int row, int x, float cover, float area) {
    if (!cells_.empty() && cells_.back().x == x && cells_.back().y == row) {
        cells_.back().cover += cover;
        cells_.back().area += area;
        return;
    }
    if (cells_.size() >= maxCells_) {
        overflowed_ = true;
        return;
    }
    Cell& c = cells_.emplace_back();
    c.y = row;
    c.x = x;
    c.cover = cover;
    c.area = area;
}

void AreaRasterizer::addSpan(int x, int len, const uint8_t* covers, uint8_t cover) {
    // Field by field: a whole Span built first and copied stalls on the copy.
    Span& s = spans_.emplace_back();
    s.x = x;
    s.len = len;
    s.covers = covers;
    s.cover = cover;
}

void AreaRasterizer::line(Point a, Point b) {
    if (clip_.empty() || a.y == b.y) return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    double top = clip_.y0, bottom = clip_.y1;
    if (std::max(a.y, b.y) <= top || std::min(a.y, b.y) >= bottom) return;

    // Cut to the clip rows, keeping the direction.
    auto xAt = [&](double y) { return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y); };
    Point p = a, q = b;
    // Both ends are cut with xAt, which works from the uncut a and b, so cutting one end does not
    // shift the other. Its division is by a non-zero height, as level lines have already returned.
    if (p.y < top) p = {xAt(top), top};
    if (p.y > bottom) p = {xAt(bottom), bottom};
    if (q.y < top) q = {xAt(top), top};
    if (q.y > bottom) q = {xAt(bottom), bottom};
    lineClippedX(p.x, p.y, q.x, q.y);
}

void AreaRasterizer::lineClippedX(double x0, double y0, double x1, double y1) {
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
    // The cuts must follow the direction of travel. A line going left meets the right edge first.
    if (cutCount == 2 && x0 > x1) std::swap(cuts[0], cuts[1]);
    // With a clip from x = 0 to 100, the line (-10, 0) to (10, 20) is cut at (0, 10). Its first
    // half becomes the vertical (0, 0) to (0, 10), and the second goes on unchanged.
    for (int i = 0; i < cutCount; ++i) {
        xs[n] = cuts[i];
        ys[n] = y0 + (cuts[i] - x0) * (y1 - y0) / (x1 - x0);
        ++n;
    }
    xs[n] = x1;
    ys[n] = y1;
    for (int i = 0; i < n; ++i) {
        double ax = xs[i], bx = xs[i + 1];
        // After the cuts each part lies on one side of an edge, so its midpoint tells which.
        double mid = (ax + bx) / 2;
        if (mid >= right) continue;
        if (mid <= left) ax = bx = left;
        lineInside(ax, ys[i], bx, ys[i + 1]);
    }
}

namespace {

// The result is undefined for 0, so callers test bits first.
inline int lowestBit(uint64_t bits) { return __builtin_ctzll(bits); }

}  // namespace

inline void AreaRasterizer::addPiece(int row, int cell, double xa, double xb, float dy) {
    // Height is zero when a line going left starts exactly on a column boundary. Such a piece adds
    // nothing and would only use up a cell.
    if (dy == 0 || cell >= clip_.x1) return;
    cell = std::max(cell, clip_.x0);
    // Rounding can put the midpoint slightly outside the pixel, and the clamp keeps the area
    // between 0 and the piece's height.
    float frac = std::clamp(static_cast<float>((xa + xb) * 0.5 - cell), 0.f, 1.f);
    addCell(row, cell, dy, dy * frac);
}

void AreaRasterizer::lineInside(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    // The walk below always goes down the rows, so an upward line is swapped and its direction
    // kept in the sign of the heights.
    float sign = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        sign = -1;
    }
    double dxdy = (x1 - x0) / (y1 - y0);
    int row = std::max(floorInt(y0), rowsY0_);
    // An end exactly on a row boundary does not touch the row below: y from 2.5 to 5 covers rows 2
    // to 4.
    int rowLast = std::min(ceilInt(y1) - 1, rowsY1_ - 1);
    if (rowLast < row) return;
    minRow_ = std::min(minRow_, row);
    maxRow_ = std::max(maxRow_, rowLast + 1);
    double ya = std::max(y0, static_cast<double>(row));
    double xa = x0 + (ya - y0) * dxdy;
    int ca = floorInt(xa);
    for (; row <= rowLast; ++row) {
        double yb = std::min(y1, row + 1.0);
        // Worked out from the start of the line each time, not added up row by row, so rounding
        // errors do not build up.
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
            // The last piece takes whatever height is left, so the pieces add up to the row's
            // height and the winding to their right comes out whole.
            addPiece(row, cb, sx, xb, static_cast<float>(yb - sy) * sign);
        }
        ya = yb;
        xa = xb;
        ca = cb;
    }
}

uint8_t AreaRasterizer::alpha(float winding, FillRule rule) const {
    float a = std::fabs(winding);
    // Even-odd folds the winding into a wave between 0 and 1: 1.75 gives 0.25, 2.25 gives 0.25 and
    // 3 gives 1. Otherwise anything above 1 is simply full.
    if (rule == FillRule::kEvenOdd && a > 1) {
        a = std::fmod(a, 2.f);
        if (a > 1) a = 2 - a;
    }
    return static_cast<uint8_t>(std::min(a, 1.f) * 255.f + 0.5f);
}

// The spans point into the row buffers, so they hold only until the next call on this rasterizer
// or on one sharing those buffers.
const std::vector<Span>& AreaRasterizer::rowSpans(int y, FillRule rule) {
    spans_.clear();
    if (y < minRow_ || y >= maxRow_) return spans_;
    if (!sorted_) {
        sortByRow(cells_, sortedCells_, [this](const Cell& c) { return static_cast<size_t>(c.y - minRow_); });
        sorted_ = true;
    }
    size_t row = static_cast<size_t>(y - minRow_);
    size_t begin = rowStart_[row], end = rowStart_[row + 1];

    // The row's cells are summed per pixel into accumulators, and the pixels in use are
    // marked in a bit set whose scan visits them left to right: no sorting needed.
    RowBuffers::Accumulated* accumulated = rows_->accumulated.data();
    uint64_t* inUse = rows_->inUse.data();
    uint8_t* covers = rows_->covers.data();
    // These starting values make the scan below do nothing for a row without cells.
    int lo = INT_MAX, hi = -1;
    for (const Cell *c = sortedCells_.data() + begin, *last = sortedCells_.data() + end; c != last; ++c) {
        int i = c->x - clip_.x0;
        accumulated[static_cast<size_t>(i)].cover += c->cover;
        accumulated[static_cast<size_t>(i)].area += c->area;
        inUse[static_cast<size_t>(i) >> 6] |= uint64_t(1) << (i & 63);
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    float winding = 0;
    int next = clip_.x0;               // first pixel not yet decided
    int coversFrom = 0, coversTo = 0;  // the open run of partly covered pixels
    auto closeCovers = [&]() {
        if (coversTo > coversFrom)
            addSpan(coversFrom, coversTo - coversFrom, &covers[static_cast<size_t>(coversFrom - clip_.x0)], 0);
    };
    // Adds a stretch of constant coverage. The open run is closed first to keep the spans in order
    // from left to right. A stretch with no coverage adds nothing.
    auto run = [&](int x0, int x1, uint8_t cover) {
        if (x1 > x0 && cover) {
            closeCovers();
            coversFrom = coversTo = x1;
            addSpan(x0, x1 - x0, nullptr, cover);
        }
    };
    for (int word = lo >> 6; word <= hi >> 6 && hi >= 0; ++word) {
        uint64_t bits = inUse[static_cast<size_t>(word)];
        // Bits and sums are zeroed as they are read, because the next row starts from the same
        // buffers and adds to them.
        inUse[static_cast<size_t>(word)] = 0;
        for (; bits; bits &= bits - 1) {
            int i = word * 64 + lowestBit(bits);
            RowBuffers::Accumulated& cell = accumulated[static_cast<size_t>(i)];
            float cover = cell.cover, area = cell.area;
            cell = {};
            int x = clip_.x0 + i;
            // No edge crosses the pixels between two cells, so the winding is the same for all of
            // them.
            if (x > next) run(next, x, alpha(winding, rule));
            // Only the part of the pixel right of the edge is covered by it. A downward edge at x
            // = 3.25 through the whole row has cover 1 and area 0.25, so pixel 3 gets 0.75, or
            // 191, and the pixels after it get the full 1.
            uint8_t a = alpha(winding + cover - area, rule);
            if (a) {
                covers[static_cast<size_t>(i)] = a;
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
