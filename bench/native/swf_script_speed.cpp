// Script speed: script-heavy programs run by our interpreters against the same programs in
// JavaScript run by duktape (`duk`), as a ratio within one run (below 1: we are faster): the
// ActionScript 1/2 movies and, for six of them, their ActionScript 3 twins (as3twins.h); and
// the frame time at 1920×1080 of a movie that moves 500 clips by script, against its frame
// period. The movies are written here with the SWF writer's script assembler, as a compiler
// would write them: each program is a function whose locals live in registers.
//
// The machine is shared, so each subject runs in several rounds interleaved with the others,
// and the fastest round counts. Both sides print a checksum of their work, which must agree.
//   swf_script_speed [--rounds N] [--duk PATH] [--only NAME-SUBSTRING]
#include "as3twins.h"
#include "swfplayer/avm1/program.h"
#include "swfplayer/avm2/vm.h"
#include "swfplayer/avm1/vm.h"
#include "swfplayer/stage/stage.h"
#include "swfplayer/player.h"
#include "swfplayer/tracerun.h"
#include "swfwriter/abcwriter.h"
#include "swfwriter/moviewriter.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using swfwriter::Actions;
using swfwriter::PushValue;
using namespace swf::avm1;

// Marks a number as a register, so it can stand beside literals in one push list; a bare 2 there
// pushes the number 2.
PushValue r(uint8_t n) { return PushValue::reg(n); }

// DefineFunction2 flags: no `this`, `arguments` or `super` objects; with `this` in register 1.
constexpr uint16_t kSuppressAll = 0x2A;
// 0x29 is 0x01 + 0x08 + 0x20: preload `this`, suppress `arguments`, suppress `super`. Preloaded
// values fill registers from 1 upward, so the parameters of a function with this flag word start
// at register 2.
constexpr uint16_t kThisInR1 = 0x29;
// `this` in register 1, `super` in register 2, no `arguments`.
constexpr uint16_t kThisAndSuper = 0x19;

// i = 0; while (i < n) { body; i++ } with i in register `i`.
void loop(Actions& a, uint8_t i, double n, const std::function<void(Actions&)>& body, const std::string& name) {
    // storeRegister leaves its value on the stack, hence the pop after it. Jumping to the test
    // first means that n = 0 runs the body no times. Both labels are built from `name`, so two
    // loops in one action list need different names.
    a.push({0}).storeRegister(i).record(kPop).jump(name + "Test").label(name + "Body");
    body(a);
    a.push({r(i)}).record(kIncrement).storeRegister(i).record(kPop);
    // With n = 3 the body runs for i = 0, 1 and 2. Less2 consumes both operands and ifTrue its
    // result, so a body that leaves the stack as it found it keeps the whole loop balanced.
    a.label(name + "Test").push({r(i), n}).record(kLess2).ifTrue(name + "Body");
}

// Frame 1 defines `run` (and helpers) and traces run().
std::shared_ptr<const swf::Movie> programMovie(const std::function<void(Actions&)>& defineHelpers, const Actions& run) {
    // The rectangle is in twips, 20 to the pixel: 8000 by 6000 is a stage of 400 by 300 pixels.
    swfwriter::Movie m(8, swfwriter::Rect{0, 8000, 0, 6000}, 30);
    // Both fields are little-endian 16-bit numbers: 0 + 1 × 256 is 256, and 5 + 0 × 256 is 5.
    m.tag(65, swfwriter::Bytes{0, 1, 5, 0});  // ScriptLimits: 256 calls deep, 5 s
    Actions a;
    // Helpers come first in the same action list, so the functions, classes and clips they make
    // exist by the time run() is called below.
    defineHelpers(a);
    // Eight registers are numbers 0 to 7; the programs here use 1 to 3. With everything
    // suppressed, none of them is filled on entry.
    a.defineFunction2("run", 8, kSuppressAll, {}, run);
    // The argument count 0 lies under the function name. The traced return value is the checksum
    // that runOurs reads back as its first line.
    a.push({0, "run"}).record(kCallFunction).record(kTrace);
    m.doAction(a);
    m.showFrame();
    m.end();
    auto bytes = m.finish();
    return swf::loadMovie(bytes.data(), bytes.size());
}

// The name is more than a heading: runOurs looks for "clips" in it, as3twins::program looks up the
// twin by it, and --only filters on it. The JavaScript must define a global run(), which runDuk
// calls.
struct Bench {
    const char* name;
    std::shared_ptr<const swf::Movie> movie;
    std::string js;
};

// The count here and the 1e6 in the JavaScript must change together, or the checksums differ. The
// sum goes 0, 3, 9 for i = 0, 1, 2, and the remainder keeps it small: the largest value before it
// is 1000002 + 2999997 = 3999999, exact in a double.
Bench arithmetic() {
    const double n = 1e6;
    Actions run;
    run.push({0}).storeRegister(2).record(kPop);
    loop(
        run, 1, n,
        [](Actions& a) {
            // The product is taken from the top two entries, i and 3, which leaves s beneath it
            // for the addition.
            a.push({r(2), r(1), 3}).record(kMultiply).record(kAdd2).push({1000003}).record(kModulo);
            a.storeRegister(2).record(kPop);
        },
        "l");
    run.push({r(2)}).record(kReturn);
    return {"arithmetic loop", programMovie([](Actions&) {}, run),
            "function run() { var s = 0; for (var i = 0; i < 1e6; i++) s = (s + i * 3) % 1000003;"
            " return s; }"};
}

