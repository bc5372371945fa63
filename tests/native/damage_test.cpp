// The damage of a frame: the rectangle list's merging, the comparison of two frames'
// records, and what the player reports for small movies.
#include "fixtures.h"
#include "swfplayer/render/damage.h"

#include <algorithm>
#include <thread>

using namespace fixtures;
using namespace swfwriter;

namespace {

swf::IntRect rect(int x0, int y0, int x1, int y1) { return swf::IntRect{x0, y0, x1, y1}; }

bool same(const swf::IntRect& a, const swf::IntRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool covers(const std::vector<swf::IntRect>& rects, const swf::IntRect& r) {
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            bool in = false;
            for (const swf::IntRect& q : rects) in |= x >= q.x0 && x < q.x1 && y >= q.y0 && y < q.y1;
            if (!in) return false;
        }
    return true;
}

const swf::IntRect kAll = rect(0, 0, 1000, 1000);

}  // namespace

TEST(DamageRects, HeldRectanglesAreAbsorbedAndEmptyOnesIgnored) {
    std::vector<swf::IntRect> rects;
    swf::addDamage(rects, rect(10, 10, 20, 20));
    swf::addDamage(rects, rect(12, 12, 18, 18));  // inside the first
    swf::addDamage(rects, rect(5, 5, 5, 50));     // empty
    ASSERT_EQ(rects.size(), 1u);
    swf::addDamage(rects, rect(0, 0, 30, 30));  // holds the first
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(same(rects[0], rect(0, 0, 30, 30)));
}

TEST(DamageRects, BeyondTheBoundTheCheapestPairsMerge) {
    std::vector<swf::IntRect> rects;
    // A row of small squares far apart, and two neighbours that should go together first.
    for (int i = 0; i < 8; ++i) swf::addDamage(rects, rect(i * 100, 0, i * 100 + 10, 10));
    swf::addDamage(rects, rect(11, 0, 21, 10));
    ASSERT_EQ(rects.size(), swf::kMaxDamageRects);
    EXPECT_TRUE(covers(rects, rect(0, 0, 21, 10)));
    int64_t total = 0;
    for (const swf::IntRect& r : rects) total += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
    EXPECT_EQ(total, 8 * 100 + 110);  // only the neighbours merged: nothing else grew
    // Many more keep the bound and cover everything added.
    for (int i = 0; i < 50; ++i) swf::addDamage(rects, rect(i * 7, 500 + i, i * 7 + 5, 505 + i));
    EXPECT_LE(rects.size(), swf::kMaxDamageRects);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(covers(rects, rect(i * 7, 500 + i, i * 7 + 5, 505 + i)));
}

TEST(DamageBetween, ComparesTwoRecords) {
    const swf::DamageEntry a{1, 11, rect(0, 0, 10, 10)}, b{2, 22, rect(100, 100, 110, 110)},
        c{3, 33, rect(200, 0, 210, 10)};
    struct Case {
        const char* what;
        std::vector<swf::DamageEntry> before, after;
        std::vector<swf::IntRect> damaged;  // each must be covered
        bool none;
    };
    swf::DamageEntry movedB = b;
    movedB.digest = 23;
    movedB.box = rect(120, 100, 130, 110);
    swf::DamageEntry recolouredB = b;
    recolouredB.digest = 24;
    const Case cases[] = {
        {"unchanged", {a, b, c}, {a, b, c}, {}, true},
        {"appeared", {a, c}, {a, b, c}, {b.box}, false},
        {"went", {a, b, c}, {a, c}, {b.box}, false},
        {"moved: old and new place", {a, b, c}, {a, movedB, c}, {b.box, movedB.box}, false},
        {"changed in place", {a, b, c}, {a, recolouredB, c}, {b.box}, false},
        {"two swapped", {a, b, c}, {b, a, c}, {a.box, b.box}, false},
        {"order turned around", {a, b, c}, {c, b, a}, {a.box, b.box, c.box}, false},
    };
    for (const Case& k : cases) {
        std::vector<swf::IntRect> d = swf::damageBetween(k.before, k.after, kAll);
        if (k.none) {
            EXPECT_TRUE(d.empty()) << k.what;
        }
        for (const swf::IntRect& r : k.damaged) EXPECT_TRUE(covers(d, r)) << k.what;
        // Nothing beyond what the entries touch.
        for (const swf::IntRect& r : d) EXPECT_LE(int64_t(r.x1 - r.x0) * (r.y1 - r.y0), 210 * 110) << k.what;
    }
    // Within bounds only.
    std::vector<swf::IntRect> d = swf::damageBetween({}, {swf::DamageEntry{9, 9, rect(-50, -50, 50, 50)}}, kAll);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(same(d[0], rect(0, 0, 50, 50)));
}

