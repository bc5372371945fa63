// Hostile scripts against the interpreter's bounds: constructs that nest in native code
// (calls, try, with, callbacks from conversions, getters, watchers, sort, apply,
// __resolve), walks over cyclic chains, operations that are long by themselves, and script
// numbers far out of the integer range. Each one either finishes or switches the movie's
// scripts off with one line in the trace, without a crash and within the time budget.
#include "fixtures.h"
#include "hostilescripts.h"

#include "swfplayer/avm1/program.h"
#include "swfplayer/avm1/vm.h"
#include "swfplayer/stage/stage.h"
#include "swfplayer/tracerun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using fixtures::movieOf;
using swfwriter::Actions;
using swfwriter::Bytes;
using namespace swf::avm1;

namespace {

using hostile::callMethod;
using hostile::getVar;
using hostile::newObject;

std::shared_ptr<const swf::Movie> hostileMovie(const Actions& bad, uint16_t maxRecursion, uint16_t timeout = 0) {
    return fixtures::load(hostile::movieFile(bad, maxRecursion, timeout));
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

TEST(ScriptBounds, HostileScriptsSwitchScriptsOffWithAReasonInTheTrace) {
    // The reason goes to the trace once; the frame's later scripts and frame 2's do not run;
    // the timeline plays on.
    for (const hostile::Stopping& c : hostile::stoppingCases()) {
        SCOPED_TRACE(c.what);
        auto movie = hostileMovie(c.bad, c.maxRecursion, 1);
        ASSERT_TRUE(movie);
        const auto start = std::chrono::steady_clock::now();
        swf::TraceRun run = swf::traceMovie(movie, 3);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        ASSERT_GE(run.lines.size(), 2u);
        EXPECT_EQ(run.lines.front(), "before");  // ActionCall runs it again at each level
        EXPECT_TRUE(startsWith(run.lines.back(), "Scripts switched off: ")) << run.lines.back();
        EXPECT_EQ(run.lines.back(), "Scripts switched off: " + run.scriptsStopped);
        for (size_t i = 0; i + 1 < run.lines.size(); ++i) EXPECT_EQ(run.lines[i], "before");
        EXPECT_EQ(run.framesPlayed, 3u);
    }
}

// Cases the bounds let finish, with what they print.
TEST(ScriptBounds, BoundedWalksAndSafeCallbacksFinish) {
    struct Finishing {
        const char* what;
        Actions code;
        std::vector<std::string> lines;
    };
    std::vector<Finishing> cases;
    {
        // o = {}; o.__proto__ = o; trace(Array.prototype.isPrototypeOf(o)); trace(o.missing);
        Actions a;
        newObject(a, "o");
        getVar(a, "o").push({"__proto__"});
        getVar(a, "o").record(kSetMember);
        getVar(a, "o").push({1});
        getVar(a, "Array").push({"prototype"}).record(kGetMember).push({"isPrototypeOf"}).record(kCallMethod);
        a.record(kTrace);
        getVar(a, "o").push({"missing"}).record(kGetMember).record(kTypeOf).record(kTrace);
        cases.push_back({"a prototype chain that loops", a, {"false", "undefined"}});
    }
    {
        // I = function() {}; C = function() {}; C implements I (60,000 times);
        // C.prototype.__proto__ = C.prototype; trace(new C() instanceof function() {});
        Actions a;
        a.push({"I"}).defineFunction("", {}, Actions()).record(kSetVariable);
        a.push({"C"}).defineFunction("", {}, Actions()).record(kSetVariable);
        getVar(a, "I").storeRegister(1).record(kPop);
        for (int chunk = 0; chunk < 3; ++chunk)
            a.record(kPush, [] {
                Bytes items;
                for (int i = 0; i < 20000; ++i) items.insert(items.end(), {4, 1});
                return items;
            }());
        a.push({60000});
        getVar(a, "C").record(kImplementsOp);
        getVar(a, "C").push({"prototype"}).record(kGetMember).push({"__proto__"});
        getVar(a, "C").push({"prototype"}).record(kGetMember).record(kSetMember);
        a.push({0, "C"}).record(kNewObject).defineFunction("", {}, Actions()).record(kInstanceOf).record(kTrace);
        cases.push_back({"instanceof through 60,000 interfaces of a cyclic chain", a, {"false"}});
    }
    {
        // a = [3, 1, 2]; a.sort(function(x, y) { a.length = 0; return x - y; }); trace(a);
        Actions body;
        getVar(body, "a").push({"length", 0}).record(kSetMember);
        getVar(body, "x");
        getVar(body, "y").record(kSubtract).record(kReturn);
        Actions a;
        a.push({"a", 2, 1, 3, 3}).record(kInitArray).record(kSetVariable);
        a.defineFunction("", {"x", "y"}, body);
        callMethod(a, "a", "sort", 1).record(kTrace);
        cases.push_back({"a sort comparator that empties the array", a, {"1,2,3"}});
    }
    {
        // 50,000 properties, all named in one ASSetPropFlags call (linear, not quadratic):
        // o = {}; names = []; for (r1 = 0; r1 < 50000; r1++) { r2 = "p" + r1; o[r2] = r1;
        // names.push(r2); } ASSetPropFlags(o, names, 1); trace(o.isPropertyEnumerable("p7"));
        using swfwriter::PushValue;
        Actions a;
        newObject(a, "o");
        a.push({"names", 0}).record(kInitArray).record(kSetVariable);
        a.push({0}).storeRegister(1).record(kPop).label("top");
        a.push({"p", PushValue::reg(1)}).record(kAdd2).storeRegister(2).record(kPop);
        getVar(a, "o").push({PushValue::reg(2), PushValue::reg(1)}).record(kSetMember);
        a.push({PushValue::reg(2)});
        callMethod(a, "names", "push", 1).record(kPop);
        a.push({PushValue::reg(1)}).record(kIncrement).storeRegister(1).push({50000}).record(kLess2).ifTrue("top");
        a.push({1});
        getVar(a, "names");
        getVar(a, "o").push({3, "ASSetPropFlags"}).record(kCallFunction).record(kPop);
        a.push({"p7", 1});
        getVar(a, "o").push({"isPropertyEnumerable"}).record(kCallMethod).record(kTrace);
        cases.push_back({"ASSetPropFlags naming 50,000 properties", a, {"false"}});
    }
    {
        // 4,000 nested with (o) blocks: the ones past the nesting a player allows are skipped.
        const int n = 4000;
        Actions a;
        newObject(a, "o");
        for (int k = 0; k < n; ++k) {
            uint16_t size = static_cast<uint16_t>((n - 1 - k) * 12 + 10);
            getVar(a, "o").record(kWith, Bytes{uint8_t(size), uint8_t(size >> 8)});
        }
        a.push({"deep"}).record(kTrace);
        cases.push_back({"4,000 nested with blocks", a, {}});
    }
    {
        // Script numbers far outside the integer range as radixes, depths and interval ids: a
        // depth no display depth holds makes no clip.
        Actions a;
        a.push({1e10, 1, 5, "toString"}).record(kCallMethod).record(kTrace);
        a.push({1e10, "10", 2, "parseInt"}).record(kCallFunction).record(kTrace);
        a.push({-1e300, "c", 2});
        getVar(a, "_root").push({"createEmptyMovieClip"}).record(kCallMethod).record(kTypeOf).record(kTrace);
        a.push({1e10, 1, "clearInterval"}).record(kCallFunction).record(kPop);
        a.push({1e10, 1});
        getVar(a, "_root").push({"getInstanceAtDepth"}).record(kCallMethod).record(kTypeOf).record(kTrace);
        cases.push_back({"numbers out of the integer range", a, {"5", "NaN", "undefined", "undefined"}});
    }
    for (const Finishing& c : cases) {
        SCOPED_TRACE(c.what);
        auto movie = hostileMovie(c.code, 1024);
        ASSERT_TRUE(movie);
        swf::TraceRun run = swf::traceMovie(movie, 2);
        std::vector<std::string> expected{"before"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("after");
        expected.push_back("frame 2");
        EXPECT_EQ(run.lines, expected);
        EXPECT_EQ(run.scriptsStopped, "");
    }
}

// A loop that counts to `iterations` in a register.
Actions busyLoop(int iterations) {
    Actions a;
    a.push({0}).storeRegister(1).record(kPop).label("top");
    a.push({swfwriter::PushValue::reg(1)}).record(kIncrement).storeRegister(1);
    a.push({iterations}).record(kLess2).ifTrue("top");
    return a;
}

// Four scripts of one frame that would each run about as long as the budget: together they
// get one budget, so the frame ends near it, not near four times it.
TEST(ScriptBounds, TheScriptsOfOneFrameShareOneTimeBudget) {
    // How many iterations take about 0.75 s here (a 1-s budget for a quick probe).
    auto probe = hostileMovie(busyLoop(2000000), 0, 1);
    ASSERT_TRUE(probe);
    auto t0 = std::chrono::steady_clock::now();
    swf::TraceRun calibrate = swf::traceMovie(probe, 1);
    double perIteration = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 2000000;
    if (!calibrate.scriptsStopped.empty()) perIteration = 1.0 / 2000000;  // slower than 1 s: at least that
    const int iterations = static_cast<int>(0.75 / perIteration);
    auto movie = movieOf([&](swfwriter::Movie& w) {
        w.tag(65, Bytes{0, 0, 1, 0});  // a budget of 1 s
        for (int i = 1; i <= 4; ++i) {
            w.doAction(busyLoop(iterations));
            w.doAction(Actions().push({"script " + std::to_string(i)}).record(kTrace));
        }
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    const auto start = std::chrono::steady_clock::now();
    swf::TraceRun run = swf::traceMovie(movie, 1);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.scriptsStopped, "a script ran too long");
    ASSERT_GE(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], "script 1");
    EXPECT_EQ(run.lines.back(), "Scripts switched off: a script ran too long");
    // Four scripts of 0.75 s would run 3 s without a shared budget.
    EXPECT_LT(took, 2.5);
}

// gotoAndStop between the ends of a 100,000-frame timeline replays every frame's display
// list commands each time: the replays count against the budget.
TEST(ScriptBounds, AGotoPingPongOverAHugeTimelineEndsAtTheBudget) {
    const int frames = 100000;
    auto movie = movieOf([&](swfwriter::Movie& w) {
        w.tag(65, Bytes{0, 0, 1, 0});  // a budget of 1 s
        w.defineShape(1, fixtures::rectShape(0, 0, 10, 10, {255, 0, 0, 255}));
        w.placeObject2(fixtures::placeNew(1, 1));
        // for (;;) { gotoAndStop(100000); gotoAndStop(1); }
        Actions a;
        a.label("top").push({frames}).record(kGotoFrame2, Bytes{0});
        a.push({1}).record(kGotoFrame2, Bytes{0}).jump("top");
        w.doAction(a);
        for (int f = 0; f < frames; ++f) {
            swfwriter::Matrix m;
            m.tx = f % 100;
            if (f) w.placeObject2(fixtures::moveTo(1, m));
            w.showFrame();
        }
        w.end();
    });
    ASSERT_TRUE(movie);
    const auto start = std::chrono::steady_clock::now();
    swf::TraceRun run = swf::traceMovie(movie, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(run.scriptsStopped, "a script ran too long");
}

// A long frame that makes and drops objects is collected inside the frame, at its safe
// points, while what the running frames hold (registers, the operand stack, `this`, the
// activation, closures) survives: the heap stays small and every kept object is intact.
TEST(ScriptHeap, ALongFrameIsCollectedAtSafePointsAndKeepsWhatFramesHold) {
    const int calls = 200000;
    // make = function() { return {}; }
    Actions make;
    make.push({0}).record(kInitObject).record(kReturn);
    // function2 run(r1 = this) {
    //   r2 = {x: "register"}; push {x: "stack"}; var local = {x: "local"};
    //   for (r3 = 0; r3 < calls; r3++) make();
    //   trace(heap size); trace(popped.x); trace(r2.x); trace(local.x); trace(this.x);
    // }
    Actions run;
    run.push({"x", "register", 1}).record(kInitObject).storeRegister(2).record(kPop);
    run.push({"x", "stack", 1}).record(kInitObject);
    run.push({"local", "x", "local", 1}).record(kInitObject).record(kDefineLocal);
    run.push({0}).storeRegister(3).record(kPop).label("top");
    run.push({0, "make"}).record(kCallFunction).record(kPop);
    run.push({swfwriter::PushValue::reg(3)}).record(kIncrement).storeRegister(3);
    run.push({calls}).record(kLess2).ifTrue("top");
    run.push({"heap"}).record(kTrace);
    run.push({"x"}).record(kGetMember).record(kTrace);
    run.push({swfwriter::PushValue::reg(2), "x"}).record(kGetMember).record(kTrace);
    getVar(run, "local").push({"x"}).record(kGetMember).record(kTrace);
    run.push({swfwriter::PushValue::reg(1), "x"}).record(kGetMember).record(kTrace);
    auto movie = movieOf([&](swfwriter::Movie& w) {
        w.tag(65, Bytes{0, 0, 5, 0});
        w.showFrame();
        Actions a;
        a.push({"make"}).defineFunction("", {}, make).record(kSetVariable);
        a.defineFunction2("run", 4, 0x29, {}, run);
        // ({x: "this", run: run}).run()
        a.push({0, "x", "this", "run"});
        getVar(a, "run").push({2}).record(kInitObject).push({"run"}).record(kCallMethod).record(kPop);
        w.doAction(a);
        w.showFrame();
        w.end();
    });
    ASSERT_TRUE(movie);
    swf::Stage* stage = nullptr;
    std::vector<std::string> lines;
    size_t heapInFrame = 0;
    swf::Stage s(movie, [&](const std::string& line) {
        if (line == "heap") heapInFrame = stage->vm()->heapObjects();
        else lines.push_back(line);
    });
    stage = &s;
    s.advance();
    EXPECT_EQ(lines, (std::vector<std::string>{"stack", "register", "local", "this"}));
    ASSERT_NE(s.vm(), nullptr);
    EXPECT_EQ(s.vm()->stopReason(), "");
    // Each call makes an object and an activation; without collection the frame ends with
    // 400,000 of them.
    EXPECT_GT(heapInFrame, 0u);
    EXPECT_LT(heapInFrame, 50000u);
}

// s = seed; then s = s + s, `times` times (register 2 counts).
Actions& doubledString(Actions& a, const std::string& name, const std::string& seed, int times) {
    a.push({name, seed}).record(kSetVariable);
    a.push({0}).storeRegister(2).record(kPop).label(name + "Top");
    a.push({name});
    getVar(a, name);
    getVar(a, name).record(kAdd2).record(kSetVariable);
    a.push({swfwriter::PushValue::reg(2)}).record(kIncrement).storeRegister(2);
    return a.push({times}).record(kLess2).ifTrue(name + "Top");
}

// What scripts keep is bounded by the heap's budget and each string or array by its own
// bound; what they make and drop is collected and does not count.
TEST(ScriptHeap, MemoryBoundsStopWhatIsKeptNotWhatIsDropped) {
    struct Case {
        const char* what;
        Actions code;
        const char* stopped;  // empty: finishes
    };
    std::vector<Case> cases;
    {
        // list = []; for (;;) list.push(new Array(1000000));
        Actions a;
        a.push({"list", 0}).record(kInitArray).record(kSetVariable).label("top");
        a.push({1000000, 1, "Array"}).record(kNewObject);
        callMethod(a, "list", "push", 1).record(kPop).jump("top");
        cases.push_back({"arrays of a million elements, all kept", a, "the scripts' memory budget is spent"});
    }
    {
        // a = []; a.length = 1e10;
        Actions a;
        a.push({"a", 0}).record(kInitArray).record(kSetVariable);
        getVar(a, "a").push({"length", 1e10}).record(kSetMember);
        cases.push_back({"an array length of 1e10", a, "a string or array outgrew its bound"});
    }
    {
        // s = 8 MB of "%"; escape(s);
        Actions a;
        doubledString(a, "s", "%", 23);
        getVar(a, "s").push({1, "escape"}).record(kCallFunction).record(kPop);
        cases.push_back({"escape() of 8 MB that would grow to 24 MB", a, "a string or array outgrew its bound"});
    }
    {
        // s = 1 MB; for (i = 0; i < 300; i++) t = s + i;  (300 MB made, 2 MB kept)
        Actions a;
        doubledString(a, "s", "x", 20);
        a.push({0}).storeRegister(3).record(kPop).label("top");
        a.push({"t"});
        getVar(a, "s").push({swfwriter::PushValue::reg(3)}).record(kAdd2).record(kSetVariable);
        a.push({swfwriter::PushValue::reg(3)}).record(kIncrement).storeRegister(3);
        a.push({300}).record(kLess2).ifTrue("top");
        cases.push_back({"300 strings of 1 MB made and dropped", a, ""});
    }
    {
        // s = 1 MB of ","; s.split(",") would make a million strings: it finishes, counted.
        Actions a;
        doubledString(a, "s", ",", 20);
        a.push({","});
        callMethod(a, "s", "split", 1).push({"length"}).record(kGetMember).record(kTrace);
        cases.push_back({"split() into a million pieces", a, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto movie = hostileMovie(c.code, 0, 5);
        ASSERT_TRUE(movie);
        swf::TraceRun run = swf::traceMovie(movie, 2);
        EXPECT_EQ(run.scriptsStopped, c.stopped);
        if (*c.stopped) EXPECT_EQ(run.lines.back(), std::string("Scripts switched off: ") + c.stopped);
        else EXPECT_EQ(run.lines.back(), "frame 2");
    }
}

}  // namespace
