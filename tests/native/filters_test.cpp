// Filters (reading FILTERLIST, the blur and the compositing modes), the bitmap cache and
// buttons, on small images and fixture movies whose answers are known.
#include "fixtures.h"
#include "swfplayer/render/filters.h"
#include "swfwriter/bitwriter.h"
#include "swfwriter/records.h"

#include <cmath>
#include <cstring>
#include <numeric>

using namespace fixtures;
using namespace swfwriter;

namespace {

void fixed(BitWriter& w, double v) { w.ui32(static_cast<uint32_t>(static_cast<int32_t>(v * 65536))); }
void rgba(BitWriter& w, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (uint8_t c : {r, g, b, a}) w.ui8(c);
}

// FILTERLIST records as a movie stores them.
Bytes blurRecord(double bx, double by, int passes) {
    BitWriter w;
    w.ui8(1);
    fixed(w, bx);
    fixed(w, by);
    w.ui8(static_cast<uint8_t>(passes << 3));
    return w.data();
}

Bytes dropShadowRecord(Rgba c, double blur, double angle, double distance, uint8_t flags) {
    BitWriter w;
    w.ui8(0);
    rgba(w, c.r, c.g, c.b, c.a);
    fixed(w, blur);
    fixed(w, blur);
    fixed(w, angle);
    fixed(w, distance);
    w.fixed8(1.0);
    w.ui8(flags);
    return w.data();
}

Bytes filterList(const std::vector<Bytes>& records) {
    Bytes out{static_cast<uint8_t>(records.size())};
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

swf::FilterList parse(const Bytes& list, bool* ok = nullptr) {
    swf::BitReader r(list.data(), list.size());
    swf::FilterList out;
    bool read = swf::readFilterList(r, out);
    if (ok) *ok = read;
    return out;
}

swf::FilterImage square(int size, int x0, int y0, int x1, int y1, uint32_t color) {
    swf::FilterImage img{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size, 0)};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) img.pixels[static_cast<size_t>(y) * size + x] = color;
    return img;
}

swf::Surface renderSquare(const std::shared_ptr<const swf::Movie>& m, int size, int frames = 1,
                          swf::Player* reuse = nullptr) {
    std::unique_ptr<swf::Player> own;
    if (!reuse) own = std::make_unique<swf::Player>(m);
    swf::Player& p = reuse ? *reuse : *own;
    for (int i = 1; i < frames; ++i) p.advance();
    swf::Surface s(size, size);
    p.render(s, swf::Quality::kLow);
    return s;
}

}  // namespace

