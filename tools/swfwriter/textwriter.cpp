/*
 * Serialises fonts, static text and edit fields into tag bodies. What the format puts ahead of the
 * data is worked out first: glyph outlines are encoded before the font's offset table, and text
 * records are scanned for bit widths before the first one is written. Optional parts are announced
 * by flag bits and then follow in a fixed order.
 */
#include "swfwriter/textwriter.h"

#include <algorithm>

namespace swfwriter {

Bytes defineFont2(uint16_t id, const FontDesc& font) {
    std::vector<Bytes> shapes;
    for (const Glyph& g : font.glyphs) shapes.push_back(g.outline.encodeRecords());
    BitWriter w;
    w.ui16(id);
    w.ui8(static_cast<uint8_t>((font.layout ? 0x80 : 0) | 0x08 | 0x04 | (font.italic ? 0x02 : 0) |
                               (font.bold ? 0x01 : 0)));
    w.ui8(1);  // Latin
    w.ui8(static_cast<uint8_t>(font.name.size()));
    for (char c : font.name) w.ui8(static_cast<uint8_t>(c));
    w.ui16(static_cast<uint16_t>(font.glyphs.size()));
    // Offsets count from the start of this table, which has one entry per glyph and a last one for
    // the code table. With two glyphs the first shape lies at 4 * 3 = 12; if it takes 10 bytes,
    // the second lies at 22.
    uint32_t offset = static_cast<uint32_t>(4 * (font.glyphs.size() + 1));
    for (const Bytes& s : shapes) {
        w.ui32(offset);
        offset += static_cast<uint32_t>(s.size());
    }
    w.ui32(offset);  // code table
    for (const Bytes& s : shapes) w.bytes(s);
    for (const Glyph& g : font.glyphs) w.ui16(g.code);
    if (font.layout) {
        w.ui16(font.ascent);
        w.ui16(font.descent);
        w.si16(font.leading);
        for (const Glyph& g : font.glyphs) w.si16(g.advance);
        for (const Glyph& g : font.glyphs) writeRect(w, g.outline.bounds());
        w.ui16(0);  // kerning pairs
    }
    return w.data();
}

Bytes defineText(uint16_t id, const Rect& bounds, const Matrix& m, const std::vector<TextRecord>& records,
                 int version) {
    // The widths are written once, ahead of the records, so they must fit the largest index and
    // advance of the whole tag.
    unsigned glyphBits = 1, advanceBits = 1;
    for (const TextRecord& r : records)
        for (auto [index, advance] : r.glyphs) {
            glyphBits = std::max(glyphBits, unsignedBits(index));
            advanceBits = std::max(advanceBits, signedBits({advance}));
        }
    BitWriter w;
    w.ui16(id);
    writeRect(w, bounds);
    writeMatrix(w, m);
    w.ui8(static_cast<uint8_t>(glyphBits));
    w.ui8(static_cast<uint8_t>(advanceBits));
    for (const TextRecord& r : records) {
        w.ui8(static_cast<uint8_t>(0x80 | (r.fontId ? 0x08 : 0) | (r.color ? 0x04 : 0) | (r.y ? 0x02 : 0) |
                                   (r.x ? 0x01 : 0)));
        if (r.fontId) w.ui16(*r.fontId);
        if (r.color) writeColor(w, *r.color, version == 2);
        // X goes before Y although its flag bit is the lower one, and the height comes after both,
        // apart from its font id.
        if (r.x) w.si16(*r.x);
        if (r.y) w.si16(*r.y);
        if (r.fontId) w.ui16(r.height);
        w.ui8(static_cast<uint8_t>(r.glyphs.size()));
        for (auto [index, advance] : r.glyphs) {
            w.ub(index, glyphBits);
            w.sb(advance, advanceBits);
        }
        w.align();
    }
    // Each record starts with bit 0x80 set, so a zero byte ends the list.
    w.ui8(0);
    return w.data();
}

Bytes defineEditText(uint16_t id, const EditText& f) {
    BitWriter w;
    w.ui16(id);
    writeRect(w, f.bounds);
    uint16_t flags =
        f.flags | (f.text ? 0x8000 : 0) | (f.color ? 0x0400 : 0) | (f.fontId ? 0x0100 : 0) | (f.layout ? 0x0020 : 0);
    w.ui8(static_cast<uint8_t>(flags >> 8));
    w.ui8(static_cast<uint8_t>(flags));
    if (f.fontId) {
        w.ui16(*f.fontId);
        w.ui16(f.height);
    }
    if (f.color) writeColor(w, *f.color, true);
    if (f.layout) {
        w.ui8(f.align);
        w.ui16(f.leftMargin);
        w.ui16(f.rightMargin);
        w.ui16(f.indent);
        w.si16(f.leading);
    }
    w.string(f.variable);
    if (f.text) w.string(*f.text);
    return w.data();
}

}  // namespace swfwriter
