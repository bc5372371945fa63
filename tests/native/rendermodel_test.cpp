// Classes of movies rendered by the renderer's model rather than by sample: blend modes
// inside a layer group with colour transforms on the children, gradient steps under
// rotated and skewed matrices, masks over gradients and strokes, colour transforms on
// curved shapes, and a long timeline of JPEG bitmaps. Each answer is computed here from
// the format's rules.
#include "fixtures.h"
#include "jpegfixture.h"

#include <cmath>

using namespace fixtures;
using namespace swfwriter;

namespace {

void expectNear(uint32_t got, uint32_t want, int tolerance, const std::string& what) {
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(channel(got, shift), channel(want, shift), tolerance)
            << what << ": got " << std::hex << got << ", want " << want;
}

const Rgba kOrange{255, 128, 0, 255};

// The matrix as the file stores it: scale and rotate-skew terms in 16.16.
swf::Matrix stored(const Matrix& m) {
    auto q = [](double v) { return std::lround(v * 65536.0) / 65536.0; };
    return swf::Matrix{q(m.a), q(m.b), q(m.c), q(m.d), double(m.tx), double(m.ty)};
}

}  // namespace

TEST(LayerGroups, AlphaAndEraseChildrenPunchThroughTheirLayerWithTheirColourTransforms) {
    // A LAYER sprite: a green square over the whole stage, then at depth 2 a black square
    // (25..75) in ALPHA or ERASE mode with a colour transform on it. Alpha keeps the layer
    // where the child is, scaled by the child's alpha; erase removes it there by that
    // alpha. The orange background shows through the rest.
    struct Case {
        const char* name;
        uint8_t mode;
        CxForm cx;
        uint32_t inside, outside;
    };
    CxForm half = CxForm::alpha(0.5);
    CxForm added;  // alpha × 0.25 + 64/255 = 0.5 as well
    added.mult[3] = 64;
    added.add[3] = 64;
    CxForm colourOnly;  // colour terms do not matter to either mode
    colourOnly.mult[0] = 0;
    colourOnly.add[1] = 255;
    Case cases[] = {
        {"alpha", 11, CxForm(), 0x00FF00, 0xFF8000},
        {"alpha, half", 11, half, 0x80C000, 0xFF8000},
        {"alpha, multiply and add", 11, added, 0x80C000, 0xFF8000},
        {"alpha, colour terms", 11, colourOnly, 0x00FF00, 0xFF8000},
        {"erase", 12, CxForm(), 0xFF8000, 0x00FF00},
        {"erase, half", 12, half, 0x80C000, 0x00FF00},
        {"erase, multiply and add", 12, added, 0x80C000, 0x00FF00},
        {"erase, colour terms", 12, colourOnly, 0xFF8000, 0x00FF00},
    };
    for (const Case& c : cases) {
        auto m = movieOf([&](Movie& w) {
            w.setBackgroundColor(kOrange);
            w.defineShape(1, rectShape(0, 0, 100, 100, {0, 255, 0, 255}));
            w.defineShape(2, rectShape(25, 25, 75, 75, {0, 0, 0, 255}));
            TagStream sprite;
            sprite.placeObject2(placeNew(1, 1));
            Place cut = placeNew(2, 2);
            cut.blendMode = c.mode;
            cut.cxform = c.cx;
            sprite.placeObject3(cut);
            sprite.showFrame();
            w.defineSprite(3, sprite);
            Place layer = placeNew(1, 3);
            layer.blendMode = 2;
            w.placeObject3(layer);
            w.showFrame();
        });
        ASSERT_TRUE(m);
        swf::Surface s = render(m, 100, 100);
        expectNear(rgb(s, 50, 50), c.inside, 1, std::string(c.name) + " inside");
        expectNear(rgb(s, 10, 10), c.outside, 1, std::string(c.name) + " outside");
    }
}

