// Text fields seen from scripts: the variable a field is bound to (in each path form), the
// TextField properties and format methods, and fields made by createTextField.
#include "fixtures.h"

#include "swfplayer/tracerun.h"
#include "swfwriter/textwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fixtures::movieOf;
using swfwriter::Actions;
using swfwriter::Bytes;

namespace {

// A small stack-machine script: pushes and single-byte operations.
class Script {
public:
    // A push record (0x96) holds the type byte 0, the characters and a closing NUL, so "ab"
    // becomes 00 61 62 00. The NUL ends the string for the reader, so s must not contain one.
    Script& str(const std::string& s) {
        std::string payload = std::string(1, '\0') + s + '\0';
        actions_.record(0x96, Bytes(payload.begin(), payload.end()));
        return *this;
    }
    // Type byte 7 marks a 32-bit integer, stored low byte first: num(5) has the payload 07 05 00
    // 00 00.
    Script& num(int32_t n) {
        actions_.record(0x96, Bytes{7, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
        return *this;
    }
    // Takes only codes below 0x80. From 0x80 up an action record also carries a length and a
    // payload, as the pushes above do.
    Script& op(uint8_t code) {
        actions_.record(code);
        return *this;
    }
    // name = value, with value pushed by `push`.
    Script& set(const std::string& name, const std::function<void(Script&)>& push) {
        // SetVariable pops the value and then the name, so the name goes on the stack first. The
        // callback must leave exactly one value above it.
        str(name);
        push(*this);
        return op(kSetVariable);
    }
    // trace(a.b.c...) for a dotted name.
    Script& traceOf(const std::string& path) {
        // The first part is looked up as a variable and each later part as a member of the result.
        // A name without a dot gives npos here, so substr takes it whole and the loop is skipped.
        size_t dot = path.find('.');
        str(path.substr(0, dot)).op(kGetVariable);
        while (dot != std::string::npos) {
            size_t next = path.find('.', dot + 1);
            // For "a.b.c" the first pass has dot 1 and next 3, which cuts 3 - 1 - 1 = 1 character,
            // "b". The last part has no next dot and passes npos, meaning the rest of the string.
            str(path.substr(dot + 1, next == std::string::npos ? next : next - dot - 1)).op(kGetMember);
            dot = next;
        }
        return op(kTrace);
    }
    const Actions& actions() const { return actions_; }

    static constexpr uint8_t kTrace = 0x26, kGetVariable = 0x1C, kSetVariable = 0x1D, kGetMember = 0x4E,
                             kSetMember = 0x4F, kNewObject = 0x40, kCallMethod = 0x52;

private:
    Actions actions_;
};

// Frame 1 places a field (id 1, instance "tf", bound to `variable`, text "init") beside an
// empty sprite "clip", then runs `setup`; frame 2 runs `check`.
std::vector<std::string> runField(const std::string& variable, const Script& setup, const Script& check,
                                  uint16_t flags = 0) {
    auto movie = movieOf(
        [&](swfwriter::Movie& w) {
            swfwriter::EditText f;
            f.bounds = swfwriter::Rect{0, 2000, 0, 400};
            f.flags = flags;
            f.variable = variable;
            f.text = "init";
            w.tag(swf::kTagDefineEditText, swfwriter::defineEditText(1, f));
            swfwriter::TagStream sprite;
            sprite.showFrame();
            sprite.end();
            w.defineSprite(2, sprite);
            // The arguments are depth, then character id: the sprite (id 2) goes to depth 1 and
            // the field (id 1) to depth 2. Both need instance names, because the scripts reach
            // them as "clip" and "tf".
            swfwriter::Place clip = fixtures::placeNew(1, 2);
            clip.name = "clip";
            w.placeObject2(clip);
            swfwriter::Place field = fixtures::placeNew(2, 1);
            field.name = "tf";
            w.placeObject2(field);
            w.doAction(setup.actions());
            w.showFrame();
            // The check sits in its own frame, so it sees the field and its variable after the
            // frame that ran the setup is complete.
            w.doAction(check.actions());
            // Holds the playhead on frame 2; looping back would run the setup again.
            w.doAction(Actions().stop());
            w.showFrame();
            w.end();
        },
        8);
    EXPECT_TRUE(movie);
    // EXPECT_TRUE records a failure but does not leave the function. The empty list avoids tracing
    // a null movie and also fails the callers' comparisons, which all expect at least one line.
    if (!movie) return {};
    return swf::traceMovie(movie, 2).lines;
}

TEST(TextFieldVariables, AFieldShowsItsVariableInEveryPathForm) {
    // The _root.a.b case builds its object first: 0 is the argument count and "Object" the class
    // for NewObject, then SetMember stores the number 5, which the field shows as the string "5".
    // In "/clip:v" the slash path names the clip and the colon separates the variable, so its
    // setup can write the same variable as clip.v.
    const struct {
        const char* variable;
        Script setup;
        const char* shown;
    } cases[] = {
        // A variable that does not exist yet takes the field's text.
        {"v", Script(), "init"},
        {"v", Script().set("v", [](Script& s) { s.str("scripted"); }), "scripted"},
        {"_root.a.b",
         Script()
             .set("a", [](Script& s) { s.num(0).str("Object").op(Script::kNewObject); })
             .str("a")
             .op(Script::kGetVariable)
             .str("b")
             .num(5)
             .op(Script::kSetMember),
         "5"},
        {"/clip:v", Script().set("clip.v", [](Script& s) { s.str("in clip"); }), "in clip"},
        {"clip.v", Script().set("clip.v", [](Script& s) { s.str("dotted"); }), "dotted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        auto lines = runField(c.variable, c.setup, Script().traceOf("tf.text"));
        EXPECT_EQ(lines, std::vector<std::string>{c.shown});
    }
}

TEST(TextFieldVariables, SettingTheTextSetsTheVariable) {
    Script setText;
    // SetMember pops the value, the member name and the object, so they are pushed in the opposite
    // order.
    setText.str("tf").op(Script::kGetVariable).str("text").str("typed").op(Script::kSetMember);
    // Reads both sides of the binding: v, which no script assigns directly, and the text itself.
    auto lines = runField("v", setText, Script().traceOf("v").traceOf("tf.text"));
    EXPECT_EQ(lines, (std::vector<std::string>{"typed", "typed"}));
}

// tf.setTextFormat(begin, end, fmt) with fmt = new TextFormat() and fmt.bold = true.
Script boldRange(int begin, int end) {
    Script s;
    s.set("fmt", [](Script& p) { p.num(0).str("TextFormat").op(Script::kNewObject); });
    // Script can push only strings and integers, so the boolean comes from applying Not (0x12)
    // twice: 1 becomes false, then true.
    s.str("fmt").op(Script::kGetVariable).str("bold").num(1).op(0x12).op(0x12).op(Script::kSetMember);
    // Arguments are pushed last to first, so that begin ends up on top, followed by their count,
    // 3. The object and the method name come after the count.
    s.str("fmt").op(Script::kGetVariable).num(end).num(begin).num(3);
    // Pop (0x17) discards the call's return value, which would otherwise stay on the stack.
    return s.str("tf").op(Script::kGetVariable).str("setTextFormat").op(Script::kCallMethod).op(0x17);
}

// trace(tf.getTextFormat(begin, end).bold)
Script traceBold(int begin, int end) {
    Script s;
    // Same order as in boldRange, but with two arguments and no Pop, since the returned format is
    // the object that "bold" is read from.
    s.num(end).num(begin).num(2).str("tf").op(Script::kGetVariable).str("getTextFormat");
    return s.op(Script::kCallMethod).str("bold").op(Script::kGetMember).op(Script::kTrace);
}

TEST(TextFieldFormats, SetTextFormatChangesItsRangeAndGetTextFormatReportsMixedValuesAsNull) {
    // The ranges are half open. With "init", bolding 1 to 3 covers "ni", so 0 to 1 sees only the
    // plain "i", 1 to 3 only bold text, and 0 to 4 a mixture. Each runField call builds a new
    // movie, so no formatting carries over.
    Script check = traceBold(0, 1);
    Script inside = traceBold(1, 3), across = traceBold(0, 4);
    auto lines = runField("", boldRange(1, 3), check);
    EXPECT_EQ(lines, std::vector<std::string>{"false"});
    EXPECT_EQ(runField("", boldRange(1, 3), inside), std::vector<std::string>{"true"});
    EXPECT_EQ(runField("", boldRange(1, 3), across), std::vector<std::string>{"null"});
    // HTML fields write the runs back as tags.
    auto html = runField("", boldRange(1, 3), Script().traceOf("tf.htmlText"), swfwriter::kHtml);
    const std::string font =
        "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
        "KERNING=\"0\">";
    // The bold range splits "init" into three runs, "i", "ni" and "t". Each one repeats the whole
    // FONT tag, even where nothing in it differs from its neighbour, and B is nested inside FONT.
    EXPECT_EQ(html, std::vector<std::string>{"<P ALIGN=\"LEFT\">" + font + "i</FONT>" + font + "<B>ni</B></FONT>" +
                                             font + "t</FONT></P>"});
}

TEST(TextFieldObjects, CreateTextFieldMakesAFieldWithItsBackgroundAtItsPlace) {
    // createTextField("made", 5, 10, 20, 30, 40); made.background = true;
    // made.backgroundColor = 0xFF0000; made.border = true; trace(made._x); trace(made._width)
    Script s;
    // Pushed from the last argument to the first: height 40, width 30, y 20, x 10, depth 5 and the
    // name, then the count 6 and the object to call.
    s.num(40).num(30).num(20).num(10).num(5).str("made").num(6).str("_root").op(Script::kGetVariable);
    s.str("createTextField").op(Script::kCallMethod).op(0x17);
    s.str("made").op(Script::kGetVariable).str("background").num(1).op(0x12).op(0x12).op(Script::kSetMember);
    s.str("made").op(Script::kGetVariable).str("backgroundColor").num(0xFF0000).op(Script::kSetMember);
    s.traceOf("made._x").traceOf("made._width");
    auto movie = movieOf(
        [&](swfwriter::Movie& w) {
            w.doAction(s.actions());
            w.showFrame();
            w.end();
        },
        8);
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, (std::vector<std::string>{"10", "30"}));
    // No tag places the field, so this new player has to run the frame's script before there is
    // anything to draw. The field spans x 10 to 40 and y 20 to 60 in pixels, and the three points
    // below are chosen around that box.
    swf::Player p(movie);
    swf::Surface surface(100, 100);
    p.render(surface, swf::Quality::kLow);
    EXPECT_EQ(fixtures::rgb(surface, 25, 40), 0xFF0000u);  // inside the field
    EXPECT_EQ(fixtures::rgb(surface, 5, 40), 0xFFFFFFu);   // left of it
    EXPECT_EQ(fixtures::rgb(surface, 25, 65), 0xFFFFFFu);  // below it
}

}  // namespace
