// The flash.filters classes of scripts and the MovieClip properties filters and
// cacheAsBitmap: what a script's filter objects become in the display list, and what it
// reads back.
#include "fixtures.h"

#include "swfplayer/stage/stage.h"
#include "swfplayer/render/renderer.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace fixtures;
using namespace swfwriter;

namespace {

// Assembles small scripts as action bytecode, runs them in a one-clip movie and compares the
// filters that end up on the clip's display-list instance, the lines the script traced or the
// drawn pixels. Code builds the bytes, assignFilters wraps a value in the pushes of an assignment
// to mc.filters, and ScriptedClip puts the script into frame 1 and creates the stage. The tests
// look at the result without advancing the stage, so they rely on the script having run once
// ScriptedClip is constructed. The script machine works on a stack, which is why arguments and
// array elements are written last one first.
constexpr double kPi = 3.14159265358979323846;

// Stack code for the test scripts, written as the compiler writes it.
class Code {
public:
    Code& str(const std::string& s) {
        // The zero bytes are added as characters because a "\0" literal would count as an empty
        // string and add nothing. The trailing one ends the string, so s must not contain a zero
        // itself.
        const std::string item = std::string(1, '\0') + s + '\0';  // type 0: a string
        return push(Bytes(item.begin(), item.end()));
    }
    // Type 6 is a double. For 1.0, whose bits are 0x3FF0000000000000, the bytes after the type are
    // 00 00 F0 3F 00 00 00 00. Whole numbers take this form too, so counts and indices are pushed
    // as doubles.
    Code& num(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Bytes b{6};
        // Two little-endian halves, the high one first.
        for (int half : {1, 0})
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bits >> (32 * half + 8 * i)));
        return push(b);
    }
    // Type 5 is a boolean with one byte of value; null, type 2, has no bytes after its type.
    Code& boolean(bool v) { return push(Bytes{5, static_cast<uint8_t>(v)}); }
    Code& null() { return push(Bytes{2}); }
    // The value of a dotted path: a variable, then members.
    Code& path(const std::string& dotted) {
        // For "flash.filters.GlowFilter" this emits GetVariable for "flash", then GetMember for
        // "filters" and for "GlowFilter". A name without a dot leaves dot at npos, so the whole
        // string is the variable and the loop is skipped.
        size_t dot = dotted.find('.');
        str(dotted.substr(0, dot)).op(0x1C);  // GetVariable
        while (dot != std::string::npos) {
            size_t next = dotted.find('.', dot + 1);
            // On the last member next is npos and the length computed here is far too large;
            // substr cuts it at the end of the string, and the loop then stops.
            str(dotted.substr(dot + 1, next - dot - 1)).op(0x4E);  // GetMember
            dot = next;
        }
        return *this;
    }
    // Replaces the object on top of the stack with its member, so it must follow something that
    // leaves an object there. index does the same with a number as the name.
    Code& member(const std::string& name) { return str(name).op(0x4E); }
    Code& index(int i) { return num(i).op(0x4E); }
    // new flash.filters.CLS(args...), the arguments pushed by `args` last one first.
    Code& construct(const std::string& cls, int argc, const std::function<void(Code&)>& args) {
        // NewMethod takes the class name from the top, then the object holding it, the argument
        // count and the arguments, so they are pushed in the opposite order. Nothing checks argc
        // against what args pushes: too small a count would leave stray values on the stack.
        args(*this);
        num(argc).path("flash.filters").str(cls);
        return op(0x53);  // NewMethod
    }
    // [elements...], pushed by `elements` last one first.
    Code& array(int count, const std::function<void(Code&)>& elements) {
        // As with construct, count must equal the number of values that elements pushes.
        elements(*this);
        return num(count).op(0x42);  // InitArray
    }
    // Expects the variable's name below the value, so a script writes str("f"), then the value,
    // then setVar. setMember needs object, name and value in that order.
    Code& setVar() { return op(0x1D); }
    Code& setMember() { return op(0x4F); }
    Code& trace() { return op(0x26); }
    Code& op(uint8_t code) {
        actions_.record(code);
        return *this;
    }
    const Actions& actions() const { return actions_; }

private:
    Code& push(const Bytes& item) {
        // Each value gets a Push action (0x96) of its own, with the typed item as its body, so
        // items can be appended without patching the length of an earlier record.
        actions_.record(0x96, item);
        return *this;
    }
    Actions actions_;
};

