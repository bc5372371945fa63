#include "swfplayer/avm1/library.h"

namespace swf::avm1 {

Value packageOf(Vm& vm, Object* parent, const char* name) {
    if (Property* p = parent->find(vm.key(name)); p && p->value.isObject()) return p->value;
    Object* o = vm.newObject();
    vm.define(parent, name, Value::object(o), kDontEnum | kOnlySwf8);
    return Value::object(o);
}

void defineAccessor(Vm& vm, Object* o, const char* name, Native getter, Native setter, uint32_t flags) {
    vm.define(o, name, Value(), flags);
    Property* p = o->find(vm.key(name));
    p->getter = vm.newFunction(getter);
    p->setter = setter ? vm.newFunction(setter) : nullptr;
}

}  // namespace swf::avm1
