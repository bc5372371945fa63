// flash.display.BitmapData: the size limits of the version, pixels read and written in ARGB
// (kept premultiplied, as the reference player keeps them), the rectangle and copy methods,
// noise that repeats for a seed, dispose; and bitmaps on the screen through attachBitmap
// and beginBitmapFill.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Goes in front of each script to give the classes short names. It ends with a semicolon because
// the script is appended directly.
const char* const kPrelude = "var B = flash.display.BitmapData, R = flash.geom.Rectangle, P = flash.geom.Point;";

// Each script is an expression, since it is placed inside trace(...). Cases that need several
// statements are therefore written as functions called on the spot. Every case gets its own
// traceScript call and must print exactly one line.
void expectCases(const std::vector<std::pair<const char*, const char*>>& cases, uint8_t version = 8) {
    for (const auto& [script, traced] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(traceScript(std::string(kPrelude) + "trace(" + script + ");", version),
                  std::vector<std::string>{traced});
    }
}

TEST(BitmapData, SizeLimitsOfTheVersion) {
    // A refused size does not stop the script: the object still exists and reports -1 for its
    // sizes. In version 8 a side of 2880 is the last one accepted, and 0 is refused too.
    expectCases({{"new B(10, 20).width + ' ' + new B(10, 20).height + ' ' + new B(10, 20).transparent", "10 20 true"},
                 {"new B(10, 20).rectangle", "(x=0, y=0, w=10, h=20)"},
                 {"new B(0, 5).width + ' ' + new B(0, 5).height", "-1 -1"},
                 {"new B(2880, 1).width + ' ' + new B(2881, 1).width", "2880 -1"}});
    // 5000 is well under the side limit of 8191, yet 5000 · 5000 is 25 million pixels, so the area
    // is limited as well as the sides.
    expectCases({{"new B(8191, 1).width + ' ' + new B(8192, 1).width + ' ' + new B(5000, 5000).width", "8191 -1 -1"}},
                10);
}

TEST(BitmapData, PixelsInArgb) {
    // Numbers come back unsigned: 4279312947 is 0xFF112233, so an opaque bitmap has alpha 255
    // whatever the colour given, and 0x10FF0000 written to one reads back as 0xFFFF0000. setPixel
    // on a clear pixel also makes it opaque (0xFF123456). Reads outside give 0, and 1.9 is cut to
    // 1 rather than rounded out of the bitmap.
    expectCases({
        {"new B(2, 2).getPixel32(0, 0)", "4294967295"},  // opaque white by default
        {"new B(2, 2, false, 0x00112233).getPixel32(1, 1)", "4279312947"},
        {"(function() { var b = new B(2, 2); b.setPixel32(1, 1, 0x80FF0000); return b.getPixel32(1, 1); })()",
         "2164195328"},
        {"(function() { var b = new B(2, 2, true, 0); b.setPixel(0, 0, 0x123456); return b.getPixel32(0, 0); })()",
         "4279383126"},
        {"(function() { var b = new B(2, 2, false); b.setPixel32(0, 0, 0x10FF0000); return b.getPixel32(0, 0); })()",
         "4294901760"},
        {"new B(2, 2).getPixel(-1, 0) + ' ' + new B(2, 2).getPixel(2, 0) + ' ' + new B(2, 2).getPixel(1.9, 1.9)",
         "0 0 16777215"},
        {"(function() { var b = new B(2, 2, true, 0); return b.getPixel32(0, 0); })()", "0"},
    });
}

