/*
 * Reads TrueType files into Font objects whose outlines, advances and line metrics share one
 * scale. FontFolder picks a file by family and style and loads its bytes, fontFromTrueType sets
 * the scale and walks the character ranges, and glyphShape converts each outline. Nothing is
 * cached here: every find reads and converts its file again, which DeviceFonts does once per
 * family and style.
 */
#include "swfplayer/text/truetype.h"

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace swf {

namespace {

// The code points converted into glyphs.
const std::pair<char32_t, char32_t> kRanges[] = {{0x20, 0x7E}, {0xA0, 0x17F}, {0x2010, 0x205E}, {0x20AC, 0x20AC}};

Shape glyphShape(const stbtt_fontinfo& info, int glyph, double scale) {
    stbtt_vertex* v = nullptr;
    int n = stbtt_GetGlyphShape(&info, glyph, &v);
    GlyphBuilder builder;
    StyleChange fill;
    fill.hasFill1 = true;
    fill.fill1 = 1;
    builder.styleChange(fill);
    int32_t px = 0, py = 0;
    // Font units point up and shapes point down, so y is negated. Equal source points round to
    // equal results, so neighbouring edges still meet.
    auto X = [&](int x) { return static_cast<int32_t>(std::lround(x * scale)); };
    auto Y = [&](int y) { return static_cast<int32_t>(std::lround(-y * scale)); };
    for (int i = 0; i < n; ++i) {
        int32_t x = X(v[i].x), y = Y(v[i].y);
        // A move only sets the pen for the next edge; it draws nothing itself.
        if (v[i].type == STBTT_vline || v[i].type == STBTT_vcurve) {
            Edge e{px, py, 0, 0, x, y, v[i].type == STBTT_vcurve};
            if (e.curved) {
                e.cx = X(v[i].cx);
                e.cy = Y(v[i].cy);
            }
            builder.edge(e);
        }
        px = x;
        py = y;
    }
    stbtt_FreeShape(&info, v);
    Shape out;
    // TrueType outlines are filled by the non-zero rule.
    builder.finish(out, true);
    return out;
}

}  // namespace

std::shared_ptr<Font> fontFromTrueType(const std::vector<uint8_t>& data, const std::string& family, bool bold,
                                       bool italic) {
    stbtt_fontinfo info;
    // An empty or unreadable file also ends here, since the header alone takes 12 bytes.
    if (data.size() < 12 || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return nullptr;
    auto font = std::make_shared<Font>();
    font->name = family;
    font->bold = bold;
    font->italic = italic;
    font->emSquare = 20480;
    // Makes text fields round advances to whole pixels and line heights up to them.
    font->device = true;
    font->hasLayout = true;
    // Font units to em units: with 2048 units per em the scale is 10, so an advance of 1139
    // becomes 11390.
    double scale = font->emSquare * stbtt_ScaleForMappingEmToPixels(&info, 1);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    font->ascent = ascent * scale;
    // The library gives the descent as negative below the baseline; layout adds it to the ascent,
    // so it is stored positive.
    font->descent = -descent * scale;
    font->leading = gap * scale;
    for (auto [first, last] : kRanges) {
        for (char32_t c = first; c <= last; ++c) {
            int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
            // Glyph 0 is the font's missing-character box; such characters get no entry.
            if (glyph == 0) continue;
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
            // The three lists grow together: one index serves a character's shape, code and
            // advance.
            font->glyphs.push_back(glyphShape(info, glyph, scale));
            font->codes.push_back(static_cast<uint16_t>(c));
            font->advances.push_back(advance * scale);
        }
    }
    font->indexCodes();
    return font;
}

FontFolder::FontFolder(std::string folder, std::map<std::string, Files> families)
    : folder_(std::move(folder)), families_(std::move(families)) {}

std::shared_ptr<FontFolder> FontFolder::liberation(const std::string& folder) {
    auto files = [](const std::string& base) {
        return Files{base + "-Regular.ttf", base + "-Bold.ttf", base + "-Italic.ttf", base + "-BoldItalic.ttf"};
    };
    return std::make_shared<FontFolder>(folder,
                                        std::map<std::string, Files>{{"Arial", files("LiberationSans")},
                                                                     {"Times New Roman", files("LiberationSerif")},
                                                                     {"Courier New", files("LiberationMono")}});
}

std::shared_ptr<const Font> FontFolder::find(const std::string& family, bool bold, bool italic) {
    auto it = families_.find(family);
    // Null lets DeviceFonts try the next family in its list.
    if (it == families_.end()) return nullptr;
    const Files& f = it->second;
    const std::string& file = bold ? (italic ? f.boldItalic : f.bold) : (italic ? f.italic : f.regular);
    std::ifstream in(folder_ + "/" + file, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fontFromTrueType(data, family, bold, italic);
}

}  // namespace swf