TEST(BoxBlur, SpreadsAnImpulseByTheBoxWidthAndKeepsItsSum) {
    struct Case {
        double width;
        std::vector<int> expected;  // the 9 samples around an impulse of 255 at index 4
    };
    const Case cases[] = {
        {1, {0, 0, 0, 0, 255, 0, 0, 0, 0}},     // a width of 1 changes nothing
        {3, {0, 0, 0, 85, 85, 85, 0, 0, 0}},    // odd: whole pixels
        {4, {0, 0, 31, 63, 63, 63, 31, 0, 0}},  // even: the end pixels weigh half; truncated
        {5, {0, 0, 51, 51, 51, 51, 51, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> row(9, 0), column(9, 0);
        row[4] = column[4] = 255;
        swf::boxBlur(row.data(), 9, 1, 1, c.width, 1, 1);
        swf::boxBlur(column.data(), 1, 9, 1, 1, c.width, 1);
        EXPECT_EQ(std::vector<int>(row.begin(), row.end()), c.expected) << "width " << c.width;
        EXPECT_EQ(std::vector<int>(column.begin(), column.end()), c.expected) << "width " << c.width;
    }
}

TEST(BoxBlur, TruncatesTheExactAverage) {
    // A box of 64.5: 63 whole pixels and the two beyond them weighing 0.75 each. A plane of
    // one value keeps it at every width whose reciprocal the float cannot hold; one end
    // pixel lower by 1 leaves the average 0.75 / 64.5 (about 1/86) below the whole value,
    // which truncates to the value below.
    for (double width : {3.0, 6.0, 7.0, 10.0, 30.0, 64.5, 100.3}) {
        for (int v : {1, 17, 100, 254, 255}) {
            std::vector<uint8_t> row(200, static_cast<uint8_t>(v));
            swf::boxBlur(row.data(), 200, 1, 1, width, 1, 1, static_cast<uint8_t>(v));
            for (uint8_t got : row) ASSERT_EQ(got, v) << "width " << width << " value " << v;
        }
    }
    std::vector<uint8_t> row(200, 100);
    row[100 + 32] = 99;  // the end pixel of the box around 100
    swf::boxBlur(row.data(), 200, 1, 1, 64.5, 1, 1, 100);
    EXPECT_EQ(row[100], 99);
    EXPECT_EQ(row[20], 100);
}

TEST(BoxBlur, PassesRepeatTheBoxAndChannelsStaySeparate) {
    // Two interleaved channels: only the first has the impulse.
    std::vector<uint8_t> data(2 * 15, 0);
    data[2 * 7] = 255;
    swf::boxBlur(data.data(), 15, 1, 2, 3, 1, 2);
    // Two boxes of 3 make a triangle 1-2-3-2-1 over 9 (each pass truncated: 170 / 3 → 56).
    const int expected[] = {28, 56, 85, 56, 28};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data[2 * (5 + i)], expected[i]) << i;
    for (int i = 0; i < 15; ++i) EXPECT_EQ(data[2 * i + 1], 0) << i;
    // No passes: unchanged.
    std::vector<uint8_t> still(9, 0);
    still[4] = 200;
    swf::boxBlur(still.data(), 9, 1, 1, 5, 5, 0);
    EXPECT_EQ(still[4], 200);
}

TEST(BoxBlur, OutsideValueFillsBeyondTheEdges) {
    std::vector<uint8_t> row(5, 255);
    swf::boxBlur(row.data(), 5, 1, 1, 3, 1, 1, 255);
    for (uint8_t v : row) EXPECT_EQ(v, 255);
    swf::boxBlur(row.data(), 5, 1, 1, 3, 1, 1, 0);
    EXPECT_EQ(row[0], 170);
    EXPECT_EQ(row[2], 255);
}

TEST(FilterList, ReadsEachRecordLayout) {
    BitWriter bevel;
    bevel.ui8(3);
    rgba(bevel, 255, 0, 0, 255);  // highlight
    rgba(bevel, 0, 0, 255, 255);  // shadow
    fixed(bevel, 4);
    fixed(bevel, 6);
    fixed(bevel, M_PI / 4);
    fixed(bevel, 3);
    bevel.fixed8(2.5);
    bevel.ui8(0x31 | 0x40);  // full (on top), knockout, composite, 1 pass

    BitWriter matrix;
    matrix.ui8(6);
    for (int i = 0; i < 20; ++i) {
        float v = static_cast<float>(i) - 2.5f;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        matrix.ui32(bits);
    }

    bool ok = false;
    swf::FilterList f = parse(filterList({blurRecord(5, 7, 3), dropShadowRecord({0, 0, 0, 128}, 4, M_PI, 10, 0xA2),
                                          bevel.data(), matrix.data()}),
                              &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].kind, swf::FilterKind::kBlur);
    EXPECT_EQ(f[0].blurX, 5);
    EXPECT_EQ(f[0].blurY, 7);
    EXPECT_EQ(f[0].passes, 3);  // the blur keeps its passes in the high bits
    EXPECT_EQ(f[1].kind, swf::FilterKind::kDropShadow);
    EXPECT_EQ(f[1].colors[0].a, 128);
    EXPECT_NEAR(f[1].angle, M_PI, 1e-4);
    EXPECT_EQ(f[1].distance, 10);
    EXPECT_TRUE(f[1].inner);
    EXPECT_FALSE(f[1].knockout);
    EXPECT_TRUE(f[1].compositeSource);
    EXPECT_EQ(f[1].passes, 2);  // the shadow keeps them in the low five bits
    EXPECT_EQ(f[2].kind, swf::FilterKind::kBevel);
    EXPECT_EQ(f[2].colors[0].r, 255);  // the first colour is the highlight
    EXPECT_EQ(f[2].colors[1].b, 255);
    EXPECT_EQ(f[2].strength, 2.5);
    EXPECT_TRUE(f[2].onTop);
    EXPECT_TRUE(f[2].knockout);
    EXPECT_FALSE(f[2].inner);
    EXPECT_EQ(f[2].passes, 1);
    EXPECT_EQ(f[3].kind, swf::FilterKind::kColorMatrix);
    ASSERT_EQ(f[3].matrix.size(), 20u);
    EXPECT_EQ(f[3].matrix[19], 16.5f);
}

