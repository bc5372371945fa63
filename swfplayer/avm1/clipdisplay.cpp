// How a clip shows beyond its own properties: setMask, another clip whose shapes it is
// seen through; blendMode; scrollRect and opaqueBackground; and dragging, which never
// happens in a screensaver.
#include "swfplayer/avm1/library.h"
#include "swfplayer/base/swfcodes.h"

#include "swfplayer/stage/stage.h"

#include <algorithm>
#include <cmath>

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

Value getBlendMode(Vm& vm, const Value& self, Args&) {
    auto t = vm.clipOf(self);
    if (!t || !t->placed) return Value();
    uint8_t mode = t->placed->blendMode;
    return Value::string(blendModeName(mode));
}

Value setBlendMode(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t || !t->placed) return Value();
    t->placed->blendMode = blendModeOf(vm, arg(a, 0));
    t->placed->scripted = true;
    vm.stage().markChanged();
    return Value();
}

// opaqueBackground: an RGB number, or undefined for none (what null and undefined set).
Value getOpaqueBackground(Vm& vm, const Value& self, Args&) {
    auto t = vm.clipOf(self);
    if (!t || !t->opaqueBackground) return Value();
    const Rgba& c = *t->opaqueBackground;
    return Value::number(c.r << 16 | c.g << 8 | c.b);
}

Value setOpaqueBackground(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t) return Value();
    Value v = arg(a, 0);
    if (v.isNullish()) {
        t->opaqueBackground.reset();
    } else {
        uint32_t rgb = toUint32(vm.toNumber(v));
        t->opaqueBackground = Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    }
    vm.stage().markChanged();
    return Value();
}

// scrollRect: a Rectangle of the clip's own pixels that it shows at its origin, cut to it;
// a copy is read, undefined for none. Anything but an object with finite x, y and a size
// not below zero removes it.
Value getScrollRect(Vm& vm, const Value& self, Args&) {
    auto t = vm.clipOf(self);
    if (!t || !t->scrollRect) return Value();
    const Bounds& r = *t->scrollRect;
    return makeRectangle(vm, r.x0 / 20, r.y0 / 20, (r.x1 - r.x0) / 20, (r.y1 - r.y0) / 20);
}

Value setScrollRect(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t) return Value();
    Value v = arg(a, 0);
    t->scrollRect.reset();
    if (v.isObject()) {
        double n[4];
        const char* names[4] = {"x", "y", "width", "height"};
        bool valid = true;
        for (int i = 0; i < 4; ++i) {
            n[i] = vm.toNumber(vm.get(v, names[i]));
            valid = valid && std::isfinite(n[i]) && std::fabs(n[i]) <= 1e7;
        }
        if (valid && n[2] >= 0 && n[3] >= 0) {
            Bounds r;
            r.add(Point{n[0] * 20, n[1] * 20});
            r.add(Point{(n[0] + n[2]) * 20, (n[1] + n[3]) * 20});
            t->scrollRect = r;
        }
    }
    vm.stage().markChanged();
    return Value();
}

}  // namespace

uint8_t blendModeOf(Vm& vm, const Value& v) {
    if (v.isNumber()) {
        const double n = vm.toNumber(v);
        return n >= 1 && n <= 14 && n == static_cast<int>(n) ? static_cast<uint8_t>(n) : 0;
    }
    const int named = swf::blendModeOf(vm.toString(v));
    return named >= 2 ? static_cast<uint8_t>(named) : 0;
}

namespace {

// Any move of the mouse ends a screensaver, so a dragged clip never moves; as the StartDrag
// and EndDrag actions, these do nothing.
Value noDrag(Vm&, const Value&, Args&) { return Value(); }

}  // namespace

void installClipDisplay(Vm& vm) {
    vm.defineFn(vm.clipProto, "setMask", setMask, kDontEnum | kOnlySwf6);
    vm.defineFn(vm.clipProto, "startDrag", noDrag);
    vm.defineFn(vm.clipProto, "stopDrag", noDrag);
    defineAccessor(vm, vm.clipProto, "blendMode", getBlendMode, setBlendMode);
    defineAccessor(vm, vm.clipProto, "opaqueBackground", getOpaqueBackground, setOpaqueBackground);
    defineAccessor(vm, vm.clipProto, "scrollRect", getScrollRect, setScrollRect);
    // Button-like settings a clip answers before a script sets them; nothing acts on them, as
    // no pointer or key ever reaches a screensaver's clips.
    vm.define(vm.clipProto, "enabled", Value::boolean(true), kDontEnum | kOnlySwf6);
    vm.define(vm.clipProto, "useHandCursor", Value::boolean(true), kDontEnum | kOnlySwf6);
    vm.define(vm.clipProto, "trackAsMenu", Value::boolean(false), kDontEnum | kOnlySwf6);
    vm.define(vm.clipProto, "_lockroot", Value::boolean(false), kDontEnum | kOnlySwf7);
}

}  // namespace swf::avm1
