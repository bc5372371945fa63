/*
 * Collects pen commands in a record list and encodes that list as bit-packed SWF shape records.
 * Callers give absolute coordinates; each edge is stored as a delta from the current pen position,
 * while a running box gathers the points. Moves and style selections merge into the style record
 * at the end of the list until an edge follows. Encoding walks the list once, starting with index
 * widths from the first style set and changing them at each record that brings new styles.
 */
#include "swfwriter/shapewriter.h"

#include <algorithm>
#include <cmath>

namespace swfwriter {

Shape::Shape(std::vector<FillStyle> fills, std::vector<LineStyle> lines) {
    styleSets_.push_back({std::move(fills), std::move(lines)});
}

// Returns the style record that the next move or selection should join. An edge at the end of the
// list, or a record carrying new styles, forces a fresh one. The reference points into records_,
// so it is valid only until the next push_back.
Shape::Record& Shape::pendingStyle() {
    if (records_.empty() || records_.back().kind != Record::kStyle || records_.back().hasNewStyles) {
        records_.push_back(Record{Record::kStyle});
    }
    return records_.back();
}

void Shape::addPoint(int32_t x, int32_t y) {
    // The first point seeds the box; merging it into the default zero rectangle would pull the
    // origin into the bounds.
    if (!hasPoints_) {
        pointBounds_ = {x, x, y, y};
        hasPoints_ = true;
        return;
    }
    pointBounds_.xmin = std::min(pointBounds_.xmin, x);
    pointBounds_.xmax = std::max(pointBounds_.xmax, x);
    pointBounds_.ymin = std::min(pointBounds_.ymin, y);
    pointBounds_.ymax = std::max(pointBounds_.ymax, y);
}

Shape& Shape::moveTo(int32_t x, int32_t y) {
    Record& r = pendingStyle();
    // The target stays absolute because SWF moves are relative to the shape's origin, unlike
    // edges. A second move before the next edge replaces this one.
    r.hasMove = true;
    r.x = x;
    r.y = y;
    penX_ = x;
    penY_ = y;
    addPoint(x, y);
    return *this;
}

// Indexes count from 1 within the current style set; 0 selects no fill. The same holds for fill1
// and for lines.
Shape& Shape::fill0(unsigned index) {
    Record& r = pendingStyle();
    r.hasFill0 = true;
    r.fill0 = index;
    return *this;
}

Shape& Shape::fill1(unsigned index) {
    Record& r = pendingStyle();
    r.hasFill1 = true;
    r.fill1 = index;
    return *this;
}

Shape& Shape::line(unsigned index) {
    Record& r = pendingStyle();
    r.hasLine = true;
    r.line = index;
    return *this;
}

Shape& Shape::newStyles(std::vector<FillStyle> fills, std::vector<LineStyle> lines) {
    // New styles go last in a style-change record, so they get a record of their own that
    // later selections then join (see pendingStyle).
    Record r{Record::kStyle};
    r.hasNewStyles = true;
    r.styleSet = styleSets_.size();
    styleSets_.push_back({std::move(fills), std::move(lines)});
    records_.push_back(r);
    // Selections made before this call stay in their earlier record and are encoded with the old
    // index widths; later ones land here and use the new widths.
    records_.push_back(Record{Record::kStyle});
    return *this;
}

Shape& Shape::lineTo(int32_t x, int32_t y) {
    Record r{Record::kLine};
    r.x = x - penX_;
    r.y = y - penY_;
    records_.push_back(r);
    penX_ = x;
    penY_ = y;
    addPoint(x, y);
    return *this;
}

Shape& Shape::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    Record r{Record::kCurve};
    // The control point is relative to the pen and the anchor to the control point. From (0, 0)
    // with control (100, 0) and end (100, 100), the deltas are (100, 0) and (0, 100).
    r.cx = cx - penX_;
    r.cy = cy - penY_;
    r.x = x - cx;
    r.y = y - cy;
    records_.push_back(r);
    penX_ = x;
    penY_ = y;
    addPoint(cx, cy);
    addPoint(x, y);
    return *this;
}

Shape& Shape::rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The direction is clockwise when x0 < x1 and y0 < y1, as y grows downwards; swapping one pair
    // of corners reverses it and moves the inside to the other fill.
    moveTo(x0, y0);
    return lineTo(x1, y0).lineTo(x1, y1).lineTo(x0, y1).lineTo(x0, y0);
}

Shape& Shape::ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    // Eight 45° arcs; each control point sits where the tangents at the arc ends meet.
    const double kPi = 3.14159265358979323846;
    // The tangents at the ends of a 45° arc meet at 1 / cos(22.5°), about 1.082 radii. For radius
    // 1000 the first control point is (1000, 414) and the first anchor (707, 707), relative to the
    // centre.
    const double step = kPi / 4, reach = 1.0 / std::cos(step / 2);
    auto px = [&](double a, double r) { return cx + static_cast<int32_t>(std::lround(rx * r * std::cos(a))); };
    auto py = [&](double a, double r) { return cy + static_cast<int32_t>(std::lround(ry * r * std::sin(a))); };
    moveTo(px(0, 1), py(0, 1));
    for (int i = 0; i < 8; ++i) {
        double mid = (i + 0.5) * step, end = (i + 1) * step;
        // The last arc ends exactly where the first began so the contour closes.
        int32_t ex = i == 7 ? px(0, 1) : px(end, 1), ey = i == 7 ? py(0, 1) : py(end, 1);
        curveTo(px(mid, reach), py(mid, reach), ex, ey);
    }
    return *this;
}