TEST(FilterList, StopsAtAnUnknownIdOrShortData) {
    bool ok = true;
    Bytes list = filterList({blurRecord(2, 2, 1), Bytes{9, 0, 0, 0}});
    swf::FilterList f = parse(list, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.size(), 1u);  // what came before stays

    Bytes shortList = filterList({blurRecord(2, 2, 1)});
    shortList.resize(shortList.size() - 1);
    EXPECT_TRUE(parse(shortList, &ok).empty());
    EXPECT_FALSE(ok);

    // A convolution whose matrix is larger than the data left.
    EXPECT_TRUE(parse(Bytes{1, 5, 200, 200, 0, 0, 0, 0, 0, 0, 0, 0}, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(Filters, ShadowModesPlaceTheEffectAndTheObject) {
    // A red square (10…20) in a 30×30 image; a black shadow 6 pixels to the right, without
    // blur. Sampled on the middle row: inside the square left of where the shadow falls
    // under it (12), inside where it does (17), and outside in the shadow (24).
    const uint32_t red = 0xFFFF0000, black = 0xFF000000;
    struct Case {
        const char* mode;
        uint8_t flags;  // inner 0x80, knockout 0x40, composite 0x20
        uint32_t left, right, outside;
    };
    const Case cases[] = {
        {"outer", 0x21, red, red, black},        {"outer knockout", 0x61, 0, 0, black},
        {"outer hidden", 0x01, 0, black, black},  // the whole shadow, the object not drawn
        {"inner", 0xA1, black, red, 0},           // the outside moved in from the left
        {"inner knockout", 0xE1, black, 0, 0},
    };
    for (const Case& c : cases) {
        swf::FilterImage img = square(30, 10, 10, 20, 20, red);
        swf::applyFilters(parse(filterList({dropShadowRecord({0, 0, 0, 255}, 0, 0, 6, c.flags)})), 1.0, img);
        EXPECT_EQ(img.pixels[15 * 30 + 12], c.left) << c.mode;
        EXPECT_EQ(img.pixels[15 * 30 + 17], c.right) << c.mode;
        EXPECT_EQ(img.pixels[15 * 30 + 24], c.outside) << c.mode;
        EXPECT_EQ(img.pixels[15 * 30 + 28], 0u) << c.mode;  // beyond the shadow
    }
}

TEST(Filters, BlurAndDistanceFollowTheStageScale) {
    swf::FilterList shadow = parse(filterList({dropShadowRecord({0, 0, 0, 255}, 0, 0, 4, 0x01)}));
    // Shown at twice the size, the shadow lies twice as far.
    swf::FilterImage img = square(40, 10, 10, 20, 20, 0xFF00FF00);
    swf::applyFilters(shadow, 2.0, img);
    EXPECT_EQ(img.pixels[15 * 40 + 27], 0xFF000000u);
    EXPECT_EQ(img.pixels[15 * 40 + 29], 0u);
    // A blur of 1 is none at any scale; others grow as (blur − 1) × scale + 1.
    EXPECT_EQ(swf::filterMargin(parse(filterList({blurRecord(1, 1, 3)})), 4.0), 0);
    EXPECT_EQ(swf::filterMargin(parse(filterList({blurRecord(5, 5, 1)})), 1.0), 3);
    EXPECT_EQ(swf::filterMargin(parse(filterList({blurRecord(5, 5, 2)})), 2.0), 2 * 5);
    EXPECT_EQ(swf::filterMargin(shadow, 2.0), 8);
}

TEST(Filters, ColourMatrixWorksOnStraightColour) {
    // Red and green swapped, alpha kept; offsets are in 0–255 units.
    BitWriter w;
    w.ui8(6);
    const float m[20] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 0, 1, 0};
    for (float v : m) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        w.ui32(bits);
    }
    swf::FilterImage img{1, 1, {0x80400000}};  // half-transparent straight (128, 0, 0)
    swf::applyFilters(parse(filterList({w.data()})), 1.0, img);
    // Straight result (0, 128, 10) at alpha 128, premultiplied.
    EXPECT_EQ(img.pixels[0], 0x80004005u);
}

TEST(FilterRender, PlacedFilterDrawsBeyondTheObjectAndCacheFollowsChanges) {
    // A black 20×20 square with a drop shadow of distance 10 to the right; in frame 2 it
    // moves 5 pixels right (the cached image is reused); in frame 3 its colour changes.
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 20, 20, {0, 0, 0, 255}));
        Bytes filters = filterList({dropShadowRecord({0, 0, 255, 255}, 0, 0, 10, 0x21)});
        Place p = placeNew(1, 1, Matrix::translate(400, 400));
        p.filters = filters;
        w.placeObject3(p);
        w.showFrame();
        Place move = moveTo(1, Matrix::translate(500, 400));
        w.placeObject2(move);
        w.showFrame();
        Place recolour;
        recolour.depth = 1;
        recolour.move = true;
        recolour.cxform = CxForm{{256, 256, 256, 256}, {255, 0, 0, 0}};
        w.placeObject2(recolour);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Player p(m);
    swf::Surface first = renderSquare(m, 100, 1, &p);
    EXPECT_EQ(rgb(first, 25, 30), 0x000000u);  // the object (20…40)
    EXPECT_EQ(rgb(first, 45, 30), 0x0000FFu);  // its shadow beyond its right edge
    EXPECT_EQ(rgb(first, 55, 30), 0xFFFFFFu);
    swf::Surface moved = renderSquare(m, 100, 2, &p);
    EXPECT_EQ(rgb(moved, 27, 30), 0x000000u);
    EXPECT_EQ(rgb(moved, 50, 30), 0x0000FFu);
    EXPECT_EQ(rgb(moved, 22, 30), 0xFFFFFFu);
    // The cached frame equals a fresh player's render of the same frame.
    swf::Surface fresh = renderSquare(m, 100, 2);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) differing += moved.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differing, 0);
    p.advance();
    swf::Surface recoloured(100, 100);
    p.render(recoloured, swf::Quality::kLow);
    EXPECT_EQ(rgb(recoloured, 30, 30), 0xFF0000u);
}

