// How a clip shows beyond its own properties: setMask, another clip whose shapes it is
// seen through; blendMode; and dragging, which never happens in a screensaver.
#include "swfplayer/avm1/library.h"
#include "swfplayer/base/swfcodes.h"

#include "swfplayer/stage/stage.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

void unmask(Timeline& t) {
    if (auto old = t.mask.lock()) old->masking = false;
    t.mask.reset();
}

// setMask(mc): mc is a clip, or a path (a string, or what an object converts to) from the
// clip's parent; null or undefined removes the mask. True when the mask is set or removed,
// false when the path names no clip or a clip would mask itself.
Value setMask(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t || a.empty()) return Value();
    if (a[0].isNullish()) {
        unmask(*t);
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

Value getBlendMode(Vm& vm, const Value& self, Args&) {
    auto t = vm.clipOf(self);
    if (!t || !t->placed) return Value();
    uint8_t mode = t->placed->blendMode;
    return Value::string(blendModeName(mode));
}

// A number 1 to 14 or a mode's name; anything else is normal.
Value setBlendMode(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t || !t->placed) return Value();
    Value v = arg(a, 0);
    uint8_t mode = 0;
    if (v.isNumber()) {
        if (v.n >= 1 && v.n <= 14 && v.n == static_cast<int>(v.n)) mode = static_cast<uint8_t>(v.n);
    } else {
        int named = blendModeOf(vm.toString(v));
        if (named >= 2) mode = static_cast<uint8_t>(named);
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
