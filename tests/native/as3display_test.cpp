// The ActionScript 3 display list on the player: objects made and changed through the
// library's own methods (as scripts call them) are drawn by the renderer, events take their
// phases and priorities, and the bounds on children, nesting and listeners hold.
#include "fixtures.h"

#include "swfplayer/avm2/display.h"
#include "swfplayer/avm2/runtime.h"
#include "swfplayer/base/limits.h"
#include "swfplayer/player.h"
#include "swfplayer/render/renderer.h"
#include "swfplayer/tracerun.h"
#include "swfwriter/abcwriter.h"

#include <gtest/gtest.h>

namespace {

using namespace swf::avm2;

// An ActionScript 3 movie of one empty frame on a 100x100 stage.
std::shared_ptr<const swf::Movie> emptyAs3Movie() {
    return fixtures::movieOf([](swfwriter::Movie& w) {
        // Bit 0x08 of the FileAttributes tag is what marks a SWF as ActionScript 3.
        w.fileAttributes(0x08);
        w.tag(72, {16, 0, 46, 0});
        w.showFrame();
    });
}

// The members are built from top to bottom and lean on each other: stage takes movie, runtime
// takes both, and vm refers into runtime, so their order has to stay. The trace callback holds
// this, so a Played must stay where it was made.
struct Played {
    std::shared_ptr<const swf::Movie> movie = emptyAs3Movie();
    std::vector<std::string> lines;
    swf::Stage stage{movie};
    Runtime runtime{movie, stage, [this](const std::string& l) { lines.push_back(l); }};
    Vm& vm = runtime.vm();

