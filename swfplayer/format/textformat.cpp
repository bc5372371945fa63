/*
 * Turns plain text or HTML markup into paragraphs of formatted runs, and paragraphs back into
 * markup or bare characters. The HTML path decodes the bytes to code points, cuts them into tags,
 * entities and characters, and feeds these to a reader with a stack of open elements. Each stack
 * entry carries the complete format in force inside it, so closing an element restores the outer
 * one. Attributes are applied before style sheet rules, which therefore win. Sizes and margins are
 * held in twips, 20 to a point.
 */
#include "swfplayer/format/textformat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace swf {

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
        uint8_t b = byte(i);
        // The lead byte gives the length, and the sequence is accepted only when each following
        // byte starts with the bits 10. C3 A9 becomes 3 << 6 | 0x29 = 0xE9.
        size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool valid = length > 0 && i + length <= s.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            c = c << 6 | (byte(i + k) & 0x3F);
        }
        // Overlong forms are refused: C0 80 would decode to 0, below the 0x80 a two-byte sequence
        // must reach, so both bytes are kept as single characters instead.
        if (valid && length > 1 && (c < (length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u) || c > 0x10FFFF)) {
            valid = false;
        }
        if (!valid) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

// Picks the shortest form for each code point and spreads its bits six at a time from the top:
// 0x20AC becomes E2 82 AC.
std::string encodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Begins with one paragraph holding one empty run, so empty text still gives a paragraph and
// runs.back() exists for every character. Text ending in a break gets an empty last paragraph.
std::vector<Paragraph> plainParagraphs(const std::u32string& text, const CharFormat& chars,
                                       const ParagraphFormat& para) {
    std::vector<Paragraph> out(1, Paragraph{para, {TextRun{chars, {}}}});
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(Paragraph{para, {TextRun{chars, {}}}});
            continue;
        }
        out.back().runs.back().text.push_back(c);
    }
    return out;
}

namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through unaltered.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Tag {
    std::string name;  // lower case, without a leading '/'
    bool closing = false;
    std::map<std::string, std::string> attributes;  // names in lower case
};

// The tag between '<' and '>' (both excluded).
Tag parseTag(const std::string& s) {
    // Each pass of the attribute loop moves i forward, so malformed input cannot stall the scan. A
    // repeated attribute keeps its last value.
    Tag t;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    };
    skipSpace();
    if (i < s.size() && s[i] == '/') {
        t.closing = true;
        ++i;
    }
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '/' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') ++i;
    t.name = lower(s.substr(start, i - start));
    while (i < s.size()) {
        skipSpace();
        start = i;
        while (i < s.size() && s[i] != '=' && s[i] != ' ' && s[i] != '/') ++i;
        std::string name = lower(s.substr(start, i - start));
        // A word without '=' is dropped; the step passes the space or slash that ended it.
        if (i >= s.size() || s[i] != '=') {
            ++i;
            continue;
        }
        ++i;
        std::string value;
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
            char quote = s[i++];
            size_t end = s.find(quote, i);
            // An unclosed quote takes the rest of the tag as its value, and i then lies past the
            // end, which ends the loop.
            if (end == std::string::npos) end = s.size();
            value = s.substr(i, end - i);
            i = end + 1;
        } else {
            start = i;
            while (i < s.size() && s[i] != ' ') ++i;
            value = s.substr(start, i - start);
        }
        if (!name.empty()) t.attributes[name] = value;
    }
    return t;
}

// The character of an entity name (without & and ;), or 0 when unknown.
char32_t entity(const std::string& name) {
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    if (name == "nbsp") return 0xA0;
    if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        const char* digits = name.c_str() + (hex ? 2 : 1);
        if (*digits == 0) return 0;
        char* end = nullptr;
        unsigned long v = std::strtoul(digits, &end, hex ? 16 : 10);
        // Trailing characters make the reference unknown, and a number too large for strtoul comes
        // back as its maximum and fails the range check.
        if (*end != 0 || v == 0 || v > 0x10FFFF) return 0;
        return static_cast<char32_t>(v);
    }
    return 0;
}

