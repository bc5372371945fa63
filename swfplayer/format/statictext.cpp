/*
 * Walks the text records and turns each drawable glyph index into a shape pointer, a matrix and a
 * colour. The placed glyphs point into the fonts returned by the lookup, so those fonts and their
 * glyph lists must stay in place as long as the text is used.
 */
#include "swfplayer/format/statictext.h"

#include "swfplayer/format/records.h"

namespace swf {

bool readStaticText(BitReader& r, int version, const FontLookup& fonts, StaticText& out) {
    TwipRect b = readRect(r);
    Matrix textMatrix = readMatrix(r);
    unsigned glyphBits = r.ui8(), advanceBits = r.ui8();
    if (!r.ok() || glyphBits > 32 || advanceBits > 32) return false;
    out.bounds.add(Point{double(b.xmin), double(b.ymin)});
    out.bounds.add(Point{double(b.xmax), double(b.ymax)});
    out.bounds = out.bounds.transformed(textMatrix);

    const Font* font = nullptr;
    Rgba color{0, 0, 0, 255};
    double x = 0, y = 0, height = 0;
    while (r.ok()) {
        uint8_t flags = r.ui8();
        if (!r.ok() || flags == 0) break;  // EndOfRecordsFlag
        // Font, colour, position and height live outside the loop: a record without a flag carries
        // on with the previous value.
        if (flags & 0x08) font = fonts(r.ui16());
        if (flags & 0x04) color = version == 2 ? readRgba(r) : readRgb(r);
        if (flags & 0x01) x = r.si16();
        if (flags & 0x02) y = r.si16();
        // The height shares the font's flag but is stored after the colour and offsets, so it
        // cannot be read together with the font id.
        if (flags & 0x08) height = r.ui16();
        unsigned count = r.ui8();
        for (unsigned i = 0; i < count && r.ok(); ++i) {
            uint32_t index = r.ub(glyphBits);
            int32_t advance = r.sb(advanceBits);
            if (!r.ok()) break;
            if (font && index < font->glyphs.size() && height > 0 && !font->glyphs[index].layers.empty()) {
                // Scales from the em square to the text height: height 512 on an em square of 1024
                // gives 0.5.
                double k = height / font->emSquare;
                out.glyphs.push_back({&font->glyphs[index], textMatrix * Matrix{k, 0, 0, k, x, y}, color});
            }
            x += advance;
        }
        // Glyph entries are bit-packed, while the next record's flags start on a byte boundary.
        r.align();
    }
    return true;
}

ColorTransform glyphColor(Rgba color) {
    // The reference player tints its white glyphs with multipliers in 8.8 fixed point, so a
    // channel c comes out as 255 * floor(c * 256 / 255) / 256: #FF99CC is drawn #FF98CB.
    ColorTransform cx;
    const uint8_t channels[4] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < 4; ++i) {
        cx.mult[i] = static_cast<float>(channels[i] * 256 / 255) / 256;
        cx.add[i] = 0;
    }
    return cx;
}

}  // namespace swf
