// SHAPEWITHSTYLE and SHAPE records built from pen commands in absolute twips; the writer
// turns them into style-change, straight and curved edge records with minimal bit widths.
#pragma once

#include "swfwriter/records.h"

namespace swfwriter {

class Shape {
public:
    Shape() = default;
    Shape(std::vector<FillStyle> fills, std::vector<LineStyle> lines);

    // Style selections and moves are gathered into one style-change record, written before
    // the next edge or at the end.
    Shape& moveTo(int32_t x, int32_t y);
    Shape& fill0(unsigned index);
    Shape& fill1(unsigned index);
    Shape& line(unsigned index);
    // Starts a new layer with new style arrays (not allowed in DefineShape version 1 files
    // by the format, which readers accept anyway).
    Shape& newStyles(std::vector<FillStyle> fills, std::vector<LineStyle> lines);
    Shape& lineTo(int32_t x, int32_t y);
    Shape& curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);

    // Closed contours traced clockwise on screen (so fill1 is inside) with the current
    // selections: an axis-aligned rectangle, an ellipse of eight quadratic curves.
    Shape& rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    Shape& ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry);

    // Bounds of all anchor and control points, grown by half the widest line.
    Rect bounds() const;

    // SHAPEWITHSTYLE (with style arrays) for DefineShape 1–4.
    Bytes encodeWithStyle(int shapeVersion) const;
    // SHAPE (bit counts and records only), as in morph shapes; the bit counts come from the
    // style arrays given to the constructor.
    Bytes encodeRecords(bool writeBitCounts = true) const;

private:
    struct Record {
        enum Kind { kStyle, kLine, kCurve } kind;
        // kStyle: which fields are present and their values
        bool hasMove = false, hasFill0 = false, hasFill1 = false, hasLine = false;
        bool hasNewStyles = false;
        unsigned fill0 = 0, fill1 = 0, line = 0;
        size_t styleSet = 0;     // index into styleSets_ when hasNewStyles
        int32_t x = 0, y = 0;    // move target, or edge delta
        int32_t cx = 0, cy = 0;  // curve control delta (anchor delta in x, y)
    };
    struct StyleSet {
        std::vector<FillStyle> fills;
        std::vector<LineStyle> lines;
    };

    Record& pendingStyle();
    void writeRecords(BitWriter& w, int shapeVersion, bool withStyles) const;

    std::vector<StyleSet> styleSets_;
    std::vector<Record> records_;
    int32_t penX_ = 0, penY_ = 0;
    Rect pointBounds_;
    bool hasPoints_ = false;
    void addPoint(int32_t x, int32_t y);
};

}  // namespace swfwriter
