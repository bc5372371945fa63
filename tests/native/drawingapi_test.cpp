// The drawing API seen in pixels and in bounds: fills close their paths, lines take their
// style, a new fill closes the open one, gradients follow the box matrix, what a clip draws
// lies under its children and moves with the clip, clear() removes it, and a drawn square
// renders as its timeline twin does.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

// A 100×100 stage whose frame 1 runs `script`; `extra` adds definitions before it.
std::shared_ptr<const swf::Movie> scripted(const std::string& script,
                                           const std::function<void(swfwriter::Movie&)>& extra = {}) {
    return movieOf([&](swfwriter::Movie& w) {
        if (extra) extra(w);
        w.doAction(swfwriter::compileScript(script));
        w.showFrame();
        w.end();
    });
}

// Channels of the two pictures that differ by more than 2.
int differingChannels(const swf::Surface& a, const swf::Surface& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16})
                if (std::abs(channel(rgb(a, x, y), shift) - channel(rgb(b, x, y), shift)) > 2) ++differing;
    return differing;
}

const char* const kSquare = "beginFill(0xFF0000); moveTo(20, 20); lineTo(80, 20); lineTo(80, 80); lineTo(20, 80);";

TEST(DrawingApi, AFillClosesItsPathAndAnUnclosedOneRendersClosed) {
    for (const char* end : {"endFill();", ""}) {
        SCOPED_TRACE(end);
        auto s = render(scripted(std::string(kSquare) + end), 100, 100);
        EXPECT_EQ(rgb(s, 50, 50), 0xFF0000u);
        EXPECT_EQ(rgb(s, 25, 75), 0xFF0000u);  // inside the closing edge's triangle
        EXPECT_EQ(rgb(s, 10, 50), 0xFFFFFFu);
        EXPECT_EQ(rgb(s, 90, 50), 0xFFFFFFu);
    }
}

TEST(DrawingApi, LineStyleArgumentsAndTheirDefaults) {
    const struct {
        const char* style;
        uint32_t onLine;
    } cases[] = {
        {"lineStyle(10, 0x0000FF, 100);", 0x0000FF},         {"lineStyle(10);", 0x000000},  // black by default
        {"lineStyle(10, 0x0000FF, 0);", 0xFFFFFF},                                          // transparent
        {"lineStyle(10, 0x0000FF, 500);", 0x0000FF},                                        // alpha clamped to 100
        {"lineStyle(10, 0x0000FF); lineStyle();", 0xFFFFFF},                                // no thickness: no line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto s = render(scripted(std::string(c.style) + "moveTo(10, 50); lineTo(90, 50);"), 100, 100);
        EXPECT_EQ(rgb(s, 50, 50), c.onLine);
        EXPECT_EQ(rgb(s, 50, 40), 0xFFFFFFu);
    }
}

TEST(DrawingApi, BeginFillClosesTheOpenFillAndStrokesLieAboveTheirFill) {
    auto s = render(scripted(std::string(kSquare) + "lineStyle(6, 0x00FF00); lineTo(20, 20);" +
                             "beginFill(0x0000FF); moveTo(60, 60); lineTo(95, 60); lineTo(95, 95); lineTo(60, 95);"),
                    100, 100);
    EXPECT_EQ(rgb(s, 40, 40), 0xFF0000u);
    EXPECT_EQ(rgb(s, 20, 50), 0x00FF00u);  // the stroke on the first square's left edge
    EXPECT_EQ(rgb(s, 70, 70), 0x0000FFu);  // the second fill over the first
    EXPECT_EQ(rgb(s, 90, 90), 0x0000FFu);
}

