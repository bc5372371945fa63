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
