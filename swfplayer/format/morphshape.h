// Morph shapes (shape tweens): start and end geometry and styles, and the ordinary shape
// in between them for a ratio (0 = start, 65535 = end).
#pragma once

#include "swfplayer/format/shape.h"

namespace swf {

struct MorphFillStyle {
    FillStyle start, end;
};

struct MorphLineStyle {
    LineStyle start, end;
};

// A shape record kept as read: a style change or an edge (absolute coordinates).
struct ShapeRecord {
    bool isEdge = false;
    StyleChange style;
    Edge edge;
};

struct MorphShape {
    std::vector<MorphFillStyle> fills;
    std::vector<MorphLineStyle> lines;
    std::vector<ShapeRecord> start, end;

    // The shape at ratio/65535 of the way: coordinates, colours, widths, matrices and
    // gradient stops interpolated; the records of both ends are walked in step.
    Shape at(uint16_t ratio) const;
};

// DefineMorphShape (version 1) or DefineMorphShape2 (version 2) body after the id; false
// when the styles cannot be read.
bool readMorphShape(BitReader& r, int version, MorphShape& out, size_t& edgeBudget);

}  // namespace swf
