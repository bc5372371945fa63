// Classes a movie of the period may use that have nothing to do in a screensaver, present
// so that scripts using them run on: ContextMenu and ContextMenuItem (the menu is never
// shown: a right click ends the saver), PrintJob (nothing is printed: start() answers false,
// as when the user cancels), and flash.external.ExternalInterface (no host page: available
// is false, calls answer null).
#include "swfplayer/avm1/library.h"

namespace swf::avm1 {

namespace {

// new ContextMenu([onSelect]): built-in items all shown, no custom ones.
Value contextMenuCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    vm.set(self, "onSelect", arg(a, 0));
    Object* builtIn = vm.newObject();
    for (const char* item : {"forward_back", "loop", "play", "print", "quality", "rewind", "save", "zoom"})
        vm.setOf(builtIn, item, Value::boolean(true));
    vm.set(self, "builtInItems", Value::object(builtIn));
    vm.set(self, "customItems", Value::object(vm.newArray()));
    return Value();
}

Value hideBuiltInItems(Vm& vm, const Value& self, Args&) {
    Value builtIn = vm.get(self, "builtInItems");
    if (builtIn.isObject())
        for (const std::string& name : vm.enumerate(builtIn.asObject())) vm.set(builtIn, name, Value::boolean(false));
    return Value();
}

// copy(): a menu with the same handler, items and built-in settings.
Value contextMenuCopy(Vm& vm, const Value& self, Args&) {
    Args none;
    Value copy = vm.construct(vm.get(Value::object(vm.global), "ContextMenu"), none);
    if (!copy.isObject()) return Value();
    vm.set(copy, "onSelect", vm.get(self, "onSelect"));
    Value from = vm.get(self, "builtInItems"), to = vm.get(copy, "builtInItems");
    if (from.isObject())
        for (const std::string& name : vm.enumerate(from.asObject())) vm.set(to, name, vm.get(from, name));
    Value items = vm.get(self, "customItems");
    if (items.isObject() && items.asObject()->kind == Kind::kArray) {
        Args none2;
        vm.set(copy, "customItems", vm.callMethod(items, "slice", none2));
    }
    return copy;
}

// new ContextMenuItem(caption, onSelect[, separatorBefore[, enabled[, visible]]]).
Value menuItemCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    vm.set(self, "caption", arg(a, 0));
    vm.set(self, "onSelect", arg(a, 1));
    vm.set(self, "separatorBefore", Value::boolean(a.size() > 2 && vm.toBoolean(a[2])));
    vm.set(self, "enabled", Value::boolean(a.size() <= 3 || vm.toBoolean(a[3])));
    vm.set(self, "visible", Value::boolean(a.size() <= 4 || vm.toBoolean(a[4])));
    return Value();
}

Value menuItemCopy(Vm& vm, const Value& self, Args&) {
    Args args{vm.get(self, "caption"), vm.get(self, "onSelect"), vm.get(self, "separatorBefore"),
              vm.get(self, "enabled"), vm.get(self, "visible")};
    return vm.construct(vm.get(Value::object(vm.global), "ContextMenuItem"), args);
}

Value falseValue(Vm&, const Value&, Args&) { return Value::boolean(false); }
Value nullValue(Vm&, const Value&, Args&) { return Value::null(); }
Value nothing(Vm&, const Value&, Args&) { return Value(); }

}  // namespace

void installInertClasses(Vm& vm) {
    Object* menuProto = vm.newObject();
    vm.define(vm.global, "ContextMenu", Value::object(vm.newFunction(contextMenuCtor, menuProto)),
              kDontEnum | kOnlySwf7);
    vm.defineFn(menuProto, "hideBuiltInItems", hideBuiltInItems);
    vm.defineFn(menuProto, "copy", contextMenuCopy);

    Object* itemProto = vm.newObject();
    vm.define(vm.global, "ContextMenuItem", Value::object(vm.newFunction(menuItemCtor, itemProto)),
              kDontEnum | kOnlySwf7);
    vm.defineFn(itemProto, "copy", menuItemCopy);

    Object* printProto = vm.newObject();
    vm.define(vm.global, "PrintJob", Value::object(vm.newFunction(nothing, printProto)), kDontEnum | kOnlySwf7);
    vm.defineFn(printProto, "start", falseValue);
    vm.defineFn(printProto, "addPage", falseValue);
    vm.defineFn(printProto, "send", nothing);

    Value flash = packageOf(vm, vm.global, "flash");
    Object* external = packageOf(vm, flash.asObject(), "external").asObject();
    Object* ei = vm.newFunction(nothing, vm.newObject());
    vm.define(external, "ExternalInterface", Value::object(ei), kDontEnum | kOnlySwf8);
    vm.define(ei, "available", Value::boolean(false), kDontEnum | kReadOnly);
    vm.defineFn(ei, "addCallback", falseValue);
    vm.defineFn(ei, "call", nullValue);
}

}  // namespace swf::avm1
