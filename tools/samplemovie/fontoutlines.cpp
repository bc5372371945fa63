/*
 * Turns the characters of a text into the glyph shapes and metrics of an embedded font. The whole
 * file is read into memory, which stb_truetype keeps pointing into while the glyphs are made. One
 * scale converts both outlines and metrics, and y values are negated because TrueType's y axis
 * points up.
 */
#include "fontoutlines.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

bool fontFromTrueTypeFile(const std::string& path, const std::u32string& text, swfwriter::FontDesc& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
    stbtt_fontinfo info;
    // A file that cannot be opened leaves data empty and stops at the size test, before
    // stb_truetype reads the header.
    if (data.size() < 12 || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return false;
    // DefineFont3 units: 20480 per EM, y down.
    const double scale = 20480 * stbtt_ScaleForMappingEmToPixels(&info, 1);
    auto u = [&](double v) { return static_cast<int32_t>(std::lround(v * scale)); };
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    out.ascent = static_cast<uint16_t>(u(ascent));
    // The font's descent is negative below the baseline: at 2048 units per EM the scale is 10, so
    // -400 becomes 4000.
    out.descent = static_cast<uint16_t>(u(-descent));
    out.leading = static_cast<int16_t>(u(gap));
    // The set drops repeated characters and sorts the codes.
    for (char32_t c : std::set<char32_t>(text.begin(), text.end())) {
        int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        swfwriter::Shape shape({swfwriter::FillStyle::solid({})}, {});
        stbtt_vertex* v = nullptr;
        int n = stbtt_GetGlyphShape(&info, glyph, &v);
        shape.fill1(1);
        for (int i = 0; i < n; ++i) {
            if (v[i].type == STBTT_vmove) shape.moveTo(u(v[i].x), u(-v[i].y));
            else if (v[i].type == STBTT_vline) shape.lineTo(u(v[i].x), u(-v[i].y));
            else if (v[i].type == STBTT_vcurve) shape.curveTo(u(v[i].cx), u(-v[i].cy), u(v[i].x), u(-v[i].y));
        }
        stbtt_FreeShape(&info, v);
        out.glyphs.push_back({static_cast<uint16_t>(c), shape, static_cast<int16_t>(u(advance))});
    }
    return true;
}
