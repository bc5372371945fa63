// setMask: a clip shows only through the fills of its mask, the mask follows its own
// transform and is not drawn itself, a clip cannot mask itself, and removing the mask
// (null, or the mask clip going away) shows the whole clip again.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

// A red square over the whole stage in "sq" and a blue 20×20 square in "m" moved to
// (40, 40); `script` runs after them.
swf::Surface masked(const std::string& script, std::vector<std::string>* lines = nullptr) {
    auto movie = movieOf([&](swfwriter::Movie& w) {
        w.doAction(swfwriter::compileScript(
            "var sq = createEmptyMovieClip('sq', 1);"
            "sq.beginFill(0xFF0000); sq.moveTo(0, 0); sq.lineTo(100, 0); sq.lineTo(100, 100); sq.lineTo(0, 100);"
            "var m = createEmptyMovieClip('m', 2); m._x = 40; m._y = 40;"
            "m.beginFill(0x0000FF); m.moveTo(0, 0); m.lineTo(20, 0); m.lineTo(20, 20); m.lineTo(0, 20);" +
            script));
        w.showFrame();
        w.end();
    });
    if (lines) *lines = swf::traceMovie(movie, 1).lines;
    return render(movie, 100, 100);
}

TEST(SetMask, AClipShowsOnlyThroughItsMask) {
    std::vector<std::string> lines;
    auto s = masked("trace(sq.setMask(m));", &lines);
    EXPECT_EQ(lines, std::vector<std::string>{"true"});
    EXPECT_EQ(rgb(s, 50, 50), 0xFF0000u);  // inside the mask: the clip, not the mask's blue
    EXPECT_EQ(rgb(s, 10, 10), 0xFFFFFFu);
    EXPECT_EQ(rgb(s, 70, 50), 0xFFFFFFu);
}

TEST(SetMask, TheMaskFollowsItsOwnTransform) {
    auto s = masked("sq.setMask('m'); m._x = 0; m._y = 0; m._xscale = 200;");
    EXPECT_EQ(rgb(s, 35, 10), 0xFF0000u);
    EXPECT_EQ(rgb(s, 50, 50), 0xFFFFFFu);
}

TEST(SetMask, RemovingTheMaskShowsTheWholeClip) {
    for (const char* removal : {"sq.setMask(null);", "m.removeMovieClip();"}) {
        SCOPED_TRACE(removal);
        auto s = masked(std::string("sq.setMask(m);") + removal);
        EXPECT_EQ(rgb(s, 10, 10), 0xFF0000u);
    }
}

TEST(SetMask, AClipCannotMaskItselfAndAMissingMaskChangesNothing) {
    std::vector<std::string> lines;
    auto s = masked("trace(sq.setMask(sq)); trace(sq.setMask('nothing')); trace(sq.setMask());", &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"false", "false", "undefined"}));
    EXPECT_EQ(rgb(s, 10, 10), 0xFF0000u);
    EXPECT_EQ(rgb(s, 50, 50), 0x0000FFu);  // the would-be mask is drawn as a clip
}

TEST(ClipSettings, AnswerTheirDefaultsAndKeepWhatIsSet) {
    EXPECT_EQ(traceScript("var mc = createEmptyMovieClip('mc', 1);"
                          "trace(mc.enabled + ' ' + mc.useHandCursor + ' ' + mc.trackAsMenu + ' ' + mc._lockroot);"
                          "mc.enabled = false; mc._lockroot = true; trace(mc.enabled + ' ' + mc._lockroot + ' ' +"
                          "createEmptyMovieClip('other', 2).enabled);"),
              (std::vector<std::string>{"true true false false", "false true true"}));
}

TEST(BlendMode, ReadsAsANameAndTakesNumbersOrNames) {
    const struct {
        const char* value;
        const char* read;
    } cases[] = {{"undefined", "normal"}, {"3", "multiply"},     {"14", "hardlight"}, {"'screen'", "screen"},
                 {"15", "normal"},        {"'bogus'", "normal"}, {"2.5", "normal"},   {"'layer'", "layer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string script = "var mc = createEmptyMovieClip('mc', 1); ";
        if (std::string(c.value) != "undefined") script += std::string("mc.blendMode = ") + c.value + "; ";
        EXPECT_EQ(traceScript(script + "trace(mc.blendMode);"), std::vector<std::string>{c.read});
    }
}

}  // namespace