TEST(BitmapData, RectanglesCopiesAndFills) {
    // Rectangles leave out their right and bottom edges: 5 wide from 0 ends at pixel 4. One from y
    // = -5 with height 7 is clipped to rows 0 and 1. The flood stops at the black column 2, so (3,
    // 0) stays white. scroll leaves the uncovered pixels as they were, so the blue at 0 shows at
    // both 0 and 2. With a red multiplier of 0 white turns into 0x00FFFF, 65535. After dispose,
    // writes are ignored and reads give 0.
    expectCases({
        {"(function() { var b = new B(10, 10); b.fillRect(new R(0, 0, 5, 5), 0xFF00FF00);"
         "return b.getPixel(4, 4) + ' ' + b.getPixel(5, 5); })()",
         "65280 16777215"},
        {"(function() { var b = new B(10, 10); b.fillRect(new R(-5, -5, 100, 7), 0xFF0000FF);"
         "return b.getPixel(9, 1) + ' ' + b.getPixel(0, 2); })()",
         "255 16777215"},
        {"(function() { var a = new B(4, 4, false, 0xFF0000); var b = new B(4, 4);"
         "b.copyPixels(a, new R(0, 0, 2, 2), new P(1, 1)); return b.getPixel(1, 1) + ' ' + b.getPixel(3, 3); })()",
         "16711680 16777215"},
        {"(function() { var a = new B(4, 4); var c = a.clone(); c.setPixel(0, 0, 0); return a.getPixel(0, 0); })()",
         "16777215"},
        {"(function() { var b = new B(5, 5); b.fillRect(new R(2, 0, 1, 5), 0xFF000000); b.floodFill(0, 0, 0xFFFF0000);"
         "return b.getPixel(1, 4) + ' ' + b.getPixel(3, 0) + ' ' + b.getPixel(2, 2); })()",
         "16711680 16777215 0"},
        {"(function() { var b = new B(4, 1); b.setPixel(0, 0, 0x0000FF); b.scroll(2, 0);"
         "return b.getPixel(2, 0) + ' ' + b.getPixel(0, 0); })()",
         "255 255"},
        {"(function() { var b = new B(10, 10, false, 0); b.fillRect(new R(2, 3, 4, 5), 0xFF00FF);"
         "return b.getColorBoundsRect(0xFFFFFF, 0xFF00FF); })()",
         "(x=2, y=3, w=4, h=5)"},
        {"(function() { var b = new B(4, 4); b.colorTransform(b.rectangle, new flash.geom.ColorTransform(0, 1, 1, 1,"
         "0, 0, 0, 0)); return b.getPixel(0, 0); })()",
         "65535"},
        {"(function() { var b = new B(4, 4); b.dispose(); b.setPixel(0, 0, 0); return b.width + ' ' + b.getPixel(0, 0);"
         "})()",
         "-1 0"},
    });
}

TEST(BitmapData, ThresholdMergeChannelsPalettesAndHitTest) {
    // threshold compares only the bits under the mask: red 0x10 is below 0x40 and is replaced, red
    // 0x80 is not and leaves the target white. With the last argument true, pixels that fail the
    // test are copied from the source instead. copyChannel names channels by bits, 1 for red and 4
    // for blue. In hitTest the bitmap's corner is placed at the first point, so (12, 12) against
    // (10, 10) tests pixel (2, 2), the only opaque one.
    expectCases({
        {"(function() { var s = new B(4, 1, false, 0x808080); s.setPixel(0, 0, 0x101010); var b = new B(4, 1);"
         "var n = b.threshold(s, s.rectangle, new P(0, 0), '<', 0x00400000, 0xFF0000FF, 0x00FF0000);"
         "return n + ' ' + b.getPixel(0, 0) + ' ' + b.getPixel(1, 0); })()",
         "1 255 16777215"},
        {"(function() { var s = new B(2, 1, false, 0x808080); var b = new B(2, 1);"
         "b.threshold(s, s.rectangle, new P(0, 0), '==', 0, 0xFF000000, 0xFFFFFFFF, true); return b.getPixel(0, 0); "
         "})()",
         "8421504"},
        {"(function() { var s = new B(1, 1, false, 0xFF0000); var b = new B(1, 1, false, 0x0000FF);"
         "b.merge(s, s.rectangle, new P(0, 0), 128, 0, 128, 0); return b.getPixel(0, 0); })()",
         "8323199"},  // 0x7F007F: (255 · 128) / 256 = 127
        {"(function() { var s = new B(1, 1, false, 0xFF0000); var b = new B(1, 1, false, 0);"
         "b.copyChannel(s, s.rectangle, new P(0, 0), 1, 4); return b.getPixel(0, 0); })()",
         "255"},
        {"(function() { var s = new B(1, 1, false, 0x102030); var b = new B(1, 1, false, 0); var red = [];"
         "for (var i = 0; i < 256; i++) { red.push(i); } b.paletteMap(s, s.rectangle, new P(0, 0), red,"
         "null, null, null); return b.getPixel32(0, 0); })()",
         "4278198336"},  // 0xFF002030 + 0x10: red's entry lands in blue
        {"(function() { var b = new B(4, 4, true, 0); b.setPixel32(2, 2, 0xFF000000);"
         "return b.hitTest(new P(10, 10), 255, new P(12, 12)) + ' ' + b.hitTest(new P(0, 0), 1, new P(1, 1)) + ' ' +"
         "b.hitTest(new P(0, 0), 255, new R(1, 1, 2, 2)); })()",
         "true false true"},
    });
}

