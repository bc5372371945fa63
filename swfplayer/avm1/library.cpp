/*
 * Attaches package objects and native accessors to script objects, and builds rectangles through
 * the class that scripts see.
 */
#include "swfplayer/avm1/library.h"

namespace swf::avm1 {

Value packageOf(Vm& vm, Object* parent, const char* name) {
    // A property that exists but holds no object does not count as a package.
    if (Property* p = parent->find(vm.key(name)); p && p->value.isObject()) return p->value;
    Object* o = vm.newObject();
    vm.define(parent, name, Value::object(o), kDontEnum | kOnlySwf8);
    return Value::object(o);
}

Value makeRectangle(Vm& vm, double x, double y, double w, double h) {
    Args args{Value::number(x), Value::number(y), Value::number(w), Value::number(h)};
    return vm.construct(vm.get(vm.get(vm.get(Value::object(vm.global), "flash"), "geom"), "Rectangle"), args);
}

void defineAccessor(Vm& vm, Object* o, const char* name, Native getter, Native setter, uint32_t flags) {
    vm.define(o, name, Value(), flags);
    // Looked up only after define, because adding a property can move the others.
    Property* p = o->find(vm.key(name));
    p->getter = vm.newFunction(getter);
    p->setter = setter ? vm.newFunction(setter) : nullptr;
}

}  // namespace swf::avm1