    Value make(const char* cls) { return vm.construct(Value::object(vm.builtin(cls)), nullptr, 0); }
    Value call(Value o, const char* method, std::vector<Value> args) { return vm.callPublic(o, method, args); }
    Value root() { return Value::object(world(vm).root); }
    Value num(double d) { return Value::number(d); }
};

// Colours come back as 0xAARRGGBB, so opaque red is 0xFFFF0000. x and y must lie inside the
// surface.
uint32_t pixelAt(swf::Surface& s, int x, int y) { return s.row(y)[x]; }

// The square is 20 wide, so with x at 10 it covers 10 to 30 and with x at 60 it covers 60 to 80.
// The probes at 5, 15 and 65 tell the two places apart.
TEST(As3Display, ASpriteDrawnByGraphicsIsRenderedWhereItMoves) {
    Played p;
    ASSERT_NE(world(p.vm).root, nullptr);
    Value sprite = p.make("flash.display.Sprite");
    Value g = p.vm.getPublic(sprite, "graphics");
    p.call(g, "beginFill", {p.num(0xFF0000)});
    p.call(g, "drawRect", {p.num(0), p.num(0), p.num(20), p.num(20)});
    p.call(g, "endFill", {});
    p.call(p.root(), "addChild", {sprite});
    p.vm.setPublic(sprite, "x", p.num(10));
    p.runtime.advance();
    swf::Renderer renderer;
    swf::Surface frame(100, 100);
    renderer.render(p.stage, frame, swf::Quality::kHigh);
    EXPECT_EQ(pixelAt(frame, 15, 5), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(frame, 5, 5), 0xFFFFFFFFu);
    p.vm.setPublic(sprite, "x", p.num(60));
    p.runtime.advance();
    // The same surface is drawn again, so white at (15, 5) shows that the renderer clears what the
    // sprite left behind.
    renderer.render(p.stage, frame, swf::Quality::kHigh);
    EXPECT_EQ(pixelAt(frame, 15, 5), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(frame, 65, 5), 0xFFFF0000u);
    EXPECT_EQ(p.vm.toNumber(p.vm.getPublic(sprite, "width")), 20);
}

// drawPath's commands and drawTriangles' index list fill what they outline; a path whose
// data runs out and an index past the vertices are taken without harm.
TEST(As3Display, PathsAndTrianglesFillWhatTheyOutline) {
    Played p;
    // Makes an Array, not a Vector, by filling items directly; length is a field of its own, so it
    // is set to match.
    auto vector = [&](std::vector<double> items) {
        ArrayObject* a = p.vm.newArray();
        for (double d : items) a->items.push_back(p.num(d));
        a->length = static_cast<uint32_t>(a->items.size());
        return Value::object(a);
    };
    Value shape = p.make("flash.display.Shape");
    Value g = p.vm.getPublic(shape, "graphics");
    // The path's five commands, a moveTo and four lineTo, would take ten numbers and get nine.
    // Four points are complete, and the edge from (0, 40) back to (0, 0) is left to the fill.
    p.call(g, "beginFill", {p.num(0x00FF00)});
    // A square at (0, 0) to (40, 40); the last lineTo lacks its y.
    p.call(g, "drawPath", {vector({1, 2, 2, 2, 2}), vector({0, 0, 40, 0, 40, 40, 0, 40, 0})});
    p.call(g, "endFill", {});
    // The vertices are numbered 0 to 3, so the 9 in the third triple points past them. That triple
    // must not spoil the two valid ones.
    p.call(g, "beginFill", {p.num(0x0000FF)});
    // Two triangles making the square (60, 60) to (100, 100), and one with a missing vertex.
    p.call(g, "drawTriangles", {vector({60, 60, 100, 60, 100, 100, 60, 100}), vector({0, 1, 2, 0, 2, 3, 0, 1, 9})});
    p.call(g, "endFill", {});
    p.call(p.root(), "addChild", {shape});
    p.runtime.advance();
    swf::Renderer renderer;
    swf::Surface frame(100, 100);
    renderer.render(p.stage, frame, swf::Quality::kHigh);
    EXPECT_EQ(pixelAt(frame, 10, 30), 0xFF00FF00u);  // the path closed by its fill
    // (70, 90) lies in triangle 0, 2, 3 and (90, 70) in triangle 0, 1, 2, so both halves of the
    // square are probed.
    EXPECT_EQ(pixelAt(frame, 70, 90), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(frame, 90, 70), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(frame, 50, 50), 0xFFFFFFFFu);
}

// A native listener that records which object heard the event and in which phase.
std::vector<std::string>* heard = nullptr;
// currentTarget is the object whose listener is running, not the one the event was sent to. The
// phases are 1 for capture, 2 for the target and 3 for bubbling. A native function carries no
// state here, so heard must point to a log before an event is dispatched.
Value record(Vm& vm, Value, Value* a, int) {
    Value target = vm.getPublic(a[0], "currentTarget");
    heard->push_back(vm.toUtf8(vm.getPublic(target, "name")) + ":" +
                     std::to_string(vm.toInt32(vm.getPublic(a[0], "eventPhase"))));
    return Value();
}
// Logs an extra "first" ahead of the usual entry, so the log tells this listener from record on
// the same object.
Value recordFirst(Vm& vm, Value self, Value* a, int argc) {
    heard->push_back("first");
    return record(vm, self, a, argc);
}
Value stopHere(Vm& vm, Value self, Value* a, int argc) {
    record(vm, self, a, argc);
    vm.callPublic(a[0], "stopPropagation", {});
    return Value();
}

// The event is sent to inner, a child of outer. outer hears it on the way down and on the way up,
// inner in between, and the order of the log is the whole result.
TEST(As3Display, EventsGoThroughCaptureTargetAndBubbleByPriority) {
    Played p;
    std::vector<std::string> log;
    heard = &log;
    Value outer = p.make("flash.display.Sprite"), inner = p.make("flash.display.Sprite");
    p.vm.setPublic(outer, "name", Value::string(p.vm.intern("outer")));
    p.vm.setPublic(inner, "name", Value::string(p.vm.intern("inner")));
    p.call(outer, "addChild", {inner});
    Value type = Value::string(p.vm.intern("ping"));
    Value fn = Value::object(p.vm.newNative("record", record));
    Value first = Value::object(p.vm.newNative("recordFirst", recordFirst));
    // The third argument asks for the capture phase. The same function is added again without it,
    // and the two registrations count separately: one logs outer:1, the other outer:3.
    p.call(outer, "addEventListener", {type, fn, Value::boolean(true)});
    p.call(outer, "addEventListener", {type, fn});
    p.call(inner, "addEventListener", {type, fn});
    // Priority 5 beats the default 0, so this listener runs before the one added to inner ahead of
    // it.
    p.call(inner, "addEventListener", {type, first, Value::boolean(false), Value::integer(5)});
    // The second constructor argument makes the event bubble; without it outer:3 would be missing.
    // The temporary vector lives until construct returns, so its data pointer holds that long.
    Value event = p.vm.construct(Value::object(p.vm.builtin("flash.events.Event")),
                                 std::vector<Value>{type, Value::boolean(true)}.data(), 2);
    p.call(inner, "dispatchEvent", {event});
    EXPECT_EQ(log, (std::vector<std::string>{"outer:1", "first", "inner:2", "inner:2", "outer:3"}));

    log.clear();
    Value stop = Value::object(p.vm.newNative("stopHere", stopHere));
    // Priority 9 puts this listener ahead of outer's other capture listener. stopPropagation still
    // lets the remaining listeners of the same object run, hence two entries of outer:1, but inner
    // is not reached.
    p.call(outer, "addEventListener", {type, stop, Value::boolean(true), Value::integer(9)});
    Value again = p.vm.construct(Value::object(p.vm.builtin("flash.events.Event")),
                                 std::vector<Value>{type, Value::boolean(true)}.data(), 2);
    p.call(inner, "dispatchEvent", {again});
    EXPECT_EQ(log, (std::vector<std::string>{"outer:1", "outer:1"}));
    // log is local to the test, so the pointer must not outlive it.
    heard = nullptr;
}

// Runs f and gives the error it threw as its text, or "" if none.
std::string errorOf(Vm& vm, const std::function<void()>& f) {
    try {
        f();
    } catch (ScriptThrow& t) {
        // Script errors become text here; a C++ exception of another type passes through and fails
        // the test.
        return vm.toUtf8(t.value);
    }
    return "";
}

TEST(As3Display, ChildIndexesAndTreesAreChecked) {
    Played p;
    Value a = p.make("flash.display.Sprite"), b = p.make("flash.display.Sprite");
    p.call(a, "addChild", {b});
    // The error is the start of the expected text. Sprite a holds one child, so 1 is the first bad
    // index, and 2^32, which would become the valid index 0 if cut to 32 bits, must be refused as
    // well.
    struct Case {
        const char* what;
        std::function<void()> f;
        const char* error;
    } cases[] = {
        {"an index past the end", [&] { p.call(a, "getChildAt", {p.num(1)}); }, "RangeError: Error #2006"},
        {"an index of 2^32", [&] { p.call(a, "getChildAt", {p.num(4294967296.0)}); }, "RangeError: Error #2006"},
        {"a negative index",
         [&] {
             p.call(a, "addChildAt", {p.make("flash.display.Shape"), p.num(-1)});
         },
         "RangeError: Error #2006"},
        {"an object into itself", [&] { p.call(a, "addChild", {a}); }, "ArgumentError: Error #2024"},
        {"a parent into its child", [&] { p.call(b, "addChild", {a}); }, "ArgumentError: Error #2150"},
        {"null", [&] { p.call(a, "addChild", {Value::null()}); }, "TypeError: Error #2007"},
        {"a stranger removed", [&] { p.call(a, "removeChild", {p.make("flash.display.Shape")}); },
         "ArgumentError: Error #2025"},
    };
    for (const Case& c : cases) {
        std::string e = errorOf(p.vm, c.f);
        EXPECT_EQ(e.substr(0, std::string(c.error).size()), c.error) << c.what << ": " << e;
    }
    // The cases share one tree, so the count also shows that no refused call added or removed a
    // child.
    EXPECT_EQ(p.vm.toInt32(p.vm.getPublic(a, "numChildren")), 1);
}

// Every sprite draws the same circle at the same place, so the centre is blue if at least one
// level is drawn. The test does not pin the exact level at which drawing ends.
TEST(As3Display, ATreeDeeperThanTheNestingLimitIsKeptAndDrawnToTheLimit) {
    Played p;
    Value parent = p.root();
    for (int i = 0; i < 4 * swf::kMaxNesting; ++i) {
        Value child = p.make("flash.display.Sprite");
        Value g = p.vm.getPublic(child, "graphics");
        p.call(g, "beginFill", {p.num(0x0000FF)});
        p.call(g, "drawCircle", {p.num(50), p.num(50), p.num(10)});
        p.call(parent, "addChild", {child});
        parent = child;
    }
    p.runtime.advance();
    swf::Renderer renderer;
    swf::Surface frame(100, 100);
    renderer.render(p.stage, frame, swf::Quality::kHigh);
    EXPECT_EQ(pixelAt(frame, 50, 50), 0xFF0000FFu);
    // parent is now the innermost sprite, so contains has to see the whole chain, beyond the
    // nesting limit.
    EXPECT_TRUE(p.vm.toBoolean(p.call(p.root(), "contains", {parent})));
}

TEST(As3Display, ListenersOfOneObjectStopAtTheLimit) {
    Played p;
    Value s = p.make("flash.display.Sprite");
    Value type = Value::string(p.vm.intern("enterFrame"));
    std::string e;
    // The loop goes one past the limit: the first kMaxScriptListeners calls must succeed and the
    // next one must fail.
    for (size_t i = 0; i <= swf::kMaxScriptListeners && e.empty(); ++i) {
        // ActionScript does not add the same function twice for one type and phase, so each turn
        // makes a new one. They are never called: no frame is advanced, and record would need
        // heard to be set.
        Value fn = Value::object(p.vm.newNative("l", record));
        e = errorOf(p.vm, [&] { p.call(s, "addEventListener", {type, fn}); });
        if (i < swf::kMaxScriptListeners) ASSERT_EQ(e, "") << i;
    }
    EXPECT_EQ(e.rfind("Error: Error #1000", 0), 0u) << e;
}

// class Main extends MovieClip { function Main() { super(); trace("made"); addEventListener("enterFrame",
// function (e) { trace(e.type); }); } }, the document class of a movie of one frame.
std::shared_ptr<const swf::Movie> documentClassMovie() {
    using swfwriter::AbcWriter;
    AbcWriter abc;
    // Writes an opcode and its operands, each as a u30. It does not suit opcodes with operands of
    // another form, such as the raw byte of pushbyte.
    auto op = [](AbcWriter::Bytes& c, uint8_t code, std::initializer_list<uint32_t> args) {
        c.push_back(code);
        for (uint32_t a : args) AbcWriter::u30(c, a);
    };
    const uint32_t trace = abc.qname("trace"), type = abc.qname("type");
    AbcWriter::Bytes listener;
    op(listener, 0x5D, {trace});     // findpropstrict trace
    op(listener, 0xD1, {});          // getlocal1
    op(listener, 0x66, {type});      // getproperty type
    op(listener, 0x4F, {trace, 1});  // callpropvoid trace 1
    op(listener, 0x47, {});
    // The listener takes one parameter, the event that getlocal1 reads. This heard is a method
    // index and hides the log pointer of the same name.
    const uint32_t heard = abc.method(1, listener);
    AbcWriter::Bytes init;
    // getlocal0 and pushscope put this on the scope stack; the next getlocal0 is the object that
    // constructsuper takes.
    op(init, 0xD0, {});
    op(init, 0x30, {});
    op(init, 0xD0, {});
    op(init, 0x49, {0});  // constructsuper 0
    AbcWriter::Bytes said = abc.traceCall("made");
    init.insert(init.end(), said.begin(), said.end());
    // The receiver goes on the stack first, then the event name and the new function, in the order
    // callpropvoid expects its two arguments.
    op(init, 0xD0, {});
    op(init, 0x2C, {abc.string("enterFrame")});
    op(init, 0x40, {heard});
    op(init, 0x4F, {abc.qname("addEventListener"), 2});
    op(init, 0x47, {});
    const uint32_t main = abc.qname("Main"), clip = abc.qname("MovieClip", "flash.display");
    const uint32_t cls = abc.defineClass(main, clip, abc.method(0, init), abc.method(0, {0x47}));
    AbcWriter::Bytes script;
    // The script sets up its scope, pushes the global object and then the base class. newclass
    // swaps the base class for the new class, and initproperty stores that as Main on the global
    // object.
    op(script, 0xD0, {});
    op(script, 0x30, {});
    op(script, 0x65, {0});
    op(script, 0x60, {clip});
    op(script, 0x58, {cls});
    op(script, 0x68, {main});
    op(script, 0x47, {});
    abc.script(abc.method(0, script), cls);
    return fixtures::movieOf([&](swfwriter::Movie& w) {
        w.fileAttributes(0x08);
        // The body of tag 82 opens with a 32-bit flags word and a null-terminated name, which
        // these five bytes fill; the ABC follows.
        swfwriter::Bytes tag{0, 0, 0, 0, 0};
        swfwriter::Bytes body = abc.bytes();
        tag.insert(tag.end(), body.begin(), body.end());
        w.tag(82, tag);
        // A SymbolClass tag with one entry: character 0, which stands for the main timeline, is
        // tied to Main. This makes Main the document class.
        w.tag(76, {1, 0, 0, 0, 'M', 'a', 'i', 'n', 0});
        w.showFrame();
    });
}

// The first of the three frames constructs the class and the other two bring an enterFrame each,
// though the movie has one frame and nowhere to move on to.
TEST(As3Display, TheDocumentClassIsConstructedAndHearsEveryLaterFrame) {
    auto movie = documentClassMovie();
    ASSERT_TRUE(movie);
    swf::TraceRun run = swf::traceMovie(movie, 3);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"made", "enterFrame", "enterFrame"}));
    EXPECT_EQ(run.scriptsStopped, "");
}

TEST(As3Display, ThePlayerRunsAnActionScript3MovieFrameByFrame) {
    swf::Player player(emptyAs3Movie());
    EXPECT_EQ(player.currentFrame(), 1u);
    player.advance();
    swf::Surface frame(100, 100);
    player.render(frame, swf::Quality::kHigh);
    EXPECT_EQ(pixelAt(frame, 50, 50), 0xFFFFFFFFu);
}

}  // namespace
