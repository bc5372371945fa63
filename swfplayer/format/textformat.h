// Formatted text of text fields: character and paragraph formats, paragraphs of runs, and
// reading them from plain text or from the HTML subset text fields accept.
#pragma once

#include "swfplayer/base/geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace swf {

enum class Align : uint8_t { kLeft, kRight, kCenter, kJustify };

struct CharFormat {
    std::string face;
    double size = 240;  // twips
    Rgba color{0, 0, 0, 255};
    bool bold = false, italic = false, underline = false;
    bool kerning = false;  // apply the font's kerning pairs (embedded fonts)

    bool operator==(const CharFormat& o) const {
        return face == o.face && size == o.size && color == o.color && bold == o.bold && italic == o.italic &&
               underline == o.underline && kerning == o.kerning;
    }
};

struct ParagraphFormat {
    Align align = Align::kLeft;
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;  // twips
};

struct TextRun {
    CharFormat format;
    std::u32string text;
};

struct Paragraph {
    ParagraphFormat format;
    std::vector<TextRun> runs;
};

// UTF-8 to code points; a byte that is not part of a valid sequence stands for itself
// (Latin-1), as older movies store text in a code page.
std::u32string decodeUtf8(const std::string& s);
std::string encodeUtf8(const std::u32string& s);
// UTF-8 text with the five characters markup gives a meaning (< > & " ') as entities.
std::string escapeMarkup(const std::string& utf8);

// Plain text: paragraphs end at CR, LF or CR LF.
std::vector<Paragraph> plainParagraphs(const std::u32string& text, const CharFormat& chars,
                                       const ParagraphFormat& para);
// What a style sheet rule sets on the elements it selects (absent: left as it is).
struct HtmlStyle {
    std::optional<std::string> face;
    std::optional<double> size;  // twips
    std::optional<Rgba> color;
    std::optional<bool> bold, italic, underline, kerning;
    std::optional<Align> align;
    std::optional<double> leftMargin, rightMargin, indent, leading;  // twips
    enum class Display : uint8_t { kInline, kBlock, kNone };
    std::optional<Display> display;  // block: a paragraph of its own; none: not shown
};
// Rules by selector in lower case: a tag name ("p", "h1"), or a class (".note") that
// elements name in their class attribute. A class's rule applies after its tag's.
using HtmlStyles = std::map<std::string, HtmlStyle>;

// The HTML subset: p (align), br, b, i, u, font (face, size in points, color #RRGGBB,
// kerning),
// textformat (leftmargin, rightmargin, indent, leading), li; entities and numeric
// references. Unknown tags are ignored and their content kept; tags left open end with the
// text; a tag cut off by the end of the text is dropped. At most maxChars characters. With
// styles, the rules of each element's tag and class apply to it (p and li are blocks, any
// other tag is one when its rule says so). A block closed at the very end of the text ends
// the text with a paragraph break in a multiline field only.
std::vector<Paragraph> parseHtml(const std::string& html, const CharFormat& chars, const ParagraphFormat& para,
                                 size_t maxChars, const HtmlStyles* styles = nullptr, bool multiline = false);
// Paragraphs as the HTML text scripts read: a P with its alignment per paragraph, a FONT
// with face, size, colour, letter spacing and kerning per run, and B, I and U inside it.
std::string formatHtml(const std::vector<Paragraph>& paragraphs);
// The characters of paragraphs, joined with CR.
std::u32string plainText(const std::vector<Paragraph>& paragraphs);

}  // namespace swf
