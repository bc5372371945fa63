// How a clip shows beyond its own properties: setMask, another clip whose shapes it is
// seen through; blendMode; and dragging, which never happens in a screensaver.
#include "swfplayer/avm1/library.h"

#include "swfplayer/stage/stage.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

void unmask(Timeline& t) {
    if (auto old = t.mask.lock()) old->masking = false;
    if (auto old = t.maskField.lock()) old->masking = false;
    t.mask.reset();
    t.maskField.reset();
    t.maskFieldParent.reset();
}

// setMask(mc): mc is a clip, a text field, or a path (a string, or what an object converts
// to) from the clip's parent; null or undefined removes the mask. True when the mask is set
// or removed, false when the path names no clip or a clip would mask itself.
Value setMask(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t || a.empty()) return Value();
    if (a[0].isNullish()) {
        unmask(*t);
        vm.stage().markChanged();
        return Value::boolean(true);
    }
    if (a[0].isObject() && a[0].asObject()->kind == Kind::kTextField) {
        auto field = a[0].asObject()->field.lock();
        auto parent = a[0].asObject()->clip.lock();
        if (!field || !parent) return Value::boolean(false);
        unmask(*t);
        t->maskField = field;
        t->maskFieldParent = parent;
        field->masking = true;
        vm.stage().markChanged();
        return Value::boolean(true);
    }
    auto mask = vm.clipOf(a[0]);
    if (!mask) {
        auto from = t->parent.lock();
        // A colon separates path segments here as a dot does.
        std::string path = vm.toString(a[0]);
        std::replace(path.begin(), path.end(), ':', '.');
        mask = vm.resolvePath(from ? from : t, path);
    }
    if (!mask || mask == t) return Value::boolean(false);
    unmask(*t);
    t->mask = mask;
    mask->masking = true;
    vm.stage().markChanged();
    return Value::boolean(true);
}

// The blend modes by their numbers in the file (0 and 1 are both normal).
const char* const kBlendNames[15] = {"normal",  "normal", "layer",      "multiply", "screen",
                                     "lighten", "darken", "difference", "add",      "subtract",
                                     "invert",  "alpha",  "erase",      "overlay",  "hardlight"};

Value getBlendMode(Vm& vm, const Value& self, Args&) {
    auto t = vm.clipOf(self);
    if (!t || !t->placed) return Value();
    uint8_t mode = t->placed->blendMode;
    return Value::string(kBlendNames[mode < 15 ? mode : 0]);
}

// A number 1 to 14 or a mode's name; anything else is normal.
Value setBlendMode(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t || !t->placed) return Value();
    Value v = arg(a, 0);
    uint8_t mode = 0;
    if (v.isNumber()) {
        if (v.asNumber() >= 1 && v.asNumber() <= 14 && v.asNumber() == static_cast<int>(v.asNumber()))
            mode = static_cast<uint8_t>(v.asNumber());
    } else {
        std::string name = vm.toString(v);
        for (uint8_t i = 2; i < 15; ++i)
            if (name == kBlendNames[i]) mode = i;
    }
    t->placed->blendMode = mode;
    t->placed->scripted = true;
    vm.stage().markChanged();
    return Value();
}

// Any move of the mouse ends a screensaver, so a dragged clip never moves; as the StartDrag
// and EndDrag actions, these do nothing.
Value noDrag(Vm&, const Value&, Args&) { return Value(); }

}  // namespace

void installClipDisplay(Vm& vm) {
    vm.defineFn(vm.clipProto, "setMask", setMask, kDontEnum | kOnlySwf6);
    vm.defineFn(vm.clipProto, "startDrag", noDrag);
    vm.defineFn(vm.clipProto, "stopDrag", noDrag);
    defineAccessor(vm, vm.clipProto, "blendMode", getBlendMode, setBlendMode);
    // Button-like settings a clip answers before a script sets them; nothing acts on them, as
    // no pointer or key ever reaches a screensaver's clips.
    vm.define(vm.clipProto, "enabled", Value::boolean(true), kDontEnum | kOnlySwf6);
    vm.define(vm.clipProto, "useHandCursor", Value::boolean(true), kDontEnum | kOnlySwf6);
    vm.define(vm.clipProto, "trackAsMenu", Value::boolean(false), kDontEnum | kOnlySwf6);
    vm.define(vm.clipProto, "_lockroot", Value::boolean(false), kDontEnum | kOnlySwf7);
}

}  // namespace swf::avm1