// "#FF8000" gives 255, 128, 0 with full alpha. On failure out is untouched, so a font tag with a
// bad colour keeps the inherited one.
bool parseColor(const std::string& s, Rgba& out) {
    if (s.size() != 7 || s[0] != '#') return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
    if (*end != 0) return false;
    out = Rgba{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255};
    return true;
}

// Text after the number is ignored, so "12px" reads as 12. The comparison is written so that NaN
// fails it too.
bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !(v > -1e6 && v < 1e6)) return false;
    out = v;
    return true;
}

// Builds the paragraphs of one text. stack_ and out_ each start with one entry and are not emptied
// while reading, so back() on either is valid throughout. read() moves the result out, so an
// object serves for one call.
class HtmlReader {
public:
    HtmlReader(const CharFormat& chars, const ParagraphFormat& para, size_t maxChars, const HtmlStyles* styles,
               bool multiline)
        : para_(para), styles_(styles), maxChars_(maxChars), multiline_(multiline) {
        stack_.push_back({"", chars});
        out_.push_back(Paragraph{para_, {}});
    }

    std::vector<Paragraph> read(const std::string& html);

private:
    struct Open {
        std::string name;
        CharFormat format;    // the format inside this element
        bool block = false;   // a paragraph of its own
        bool hidden = false;  // its text is not shown (display: none, here or outside)
    };
    // The rules of the tag's name and class, in that order.
    std::vector<const HtmlStyle*> rulesOf(const Tag& t) const;

    void text(char32_t c);
    void startTag(const Tag& t);
    void endTag(const std::string& name);
    void newParagraph() {
        out_.push_back(Paragraph{para_, {}});
        startOfParagraph_ = true;
    }

    ParagraphFormat para_;  // for paragraphs that start from now on
    const HtmlStyles* styles_;
    std::vector<Open> stack_;
    // How many elements of each name stack_ holds: a closing tag that matches none is dropped
    // without a walk through the stack, which would make a run of them quadratic.
    std::map<std::string, size_t> openByName_;
    std::vector<Paragraph> out_;
    size_t maxChars_;
    bool multiline_;
    bool closedLast_ = false;  // the last thing read closed a block
    size_t chars_ = 0;
    bool startOfParagraph_ = true;  // nothing in the current paragraph yet
};

void HtmlReader::text(char32_t c) {
    if (chars_ >= maxChars_ || stack_.back().hidden) return;
    ++chars_;
    Paragraph& p = out_.back();
    const CharFormat& f = stack_.back().format;
    // A run is opened only when a character arrives with a different format, so an element without
    // text leaves no run behind and does not split the text around it.
    if (p.runs.empty() || !(p.runs.back().format == f)) p.runs.push_back(TextRun{f, {}});
    p.runs.back().text.push_back(c);
    startOfParagraph_ = false;
}

// The class rule comes second so that it overrides the tag's. The pointers refer into the caller's
// style map and last as long as its entries do.
std::vector<const HtmlStyle*> HtmlReader::rulesOf(const Tag& t) const {
    std::vector<const HtmlStyle*> rules;
    if (!styles_) return rules;
    if (auto it = styles_->find(t.name); it != styles_->end()) rules.push_back(&it->second);
    if (auto c = t.attributes.find("class"); c != t.attributes.end())
        if (auto it = styles_->find("." + lower(c->second)); it != styles_->end()) rules.push_back(&it->second);
    return rules;
}

