// Button objects: a placed button answers scripts as a Button (not a MovieClip), with the
// display properties of a placed object, the button settings, and handlers that are kept.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

// A 20×20 red square (1) as the up state of button 2, placed as "b" at (30, 40) on depth 1,
// exported as "btn"; `script` runs in frame 1.
std::vector<std::string> buttonScript(const std::string& script, uint8_t version = 8) {
    auto movie = movieOf(
        [&](swfwriter::Movie& w) {
            w.defineShape(1, rectShape(0, 0, 20, 20, {255, 0, 0, 255}));
            w.defineButton2(2, {swfwriter::ButtonRecord{1, 1, swfwriter::Matrix(), 0x0F}});
            w.exportAssets({{2, "btn"}});
            swfwriter::Place p = placeNew(1, 2, swfwriter::Matrix::translate(600, 800));
            p.name = "b";
            w.placeObject2(p);
            w.doAction(swfwriter::compileScript(script));
            w.showFrame();
            w.end();
        },
        version);
    EXPECT_TRUE(movie);
    if (!movie) return {};
    return swf::traceMovie(movie, 1).lines;
}

TEST(ButtonClass, AnswersAsAButton) {
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"typeof b", "object"},
        {"b instanceof Button", "true"},
        {"b instanceof MovieClip", "false"},
        {"typeof Button", "function"},
        {"b", "_level0.b"},
        {"b._name", "b"},
        {"b._x + ',' + b._y", "30,40"},
        {"b._width + ',' + b._height", "20,20"},
        {"b._target", "/b"},
        {"b.getDepth()", "-16383"},
        {"b.enabled + ' ' + b.useHandCursor + ' ' + b.trackAsMenu", "true true false"},
        {"b.blendMode", "normal"},
        {"typeof b.gotoAndPlay", "undefined"},  // no MovieClip methods
        {"typeof b.onPress", "undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(buttonScript(std::string("trace(") + c.expression + ");"), std::vector<std::string>{c.value});
    }
}

TEST(ButtonClass, KeepsWhatScriptsSet) {
    EXPECT_EQ(buttonScript("b._x = 5; b._alpha = 50; b.enabled = false; b.useHandCursor = false;"
                           "b.onPress = function() { trace('pressed'); };"
                           "trace(b._x + ' ' + b._alpha + ' ' + b.enabled + ' ' + b.useHandCursor + ' ' +"
                           "typeof b.onPress);"
                           "Button.prototype.tag = 'all'; trace(b.tag);"),
              (std::vector<std::string>{"5 50 false false function", "all"}));
}

TEST(ButtonClass, AttachedButtonsTakeNoInitialisingObject) {
    EXPECT_EQ(buttonScript("var a = attachMovie('btn', 'a', 5, {f: 1}); trace(a); trace(typeof a + ' ' + a.f);"
                           "a.s = 2; trace(a.s);"),
              (std::vector<std::string>{"_level0.a", "object undefined", "2"}));
}

TEST(ButtonClass, IsDrawnInItsUpState) {
    auto movie = movieOf([](swfwriter::Movie& w) {
        w.defineShape(1, rectShape(0, 0, 20, 20, {255, 0, 0, 255}));
        w.defineShape(3, rectShape(0, 0, 20, 20, {0, 0, 255, 255}));
        // The blue square shows only when the pointer is over the button.
        w.defineButton2(2, {swfwriter::ButtonRecord{1, 1, swfwriter::Matrix(), 0x09},
                            swfwriter::ButtonRecord{3, 2, swfwriter::Matrix(), 0x02}});
        w.placeObject2(placeNew(1, 2, swfwriter::Matrix::translate(600, 800)));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    swf::Surface s = render(movie, 100, 100);
    EXPECT_EQ(rgb(s, 40, 50), 0xFF0000u);
    EXPECT_EQ(rgb(s, 10, 10), 0xFFFFFFu);
}

}  // namespace