Bench properties() {
    const double n = 5e5;
    Actions run;
    // InitObject takes the number of name and value pairs from the top of the stack, here 2, with
    // the pairs below it.
    run.push({"x", 0, "y", 1, 2}).record(kInitObject).storeRegister(3).record(kPop);
    loop(
        run, 1, n,
        [](Actions& a) {
            // The first object and "x" stay at the bottom of the stack as the target of SetMember
            // while the reads above them work out the value. Starting from x = 0 and y = 1, the
            // first pass stores x = 2 and y = 2, the second x = 5 and y = 5.
            a.push({r(3), "x", r(3), "x"}).record(kGetMember).push({r(3), "y"}).record(kGetMember);
            a.record(kAdd2).push({1}).record(kAdd2).record(kSetMember);
            // x is read again here, after the write above, so y gets the low eight bits of the new
            // x: 383 gives 127.
            a.push({r(3), "y", r(3), "x"}).record(kGetMember).push({255}).record(kBitAnd).record(kSetMember);
        },
        "l");
    run.push({r(3), "x"}).record(kGetMember).record(kReturn);
    return {"property reads and writes", programMovie([](Actions&) {}, run),
            "function run() { var o = {x: 0, y: 1}; for (var i = 0; i < 5e5; i++) {"
            " o.x = o.x + o.y + 1; o.y = o.x & 255; } return o.x; }"};
}

Bench calls() {
    const double n = 3e5;
    Actions add;
    // With nothing preloaded, registers 1 and 2 are free for the parameters a and b, as the
    // definition below assigns them.
    add.push({r(1), r(2)}).record(kAdd2).record(kReturn);
    Actions run;
    run.push({0}).storeRegister(2).record(kPop);
    loop(
        run, 1, n,
        [](Actions& a) {
            // Arguments are pushed last first, then their count, then the name: i becomes b and s
            // becomes a. The final sum, 299999 × 300000 / 2 = 44999850000, exceeds 32 bits but is
            // exact in a double.
            a.push({r(1), r(2), 2, "add"}).record(kCallFunction).storeRegister(2).record(kPop);
        },
        "l");
    run.push({r(2)}).record(kReturn);
    return {"function calls",
            programMovie(
                [&](Actions& a) {
                    a.defineFunction2("add", 3, kSuppressAll, {{1, "a"}, {2, "b"}}, add);
                },
                run),
            "function add(a, b) { return a + b; }"
            "function run() { var s = 0; for (var i = 0; i < 3e5; i++) s = add(s, i); return s; }"};
}

Bench strings() {
    // Each pass adds three characters, "ab" and one digit, so the checksum must come to 3 × 100000
    // = 300000, however the text is split between t and s.
    const double n = 1e5;
    Actions run;
    run.push({""}).storeRegister(2).record(kPop).push({0}).storeRegister(3).record(kPop);
    loop(
        run, 1, n,
        [](Actions& a) {
            // Add2 joins text when an operand is a string. i % 10 is worked out before the second
            // Add2, so just one digit is appended: i = 27 adds "ab7".
            a.push({r(2), "ab"}).record(kAdd2).push({r(1), 10}).record(kModulo).record(kAdd2);
            a.storeRegister(2).record(kPop);
            // Greater followed by Not jumps past the reset while the length is at most 1000. The
            // reset therefore comes on the 334th pass since the last one, at 1002 characters.
            a.push({r(2), "length"}).record(kGetMember).push({1000}).record(kGreater).record(kNot).ifTrue("short");
            // The length must be added to t before the next line empties s, or those characters
            // would be missing from the checksum.
            a.push({r(3), r(2), "length"}).record(kGetMember).record(kAdd2).storeRegister(3).record(kPop);
            a.push({""}).storeRegister(2).record(kPop);
            a.label("short");
        },
        "l");
    // Adds what is left since the last reset: 299 resets account for 299598 characters, and the
    // remaining 134 passes for 402.
    run.push({r(3), r(2), "length"}).record(kGetMember).record(kAdd2).record(kReturn);
    return {"string building", programMovie([](Actions&) {}, run),
            "function run() { var s = '', t = 0; for (var i = 0; i < 1e5; i++) {"
            " s = s + 'ab' + (i % 10); if (s.length > 1000) { t += s.length; s = ''; } }"
            " return t + s.length; }"};
}

Bench sorting() {
    const double n = 2e4;
    Actions cmp;
    cmp.push({r(1), r(2)}).record(kSubtract).record(kReturn);
    Actions run;
    // a = []; x = 1; n times: x = x * 16807 % 2147483647; a.push(x % 100000); a.sort(cmp)
    run.push({0}).record(kInitArray).storeRegister(3).record(kPop);
    // The seed must not be 0, since each new x is a multiple of the old one and would stay 0.
    run.push({1}).storeRegister(2).record(kPop);
    loop(
        run, 1, n,
        [](Actions& a) {
            // The product stays below 16807 × 2147483647, about 3.6e13, so doubles hold it exactly
            // and both languages sort the same numbers. From the seed 1 the sequence starts 16807,
            // 282475249.
            a.push({r(2), 16807}).record(kMultiply).push({2147483647}).record(kModulo).storeRegister(2).record(kPop);
            // The array gets the last five digits, 75249 for 282475249, while register 2 keeps the
            // full x for the next pass. push returns a value, which must be popped or the stack
            // would grow with every pass.
            a.push({r(2), 100000}).record(kModulo).push({1, r(3), "push"}).record(kCallMethod).record(kPop);
        },
        "l");
    // GetVariable turns the name into the function itself, the single argument of sort. The array
    // is sorted in place, so the return value is dropped and register 3 is still the array to
    // read.
    run.push({"cmp"}).record(kGetVariable).push({1, r(3), "sort"}).record(kCallMethod).record(kPop);
    // The checksum adds the elements at 0, 10000 and 19999. With cmp ascending these are the
    // smallest, a middle one and the largest, so a wrong order is likely to show.
    run.push({r(3), 0}).record(kGetMember).push({r(3), n / 2}).record(kGetMember).record(kAdd2);
    run.push({r(3), n - 1}).record(kGetMember).record(kAdd2).record(kReturn);
    return {"array sorting",
            programMovie(
                [&](Actions& a) {
                    a.defineFunction2("cmp", 3, kSuppressAll, {{1, "a"}, {2, "b"}}, cmp);
                },
                run),
            "function cmp(a, b) { return a - b; }"
            "function run() { var a = [], x = 1; for (var i = 0; i < 2e4; i++) {"
            " x = x * 16807 % 2147483647; a.push(x % 100000); } a.sort(cmp);"
            " return a[0] + a[1e4] + a[2e4 - 1]; }"};
}

