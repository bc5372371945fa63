// What a movie learns about its surroundings: Stage (the authored size, shown whole), Key
// and Mouse (nothing pressed: any input ends a screensaver before a script could see it),
// System.capabilities (a plain Windows player) and Color on a clip's colour transform.
#include "swfplayer/avm1/vm.h"

#include "swfplayer/stage/stage.h"

#include <cmath>

namespace swf::avm1 {

namespace {

Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

Value stageWidth(Vm& vm, const Value&, Args&) { return Value::number(vm.stage().movie().width()); }
Value stageHeight(Vm& vm, const Value&, Args&) { return Value::number(vm.stage().movie().height()); }
Value nothing(Vm&, const Value&, Args&) { return Value(); }
Value falseValue(Vm&, const Value&, Args&) { return Value::boolean(false); }
Value zero(Vm&, const Value&, Args&) { return Value::number(0); }
Value trueValue(Vm&, const Value&, Args&) { return Value::boolean(true); }

// Color(target): the colour transform of the target clip.
std::shared_ptr<Timeline> colorTarget(Vm& vm, const Value& self) {
    if (!self.isObject() || self.o->kind != Kind::kColor) return nullptr;
    const Value& target = self.o->primitive;
    if (auto t = vm.clipOf(target)) return t;
    if (target.isString()) return vm.resolvePath(vm.stage().rootTimeline(), target.str());
    return nullptr;
}

Value colorCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    self.o->kind = Kind::kColor;
    self.o->primitive = arg(a, 0);
    return self;
}

Value colorSetRGB(Vm& vm, const Value& self, Args& a) {
    auto t = colorTarget(vm, self);
    if (!t || !t->placed || a.empty()) return Value();
    uint32_t rgb = toUint32(vm.toNumber(a[0]));
    ColorTransform& cx = t->placed->cxform;
    for (int i = 0; i < 3; ++i) {
        cx.mult[i] = 0;
        cx.add[i] = static_cast<float>(rgb >> (16 - 8 * i) & 0xFF);
    }
    vm.stage().markChanged();
    return Value();
}

Value colorGetRGB(Vm& vm, const Value& self, Args&) {
    auto t = colorTarget(vm, self);
    if (!t || !t->placed) return Value::number(0);
    const ColorTransform& cx = t->placed->cxform;
    uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i)
        rgb = rgb << 8 | (static_cast<uint32_t>(std::max(0.0f, std::min(255.0f, cx.add[i]))) & 0xFF);
    return Value::number(rgb);
}

const char* const kTransformKeys[8] = {"ra", "rb", "ga", "gb", "ba", "bb", "aa", "ab"};

Value colorSetTransform(Vm& vm, const Value& self, Args& a) {
    auto t = colorTarget(vm, self);
    if (!t || !t->placed || a.empty() || !a[0].isObject()) return Value();
    ColorTransform& cx = t->placed->cxform;
    for (int i = 0; i < 4; ++i) {
        if (vm.hasProperty(a[0].o, kTransformKeys[2 * i])) {
            double m = vm.toNumber(vm.get(a[0], kTransformKeys[2 * i]));
            if (std::isfinite(m)) cx.mult[i] = static_cast<float>(m / 100);
        }
        if (vm.hasProperty(a[0].o, kTransformKeys[2 * i + 1])) {
            double add = vm.toNumber(vm.get(a[0], kTransformKeys[2 * i + 1]));
            if (std::isfinite(add)) cx.add[i] = static_cast<float>(add);
        }
    }
    vm.stage().markChanged();
    return Value();
}

Value colorGetTransform(Vm& vm, const Value& self, Args&) {
    auto t = colorTarget(vm, self);
    Object* o = vm.newObject();
    ColorTransform cx = t && t->placed ? t->placed->cxform : ColorTransform();
    for (int i = 0; i < 4; ++i) {
        vm.setOf(o, kTransformKeys[2 * i], Value::number(cx.mult[i] * 100.0));
        vm.setOf(o, kTransformKeys[2 * i + 1], Value::number(cx.add[i]));
    }
    return Value::object(o);
}

void getter(Vm& vm, Object* o, const char* name, Native fn) {
    vm.define(o, name, Value(), kDontEnum);
    Property* p = o->find(vm.key(name));
    p->getter = vm.newFunction(fn);
}

}  // namespace

