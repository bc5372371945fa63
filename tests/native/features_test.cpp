// Rendering of the fuller feature set: bitmap fills from every bitmap tag, morph shapes,
// blend modes, radial gradients and their spread modes, stroke caps and joins.
#include "fixtures.h"

#include "jpegfixture.h"
#include "swfplayer/render/blend.h"

#include <cmath>

using namespace fixtures;
using namespace swfwriter;

namespace {

void expectNear(uint32_t actual, uint32_t expected, int tolerance, const char* what) {
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(channel(actual, shift), channel(expected, shift), tolerance)
            << what << std::hex << ": got " << actual << ", expected " << expected;
}

// A 100×100 px square filled with bitmap `id` drawn 10× larger than its pixels (or at
// the given matrix), on a white stage.
std::shared_ptr<const swf::Movie> bitmapMovie(const std::function<void(Movie&)>& defineBitmap,
                                              uint8_t fillType = swf::kFillClippedBitmapHard,
                                              Matrix m = Matrix::transform(200, 200, 0, 0, 0)) {
    return movieOf([&](Movie& w) {
        defineBitmap(w);
        Shape s({FillStyle::bitmap(fillType, 1, m)}, {});
        s.fill1(1).rect(0, 0, 2000, 2000);
        w.defineShape(2, s);
        w.placeObject2(placeNew(1, 2));
        w.showFrame();
    });
}

}  // namespace

TEST(BitmapFills, LosslessFormats) {
    // A 2×2 bitmap: red, green / blue, half-transparent white.
    Bytes argb = {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 128, 128, 128};
    Bytes xrgb = {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255};
    // Colour-mapped: rows of two indices padded to four bytes.
    Bytes table = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    Bytes indices = {0, 1, 9, 9, 2, 3, 9, 9};
    // 15-bit: big-endian 0RRRRRGGGGGBBBBB, rows padded to four bytes.
    Bytes rgb15 = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF};
    struct Case {
        const char* what;
        std::function<void(Movie&)> define;
        uint32_t bottomRight;
    } cases[] = {
        {"32-bit with alpha", [&](Movie& w) { w.defineBitsLossless(1, true, 5, 2, 2, {}, argb); }, 0xFFFFFF},
        {"24-bit", [&](Movie& w) { w.defineBitsLossless(1, false, 5, 2, 2, {}, xrgb); }, 0xFFFFFF},
        {"colour-mapped", [&](Movie& w) { w.defineBitsLossless(1, false, 3, 2, 2, table, indices); }, 0xFFFFFF},
        {"15-bit", [&](Movie& w) { w.defineBitsLossless(1, false, 4, 2, 2, {}, rgb15); }, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        auto m = bitmapMovie(c.define);
        ASSERT_TRUE(m) << c.what;
        swf::Surface s = render(m, 100, 100, swf::Quality::kLow);
        EXPECT_EQ(rgb(s, 5, 5), 0xFF0000u) << c.what;
        EXPECT_EQ(rgb(s, 15, 5), 0x00FF00u) << c.what;
        EXPECT_EQ(rgb(s, 5, 15), 0x0000FFu) << c.what;
        EXPECT_EQ(rgb(s, 15, 15), c.bottomRight) << c.what;  // white, or white showing through
        // Clipped: the edge pixels continue beyond the bitmap.
        EXPECT_EQ(rgb(s, 80, 5), 0x00FF00u) << c.what;
        EXPECT_EQ(rgb(s, 5, 80), 0x0000FFu) << c.what;
    }
}