void HtmlReader::startTag(const Tag& t) {
    // A break has no content, so nothing is pushed; a later closing br finds no match and is
    // dropped.
    if (t.name == "br") {
        newParagraph();
        return;
    }
    CharFormat f = stack_.back().format;
    auto attr = [&](const char* name) -> const std::string* {
        auto it = t.attributes.find(name);
        return it == t.attributes.end() ? nullptr : &it->second;
    };
    const std::vector<const HtmlStyle*> rules = rulesOf(t);
    bool block = t.name == "p" || t.name == "li", hidden = stack_.back().hidden;
    // The last rule with a display decides block, so a class can make a p inline. hidden only ever
    // turns on: nothing inside a hidden element can show itself again.
    for (const HtmlStyle* r : rules) {
        if (r->display) {
            block = *r->display == HtmlStyle::Display::kBlock;
            hidden = hidden || *r->display == HtmlStyle::Display::kNone;
        }
    }
    if (block) {
        // An untouched paragraph is reused. With two p elements in a row, closing the first
        // already opened the paragraph that the second takes, so no blank one comes between.
        if (!startOfParagraph_) newParagraph();
        ParagraphFormat& pf = out_.back().format;
        if (const std::string* a = attr("align")) {
            std::string v = lower(*a);
            pf.align = v == "right"     ? Align::kRight
                       : v == "center"  ? Align::kCenter
                       : v == "justify" ? Align::kJustify
                                        : Align::kLeft;
        }
    } else if (t.name == "textformat") {
        double v;
        // Points in the file; the paragraph that is open takes them as well.
        auto set = [&](const char* name, double ParagraphFormat::*field) {
            if (const std::string* a = attr(name); a && parseNumber(*a, v)) {
                // Twenty twips to the point: a leftmargin of 10 is stored as 200.
                para_.*field = v * 20;
                if (startOfParagraph_) out_.back().format.*field = v * 20;
            }
        };
        set("leftmargin", &ParagraphFormat::leftMargin);
        set("rightmargin", &ParagraphFormat::rightMargin);
        set("indent", &ParagraphFormat::indent);
        set("leading", &ParagraphFormat::leading);
    } else if (t.name == "b") {
        f.bold = true;
    } else if (t.name == "i") {
        f.italic = true;
    } else if (t.name == "u") {
        f.underline = true;
    } else if (t.name == "font") {
        if (const std::string* a = attr("face")) f.face = *a;
        if (const std::string* a = attr("color")) parseColor(*a, f.color);
        if (const std::string* a = attr("kerning")) f.kerning = *a == "1" || lower(*a) == "true";
        double v;
        // A signed size is relative to the inherited one: at 240 twips, "+2" gives 240 / 20 + 2 =
        // 14 points, stored as 280. Results of zero or less leave the size alone.
        if (const std::string* a = attr("size"); a && parseNumber(*a, v)) {
            bool relative = !a->empty() && (a->front() == '+' || a->front() == '-');
            double points = relative ? f.size / 20 + v : v;
            if (points > 0) f.size = points * 20;
        }
    }
    for (const HtmlStyle* r : rules) {
        if (r->face) f.face = *r->face;
        if (r->size) f.size = *r->size;
        if (r->color) f.color = *r->color;
        if (r->bold) f.bold = *r->bold;
        if (r->italic) f.italic = *r->italic;
        if (r->underline) f.underline = *r->underline;
        if (r->kerning) f.kerning = *r->kerning;
        // Only a block has the paragraph at the back of out_ to itself; an inline element changing
        // it would restyle the text around it.
        if (!block) continue;
        ParagraphFormat& pf = out_.back().format;
        if (r->align) pf.align = *r->align;
        if (r->leftMargin) pf.leftMargin = *r->leftMargin;
        if (r->rightMargin) pf.rightMargin = *r->rightMargin;
        if (r->indent) pf.indent = *r->indent;
        if (r->leading) pf.leading = *r->leading;
    }
    stack_.push_back({t.name, f, block, hidden});
    ++openByName_[t.name];
}

void HtmlReader::endTag(const std::string& name) {
    // Closes the innermost open element of that name and everything opened inside it.
    auto open = openByName_.find(name);
    if (open == openByName_.end() || open->second == 0) return;
    // Stops before index 0, so the base entry is never closed. When an i is opened inside a b and
    // the b is closed first, the i goes with it, and a later closing i is dropped.
    for (size_t i = stack_.size(); i-- > 1;) {
        if (stack_[i].name != name) continue;
        // Every element walked past is closed here, so the walks add up to the tags read.
        for (size_t k = i; k < stack_.size(); ++k) --openByName_[stack_[k].name];
        const bool block = stack_[i].block;
        stack_.resize(i);
        if (block) {
            newParagraph();
            closedLast_ = true;
        }
        return;
    }
}

