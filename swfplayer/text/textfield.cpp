#include "swfplayer/text/textfield.h"

#include "swfplayer/format/records.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace swf {

namespace {

// Fields are laid out in whole twips: advances and line metrics scaled from glyph units
// are cut to the twip below, as the reference player does; the error would otherwise move
// glyph edges across pixel centres along a line.
double twips(double v) { return std::trunc(v); }

// The space the reference player keeps free inside every side of a field.
constexpr double kGutter = 40;

struct Item {
    const CharFormat* format;
    const Font* font;
    int glyph;  // -1: not drawn
    double advance;
    bool space;
};

struct Line {
    size_t begin = 0, end = 0;
    double width = 0;  // without trailing spaces
    double ascent = 0, descent = 0, leading = 0;
    const ParagraphFormat* paragraph = nullptr;
    bool first = false;  // first line of its paragraph
};

void metrics(const Font* font, const CharFormat& f, Line& line) {
    if (!font || !font->hasLayout) return;
    double k = f.size / font->emSquare;
    line.ascent = std::max(line.ascent, twips(font->ascent * k));
    line.descent = std::max(line.descent, twips(font->descent * k));
    line.leading = std::max(line.leading, twips(font->leading * k));
}

// The background over the box's pixels and a one-pixel border on the pixels its edges
// start: the right and bottom border lie just outside the box, and the reference player
// leaves the bottom right corner pixel out. Both are fills, so they stay on whole pixels.
Shape frameShape(const TwipRect& box, const EditTextDef& def) {
    FillStyle background, border;
    background.color = def.backgroundColor;
    border.color = def.borderColor;
    ShapeBuilder builder({background, border}, {});
    auto rect = [&](uint32_t style, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (x0 >= x1 || y0 >= y1) return;
        StyleChange c;
        c.hasMove = c.hasFill1 = true;
        c.moveX = x0;
        c.moveY = y0;
        c.fill1 = style;
        builder.styleChange(c);
        const int32_t xs[] = {x0, x1, x1, x0, x0};
        const int32_t ys[] = {y0, y0, y1, y1, y0};
        for (int i = 0; i < 4; ++i) builder.edge(Edge{xs[i], ys[i], 0, 0, xs[i + 1], ys[i + 1], false});
    };
    const int32_t x0 = box.xmin, y0 = box.ymin, x1 = box.xmax, y1 = box.ymax, px = 20;
    if (def.background) rect(1, x0, y0, x1, y1);
    if (def.border) {
        rect(2, x0, y0, x1 + px, y0 + px);       // top, with the top right corner
        rect(2, x0, y0 + px, x0 + px, y1 + px);  // left, with the bottom left corner
        rect(2, x1, y0 + px, x1 + px, y1);       // right
        rect(2, x0 + px, y1, x1, y1 + px);       // bottom
    }
    Shape out;
    builder.finish(out);
    return out;
}

}  // namespace

TextField::TextField(const EditTextDef& def) : source_(&def), def_(def) {
    if (def.html) setHtmlText(def.initialText);
    else setText(def.initialText);
}

std::string TextField::text() const { return encodeUtf8(plainText(paragraphs_)); }

void TextField::setText(const std::string& utf8) {
    paragraphs_ = plainParagraphs(decodeUtf8(utf8), def_.format, def_.paragraph);
    ++version_;
}

void TextField::setHtmlText(const std::string& html) {
    if (!def_.html) {
        setText(html);
        return;
    }
    paragraphs_ = parseHtml(html, def_.format, def_.paragraph, std::numeric_limits<size_t>::max());
    ++version_;
}

const TextLayout& TextField::layout(const FontResolver& fonts) {
    if (laidOut_ != version_) {
        relayout(fonts);
        laidOut_ = version_;
    }
    return layout_;
}

