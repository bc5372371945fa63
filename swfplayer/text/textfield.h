// Text fields: the field of a placed instance (format/edittextdef.h defines it) with its
// current text, laid out into glyphs as the reference player lays them out (a 2-pixel
// gutter inside the bounds, margins, indent, leading, alignment, word wrap, auto size).
#pragma once

#include "swfplayer/format/edittextdef.h"
#include "swfplayer/format/statictext.h"
#include "swfplayer/format/textformat.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace swf {

namespace avm1 {
class Object;
}

// The font a run of text is drawn with, or null (the run is then not drawn).
using FontResolver = std::function<const Font*(const CharFormat&)>;

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;  // twips of the field
    TwipRect box;                     // the field's rectangle after auto size
    double textWidth = 0, textHeight = 0;
    // Lines (1-based): the first shown, the last that can be first (every line after it
    // fits below), the last shown whole (the first shown when none is whole); and how many
    // pixels the text can be moved left (wider than the field without word wrap).
    int scroll = 1, maxScroll = 1, bottomScroll = 1;
    int maxHScroll = 0;
    // The ascent and descent (twips) of the first line.
    double ascent = 0, descent = 0;
};

// A field's border and background over the rectangle r, with borders `pixel` units wide
// (in r's units); drawn under the text.
Shape frameShape(const IntRect& r, int32_t pixel, const EditTextDef& def);

class TextField {
public:
    explicit TextField(const EditTextDef& def);

    // Its script object once a script has seen it; owned by the interpreter's heap.
    avm1::Object* script = nullptr;
    // A clip shows through it (setMask): then it is not drawn itself.
    bool masking = false;
    // The value of its variable it shows, so that an unchanged value is not laid out again.
    std::string shownVariable;
    // The object its variable held when it was last shown (compared, never followed): an
    // object shows as it converted then until the variable holds another.
    const void* shownObject = nullptr;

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
    // A style sheet's rules for the HTML of the field (null: none). The HTML last set is
    // read again with them, and while they are there it is what the field's HTML reads as.
    void setStyles(std::shared_ptr<const HtmlStyles> styles);
    const HtmlStyles* styles() const { return styles_.get(); }
    const std::string& styledSource() const { return styledSource_; }  // the HTML last set
    bool html() const { return def_.html; }
    // The formatted text, for scripts that read or change formats by character range.
    const std::vector<Paragraph>& paragraphs() const { return paragraphs_; }
    void setParagraphs(std::vector<Paragraph> p) {
        paragraphs_ = std::move(p);
        ++version_;
    }
    // Grows with every change of the text.
    uint64_t version() const { return version_; }
    // The first line shown (1-based) and how many pixels the text is moved left, as
    // scripts set them; the layout keeps them within what the text allows.
    int scroll() const { return scroll_; }
    void setScroll(int line);
    int hscroll() const { return hscroll_; }
    void setHScroll(int pixels);

    // The laid-out text; computed again only after the text changed.
    const TextLayout& layout(const FontResolver& fonts);
    const TextLayout& lastLayout() const { return layout_; }

private:
    void relayout(const FontResolver& fonts);

    const EditTextDef* source_;
    EditTextDef def_;
    std::vector<Paragraph> paragraphs_;
    uint64_t version_ = 1, laidOut_ = 0;
    int scroll_ = 1, hscroll_ = 0;
    std::shared_ptr<const HtmlStyles> styles_;
    std::string styledSource_;  // the HTML last set (HTML fields)
    TextLayout layout_;
};

}  // namespace swf