TEST(BitmapData, NoiseRepeatsForASeed) {
    // A function expression in brackets, so that appending (42) or (43) calls it. It reads the
    // eight pixels of the diagonal into one string.
    const char* sample =
        "(function(seed) { var b = new B(8, 8); b.noise(seed); var s = ''; for (var i = 0; i < 8; i++) {"
        "s = s + b.getPixel(i, i) + ','; } return s; })";
    // All three pictures are made within one script, so the second run with 42 also shows that
    // earlier noise leaves nothing behind that changes the next.
    auto once = traceScript(std::string(kPrelude) + "trace(" + sample + "(42)); trace(" + sample + "(42)); trace(" +
                            sample + "(43));");
    // The indexing below needs three lines, so a shorter result has to end the test here.
    ASSERT_EQ(once.size(), 3u);
    EXPECT_EQ(once[0], once[1]);
    EXPECT_NE(once[0], once[2]);
    // Channel option 1 asks for noise in red alone, between 10 and 20, so green and blue (p &
    // 65535) must be 0. Alpha is taken by dividing by 16777216, because ActionScript's >> works on
    // signed 32-bit numbers and would give -1 for an alpha of 255.
    expectCases(
        {{"(function() { var b = new B(4, 4); b.noise(7, 10, 20, 1, false); var p = b.getPixel32(1, 1);"
          "return Math.floor(p / 16777216) + ' ' + ((p >> 16 & 255) >= 10 && (p >> 16 & 255) <= 20) + ' ' + (p & "
          "65535); })()",
          "255 true 0"}});
}

TEST(BitmapData, PerlinNoiseIsTheSamePictureForTheSameArguments) {
    // Reads eleven pixels along the rising diagonal, from (0, 31) to (30, 1). Channel option 7 is
    // red, green and blue together, and the seed and the fractal switch are left open as
    // parameters.
    const char* sample =
        "(function(seed, fractal) { var b = new B(32, 32, false); b.perlinNoise(16, 8, 3, seed, false, fractal, 7,"
        "false); var s = ''; for (var i = 0; i < 32; i += 3) { s = s + b.getPixel(i, 31 - i) + ','; } return s; })";
    // The first two calls are alike; the third changes only the seed and the fourth only the
    // fractal switch, so each difference found below has a single cause.
    auto lines = traceScript(std::string(kPrelude) + "trace(" + sample + "(5, true)); trace(" + sample +
                             "(5, true)); trace(" + sample + "(6, true)); trace(" + sample + "(5, false));");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0], lines[2]);
    EXPECT_NE(lines[0], lines[3]);
    // Smooth: neighbours differ little; grey when asked, opaque without the alpha channel.
    expectCases(
        {{"(function() { var b = new B(64, 1, false); b.perlinNoise(32, 32, 1, 9, false, true, 7, true);"
          "var worst = 0; for (var i = 1; i < 64; i++) { var d = (b.getPixel(i, 0) & 255) - "
          "(b.getPixel(i - 1, 0) & 255); if (d < 0) d = -d; if (d > worst) worst = d; }"
          "var p = b.getPixel32(10, 0); return (worst < 32) + ' ' + ((p & 255) == ((p >> 8) & 255)) + ' ' +"
          "(Math.floor(p / 16777216) == 255); })()",
          "true true true"}});
}

TEST(BitmapData, PerlinNoiseOfTheLargestBitmapEndsSoon) {
    // 16 octaves of four channels of 4 million pixels would be a quarter of a billion
    // samples: the octaves beyond the bound are dropped, and the script goes on.
    auto lines = traceScript(std::string(kPrelude) +
                                 "var b = new B(2048, 2048); b.perlinNoise(100, 100, 16, 1, false, true, 15, false);"
                                 "trace(b.getPixel32(10, 10) != b.getPixel32(2030, 2025));",
                             10);
    // The line shows two things: the script went on after the call, and the picture is not one
    // flat colour, since two distant pixels differ.
    EXPECT_EQ(lines, std::vector<std::string>{"true"});
}