Bench deepPaths() {
    const double n = 1e5;
    // Frame 1 makes _root.a.b.c (clips) with c.x = 0; run() reads and writes _root.a.b.c.x.
    Actions run;
    // No part of the path is kept in a register between passes. Each pass does two variable
    // lookups, seven member reads and one member write, which is the work being timed.
    loop(
        run, 1, n,
        [](Actions& a) {
            // Leaves the clip c on the stack, having looked up every step from _root again.
            auto path = [](Actions& b) {
                b.push({"_root"}).record(kGetVariable);
                for (const char* name : {"a", "b", "c"}) b.push({name}).record(kGetMember);
            };
            // This first walk supplies the object for SetMember at the end of the pass; the second
            // walk below supplies the value that is read.
            path(a);
            a.push({"x"});
            path(a);
            a.push({"x"}).record(kGetMember).push({r(1)}).record(kAdd2).push({1000003}).record(kModulo);
            a.record(kSetMember);
        },
        "l");
    run.push({"_root"}).record(kGetVariable);
    // The last step reads x itself, so run() returns the number and not the clip.
    for (const char* name : {"a", "b", "c", "x"}) run.push({name}).record(kGetMember);
    run.record(kReturn);
    return {"deep path lookups",
            programMovie(
                [](Actions& a) {
                    // _root.createEmptyMovieClip("a", 1).createEmptyMovieClip("b", 1)
                    //      .createEmptyMovieClip("c", 1).x = 0, with some siblings at each level
                    a.push({"_root"}).record(kGetVariable).storeRegister(1).record(kPop);
                    // Register 1 holds the clip being filled. Each level gets the 19 siblings s2
                    // to s20 at depths 2 to 20, then the named clip at depth 1, so a lookup has
                    // other children to tell apart. The JavaScript twin has the same 19 at each of
                    // its three levels.
                    for (const char* name : {"a", "b", "c"}) {
                        for (int i = 2; i <= 20; ++i)
                            a.push({i, std::string("s") + std::to_string(i), 2, r(1), "createEmptyMovieClip"})
                                .record(kCallMethod)
                                .record(kPop);
                        // Storing the new clip in register 1 makes it the parent for the next
                        // name, which nests b in a and c in b. It must come after the siblings, or
                        // they would land one level too deep.
                        a.push({1, name, 2, r(1), "createEmptyMovieClip"}).record(kCallMethod).storeRegister(1);
                        a.record(kPop);
                    }
                    // Register 1 is now c. Without this start value the first read would give
                    // undefined, and the sum would turn into NaN.
                    a.push({r(1), "x", 0}).record(kSetMember);
                },
                run),
            "var _root = {a: {b: {c: {x: 0}}}};"
            "for (var i = 2; i <= 20; i++) { _root['s' + i] = {}; _root.a['s' + i] = {}; _root.a.b['s' + i] = {}; }"
            "function run() { for (var i = 0; i < 1e5; i++) _root.a.b.c.x = (_root.a.b.c.x + i) % 1000003;"
            " return _root.a.b.c.x; }"};
}

Bench classMethods() {
    const double n = 3e5;
    // function A() { this.k = 1; } A.prototype.f = function(v) { return v + this.k; };
    // B extends A; C extends B; o = new C(); s = 0; n times: s = o.f(s) % 1000003;
    Actions ctor;
    // Register 1 is `this`, so k becomes a property of the object under construction, not of a
    // prototype.
    ctor.push({r(1), "k", 1}).record(kSetMember);
    Actions method;
    // Returns v + this.k: v is in register 2 because `this` takes register 1.
    method.push({r(2), r(1), "k"}).record(kGetMember).record(kAdd2).record(kReturn);
    // super(), with `this` in register 1 and `super` in register 2
    Actions callSuper;
    // C's constructor runs B's and B's runs A's, all on the same object, which is how o gets its
    // k. The call is made for that effect, so its result is popped.
    callSuper.push({0, r(2), ""}).record(kCallMethod).record(kPop);
    Actions run;
    // One object serves all the passes, so construction costs next to nothing in the measured
    // time.
    run.push({0, "C"}).record(kNewObject).storeRegister(3).record(kPop);
    run.push({0}).storeRegister(2).record(kPop);
    loop(
        run, 1, n,
        [](Actions& a) {
            // k is 1, so each pass adds 1 and the checksum is 300000; the remainder by 1000003 is
            // computed each time but never changes the value.
            a.push({r(2), 1, r(3), "f"}).record(kCallMethod).push({1000003}).record(kModulo);
            a.storeRegister(2).record(kPop);
        },
        "l");
    run.push({r(2)}).record(kReturn);
    return {"class method calls, 3-level chain",
            programMovie(
                [&](Actions& a) {
                    a.defineFunction2("A", 2, kThisInR1, {}, ctor);
                    // A.prototype and "f" wait on the stack while the next line supplies the
                    // function, which SetMember then stores as the method.
                    a.push({"A"}).record(kGetVariable).push({"prototype"}).record(kGetMember).push({"f"});
                    a.defineFunction2("", 3, kThisInR1, {{2, "v"}}, method).record(kSetMember);
                    // B must come before C, because C looks up B as its base when Extends runs. A
                    // call of o.f then searches o, C.prototype and B.prototype before it finds f
                    // in A.prototype.
                    for (const char* name : {"B", "C"}) {
                        // function name() { super(); } name extends the previous class
                        a.defineFunction2(name, 3, kThisAndSuper, {}, callSuper);
                        // Extends takes the base class from the top of the stack and the derived
                        // class from below it, so the order of these two lookups decides which one
                        // inherits.
                        a.push({name}).record(kGetVariable).push({name[0] == 'B' ? "A" : "B"}).record(kGetVariable);
                        a.record(kExtends);
                    }
                },
                run),
            "function A() { this.k = 1; } A.prototype.f = function(v) { return v + this.k; };"
            "function B() { A.call(this); } B.prototype = Object.create(A.prototype);"
            "function C() { B.call(this); } C.prototype = Object.create(B.prototype);"
            "function run() { var o = new C(), s = 0; for (var i = 0; i < 3e5; i++) s = o.f(s) % 1000003;"
            " return s; }"};
}

