#include "swfplayer/format/font.h"

#include "swfplayer/format/records.h"

namespace swf {

namespace {

std::vector<FillStyle> whiteFill() {
    FillStyle white;
    white.color = Rgba{255, 255, 255, 255};
    return {white};
}

std::string trimName(std::string name) {
    while (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
}

std::string readName(BitReader& r) {
    uint8_t length = r.ui8();
    std::string name;
    for (unsigned i = 0; i < length && r.ok(); ++i) name.push_back(static_cast<char>(r.ui8()));
    return trimName(name);
}

// One glyph's SHAPE between two offsets of the tag body; blank when they are out of order
// or outside the body.
Shape readGlyph(const BitReader& body, size_t begin, size_t end, size_t& edgeBudget) {
    Shape glyph;
    if (begin >= end || end > body.remaining()) return glyph;
    BitReader r(body.current() + begin, end - begin);
    uint8_t bits = r.ui8();
    GlyphBuilder builder;
    readShapeRecords(r, 0, bits >> 4, bits & 15, builder, edgeBudget);
    builder.finish(glyph, false);
    return glyph;
}

}  // namespace

GlyphBuilder::GlyphBuilder() : shape_(whiteFill(), {}) {}

void GlyphBuilder::finish(Shape& out, bool nonZero) {
    shape_.finish(out);
    out.nonZero = nonZero;
}

int Font::glyphOf(uint32_t code) const {
    auto it = byCode_.find(code);
    return it == byCode_.end() ? -1 : static_cast<int>(it->second);
}

void Font::indexCodes() {
    byCode_.clear();
    // The first glyph of a repeated code wins.
    for (size_t i = 0; i < codes.size(); ++i) byCode_.emplace(codes[i], static_cast<uint32_t>(i));
}

bool readFont(BitReader& r, int version, Font& out, size_t& edgeBudget) {
    out.emSquare = version == 3 ? 20480 : 1024;
    if (version == 1) {
        // The glyph count is implied by the first offset: the first glyph follows the table.
        BitReader table = r;
        uint16_t first = r.ui16();
        if (!r.ok()) return true;  // an empty DefineFont has no glyphs
        size_t count = first / 2;
        std::vector<size_t> offsets{first};
        for (size_t i = 1; i < count && r.ok(); ++i) offsets.push_back(r.ui16());
        if (!r.ok()) return false;
        offsets.push_back(table.remaining());
        for (size_t i = 0; i < count; ++i)
            out.glyphs.push_back(readGlyph(table, offsets[i], offsets[i + 1], edgeBudget));
        out.advances.assign(count, 0);
        return true;
    }
    uint8_t flags = r.ui8();
    bool wideOffsets = flags & 0x08, wideCodes = flags & 0x04;
    out.hasLayout = flags & 0x80;
    out.italic = flags & 0x02;
    out.bold = flags & 0x01;
    r.ui8();  // language code
    out.name = readName(r);
    uint16_t count = r.ui16();
    if (!r.ok()) return false;
    BitReader table = r;
    std::vector<size_t> offsets;
    for (unsigned i = 0; i <= count && r.ok(); ++i) {
        // The last entry is the code table's offset, absent in some glyph-less fonts.
        if (i == count && r.remaining() == 0) break;
        offsets.push_back(wideOffsets ? r.ui32() : r.ui16());
    }
    if (!r.ok()) return count == 0;
    if (offsets.size() == count) return true;
    size_t codeTable = offsets.back();
    for (unsigned i = 0; i < count; ++i) out.glyphs.push_back(readGlyph(table, offsets[i], offsets[i + 1], edgeBudget));
    out.codes.assign(count, 0);
    out.advances.assign(count, 0);
    if (codeTable > table.remaining()) return true;  // no codes: static text only
    BitReader codes = table;
    codes.skip(codeTable);
    for (unsigned i = 0; i < count; ++i) out.codes[i] = wideCodes ? codes.ui16() : codes.ui8();
    if (!codes.ok()) {
        out.codes.assign(count, 0);
        return true;
    }
    out.indexCodes();
    if (!out.hasLayout) return true;
    out.ascent = codes.ui16();
    out.descent = codes.ui16();
    out.leading = codes.si16();
    // Advances are read unsigned: glyphs wider than 32767 units (DefineFont3's 20480-unit
    // square leaves room for them) move the pen forwards, where a signed reading would send
    // the next glyph backwards. No glyph advances leftwards in horizontal text.
    for (unsigned i = 0; i < count; ++i) out.advances[i] = codes.ui16();
    for (unsigned i = 0; i < count && codes.ok(); ++i) {
        readRect(codes);
        codes.align();
    }
    uint16_t kernings = codes.ui16();
    for (unsigned i = 0; i < kernings && codes.ok(); ++i) {
        uint32_t left = wideCodes ? codes.ui16() : codes.ui8();
        uint32_t right = wideCodes ? codes.ui16() : codes.ui8();
        int16_t adjust = codes.si16();
        if (codes.ok()) out.kerning[left << 16 | right] = adjust;
    }
    // A layout block cut short leaves the metrics read before the cut.
    return true;
}

void readFontInfo(BitReader& r, int version, Font& font) {
    std::string name = readName(r);
    uint8_t flags = r.ui8();
    if (version == 2) r.ui8();  // language code
    if (!r.ok()) return;
    font.name = name;
    font.italic = flags & 0x04;
    font.bold = flags & 0x02;
    bool wide = flags & 0x01;
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < font.glyphs.size(); ++i) codes.push_back(wide ? r.ui16() : r.ui8());
    if (!r.ok()) return;
    font.codes = std::move(codes);
    font.indexCodes();
}

}  // namespace swf
