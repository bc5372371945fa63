// Text fields (DefineEditText): the definition as read from the file, and the field of a
// placed instance with its current text, laid out into glyphs as the reference player
// lays them out (a 2-pixel gutter inside the bounds, margins, indent, leading, alignment,
// word wrap, auto size).
#pragma once

#include "swfplayer/bitreader.h"
#include "swfplayer/records.h"
#include "swfplayer/text.h"
#include "swfplayer/textformat.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace swf {

namespace avm1 {
class Object;
}

// Which edge of a field stays put when it takes the size of its text.
enum class AutoSize : uint8_t { kNone, kLeft, kCenter, kRight };

struct EditTextDef {
    TwipRect bounds;
    bool wordWrap = false, multiline = false, password = false, readOnly = false;
    bool noSelect = false, html = false, useOutlines = false;
    AutoSize autoSize = AutoSize::kNone;
    // The file's Border flag sets both; scripts change them apart.
    bool border = false, background = false;
    Rgba borderColor{0, 0, 0, 255}, backgroundColor{255, 255, 255, 255};
    const Font* font = nullptr;  // the embedded font named by FontID, if any
    CharFormat format;           // face, size and colour of the text (defaults when absent)
    ParagraphFormat paragraph;
    std::optional<uint16_t> maxLength;
    std::string variable;
    std::string initialText;  // UTF-8, HTML when html is set
};

// DefineEditText body after the character id; false when its fixed part cannot be read.
bool readEditText(BitReader& r, const FontLookup& fonts, EditTextDef& out);

// The font a run of text is drawn with, or null (the run is then not drawn).
using FontResolver = std::function<const Font*(const CharFormat&)>;

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;  // twips of the field
    TwipRect box;                     // the field's rectangle after auto size
    double textWidth = 0, textHeight = 0;
    // The border and background, drawn under the text; empty without the Border flag.
    Shape frame;
};

class TextField {
public:
    explicit TextField(const EditTextDef& def);

    // Its script object once a script has seen it; owned by the interpreter's heap.
    avm1::Object* script = nullptr;
    // The value of its variable it shows, so that an unchanged value is not laid out again.
    std::string shownVariable;

    // The definition the field was made from, and its current properties (a copy of the
    // definition that scripts change through edit()).
    const EditTextDef* source() const { return source_; }
    const EditTextDef& def() const { return def_; }
    EditTextDef& edit() {
        ++version_;
        return def_;
    }
    // The characters shown, lines separated by CR (UTF-8).
    std::string text() const;
    void setText(const std::string& utf8);
    // HTML source, read with the field's formats; plain text for fields without HTML.
    void setHtmlText(const std::string& html);
    bool html() const { return def_.html; }
    // The formatted text, for scripts that read or change formats by character range.
    const std::vector<Paragraph>& paragraphs() const { return paragraphs_; }
    void setParagraphs(std::vector<Paragraph> p) {
        paragraphs_ = std::move(p);
        ++version_;
    }
    // Grows with every change of the text.
    uint64_t version() const { return version_; }

    // The laid-out text; computed again only after the text changed.
    const TextLayout& layout(const FontResolver& fonts);
    const TextLayout& lastLayout() const { return layout_; }

private:
    void relayout(const FontResolver& fonts);

    const EditTextDef* source_;
    EditTextDef def_;
    std::vector<Paragraph> paragraphs_;
    uint64_t version_ = 1, laidOut_ = 0;
    TextLayout layout_;
};

}  // namespace swf