Rect Shape::bounds() const {
    Rect r = pointBounds_;
    unsigned widest = 0;
    // Lines of every style set count, whether or not a record selects them. A widest line of 20
    // twips grows each side by 10.
    for (const StyleSet& s : styleSets_)
        for (const LineStyle& l : s.lines) widest = std::max<unsigned>(widest, l.width);
    int32_t grow = static_cast<int32_t>(widest / 2);
    return {r.xmin - grow, r.xmax + grow, r.ymin - grow, r.ymax + grow};
}

void Shape::writeRecords(BitWriter& w, int shapeVersion, bool withStyles) const {
    const StyleSet empty;
    const StyleSet& first = styleSets_.empty() ? empty : styleSets_.front();
    // The widths come from the array sizes, not size - 1, since the indexes count from 1 and the
    // highest equals the size.
    unsigned fillBits = unsignedBits(static_cast<uint32_t>(first.fills.size()));
    unsigned lineBits = unsignedBits(static_cast<uint32_t>(first.lines.size()));
    if (withStyles) {
        writeFillStyles(w, first.fills, shapeVersion);
        writeLineStyles(w, first.lines, shapeVersion);
    }
    w.ui8(static_cast<uint8_t>(fillBits << 4 | lineBits));
    for (const Record& r : records_) {
        switch (r.kind) {
        case Record::kStyle: {
            unsigned flags = (r.hasNewStyles ? 0x10 : 0) | (r.hasLine ? 0x08 : 0) | (r.hasFill1 ? 0x04 : 0) |
                             (r.hasFill0 ? 0x02 : 0) | (r.hasMove ? 0x01 : 0);
            // Six zero bits are the end-of-shape marker, so writing this record would cut the
            // shape short.
            if (flags == 0) break;  // an empty pending record writes nothing
            w.ub(0, 1);
            w.ub(flags, 5);
            if (r.hasMove) {
                unsigned n = signedBits({r.x, r.y});
                w.ub(n, 5);
                w.sb(r.x, n);
                w.sb(r.y, n);
            }
            // The fields follow in the format's fixed order, whatever order the calls came in.
            if (r.hasFill0) w.ub(r.fill0, fillBits);
            if (r.hasFill1) w.ub(r.fill1, fillBits);
            if (r.hasLine) w.ub(r.line, lineBits);
            if (r.hasNewStyles) {
                const StyleSet& s = styleSets_[r.styleSet];
                writeFillStyles(w, s.fills, shapeVersion);
                writeLineStyles(w, s.lines, shapeVersion);
                // The new widths apply from the next record on; this record's own selections have
                // already been written with the old ones.
                fillBits = unsignedBits(static_cast<uint32_t>(s.fills.size()));
                lineBits = unsignedBits(static_cast<uint32_t>(s.lines.size()));
                w.ui8(static_cast<uint8_t>(fillBits << 4 | lineBits));
            }
            break;
        }
        case Record::kLine: {
            // The width is stored minus 2 in four bits, so it must be at least 2 and at most 17,
            // which limits a delta to -65536..65535.
            unsigned n = std::max(2u, signedBits({r.x, r.y}));
            w.ub(3, 2);  // edge, straight
            w.ub(n - 2, 4);
            if (r.x != 0 && r.y != 0) {
                w.ub(1, 1);
                w.sb(r.x, n);
                w.sb(r.y, n);
            } else if (r.y != 0) {
                w.ub(0, 1);
                w.ub(1, 1);  // vertical
                w.sb(r.y, n);
            } else {
                w.ub(0, 1);
                w.ub(0, 1);  // horizontal (also a zero-length edge)
                w.sb(r.x, n);
            }
            break;
        }
        case Record::kCurve: {
            unsigned n = std::max(2u, signedBits({r.cx, r.cy, r.x, r.y}));
            w.ub(2, 2);  // edge, curved
            w.ub(n - 2, 4);
            w.sb(r.cx, n);
            w.sb(r.cy, n);
            w.sb(r.x, n);
            w.sb(r.y, n);
            break;
        }
        }
    }
    w.ub(0, 6);  // EndShapeRecord
    w.align();
}

Bytes Shape::encodeWithStyle(int shapeVersion) const {
    BitWriter w;
    writeRecords(w, shapeVersion, true);
    return w.data();
}

Bytes Shape::encodeRecords(bool writeBitCounts) const {
    BitWriter w;
    // Version 4 matters only for arrays added through newStyles, as the initial arrays are not
    // written here.
    writeRecords(w, 4, false);
    Bytes out = w.data();
    // The first byte holds both bit counts. Clearing it leaves the records unchanged, so it suits
    // shapes that select no styles, whose edges do not depend on those widths.
    if (!writeBitCounts) out[0] = 0;
    return out;
}

}  // namespace swfwriter