namespace {

// Clip "c" draws a red square over (0, 0)-(50, 50) and a blue one over (50, 50)-(100, 100)
// of its own pixels; `script` runs after it in frame 1, `next` in frame 2.
std::shared_ptr<const swf::Movie> viewMovie(const std::string& script, const std::string& next = "") {
    return movieOf([&](swfwriter::Movie& w) {
        w.doAction(swfwriter::compileScript(
            "var Rectangle = flash.geom.Rectangle; var c = createEmptyMovieClip('c', 1);"
            "c.beginFill(0xFF0000); c.moveTo(0, 0); c.lineTo(50, 0); c.lineTo(50, 50); c.lineTo(0, 50); c.endFill();"
            "c.beginFill(0x0000FF); c.moveTo(50, 50); c.lineTo(100, 50); c.lineTo(100, 100); c.lineTo(50, 100);"
            "c.endFill();" +
            script));
        w.showFrame();
        if (!next.empty()) w.doAction(swfwriter::compileScript(next));
        w.showFrame();
        w.end();
    });
}

}  // namespace

TEST(ScrollRect, ShowsItsRectangleAtTheOrigin) {
    auto s = render(viewMovie("c.scrollRect = new Rectangle(40, 40, 30, 30); c._x = 10; c._y = 10;"), 100, 100);
    EXPECT_EQ(rgb(s, 15, 15), 0xFF0000u);  // (45, 45) of the clip
    EXPECT_EQ(rgb(s, 35, 35), 0x0000FFu);  // (65, 65)
    EXPECT_EQ(rgb(s, 5, 5), 0xFFFFFFu);    // outside the rectangle, left and above
    EXPECT_EQ(rgb(s, 45, 45), 0xFFFFFFu);  // and past it: the rest of the blue square is cut
    EXPECT_EQ(rgb(s, 80, 80), 0xFFFFFFu);
}

