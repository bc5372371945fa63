// Sizes no real movie has, which once left the ranges of the numbers that hold them: a field
// that sizes itself to text longer or taller than 2^31 twips, and colour or convolution
// matrices of ±FLT_MAX, whose sums are infinite or NaN. The sanitizer copies of these tests
// fail on any undefined conversion.
#include "swfplayer/render/filters.h"
#include "swfplayer/text/textfield.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>

namespace {

// One glyph, a whole em wide and high, so that at 60000 twips each 'A' is 60000 twips.
swf::Font wideFont() {
    swf::Font font;
    font.hasLayout = true;
    font.ascent = 1024;
    font.codes = {'A'};
    font.advances = {1024};
    font.glyphs.resize(1);
    font.glyphs[0].layers.resize(1);
    font.indexCodes();
    return font;
}

TEST(HostileSizes, AutoSizeFieldsOfTextBeyondTwoToTheThirtyOneTwips) {
    const swf::Font font = wideFont();
    constexpr int kGlyphs = 40000;  // 40000 × 60000 = 2.4e9 twips
    const struct {
        const char* what;
        swf::AutoSize autoSize;
        std::string text;
    } cases[] = {
        {"wide, left", swf::AutoSize::kLeft, std::string(kGlyphs, 'A')},
        {"wide, centred", swf::AutoSize::kCenter, std::string(kGlyphs, 'A')},
        {"wide, right", swf::AutoSize::kRight, std::string(kGlyphs, 'A')},
        {"tall", swf::AutoSize::kLeft,
         [] {
             std::string lines;
             for (int i = 0; i < kGlyphs; ++i) lines += "A\r";
             return lines;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        swf::EditTextDef def;
        def.bounds = {-1000, 4000, -1000, 4000};
        def.format.size = 60000;
        def.autoSize = c.autoSize;
        swf::TextField field(def);
        field.setText(c.text);
        const swf::TextLayout& layout = field.layout([&](const swf::CharFormat&) { return &font; });
        EXPECT_LT(layout.box.xmin, layout.box.xmax);
        EXPECT_LT(layout.box.ymin, layout.box.ymax);
        EXPECT_EQ(layout.box.ymin, -1000) << "the top edge stays";
        EXPECT_GT(layout.textWidth + layout.textHeight, 2.1e9);
    }
}

TEST(HostileSizes, FilterMatricesOfHugeEntries) {
    for (float big : {FLT_MAX, -FLT_MAX}) {
        SCOPED_TRACE(big);
        swf::Filter colorMatrix;
        colorMatrix.kind = swf::FilterKind::kColorMatrix;
        colorMatrix.matrix.assign(20, big);
        colorMatrix.matrix[1] = -big;  // +inf and -inf in one sum: NaN
        swf::Filter convolution;
        convolution.kind = swf::FilterKind::kConvolution;
        convolution.matrixX = convolution.matrixY = 3;
        convolution.matrix.assign(9, big);
        convolution.matrix[4] = -big;
        convolution.preserveAlpha = false;
        for (const swf::Filter& f : {colorMatrix, convolution}) {
            swf::FilterImage image;
            image.width = image.height = 8;
            image.pixels.assign(64, 0xFF804020u);
            applyFilters({f}, 1.0, image);
            ASSERT_EQ(image.pixels.size(), 64u);
            for (uint32_t px : image.pixels) {
                const uint32_t a = px >> 24;
                // Premultiplied: no channel above its alpha.
                EXPECT_LE(px >> 16 & 0xFF, a);
                EXPECT_LE(px >> 8 & 0xFF, a);
                EXPECT_LE(px & 0xFF, a);
            }
        }
    }
}

}  // namespace