// A stage with a 20×20 red square in the clip "mc" at (40, 40), running `script` in frame 1.
struct ScriptedClip {
    explicit ScriptedClip(const Code& script, uint8_t version = 8) {
        movie = movieOf(
            [&](Movie& w) {
                w.defineShape(1, rectShape(0, 0, 20, 20, {255, 0, 0, 255}));
                TagStream sprite;
                sprite.placeObject2(placeNew(1, 1));
                sprite.showFrame();
                sprite.end();
                w.defineSprite(2, sprite);
                // The offset is in twips, 20 to a pixel: 800 is 40 px, so the square covers 40 to
                // 60 both ways. The instance name set below is what the scripts' path("mc") finds.
                Place p = placeNew(1, 2, Matrix::translate(800, 800));
                p.name = "mc";
                w.placeObject2(p);
                w.doAction(script.actions());
                w.showFrame();
            },
            version);
        // The stage is created in the constructor's body, when lines, declared after it, already
        // exists to receive traces. The callback keeps this, so a ScriptedClip must stay where it
        // was built. If the movie fails to load, stage stays null, hence the ASSERT_TRUE in each
        // test before clip() or filters() is used.
        if (movie) stage = std::make_unique<swf::Stage>(movie, [this](const std::string& s) { lines.push_back(s); });
    }
    // 1 is the depth at which the constructor placed the clip.
    const swf::Instance& clip() const { return stage->root().displayList.at(1); }
    const swf::FilterList& filters() const {
        // Static, so that the reference returned for a clip without a filter list stays valid
        // after the call. Tests can therefore ask for size() or empty() without testing the
        // pointer.
        static const swf::FilterList none;
        return clip().filters ? *clip().filters : none;
    }

    std::shared_ptr<const swf::Movie> movie;
    std::unique_ptr<swf::Stage> stage;
    std::vector<std::string> lines;
};

// Pushes the clip and the member name, lets list push the value, then stores it. list must leave
// exactly one value on the stack, but it need not be an array: the tests also pass a variable and
// null.
Code& assignFilters(Code& c, const std::function<void(Code&)>& list) {
    c.path("mc").str("filters");
    list(c);
    return c.setMember();
}