void TextField::relayout(const FontResolver& fonts) {
    layout_ = TextLayout{};
    TwipRect box = def_.bounds;
    double left = box.xmin + kGutter, right = box.xmax - kGutter;

    // Characters with their fonts and advances, then lines.
    std::vector<Item> items;
    std::vector<Line> lines;
    for (const Paragraph& p : paragraphs_) {
        double lineLeft = left + p.format.leftMargin, lineRight = right - p.format.rightMargin;
        Line line;
        line.begin = items.size();
        line.paragraph = &p.format;
        line.first = true;
        const CharFormat* lastFormat = p.runs.empty() ? &def_.format : &p.runs.front().format;
        metrics(fonts(*lastFormat), *lastFormat, line);
        double x = 0;
        size_t lastSpace = SIZE_MAX;  // index of the last space item of the line
        char32_t previous = 0;
        for (const TextRun& run : p.runs) {
            const Font* font = fonts(run.format);
            double k = font ? run.format.size / font->emSquare : 0;
            for (char32_t c : run.text) {
                char32_t shown = def_.password ? U'*' : c;
                int glyph = font ? font->glyphOf(shown) : -1;
                double advance = glyph >= 0 ? twips(font->advances[glyph] * k) : 0;
                // A kerning pair adjusts the advance of the character before it.
                if (run.format.kerning && glyph >= 0 && items.size() > line.begin && items.back().font == font) {
                    auto pair = font->kerning.find(static_cast<uint32_t>(previous) << 16 | shown);
                    if (pair != font->kerning.end()) {
                        items.back().advance += twips(pair->second * k);
                        x += twips(pair->second * k);
                    }
                }
                previous = shown;
                bool space = shown == ' ';
                double limit = lineRight - lineLeft - (line.first ? p.format.indent : 0);
                if (def_.wordWrap && !space && x + advance > limit && items.size() > line.begin) {
                    // Break after the last space, or before this character when the word
                    // alone is wider than the line.
                    size_t breakAt = lastSpace != SIZE_MAX ? lastSpace + 1 : items.size();
                    Line next;
                    next.paragraph = &p.format;
                    next.begin = breakAt;
                    line.end = breakAt;
                    lines.push_back(line);
                    line = next;
                    x = 0;
                    for (size_t i = breakAt; i < items.size(); ++i) {
                        x += items[i].advance;
                        metrics(items[i].font, *items[i].format, line);
                    }
                    lastSpace = SIZE_MAX;
                }
                if (space) lastSpace = items.size();
                items.push_back({&run.format, font, glyph, advance, space});
                metrics(font, run.format, line);
                x += advance;
            }
        }
        line.end = items.size();
        lines.push_back(line);
    }

    // Positions: baselines from the top of the gutter, alignment within the margins.
    double baseline = box.ymin + kGutter, textWidth = 0;
    double bottom = box.ymax - kGutter;
    for (size_t n = 0; n < lines.size(); ++n) {
        Line& line = lines[n];
        size_t end = line.end;
        while (end > line.begin && items[end - 1].space) --end;
        for (size_t i = line.begin; i < end; ++i) line.width += items[i].advance;
        const ParagraphFormat& pf = *line.paragraph;
        double indent = line.first ? pf.indent : 0;
        textWidth = std::max(textWidth, line.width + pf.leftMargin + pf.rightMargin + indent);
        baseline += line.ascent;
        if (n > 0) {
            const Line& previous = lines[n - 1];
            baseline += previous.descent + previous.leading + previous.paragraph->leading;
        }
        layout_.textHeight = baseline + line.descent - (box.ymin + kGutter);
        if (def_.autoSize == AutoSize::kNone && n > 0 && baseline - line.ascent >= bottom) continue;
        double lineLeft = left + pf.leftMargin + indent, lineRight = right - pf.rightMargin;
        double x = lineLeft;
        if (pf.align == Align::kRight) x = lineRight - line.width;
        if (pf.align == Align::kCenter) x = lineLeft + (lineRight - lineLeft - line.width) / 2;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Item& it = items[i];
            if (it.glyph >= 0 && !it.font->glyphs[it.glyph].layers.empty()) {
                double k = it.format->size / it.font->emSquare;
                layout_.glyphs.push_back(
                    {&it.font->glyphs[it.glyph], Matrix{k, 0, 0, k, x, baseline}, it.format->color});
            }
            x += it.advance;
        }
    }
    layout_.textWidth = textWidth;
    if (def_.autoSize != AutoSize::kNone) {
        // The top edge stays and the field takes the text's height; without word wrap it
        // also takes the text's width, keeping its left, centre or right where it was.
        // Text may be longer than any box of 32-bit twips holds (a hostile movie's): the sizes
        // are reckoned in 64 bits and the box ends at the edge of the range.
        auto twips = [](double length) { return static_cast<int64_t>(length < 4e9 ? std::ceil(length) : 4e9); };
        auto inRange = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        if (!def_.wordWrap) {
            const int64_t width = twips(textWidth + 2 * kGutter), room = int64_t(box.xmax) - box.xmin - width;
            const int64_t shift = def_.autoSize == AutoSize::kLeft     ? 0
                                  : def_.autoSize == AutoSize::kCenter ? room / 2
                                                                       : room;
            box.xmin = inRange(box.xmin + shift);
            box.xmax = inRange(int64_t(box.xmin) + width);
            for (PlacedGlyph& g : layout_.glyphs) g.matrix.tx += double(shift);
        }
        box.ymax = inRange(int64_t(box.ymin) + twips(layout_.textHeight + 2 * kGutter));
    }
    layout_.box = box;
    if (def_.border || def_.background) layout_.frame = frameShape(box, def_);
}

}  // namespace swf