TEST(BitmapFills, RepeatingFillsWrapAndSmoothingBlendsNeighbours) {
    Bytes xrgb = {0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 0};  // red blue / blue red
    auto define = [&](Movie& w) { w.defineBitsLossless(1, false, 5, 2, 2, {}, xrgb); };
    swf::Surface repeat = render(bitmapMovie(define, swf::kFillRepeatingBitmapHard), 100, 100, swf::Quality::kLow);
    EXPECT_EQ(rgb(repeat, 25, 5), 0xFF0000u);  // third column: wrapped to the first
    EXPECT_EQ(rgb(repeat, 35, 5), 0x0000FFu);
    EXPECT_EQ(rgb(repeat, 25, 25), 0xFF0000u);
    swf::Surface clipped = render(bitmapMovie(define, swf::kFillClippedBitmapHard), 100, 100, swf::Quality::kLow);
    EXPECT_EQ(rgb(clipped, 25, 5), 0x0000FFu);
    // Smoothed fills blend across texel borders at either quality: the fill's type decides,
    // the quality only how edges are covered.
    auto smooth = bitmapMovie(define, swf::kFillClippedBitmap);
    for (swf::Quality q : {swf::Quality::kHigh, swf::Quality::kLow}) {
        uint32_t border = rgb(render(smooth, 100, 100, q), 10, 5);
        EXPECT_GT(channel(border, 16), 60);
        EXPECT_GT(channel(border, 0), 60);
    }
}

TEST(BitmapFills, JpegTagsAndAlpha) {
    // Each tag with a baseline JPEG and a progressive one, both red on the left and blue on
    // the right, scaled so that the image's width covers 16 px.
    struct Image {
        const char* what;
        Bytes jpeg;
        int width, height;
    } images[] = {
        {"baseline", jpegOf(16, 16, {255, 0, 0, 255}, {0, 0, 255, 255}), 16, 16},
        {"progressive", progressiveJpeg(), kProgressiveWidth, kProgressiveHeight},
    };
    for (const Image& image : images) {
        SCOPED_TRACE(image.what);
        ASSERT_FALSE(image.jpeg.empty());
        const Bytes& jpeg = image.jpeg;
        Bytes tables, body;
        splitJpeg(jpeg, tables, body);
        Bytes repaired = jpeg;  // with the stray marker pair old files carry in front
        for (uint8_t b : {0xD8, 0xFF, 0xD9, 0xFF}) repaired.insert(repaired.begin(), b);
        Bytes halfAlpha(size_t(image.width) * size_t(image.height), 128);
        struct Case {
            const char* what;
            std::function<void(Movie&)> define;
            int alpha;  // of the left half over white: 255 opaque
        } cases[] = {
            {"JPEG2", [&](Movie& w) { w.defineBitsJpeg2(1, jpeg); }, 255},
            {"JPEG2 with a stray marker pair", [&](Movie& w) { w.defineBitsJpeg2(1, repaired); }, 255},
            {"DefineBits with JPEGTables",
             [&](Movie& w) {
                 w.jpegTables(tables);
                 w.defineBits(1, body);
             },
             255},
            {"DefineBits with empty tables",
             [&](Movie& w) {
                 w.jpegTables({});
                 w.defineBits(1, jpeg);
             },
             255},
            {"JPEG3 with alpha", [&](Movie& w) { w.defineBitsJpeg3(1, jpeg, halfAlpha); }, 128},
            {"JPEG3 with an alpha plane of the wrong size", [&](Movie& w) { w.defineBitsJpeg3(1, jpeg, Bytes(7, 0)); },
             255},
        };
        double texel = 20.0 * 16 / image.width;  // twips
        for (const Case& c : cases) {
            auto m = bitmapMovie(c.define, swf::kFillClippedBitmapHard, Matrix::transform(texel, texel, 0, 0, 0));
            ASSERT_TRUE(m) << c.what;
            swf::Surface s = render(m, 100, 100, swf::Quality::kLow);
            // Red over white at the given alpha; JPEG colours are close, not exact.
            int greenBlue = 255 - c.alpha;
            expectNear(rgb(s, 4, 8), 0xFF0000u | uint32_t(greenBlue) << 8 | uint32_t(greenBlue), 12, c.what);
            expectNear(rgb(s, 12, 8), c.alpha == 255 ? 0x0000FFu : 0x7F7FFFu, 12, c.what);
        }
    }
}

