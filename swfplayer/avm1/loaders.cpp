// What movies load from outside: LoadVars, MovieClipLoader, XML's load and send, and the
// MovieClip methods loadMovie, loadVariables and getURL. A screensaver carries one movie and
// has no web, so every load fails as the reference player fails to read a missing file: a
// frame later, with onData(undefined) (whose default handler calls onLoad(false)) or, for
// MovieClipLoader, onLoadError(target, "URLNotFound"); the target of loadMovie stays as it
// was. LoadVars' own text form (decode, toString) works as documented.
#include "swfplayer/avm1/loaders.h"

#include "swfplayer/avm1/library.h"
#include "swfplayer/stage/stage.h"

#include <cctype>

namespace swf::avm1 {

void reportLoadFailure(Vm& vm, const Value& receiver, const char* method, Args args) {
    Interval i;
    i.fn = receiver;
    i.method = method;
    i.args = std::move(args);
    i.once = true;
    i.periodMs = 1;  // the next frame's timers
    vm.addInterval(std::move(i));
}

namespace {

// %XX and '+' as in a URL's query.
std::string urlDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string escaped(Vm& vm, const std::string& s) {
    Args args{Value::string(s)};
    return vm.toString(vm.callMethod(Value::object(vm.global), "escape", args));
}

// ---------------------------------------------------------------- LoadVars

Value loadVarsCtor(Vm&, const Value&, Args&) { return Value(); }

// decode("a=1&b=two"): each pair becomes a property, decoded.
Value loadVarsDecode(Vm& vm, const Value& self, Args& a) {
    if (!self.isObject() || a.empty()) return Value();
    std::string text = vm.toString(a[0]);
    size_t at = 0;
    while (at <= text.size()) {
        size_t amp = text.find('&', at);
        if (amp == std::string::npos) amp = text.size();
        std::string pair = text.substr(at, amp - at);
        size_t eq = pair.find('=');
        if (!pair.empty()) {
            std::string name = urlDecode(pair.substr(0, eq));
            std::string value = eq == std::string::npos ? "" : urlDecode(pair.substr(eq + 1));
            vm.set(self, name, Value::string(value));
        }
        at = amp + 1;
    }
    return Value();
}

// The enumerable properties as name=value pairs, escaped, joined by '&'.
Value loadVarsToString(Vm& vm, const Value& self, Args&) {
    if (!self.isObject()) return Value::string("");
    std::string out;
    for (const std::string& name : vm.enumerate(self.asObject())) {
        Value v = vm.get(self, name);
        if (v.isObject() && v.asObject()->isFunction()) continue;
        if (!out.empty()) out += '&';
        out += escaped(vm, name) + "=" + escaped(vm, vm.toString(v));
        vm.checkLength(out.size());
    }
    return Value::string(out);
}

// load(url), sendAndLoad(url, target): true, and the receiver hears of the failure later.
Value loadVarsLoad(Vm& vm, const Value& self, Args& a) {
    if (!self.isObject() || a.empty()) return Value::boolean(false);
    reportLoadFailure(vm, self, "onData", {Value()});
    return Value::boolean(true);
}
Value loadVarsSendAndLoad(Vm& vm, const Value&, Args& a) {
    if (a.size() < 2 || !a[1].isObject()) return Value::boolean(false);
    reportLoadFailure(vm, a[1], "onData", {Value()});
    return Value::boolean(true);
}
Value loadVarsSend(Vm&, const Value&, Args& a) { return Value::boolean(!a.empty()); }

// The default onData: undefined is a failed load, anything else the loaded text.
Value loadVarsOnData(Vm& vm, const Value& self, Args& a) {
    Value src = arg(a, 0);
    bool ok = !src.isUndefined();
    if (ok) {
        Args text{src};
        vm.callMethod(self, "decode", text);
    }
    vm.set(self, "loaded", Value::boolean(ok));
    Args result{Value::boolean(ok)};
    vm.callMethod(self, "onLoad", result);
    return Value();
}

Value nothing(Vm&, const Value&, Args&) { return Value(); }
Value trueValue(Vm&, const Value&, Args&) { return Value::boolean(true); }

// ---------------------------------------------------------------- MovieClipLoader

Value clipLoaderCtor(Vm& vm, const Value& self, Args&) {
    if (!vm.constructing()) return Value();
    Args target{self};
    vm.callMethod(vm.get(Value::object(vm.global), "AsBroadcaster"), "initialize", target);
    // The loader is one of its own listeners, so that handlers set on it are called.
    Args me{self};
    vm.callMethod(self, "addListener", me);
    return Value();
}

// loadClip(url, target): true when both are given; the listeners hear onLoadError later.
Value clipLoaderLoadClip(Vm& vm, const Value& self, Args& a) {
    if (a.size() < 2 || a[1].isNullish()) return Value::boolean(false);
    Value target = a[1];
    if (!vm.clipOf(target) && !target.isNumber()) {
        auto t = vm.resolvePath(vm.stage().rootTimeline(), vm.toString(target));
        if (t) target = Value::object(vm.clipObject(t));
    }
    reportLoadFailure(vm, self, "broadcastMessage",
                      {Value::string("onLoadError"), target, Value::string("URLNotFound")});
    return Value::boolean(true);
}

Value clipLoaderGetProgress(Vm& vm, const Value&, Args&) {
    Object* o = vm.newObject();
    vm.setOf(o, "bytesLoaded", Value::number(0));
    vm.setOf(o, "bytesTotal", Value::number(0));
    return Value::object(o);
}

// ---------------------------------------------------------------- MovieClip

// loadMovie and loadVariables read nothing and leave the clip as it is; getURL opens
// nothing.
Value clipLoadNothing(Vm&, const Value&, Args&) { return Value(); }

struct Method {
    const char* name;
    Native fn;
};

}  // namespace

void installLoaders(Vm& vm) {
    Object* loadVarsProto = vm.newObject();
    vm.define(vm.global, "LoadVars", Value::object(vm.newFunction(loadVarsCtor, loadVarsProto)), kDontEnum | kOnlySwf6);
    for (const Method& m : {Method{"decode", loadVarsDecode},
                            {"toString", loadVarsToString},
                            {"load", loadVarsLoad},
                            {"send", loadVarsSend},
                            {"sendAndLoad", loadVarsSendAndLoad},
                            {"onData", loadVarsOnData},
                            {"addRequestHeader", nothing},
                            {"getBytesLoaded", nothing},
                            {"getBytesTotal", nothing}})
        vm.defineFn(loadVarsProto, m.name, m.fn);
    vm.define(loadVarsProto, "contentType", Value::string("application/x-www-form-urlencoded"));

    Object* clipLoaderProto = vm.newObject();
    vm.define(vm.global, "MovieClipLoader", Value::object(vm.newFunction(clipLoaderCtor, clipLoaderProto)),
              kDontEnum | kOnlySwf7);
    for (const Method& m :
         {Method{"loadClip", clipLoaderLoadClip}, {"unloadClip", trueValue}, {"getProgress", clipLoaderGetProgress}})
        vm.defineFn(clipLoaderProto, m.name, m.fn);

    for (const char* name : {"loadMovie", "loadVariables", "getURL"}) vm.defineFn(vm.clipProto, name, clipLoadNothing);
}

}  // namespace swf::avm1