TEST(FilterRender, CachedSpriteRedrawsWhenItsChildrenChange) {
    TagStream sprite;
    sprite.placeObject2(placeNew(1, 1));
    sprite.showFrame();
    sprite.removeObject2(1);
    sprite.placeObject2(placeNew(1, 2));
    sprite.showFrame();
    sprite.end();
    auto m = movieOf([&](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 30, 30, {255, 0, 0, 255}));
        w.defineShape(2, rectShape(0, 0, 30, 30, {0, 128, 0, 255}));
        w.defineSprite(3, sprite);
        Place p = placeNew(1, 3, Matrix::translate(200, 200));
        p.bitmapCache = 1;
        w.placeObject3(p);
        w.showFrame();
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Player p(m);
    EXPECT_EQ(rgb(renderSquare(m, 100, 1, &p), 20, 20), 0xFF0000u);
    EXPECT_EQ(rgb(renderSquare(m, 100, 2, &p), 20, 20), 0x008000u);
}

TEST(FilterRender, ImageIsSnappedByTheCornerOfTheObjectsBounds) {
    // A red square from 0.25 to 20.25 pixels of its own, placed at 10 pixels, with a blur
    // that changes nothing: the image moves its bounds' corner (10.25) to the nearest pixel
    // corner, so the square covers pixels 10…29 whole, also when anti-aliased.
    auto m = movieOf([](Movie& w) {
        Shape square({FillStyle::solid({255, 0, 0, 255})}, {});
        square.fill1(1).rect(5, 5, 405, 405);
        w.defineShape(1, square);
        Place p = placeNew(1, 1, Matrix::translate(200, 200));
        p.filters = filterList({blurRecord(0, 0, 1)});
        w.placeObject3(p);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Player player(m);
    swf::Surface s(100, 100);
    player.render(s, swf::Quality::kHigh);
    for (int x : {10, 29}) EXPECT_EQ(rgb(s, x, 20), 0xFF0000u) << x;
    for (int x : {9, 30}) EXPECT_EQ(rgb(s, x, 20), 0xFFFFFFu) << x;
}

TEST(FilterRender, CachedAndLayeredParentsHoldWhatAChildsFilterSpreads) {
    // A cached sprite, or one blended as a LAYER group, whose only child, a 20×20 square at
    // 40…60, has a glow of blur 20: the glow shows beyond the child's bounds instead of
    // being cut at them, as the group's bounds take in what every child's filters spread.
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "layer");
        TagStream sprite;
        Place child = placeNew(1, 1);
        child.filters = filterList({dropShadowRecord({0, 0, 255, 255}, 20, 0, 0, 0x21)});
        sprite.placeObject3(child);
        sprite.showFrame();
        sprite.end();
        auto m = movieOf([&](Movie& w) {
            w.defineShape(1, rectShape(0, 0, 20, 20, {255, 0, 0, 255}));
            w.defineSprite(2, sprite);
            Place p = placeNew(1, 2, Matrix::translate(800, 800));
            if (cached) p.bitmapCache = 1;
            else p.blendMode = 2;
            w.placeObject3(p);
            w.showFrame();
        });
        ASSERT_TRUE(m);
        swf::Surface s = renderSquare(m, 100);
        EXPECT_EQ(rgb(s, 50, 50), 0xFF0000u);
        for (int x : {64, 68}) {  // 4 and 8 pixels out: partly blue
            uint32_t beyond = rgb(s, x, 50);
            EXPECT_LT(beyond & 0xFF0000, 0xF00000u) << x << ": " << std::hex << beyond;
            EXPECT_EQ(beyond & 0xFF, 0xFFu) << x;
        }
    }
}