TEST(BitmapData, AttachedAndFilledBitmapsShowOnTheScreen) {
    auto movie = movieOf([](swfwriter::Movie& w) {
        // The bitmap is red in columns 0 to 9 and blue in 10 to 19. Attached to a clip at (10,
        // 10), it covers x from 10 to 29, with the colours meeting at 20.
        w.doAction(swfwriter::compileScript(
            std::string(kPrelude) +
            "var b = new B(20, 20, false, 0xFF0000); b.fillRect(new R(10, 0, 10, 20), 0x0000FF);"
            "var mc = createEmptyMovieClip('mc', 1); mc._x = 10; mc._y = 10; mc.attachBitmap(b, 1);"
            "var f = createEmptyMovieClip('f', 2); f.beginBitmapFill(b, new flash.geom.Matrix(2, 0, 0, 2, 50, 50));"
            "f.moveTo(50, 50); f.lineTo(90, 50); f.lineTo(90, 90); f.lineTo(50, 90); f.endFill();"));
        w.showFrame();
        w.end();
    });
    auto s = render(movie, 100, 100);
    EXPECT_EQ(rgb(s, 15, 15), 0xFF0000u);
    EXPECT_EQ(rgb(s, 25, 15), 0x0000FFu);
    // Just beyond the attached bitmap's right edge at 30, so the stage's white must show.
    EXPECT_EQ(rgb(s, 35, 15), 0xFFFFFFu);
    // Doubled and moved to 50, the red half covers x from 50 to 69 and the blue half 70 to 89.
    EXPECT_EQ(rgb(s, 60, 60), 0xFF0000u);  // the fill's matrix doubles the bitmap
    // Row 85 lies in the doubled bitmap's last rows: 85 maps back to row 17 of 20.
    EXPECT_EQ(rgb(s, 80, 85), 0x0000FFu);
}

// draw() goes through the player's renderer: a clip's drawn square lands in the bitmap
// where the matrix puts it, and the bitmap, attached to another clip, shows it.
TEST(BitmapData, DrawRendersAClipIntoTheBitmap) {
    // The source clip stands at x = 500, outside the picture rendered below, so green on the
    // screen can only come from the bitmap. draw() does not apply the clip's own position: the
    // 10x10 square lands by the matrix alone, doubled and moved by 20, on pixels 20 to 39.
    auto movie = movieOf([](swfwriter::Movie& w) {
        w.doAction(swfwriter::compileScript(
            std::string(kPrelude) +
            "var src = createEmptyMovieClip('src', 1); src._x = 500;"
            "src.beginFill(0x00FF00); src.moveTo(0, 0); src.lineTo(10, 0); src.lineTo(10, 10); src.lineTo(0, 10);"
            "src.endFill(); var b = new B(40, 40, false, 0xFFFF00);"
            "b.draw(src, new flash.geom.Matrix(2, 0, 0, 2, 20, 20));"
            "trace(b.getPixel(25, 25) + ' ' + b.getPixel(10, 10));"
            "var shown = createEmptyMovieClip('shown', 2); shown.attachBitmap(b, 1);"));
        w.showFrame();
        w.end();
    });
    auto s = render(movie, 100, 100);
    // The clip that shows the bitmap stands at (0, 0), so screen and bitmap coordinates are the
    // same here.
    EXPECT_EQ(rgb(s, 30, 30), 0x00FF00u);
    // Outside the drawn square the bitmap keeps the yellow it was created with.
    EXPECT_EQ(rgb(s, 10, 10), 0xFFFF00u);
    // A trace run draws as the player does.
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, std::vector<std::string>{"65280 16776960"});
}

// draw() with a bitmap for source, a blend mode, a clip rectangle and a colour transform:
// a 10x10 bitmap of 0x804020 over a 20x20 one of 0x406080.
TEST(BitmapData, DrawsBitmapsWithBlendModesAndClipRectangles) {
    // The three points tell the placements apart: (2, 2) is under the source as it stands, (15,
    // 15) only when it is moved by 10, (12, 2) only when it is stretched. Add gives 80+40, 40+60,
    // 20+80 = c0a0a0 in hex; multiply divides by 255, so red is 128 · 64 / 255 = 32, or 20 in hex.
    // The number 3 selects multiply just as the name does. The clip rectangle is in the target's
    // coordinates: the doubled source would cover everything, but only columns 10 to 19 of the top
    // ten rows change.
    const struct {
        const char* draw;
        const char* read;  // getPixel at (2, 2), (15, 15), (12, 2)
    } cases[] = {
        {"b.draw(s);", "804020 406080 406080"},
        {"b.draw(s, new Matrix(1, 0, 0, 1, 10, 10));", "406080 804020 406080"},
        {"b.draw(s, new Matrix(2, 0, 0, 1, 0, 0));", "804020 406080 804020"},
        {"b.draw(s, null, null, 'add');", "c0a0a0 406080 406080"},
        {"b.draw(s, null, null, 'multiply');", "201810 406080 406080"},
        {"b.draw(s, null, null, 'difference');", "402060 406080 406080"},
        {"b.draw(s, null, null, 3);", "201810 406080 406080"},
        {"b.draw(s, new Matrix(2, 0, 0, 2, 0, 0), null, null, new Rectangle(10, 0, 10, 10));", "406080 406080 804020"},
        {"b.draw(s, null, new ColorTransform(0, 1, 1, 1, 255, 0, 0, 0));", "ff4020 406080 406080"},
        {"b.draw(b, new Matrix(1, 0, 0, 1, 10, 10)); b.draw(s);", "804020 406080 406080"},
    };
    for (const auto& c : cases) {
        // Names the drawing call in a failure, which otherwise would show only two strings of
        // colours.
        SCOPED_TRACE(c.draw);
        // The drawing statements are placed between the set-up and the trace without any
        // separator, so each case has to end with its own semicolon.
        EXPECT_EQ(
            fixtures::traceScript(std::string(kPrelude) +
                                  "var Matrix = flash.geom.Matrix, Rectangle = flash.geom.Rectangle;"
                                  "var ColorTransform = flash.geom.ColorTransform;"
                                  "var s = new B(10, 10, false, 0x804020); var b = new B(20, 20, false, 0x406080);" +
                                  c.draw +
                                  "trace(b.getPixel(2, 2).toString(16) + ' ' + b.getPixel(15, 15).toString(16) +"
                                  "' ' + b.getPixel(12, 2).toString(16));"),
            std::vector<std::string>{c.read});
    }
}

