#include "swfplayer/format/morphshape.h"

#include "swfplayer/format/records.h"

#include <cmath>

namespace swf {

namespace {

class RecordList : public ShapeRecordSink {
public:
    explicit RecordList(std::vector<ShapeRecord>& out) : out_(out) {}
    void styleChange(const StyleChange& c) override { out_.push_back({false, c, Edge()}); }
    void edge(const Edge& e) override { out_.push_back({true, StyleChange(), e}); }

private:
    std::vector<ShapeRecord>& out_;
};

uint32_t readCount(BitReader& r) {
    uint32_t n = r.ui8();
    return n == 0xFF ? r.ui16() : n;
}

double mix(double a, double b, double k) { return a + (b - a) * k; }

// Colour channels and gradient ratios between the two ends are truncated, not rounded,
// as the reference draws them: the exact mix (a · (65535 − ratio) + b · ratio) / 65535 cut
// to the integer below, computed in integers so that no float error decides it.
uint8_t mix8(uint8_t a, uint8_t b, uint16_t ratio) {
    return static_cast<uint8_t>((uint32_t(a) * (65535u - ratio) + uint32_t(b) * ratio) / 65535u);
}

Rgba mixColor(Rgba a, Rgba b, uint16_t ratio) {
    return {mix8(a.r, b.r, ratio), mix8(a.g, b.g, ratio), mix8(a.b, b.b, ratio), mix8(a.a, b.a, ratio)};
}

Matrix mixMatrix(const Matrix& a, const Matrix& b, double k) {
    return {mix(a.a, b.a, k), mix(a.b, b.b, k),   mix(a.c, b.c, k),
            mix(a.d, b.d, k), mix(a.tx, b.tx, k), mix(a.ty, b.ty, k)};
}

FillStyle mixFill(const FillStyle& a, const FillStyle& b, uint16_t ratio) {
    double k = ratio / 65535.0;
    FillStyle f = a;
    f.color = mixColor(a.color, b.color, ratio);
    f.matrix = mixMatrix(a.matrix, b.matrix, k);
    f.gradient.focalPoint = mix(a.gradient.focalPoint, b.gradient.focalPoint, k);
    for (size_t i = 0; i < f.gradient.stops.size() && i < b.gradient.stops.size(); ++i) {
        GradientStop& s = f.gradient.stops[i];
        s.ratio = mix8(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio, ratio);
        s.color = mixColor(a.gradient.stops[i].color, b.gradient.stops[i].color, ratio);
    }
    normalizeGradient(f.gradient);
    return f;
}

int32_t mixCoord(int32_t a, int32_t b, double k) { return static_cast<int32_t>(std::lround(mix(a, b, k))); }

// A straight edge paired with a curve acts as a curve with its control at the midpoint.
Edge asCurve(const Edge& e) {
    if (e.curved) return e;
    Edge c = e;
    c.curved = true;
    c.cx = static_cast<int32_t>((static_cast<int64_t>(e.x0) + e.x1) / 2);
    c.cy = static_cast<int32_t>((static_cast<int64_t>(e.y0) + e.y1) / 2);
    return c;
}

}  // namespace

bool readMorphShape(BitReader& r, int version, MorphShape& out, size_t& edgeBudget) {
    readRect(r);  // start and end bounds: the renderer measures the edges
    readRect(r);
    if (version == 2) {
        readRect(r);
        readRect(r);
        r.ui8();  // stroke hints
    }
    r.ui32();  // offset of the end edges: they follow the start edges anyway
    uint32_t fillCount = readCount(r);
    for (uint32_t i = 0; i < fillCount && r.ok(); ++i) {
        MorphFillStyle f;
        if (!readFillRecord(r, true, f.start, &f.end)) return false;
        out.fills.push_back(f);
    }
    uint32_t lineCount = readCount(r);
    for (uint32_t i = 0; i < lineCount && r.ok(); ++i) {
        MorphLineStyle l;
        l.start.width = r.ui16();
        l.end.width = r.ui16();
        if (version == 2) {
            decodeLineFlags(r.ui16(), l.start);
            if (l.start.join == Join::kMiter) l.start.miterLimit = r.fixed8();
            if (l.start.hasFill) {
                MorphFillStyle f;
                if (!readFillRecord(r, true, f.start, &f.end)) return false;
                l.start.fill = f.start;
                l.end.fill = f.end;
            } else {
                l.start.color = readRgba(r);
                l.end.color = readRgba(r);
            }
            double endWidth = l.end.width;
            l.end = l.start;  // flags as at the start
            l.end.width = endWidth;
        } else {
            l.start.color = readRgba(r);
            l.end.color = readRgba(r);
        }
        out.lines.push_back(l);
    }
    if (!r.ok()) return false;
    uint8_t bits = r.ui8();
    RecordList startList(out.start), endList(out.end);
    readShapeRecords(r, 0, bits >> 4, bits & 15, startList, edgeBudget);
    r.align();
    bits = r.ui8();
    readShapeRecords(r, 0, bits >> 4, bits & 15, endList, edgeBudget);
    return true;
}

Shape MorphShape::at(uint16_t ratio) const {
    double k = ratio / 65535.0;
    std::vector<FillStyle> fillStyles;
    for (const MorphFillStyle& f : fills) fillStyles.push_back(mixFill(f.start, f.end, ratio));
    std::vector<LineStyle> lineStyles;
    for (const MorphLineStyle& l : lines) {
        LineStyle s = l.start;
        s.width = mix(l.start.width, l.end.width, k);
        s.color = mixColor(l.start.color, l.end.color, ratio);
        if (s.hasFill) s.fill = mixFill(l.start.fill, l.end.fill, ratio);
        lineStyles.push_back(s);
    }
    ShapeBuilder builder(std::move(fillStyles), std::move(lineStyles));
    // Walk both record lists in step; style changes come from the start list, and a side
    // without a move keeps its pen where it is.
    Point penStart, penEnd;
    size_t j = 0;
    auto emitMove = [&](StyleChange c) {
        c.hasMove = true;
        c.moveX = static_cast<int32_t>(std::lround(mix(penStart.x, penEnd.x, k)));
        c.moveY = static_cast<int32_t>(std::lround(mix(penStart.y, penEnd.y, k)));
        builder.styleChange(c);
    };
    for (const ShapeRecord& s : start) {
        if (!s.isEdge) {
            bool moved = s.style.hasMove;
            if (moved) penStart = {double(s.style.moveX), double(s.style.moveY)};
            if (j < end.size() && !end[j].isEdge) {
                if (end[j].style.hasMove) {
                    penEnd = {double(end[j].style.moveX), double(end[j].style.moveY)};
                    moved = true;
                }
                ++j;
            }
            if (moved) emitMove(s.style);
            else builder.styleChange(s.style);
            continue;
        }
        // An end list move without a start one moves the interpolated pen too.
        while (j < end.size() && !end[j].isEdge) {
            if (end[j].style.hasMove) {
                penEnd = {double(end[j].style.moveX), double(end[j].style.moveY)};
                emitMove(StyleChange());
            }
            ++j;
        }
        if (j >= end.size()) break;  // the end list ran out: the rest cannot be paired
        Edge a = s.edge, b = end[j++].edge;
        if (a.curved != b.curved) {
            a = asCurve(a);
            b = asCurve(b);
        }
        Edge e{mixCoord(a.x0, b.x0, k),
               mixCoord(a.y0, b.y0, k),
               mixCoord(a.cx, b.cx, k),
               mixCoord(a.cy, b.cy, k),
               mixCoord(a.x1, b.x1, k),
               mixCoord(a.y1, b.y1, k),
               a.curved};
        builder.edge(e);
        penStart = {double(a.x1), double(a.y1)};
        penEnd = {double(b.x1), double(b.y1)};
    }
    Shape shape;
    builder.finish(shape);
    return shape;
}

}  // namespace swf
