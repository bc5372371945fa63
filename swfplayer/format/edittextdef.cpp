#include "swfplayer/format/edittextdef.h"

#include "swfplayer/format/records.h"

namespace swf {

bool readEditText(BitReader& r, const FontLookup& fonts, EditTextDef& out) {
    out.bounds = readRect(r);
    uint16_t flags = static_cast<uint16_t>(r.ui8() << 8);
    flags |= r.ui8();
    if (!r.ok()) return false;
    bool hasText = flags & 0x8000;
    out.wordWrap = flags & 0x4000;
    out.multiline = flags & 0x2000;
    out.password = flags & 0x1000;
    out.readOnly = flags & 0x0800;
    out.autoSize = flags & 0x0040 ? AutoSize::kLeft : AutoSize::kNone;
    out.noSelect = flags & 0x0010;
    out.border = out.background = flags & 0x0008;
    out.html = flags & 0x0002;
    out.useOutlines = flags & 0x0001;
    // Defaults of a field without these fields: Times New Roman, 12 points, black.
    out.format.face = "Times New Roman";
    if (flags & 0x0100) {
        out.font = fonts(r.ui16());
        if (out.font) out.format.face = out.font->name;
    }
    if (flags & 0x0080) r.string();  // font class: ActionScript 3 only
    if (flags & 0x0180) out.format.size = r.ui16();
    if (flags & 0x0400) out.format.color = readRgba(r);
    if (flags & 0x0200) out.maxLength = r.ui16();
    if (flags & 0x0020) {
        uint8_t align = r.ui8();
        out.paragraph.align = align <= 3 ? static_cast<Align>(align) : Align::kLeft;
        out.paragraph.leftMargin = r.ui16();
        out.paragraph.rightMargin = r.ui16();
        out.paragraph.indent = r.ui16();
        out.paragraph.leading = r.si16();
    }
    out.variable = r.string();
    if (!r.ok()) return false;
    // Plain text takes the style of its font; HTML text is bold or italic only where
    // its tags say so.
    if (out.font && !out.html) {
        out.format.bold = out.font->bold;
        out.format.italic = out.font->italic;
    }
    if (hasText) {
        std::string text = r.string();
        if (r.ok()) out.initialText = std::move(text);
    }
    return true;
}

}  // namespace swf
