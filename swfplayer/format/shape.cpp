/*
 * Turns bit-packed shape records into layers of fill edges and stroke runs. readShape reads the
 * leading fields and the first style lists, then readShapeRecords pushes each record into a
 * ShapeBuilder, which remembers the selected styles between calls and gathers edges for the layer
 * in progress. New styles close that layer and start another. finish closes the last layer, so it
 * must come after the final record.
 */
#include "swfplayer/format/shape.h"

#include "swfplayer/format/records.h"

#include <algorithm>

namespace swf {

bool readShapeRecords(BitReader& r, int newStylesVersion, unsigned fillBits, unsigned lineBits, ShapeRecordSink& sink,
                      size_t& edgeBudget) {
    int32_t penX = 0, penY = 0;
    while (r.ok()) {
        if (r.ub(1) == 0) {
            unsigned flags = r.ub(5);
            if (!r.ok()) return false;
            if (flags == 0) return true;  // EndShapeRecord
            StyleChange c;
            c.hasNewStyles = flags & 0x10;
            c.hasLine = flags & 0x08;
            c.hasFill1 = flags & 0x04;
            c.hasFill0 = flags & 0x02;
            c.hasMove = flags & 0x01;
            if (c.hasMove) {
                unsigned n = r.ub(5);
                c.moveX = penX = r.sb(n);
                c.moveY = penY = r.sb(n);
            }
            // The selections are read with the widths in force before this record. If the record
            // also brings new styles, their widths apply from the next record on, yet the sink
            // applies these numbers to the new lists.
            if (c.hasFill0) c.fill0 = r.ub(fillBits);
            if (c.hasFill1) c.fill1 = r.ub(fillBits);
            if (c.hasLine) c.line = r.ub(lineBits);
            if (c.hasNewStyles) {
                if (newStylesVersion == 0) return false;
                if (!readFillStyles(r, newStylesVersion, c.fills)) return false;
                if (!readLineStyles(r, newStylesVersion, c.lines)) return false;
                uint8_t bits = r.ui8();
                fillBits = bits >> 4;
                lineBits = bits & 15;
            }
            if (!r.ok()) return false;
            sink.styleChange(c);
            continue;
        }
        // Checked before the edge is read, so an exhausted budget ends the shape with the edges
        // already delivered.
        if (edgeBudget == 0) return false;
        Edge e;
        e.x0 = penX;
        e.y0 = penY;
        bool straight = r.ub(1);
        // The stored width is two less than the real one, giving 2 to 17 bits per delta.
        unsigned n = r.ub(4) + 2;
        if (straight) {
            int32_t dx = 0, dy = 0;
            if (r.ub(1)) {
                dx = r.sb(n);
                dy = r.sb(n);
            } else if (r.ub(1)) {
                dy = r.sb(n);
            } else {
                dx = r.sb(n);
            }
            e.x1 = penX + dx;
            e.y1 = penY + dy;
            // A straight edge puts its control point on its end, so code that adds control points
            // to the bounds needs no special case.
            e.cx = e.x1;
            e.cy = e.y1;
        } else {
            e.curved = true;
            // The control point is relative to the pen, but the end point is relative to the
            // control point. From pen (100, 100), deltas (10, 0) and (0, 10) give control (110,
            // 100) and end (110, 110).
            e.cx = penX + r.sb(n);
            e.cy = penY + r.sb(n);
            e.x1 = e.cx + r.sb(n);
            e.y1 = e.cy + r.sb(n);
        }
        // Tested before the budget, pen and sink are touched, so an edge cut short by the end of
        // the data is not delivered.
        if (!r.ok()) return false;
        --edgeBudget;
        penX = e.x1;
        penY = e.y1;
        sink.edge(e);
    }
    return false;
}

ShapeBuilder::ShapeBuilder(std::vector<FillStyle> fills, std::vector<LineStyle> lines) {
    current_.fills = std::move(fills);
    current_.lines = std::move(lines);
    fillEdges_.resize(current_.fills.size());
}

// Moves the gathered edges into the current layer, keeps the layer if it draws something, and
// resets the state for the next one. fillEdges_ is left empty, so a caller that goes on must
// install the new styles and resize it to match before the next edge.
void ShapeBuilder::closeLayer() {
    for (size_t i = 0; i < fillEdges_.size(); ++i)
        if (!fillEdges_[i].empty()) current_.fillPaths.push_back({static_cast<uint32_t>(i), std::move(fillEdges_[i])});
    // The sort has to be stable: runs sharing a style must stay in record order.
    std::stable_sort(current_.strokes.begin(), current_.strokes.end(),
                     [](const StrokeRun& a, const StrokeRun& b) { return a.style < b.style; });
    if (!current_.fillPaths.empty() || !current_.strokes.empty()) layers_.push_back(std::move(current_));
    current_ = ShapeLayer();
    fillEdges_.clear();
    runOpen_ = false;
}

void ShapeBuilder::styleChange(const StyleChange& c) {
    if (c.hasNewStyles) {
        closeLayer();
        current_.fills = c.fills;
        current_.lines = c.lines;
        fillEdges_.resize(current_.fills.size());
    }
    // Selections keep their numbers across new styles; out-of-range ones mean "none".
    if (c.hasFill0) fill0_ = c.fill0;
    if (c.hasFill1) fill1_ = c.fill1;
    if (c.hasLine) {
        // Selecting a line ends the open run even when the number is unchanged.
        line_ = c.line;
        runOpen_ = false;
    }
    if (c.hasMove) runOpen_ = false;
}

void ShapeBuilder::edge(const Edge& e) {
    size_t fills = current_.fills.size(), lines = current_.lines.size();
    bool filled = (fill1_ != 0 && fill1_ <= fills) || (fill0_ != 0 && fill0_ <= fills);
    bool stroked = line_ != 0 && line_ <= lines;
    // Edges with no valid fill or line are left out of the bounds, as they draw nothing.
    if (filled || stroked) {
        bounds_.add(Point{double(e.x0), double(e.y0)});
        bounds_.add(Point{double(e.cx), double(e.cy)});
        bounds_.add(Point{double(e.x1), double(e.y1)});
    }
    if (stroked) widestLine_ = std::max(widestLine_, current_.lines[line_ - 1].width);
    // An edge with the same style on both sides lies inside that style's region.
    if (fill0_ != fill1_) {
        // Selections are 1-based and the lists 0-based, hence the subtraction. With fill1 = 2 and
        // fill0 = 1, the edge goes to list 1 as it stands and to list 0 reversed.
        if (fill1_ != 0 && fill1_ <= fills) fillEdges_[fill1_ - 1].push_back(e);
        if (fill0_ != 0 && fill0_ <= fills) fillEdges_[fill0_ - 1].push_back(e.reversed());
    }
    if (stroked) {
        if (!runOpen_) {
            current_.strokes.push_back({line_ - 1, {}});
            runOpen_ = true;
        }
        current_.strokes.back().edges.push_back(e);
    } else {
        runOpen_ = false;
    }
}

void ShapeBuilder::finish(Shape& out) {
    closeLayer();
    out.layers = std::move(layers_);
    out.bounds = bounds_;
    if (!bounds_.empty()) {
        // Half the width lies on each side of a line: a widest line of 40 twips grows the box by
        // 20 on every side. Empty bounds are not grown.
        double grow = widestLine_ / 2;
        out.bounds.x0 -= grow;
        out.bounds.y0 -= grow;
        out.bounds.x1 += grow;
        out.bounds.y1 += grow;
    }
}

bool readShape(BitReader& r, int version, Shape& out, size_t& edgeBudget) {
    readRect(r);  // declared bounds: the builder measures the edges instead
    if (version == 4) {
        readRect(r);  // edge bounds: strokes excluded; not needed
        out.nonZero = r.ui8() & 0x04;
    }
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    if (!readFillStyles(r, version, fills) || !readLineStyles(r, version, lines)) return false;
    uint8_t bits = r.ui8();
    if (!r.ok()) return false;
    ShapeBuilder builder(std::move(fills), std::move(lines));
    // New styles are accepted in version 1 shapes too; they are read with version 1 rules.
    readShapeRecords(r, version, bits >> 4, bits & 15, builder, edgeBudget);
    // The result of readShapeRecords is deliberately not tested, so a shape that breaks off still
    // yields its edges.
    builder.finish(out);
    return true;
}

}  // namespace swf
