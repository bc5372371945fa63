// The script interpreter's pure parts (number printing and parsing, the action decoder) and
// its bounds: a script that loops for ever or recurses too deeply is stopped, scripts are
// switched off, and the timeline plays on.
#include "fixtures.h"

#include "swfplayer/avm1/program.h"
#include "swfplayer/avm1/value.h"
#include "swfplayer/player.h"
#include "swfplayer/tracerun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using fixtures::movieOf;
using swfwriter::Actions;
using swfwriter::Bytes;
using swfwriter::PushValue;

namespace {

TEST(ScriptNumbers, PrintWithFifteenDigitsAndExponentsOutsideTheFixedRange) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {0.1 + 0.2, "0.3"},
        {-1.0 / 3, "-0.333333333333333"},
        {100000.12345678912, "100000.123456789"},
        {123456789012345, "123456789012345"},
        {1e15, "1e+15"},
        {9007199254740992.0, "9.00719925474099e+15"},
        {0.00001, "0.00001"},
        {0.0000015, "1.5e-6"},
        {1.79769313486231e308, "1.79769313486231e+308"},
        {NAN, "NaN"},
        {-INFINITY, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(swf::avm1::formatNumber(c.value), c.text) << c.text;
}

TEST(ScriptNumbers, StringsParseByTheRulesOfTheMoviesVersion) {
    const struct {
        const char* text;
        int version;
        double value;  // NaN: not a number
    } cases[] = {
        {"12.5", 5, 12.5}, {"123e-1", 6, 12.3}, {"", 5, NAN},   {" 5", 7, NAN}, {"100a", 7, NAN},     {"0x10", 5, NAN},
        {"0x10", 6, 16},   {"-0x10", 6, -16},   {"010", 6, 10}, {"010", 7, 8},  {"Infinity", 7, NAN},
    };
    for (const auto& c : cases) {
        double v = swf::avm1::parseNumber(c.text, c.version);
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(v)) << c.text << " in SWF " << c.version;
        else EXPECT_DOUBLE_EQ(v, c.value) << c.text << " in SWF " << c.version;
    }
    // SWF 4: the numeric prefix, and 0 where there is none.
    EXPECT_DOUBLE_EQ(swf::avm1::parseNumberSwf4("  12.34A"), 12.34);
    EXPECT_DOUBLE_EQ(swf::avm1::parseNumberSwf4("abc"), 0);
}

swf::BitReader readerOf(const Bytes& b) { return swf::BitReader(b.data(), b.size()); }

TEST(ScriptNames, AreOnePerTextWhileHeldAndOutliveTheirTable) {
    using swf::avm1::NameTable;
    using swf::avm1::Value;
    Value a = Value::string("Width"), b = Value::string("Width"), lower = Value::string("width");
    const swf::avm1::StringData* kept;
    {
        NameTable names;
        EXPECT_EQ(names.find("Width"), nullptr);
        const swf::avm1::StringData* n = a.stringData()->name(names);
        EXPECT_EQ(b.stringData()->name(names), n);  // same text, same name
        EXPECT_EQ(names.find("Width"), n);
        EXPECT_EQ(n->text(), "Width");
        EXPECT_NE(lower.stringData()->name(names), n);
        EXPECT_EQ(a.stringData()->foldedName(names), lower.stringData()->name(names));
        EXPECT_EQ(lower.stringData()->foldedName(names), lower.stringData()->name(names));
        kept = n;
    }
    // The table is gone; the strings still hold their names, and a new table gives new ones.
    EXPECT_EQ(kept->text(), "Width");
    NameTable other;
    const swf::avm1::StringData* n = a.stringData()->name(other);
    EXPECT_EQ(other.find("Width"), n);
    EXPECT_EQ(b.stringData()->name(other), n);
    // A name leaves its table with its last holder.
    {
        Value c = Value::string("transient");
        c.stringData()->name(other);
        EXPECT_NE(other.find("transient"), nullptr);
    }
    EXPECT_EQ(other.find("transient"), nullptr);
}

