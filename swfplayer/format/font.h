// Fonts: the glyph outlines, character codes and layout metrics of DefineFont, DefineFont2
// and DefineFont3 (with DefineFontInfo/DefineFontInfo2 naming and coding DefineFont), and
// fonts built from a system's TrueType files for device text. Every glyph is turned into a
// Shape once, when the font is read, so drawing text never decodes outlines again.
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/format/shape.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace swf {

struct Font {
    std::string name;  // without the trailing zero some tools count in
    bool bold = false, italic = false;
    // Glyph units per EM square: 1024 (DefineFont, DefineFont2) or 20480 (DefineFont3).
    double emSquare = 1024;
    // Layout metrics in glyph units; without them a font serves static text only.
    bool hasLayout = false;
    double ascent = 0, descent = 0, leading = 0;
    // A font of the system (a device font) rather than of the movie: text fields lay it
    // out on whole pixels.
    bool device = false;
    // Per glyph: its outline, filled with opaque white (the text colour is applied as a
    // colour transform), its character code and advance (glyph units).
    std::vector<Shape> glyphs;
    std::vector<uint16_t> codes;
    std::vector<double> advances;
    // Kerning adjustments by code pair (left << 16 | right), glyph units.
    std::unordered_map<uint32_t, double> kerning;

    // The glyph of a character code, or -1.
    int glyphOf(uint32_t code) const;
    // Rebuilds the code index after codes changed.
    void indexCodes();

private:
    std::unordered_map<uint32_t, uint32_t> byCode_;
};

// Bodies after the FontID. version: 1 DefineFont, 2 DefineFont2, 3 DefineFont3. A glyph
// whose offset points outside the tag is left blank; false only when the header cannot be
// read. Edges count against edgeBudget.
bool readFont(BitReader& r, int version, Font& out, size_t& edgeBudget);
// DefineFontInfo (version 1) or DefineFontInfo2 (2) body after the FontID: name, style and
// the code table of a DefineFont.
void readFontInfo(BitReader& r, int version, Font& font);

// The shape of one glyph from edges in glyph units, filled with fill style 1 where the
// records select it (SWF glyphs are read by readFont).
class GlyphBuilder : public ShapeRecordSink {
public:
    GlyphBuilder();
    void styleChange(const StyleChange& change) override { shape_.styleChange(change); }
    void edge(const Edge& e) override { shape_.edge(e); }
    void finish(Shape& out, bool nonZero);

private:
    ShapeBuilder shape_;
};

}  // namespace swf
