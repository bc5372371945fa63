// Font and text tags: DefineFont2/DefineFont3 from glyph outlines, DefineText/DefineText2
// records and DefineEditText fields. Each function returns a tag body for TagStream::tag
// (tag codes in moviewriter.h).
#pragma once

#include "swfwriter/shapewriter.h"

#include <string>

namespace swfwriter {

struct Glyph {
    uint16_t code = 0;
    Shape outline;  // drawn with fill0(1) or fill1(1); no style arrays
    int16_t advance = 0;
};

struct FontDesc {
    std::string name;
    bool bold = false, italic = false;
    bool layout = true;  // write ascent, descent, leading and advances
    uint16_t ascent = 0, descent = 0;
    int16_t leading = 0;
    std::vector<Glyph> glyphs;  // ascending codes
};

// DefineFont2 (wide offsets and codes); the same body serves DefineFont3 in 20480 units.
Bytes defineFont2(uint16_t id, const FontDesc& font);

struct TextRecord {
    std::optional<uint16_t> fontId;  // with height
    uint16_t height = 0;
    std::optional<Rgba> color;
    std::optional<int16_t> x, y;
    std::vector<std::pair<uint32_t, int32_t>> glyphs;  // index, advance
};

// DefineText (version 1, RGB colours) or DefineText2 (2, RGBA).
Bytes defineText(uint16_t id, const Rect& bounds, const Matrix& m, const std::vector<TextRecord>& records, int version);

struct EditText {
    Rect bounds;
    uint16_t flags = 0;              // the file's flag bits, except HasText/HasFont/HasTextColor/HasLayout
    std::optional<uint16_t> fontId;  // with height
    uint16_t height = 240;
    std::optional<Rgba> color;
    bool layout = false;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    std::string variable;
    std::optional<std::string> text;
};

enum EditTextFlag : uint16_t {
    kWordWrap = 0x4000,
    kMultiline = 0x2000,
    kPassword = 0x1000,
    kReadOnly = 0x0800,
    kAutoSize = 0x0040,
    kBorder = 0x0008,
    kHtml = 0x0002,
    kUseOutlines = 0x0001,
};

Bytes defineEditText(uint16_t id, const EditText& field);

}  // namespace swfwriter