namespace {

// A 100×100 stage at 100×100 pixels: the first frame drawn whole, then each next frame's
// damage after renderChanges.
std::vector<std::vector<swf::IntRect>> damageOfFrames(const std::shared_ptr<const swf::Movie>& m, int frames) {
    swf::Player player(m);
    swf::Surface s(100, 100);
    player.render(s, swf::Quality::kHigh);
    std::vector<std::vector<swf::IntRect>> out;
    for (int i = 0; i < frames; ++i) {
        player.advance();
        player.renderChanges(s, swf::Quality::kHigh);
        out.push_back(player.damage());
    }
    return out;
}

}  // namespace

TEST(PlayerDamage, AMoveToTheSamePlaceAndALoopOntoTheSameContentDamageNothing) {
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(10, 10, 30, 30, {255, 0, 0, 255}));
        w.defineShape(2, rectShape(50, 50, 60, 60, {0, 0, 255, 255}));
        w.placeObject2(placeNew(1, 1));
        w.placeObject2(placeNew(2, 2));
        w.showFrame();
        w.placeObject2(moveTo(1, Matrix()));  // changes nothing
        w.showFrame();
        w.removeObject2(2);  // removed and placed again as it was
        w.placeObject2(placeNew(2, 2));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    // Frames 2 and 3, then the loop back to frame 1 (which builds the same display list).
    for (const auto& d : damageOfFrames(m, 5)) EXPECT_TRUE(d.empty()) << d.size() << " rectangles";
}

