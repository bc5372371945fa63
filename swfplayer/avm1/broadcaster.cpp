// AsBroadcaster and the broadcasters built on it. Key, Mouse, Stage and Selection keep
// their listeners as the reference player does, but never call them: a screensaver ends at
// the first key, click or move of the mouse, and its window never changes size.
#include "swfplayer/avm1/library.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

// The object's _listeners array, or null when a script replaced it with something else.
Object* listeners(Vm& vm, const Value& self) {
    Value l = vm.get(self, "_listeners");
    return l.isObject() && l.asObject()->kind == Kind::kArray ? l.asObject() : nullptr;
}

bool sameListener(const Value& x, const Value& y) {
    if (x.type() != y.type()) return false;
    if (x.isObject()) return x.asObject() == y.asObject();
    if (x.isString()) return x.str() == y.str();
    if (x.isNumber()) return x.asNumber() == y.asNumber();
    return x.type() != Type::kBool || x.asBool() == y.asBool();
}

bool removeFrom(Object* list, const Value& listener) {
    auto& e = list->elements;
    auto at = std::find_if(e.begin(), e.end(), [&](const Value& v) { return sameListener(v, listener); });
    if (at == e.end()) return false;
    e.erase(at);
    return true;
}

// addListener(l): l goes to the end of the list, once.
Value addListener(Vm& vm, const Value& self, Args& a) {
    Object* list = listeners(vm, self);
    if (!list) return Value::boolean(false);
    Value l = arg(a, 0);
    removeFrom(list, l);
    vm.checkLength(list->elements.size() + 1);
    list->elements.push_back(l);
    return Value::boolean(true);
}

Value removeListener(Vm& vm, const Value& self, Args& a) {
    Object* list = listeners(vm, self);
    return Value::boolean(list && removeFrom(list, arg(a, 0)));
}

// broadcastMessage(name, args...): l[name](args...) for each listener of the list as it was
// when the broadcast began; true when there was one.
Value broadcastMessage(Vm& vm, const Value& self, Args& a) {
    Object* list = listeners(vm, self);
    if (!list || a.empty()) return Value();
    std::string name = vm.toString(a[0]);
    Args rest(a.begin() + 1, a.end());
    std::vector<Value> snapshot = list->elements;
    for (const Value& l : snapshot) {
        Args args = rest;
        vm.callMethod(l, name, args);
    }
    return snapshot.empty() ? Value() : Value::boolean(true);
}

// AsBroadcaster.initialize(o): o gets an empty _listeners and the three methods, hidden from
// for-in.
Value initialize(Vm& vm, const Value&, Args& a) {
    if (a.empty() || !a[0].isObject()) return Value();
    Object* o = a[0].asObject();
    Value broadcaster = vm.get(Value::object(vm.global), "AsBroadcaster");
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
        vm.setOf(o, name, vm.get(broadcaster, name));
    vm.setOf(o, "_listeners", Value::object(vm.newArray()));
    for (Property& p : o->properties())
        for (const char* name : {"broadcastMessage", "addListener", "removeListener", "_listeners"})
            if (vm.key(p.name) == vm.key(name)) p.flags |= kDontEnum;
    return Value();
}

Value nothing(Vm&, const Value&, Args&) { return Value(); }
Value falseValue(Vm&, const Value&, Args&) { return Value::boolean(false); }
Value nullValue(Vm&, const Value&, Args&) { return Value::null(); }
Value minusOne(Vm&, const Value&, Args&) { return Value::number(-1); }

}  // namespace

void installBroadcaster(Vm& vm) {
    Object* g = vm.global;
    Object* broadcaster = vm.newFunction(nothing, vm.newObject());
    vm.define(g, "AsBroadcaster", Value::object(broadcaster));
    vm.defineFn(broadcaster, "initialize", initialize);
    vm.defineFn(broadcaster, "addListener", addListener);
    vm.defineFn(broadcaster, "removeListener", removeListener);
    vm.defineFn(broadcaster, "broadcastMessage", broadcastMessage);

    // Selection: no text field ever has the focus.
    Object* selection = vm.newObject();
    vm.define(g, "Selection", Value::object(selection));
    vm.defineFn(selection, "getFocus", nullValue);
    vm.defineFn(selection, "setFocus", falseValue);
    vm.defineFn(selection, "getBeginIndex", minusOne);
    vm.defineFn(selection, "getEndIndex", minusOne);
    vm.defineFn(selection, "getCaretIndex", minusOne);
    vm.defineFn(selection, "setSelection", nothing);

    for (const char* name : {"Key", "Mouse", "Stage", "Selection"}) {
        Args args{vm.get(Value::object(g), name)};
        initialize(vm, Value(), args);
    }
}

}  // namespace swf::avm1