TEST(BitmapFills, BitmapDefinedAfterTheShapeIsFoundWhenDrawn) {
    auto m = movieOf([](Movie& w) {
        Shape s({FillStyle::bitmap(swf::kFillClippedBitmapHard, 7, Matrix::transform(20, 20, 0, 0, 0))}, {});
        s.fill1(1).rect(0, 0, 2000, 2000);
        w.defineShape(2, s);
        w.defineBitsLossless(7, false, 5, 1, 1, {}, {0, 0, 255, 0});
        w.placeObject2(placeNew(1, 2));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    EXPECT_EQ(rgb(render(m, 100, 100, swf::Quality::kLow), 50, 50), 0x00FF00u);
}

TEST(MorphShapes, GeometryAndColourFollowTheRatio) {
    // A 20 px red square at the left that becomes a 20 px blue square at the right.
    auto m = movieOf([](Movie& w) {
        Shape start(std::vector<FillStyle>(1), {}), end(std::vector<FillStyle>(1), {});
        start.fill0(1).rect(0, 400, 400, 800);
        end.rect(1600, 400, 2000, 800);
        MorphFillStyle f;
        f.startColor = {255, 0, 0, 255};
        f.endColor = {0, 0, 255, 255};
        w.defineMorphShape(1, {f}, {}, start, end);
        for (uint16_t ratio : {0, 32768, 65535}) {
            Place p = ratio == 0 ? placeNew(1, 1) : moveTo(1, Matrix());
            p.ratio = ratio;
            w.placeObject2(p);
            w.showFrame();
        }
        w.end();
    });
    ASSERT_TRUE(m);
    swf::Surface first = render(m, 100, 100, swf::Quality::kLow, 1),
                 middle = render(m, 100, 100, swf::Quality::kLow, 2), last = render(m, 100, 100, swf::Quality::kLow, 3);
    EXPECT_EQ(rgb(first, 10, 30), 0xFF0000u);
    EXPECT_EQ(rgb(first, 50, 30), 0xFFFFFFu);
    expectNear(rgb(middle, 50, 30), 0x800080u, 1, "halfway");
    EXPECT_EQ(rgb(middle, 10, 30), 0xFFFFFFu);
    EXPECT_EQ(rgb(last, 90, 30), 0x0000FFu);
    EXPECT_EQ(rgb(last, 50, 30), 0xFFFFFFu);
}

TEST(MorphShapes, ColoursBetweenTheEndsAreTruncated) {
    // A square that stays in place while its colour goes from (0, 255, 10) to (255, 0, 200):
    // each channel is the exact mix cut to the integer below.
    struct Case {
        uint16_t ratio;
        uint32_t expected;
    } cases[] = {
        {32768, 0x7F7F69},  // 127.502, 127.498, 105.002: rounding would make red 128
        {1, 0x00FE0A},      // 0.004, 254.996, 10.003
        {65534, 0xFE00C7},  // 254.996, 0.004, 199.997
        {65535, 0xFF00C8},
    };
    for (const Case& c : cases) {
        auto m = movieOf([&](Movie& w) {
            Shape start(std::vector<FillStyle>(1), {}), end(std::vector<FillStyle>(1), {});
            start.fill0(1).rect(400, 400, 1600, 1600);
            end.rect(400, 400, 1600, 1600);
            MorphFillStyle f;
            f.startColor = {0, 255, 10, 255};
            f.endColor = {255, 0, 200, 255};
            w.defineMorphShape(1, {f}, {}, start, end);
            Place p = placeNew(1, 1);
            p.ratio = c.ratio;
            w.placeObject2(p);
            w.showFrame();
        });
        ASSERT_TRUE(m);
        EXPECT_EQ(rgb(render(m, 100, 100, swf::Quality::kLow), 50, 50), c.expected) << "ratio " << c.ratio;
    }
}

TEST(BlendModes, ModesCombineWithWhatLiesBelow) {
    // A grey (128) square blended over an orange (255, 128, 0) background.
    struct Case {
        uint8_t mode;
        uint32_t expected;
    } cases[] = {
        {0, 0x808080},  {2, 0x808080},  {3, 0x804000},  {4, 0xFFC080},  {5, 0xFF8080},
        {6, 0x808000},  {7, 0x7F0080},  {8, 0xFFFF80},  {9, 0x7F0000},  {10, 0x007FFF},
        {13, 0xFF8100}, {14, 0xFF8100}, {11, 0xFF8000}, {12, 0xFF8000},  // no layer: no effect
    };
    for (const Case& c : cases) {
        auto m = movieOf([&](Movie& w) {
            w.setBackgroundColor({255, 128, 0, 255});
            w.defineShape(1, rectShape(0, 0, 100, 100, {128, 128, 128, 255}));
            Place p = placeNew(1, 1);
            p.blendMode = c.mode;
            w.placeObject3(p);
            w.showFrame();
        });
        ASSERT_TRUE(m);
        expectNear(rgb(render(m, 100, 100, swf::Quality::kLow), 50, 50), c.expected, 1, std::to_string(c.mode).c_str());
    }
}

TEST(Gradients, RadialAndFocalWithSpreadModes) {
    // Radial black (centre) to white (radius 25 px) on a square centred at (50, 50).
    auto movie = [](uint8_t type, uint8_t spread, double focal) {
        return movieOf([=](Movie& w) {
            Matrix g = Matrix::transform(1000.0 / 32768, 1000.0 / 32768, 0, 1000, 1000);
            Gradient gr{spread, 0, {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}, focal};
            Shape s({FillStyle::gradientFill(type, g, gr)}, {});
            s.fill1(1).rect(0, 0, 2000, 2000);
            w.defineShape(1, s, 4);
            w.placeObject2(placeNew(1, 1));
            w.showFrame();
        });
    };
    auto grey = [](const swf::Surface& s, int x, int y) { return channel(rgb(s, x, y), 0); };
    swf::Surface pad = render(movie(swf::kFillRadialGradient, 0, 0), 100, 100, swf::Quality::kLow);
    EXPECT_LE(grey(pad, 50, 50), 10);
    EXPECT_NEAR(grey(pad, 62, 50), 128, 10);  // half way out
    EXPECT_NEAR(grey(pad, 50, 37), 128, 10);  // round: the same upwards
    EXPECT_GE(grey(pad, 90, 50), 250);        // padded beyond the circle
    swf::Surface reflect = render(movie(swf::kFillRadialGradient, 1, 0), 100, 100, swf::Quality::kLow);
    EXPECT_NEAR(grey(reflect, 87, 50), 128, 12);  // coming back down past the circle
    swf::Surface repeat = render(movie(swf::kFillRadialGradient, 2, 0), 100, 100, swf::Quality::kLow);
    EXPECT_NEAR(grey(repeat, 87, 50), 128, 12);  // starting again past the circle
    EXPECT_LE(grey(repeat, 76, 50), 15);
    // A focal point to the right: darkest there, and the edge still reaches white.
    swf::Surface focal = render(movie(swf::kFillFocalGradient, 0, 0.75), 100, 100, swf::Quality::kLow);
    EXPECT_LT(grey(focal, 68, 50), grey(focal, 50, 50));
    EXPECT_LT(grey(focal, 68, 50), 20);
    EXPECT_GE(grey(focal, 76, 50), 245);
    EXPECT_GE(grey(focal, 24, 50), 245);
}

// A movie of one DefineShape4 stroke in style l through the points (twips).
std::shared_ptr<const swf::Movie> strokeMovie(const LineStyle& l,
                                              std::initializer_list<std::pair<int32_t, int32_t>> points) {
    return movieOf([&](Movie& w) {
        Shape s({}, {l});
        auto p = points.begin();
        s.line(1).moveTo(p->first, p->second);
        for (++p; p != points.end(); ++p) s.lineTo(p->first, p->second);
        w.defineShape(1, s, 4);
        w.placeObject2(placeNew(1, 1));
        w.showFrame();
    });
}

TEST(Strokes, CapsAndJoinsOfLineStyle2) {
    // A horizontal 10 px stroke from x = 30 to 70 at y = 50 with each cap style, and a
    // right-angle corner with each join style.
    auto capped = [](uint8_t cap) {
        LineStyle l;
        l.width = 200;
        l.startCap = l.endCap = cap;
        return strokeMovie(l, {{600, 1000}, {1400, 1000}});
    };
    swf::Surface round = render(capped(0), 100, 100, swf::Quality::kLow),
                 none = render(capped(1), 100, 100, swf::Quality::kLow),
                 square = render(capped(2), 100, 100, swf::Quality::kLow);
    for (const swf::Surface* s : {&round, &none, &square}) EXPECT_EQ(rgb(*s, 50, 50), 0u);
    EXPECT_EQ(rgb(none, 28, 50), 0xFFFFFFu);
    EXPECT_EQ(rgb(round, 26, 50), 0u);
    EXPECT_EQ(rgb(round, 25, 45), 0xFFFFFFu);  // rounded off at the corner
    EXPECT_EQ(rgb(square, 25, 45), 0u);        // square reaches the corner
    EXPECT_EQ(rgb(square, 24, 50), 0xFFFFFFu);

    auto joined = [](uint8_t join) {
        LineStyle l;
        l.width = 200;
        l.join = join;
        l.miterLimit = 3;
        return strokeMovie(l, {{400, 1000}, {1000, 1000}, {1000, 1600}});
    };
    swf::Surface roundJoin = render(joined(0), 100, 100, swf::Quality::kLow),
                 bevel = render(joined(1), 100, 100, swf::Quality::kLow),
                 miter = render(joined(2), 100, 100, swf::Quality::kLow);
    // The outer corner is at (55, 45): only the miter fills it.
    EXPECT_EQ(rgb(miter, 54, 45), 0u);
    EXPECT_EQ(rgb(bevel, 54, 45), 0xFFFFFFu);
    EXPECT_EQ(rgb(roundJoin, 54, 45), 0xFFFFFFu);
    EXPECT_EQ(rgb(roundJoin, 53, 47), 0u);  // inside the round corner
    EXPECT_EQ(rgb(bevel, 54, 46), 0xFFFFFFu);
}

TEST(Strokes, AFlatCornerKeepsTheFullWidthOnItsOuterSide) {
    // A 20 px stroke along y = 60.45 that turns down by a quarter of its run at x = 50.5:
    // a corner too flat for a visible join. On the outer side the offsets y = 50.45 and the
    // turned one meet at (51.73, 50.45); a cut straight across from the first offset's end
    // to the second's start passes x = 51.5 at y = 50.57, uncovering pixel (51, 50).
    LineStyle l;
    l.width = 400;
    swf::Surface s = render(strokeMovie(l, {{210, 1209}, {1010, 1209}, {1810, 1409}}), 100, 100, swf::Quality::kLow);
    EXPECT_EQ(rgb(s, 51, 50), 0u);
    EXPECT_EQ(rgb(s, 51, 49), 0xFFFFFFu);
    EXPECT_EQ(rgb(s, 49, 50), 0u);
}

// Runs of opaque pixels are blended four at a time; every pair of opaque channels gives the
// bytes the pixel-by-pixel blend gives (which a full mask, 255 everywhere, takes), in every
// mode that has the four-at-a-time path.
TEST(BlendModes, FourAtATimeGivesThePixelByPixelBytes) {
    const int width = 256, height = 256;  // layer channel by column, backdrop by row
    std::vector<uint32_t> layer(width * height), backdrop(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            layer[y * width + x] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(255 - x) << 8 | uint32_t(x ^ 0x5A);
            backdrop[y * width + x] = 0xFF000000u | uint32_t(y) << 16 | uint32_t(y ^ 0xA5) << 8 | uint32_t(255 - y);
        }
    const std::vector<uint8_t> full(width * height, 255);
    const swf::IntRect all{0, 0, width, height};
    for (uint8_t mode :
         {swf::kBlendMultiply, swf::kBlendScreen, swf::kBlendLighten, swf::kBlendDarken, swf::kBlendDifference,
          swf::kBlendAdd, swf::kBlendSubtract, swf::kBlendOverlay, swf::kBlendHardLight}) {
        std::vector<uint32_t> fours = backdrop, ones = backdrop;
        swf::compositeLayer(layer.data(), fours.data(), nullptr, width, all, mode);
        swf::compositeLayer(layer.data(), ones.data(), full.data(), width, all, mode);
        int differ = 0;
        for (int i = 0; i < width * height; ++i) differ += fours[i] != ones[i];
        EXPECT_EQ(differ, 0) << "mode " << int(mode);
    }
}