// Names ignore case up to SWF 6 and not from SWF 7, for names in the code and names made as
// the script runs; a movie played a second time (its decoded names reused by a new player)
// gives the same lines.
TEST(ScriptNames, IgnoreCaseUpToSwf6) {
    const std::string source =
        "var o = new Object(); o.Foo = 1; o.bar = 2; trace(o.foo); trace(o.BAR);"
        " o.FOO = 3; trace(o.Foo); var k = \"fo\" + \"O\"; trace(o[k]); Zed = 4; trace(zed);";
    const std::vector<std::string> caseless{"1", "2", "3", "3", "4"};
    const std::vector<std::string> exact{"undefined", "undefined", "1", "undefined", "undefined"};
    EXPECT_EQ(fixtures::traceScript(source, 6), caseless);
    EXPECT_EQ(fixtures::traceScript(source, 7), exact);
    auto movie = fixtures::movieOf(
        [&](swfwriter::Movie& w) {
            w.doAction(swfwriter::compileScript(source));
            w.showFrame();
            w.end();
        },
        6);
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, caseless);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, caseless);
}

TEST(ActionDecoder, BranchesBecomeOperationIndicesAndBlocksRanges) {
    using namespace swf::avm1;
    Bytes code = {kPlay,  // 0: byte 0
                  kJump,
                  2,
                  0,
                  1,
                  0,  // 1: bytes 1-5, +1 lands inside the next record
                  kIf,
                  2,
                  0,
                  0xF6,
                  0xFF,  // 2: bytes 6-10, -10 lands on the first jump
                  kDefineFunction,
                  6,
                  0,
                  'f',
                  0,
                  0,
                  0,
                  2,
                  0,  // 3: "f", no parameters, 2 bytes of body
                  kStop,
                  kPlay,  // 4, 5: the body
                  kWith,
                  2,
                  0,
                  1,
                  0,      // 6: one byte of body
                  kStop,  // 7
                  kEnd};
    size_t budget = 100;
    auto p = decodeActions(readerOf(code), budget);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->ops.size(), 8u);
    EXPECT_EQ(p->ops[1].a, kNoTarget);  // no record starts there
    EXPECT_EQ(p->ops[2].a, 1u);
    EXPECT_EQ(p->ops[3].b, 6u);  // the body ends before the With
    EXPECT_EQ(p->strings[p->functions[p->ops[3].a].name], "f");
    EXPECT_EQ(p->ops[6].b, 8u);
    EXPECT_EQ(budget, 92u);
}

TEST(ActionDecoder, PushDecodesEveryTypeAndARecordCutShortEndsTheList) {
    using namespace swf::avm1;
    // A double is stored as two little-endian halves, the high half first: 1.5 is 0x3FF8000000000000.
    Bytes code = {kPush, 21, 0, 0, 'a', 0,    2,    3,    5,    1,     6, 0, 0, 0xF8, 0x3F,
                  0,     0,  0, 0, 7,   0xFF, 0xFF, 0xFF, 0xFF, kPush, 9, 0, 0, 'b'};  // declares 9 bytes, has 2
    size_t budget = 100;
    auto p = decodeActions(readerOf(code), budget);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->ops.size(), 1u);
    ASSERT_EQ(p->pushes.size(), 6u);
    EXPECT_EQ(p->strings[p->pushes[0].index], "a");
    EXPECT_EQ(p->pushes[1].kind, PushItem::kNull);
    EXPECT_EQ(p->pushes[2].kind, PushItem::kUndefined);
    EXPECT_EQ(p->pushes[3].kind, PushItem::kBool);
    EXPECT_EQ(p->pushes[3].number, 1);
    EXPECT_EQ(p->pushes[4].number, 1.5);
    EXPECT_EQ(p->pushes[5].number, -1);
}