TEST(FilterRender, ShadowsMoveByWholePixels) {
    // A black 20 px square with an unblurred blue shadow 10 px away at 45°: 7.07 px across
    // and down, drawn 7 px off with edges as hard as the square's; no pixel is in between.
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 20, 20, {0, 0, 0, 255}));
        Place p = placeNew(1, 1, Matrix::translate(800, 800));
        p.filters = filterList({dropShadowRecord({0, 0, 255, 255}, 0, 3.14159265358979 / 4, 10, 0x21)});
        w.placeObject3(p);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface s = render(m, 100, 100, swf::Quality::kLow);
    int between = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            uint32_t c = rgb(s, x, y);
            between += c != 0 && c != 0xFFFFFFu && c != 0x0000FFu;
        }
    EXPECT_EQ(between, 0);
    EXPECT_EQ(rgb(s, 66, 66), 0x0000FFu);  // the shadow covers 47…66
    EXPECT_EQ(rgb(s, 67, 66), 0xFFFFFFu);
    EXPECT_EQ(rgb(s, 66, 67), 0xFFFFFFu);
    EXPECT_EQ(rgb(s, 46, 62), 0xFFFFFFu);  // below the square: the shadow starts at 47
    EXPECT_EQ(rgb(s, 47, 62), 0x0000FFu);
    EXPECT_EQ(rgb(s, 62, 46), 0xFFFFFFu);
    EXPECT_EQ(rgb(s, 62, 47), 0x0000FFu);
}

TEST(FilterRender, ShadowsFartherThanTheirImageLeaveOnlyTheObject) {
    // The largest distance a shadow stores (32767 px) moves it wholly off its image.
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 20, 20, {0, 0, 0, 255}));
        Place p = placeNew(1, 1, Matrix::translate(800, 800));
        p.filters = filterList({dropShadowRecord({0, 0, 255, 255}, 0, 0.5, 32767, 0x21)});
        w.placeObject3(p);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface s = render(m, 100, 100, swf::Quality::kLow);
    int blue = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) blue += rgb(s, x, y) == 0x0000FFu;
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(rgb(s, 50, 50), 0u);
}