TEST(LayerGroups, HoldStrokesDrawnWiderThanTheShapeDeclares) {
    // A LAYER sprite scaled to a tenth holds a horizontal non-scaling stroke 10 px wide:
    // the shape's bounds grow by half its declared 200 twips, half a pixel at that scale, but
    // the group holds all ten rows of the stroke as drawn (at y 45…55).
    auto m = movieOf([](Movie& w) {
        LineStyle line;
        line.width = 200;
        line.color = {0, 0, 0, 255};
        line.startCap = line.endCap = 1;
        line.noHScale = line.noVScale = true;
        Shape s({}, {line});
        s.line(1).moveTo(0, 10000).lineTo(20000, 10000);
        w.defineShape(1, s, 4);
        TagStream sprite;
        sprite.placeObject2(placeNew(1, 1));
        sprite.showFrame();
        w.defineSprite(2, sprite);
        Place layer = placeNew(1, 2, Matrix::transform(0.1, 0.1, 0, 0, 0));
        layer.blendMode = 2;
        w.placeObject3(layer);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface s = render(m, 100, 100, swf::Quality::kLow);
    int rows = 0;
    for (int y = 0; y < 100; ++y) rows += rgb(s, 50, y) == 0;
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(rgb(s, 50, 45), 0u);
    EXPECT_EQ(rgb(s, 50, 54), 0u);
}

TEST(Gradients, StepsOfRadialAndFocalRampsFallWhereThePositionSaysUnderRotationAndSkew) {
    // Black up to ratio 127, white from 128: the step lies where t · 255 crosses 127…128.
    // The gradient matrix rotates and skews, and so does the placement; at low quality each
    // pixel is the colour of its centre's position, computed here from the format's
    // formulas (radial |u|; focal |u − F| / (sqrt(1 − f² ey²) − f ex)).
    Gradient steps{
        0,
        0,
        {{0, {0, 0, 0, 255}}, {127, {0, 0, 0, 255}}, {128, {255, 255, 255, 255}}, {255, {255, 255, 255, 255}}},
        0};
    Matrix g{0.05, 0.02, -0.015, 0.04, 900, 1100};  // rotated and skewed, 0.05 ≈ 82 px
    Matrix place{0.9, 0.35, -0.2, 0.8, 300, -150};
    struct Case {
        const char* name;
        uint8_t type;
        double focal;
    } cases[] = {{"radial", swf::kFillRadialGradient, 0},
                 {"focal", swf::kFillFocalGradient, 0.5},
                 {"focal, negative", swf::kFillFocalGradient, -0.75}};
    for (const Case& c : cases) {
        Gradient gr = steps;
        gr.focalPoint = c.focal;
        auto m = movieOf([&](Movie& w) {
            w.setBackgroundColor(kOrange);
            Shape s({FillStyle::gradientFill(c.type, g, gr)}, {});
            s.fill1(1).rect(-4000, -4000, 6000, 6000);
            w.defineShape(1, s, 4);
            w.placeObject2(placeNew(1, 1, place));
            w.showFrame();
        });
        ASSERT_TRUE(m);
        swf::Surface s = render(m, 100, 100, swf::Quality::kLow);
        swf::Matrix toGradient;
        ASSERT_TRUE((swf::Matrix::scale(0.05, 0.05) * stored(place) * stored(g)).invert(toGradient));
        double f = std::round(c.focal * 256) / 256;  // FIXED8
        int wrong = 0, black = 0, white = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                swf::Point q = toGradient.apply({x + 0.5, y + 0.5});
                double ux = q.x / 16384, uy = q.y / 16384, ex = ux - f, ey = uy;
                double d = std::hypot(ex, ey);
                double t = d / (std::sqrt(1 - f * f * (ey / d) * (ey / d)) - f * ex / d);
                double r = std::min(t, 1.0) * 255;
                uint32_t got = rgb(s, x, y);
                // Within a ratio unit of the step either colour (or their mix) is right.
                if (r < 126.5) {
                    wrong += got != 0;
                    ++black;
                } else if (r > 128.5) {
                    wrong += got != 0xFFFFFF;
                    ++white;
                } else if (channel(got, 0) != channel(got, 8) || channel(got, 8) != channel(got, 16)) {
                    ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0) << c.name;
        // The step runs through the picture: both sides are there.
        EXPECT_GT(black, 500) << c.name;
        EXPECT_GT(white, 500) << c.name;
    }
}

TEST(Masks, GradientsAndStrokesUnderAClipLayerKeepTheirColoursInsideOnly) {
    // A linear gradient square and a thick gradient-free stroke across it, drawn once
    // alone and once under a circular clip layer (centre 50, 50, radius 30): at high
    // quality, pixels well inside the circle match the unmasked picture and pixels well
    // outside show the background.
    auto movie = [](bool masked) {
        return movieOf([=](Movie& w) {
            w.setBackgroundColor(kOrange);
            Gradient gr{0, 0, {{0, {0, 0, 255, 255}}, {255, {255, 255, 0, 255}}}, 0};
            Shape fill(
                {FillStyle::gradientFill(swf::kFillLinearGradient,
                                         Matrix::transform(2000.0 / 32768, 2000.0 / 32768, 0.3, 1000, 1000), gr)},
                {});
            fill.fill1(1).rect(0, 0, 2000, 2000);
            w.defineShape(1, fill, 3);
            LineStyle l;
            l.width = 200;
            l.color = {200, 0, 100, 255};
            Shape stroke({}, {l});
            stroke.line(1).moveTo(100, 300).curveTo(1000, 1900, 1900, 500);
            w.defineShape(2, stroke, 3);
            Shape circle({FillStyle::solid({0, 0, 0, 255})}, {});
            circle.fill1(1).ellipse(1000, 1000, 600, 600);
            w.defineShape(3, circle, 3);
            if (masked) {
                Place clip = placeNew(1, 3);
                clip.clipDepth = 3;
                w.placeObject2(clip);
            }
            w.placeObject2(placeNew(2, 1));
            w.placeObject2(placeNew(3, 2));
            w.showFrame();
        });
    };
    swf::Surface plain = render(movie(false), 100, 100), masked = render(movie(true), 100, 100);
    // Distance of a pixel centre from the stroke's middle line (the curve, finely cut).
    auto fromStroke = [](double x, double y) {
        double best = 1e9;
        for (int i = 0; i <= 2000; ++i) {
            double t = i / 2000.0, u = 1 - t;
            double cx = u * u * 5 + 2 * t * u * 50 + t * t * 95;
            double cy = u * u * 15 + 2 * t * u * 95 + t * t * 25;
            best = std::min(best, std::hypot(x - cx, y - cy));
        }
        return best;
    };
    int inside = 0, outside = 0, wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            double d = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
            if (d < 29) {
                // Clipped content is sampled 16 times per pixel, open content by area: the
                // stroke's own rim may differ by that, nothing else.
                if (std::fabs(fromStroke(x + 0.5, y + 0.5) - 5) < 1.5) continue;
                ++inside;
                wrongInside += rgb(masked, x, y) != rgb(plain, x, y);
            } else if (d > 31) {
                ++outside;
                wrongOutside += rgb(masked, x, y) != 0xFF8000u;
            }
        }
    EXPECT_EQ(wrongInside, 0) << "of " << inside;
    EXPECT_EQ(wrongOutside, 0) << "of " << outside;
    // The stroke crosses the circle, so the comparison inside includes its pixels.
    EXPECT_EQ(rgb(masked, 50, 57), 0xC80064u);
}

TEST(ColourTransforms, MultiplyAndAddTermsOnACurvedShape) {
    // An ellipse of (100, 50, 200) on white with multiply and add terms per channel: its
    // inside takes clamp(c · mult + add); its anti-aliased rim lies between that and white.
    struct Case {
        const char* name;
        CxForm cx;
        uint32_t inside;
    } cases[4];
    cases[0] = {"identity", CxForm(), 0x6432C8};
    cases[1].name = "multiply";
    cases[1].cx.mult[0] = 128;  // 0.5
    cases[1].cx.mult[1] = 768;  // 3
    cases[1].cx.mult[2] = 64;   // 0.25
    cases[1].inside = 0x329632;
    cases[2].name = "add, clamped";
    cases[2].cx.add[0] = 40;
    cases[2].cx.add[1] = -80;
    cases[2].cx.add[2] = 100;
    cases[2].inside = 0x8C00FF;
    cases[3].name = "both";
    cases[3].cx.mult[0] = 512;  // 2
    cases[3].cx.add[0] = -100;
    cases[3].cx.mult[2] = 128;
    cases[3].cx.add[2] = 20;
    cases[3].inside = 0x643278;
    for (const Case& c : cases) {
        auto m = movieOf([&](Movie& w) {
            w.setBackgroundColor({255, 255, 255, 255});
            Shape s({FillStyle::solid({100, 50, 200, 255})}, {});
            s.fill1(1).ellipse(1000, 1000, 700, 400);
            w.defineShape(1, s, 3);
            Place p = placeNew(1, 1);
            p.cxform = c.cx;
            w.placeObject2(p);
            w.showFrame();
        });
        ASSERT_TRUE(m);
        swf::Surface s = render(m, 100, 100);
        EXPECT_EQ(rgb(s, 50, 50), c.inside) << c.name;
        EXPECT_EQ(rgb(s, 25, 45), c.inside) << c.name;
        EXPECT_EQ(rgb(s, 50, 5), 0xFFFFFFu) << c.name;
        // Rim pixels of the curve: each channel lies between the transformed colour and
        // white by one common share (taken from the channel with the widest range).
        int widest = 16;
        for (int shift : {8, 0})
            if (channel(c.inside, shift) < channel(c.inside, widest)) widest = shift;
        int range = 255 - channel(c.inside, widest), rim = 0, off = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                uint32_t px = rgb(s, x, y);
                if (px == c.inside || px == 0xFFFFFFu) continue;
                ++rim;
                double white = double(channel(px, widest) - channel(c.inside, widest)) / range;
                for (int shift : {16, 8, 0}) {
                    double want = channel(c.inside, shift) + white * (255 - channel(c.inside, shift));
                    off += std::fabs(channel(px, shift) - want) > 2;
                }
            }
        EXPECT_GT(rim, 50) << c.name;
        EXPECT_EQ(off, 0) << c.name;
    }
}

