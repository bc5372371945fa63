// Static text (DefineText, DefineText2): text records read once into positioned glyphs that
// the renderer draws as shapes.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/format/font.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace swf {

// One glyph to draw: glyph units → the text object's twips, and its colour.
struct PlacedGlyph {
    const Shape* shape = nullptr;
    Matrix matrix;
    Rgba color;
};

struct StaticText {
    Bounds bounds;  // twips, as the tag declares them (used for masks and layers)
    std::vector<PlacedGlyph> glyphs;
};

// The font of an id, or null when the id names no font.
using FontLookup = std::function<const Font*(uint16_t)>;

// DefineText (version 1) or DefineText2 (2) body after the character id. Records that name
// no font, glyph indices past their font and records cut short are skipped (the advances
// still move on); false only when the header cannot be read.
bool readStaticText(BitReader& r, int version, const FontLookup& fonts, StaticText& out);

// The colour transform that paints a white glyph in `color`.
ColorTransform glyphColor(Rgba color);

}  // namespace swf