std::vector<Paragraph> HtmlReader::read(const std::string& html) {
    std::u32string s = decodeUtf8(html);
    for (size_t i = 0; i < s.size();) {
        char32_t c = s[i];
        if (c == '<') {
            size_t end = s.find('>', i);
            if (end == std::u32string::npos) break;
            Tag t = parseTag(encodeUtf8(s.substr(i + 1, end - i - 1)));
            i = end + 1;
            if (t.name.empty()) continue;
            // Cleared before the tag is handled, because endTag() sets it again when it closes a
            // block.
            closedLast_ = false;
            if (t.closing) endTag(t.name);
            else startTag(t);
            continue;
        }
        if (c == '&') {
            // An entity's name is short: the ';' is looked for only that far, so that a run of
            // '&' without one is read in linear time.
            const size_t limit = std::min(s.size(), i + 11);
            // Names of up to nine characters fit, enough for "#x10FFFF" with its eight.
            size_t end = i + 1;
            while (end < limit && s[end] != ';') ++end;
            if (end < limit) {
                char32_t e = entity(encodeUtf8(s.substr(i + 1, end - i - 1)));
                // An unknown entity falls through, and its '&' is kept as an ordinary character.
                if (e) {
                    closedLast_ = false;
                    text(e);
                    i = end + 1;
                    continue;
                }
            }
        }
        closedLast_ = false;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            newParagraph();
        } else {
            text(c);
        }
        ++i;
    }
    // A closing </p> at the very end leaves no empty paragraph behind, but in a multiline
    // field, where it ends the text with a break.
    if (out_.size() > 1 && out_.back().runs.empty() && !(multiline_ && closedLast_)) out_.pop_back();
    return std::move(out_);
}

}  // namespace

std::vector<Paragraph> parseHtml(const std::string& html, const CharFormat& chars, const ParagraphFormat& para,
                                 size_t maxChars, const HtmlStyles* styles, bool multiline) {
    return HtmlReader(chars, para, maxChars, styles, multiline).read(html);
}

// Comparing bytes is enough: in UTF-8 every byte of a multi-byte character is 0x80 or above and
// cannot equal one of the five.
std::string escapeMarkup(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

std::string escapeHtml(const std::u32string& text) { return escapeMarkup(encodeUtf8(text)); }

// 240 twips give "12" and 250 give "12.5"; %g drops trailing zeros.
std::string formatPoints(double twips) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", twips / 20);
    return buffer;
}

}  // namespace

std::string formatHtml(const std::vector<Paragraph>& paragraphs) {
    // Indexed by the value of Align, so the order must follow that enum.
    static const char* const kAligns[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
    std::string out;
    for (const Paragraph& p : paragraphs) {
        out += "<P ALIGN=\"";
        out += kAligns[static_cast<int>(p.format.align)];
        out += "\">";
        for (const TextRun& r : p.runs) {
            const CharFormat& f = r.format;
            char color[8];
            std::snprintf(color, sizeof color, "#%02X%02X%02X", f.color.r, f.color.g, f.color.b);
            out += "<FONT FACE=\"" + f.face + "\" SIZE=\"" + formatPoints(f.size) + "\" COLOR=\"" + color +
                   "\" LETTERSPACING=\"0\" KERNING=\"" + (f.kerning ? "1" : "0") + "\">";
            if (f.bold) out += "<B>";
            if (f.italic) out += "<I>";
            if (f.underline) out += "<U>";
            out += escapeHtml(r.text);
            // Closed in the reverse of the order opened, so the elements nest.
            if (f.underline) out += "</U>";
            if (f.italic) out += "</I>";
            if (f.bold) out += "</B>";
            out += "</FONT>";
        }
        out += "</P>";
    }
    return out;
}

std::u32string plainText(const std::vector<Paragraph>& paragraphs) {
    std::u32string out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // CR separates and does not terminate: paragraphs "a" and "b" give a, CR, b.
        if (i) out.push_back('\r');
        for (const TextRun& r : paragraphs[i].runs) out += r.text;
    }
    return out;
}

}  // namespace swf