// applyFilter: the filter applied to the source rectangle and written at the destination
// point with what it spreads around it.
TEST(BitmapData, AppliesFilters) {
    // The matrix has one row of five factors for each result channel, so red taken from blue and
    // blue from red turn 0x804020 into 0x204080. The 5x5 result covers pixels 10 to 14: (12, 12)
    // changes and (16, 16) does not. In the blur case (11, 5) lies outside the ten columns of the
    // source and changes only through the spread. applyFilter returns 0 on success, -1 for
    // something that is no filter or for missing arguments, and -2 when the work is too much.
    const struct {
        const char* script;
        const char* read;
    } cases[] = {
        // A colour matrix that swaps red and blue, on a rectangle of the source.
        {"var m = [0,0,1,0,0, 0,1,0,0,0, 1,0,0,0,0, 0,0,0,1,0];"
         "trace(b.applyFilter(s, new Rectangle(0, 0, 5, 5), new Point(10, 10), new ColorMatrixFilter(m)));"
         "trace(b.getPixel(12, 12).toString(16) + ' ' + b.getPixel(16, 16).toString(16));",
         "0|204080 406080"},
        // A blur spreads past the rectangle: the rectangle it changes is the source's grown.
        {"var f = new BlurFilter(4, 4, 1); var r = b.generateFilterRect(new Rectangle(0, 0, 10, 10), f);"
         "trace(r.x < 0 && r.width > 10); b.applyFilter(s, s.rectangle, new Point(0, 0), f);"
         "trace(b.getPixel(11, 5) != 0x406080);",
         "true|true"},
        {"trace(b.applyFilter(s, s.rectangle, new Point(0, 0), {}) + ' ' + b.applyFilter(s));", "-1 -1"},
        // Past the work a frame allows nothing changes.
        {"var big = new B(2880, 2880, true, 0); trace(big.applyFilter(big, big.rectangle, new Point(0, 0),"
         "new BlurFilter(255, 255, 15)));",
         "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Scripts here trace one or two lines. Joining them with "|" lets one string stand for the
        // whole output, so a missing or extra line fails the comparison too.
        std::string traced;
        for (const std::string& line :
             fixtures::traceScript(std::string(kPrelude) +
                                   "var Rectangle = flash.geom.Rectangle, Point = flash.geom.Point;"
                                   "var ColorMatrixFilter = flash.filters.ColorMatrixFilter;"
                                   "var BlurFilter = flash.filters.BlurFilter;"
                                   "var s = new B(10, 10, false, 0x804020); var b = new B(20, 20, false, 0x406080);" +
                                   c.script))
            traced += (traced.empty() ? "" : "|") + line;
        EXPECT_EQ(traced, c.read);
    }
}

// Two bitmaps of 4000 · 4000 need 32 million pixels against 16777216 allowed. Version 10 is needed
// because version 8 would refuse the side of 4000 by itself.
TEST(BitmapData, TheBitmapsOfAStageShareItsPixelAllowance) {
    // 16 Mi pixels in all: a second bitmap of 16 million is refused until the first is
    // disposed.
    auto lines = traceScript(std::string(kPrelude) +
                                 "var a = new B(4000, 4000); trace(a.width + ' ' + new B(4000, 4000).width);"
                                 "a.dispose(); trace(new B(4000, 4000).width);",
                             10);
    // The final 4000 shows that dispose gives the pixels back at once, and that the refused bitmap
    // was not charged: had it been, the last one would not fit.
    EXPECT_EQ(lines, (std::vector<std::string>{"4000 -1", "4000"}));
}

}  // namespace