TEST(OpaqueBackground, FillsUnderTheContent) {
    const struct {
        const char* script;
        int x, y;
        uint32_t color;
    } cases[] = {
        // Over the box of what the clip draws: its two squares' corners stay uncovered no more.
        {"c.opaqueBackground = 0x00FF00;", 75, 25, 0x00FF00u},
        {"c.opaqueBackground = 0x00FF00;", 25, 25, 0xFF0000u},  // under the content
        {"c.opaqueBackground = 0x00FF00; c.opaqueBackground = null;", 75, 25, 0xFFFFFFu},
        // Over the whole scroll rectangle.
        {"c.scrollRect = new Rectangle(0, 0, 60, 40); c.opaqueBackground = 0x00FF00;", 55, 10, 0x00FF00u},
        {"c.scrollRect = new Rectangle(0, 0, 60, 40); c.opaqueBackground = 0x00FF00;", 55, 45, 0xFFFFFFu},
        // It takes the clip's colour transform.
        {"c.opaqueBackground = 0x00FF00; c._alpha = 0;", 75, 25, 0xFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(rgb(render(viewMovie(c.script), 100, 100), c.x, c.y), c.color);
    }
}

TEST(ScrollRect, PropertiesReadWhatWasSet) {
    EXPECT_EQ(traceScript("var c = createEmptyMovieClip('c', 1); trace(c.scrollRect + ' ' + c.opaqueBackground);"
                          "c.scrollRect = new flash.geom.Rectangle(5, 6, 7, 8); var r = c.scrollRect;"
                          "trace(r.x + ' ' + r.y + ' ' + r.width + ' ' + r.height + ' ' +"
                          "(r instanceof flash.geom.Rectangle));"
                          "r.x = 50; trace(c.scrollRect.x);"
                          "c.scrollRect = {x: 1, y: 2, width: 3, height: 4}; trace(c.scrollRect.width);"
                          "c.scrollRect = {x: 1, y: 2, width: -3, height: 4}; trace(c.scrollRect);"
                          "c.scrollRect = new flash.geom.Rectangle(5, 6, 7, 8); c.scrollRect = null;"
                          "trace(c.scrollRect);"
                          "c.opaqueBackground = 0x123456; trace(c.opaqueBackground);"
                          "c.opaqueBackground = -1; trace(c.opaqueBackground);"
                          "c.opaqueBackground = undefined; trace(c.opaqueBackground);"),
              (std::vector<std::string>{"undefined undefined", "5 6 7 8 true", "5", "3", "undefined", "undefined",
                                        "1193046", "16777215", "undefined"}));
}

// A scroll rectangle moved by a script redraws what it uncovers and what it leaves, as do
// drawings that change or move.
TEST(ScrollRect, RedrawsWhereItsContentMoved) {
    const char* const scrolled = "c.scrollRect = new Rectangle(0, 0, 50, 50); c._x = 20;";
    const struct {
        const char* first;
        const char* next;
    } cases[] = {
        {scrolled, "c.scrollRect = new Rectangle(50, 50, 50, 50);"},
        {scrolled, "c.scrollRect = null;"},
        {scrolled, "c.opaqueBackground = 0x00FF00;"},
        {"", "c._x = 30;"},
        {"", "c.clear(); c.beginFill(0x00FF00); c.moveTo(60, 0); c.lineTo(90, 0); c.lineTo(90, 30); c.endFill();"},
    };
    for (const auto& [first, next] : cases) {
        SCOPED_TRACE(std::string(first) + next);
        auto movie = viewMovie(first, next);
        ASSERT_TRUE(movie);
        swf::Player player(movie);
        swf::Surface changed(100, 100);
        player.render(changed, swf::Quality::kHigh);
        player.advance();
        player.renderChanges(changed, swf::Quality::kHigh);
        swf::Surface whole(100, 100);
        player.render(whole, swf::Quality::kHigh);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) ASSERT_EQ(changed.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    }
}

// The main timeline moves, turns and colours as any clip does when a script sets its
// properties: everything on the stage follows, drawn and measured.
TEST(RootPlacement, MovesEverythingOnTheStage) {
    auto s = render(viewMovie("_root._x = 20; _root._y = 10; _root._xscale = 50;"), 100, 100);
    EXPECT_EQ(rgb(s, 25, 15), 0xFF0000u);  // the clip's (10, 10)
    EXPECT_EQ(rgb(s, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(rgb(s, 50, 70), 0x0000FFu);  // its (60, 60)
    EXPECT_EQ(rgb(s, 80, 70), 0xFFFFFFu);  // past its right edge, now at 70
    EXPECT_EQ(rgb(render(viewMovie("_root._alpha = 0;"), 100, 100), 25, 25), 0xFFFFFFu);
    EXPECT_EQ(
        traceScript("_root._x = 20; _root._rotation = 90; var p = {x: 10, y: 0}; _root.localToGlobal(p);"
                    "trace(Math.round(p.x) + ' ' + Math.round(p.y) + ' ' + _root._x + ' ' + _root.getDepth());"
                    "var c = createEmptyMovieClip('c', 1); c.beginFill(0); c.moveTo(0, 0); c.lineTo(10, 0);"
                    "c.lineTo(10, 10); c.lineTo(0, 10); c.endFill();"
                    "trace(c.hitTest(5, 5) + ' ' + c.hitTest(15, 5) + ' ' + c.hitTest('/') + ' ' + c.hitTest(''));"
                    "var q = {x: 1, y: '2'}; c.localToGlobal(q); trace(q.x + ' ' + q.y);"
                    // Points land on whole twips: 7 * 1.01 is 141.4 twips.
                    "_root._rotation = 0; _root._x = 0; c._xscale = 101; var r = {x: 7, y: 0};"
                    "c.localToGlobal(r); trace(r.x);"),
        (std::vector<std::string>{"20 10 20 -16384", "true false true false", "1 2", "7.05"}));
}