TEST(DrawingApi, ABoxGradientRunsAcrossItsBox) {
    auto s = render(scripted("beginGradientFill('linear', [0xFF0000, 0x0000FF], [100, 100], [0, 255],"
                             " {matrixType: 'box', x: 0, y: 0, w: 100, h: 100, r: 0});"
                             "moveTo(0, 0); lineTo(100, 0); lineTo(100, 100); lineTo(0, 100); endFill();"),
                    100, 100);
    EXPECT_GT(channel(rgb(s, 2, 50), 16), 240);
    EXPECT_LT(channel(rgb(s, 2, 50), 0), 15);
    EXPECT_GT(channel(rgb(s, 97, 50), 0), 240);
    EXPECT_NEAR(channel(rgb(s, 50, 50), 16), 128, 12);
    // Rotated a quarter turn it runs from top to bottom.
    auto turned = render(scripted("beginGradientFill('linear', [0xFF0000, 0x0000FF], [100, 100], [0, 255],"
                                  " {matrixType: 'box', x: 0, y: 0, w: 100, h: 100, r: Math.PI / 2});"
                                  "moveTo(0, 0); lineTo(100, 0); lineTo(100, 100); lineTo(0, 100); endFill();"),
                         100, 100);
    EXPECT_GT(channel(rgb(turned, 50, 2), 16), 240);
    EXPECT_GT(channel(rgb(turned, 50, 97), 0), 240);
}

TEST(DrawingApi, BadGradientArgumentsMakeNoFill) {
    for (const char* call : {"beginGradientFill('conic', [0xFF0000], [100], [0], {a: 1, b: 0, c: 0, d: 1, tx: 0, "
                             "ty: 0});",
                             "beginGradientFill('linear', [0xFF0000, 0], [100], [0, 255], {a: 1, b: 0, c: 0, d: 1, "
                             "tx: 0, ty: 0});",
                             "beginGradientFill('linear', [0xFF0000], [100], [0]);"}) {
        SCOPED_TRACE(call);
        auto s = render(scripted(std::string(call) + "moveTo(0, 0); lineTo(100, 0); lineTo(100, 100); endFill();"), 100,
                        100);
        EXPECT_EQ(rgb(s, 90, 10), 0xFFFFFFu);
    }
}

// A clip "mc" at (50, 0) holding a green child square at its origin, drawing a red square.
TEST(DrawingApi, WhatAClipDrawsLiesUnderItsChildrenAndMovesWithIt) {
    auto movie = scripted(
        "var mc = createEmptyMovieClip('mc', 1); mc._x = 50;"
        "var child = mc.createEmptyMovieClip('child', 1);"
        "child.beginFill(0x00FF00); child.moveTo(0, 0); child.lineTo(20, 0); child.lineTo(20, 20); child.lineTo(0, 20);"
        "mc.beginFill(0xFF0000); mc.moveTo(0, 0); mc.lineTo(40, 0); mc.lineTo(40, 40); mc.lineTo(0, 40); mc.endFill();"
        "var b = mc.getBounds(_root); trace(b.xMin + ' ' + b.xMax + ' ' + b.yMin + ' ' + b.yMax);");
    auto s = render(movie, 100, 100);
    EXPECT_EQ(rgb(s, 60, 10), 0x00FF00u);
    EXPECT_EQ(rgb(s, 80, 30), 0xFF0000u);
    EXPECT_EQ(rgb(s, 30, 30), 0xFFFFFFu);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, std::vector<std::string>{"50 90 0 40"});
}

TEST(DrawingApi, ClearRemovesTheDrawingAndTheLineStyle) {
    auto s = render(scripted("lineStyle(10, 0x0000FF); moveTo(10, 50); lineTo(90, 50); clear();"
                             "moveTo(10, 30); lineTo(90, 30);"),
                    100, 100);
    EXPECT_EQ(rgb(s, 50, 50), 0xFFFFFFu);
    EXPECT_EQ(rgb(s, 50, 30), 0xFFFFFFu);
}