TEST(FilterClasses, ConstructorsGiveTheDocumentedDefaults) {
    // Each class made without arguments and assigned alone: the filter it becomes.
    const struct {
        const char* cls;
        swf::FilterKind kind;
        double blur, strength, distance, angleDegrees;
        int passes;
        bool inner;
        uint32_t color0;  // 0xRRGGBBAA, or 0 for none
    } cases[] = {
        {"DropShadowFilter", swf::FilterKind::kDropShadow, 4, 1, 4, 45, 1, false, 0x000000FF},
        {"BlurFilter", swf::FilterKind::kBlur, 4, 1, 4, 45, 1, false, 0},
        {"GlowFilter", swf::FilterKind::kGlow, 6, 2, 0, 45, 1, false, 0xFF0000FF},
        {"BevelFilter", swf::FilterKind::kBevel, 4, 1, 4, 45, 1, true, 0xFFFFFFFF},
        {"GradientGlowFilter", swf::FilterKind::kGradientGlow, 4, 1, 4, 45, 1, true, 0},
        {"GradientBevelFilter", swf::FilterKind::kGradientBevel, 4, 1, 4, 45, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        Code code;
        assignFilters(code, [&](Code& l) { l.array(1, [&](Code& e) { e.construct(c.cls, 0, [](Code&) {}); }); });
        ScriptedClip s(code);
        ASSERT_TRUE(s.stage);
        ASSERT_EQ(s.filters().size(), 1u);
        const swf::Filter& f = s.filters()[0];
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_DOUBLE_EQ(f.blurX, c.blur);
        EXPECT_DOUBLE_EQ(f.blurY, c.blur);
        EXPECT_EQ(f.passes, c.passes);
        EXPECT_EQ(f.inner, c.inner);
        EXPECT_TRUE(f.compositeSource);
        EXPECT_FALSE(f.knockout);
        // Blur has no strength, angle or distance, and glow no distance, so the table's numbers in
        // those places are not compared.
        if (c.kind != swf::FilterKind::kBlur) {
            EXPECT_DOUBLE_EQ(f.strength, c.strength);
            // Scripts give angles in degrees, the display list holds radians: 45 becomes about
            // 0.785.
            EXPECT_NEAR(f.angle, c.angleDegrees * kPi / 180, 1e-9);
        }
        if (c.kind != swf::FilterKind::kBlur && c.kind != swf::FilterKind::kGlow) {
            EXPECT_DOUBLE_EQ(f.distance, c.distance);
        }
        if (c.color0) {
            ASSERT_FALSE(f.colors.empty());
            const swf::Rgba& k = f.colors[0];
            // The red channel is widened first because 255 << 24 does not fit a signed int; the
            // lower shifts do.
            EXPECT_EQ(uint32_t(k.r) << 24 | k.g << 16 | k.b << 8 | k.a, c.color0);
        }
    }
}

TEST(FilterClasses, ArgumentsAreReadInOrderAndClampedWhenAssigned) {
    // new DropShadowFilter(distance 10, angle 90, colour 0x336699, alpha 2 (→ 1), blurX 300
    // (→ 255), blurY 2, strength 3, quality 40 (→ 15), inner, knockout, hideObject).
    Code code;
    assignFilters(code, [&](Code& l) {
        l.array(1, [&](Code& e) {
            e.construct("DropShadowFilter", 11, [](Code& a) {
                // Reversed, the three booleans are hideObject, knockout and inner; the final
                // num(10) is the distance.
                a.boolean(true)
                    .boolean(true)
                    .boolean(true)
                    .num(40)
                    .num(3)
                    .num(2)
                    .num(300)
                    .num(2)
                    .num(0x336699)
                    .num(90)
                    .num(10);
            });
        });
    });
    ScriptedClip s(code);
    ASSERT_TRUE(s.stage);
    ASSERT_EQ(s.filters().size(), 1u);
    const swf::Filter& f = s.filters()[0];
    EXPECT_DOUBLE_EQ(f.distance, 10);
    EXPECT_NEAR(f.angle, kPi / 2, 1e-9);
    EXPECT_EQ(f.colors[0], (swf::Rgba{0x33, 0x66, 0x99, 255}));
    EXPECT_DOUBLE_EQ(f.blurX, 255);
    EXPECT_DOUBLE_EQ(f.blurY, 2);
    EXPECT_DOUBLE_EQ(f.strength, 3);
    EXPECT_EQ(f.passes, 15);
    EXPECT_TRUE(f.inner);
    EXPECT_TRUE(f.knockout);
    // hideObject is stored inverted: true in the script means that the source is not composited.
    EXPECT_FALSE(f.compositeSource);
}

TEST(FilterClasses, BevelTypesGradientStopsAndMatrices) {
    // A full bevel, a gradient glow of two stops ("outer"), a 3×1 convolution whose matrix
    // has one entry too few, and a colour matrix.
    Code code;
    assignFilters(code, [&](Code& l) {
        // The filters are pushed last one first too, so the colour matrix written first here
        // becomes filters()[3] and the bevel written last becomes filters()[0].
        l.array(4, [&](Code& e) {
            e.construct("ColorMatrixFilter", 1, [](Code& a) {
                a.array(20, [](Code& m) {
                    // Counting down puts element 0 on top, so entry i of the finished matrix is i.
                    for (int i = 19; i >= 0; --i) m.num(i);
                });
            });
            e.construct("ConvolutionFilter", 4,
                        [](Code& a) { a.num(2).array(2, [](Code& m) { m.num(-1).num(1); }).num(1).num(3); });
            e.construct("GradientGlowFilter", 10, [](Code& a) {
                a.str("outer")
                    .num(1)
                    .num(1)
                    .num(8)
                    .num(8)
                    .array(2, [](Code& r) { r.num(255).num(0); })
                    .array(2, [](Code& al) { al.num(1).num(0); })
                    .array(2, [](Code& co) { co.num(0x00FF00).num(0xFF0000); })
                    .num(0)
                    .num(0);
            });
            e.construct("BevelFilter", 11, [](Code& a) {
                a.str("full").num(1).num(1).num(2).num(2).num(0.5).num(0x0000FF).num(1).num(0xFF0000).num(45).num(3);
            });
        });
    });
    ScriptedClip s(code);
    ASSERT_TRUE(s.stage);
    ASSERT_EQ(s.filters().size(), 4u);
    const swf::Filter& bevel = s.filters()[0];
    EXPECT_EQ(bevel.kind, swf::FilterKind::kBevel);
    // The type string becomes two flags: "full" sets onTop and clears inner, while "outer",
    // checked on the glow below, clears both.
    EXPECT_TRUE(bevel.onTop);
    EXPECT_FALSE(bevel.inner);
    EXPECT_EQ(bevel.colors[0], (swf::Rgba{255, 0, 0, 255}));  // highlight
    // Alpha 0.5 is 127.5 of 255 and is expected to round up to 128.
    EXPECT_EQ(bevel.colors[1], (swf::Rgba{0, 0, 255, 128}));  // shadow
    const swf::Filter& glow = s.filters()[1];
    EXPECT_EQ(glow.kind, swf::FilterKind::kGradientGlow);
    EXPECT_FALSE(glow.inner);
    EXPECT_FALSE(glow.onTop);
    ASSERT_EQ(glow.colors.size(), 2u);
    EXPECT_EQ(glow.colors[0], (swf::Rgba{255, 0, 0, 0}));
    EXPECT_EQ(glow.colors[1], (swf::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(glow.ratios, (std::vector<uint8_t>{0, 255}));
    const swf::Filter& conv = s.filters()[2];
    EXPECT_EQ(conv.kind, swf::FilterKind::kConvolution);
    EXPECT_EQ(conv.matrixX, 3);
    EXPECT_EQ(conv.matrixY, 1);
    // The script gave 1 and -1 for a 3×1 matrix; the absent third entry is filled with 0.
    EXPECT_EQ(conv.matrix, (std::vector<float>{1, -1, 0}));
    EXPECT_DOUBLE_EQ(conv.divisor, 2);
    const swf::Filter& cm = s.filters()[3];
    EXPECT_EQ(cm.kind, swf::FilterKind::kColorMatrix);
    ASSERT_EQ(cm.matrix.size(), 20u);
    EXPECT_EQ(cm.matrix[0], 0);
    EXPECT_EQ(cm.matrix[19], 19);
}

TEST(FilterClasses, AssignmentCopiesAndReadingGivesCopies) {
    // f = new BlurFilter(8, 4, 2); mc.filters = [f, "not a filter"]; f.blurX = 30;
    // mc.filters[0].blurY = 50; trace(mc.filters[0].blurX); trace(mc.filters.length);
    // g = mc.filters; g[0].quality = 3; mc.filters = g;  (only now does quality change)
    Code code;
    code.str("f").construct("BlurFilter", 3, [](Code& a) { a.num(2).num(4).num(8); }).setVar();
    // The string is pushed first and is thus the second element. It is dropped on assignment,
    // which is why the length traced below is 1.
    assignFilters(code, [](Code& l) { l.array(2, [](Code& e) { e.str("not a filter").path("f"); }); });
    // Changes the script's own object after the assignment; the clip keeps the 8 it copied.
    code.path("f").str("blurX").num(30).setMember();
    // Writes to a copy that is thrown away at once, so blurY on the clip stays 4.
    code.path("mc.filters").index(0).str("blurY").num(50).setMember();
    code.path("mc.filters").index(0).member("blurX").trace();
    code.path("mc.filters").member("length").trace();
    code.str("g").path("mc.filters").setVar();
    code.path("g").index(0).str("quality").num(3).setMember();
    // Traced before g is assigned back, so it still gives 2; the 3 reaches the clip with the next
    // statement.
    code.path("mc.filters").index(0).member("quality").trace();
    assignFilters(code, [](Code& l) { l.path("g"); });
    ScriptedClip s(code);
    ASSERT_TRUE(s.stage);
    EXPECT_EQ(s.lines, (std::vector<std::string>{"8", "1", "2"}));
    ASSERT_EQ(s.filters().size(), 1u);
    EXPECT_DOUBLE_EQ(s.filters()[0].blurX, 8);
    EXPECT_DOUBLE_EQ(s.filters()[0].blurY, 4);
    EXPECT_EQ(s.filters()[0].passes, 3);
}

TEST(FilterClasses, CloneIsIndependentAndNonArraysClearTheList) {
    // f = new GlowFilter(); c = f.clone(); c.color = 255; trace(f.color); trace(c.color);
    // trace(c instanceof GlowFilter); mc.filters = [c]; mc.filters = null;
    Code code;
    code.str("f").construct("GlowFilter", 0, [](Code&) {}).setVar();
    // A method call with no arguments: the count 0, the object, the method's name, then CallMethod
    // (0x52).
    code.str("c").num(0).path("f").str("clone").op(0x52).setVar();
    code.path("c").str("color").num(255).setMember();
    code.path("f.color").trace();
    code.path("c.color").trace();
    code.path("c").path("flash.filters.GlowFilter").op(0x54).trace();  // InstanceOf
    assignFilters(code, [](Code& l) { l.array(1, [](Code& e) { e.path("c"); }); });
    code.path("mc.filters").member("length").trace();
    assignFilters(code, [](Code& l) { l.null(); });
    code.path("mc.filters").member("length").trace();
    ScriptedClip s(code);
    ASSERT_TRUE(s.stage);
    // 16711680 is 0xFF0000, the default glow colour, still in f after the clone's colour became
    // 255. The last two lines are the list's length before and after null is assigned.
    EXPECT_EQ(s.lines, (std::vector<std::string>{"16711680", "255", "true", "1", "0"}));
    EXPECT_TRUE(s.filters().empty());
}

TEST(FilterClasses, CacheAsBitmapReadsTrueWhileFiltersAreSet) {
    // trace(mc.cacheAsBitmap); mc.filters = [new BlurFilter()]; trace(mc.cacheAsBitmap);
    // mc.filters = []; trace(mc.cacheAsBitmap); mc.cacheAsBitmap = true;
    Code code;
    code.path("mc.cacheAsBitmap").trace();
    assignFilters(code, [](Code& l) { l.array(1, [](Code& e) { e.construct("BlurFilter", 0, [](Code&) {}); }); });
    code.path("mc.cacheAsBitmap").trace();
    assignFilters(code, [](Code& l) { l.array(0, [](Code&) {}); });
    // False again once the list is empty: the filters made it read true without setting the
    // property for good.
    code.path("mc.cacheAsBitmap").trace();
    // Set after the last trace, so the traces show the effect of the filters alone; the instance's
    // own flag is checked at the end.
    code.path("mc").str("cacheAsBitmap").boolean(true).setMember();
    ScriptedClip s(code);
    ASSERT_TRUE(s.stage);
    EXPECT_EQ(s.lines, (std::vector<std::string>{"false", "true", "false"}));
    EXPECT_TRUE(s.clip().cacheAsBitmap);
}

TEST(FilterClasses, OnlyMoviesOfVersion8AndLaterSeeThem) {
    // trace(typeof flash); mc.filters = [...]: in SWF 7 a plain property, no filter.
    Code code;
    code.path("flash").op(0x44).trace();  // TypeOf
    assignFilters(code, [](Code& l) { l.array(1, [](Code& e) { e.construct("BlurFilter", 0, [](Code&) {}); }); });
    // The same bytecode runs under both versions, so the version passed to the movie is the sole
    // difference. Under 7 the constructor's path starts from an undefined variable, and the script
    // must still run through without giving the clip a filter.
    for (uint8_t version : {7, 8}) {
        SCOPED_TRACE(int(version));
        ScriptedClip s(code, version);
        ASSERT_TRUE(s.stage);
        EXPECT_EQ(s.lines, std::vector<std::string>{version >= 8 ? "object" : "undefined"});
        EXPECT_EQ(s.filters().size(), version >= 8 ? 1u : 0u);
    }
}

TEST(FilterClasses, AScriptsFilterIsDrawn) {
    // mc.filters = [new GlowFilter(0x0000FF, 1, 8, 8, 4)]: the red square gets a blue glow.
    Code code;
    assignFilters(code, [](Code& l) {
        l.array(1, [](Code& e) {
            // Read backwards: colour, alpha 1, blur 8 by 8, strength 4. The high strength makes
            // the glow solid near the edge, so the test can ask for pure blue instead of a blend
            // with the white stage.
            e.construct("GlowFilter", 5, [](Code& a) { a.num(4).num(8).num(8).num(1).num(0x0000FF); });
        });
    });
    ScriptedClip s(code);
    ASSERT_TRUE(s.stage);
    swf::Surface frame(100, 100);
    swf::Renderer().render(*s.stage, frame, swf::Quality::kLow);
    EXPECT_EQ(rgb(frame, 50, 50), 0xFF0000u);  // the square (40…60)
    EXPECT_EQ(rgb(frame, 61, 50), 0x0000FFu);  // the glow just beyond its edge
    // 30 px from the square, well beyond the reach of an 8 px blur, so the background is
    // untouched.
    EXPECT_EQ(rgb(frame, 90, 50), 0xFFFFFFu);
}

}  // namespace
