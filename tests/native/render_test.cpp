// Rendered frames of small fixture movies, checked pixel by pixel where the answer is known:
// colours inside shapes, the background in the letterbox bars, anti-aliased edges.
#include "fixtures.h"

#include <cmath>

using namespace fixtures;
using namespace swfwriter;

namespace {

// Every pixel of the rectangle has the colour.
void expectArea(const swf::Surface& s, int x0, int y0, int x1, int y1, uint32_t color) {
    // Mismatches are counted so that a bad area gives one failure message, not one per pixel. x1
    // and y1 are exclusive, so neighbouring areas can share a bound; an empty rectangle passes
    // without checking anything.
    int wrong = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) wrong += rgb(s, x, y) != color;
    EXPECT_EQ(wrong, 0) << "in " << x0 << "," << y0 << " - " << x1 << "," << y1;
}

}  // namespace

TEST(Render, ShowAllLetterboxesTheStageInTheBackgroundColour) {
    auto m = movieOf([](Movie& w) {
        w.setBackgroundColor({0, 0, 128, 255});
        w.defineShape(1, rectShape(0, 0, 100, 100, {255, 0, 0, 255}));
        // The arguments are the depth, then the character id. The shape has to be defined before
        // it is placed, and showFrame closes the frame holding both.
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    for (swf::Quality q : {swf::Quality::kLow, swf::Quality::kHigh}) {
        // The scale is the smaller of 300/100 and 100/100, so the stage stays 100 px wide and the
        // 200 spare columns split into two bars of 100.
        swf::Surface wide = render(m, 300, 100, q);  // bars left and right
        expectArea(wide, 0, 0, 100, 100, 0x000080);
        expectArea(wide, 100, 0, 200, 100, 0xFF0000);
        expectArea(wide, 200, 0, 300, 100, 0x000080);
        // Here the width decides: min(50/100, 80/100) = 0.5, leaving 30 spare rows, 15 on each
        // side.
        swf::Surface tall = render(m, 50, 80, q);  // scaled to 50×50, bars above and below
        expectArea(tall, 0, 0, 50, 15, 0x000080);
        expectArea(tall, 0, 15, 50, 65, 0xFF0000);
        expectArea(tall, 0, 65, 50, 80, 0x000080);
        // The area checks compare 24-bit colours only, so alpha is tested separately, bars
        // included.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 50; ++x) ASSERT_EQ(tall.pixel(x, y) >> 24, 0xFFu);  // opaque
    }
}

namespace {

// A 100×50 stage in dark blue, filled with red, and a green strip left of it, beyond the stage.
std::shared_ptr<const swf::Movie> stripBesideStage() {
    Movie w(10, Rect{0, 2000, 0, 1000}, 10.0);
    w.setBackgroundColor({0, 0, 128, 255});
    w.defineShape(1, rectShape(0, 0, 100, 50, {255, 0, 0, 255}));
    w.defineShape(2, rectShape(-20, 0, 0, 50, {0, 255, 0, 255}));
    w.placeObject2(placeNew(1, 1));
    w.placeObject2(placeNew(2, 2));
    w.showFrame();
    return load(w.finish());
}

}  // namespace

// Each scale mode places the stage on a 300×100 surface (three times the stage's width,
// twice its height); with a colour of their own the bars hide what reaches beyond the stage.
TEST(Render, ScaleModesPlaceTheStageAndBarsTakeTheirOwnColour) {
    const auto m = stripBesideStage();
    ASSERT_TRUE(m);
    struct Area {
        int x0, y0, x1, y1;
        uint32_t color;
    };
    constexpr uint32_t kBlue = 0x000080, kRed = 0xFF0000, kGreen = 0x00FF00, kGrey = 0x404040;
    const struct {
        swf::ScaleMode mode;
        bool bars;
        std::vector<Area> areas;
    } cases[] = {
        // Twice the size, centred: the strip shows in the left bar.
        {swf::ScaleMode::kShowAll,
         false,
         {{0, 0, 10, 100, kBlue}, {10, 0, 50, 100, kGreen}, {50, 0, 250, 100, kRed}, {250, 0, 300, 100, kBlue}}},
        {swf::ScaleMode::kShowAll, true, {{0, 0, 50, 100, kGrey}, {50, 0, 250, 100, kRed}, {250, 0, 300, 100, kGrey}}},
        // Stretched: the stage is the surface, the strip is outside.
        {swf::ScaleMode::kExactFit, false, {{0, 0, 300, 100, kRed}}},
        {swf::ScaleMode::kExactFit, true, {{0, 0, 300, 100, kRed}}},
        // Three times the size, 25 rows cut above and below: no bars.
        {swf::ScaleMode::kNoBorder, true, {{0, 0, 300, 100, kRed}}},
        // At its own size, centred: bars on every side.
        {swf::ScaleMode::kNoScale,
         false,
         {{0, 0, 300, 25, kBlue},
          {80, 25, 100, 75, kGreen},
          {100, 25, 200, 75, kRed},
          {200, 25, 300, 75, kBlue},
          {0, 75, 300, 100, kBlue},
          {0, 25, 80, 75, kBlue}}},
        {swf::ScaleMode::kNoScale,
         true,
         {{0, 0, 300, 25, kGrey},
          {0, 25, 100, 75, kGrey},
          {100, 25, 200, 75, kRed},
          {200, 25, 300, 75, kGrey},
          {0, 75, 300, 100, kGrey}}},
    };
    for (const auto& c : cases)
        for (swf::Quality q : {swf::Quality::kLow, swf::Quality::kHigh}) {
            SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + (c.bars ? " with bars" : ""));
            swf::Player player(m);
            swf::StageFit fit{c.mode, std::nullopt};
            if (c.bars) fit.bars = swf::Rgba{0x40, 0x40, 0x40, 255};
            player.setFit(fit);
            swf::Surface s(300, 100);
            player.render(s, q);
            for (const Area& a : c.areas) expectArea(s, a.x0, a.y0, a.x1, a.y1, a.color);
        }
    // No scale on a surface smaller than the stage shows its middle.
    swf::Player player(m);
    player.setFit({swf::ScaleMode::kNoScale, swf::Rgba{0x40, 0x40, 0x40, 255}});
    swf::Surface small(60, 20);
    player.render(small, swf::Quality::kHigh);
    expectArea(small, 0, 0, 60, 20, kRed);
}

// The stages at the format's bounds: none at all shows the background in every mode, and the
// widest one a signed 31-bit side declares (2^30 - 1 twips) keeps its bars on the surface.
TEST(Render, ScaleModesTakeStagesAtTheFormatsBounds) {
    Movie zero(10, Rect{0, 0, 0, 0}, 12);
    zero.setBackgroundColor({1, 2, 3, 255});
    zero.showFrame();
    Movie huge(10, Rect{0, 0x3FFFFFFF, 0, 20}, 12);
    huge.setBackgroundColor({1, 2, 3, 255});
    huge.showFrame();
    const auto none = load(zero.finish()), widest = load(huge.finish());
    ASSERT_TRUE(none && widest);
    for (const swf::ScaleMode mode :
         {swf::ScaleMode::kShowAll, swf::ScaleMode::kExactFit, swf::ScaleMode::kNoBorder, swf::ScaleMode::kNoScale}) {
        SCOPED_TRACE("mode " + std::to_string(int(mode)));
        swf::Player empty(none), wide(widest);
        empty.setFit({mode, swf::Rgba{0x40, 0x40, 0x40, 255}});
        wide.setFit({mode, swf::Rgba{0x40, 0x40, 0x40, 255}});
        swf::Surface a(16, 16), b(64, 32);
        empty.render(a, swf::Quality::kHigh);
        expectArea(a, 0, 0, 16, 16, 0x010203);
        wide.render(b, swf::Quality::kHigh);
        // Show all and no scale: a line of the stage one pixel high (or less) between bars;
        // the others cover the surface with the stage.
        const bool line = mode == swf::ScaleMode::kShowAll || mode == swf::ScaleMode::kNoScale;
        const uint32_t middle = rgb(b, 32, 15);
        EXPECT_TRUE(middle == 0x010203 || (line && middle == 0x404040)) << std::hex << middle;
        if (line) {
            expectArea(b, 0, 0, 64, 14, 0x404040);
            expectArea(b, 0, 17, 64, 32, 0x404040);
        } else {
            expectArea(b, 0, 0, 64, 32, 0x010203);
        }
    }
}

TEST(Render, DefaultBackgroundIsWhiteAndEmptyStagesShowOnlyIt) {
    auto m = movieOf([](Movie& w) { w.showFrame(); });
    ASSERT_TRUE(m);
    expectArea(render(m, 20, 10), 0, 0, 20, 10, 0xFFFFFF);
    // A stage without width or height gives no scale to fit to the window. The placed red square
    // must therefore leave no trace, and the background must still fill the surface.
    Movie zero(10, Rect{0, 0, 0, 0}, 12);
    zero.setBackgroundColor({1, 2, 3, 255});
    zero.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
    zero.placeObject2(placeNew(1, 1));
    zero.showFrame();
    auto z = load(zero.finish());
    ASSERT_TRUE(z);
    expectArea(render(z, 16, 16), 0, 0, 16, 16, 0x010203);
}

TEST(Render, EdgesAreAntiAliasedInHighQualityOnly) {
    // Square from 10.5 to 30.5 px: the first and last column and row are half covered.
    auto m = movieOf([](Movie& w) {
        Shape s({FillStyle::solid({0, 0, 0, 255})}, {});
        s.fill1(1).rect(210, 210, 610, 610);
        w.defineShape(1, s);
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface high = render(m, 100, 100, swf::Quality::kHigh);
    expectArea(high, 11, 11, 30, 30, 0x000000);
    // Black covering half a white pixel leaves 255 × 0.5 ≈ 128; the tolerance allows for rounding
    // in the coverage.
    EXPECT_NEAR(channel(rgb(high, 10, 20), 0), 128, 2);
    EXPECT_NEAR(channel(rgb(high, 30, 20), 0), 128, 2);
    EXPECT_NEAR(channel(rgb(high, 20, 10), 0), 128, 2);
    // The corner pixel is covered by 0.5 × 0.5 = 0.25, which leaves 255 × 0.75 ≈ 191.
    EXPECT_NEAR(channel(rgb(high, 10, 10), 0), 191, 2);  // a quarter covered
    EXPECT_EQ(rgb(high, 9, 20), 0xFFFFFFu);

    swf::Surface low = render(m, 100, 100, swf::Quality::kLow);
    // Any colour other than pure black or white counts as grey, since only blending at an edge
    // could produce one here.
    int grey = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) grey += rgb(low, x, y) != 0 && rgb(low, x, y) != 0xFFFFFF;
    EXPECT_EQ(grey, 0);
    // Pixel centres 10.5 … 29.5 are inside [10.5, 30.5).
    expectArea(low, 10, 10, 30, 30, 0x000000);
    // The centre of column 30 lies exactly on the right edge at 30.5, which is exclusive, while
    // the left edge at 10.5 is inclusive. Shapes that share an edge thus never both claim a pixel.
    EXPECT_EQ(rgb(low, 30, 20), 0xFFFFFFu);
}

TEST(Render, FillRulesEvenOddAndNonZero) {
    // Two overlapping squares traced the same way round with one fill.
    auto overlap = [](int version, bool nonZero) {
        return movieOf([=](Movie& w) {
            Shape s({FillStyle::solid({0, 0, 0, 255})}, {});
            // In pixels the squares span 10 to 60 and 30 to 80, so they overlap from 30 to 60. The
            // winding number there is 2: even, hence a hole under even-odd, but not zero, hence
            // filled under non-zero.
            s.fill1(1).rect(200, 200, 1200, 1200).rect(600, 600, 1600, 1600);
            // The tag body is put together by hand to control the flags byte. The order is fixed
            // by the format: id, bounds, then for version 4 the edge bounds and flags, then the
            // styles and edges.
            BitWriter b;
            b.ui16(1);
            writeRect(b, s.bounds());
            if (version == 4) {
                // The edge bounds leave out stroke widths; this shape has no strokes, so both
                // rectangles are the same.
                writeRect(b, s.bounds());
                b.ui8(nonZero ? 0x04 : 0);
            }
            b.bytes(s.encodeWithStyle(version));
            w.tag(version == 4 ? swf::kTagDefineShape4 : swf::kTagDefineShape3, b.data());
            w.placeObject2(placeNew(1, 1));
            w.showFrame();
        });
    };
    struct Case {
        int version;
        bool nonZero;
        uint32_t overlapColor;
    } cases[] = {{3, false, 0xFFFFFF}, {4, false, 0xFFFFFF}, {4, true, 0x000000}};
    for (const Case& c : cases) {
        auto m = overlap(c.version, c.nonZero);
        ASSERT_TRUE(m);
        for (swf::Quality q : {swf::Quality::kLow, swf::Quality::kHigh}) {
            swf::Surface s = render(m, 100, 100, q);
            // (15, 15) lies in the first square only, (70, 70) in the second only and (45, 45) in
            // both, so just the last depends on the rule.
            EXPECT_EQ(rgb(s, 15, 15), 0u);
            EXPECT_EQ(rgb(s, 70, 70), 0u);
            EXPECT_EQ(rgb(s, 45, 45), c.overlapColor) << c.version << " " << c.nonZero;
        }
    }
}

TEST(Render, FillsSharingAnEdgeLeaveNoSeam) {
    // A square split along its diagonal into two fills of the same colour, on white: in
    // high quality no pixel along the shared edge may let the background through.
    auto m = movieOf([](Movie& w) {
        Shape s({FillStyle::solid({0, 0, 0, 255}), FillStyle::solid({0, 0, 0, 255})}, {});
        // The diagonal is drawn once, with fill 1 on one side and fill 2 on the other. Blending
        // the two halves separately would leave 0.5 × 0.5 of the white in a half-covered pixel, a
        // grey of about 64.
        s.moveTo(205, 203).fill1(1).lineTo(1795, 203).lineTo(1795, 1797).fill0(2).lineTo(205, 203);
        // The left-hand fill is cleared first, or the outer edges would have fill 2 on both sides
        // and no longer bound it.
        s.fill0(0).fill1(2).moveTo(1795, 1797).lineTo(205, 1797).lineTo(205, 203);
        w.defineShape(1, s);
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface s = render(m, 100, 100);
    // The square runs from about 10.2 to 89.8 px, so pixels 11 to 88 are fully covered and the
    // partly covered rim is left out.
    expectArea(s, 11, 11, 89, 89, 0x000000);
}

TEST(Render, ColourTransformsApplyThroughSprites) {
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 50, 50, {255, 0, 0, 255}));
        w.defineShape(2, rectShape(0, 0, 50, 50, {0, 0, 255, 255}));
        TagStream sprite;
        Place inner = placeNew(1, 1);
        // Multipliers are in 256ths, added terms in colour units: red 255 × 0 + 0 = 0, green 0 +
        // 255 = 255.
        CxForm toGreen;
        toGreen.mult[0] = 0;
        toGreen.add[1] = 255;
        inner.cxform = toGreen;  // red becomes green
        sprite.placeObject2(inner);
        sprite.showFrame();
        w.defineSprite(10, sprite);
        Place half = placeNew(1, 10);
        // This transform sits on the sprite, so it must combine with the one on the shape inside.
        // Depth 1 is used in both places without conflict, because a sprite has its own display
        // list.
        half.cxform = CxForm::alpha(0.5);
        w.placeObject2(half);
        Place blue = placeNew(2, 2, Matrix::translate(1000, 0));
        CxForm brighter;
        brighter.mult[2] = 128;  // half the blue…
        brighter.add[0] = 300;   // …and red clamped to 255
        blue.cxform = brighter;
        w.placeObject2(blue);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface s = render(m, 100, 100);
    uint32_t green = rgb(s, 25, 25), magenta = rgb(s, 75, 25);
    EXPECT_NEAR(channel(green, 16), 128, 1);  // white shows through half alpha
    EXPECT_EQ(channel(green, 8), 255);
    EXPECT_NEAR(channel(green, 0), 128, 1);
    // Blue is 255 × 128/256 = 127.5, rounded to 0x80, and red is 0 + 300, clamped to 0xFF.
    EXPECT_EQ(magenta, 0xFF0080u);
}

TEST(Render, StrokesHaveTheirWidthAndAtLeastOnePixel) {
    auto m = movieOf([](Movie& w) {
        LineStyle wide, hair;
        wide.width = 80;  // 4 px
        wide.color = {0, 0, 0, 255};
        hair.width = 0;
        hair.color = {0, 0, 0, 255};
        Shape s({}, {wide, hair});
        s.line(1).moveTo(200, 1000).lineTo(1800, 1000);
        // x = 1010 twips is 50.5 px, the centre of column 50, so a one-pixel line fills that
        // column exactly and stays black in high quality too.
        s.line(2).moveTo(1010, 200).lineTo(1010, 600);
        w.defineShape(1, s);
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface low = render(m, 100, 100, swf::Quality::kLow);
    expectArea(low, 12, 48, 88, 52, 0x000000);  // rows 48–51: centres within ±2 px of 50
    EXPECT_EQ(rgb(low, 50, 47), 0xFFFFFFu);
    EXPECT_EQ(rgb(low, 50, 52), 0xFFFFFFu);
    // Only the two middle rows are checked: the centre (8.5, 49.5) is 1.58 px from the line's end
    // at (10, 50), but (8.5, 48.5) is 2.12 px away, outside the cap's radius of 2.
    expectArea(low, 8, 49, 10, 51, 0x000000);  // round caps reach 2 px beyond the ends
    EXPECT_EQ(rgb(low, 7, 50), 0xFFFFFFu);
    // The hairline at x = 50.5 px covers one column.
    expectArea(low, 50, 12, 51, 28, 0x000000);
    EXPECT_EQ(rgb(low, 49, 20), 0xFFFFFFu);
    EXPECT_EQ(rgb(low, 51, 20), 0xFFFFFFu);
    swf::Surface high = render(m, 100, 100, swf::Quality::kHigh);
    EXPECT_EQ(rgb(high, 50, 20), 0u);
    EXPECT_EQ(rgb(high, 49, 20), 0xFFFFFFu);
}

TEST(Render, StrokeWidthsUnderNonUniformScaleFollowTheMeanDiagonalScale) {
    // A horizontal and a vertical line, 5 px wide, in a sprite scaled 4× across. The outline
    // is made in shape space and transformed with the shape; its shape width is the device
    // width over sqrt((sx² + sy²) / 2) = sqrt(8.5) with sx = |a + c| = 4, sy = |b + d| = 1.
    // A normal stroke keeps its shape width (5 px high, 20 px wide lines); a non-scaling one
    // is 5 / sqrt(8.5) px in shape space: 1.71 px high and 6.86 px wide.
    struct Case {
        const char* name;
        bool noScale;
        double horizontal, vertical;  // device thickness of each line
    } cases[] = {
        {"normal", false, 5, 20},
        {"non-scaling", true, 5 / std::sqrt(8.5), 20 / std::sqrt(8.5)},
    };
    for (const Case& c : cases) {
        auto m = movieOf([&](Movie& w) {
            LineStyle line;
            line.width = 100;
            line.color = {0, 0, 0, 255};
            line.startCap = line.endCap = 1;  // no caps: the lines end where they end
            line.noHScale = line.noVScale = c.noScale;
            Shape s({}, {line});
            s.line(1).moveTo(20, 600).lineTo(220, 600);
            s.line(1).moveTo(120, 1000).lineTo(120, 1800);
            w.defineShape(1, s, 4);
            TagStream sprite;
            sprite.placeObject2(placeNew(1, 1));
            sprite.showFrame();
            w.defineSprite(2, sprite);
            w.placeObject2(placeNew(1, 2, Matrix::transform(4, 1, 0, 0, 0)));
            w.showFrame();
        });
        ASSERT_TRUE(m);
        swf::Surface s = render(m, 100, 100, swf::Quality::kHigh);
        // Coverage summed across each line, in pixels, away from its ends.
        double across = 0, along = 0;
        for (int y = 20; y < 40; ++y) across += (255 - channel(rgb(s, 40, y), 0)) / 255.0;
        for (int x = 0; x < 40; ++x) along += (255 - channel(rgb(s, x, 70), 0)) / 255.0;
        EXPECT_NEAR(across, c.horizontal, 0.05) << c.name << ": the horizontal line";
        EXPECT_NEAR(along, c.vertical, 0.05) << c.name << ": the vertical line";
    }
}

TEST(Render, ClipLayersMaskTheirDepthRange) {
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(20, 20, 60, 60, {0, 0, 0, 255}));    // mask
        w.defineShape(2, rectShape(0, 0, 100, 100, {255, 0, 0, 255}));  // masked
        w.defineShape(3, rectShape(40, 0, 100, 10, {0, 0, 255, 255}));  // above the range
        Place mask = placeNew(1, 1);
        // The mask at depth 1 clips depths up to and including 2, so the shape at depth 3 is drawn
        // whole.
        mask.clipDepth = 2;
        w.placeObject2(mask);
        w.placeObject2(placeNew(2, 2));
        w.placeObject2(placeNew(3, 3));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    for (swf::Quality q : {swf::Quality::kLow, swf::Quality::kHigh}) {
        swf::Surface s = render(m, 100, 100, q);
        // Red rather than black also shows that the mask's own fill is not painted.
        expectArea(s, 20, 20, 60, 60, 0xFF0000);
        expectArea(s, 0, 10, 20, 100, 0xFFFFFF);
        expectArea(s, 60, 10, 100, 100, 0xFFFFFF);
        // This strip lies wholly outside the mask, so it would vanish if clipping ran on past
        // depth 2.
        expectArea(s, 40, 0, 100, 10, 0x0000FF);
    }
}

TEST(Render, LinearGradientRunsAcrossItsSquare) {
    // The gradient square (±16384 twips) scaled to the 100 px stage and centred on it.
    auto m = movieOf([](Movie& w) {
        Matrix g = Matrix::transform(2000.0 / 32768, 2000.0 / 32768, 0, 1000, 1000);
        Gradient black2white{0, 0, {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}, 0};
        Shape s({FillStyle::gradientFill(swf::kFillLinearGradient, g, black2white)}, {});
        s.fill1(1).rect(0, 0, 2000, 2000);
        w.defineShape(1, s);
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface s = render(m, 100, 100);
    // Starting below any channel value lets the first column pass the rising check.
    int previous = -1;
    for (int x = 0; x < 100; ++x) {
        int v = channel(rgb(s, x, 50), 0);
        EXPECT_GE(v, previous);
        EXPECT_EQ(rgb(s, x, 0), rgb(s, x, 99));  // constant along y
        previous = v;
    }
    // The centre of column 50 is at 50.5 of 100 px, giving 0.505 × 255 ≈ 129. The end columns give
    // about 1 and 254 in the same way, as their centres lie half a pixel inside the ramp.
    EXPECT_NEAR(channel(rgb(s, 50, 50), 0), 128, 3);
    EXPECT_LE(channel(rgb(s, 0, 50), 0), 3);
    EXPECT_GE(channel(rgb(s, 99, 50), 0), 252);
}