void installEnvironment(Vm& vm) {
    Object* g = vm.global;

    Object* stage = vm.newObject();
    vm.define(g, "Stage", Value::object(stage));
    getter(vm, stage, "width", stageWidth);
    getter(vm, stage, "height", stageHeight);
    vm.define(stage, "scaleMode", Value::string("showAll"), 0);
    vm.define(stage, "align", Value::string(""), 0);
    vm.define(stage, "showMenu", Value::boolean(true), 0);
    vm.defineFn(stage, "addListener", nothing);
    vm.defineFn(stage, "removeListener", falseValue);

    Object* key = vm.newObject();
    vm.define(g, "Key", Value::object(key));
    const std::pair<const char*, double> keys[] = {
        {"BACKSPACE", 8}, {"TAB", 9},    {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"CAPSLOCK", 20},
        {"ESCAPE", 27},   {"SPACE", 32}, {"PGUP", 33},  {"PGDN", 34},  {"END", 35},     {"HOME", 36},
        {"LEFT", 37},     {"UP", 38},    {"RIGHT", 39}, {"DOWN", 40},  {"INSERT", 45},  {"DELETEKEY", 46}};
    for (const auto& [name, code] : keys)
        vm.define(key, name, Value::number(code), kDontEnum | kDontDelete | kReadOnly);
    vm.defineFn(key, "isDown", falseValue);
    vm.defineFn(key, "isToggled", falseValue);
    vm.defineFn(key, "getCode", zero);
    vm.defineFn(key, "getAscii", zero);
    vm.defineFn(key, "addListener", nothing);
    vm.defineFn(key, "removeListener", falseValue);

    Object* mouse = vm.newObject();
    vm.define(g, "Mouse", Value::object(mouse));
    vm.defineFn(mouse, "hide", zero);
    vm.defineFn(mouse, "show", zero);
    vm.defineFn(mouse, "addListener", nothing);
    vm.defineFn(mouse, "removeListener", falseValue);

    Object* system = vm.newObject();
    vm.define(g, "System", Value::object(system));
    Object* caps = vm.newObject();
    vm.define(system, "capabilities", Value::object(caps));
    int major = std::max(vm.version(), 8);
    vm.define(caps, "version", Value::string("WIN " + std::to_string(major) + ",0,0,0"), 0);
    vm.define(caps, "os", Value::string("Windows XP"), 0);
    vm.define(caps, "manufacturer", Value::string("Adobe Windows"), 0);
    vm.define(caps, "playerType", Value::string("StandAlone"), 0);
    vm.define(caps, "language", Value::string("en"), 0);
    vm.define(caps, "screenColor", Value::string("color"), 0);
    vm.define(caps, "screenDPI", Value::number(96), 0);
    vm.define(caps, "screenResolutionX", Value::number(vm.stage().movie().width()), 0);
    vm.define(caps, "screenResolutionY", Value::number(vm.stage().movie().height()), 0);
    vm.define(caps, "pixelAspectRatio", Value::number(1), 0);
    for (const char* flag : {"hasAudio", "hasMP3", "hasEmbeddedVideo", "hasStreamingAudio", "hasStreamingVideo",
                             "hasPrinting", "localFileReadDisable"})
        vm.define(caps, flag, Value::boolean(true), 0);
    for (const char* flag : {"hasAccessibility", "hasIME", "hasAudioEncoder", "hasVideoEncoder", "hasScreenBroadcast",
                             "hasScreenPlayback", "isDebugger", "avHardwareDisable"})
        vm.define(caps, flag, Value::boolean(false), 0);
    vm.defineFn(system, "setClipboard", trueValue);
    vm.defineFn(system, "showSettings", nothing);

    vm.colorProto = vm.newObject();
    Object* color = vm.newFunction(colorCtor, vm.colorProto);
    vm.define(g, "Color", Value::object(color));
    vm.defineFn(vm.colorProto, "setRGB", colorSetRGB);
    vm.defineFn(vm.colorProto, "getRGB", colorGetRGB);
    vm.defineFn(vm.colorProto, "setTransform", colorSetTransform);
    vm.defineFn(vm.colorProto, "getTransform", colorGetTransform);
}

}  // namespace swf::avm1
