// What scripts read of a field's layout in device fonts: textWidth and textHeight,
// TextFormat.getTextExtent, and the scrolling properties (scroll, maxscroll, bottomScroll,
// hscroll, maxhscroll), from frame 1 on, with the fonts the player draws the field in.
#include "fixtures.h"

#include "swfplayer/text/truetype.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

std::shared_ptr<const swf::Movie> scriptMovie(const std::string& script, int frames = 1) {
    return movieOf([&](swfwriter::Movie& w) {
        w.doAction(swfwriter::compileScript(script));
        for (int i = 0; i < frames; ++i) w.showFrame();
        w.end();
    });
}

swf::StageHost withFonts() {
    swf::StageHost host;
    host.deviceFonts = swf::FontFolder::liberation(LIBERATION_DIR);
    return host;
}

// The lines a script traces in a player with the Liberation fonts.
std::vector<std::string> traced(const std::string& script) {
    std::vector<std::string> lines;
    auto movie = scriptMovie(script);
    EXPECT_TRUE(movie);
    if (!movie) return lines;
    swf::Player player(
        movie, [&](const std::string& line) { lines.push_back(line); }, withFonts());
    return lines;
}

// A field 100 pixels wide showing three lines of 12-pixel Arial (14 pixels a line with its
// rounded ascent and descent, inside the 2-pixel gutters), ten lines of text.
const char* const kTenLines =
    "var tf = createTextField('tf', 1, 0, 0, 100, 46); tf.multiline = true;"
    "tf.setNewTextFormat(new TextFormat('Arial', 12));"
    "tf.text = '1\\r2\\r3\\r4\\r5\\r6\\r7\\r8\\r9\\r10';";

TEST(TextMetrics, ScrollingByLines) {
    const struct {
        const char* script;
        const char* read;
    } cases[] = {
        {"", "1 8 3"},
        {"tf.scroll = 5;", "5 8 7"},
        {"tf.scroll = 8;", "8 8 10"},
        {"tf.scroll = 20;", "8 8 10"},  // kept within maxscroll
        {"tf.scroll = 0;", "1 8 3"},
        {"tf.scroll = -3;", "1 8 3"},
        {"tf.scroll = 'x';", "1 8 3"},
        {"tf.scroll = 4.9;", "4 8 6"},
        {"tf.maxscroll = 2; tf.bottomScroll = 2;", "1 8 3"},  // read-only
        {"tf._height = 18;", "1 10 1"},                       // one line shows
        {"tf._height = 10;", "1 10 1"},                       // not even one line shows whole
        {"tf.autoSize = 'left';", "1 1 10"},                  // every line shows
        {"tf.text = 'one';", "1 1 1"},
        {"tf.scroll = 6; tf.text = '1\\r2\\r3\\r4';", "2 2 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(traced(std::string(kTenLines) + c.script +
                         "trace(tf.scroll + ' ' + tf.maxscroll + ' ' + tf.bottomScroll);"),
                  std::vector<std::string>{c.read});
    }
}