// A movie of `count` clips, each a 40-pixel square, moved by its onEnterFrame handler and
// bouncing off the edges of a 1920×1080 stage; 30 frames per second.
constexpr int kStageW = 1920, kStageH = 1080;
// Gives a period of 1000 / 30, about 33.3 ms, which main prints beside the measured frame times.
constexpr double kFps = 30;

// Builds the movie in three steps: a square as character 1, a one-frame sprite around it as
// character 2, and a script that copies one placed instance `count` times. The positions and
// speeds depend on i alone, so every run moves the same clips the same way.
std::vector<uint8_t> bouncingClips(int count) {
    using namespace swfwriter;
    Movie m(8, Rect{0, kStageW * 20, 0, kStageH * 20}, kFps);
    m.setBackgroundColor(Rgba{0x10, 0x20, 0x40, 255});
    Shape square({FillStyle::solid(Rgba{0xF0, 0xC0, 0x20, 255})}, {});
    // Fill styles are numbered from 1. Shape coordinates are in twips, so 40 × 20 = 800 is 40
    // pixels.
    square.fill1(1).rect(0, 0, 40 * 20, 40 * 20);
    m.defineShape(1, square, 1);
    TagStream sprite;
    sprite.placeObject(1, 1, Matrix::translate(0, 0));
    sprite.showFrame();
    sprite.end();
    m.defineSprite(2, sprite);
    Place dot;
    dot.depth = 1;
    dot.character = 2;
    // The original sits 100 pixels left of the stage, so its 40-pixel square is out of sight. It
    // gets no handler and stays there, serving only as the source of the copies.
    dot.matrix = Matrix::translate(-100 * 20, 0);
    // The script finds the original by this name, so it must match the "dot" in the loop below.
    dot.name = "dot";
    m.placeObject2(dot);
    // function move() { x = this._x + this.vx; if (x < 0 || x > W) this.vx = -this.vx;
    //                   this._x = x; and the same for _y, vy and H }
    Actions move;
    // Writes the same code twice, for x and then y. The labels end in the property name, flip_x
    // and flip_y, so that the two halves do not jump into each other.
    for (const auto& [pos, speed, limit] :
         {std::make_tuple("_x", "vx", kStageW), std::make_tuple("_y", "vy", kStageH)}) {
        std::string flip = std::string("flip") + pos, set = std::string("set") + pos;
        // Register 1 is the clip the handler is called on, and register 2 keeps the new position
        // for the tests and the final write.
        move.push({r(1), pos}).record(kGetMember).push({r(1), speed}).record(kGetMember).record(kAdd2);
        move.storeRegister(2).record(kPop);
        // Either test going true leads to the flip; when both fail, the jump on the next line
        // skips it.
        move.push({r(2), 0}).record(kLess2).ifTrue(flip);
        move.push({r(2), limit}).record(kGreater).ifTrue(flip).jump(set);
        // The new speed is 0 minus the old one. At 1918 with speed 7 the clip reaches 1925, so the
        // speed becomes -7 and 1925 is still stored; the next frame brings it back to 1918, within
        // the limits, so it does not flip again at once.
        move.label(flip).push({r(1), speed, 0, r(1), speed}).record(kGetMember).record(kSubtract);
        move.record(kSetMember);
        move.label(set).push({r(1), pos, r(2)}).record(kSetMember);
    }
    // for (i = 0; i < count; i++) { c = dot.duplicateMovieClip("d" + i, i); c._x = i * 37 % W;
    //   c._y = i * 53 % H; c.vx = i % 7 + 1; c.vy = i % 5 + 1; c.onEnterFrame = move; }
    Actions a;
    // Three registers are enough: 0, `this` in 1 and the new position in 2.
    a.defineFunction2("move", 3, kThisInR1, {}, move);
    loop(
        a, 1, count,
        [](Actions& b) {
            // Arguments go last first: the depth i, then the name "d" + i, then the count 2, the
            // original clip and the method name. The name and depth differ for each copy, so no
            // copy replaces another.
            b.push({r(1), "d", r(1)}).record(kAdd2).push({2, "dot"}).record(kGetVariable);
            b.push({"duplicateMovieClip"}).record(kCallMethod).storeRegister(2).record(kPop);
            // The factors spread the clips over the stage. Clip 100 starts at 3700 % 1920 = 1780
            // across and 5300 % 1080 = 980 down.
            b.push({r(2), "_x", r(1), 37}).record(kMultiply).push({kStageW}).record(kModulo).record(kSetMember);
            b.push({r(2), "_y", r(1), 53}).record(kMultiply).push({kStageH}).record(kModulo).record(kSetMember);
            // Adding 1 keeps the speed from being 0: vx runs from 1 to 7 and vy from 1 to 5, so
            // every clip moves in both directions.
            b.push({r(2), "vx", r(1), 7}).record(kModulo).push({1}).record(kAdd2).record(kSetMember);
            b.push({r(2), "vy", r(1), 5}).record(kModulo).push({1}).record(kAdd2).record(kSetMember);
            // All the copies share one function object; `this` tells it which clip to move.
            b.push({r(2), "onEnterFrame", "move"}).record(kGetVariable).record(kSetMember);
        },
        "l");
    m.doAction(a);
    m.showFrame();
    m.end();
    return m.finish();
}

