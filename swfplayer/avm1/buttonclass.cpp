// Button objects: a placed button is a clip of its up state (format/movie.cpp) that scripts
// see as a Button: typeof "object", instanceof Button and not MovieClip, the display
// properties (_x, _name, _alpha, ...) of any placed object and the button settings. Its
// event handlers (onPress, onRollOver, ...) are kept as plain properties and never called:
// no pointer or key reaches a screensaver's buttons, any input ends it.
#include "swfplayer/avm1/library.h"
#include "swfplayer/stage/stage.h"

namespace swf::avm1 {

namespace {

Value buttonCtor(Vm&, const Value&, Args&) { return Value(); }

// Shares a property of MovieClip.prototype (the same function or accessor objects): these
// work on any placed object, whatever its prototype.
void share(Vm& vm, Object* proto, const char* name) {
    const Property* p = vm.clipProto->find(vm.key(name));
    if (!p) return;
    Property& q = proto->add(vm.key(name), p->name, p->value, p->flags);
    q.getter = p->getter;
    q.setter = p->setter;
}

}  // namespace

bool isButton(const Object* o) {
    if (o->kind != Kind::kClip) return false;
    auto t = o->clip.lock();
    return t && t->button;
}

void installButtonClass(Vm& vm) {
    Object* proto = vm.newObject();
    vm.buttonProto = proto;
    vm.define(vm.global, "Button", Value::object(vm.newFunction(buttonCtor, proto)));
    // A button converts to its path, as a clip does.
    for (const char* name :
         {"toString", "getDepth", "blendMode", "filters", "cacheAsBitmap", "enabled", "useHandCursor", "trackAsMenu"})
        share(vm, proto, name);
}

}  // namespace swf::avm1
