// Hostile scripts that must switch a movie's scripts off: constructs that nest in native
// code (calls, try blocks, ActionCall, conversions that call back, getters, __resolve,
// watchers, apply, sort comparators), huge for-in listings and endless loops. Shared by the
// native tests of the interpreter and the tests of saverpack trace under Wine.
#pragma once

#include "swfwriter/moviewriter.h"

#include <string>
#include <vector>

namespace hostile {

using swfwriter::Actions;
using swfwriter::Bytes;

// The actions these scripts use.
enum : uint8_t {
    kSubtract = 0x0B,
    kPop = 0x17,
    kGetVariable = 0x1C,
    kSetVariable = 0x1D,
    kTrace = 0x26,
    kCallFunction = 0x3D,
    kReturn = 0x3E,
    kNewObject = 0x40,
    kInitArray = 0x42,
    kInitObject = 0x43,
    kAdd2 = 0x47,
    kGetMember = 0x4E,
    kSetMember = 0x4F,
    kCallMethod = 0x52,
    kEnumerate2 = 0x55,
    kTry = 0x8F,
    kCall = 0x9E,
};

inline Actions& getVar(Actions& a, const std::string& name) { return a.push({name}).record(kGetVariable); }

// obj.name(args...) with the arguments already pushed in reverse, the result left on the stack.
inline Actions& callMethod(Actions& a, const std::string& obj, const std::string& name, int argCount) {
    a.push({argCount});
    getVar(a, obj);
    return a.push({name}).record(kCallMethod);
}

// name = {}
inline Actions& newObject(Actions& a, const std::string& name) {
    return a.push({name, 0}).record(kInitObject).record(kSetVariable);
}

// obj.member = an anonymous function with `body`.
inline Actions& setMethod(Actions& a, const std::string& obj, const std::string& member, const Actions& body,
                          const std::vector<std::string>& params = {}) {
    getVar(a, obj);
    a.push({member}).defineFunction("", params, body);
    return a.record(kSetMember);
}

// A two-frame SWF 10 movie with ScriptLimits as given: frame 1 traces "before", runs `bad`
// and traces "after"; frame 2 traces "frame 2".
inline Bytes movieFile(const Actions& bad, uint16_t maxRecursion, uint16_t timeout) {
    swfwriter::Movie w(10, swfwriter::Rect{0, 2000, 0, 2000}, 10.0);
    w.tag(65, Bytes{uint8_t(maxRecursion), uint8_t(maxRecursion >> 8), uint8_t(timeout), uint8_t(timeout >> 8)});
    w.doAction(Actions().push({"before"}).record(kTrace));
    w.doAction(bad);
    w.doAction(Actions().push({"after"}).record(kTrace));
    w.showFrame();
    w.doAction(Actions().push({"frame 2"}).record(kTrace));
    w.showFrame();
    w.end();
    return w.finish();
}

// A script that must end the movie's scripts, and the ScriptLimits recursion to play it with.
struct Stopping {
    const char* what;
    Actions bad;
    uint16_t maxRecursion;
};

inline std::vector<Stopping> stoppingCases() {
    std::vector<Stopping> cases;
    {
        // f() { f(); } f(); at the largest recursion ScriptLimits may ask for.
        Actions body;
        body.push({0, "f"}).record(kCallFunction);
        Actions a;
        a.defineFunction("f", {}, body).push({0, "f"}).record(kCallFunction);
        cases.push_back({"recursion of depth 1,000,000 asked, 1,024 allowed", a, 65535});
    }
    {
        // 5,000 try blocks, each the whole body of the one around it.
        const int n = 5000;
        Actions a;
        for (int k = 0; k < n; ++k) {
            uint16_t size = static_cast<uint16_t>((n - 1 - k) * 11 + 7);
            a.record(kTry, Bytes{0, uint8_t(size), uint8_t(size >> 8), 0, 0, 0, 0, 0});
        }
        a.push({"x"}).record(kPop);
        cases.push_back({"5,000 nested try blocks", a, 0});
    }
    {
        // A try block whose body jumps back to the try record.
        Actions a;
        a.label("top").record(kTry, Bytes{0, 5, 0, 0, 0, 0, 0, 0}).jump("top");
        cases.push_back({"a try body that jumps back to its try", a, 0});
    }
    {
        // call(1) from frame 1's own actions.
        Actions a;
        a.push({1}).record(kCall);
        cases.push_back({"ActionCall of the running frame", a, 0});
    }
    {
        // a = [0]; a[0] = a; trace(a);
        Actions a;
        a.push({"a", 0, 1}).record(kInitArray).record(kSetVariable);
        getVar(a, "a").push({0});
        getVar(a, "a").record(kSetMember);
        getVar(a, "a").record(kTrace);
        cases.push_back({"an array that holds itself, printed", a, 1024});
    }
    {
        // o.toString = function() { return this + ""; }; trace(o);
        Actions body;
        getVar(body, "this").push({""}).record(kAdd2).record(kReturn);
        Actions a;
        newObject(a, "o");
        setMethod(a, "o", "toString", body);
        getVar(a, "o").record(kTrace);
        cases.push_back({"toString that converts this", a, 1024});
    }
    {
        // o.valueOf = function() { return this - 1; }; trace(o - 1);
        Actions body;
        getVar(body, "this").push({1}).record(kSubtract).record(kReturn);
        Actions a;
        newObject(a, "o");
        setMethod(a, "o", "valueOf", body);
        getVar(a, "o").push({1}).record(kSubtract).record(kTrace);
        cases.push_back({"valueOf that converts this", a, 1024});
    }
    {
        // g = function() { return this.x; }; o.addProperty("x", g, g); trace(o.x);
        Actions body;
        getVar(body, "this").push({"x"}).record(kGetMember).record(kReturn);
        Actions a;
        newObject(a, "o");
        a.push({"g"}).defineFunction("", {}, body).record(kSetVariable);
        getVar(a, "g");
        getVar(a, "g").push({"x"});
        callMethod(a, "o", "addProperty", 3).record(kPop);
        getVar(a, "o").push({"x"}).record(kGetMember).record(kTrace);
        cases.push_back({"a getter that reads itself", a, 1024});
    }
    {
        // o.__resolve = function(n) { return this.q; }; trace(o.q);
        Actions body;
        getVar(body, "this").push({"q"}).record(kGetMember).record(kReturn);
        Actions a;
        newObject(a, "o");
        setMethod(a, "o", "__resolve", body, {"n"});
        getVar(a, "o").push({"q"}).record(kGetMember).record(kTrace);
        cases.push_back({"__resolve that reads a missing name", a, 1024});
    }
    {
        // o.watch("x", function() { this.x = 1; return 1; }); o.x = 1;
        Actions body;
        getVar(body, "this").push({"x", 1}).record(kSetMember).push({1}).record(kReturn);
        Actions a;
        newObject(a, "o");
        a.defineFunction("", {}, body).push({"x"});
        callMethod(a, "o", "watch", 2).record(kPop);
        getVar(a, "o").push({"x", 1}).record(kSetMember);
        cases.push_back({"a watcher that assigns its property", a, 1024});
    }
    {
        // function f() { f.apply(); } f();
        Actions body;
        callMethod(body, "f", "apply", 0).record(kPop);
        Actions a;
        a.defineFunction("f", {}, body).push({0, "f"}).record(kCallFunction);
        cases.push_back({"apply of the running function", a, 1024});
    }
    {
        // a = [2, 1]; cmp = function() { a.sort(cmp); return 0; }; a.sort(cmp);
        Actions body;
        getVar(body, "cmp");
        callMethod(body, "a", "sort", 1).record(kPop).push({0}).record(kReturn);
        Actions a;
        a.push({"a", 1, 2, 2}).record(kInitArray).record(kSetVariable);
        a.push({"cmp"}).defineFunction("", {}, body).record(kSetVariable);
        getVar(a, "cmp");
        callMethod(a, "a", "sort", 1).record(kPop);
        cases.push_back({"a sort comparator that sorts again", a, 1024});
    }
    {
        // a = new Array(1000000); for (k in a) {}
        Actions a;
        a.push({"a", 1000000, 1, "Array"}).record(kNewObject).record(kSetVariable);
        getVar(a, "a").record(kEnumerate2);
        cases.push_back({"for-in over a million elements", a, 0});
    }
    {
        // for (;;) {}
        Actions a;
        a.label("top").jump("top");
        cases.push_back({"an endless loop", a, 0});
    }
    return cases;
}

}  // namespace hostile