// The SWF writer's script assembler, run by the interpreter: branches to labels before and
// after them, registers, and functions of both kinds with their arguments.
TEST(ScriptAssembler, LoopsAndFunctionsRunAsWritten) {
    using namespace swf::avm1;
    // function twice(n) { return n * 2; }
    Actions twice;
    twice.push({"n"}).record(kGetVariable).push({2}).record(kMultiply).record(kReturn);
    // function2 sum(r1 = a, r2 = b) { return a + b; }
    Actions sum;
    sum.push({PushValue::reg(1), PushValue::reg(2)}).record(kAdd2).record(kReturn);
    // i = 0; s = ""; while (i < 4) { s = s + twice(i); i++; } trace(s); trace(sum(1.5, 2));
    Actions script;
    script.defineFunction("twice", {"n"}, twice);
    script.defineFunction2("sum", 3, 0x2A, {{1, "a"}, {2, "b"}}, sum);
    script.push({0}).storeRegister(1).record(kPop).push({"s", ""}).record(kSetVariable);
    script.jump("test").label("body");
    script.push({"s", "s"}).record(kGetVariable).push({PushValue::reg(1), 1, "twice"});
    script.record(kCallFunction).record(kAdd2).record(kSetVariable);
    script.push({PushValue::reg(1)}).record(kIncrement).storeRegister(1).record(kPop);
    script.label("test").push({PushValue::reg(1), 4}).record(kLess2).ifTrue("body");
    script.push({"s"}).record(kGetVariable).record(kTrace);
    script.push({2, 1.5, 2, "sum"}).record(kCallFunction).record(kTrace);
    auto movie = movieOf([&](swfwriter::Movie& w) {
        w.doAction(script);
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(swf::traceMovie(movie, 1).lines, (std::vector<std::string>{"0246", "3.5"}));
}

// Push type 0: a string, zero-terminated.
Bytes pushString(const std::string& s) {
    const std::string payload = std::string(1, '\0') + s + '\0';
    return Bytes(payload.begin(), payload.end());
}

// A two-frame movie that traces "before" and then runs `bad` in frame 1, and traces
// "frame 2" in frame 2; ScriptLimits as given.
std::shared_ptr<const swf::Movie> badMovie(const Actions& bad, uint16_t maxRecursion, uint16_t timeout) {
    return movieOf([&](swfwriter::Movie& w) {
        w.tag(65, Bytes{uint8_t(maxRecursion), uint8_t(maxRecursion >> 8), uint8_t(timeout), uint8_t(timeout >> 8)});
        w.doAction(Actions().record(0x96, pushString("before")).record(0x26));
        w.doAction(bad);
        w.showFrame();
        w.doAction(Actions().record(0x96, pushString("frame 2")).record(0x26));
        w.showFrame();
        w.end();
    });
}

TEST(ScriptLimits, AScriptPastItsLimitStopsScriptsAndTheTimelinePlaysOn) {
    // f() { f(); } f();
    const Bytes callF = {7, 0, 0, 0, 0, 0, 'f', 0};  // push 0 (no arguments), "f"
    Actions recursion;
    recursion.record(0x9B, Bytes{'f', 0, 0, 0, 12, 0}).record(0x96, callF).record(0x3D);
    recursion.record(0x96, callF).record(0x3D);
    const struct {
        const char* what;
        Actions bad;
        uint16_t maxRecursion, timeout;
    } cases[] = {
        {"endless loop, time-out of 1 s", Actions().record(0x99, Bytes{0xFB, 0xFF}), 0, 1},
        {"endless recursion, depth 10", recursion, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto movie = badMovie(c.bad, c.maxRecursion, c.timeout);
        ASSERT_TRUE(movie);
        swf::TraceRun run = swf::traceMovie(movie, 3);
        // Frame 2's script is off, and the trace says why.
        EXPECT_FALSE(run.scriptsStopped.empty());
        EXPECT_EQ(run.lines, (std::vector<std::string>{"before", "Scripts switched off: " + run.scriptsStopped}));
        EXPECT_EQ(run.framesPlayed, 3u);
    }
}

TEST(ScriptLimits, AWellBehavedMovieKeepsItsScripts) {
    auto movie = badMovie(Actions().record(0x06), 0, 0);  // a harmless play()
    ASSERT_TRUE(movie);
    swf::TraceRun run = swf::traceMovie(movie, 2);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"before", "frame 2"}));
    EXPECT_TRUE(run.scriptsStopped.empty());
}