TEST(FilterRender, InnerEffectsLieOnTheObjectSourceAtop) {
    // A half-transparent blue square (alpha 128) with an unblurred red inner shadow at no
    // distance: the effect is the inverse alpha, 127, in red. Kept where the object is, it
    // is 64 of red with alpha 64, and it covers the object by its own alpha of 127, leaving
    // (255 − 127) / 255 of the object's (0, 0, 64, 64): (64, 0, 64) at alpha 128, which on
    // white is (191, 127, 191). Over the object it would leave it (255 − 64) / 255 instead.
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 20, 20, {0, 0, 255, 128}));
        Place p = placeNew(1, 1, Matrix::translate(800, 800));
        p.filters = filterList({dropShadowRecord({255, 0, 0, 255}, 0, 0, 0, 0xA1)});
        w.placeObject3(p);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    uint32_t inside = rgb(renderSquare(m, 100), 50, 50);
    EXPECT_NEAR(channel(inside, 16), 191, 2) << std::hex << inside;
    EXPECT_NEAR(channel(inside, 8), 127, 2) << std::hex << inside;
    EXPECT_NEAR(channel(inside, 0), 191, 2) << std::hex << inside;
}

TEST(FilterRender, ColourTransformAppliesToTheFilteredImage) {
    // A black square with a black drop shadow of distance 10, tinted by adding 255 red: the
    // shadow is red like the square, not black under a red square.
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 20, 20, {0, 0, 0, 255}));
        Place p = placeNew(1, 1, Matrix::translate(400, 400));
        p.filters = filterList({dropShadowRecord({0, 0, 0, 255}, 0, 0, 10, 0x21)});
        p.cxform = CxForm{{256, 256, 256, 256}, {255, 0, 0, 0}};
        w.placeObject3(p);
        w.showFrame();
    });
    ASSERT_TRUE(m);
    swf::Surface s = renderSquare(m, 100);
    EXPECT_EQ(rgb(s, 30, 30), 0xFF0000u);
    EXPECT_EQ(rgb(s, 45, 30), 0xFF0000u);
}

TEST(Buttons, UpStateRecordsDrawWithTheirTransforms) {
    // DefineButton: up-state square at (10,10), an over-only square elsewhere, coloured by
    // DefineButtonCxform. DefineButton2: its own colour transform per record.
    auto button = [](bool v2) {
        BitWriter w;
        w.ui16(10);
        if (v2) {
            w.ui8(0);
            w.ui16(0);
        }
        auto record = [&](uint8_t states, uint16_t ch, uint16_t depth, int32_t tx) {
            w.ui8(states);
            w.ui16(ch);
            w.ui16(depth);
            writeMatrix(w, Matrix::translate(tx, 200));
            w.align();
            if (v2) {
                writeCxForm(w, CxForm{{0, 0, 256, 256}, {0, 0, 255, 0}}, true);
                w.align();
            }
        };
        record(0x01, 1, 1, 200);   // up
        record(0x02, 1, 2, 1200);  // over only: never shown
        w.ui8(0);
        if (!v2) w.ui8(0);  // no actions
        return w.data();
    };
    for (bool v2 : {false, true}) {
        auto m = movieOf([&](Movie& w) {
            w.defineShape(1, rectShape(0, 0, 20, 20, {255, 0, 0, 255}));
            w.tag(v2 ? 34 : 7, button(v2));
            if (!v2) {
                BitWriter cx;
                cx.ui16(10);
                writeCxForm(cx, CxForm{{256, 0, 0, 256}, {0, 255, 0, 0}}, false);
                cx.align();
                w.tag(23, cx.data());
            }
            w.placeObject2(placeNew(1, 10, Matrix::translate(200, 0)));
            w.showFrame();
        });
        ASSERT_TRUE(m);
        swf::Surface s = renderSquare(m, 100);
        // Red (255,0,0) through the transform: v1 → (255,255,0), v2 → (0,0,255).
        EXPECT_EQ(rgb(s, 25, 15), v2 ? 0x0000FFu : 0xFFFF00u) << "v2 " << v2;
        EXPECT_EQ(rgb(s, 75, 15), 0xFFFFFFu) << "v2 " << v2;
        EXPECT_EQ(rgb(s, 5, 15), 0xFFFFFFu) << "v2 " << v2;
    }
}