TEST(BitmapTimelines, TheFrameShowsTheBitmapItsTimelinePlacedThere) {
    // 600 frames; from frame 50k + 1 a new 320×240 JPEG k (its left and right halves in
    // colours of its own) replaces the shape filling the stage with the previous one. The
    // bitmaps come by turns as DefineBitsJPEG2 and as DefineBits with the movie's shared
    // JPEGTables; the tenth, shown from frame 451 to frame 500, is a progressive JPEG (red
    // and blue halves). Each frame shows the bitmap of its span, at either quality.
    auto colours = [](int k) {
        if (k == 9) return std::pair<Rgba, Rgba>{{255, 0, 0, 255}, {0, 0, 255, 255}};
        return std::pair<Rgba, Rgba>{{uint8_t(20 * k), 0, 200, 255}, {0, uint8_t(240 - 20 * k), 60, 255}};
    };
    auto m = movieOf([&](Movie& w) {
        w.setBackgroundColor({255, 255, 255, 255});
        // The encoder writes the same tables for every image of one quality.
        Bytes tables, body;
        splitJpeg(jpegOf(320, 240, {}, {}), tables, body);
        w.jpegTables(tables);
        for (int frame = 0; frame < 600; ++frame) {
            if (frame % 50 == 0) {
                int k = frame / 50;
                auto [left, right] = colours(k);
                uint16_t bitmap = uint16_t(100 + 2 * k), shape = uint16_t(101 + 2 * k);
                if (k == 9) {
                    static_assert(kProgressiveWidth == 320 && kProgressiveHeight == 240);
                    w.defineBitsJpeg2(bitmap, progressiveJpeg());
                } else if (k % 2 == 0) {
                    w.defineBitsJpeg2(bitmap, jpegOf(320, 240, left, right));
                } else {
                    splitJpeg(jpegOf(320, 240, left, right), tables, body);
                    w.defineBits(bitmap, body);
                }
                // The bitmap's 320 pixels (20 twips each) scaled onto the 2000-twip stage.
                Matrix fit = Matrix::transform(20 * 100.0 / 320, 20 * 100.0 / 240, 0, 0, 0);
                Shape s({FillStyle::bitmap(0x41, bitmap, fit)}, {});
                s.fill1(1).rect(0, 0, 2000, 2000);
                w.defineShape(shape, s, 3);
                Place p = placeNew(1, shape);
                p.move = k > 0;  // replaces the character at the depth
                w.placeObject2(p);
            }
            w.showFrame();
        }
    });
    ASSERT_TRUE(m);
    for (swf::Quality q : {swf::Quality::kLow, swf::Quality::kHigh})
        for (int frame : {1, 50, 51, 450, 451, 500, 501, 600}) {
            auto [left, right] = colours((frame - 1) / 50);
            swf::Surface s = render(m, 100, 100, q, frame);
            uint32_t l = uint32_t(left.r) << 16 | uint32_t(left.g) << 8 | left.b;
            uint32_t r = uint32_t(right.r) << 16 | uint32_t(right.g) << 8 | right.b;
            std::string at = "frame " + std::to_string(frame);
            expectNear(rgb(s, 20, 50), l, 6, at + " left");
            expectNear(rgb(s, 80, 50), r, 6, at + " right");
        }
}