// ActionScript 3 code with forward and backward jumps to named places.
struct Code {
    swfwriter::AbcWriter::Bytes bytes;
    // Byte offsets from the start of the code; done() turns them into distances.
    std::map<std::string, size_t> places;
    std::vector<std::pair<size_t, std::string>> jumps;  // offset of an s24, its target
    // Operands are written as variable-length u30 numbers. PushByte takes a single raw byte, which
    // is the same thing for values below 128, and those are the ones used here.
    Code& op(uint8_t code, std::initializer_list<uint32_t> args = {}) {
        bytes.push_back(code);
        for (uint32_t a : args) swfwriter::AbcWriter::u30(bytes, a);
        return *this;
    }
    // A backward jump has to land on a label instruction to pass AVM2 verification. The offset is
    // taken before that byte is added, so the jump arrives at the label and not after it.
    Code& place(const std::string& name, bool backwardTarget = false) {
        places[name] = bytes.size();
        if (backwardTarget) bytes.push_back(0x09);  // label
        return *this;
    }
    // The target may not be placed yet, so three zero bytes hold the room and done() fills them
    // in.
    Code& jump(uint8_t code, const std::string& to) {
        bytes.push_back(code);
        jumps.push_back({bytes.size(), to});
        swfwriter::AbcWriter::s24(bytes, 0);
        return *this;
    }
    // A jump distance counts from the byte after its three-byte field. A field at 10 with its
    // target at 20 gets 20 - 13 = 7; one at 50 with its target at 20 gets -33, stored low byte
    // first as DF FF FF. A jump to a name never placed makes places.at throw.
    swfwriter::AbcWriter::Bytes done() {
        for (const auto& [at, to] : jumps) {
            int32_t delta = static_cast<int32_t>(places.at(to)) - static_cast<int32_t>(at + 3);
            bytes[at] = static_cast<uint8_t>(delta);
            bytes[at + 1] = static_cast<uint8_t>(delta >> 8);
            bytes[at + 2] = static_cast<uint8_t>(delta >> 16);
        }
        return bytes;
    }
};

// The ActionScript 3 twin of bouncingClips: the document class makes `count` MovieClips,
// each drawing a 40-pixel square with its Graphics, and one enterFrame listener moves them
// all, bouncing off the edges.
std::vector<uint8_t> bouncingSprites(int count) {
    using swfwriter::AbcWriter;
    AbcWriter abc;
    // Names become indices into this one writer's tables, so all the methods below have to be
    // built with the same writer.
    auto q = [&](const char* n) { return abc.qname(n); };
    const uint32_t clip = abc.qname("MovieClip", "flash.display");
    // Inside this function these names hide those of swf::avm1, such as kMultiply and kModulo,
    // whose values belong to the other instruction set. Entries without a number count up from the
    // one before: kGetLocal1 is 0xD1 and kSetLocal3 is 0xD7.
    enum : uint8_t {
        kGetLocal0 = 0xD0,
        kGetLocal1,
        kGetLocal2,
        kGetLocal3,
        kSetLocal1 = 0xD5,
        kSetLocal2,
        kSetLocal3,
        kGetLocal = 0x62,
        kSetLocal = 0x63,
        kPushByte = 0x24,
        kPushShort = 0x25,
        kIfNlt = 0x0C,
        kIfNgt = 0x0E,
        kJump = 0x10,
        kIfLt = 0x15,
        kGetProperty = 0x66,
        kSetProperty = 0x61,
        kCallPropVoid = 0x4F,
        kCallProperty = 0x46,
        kAdd = 0xA0,
        kMultiply = 0xA2,
        kModulo = 0xA4,
        kNegate = 0x90,
        kIncLocalI = 0xC2,
        kDup = 0x2A,
        kReturnVoid = 0x47,
        kPushScope = 0x30,
        kConstructSuper = 0x49,
        kGetLex = 0x60,
        kConstruct = 0x42,
        kPushString = 0x2C,
        kNewFunction = 0x40,
    };
    // function (e) { var root = e.currentTarget; for (var i = 0; i < root.numChildren; i++) {
    //   var c = root.getChildAt(i); var x = c.x + c.vx; if (x < 0 || x > W) c.vx = -c.vx; c.x = x; (y too) } }
    Code move;
    // Local 1 is the event, 2 the object that holds the sprites, 3 the index i, 4 the current
    // sprite and 5 its new position.
    move.op(kGetLocal1).op(kGetProperty, {q("currentTarget")}).op(kSetLocal2).op(kPushByte, {0}).op(kSetLocal3);
    // The loop leaves when i is not less than numChildren, which is read again on every pass.
    move.place("loop", true).op(kGetLocal3).op(kGetLocal2).op(kGetProperty, {q("numChildren")}).jump(kIfNlt, "end");
    move.op(kGetLocal2).op(kGetLocal3).op(kCallProperty, {q("getChildAt"), 1}).op(kSetLocal, {4});
    for (const auto& [pos, speed, limit] : {std::make_tuple("x", "vx", kStageW), std::make_tuple("y", "vy", kStageH)}) {
        std::string flip = std::string("flip") + pos, set = std::string("set") + pos;
        move.op(kGetLocal, {4}).op(kGetProperty, {q(pos)}).op(kGetLocal, {4}).op(kGetProperty, {q(speed)}).op(kAdd);
        // The new position is stored in local 5 and loaded again, because the comparison consumes
        // the copy on the stack.
        move.op(kSetLocal, {5}).op(kGetLocal, {5}).op(kPushByte, {0}).jump(kIfLt, flip);
        // Here the jump skips the flip when the limit is not exceeded; otherwise the code runs on
        // into it.
        move.op(kGetLocal, {5}).op(kPushShort, {static_cast<uint32_t>(limit)}).jump(kIfNgt, set);
        // The sprite is loaded twice: GetProperty consumes one for the old speed, and the other
        // stays below as the target of SetProperty. The flip then runs on into the position write.
        move.place(flip).op(kGetLocal, {4}).op(kGetLocal, {4}).op(kGetProperty, {q(speed)}).op(kNegate);
        move.op(kSetProperty, {q(speed)});
        move.place(set).op(kGetLocal, {4}).op(kGetLocal, {5}).op(kSetProperty, {q(pos)});
    }
    move.op(kIncLocalI, {3}).jump(kJump, "loop").place("end").op(kReturnVoid);
    const uint32_t mover = abc.method(1, move.done(), 8, 4, 0, 6);
    // function Main() { super(); for (var i = 0; i < count; i++) { var s = new MovieClip();
    //   s.graphics.beginFill(0xF0C0); s.graphics.drawRect(0, 0, 40, 40); s.x = i * 37 % W; s.y = i * 53 % H;
    //   s.vx = i % 7 + 1; s.vy = i % 5 + 1; addChild(s); } addEventListener("enterFrame", move); }
    Code init;
    // The object goes on the scope stack first, then the base constructor runs; local 1 is the
    // index i, from 0.
    init.op(kGetLocal0).op(kPushScope).op(kGetLocal0).op(kConstructSuper, {0}).op(kPushByte, {0}).op(kSetLocal1);
    // PushShort carries a signed 16-bit value, so `count` can go up to 32767.
    init.place("loop", true).op(kGetLocal1).op(kPushShort, {static_cast<uint32_t>(count)}).jump(kIfNlt, "end");
    init.op(kGetLex, {clip}).op(kConstruct, {0}).op(kSetLocal2);
    // The graphics object is duplicated because each of the two calls consumes one. 0x70C0 is the
    // colour main looks for as 0xFF0070C0 when it counts painted pixels.
    init.op(kGetLocal2).op(kGetProperty, {q("graphics")}).op(kDup).op(kPushShort, {0x70C0});
    init.op(kCallPropVoid, {q("beginFill"), 1});
    // Arguments go in their written order here, unlike in the ActionScript 2 code, and Graphics
    // measures in pixels, so 40 needs no factor of 20.
    init.op(kPushByte, {0}).op(kPushByte, {0}).op(kPushByte, {40}).op(kPushByte, {40});
    init.op(kCallPropVoid, {q("drawRect"), 4});
    // The factors, limits and speed rules are those of bouncingClips, so both movies start with
    // the same layout and do comparable work.
    for (const auto& [pos, factor, limit] : {std::make_tuple("x", 37, kStageW), std::make_tuple("y", 53, kStageH)}) {
        init.op(kGetLocal2).op(kGetLocal1).op(kPushByte, {static_cast<uint32_t>(factor)}).op(kMultiply);
        init.op(kPushShort, {static_cast<uint32_t>(limit)}).op(kModulo).op(kSetProperty, {q(pos)});
    }
    for (const auto& [speed, modulus] : {std::make_pair("vx", 7), std::make_pair("vy", 5)}) {
        // vx and vy are not declared anywhere; they can be set because MovieClip is a dynamic
        // class.
        init.op(kGetLocal2).op(kGetLocal1).op(kPushByte, {static_cast<uint32_t>(modulus)}).op(kModulo);
        init.op(kPushByte, {1}).op(kAdd).op(kSetProperty, {q(speed)});
    }
    init.op(kGetLocal0).op(kGetLocal2).op(kCallPropVoid, {q("addChild"), 1});
    init.op(kIncLocalI, {1}).jump(kJump, "loop").place("end");
    // The listener is put on the Main object, so the handler's e.currentTarget is Main and its
    // children are the sprites.
    init.op(kGetLocal0).op(kPushString, {abc.string("enterFrame")}).op(kNewFunction, {mover});
    init.op(kCallPropVoid, {q("addEventListener"), 2}).op(kReturnVoid);
    const uint32_t main = q("Main");
    // Main extends MovieClip. The first method is the constructor built above; the second does
    // nothing but return.
    const uint32_t cls =
        abc.defineClass(main, clip, abc.method(0, init.done(), 8, 4, 0, 3), abc.method(0, {kReturnVoid}));
    Code script;
    // Creates the class from its base and stores it under the name Main, where the link in tag 76
    // below can find it.
    script.op(kGetLocal0).op(kPushScope).op(0x65, {0}).op(kGetLex, {clip}).op(0x58, {cls}).op(0x68, {main});
    script.op(kReturnVoid);
    abc.script(abc.method(0, script.done()), cls);

    using namespace swfwriter;
    Movie m(10, Rect{0, kStageW * 20, 0, kStageH * 20}, kFps);
    // Bit 0x08 marks the movie as ActionScript 3.
    m.fileAttributes(0x08);
    m.setBackgroundColor(Rgba{0x10, 0x20, 0x40, 255});
    // The tag's header before the code: four bytes of flags and the zero that ends its name.
    Bytes doAbc{0, 0, 0, 0, 0};
    Bytes body = abc.bytes();
    doAbc.insert(doAbc.end(), body.begin(), body.end());
    m.tag(82, doAbc);
    // One entry, little-endian: character 0, the main timeline, is tied to the class Main. That
    // makes Main the document class, whose constructor builds the scene.
    m.tag(76, {1, 0, 0, 0, 'M', 'a', 'i', 'n', 0});
    m.showFrame();
    m.end();
    return m.finish();
}

