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

// Device fonts are laid out with the metrics a system's font rasterizer gives at the size
// in pixels when it hints: advances rounded to whole pixels, the ascent and descent rounded
// up to them (the line's box holds the whole glyphs). A field of the reference in a device
// font matches its picture so, and not with the outline's fractional metrics.
double pixelsRounded(double v) { return std::round(v / 20) * 20; }
double pixelsUp(double v) { return std::ceil(v / 20) * 20; }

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
    double ascent = 0, descent = 0;
    const ParagraphFormat* paragraph = nullptr;
    bool first = false;  // first line of its paragraph
};

void metrics(const Font* font, const CharFormat& f, Line& line) {
    if (!font || !font->hasLayout) return;
    double k = f.size / font->emSquare;
    double ascent = twips(font->ascent * k), descent = twips(font->descent * k);
    if (font->device) {
        ascent = pixelsUp(ascent);
        descent = pixelsUp(descent);
    }
    line.ascent = std::max(line.ascent, ascent);
    line.descent = std::max(line.descent, descent);
}

}  // namespace

Shape frameShape(const IntRect& r, int32_t pixel, const EditTextDef& def) {
    // The background over the rectangle's pixels and a one-pixel border on the pixels its
    // edges start: the top and left lines on its first row and column, the right and bottom
    // ones on the row and column just past it. The corner past both is the border's only
    // without a background: the reference images leave it out under a background and close
    // the outline without one (at any position and scale). All are fills.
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
    const int32_t x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1, px = pixel;
    if (def.background) rect(1, x0, y0, x1, y1);
    if (def.border) {
        int32_t corner = def.background ? 0 : px;
        rect(2, x0, y0, x1 + px, y0 + px);           // top, with the top right corner
        rect(2, x0, y0 + px, x0 + px, y1 + px);      // left, with the bottom left corner
        rect(2, x1, y0 + px, x1 + px, y1);           // right
        rect(2, x0 + px, y1, x1 + corner, y1 + px);  // bottom
    }
    Shape out;
    builder.finish(out);
    return out;
}

TextField::TextField(const EditTextDef& def) : source_(&def), def_(def) {
    if (def.html) setHtmlText(def.initialText);
    else setText(def.initialText);
}

std::string TextField::text() const { return encodeUtf8(plainText(paragraphs_)); }

void TextField::setText(const std::string& utf8) {
    // Plain text in an HTML field is HTML of that text.
    styledSource_ = def_.html ? escapeMarkup(utf8) : std::string();
    paragraphs_ = plainParagraphs(decodeUtf8(utf8), def_.format, def_.paragraph);
    ++version_;
}

void TextField::setHtmlText(const std::string& html) {
    if (!def_.html) {
        setText(html);
        return;
    }
    styledSource_ = html;
    paragraphs_ =
        parseHtml(html, def_.format, def_.paragraph, std::numeric_limits<size_t>::max(), styles_.get(), def_.multiline);
    ++version_;
}

void TextField::setStyles(std::shared_ptr<const HtmlStyles> styles) {
    styles_ = std::move(styles);
    if (!styles_ || !def_.html) return;
    setHtmlText(std::string(styledSource_));
}

void TextField::setScroll(int line) {
    line = std::max(line, 1);
    if (line == scroll_) return;
    scroll_ = line;
    ++version_;
}

void TextField::setHScroll(int pixels) {
    pixels = std::max(pixels, 0);
    if (pixels == hscroll_) return;
    hscroll_ = pixels;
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
                if (font && font->device) advance = pixelsRounded(advance);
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

    // Each line's top and bottom below the top of the text: the format's leading only lies
    // between lines (the font's own, FontLeading, is not added, as fields of one font stored
    // with a leading of 0 and of 100 units show the same spacing in the reference images,
    // and the font's ascent and descent already make its em).
    std::vector<double> tops(lines.size()), bottoms(lines.size());
    double textWidth = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        Line& line = lines[n];
        size_t end = line.end;
        while (end > line.begin && items[end - 1].space) --end;
        for (size_t i = line.begin; i < end; ++i) line.width += items[i].advance;
        const ParagraphFormat& pf = *line.paragraph;
        textWidth = std::max(textWidth, line.width + pf.leftMargin + pf.rightMargin + (line.first ? pf.indent : 0));
        tops[n] = n == 0 ? 0 : bottoms[n - 1] + lines[n - 1].paragraph->leading;
        bottoms[n] = tops[n] + line.ascent + line.descent;
    }
    layout_.textHeight = lines.empty() ? 0 : bottoms.back();
    if (!lines.empty()) {
        layout_.ascent = lines.front().ascent;
        layout_.descent = lines.front().descent;
    }

    // Scrolling: a field that auto-sizes shows every line. Otherwise the first line shown
    // is the one scripts set, no later than the last from which the rest fits.
    const bool clipped = def_.autoSize == AutoSize::kNone;
    const double room = double(box.ymax) - box.ymin - 2 * kGutter;
    size_t last = 0;  // 0-based: the last line that can be the first shown
    if (clipped && !lines.empty()) {
        last = lines.size() - 1;
        while (last > 0 && bottoms.back() - tops[last - 1] <= room) --last;
    }
    const size_t first = std::min<size_t>(static_cast<size_t>(scroll_) - 1, last);
    scroll_ = static_cast<int>(first + 1);
    const double shift = lines.empty() ? 0 : tops[first];
    size_t whole = first;
    while (clipped && whole + 1 < lines.size() && bottoms[whole + 1] - shift <= room) ++whole;
    if (!clipped && !lines.empty()) whole = lines.size() - 1;
    const auto lineNumber = [](size_t n) { return static_cast<int>(std::min<size_t>(n + 1, INT32_MAX)); };
    layout_.scroll = scroll_;
    layout_.maxScroll = lineNumber(last);
    layout_.bottomScroll = lineNumber(whole);
    const double width = double(box.xmax) - box.xmin - 2 * kGutter;
    const double over = def_.wordWrap ? 0 : std::ceil((textWidth - width) / 20);
    layout_.maxHScroll = static_cast<int>(std::clamp(over, 0.0, 1e9));
    hscroll_ = std::min(hscroll_, layout_.maxHScroll);
    const double left0 = -20.0 * hscroll_;

    // Positions: baselines from the top of the gutter, alignment within the margins.
    double bottom = box.ymax - kGutter;
    for (size_t n = first; n < lines.size(); ++n) {
        Line& line = lines[n];
        const ParagraphFormat& pf = *line.paragraph;
        double indent = line.first ? pf.indent : 0;
        double baseline = box.ymin + kGutter + tops[n] - shift + line.ascent;
        if (clipped && n > first && baseline - line.ascent >= bottom) continue;
        double lineLeft = left + pf.leftMargin + indent, lineRight = right - pf.rightMargin;
        double x = lineLeft + left0;
        if (pf.align == Align::kRight) x = lineRight - line.width + left0;
        // Positions are whole twips, as every advance is: a centred line's room is halved as
        // whole twips are, towards zero (as an auto-sized field's shift is below).
        if (pf.align == Align::kCenter) x = lineLeft + std::trunc((lineRight - lineLeft - line.width) / 2) + left0;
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
}

}  // namespace swf