TEST(PlayerDamage, AMovingObjectDamagesWhereItWasAndWhereItIs) {
    auto m = movieOf([](Movie& w) {
        w.defineShape(1, rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
        w.defineShape(2, rectShape(0, 0, 100, 100, {0, 128, 0, 255}));
        w.placeObject2(placeNew(1, 2));  // a still background
        w.placeObject2(placeNew(2, 1, Matrix::translate(200, 200)));
        w.showFrame();
        w.placeObject2(moveTo(2, Matrix::translate(1000, 600)));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    std::vector<swf::IntRect> d = damageOfFrames(m, 1)[0];
    ASSERT_FALSE(d.empty());
    EXPECT_TRUE(covers(d, rect(10, 10, 20, 20)));  // where the square was
    EXPECT_TRUE(covers(d, rect(50, 30, 60, 40)));  // where it is
    int64_t total = 0;
    for (const swf::IntRect& r : d) total += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
    EXPECT_LT(total, 100 * 100 / 4);  // not the whole frame

    // Another surface, or another quality, draws the whole frame.
    swf::Player player(m);
    swf::Surface a(100, 100), b(100, 100);
    player.render(a, swf::Quality::kHigh);
    player.renderChanges(b, swf::Quality::kHigh);
    ASSERT_EQ(player.damage().size(), 1u);
    EXPECT_TRUE(same(player.damage()[0], rect(0, 0, 100, 100)));
    player.renderChanges(b, swf::Quality::kLow);
    ASSERT_EQ(player.damage().size(), 1u);
    EXPECT_TRUE(same(player.damage()[0], rect(0, 0, 100, 100)));
    player.renderChanges(b, swf::Quality::kLow);  // nothing changed since
    EXPECT_TRUE(player.damage().empty());
}

// A square that moves from the stage into the bars and back: what renderChanges leaves is
// what render draws, with bars of their own colour and in every mode, on one thread and in
// bands; a new fit draws the whole frame.
TEST(PlayerDamage, ChangesUnderEachFitEndAsAWholeFrame) {
    auto m = movieOf([](Movie& w) {
        w.setBackgroundColor({0, 0, 128, 255});
        w.defineShape(1, rectShape(0, 0, 30, 30, {255, 0, 0, 255}));
        w.placeObject2(placeNew(1, 1, Matrix::translate(200, 200)));
        w.showFrame();
        w.placeObject2(moveTo(1, Matrix::translate(-400, 200)));  // beyond the stage's left edge
        w.showFrame();
        w.placeObject2(moveTo(1, Matrix::translate(1400, 1400)));
        w.showFrame();
    });
    ASSERT_TRUE(m);
    for (const int threads : {1, 4})
        for (const swf::ScaleMode mode : {swf::ScaleMode::kShowAll, swf::ScaleMode::kExactFit,
                                          swf::ScaleMode::kNoBorder, swf::ScaleMode::kNoScale}) {
            SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", " + std::to_string(threads) + " threads");
            const swf::StageFit fit{mode, swf::Rgba{10, 200, 30, 255}};
            swf::Player changing(m), whole(m);
            changing.setRenderThreads(threads);
            changing.setFit(fit);
            whole.setFit(fit);
            swf::Surface a(900, 300), b(900, 300);  // large enough to be drawn in bands
            changing.render(a, swf::Quality::kHigh);
            for (int frame = 2; frame <= 4; ++frame) {
                changing.advance();
                whole.advance();
                changing.renderChanges(a, swf::Quality::kHigh);
                whole.render(b, swf::Quality::kHigh);
                ASSERT_TRUE(std::equal(a.data(), a.data() + 900 * 300, b.data())) << "frame " << frame;
            }
            changing.setFit({mode, std::nullopt});
            changing.renderChanges(a, swf::Quality::kHigh);
            ASSERT_EQ(changing.damage().size(), 1u);
            EXPECT_TRUE(same(changing.damage()[0], rect(0, 0, 900, 300)));
        }
}

TEST(PlayerThreads, AtLeastOneAndAtMostOnePerCore) {
    auto m = movieOf([](Movie& w) { w.showFrame(); });
    ASSERT_TRUE(m);
    swf::Player player(m);
    EXPECT_EQ(player.renderThreads(), 1);  // by default
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (int asked : {-5, 0, 1, 2, cores, cores + 1, 100000}) {
        player.setRenderThreads(asked);
        EXPECT_EQ(player.renderThreads(), std::clamp(asked, 1, cores)) << asked;
    }
    // Many threads still draw the frame (a 4K surface is drawn in bands).
    swf::Surface s(3840, 2160);
    player.render(s, swf::Quality::kHigh);
    EXPECT_EQ(s.pixel(0, 0), s.pixel(3839, 2159));
}

TEST(PlayerDamage, DrawingChangesOverBitmapsGivesTheWholeFramesPixels) {
    // Bitmaps are stepped along each span from its start: areas drawn from the middle of
    // their spans still give every pixel its whole-frame colour, smoothed or not, turned or
    // not, repeated or clamped.
    Bytes argb;
    for (int i = 0; i < 7 * 5; ++i)
        for (int c : {255, (i * 37) % 256, (i * 91 + 17) % 256, (i * 53 + 101) % 256}) argb.push_back(uint8_t(c));
    for (uint8_t type : {swf::kFillRepeatingBitmap, swf::kFillClippedBitmap, swf::kFillRepeatingBitmapHard})
        for (double angle : {0.0, 0.3}) {
            auto m = movieOf([&](Movie& w) {
                w.defineBitsLossless(1, true, 5, 7, 5, {}, argb);
                Shape bg({FillStyle::bitmap(type, 1, Matrix::transform(27.3, 31.1, angle, 130, 70))}, {});
                bg.fill1(1).rect(0, 0, 2000, 2000);
                w.defineShape(2, bg);
                w.defineShape(3, rectShape(0, 0, 9, 9, {255, 255, 255, 255}));
                w.placeObject2(placeNew(1, 2));
                w.placeObject2(placeNew(2, 3, Matrix::translate(300, 500)));
                for (int f = 1; f < 6; ++f) {
                    w.placeObject2(moveTo(2, Matrix::translate(300 + 170 * f, 500 + 90 * f)));
                    w.showFrame();
                }
            });
            ASSERT_TRUE(m);
            swf::Player changes(m), whole(m);
            swf::Surface drawn(157, 157), full(157, 157);
            changes.render(drawn, swf::Quality::kHigh);
            for (int f = 0; f < 4; ++f) {  // frames 2 to 5, each moving the square
                changes.advance();
                whole.advance();
                changes.renderChanges(drawn, swf::Quality::kHigh);
                whole.render(full, swf::Quality::kHigh);
                ASSERT_FALSE(changes.damage().empty());
                int differ = 0;
                for (int y = 0; y < 157; ++y)
                    for (int x = 0; x < 157; ++x) differ += drawn.pixel(x, y) != full.pixel(x, y);
                EXPECT_EQ(differ, 0) << "fill type " << int(type) << ", angle " << angle << ", frame " << f + 2;
            }
        }
}

// What scripts draw with the drawing API is part of the damage, in the main timeline and in a
// clip, drawn directly and through a filter's image: redrawn every frame, at a new place and
// then at the same one, the frame drawn by changes is the whole frame's.
TEST(PlayerDamage, WhatScriptsDrawIsPartOfTheDamage) {
    for (const char* target : {"_root", "clip", "blurred"}) {
        const std::string source =
            std::string(
                "createEmptyMovieClip('clip', 1); createEmptyMovieClip('blurred', 2);"
                "blurred.filters = [new flash.filters.BlurFilter(4, 4, 1)];"
                "var n = 0; onEnterFrame = function() { var t = ") +
            target +
            "; n++; var x = n < 4 ? 10 * n : 40; t.clear(); t.beginFill(0x30C050);"
            "t.moveTo(x, 20); t.lineTo(x + 30, 20); t.lineTo(x + 30, 50); t.lineTo(x, 50); t.endFill(); };";
        auto m = movieOf([&](Movie& w) {
            w.doAction(compileScript(source));
            w.showFrame();
            w.end();
        });
        ASSERT_TRUE(m);
        swf::Player changes(m), whole(m);
        swf::Surface drawn(100, 100), full(100, 100);
        changes.render(drawn, swf::Quality::kHigh);
        for (int f = 2; f <= 6; ++f) {
            changes.advance();
            whole.advance();
            changes.renderChanges(drawn, swf::Quality::kHigh);
            whole.render(full, swf::Quality::kHigh);
            // Frames 2 and 3 move the drawing; from frame 4 on it is drawn again the same.
            if (f <= 3) {
                EXPECT_FALSE(changes.damage().empty()) << target << ", frame " << f;
            }
            int differ = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) differ += drawn.pixel(x, y) != full.pixel(x, y);
            EXPECT_EQ(differ, 0) << target << ", frame " << f;
        }
    }
}

// Changes over a still bottom (a gradient and a shape below everything that moves) start from
// the bottom's pixels once it has been drawn again over a whole surface's worth, and those
// pixels give every frame's whole picture, to the bit: under a clip layer, under a blend
// mode that reads them, on one thread and on four; a bottom that moves is drawn again, and
// made again once it stays.
TEST(PlayerDamage, ChangesOverAStillBottomGiveTheWholeFramesPixels) {
    auto m = movieOf([](Movie& w) {
        Gradient g;
        g.stops = {{0, {255, 220, 0, 255}}, {128, {200, 40, 90, 255}}, {255, {0, 80, 200, 255}}};
        Shape bg({FillStyle::gradientFill(swf::kFillRadialGradient, Matrix::transform(0.1, 0.1, 0, 1000, 1000), g)},
                 {});
        bg.fill1(1).rect(0, 0, 2000, 2000);
        w.defineShape(1, bg);
        w.defineShape(2, rectShape(60, 10, 90, 40, {20, 200, 90, 160}));
        w.defineShape(3, rectShape(0, 0, 40, 40, {250, 250, 250, 255}));
        w.defineShape(4, rectShape(10, 50, 70, 90, {0, 0, 0, 255}));  // the clip layer's area
        w.placeObject2(placeNew(1, 1));
        w.placeObject2(placeNew(2, 2));
        Place clip = placeNew(3, 4);
        clip.clipDepth = 4;
        w.placeObject2(clip);
        w.placeObject2(placeNew(4, 3));
        Place multiply = placeNew(5, 3);
        multiply.blendMode = 3;  // multiply
        w.placeObject2(multiply);
        w.showFrame();
        for (int f = 1; f < 40; ++f) {
            w.placeObject2(moveTo(4, Matrix::translate((f % 13) * 100, (f % 7) * 150)));
            w.placeObject2(moveTo(5, Matrix::translate(1200 - (f % 11) * 100, (f % 5) * 200)));
            if (f == 20) w.placeObject2(moveTo(1, Matrix::translate(100, 0)));  // the bottom moves once
            w.showFrame();
        }
    });
    ASSERT_TRUE(m);
    for (int threads : {1, 4}) {
        swf::Player changes(m), whole(m);
        changes.setRenderThreads(threads);
        const int w = 643, h = 361;  // large enough for the bands
        swf::Surface drawn(w, h), full(w, h);
        changes.render(drawn, swf::Quality::kHigh);
        for (int f = 2; f <= 45; ++f) {
            changes.advance();
            whole.advance();
            changes.renderChanges(drawn, swf::Quality::kHigh);
            whole.render(full, swf::Quality::kHigh);
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) differ += drawn.pixel(x, y) != full.pixel(x, y);
            EXPECT_EQ(differ, 0) << threads << " threads, frame " << f;
        }
    }
}