// The JavaScript below has its own literal 300 for the frames; change both together, or the two
// sides do different amounts of work.
constexpr int kClipFrames = 300;

// duktape's twin keeps a scene of the same size as the player's: a root with the 301
// clips (the original and its duplicates) as children by depth, each with a matrix in
// twips that _x and _y read and write, a change count and a frame; each frame walks the
// scene for the enter-frame order (children before parents, later depths first), calls
// the handlers and advances every timeline, as the player does.
Bench clips() {
    auto bytes = bouncingClips(300);
    return {"300 clips moved by onEnterFrame", swf::loadMovie(bytes.data(), bytes.size()),
            "function Clip(depth) { this.depth = depth; this.children = [];"
            " this.matrix = {a: 1, b: 0, c: 0, d: 1, tx: 0, ty: 0}; this.frame = 1; this.frames = 1;"
            " this.changes = 0; }"
            "Clip.prototype = {"
            " get _x() { return this.matrix.tx / 20; }, set _x(v) { this.matrix.tx = Math.round(v * 20);"
            " this.changes++; },"
            " get _y() { return this.matrix.ty / 20; }, set _y(v) { this.matrix.ty = Math.round(v * 20);"
            " this.changes++; } };"
            "var root = new Clip(0); var dot = new Clip(1); dot._x = -100; root.children.push(dot);"
            "function move() { var x = this._x + this.vx; if (x < 0 || x > 1920) this.vx = -this.vx;"
            " this._x = x; var y = this._y + this.vy; if (y < 0 || y > 1080) this.vy = -this.vy;"
            " this._y = y; }"
            "for (var i = 0; i < 300; i++) { var c = new Clip(16384 + i); c._x = i * 37 % 1920;"
            " c._y = i * 53 % 1080; c.vx = i % 7 + 1; c.vy = i % 5 + 1; c.onEnterFrame = move;"
            " root.children.push(c); }"
            "function walk(t, order) { for (var j = t.children.length - 1; j >= 0; j--)"
            " walk(t.children[j], order); order.push(t); }"
            "function advance(t) { for (var j = 0; j < t.children.length; j++) advance(t.children[j]);"
            " if (t.frames > 1) t.frame = t.frame % t.frames + 1; }"
            "function run() { for (var f = 0; f < 300; f++) { var order = []; walk(root, order);"
            " for (var j = 0; j < order.length; j++) if (order[j].onEnterFrame) order[j].onEnterFrame();"
            " advance(root); } return Math.round(root.children[8]._x); }"};
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Our side: the program's trace line, or for the clip movie the frames played.
double runOurs(const Bench& p, std::string& result, std::string& stopped) {
    auto start = Clock::now();
    // This program is chosen by its name. It traces nothing, so its stage is advanced without
    // rendering, and the time includes building the stage.
    if (std::strstr(p.name, "clips")) {
        swf::Stage stage(p.movie);
        for (int f = 0; f < kClipFrames; ++f) stage.advance();
        double ms = msSince(start);
        stopped = stage.vm()->stopReason();
        // An empty result tells main that there is no checksum to compare.
        result.clear();
        return ms;
    }
    swf::TraceRun run = swf::traceMovie(p.movie, 1);
    double ms = msSince(start);
    // A missing trace line becomes "(nothing)" and not an empty string, which main would take for
    // the clip program.
    result = run.lines.empty() ? "(nothing)" : run.lines.front();
    stopped = run.scriptsStopped;
    return ms;
}

// The ActionScript 3 twin: the time its script takes (the engine is made first).
double runAs3(const std::vector<uint8_t>& abc, std::string& result, std::string& stopped) {
    std::vector<std::string> lines;
    swf::avm2::Vm vm([&](const std::string& l) { lines.push_back(l); }, nullptr, 10, 0, 5);
    std::string why;
    auto start = Clock::now();
    // The class setup and the script both fall within the measured time, since loading is the one
    // call made here.
    bool loaded = vm.loadAbc(abc.data(), abc.size(), false, &why);
    double ms = msSince(start);
    result = lines.empty() ? "(nothing)" : lines.front();
    // A refusal to load goes out through the same string as a stopped script, so main reports
    // either one and prints no ratio.
    stopped = loaded ? vm.stopReason() : "refused: " + why;
    return ms;
}

// duktape's side: the script times run() itself, so start-up and parsing are left out.
double runDuk(const std::string& duk, const Bench& p, std::string& result) {
    // mkstemp writes the final name over the X's, so this has to be a writable array.
    char path[] = "/tmp/swf_script_speedXXXXXX";
    int fd = mkstemp(path);
    // A negative time means no measurement; main then leaves the round out.
    if (fd < 0) return -1;
    close(fd);
    {
        // The block closes the stream, which puts the whole script on disk before duk opens it.
        std::ofstream js(path);
        // Prints exactly two lines, the checksum and then the milliseconds, in the order they are
        // read below.
        js << p.js << "\nvar t0 = Date.now(); var r = run(); var t1 = Date.now();\n"
           << "print(r); print(t1 - t0);\n";
    }
    std::string command = "'" + duk + "' " + path;
    FILE* pipe = popen(command.c_str(), "r");
    double ms = -1;
    if (pipe) {
        char line[256];
        // The line end is stripped so that the text can equal our trace line exactly.
        if (std::fgets(line, sizeof line, pipe)) {
            result = line;
            while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
        }
        // If duk fails before printing the second line, ms stays -1 and the round does not count.
        if (std::fgets(line, sizeof line, pipe)) ms = std::atof(line);
        pclose(pipe);
    }
    std::remove(path);
    return ms;
}

// A path from the command line is returned without a check. Otherwise the first executable `duk`
// in the two directories wins, and an empty result makes main skip duktape.
std::string findDuk(const char* given) {
    if (given) return given;
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        std::string path = std::string(dir) + "/duk";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    const char* dukArg = nullptr;
    const char* only = nullptr;
    // Options come in pairs, so a last word without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        // A value that is not a number reads as 0 and becomes one round.
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--duk") == 0) dukArg = argv[i + 1];
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }
    std::string duk = findDuk(dukArg);
    if (duk.empty()) std::printf("duk not found (package duktape): our times only\n");

    std::vector<Bench> programs = {arithmetic(), properties(), calls(),        strings(),
                                   sorting(),    deepPaths(),  classMethods(), clips()};
    if (only)
        programs.erase(std::remove_if(programs.begin(), programs.end(),
                                      [&](const Bench& b) { return !std::strstr(b.name, only); }),
                       programs.end());
    struct Times {
        // 1e300 stands for "not measured": any real time is smaller and replaces it, and a value
        // still at 1e300 shows that duktape gave no time.
        double ours = 1e300, theirs = 1e300, as3 = 1e300;
        std::string ourResult, theirResult, stopped, as3Result;
    };
    std::vector<Times> times(programs.size());
    std::vector<std::vector<uint8_t>> twins;  // the ActionScript 3 twins' ABC, where there is one
    // Filled after the --only filter, so that twins[i] belongs to programs[i]. An empty entry
    // means there is no twin.
    for (const Bench& p : programs) twins.push_back(as3twins::program(p.name));
    int status = 0;
    double logRatios = 0, as3LogRatios = 0;
    int ratios = 0, as3Ratios = 0;
    for (const Bench& p : programs)
        if (!p.movie) {
            std::fprintf(stderr, "%s: the movie does not load\n", p.name);
            return 1;
        }
    // Rounds are the outer loop, so a busy spell on the machine falls on several programs and not
    // on every run of one.
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            Times& t = times[i];
            t.ours = std::min(t.ours, runOurs(programs[i], t.ourResult, t.stopped));
            if (!twins[i].empty()) {
                // A separate string, so that an AS3 run without trouble does not wipe out a stop
                // reason from our own run just above.
                std::string stopped;
                t.as3 = std::min(t.as3, runAs3(twins[i], t.as3Result, stopped));
                if (!stopped.empty()) t.stopped = "AS3: " + stopped;
            }
            if (!duk.empty()) {
                double ms = runDuk(duk, programs[i], t.theirResult);
                if (ms >= 0) t.theirs = std::min(t.theirs, ms);
            }
        }
    }
    std::printf("Scripts: ms for each program (fastest of %d rounds), ours against duktape\n", rounds);
    std::printf("%-34s %10s %10s %8s %10s %8s\n", "program", "ours", "duktape", "ratio", "AS3", "ratio");
    for (size_t i = 0; i < programs.size(); ++i) {
        const Times& t = times[i];
        // A stopped script did only part of its work, so its time is not compared and stays out of
        // the means.
        if (!t.stopped.empty()) {
            std::printf("%-34s scripts stopped: %s\n", programs[i].name, t.stopped.c_str());
            status = 1;
            continue;
        }
        bool clipProgram = t.ourResult.empty();
        if (!duk.empty() && !clipProgram && t.ourResult != t.theirResult) {
            std::printf("%-34s results differ: ours %s, duktape %s\n", programs[i].name, t.ourResult.c_str(),
                        t.theirResult.c_str());
            status = 1;
        }
        bool twin = !twins[i].empty();
        // The twin is checked against our own result, so this works without duktape too.
        if (twin && t.as3Result != t.ourResult) {
            std::printf("%-34s AS3 result differs: %s, ours %s\n", programs[i].name, t.as3Result.c_str(),
                        t.ourResult.c_str());
            status = 1;
        }
        if (duk.empty() || t.theirs >= 1e300) {
            std::printf("%-34s %10.1f %10s\n", programs[i].name, t.ours, "-");
        } else {
            // Date.now counts whole milliseconds, so duktape can report 0. The floor of 0.5 avoids
            // dividing by it: 3 ms against 0 gives 6.00.
            double ratio = t.ours / std::max(t.theirs, 0.5);
            std::printf("%-34s %10.1f %10.1f %8.2f", programs[i].name, t.ours, t.theirs, ratio);
            if (twin) {
                double as3Ratio = t.as3 / std::max(t.theirs, 0.5);
                std::printf(" %10.1f %8.2f", t.as3, as3Ratio);
                as3LogRatios += std::log(as3Ratio);
                ++as3Ratios;
            }
            std::printf("\n");
            // Adding logarithms gives the geometric mean at the end, in which ratios of 0.5 and 2
            // balance out to 1.
            logRatios += std::log(ratio);
            ++ratios;
        }
    }
    if (ratios)
        std::printf("%-34s %10s %10s %8.2f %10s %8.2f\n", "geometric mean", "", "", std::exp(logRatios / ratios), "",
                    as3Ratios ? std::exp(as3LogRatios / as3Ratios) : 0.0);

    // A filtered run ends here, without the frame-time measurements.
    if (only) return status;

    // Frame time: advance and render 500 script-moved clips at 1920×1080.
    auto bytes = bouncingClips(500);
    auto movie = swf::loadMovie(bytes.data(), bytes.size());
    swf::Player player(movie);
    // Both movies are drawn into this one surface, so the two frame times are for the same number
    // of pixels.
    swf::Surface surface(kStageW, kStageH);
    double best = 1e300, bestScript = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        for (int f = 0; f < 30; ++f) {
            player.advance();
            player.render(surface, swf::Quality::kHigh);
        }
        best = std::min(best, msSince(start) / 30);
        // The same player goes on without rendering, which gives the share of scripts and display
        // list alone. Each stretch is 30 frames, divided back to one.
        start = Clock::now();
        for (int f = 0; f < 30; ++f) player.advance();
        bestScript = std::min(bestScript, msSince(start) / 30);
    }
    std::printf(
        "500 clips moved by script at %dx%d: %.2f ms per frame (%.2f of it scripts and display "
        "list), frame period %.1f ms\n",
        kStageW, kStageH, best, bestScript, 1000 / kFps);

    // The same with ActionScript 3: 500 sprites drawn by Graphics, one enterFrame listener.
    auto as3Bytes = bouncingSprites(500);
    auto as3Movie = swf::loadMovie(as3Bytes.data(), as3Bytes.size());
    swf::Player as3Player(as3Movie);
    // The movie has no trace call, so any line at all is taken as an error report. The check uses
    // its own run and leaves as3Player where it was.
    swf::TraceRun check = swf::traceMovie(as3Movie, 2);
    if (!check.lines.empty() || !check.scriptsStopped.empty()) {
        std::printf("the ActionScript 3 movie failed: %s %s\n", check.lines.empty() ? "" : check.lines[0].c_str(),
                    check.scriptsStopped.c_str());
        return 1;
    }
    // The squares are on the screen: about 500 * 40 * 40 pixels of their colour.
    as3Player.render(surface, swf::Quality::kHigh);
    // Guards the timing below: a movie that runs but draws nothing would look fast. The limit of
    // 100000 is an eighth of the 800000 pixels, which leaves room for squares that overlap or
    // cross the edge.
    size_t painted = 0;
    for (int y = 0; y < kStageH; ++y)
        for (int x = 0; x < kStageW; ++x) painted += surface.row(y)[x] == 0xFF0070C0u;
    if (painted < 100000) {
        std::printf("the ActionScript 3 movie drew %zu pixels of its squares\n", painted);
        return 1;
    }
    // Measured in the same way as the ActionScript 2 movie, so that as3Best / best compares like
    // with like.
    double as3Best = 1e300, as3Script = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        for (int f = 0; f < 30; ++f) {
            as3Player.advance();
            as3Player.render(surface, swf::Quality::kHigh);
        }
        as3Best = std::min(as3Best, msSince(start) / 30);
        start = Clock::now();
        for (int f = 0; f < 30; ++f) as3Player.advance();
        as3Script = std::min(as3Script, msSince(start) / 30);
    }
    std::printf(
        "500 sprites moved by an ActionScript 3 enterFrame listener at %dx%d: %.2f ms per frame (%.2f of it "
        "scripts and display list), %.2fx the ActionScript 2 movie, frame period %.1f ms\n",
        kStageW, kStageH, as3Best, as3Script, as3Best / best, 1000 / kFps);
    // 1 if a program stopped or a checksum differed; slow times alone do not change it.
    return status;
}