// A stop request from another thread ends a script that would loop for a minute, and no
// script runs after it while the frames go on.
TEST(ScriptLimits, AStopRequestEndsARunningScriptAtOnce) {
    auto movie = movieOf([](swfwriter::Movie& w) {
        w.tag(65, Bytes{0, 0, 60, 0});  // ScriptLimits: a time-out of 60 s
        w.doAction(Actions().record(0x96, pushString("frame 1")).record(0x26));
        w.showFrame();
        w.doAction(Actions().record(0x99, Bytes{0xFB, 0xFF}));  // jumps to itself for ever
        w.showFrame();
        w.doAction(Actions().record(0x96, pushString("frame 3")).record(0x26));
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    std::vector<std::string> lines;
    swf::Player player(movie, [&](const std::string& line) { lines.push_back(line); });
    const auto start = std::chrono::steady_clock::now();
    std::thread looping([&] { player.advance(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.requestStop();
    looping.join();
    // Far below the script's 60 s: the request, not the time-out, ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    player.advance();
    EXPECT_EQ(player.currentFrame(), 3u);
    EXPECT_EQ(lines, std::vector<std::string>{"frame 1"});
}

// The host's stop request reaches frame 1 too, which runs while the player is being made.
TEST(ScriptLimits, TheHostsStopRequestEndsAFrame1ScriptInsideThePlayersMaking) {
    auto movie = movieOf([](swfwriter::Movie& w) {
        w.tag(65, Bytes{0, 0, 60, 0});                          // ScriptLimits: a time-out of 60 s
        w.doAction(Actions().record(0x99, Bytes{0xFB, 0xFF}));  // jumps to itself for ever
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    swf::StageHost host;
    host.stop = std::make_shared<std::atomic<bool>>(false);
    const auto start = std::chrono::steady_clock::now();
    std::thread stopper([stop = host.stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop->store(true);
    });
    std::vector<std::string> lines;
    swf::Player player(
        movie, [&](const std::string& line) { lines.push_back(line); }, std::move(host));
    stopper.join();
    // Far below the script's time-out: the request ended it, and no author's fault is traced.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(lines.empty());
}

// Children found by name among many (through the timeline's name index): placed, renamed,
// swapped and removed ones, with case ignored up to SWF 6 only.
TEST(ScriptClips, ChildrenAreFoundByNameAmongManyAsTheyArePlacedRenamedAndRemoved) {
    using namespace swf::avm1;
    auto get = [](Actions& a, const std::string& name) {
        a.push({"_root"}).record(kGetVariable).push({name}).record(kGetMember);
    };
    auto traceName = [&](Actions& a, const std::string& name) {
        get(a, name);
        a.push({"_name"}).record(kGetMember).record(kTrace);
    };
    Actions a;
    // for (i = 1; i <= 100; i++) _root.createEmptyMovieClip("c" + i, i);
    a.push({1}).storeRegister(1).record(kPop).label("top");
    a.push({PushValue::reg(1), "c", PushValue::reg(1)}).record(kAdd2).push({2, "_root"}).record(kGetVariable);
    a.push({"createEmptyMovieClip"}).record(kCallMethod).record(kPop);
    a.push({PushValue::reg(1)}).record(kIncrement).storeRegister(1).push({101}).record(kLess2).ifTrue("top");
    traceName(a, "c50");
    traceName(a, "C50");  // SWF 6 and earlier only
    get(a, "c60");
    a.push({"_name", "renamed"}).record(kSetMember);
    traceName(a, "renamed");
    get(a, "c60");
    a.record(kTypeOf).record(kTrace);
    a.push({0});  // _root.c70.removeMovieClip()
    get(a, "c70");
    a.push({"removeMovieClip"}).record(kCallMethod).record(kPop);
    get(a, "c70");
    a.record(kTypeOf).record(kTrace);
    for (int version : {6, 7}) {
        SCOPED_TRACE(version);
        auto movie = movieOf(
            [&](swfwriter::Movie& w) {
                w.doAction(a);
                w.showFrame();
                w.end();
            },
            static_cast<uint8_t>(version));
        ASSERT_TRUE(movie);
        // undefined._name prints as undefined from SWF 7 on, as "" before.
        std::vector<std::string> expected{"c50", version <= 6 ? "c50" : "undefined", "renamed", "undefined",
                                          "undefined"};
        EXPECT_EQ(swf::traceMovie(movie, 1).lines, expected);
    }
}

}  // namespace

// How objects become primitives: toString names an object only when it gives a string;
// Add2 takes valueOf's result (an object left beside a string is its toString, else NaN);
// Less2 is false for an object whose valueOf gives an object, before the other operand
// converts; NaN equals NaN unless a string converted to it; Math's functions convert their
// arguments up to the second, used or not.
TEST(ScriptConversions, ObjectsBecomePrimitivesAsTheReferenceDoes) {
    struct Case {
        const char* script;
        std::vector<std::string> traced;
    };
    const Case cases[] = {
        {"var o = {toString: function () { return 4; }}; trace(String(o)); trace(o + 'x');",
         {"[type Object]", "[type Object]x"}},
        {"var o = {toString: function () { trace('ts'); return 'X'; }}; trace(o + 's'); trace(1 + o);",
         {"ts", "Xs", "NaN"}},
        {"var v = {valueOf: function () { trace('vo'); return 1; }}; trace({} < v); trace(v < 2);",
         {"false", "vo", "true"}},
        {"var n = 0 / 0; trace(n == n); trace(n === n); trace('x' == n);", {"true", "true", "false"}},
        {"var o = {valueOf: function () { return false; }}; trace(false == o); trace(o == 0); trace({} == 's');",
         {"true", "true", "false"}},
        {"var v = {valueOf: function () { trace('vo'); return -3; }}; trace(Math.abs(v, v, v));", {"vo", "vo", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(fixtures::traceScript(c.script, 7), c.traced);
    }
}