TEST(TextMetrics, ScrollingByPixels) {
    const char* field =
        "var tf = createTextField('tf', 1, 0, 0, 50, 20);"
        "tf.setNewTextFormat(new TextFormat('Arial', 12));"
        "tf.text = 'a line of text much wider than its field';";
    const struct {
        const char* script;
        const char* read;
    } cases[] = {
        {"trace(tf.hscroll); trace(tf.maxhscroll > 100);", "0\ntrue"},
        {"trace(tf.maxhscroll == Math.ceil(tf.textWidth - 46));", "true"},
        {"tf.hscroll = 30; trace(tf.hscroll);", "30"},
        {"tf.hscroll = 100000; trace(tf.hscroll == tf.maxhscroll);", "true"},
        {"tf.hscroll = -5; trace(tf.hscroll);", "0"},
        {"tf.wordWrap = true; trace(tf.maxhscroll); tf.hscroll = 10; trace(tf.hscroll);", "0\n0"},
        {"tf.text = 'a'; trace(tf.maxhscroll);", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<std::string> lines = traced(std::string(field) + c.script);
        std::string all;
        for (const std::string& l : lines) all += (all.empty() ? "" : "\n") + l;
        EXPECT_EQ(all, c.read);
    }
}

TEST(TextMetrics, TextSizeComesFromTheDeviceFontFromFrameOne) {
    EXPECT_EQ(traced("var tf = createTextField('tf', 1, 0, 0, 200, 100);"
                     "tf.setNewTextFormat(new TextFormat('Arial', 12));"
                     "trace(tf.textWidth);"
                     "tf.text = 'abc'; var w = tf.textWidth; trace(w > 10 && w < 30);"
                     "tf.text = 'abcabc'; trace(tf.textWidth == 2 * w);"
                     "trace(tf.textHeight);"
                     "tf.text = 'abc\\rabc'; trace(tf.textHeight);"),
              (std::vector<std::string>{"0", "true", "true", "14", "28"}));
}

TEST(TextMetrics, WithoutDeviceFontsFieldsMeasureNoText) {
    auto movie = scriptMovie(
        "var tf = createTextField('tf', 1, 0, 0, 200, 100); tf.text = 'abc';"
        "trace(tf.textWidth + ' ' + tf.maxscroll + ' ' + new TextFormat().getTextExtent('abc').width);");
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, std::vector<std::string>{"0 1 0"});
}

TEST(TextMetrics, TraceRunsMeasureWithTheHostsFonts) {
    auto movie = scriptMovie(
        "var tf = createTextField('tf', 1, 0, 0, 200, 100); tf.setNewTextFormat(new TextFormat('Arial', 12));"
        "tf.text = 'abc'; trace(tf.textWidth > 0);");
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1, withFonts()).lines, std::vector<std::string>{"true"});
}

TEST(TextMetrics, TextExtentMeasuresAsAField) {
    const struct {
        const char* script;
        const char* read;
    } cases[] = {
        // The same text in the same format measures as the field shows it.
        {"var e = f.getTextExtent('abc'); tf.text = 'abc';"
         "trace((e.width == tf.textWidth) + ' ' + (e.height == tf.textHeight));",
         "true true"},
        {"var e = f.getTextExtent('abc'); trace(e.height + ' ' + e.ascent + ' ' + e.descent);", "14 11 3"},
        {"var e = f.getTextExtent('abc'); trace((e.textFieldWidth == e.width + 4) + ' ' + e.textFieldHeight);",
         "true 18"},
        {"trace(f.getTextExtent('').width + ' ' + f.getTextExtent('a\\rb').height);", "0 28"},
        // With a width the text wraps in lines of that width.
        {"var e = f.getTextExtent('word word word word', 40); trace(e.textFieldWidth + ' ' + (e.height > 14));",
         "40 true"},
        {"f.size = 24; trace(f.getTextExtent('abc').height);", "28"},
        {"trace(typeof f.getTextExtent());", "undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(traced(std::string("var tf = createTextField('tf', 1, 0, 0, 200, 100);"
                                     "var f = new TextFormat('Arial', 12); tf.setNewTextFormat(f);") +
                         c.script),
                  std::vector<std::string>{c.read});
    }
}

// A scrolled field draws from its first line shown: an empty first line over a line of
// dark blocks shows nothing at the top until the field is scrolled by one.
TEST(TextMetrics, AScrolledFieldDrawsFromItsFirstLineShown) {
    for (int scroll : {1, 2}) {
        SCOPED_TRACE(scroll);
        auto movie = scriptMovie(
            "var tf = createTextField('tf', 1, 0, 0, 100, 18); tf.multiline = true;"
            "tf.setNewTextFormat(new TextFormat('Arial', 12)); tf.text = '\\rMMMMMM'; tf.scroll = " +
            std::to_string(scroll) + ";");
        ASSERT_TRUE(movie);
        swf::Player player(movie, {}, withFonts());
        swf::Surface s(100, 100);
        player.render(s, swf::Quality::kLow);
        int dark = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 100; ++x) dark += rgb(s, x, y) != 0xFFFFFFu;
        if (scroll == 1) EXPECT_EQ(dark, 0);
        else EXPECT_GT(dark, 20);
    }
}

}  // namespace