TEST(DrawingApi, ADrawnSquareRendersAsItsTimelineTwin) {
    auto drawn = render(scripted("beginFill(0x3366CC, 50); moveTo(10.5, 12.25); lineTo(70, 12.25);"
                                 "curveTo(90, 50, 70, 88); lineTo(10.5, 88); endFill();"),
                        100, 100);
    auto timeline = render(movieOf([](swfwriter::Movie& w) {
                               swfwriter::Shape shape({swfwriter::FillStyle::solid({0x33, 0x66, 0xCC, 128})}, {});
                               shape.fill1(1).moveTo(210, 245).lineTo(1400, 245).curveTo(1800, 1000, 1400, 1760);
                               shape.lineTo(210, 1760).lineTo(210, 245);
                               w.defineShape(1, shape, 3);
                               w.placeObject2(placeNew(1, 1));
                               w.showFrame();
                               w.end();
                           }),
                           100, 100);
    EXPECT_EQ(differingChannels(drawn, timeline), 0);
}

// A background drawn with lineTo and curveTo and masked by a drawn circle with setMask, and
// its twin of timeline shapes under a clip layer.
TEST(DrawingApi, ADrawnBackgroundMaskedBySetMaskRendersAsItsTimelineTwin) {
    auto drawn = render(scripted("var bg = createEmptyMovieClip('bg', 2); bg.beginFill(0xCC3322);"
                                 "bg.moveTo(0, 0); bg.lineTo(100, 0); bg.curveTo(80, 50, 100, 100); bg.lineTo(0, 100);"
                                 "bg.endFill(); var m = createEmptyMovieClip('m', 1); m.beginFill(0);"
                                 "m.moveTo(50, 10); m.curveTo(90, 10, 90, 50); m.curveTo(90, 90, 50, 90);"
                                 "m.curveTo(10, 90, 10, 50); m.curveTo(10, 10, 50, 10); m.endFill(); bg.setMask(m);"),
                        100, 100);
    auto timeline = render(movieOf([](swfwriter::Movie& w) {
                               swfwriter::Shape mask({swfwriter::FillStyle::solid({0, 0, 0, 255})}, {});
                               mask.fill1(1).moveTo(1000, 200).curveTo(1800, 200, 1800, 1000);
                               mask.curveTo(1800, 1800, 1000, 1800).curveTo(200, 1800, 200, 1000);
                               mask.curveTo(200, 200, 1000, 200);
                               w.defineShape(1, mask, 3);
                               swfwriter::Shape bg({swfwriter::FillStyle::solid({0xCC, 0x33, 0x22, 255})}, {});
                               bg.fill1(1).moveTo(0, 0).lineTo(2000, 0).curveTo(1600, 1000, 2000, 2000);
                               bg.lineTo(0, 2000).lineTo(0, 0);
                               w.defineShape(2, bg, 3);
                               swfwriter::Place clip = placeNew(1, 1);
                               clip.clipDepth = 2;
                               w.placeObject2(clip);
                               w.placeObject2(placeNew(2, 2));
                               w.showFrame();
                               w.end();
                           }),
                           100, 100);
    EXPECT_EQ(rgb(drawn, 50, 50), 0xCC3322u);
    EXPECT_EQ(rgb(drawn, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(differingChannels(drawn, timeline), 0);
}

TEST(DrawingApi, AHostileScriptsEdgesAndCoordinatesAreBounded) {
    // More than a million edges far outside the stage, over four frames (each within the
    // script time limit): drawn up to the bound, then dropped.
    auto movie = scripted(
        "stop(); lineStyle(1); var n = 0;"
        "onEnterFrame = function() {"
        "  for (var i = 0; i < 300000; i++) { lineTo(1e12 * (n % 2), -1e12); n++; }"
        "  if (n >= 1200000) { var b = getBounds(); trace(b.xMax + ' ' + b.yMin); delete onEnterFrame; }"
        "};");
    auto run = swf::traceMovie(movie, 6);
    EXPECT_EQ(run.lines, std::vector<std::string>{"6710886.9 -6710886.9"}) << run.scriptsStopped;
    auto s = render(movie, 100, 100, swf::Quality::kHigh, 6);
    EXPECT_EQ(rgb(s, 50, 50), 0xFFFFFFu);
}

}  // namespace
