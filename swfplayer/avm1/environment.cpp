// What a movie learns about its surroundings: Stage (the authored size, shown whole), Key
// and Mouse (nothing pressed: any input ends a screensaver before a script could see it),
// System.capabilities, $version and getVersion() (a Windows player in a movie control),
// updateAfterEvent and Color on a clip's colour transform.
#include "swfplayer/avm1/library.h"

#include "swfplayer/stage/stage.h"
#include "swfplayer/stage/stagehost.h"

#include <cmath>

namespace swf::avm1 {

namespace {

// Worked out from the movie at each read, with nothing stored on the Stage object. Like
// stageHeight, it is installed with no setter.
Value stageWidth(Vm& vm, const Value&, Args&) { return Value::number(vm.stage().movie().width()); }
Value stageHeight(Vm& vm, const Value&, Args&) { return Value::number(vm.stage().movie().height()); }
Value nothing(Vm&, const Value&, Args&) { return Value(); }
// Fixed answers like this one are shared by every script function whose result cannot vary here:
// falseValue serves both Key.isDown and Key.isToggled.
Value falseValue(Vm&, const Value&, Args&) { return Value::boolean(false); }
Value zero(Vm&, const Value&, Args&) { return Value::number(0); }
Value trueValue(Vm&, const Value&, Args&) { return Value::boolean(true); }

// Stage.scaleMode: one of the four modes, named in any case; anything else is showAll. The
// screensaver shows the movie whole whatever the mode.
Value stageScaleMode(Vm& vm, const Value& self, Args&) { return vm.get(self, "$scaleMode"); }
// The getter returns what is stored here, so the spelling is settled on writing: "NOSCALE" is kept
// and read back as "noScale". A call without an argument compares an empty string, matches no mode
// and stores "showAll".
Value stageSetScaleMode(Vm& vm, const Value& self, Args& a) {
    std::string mode = foldCase(a.empty() ? "" : vm.toString(a[0])), value = "showAll";
    for (const char* m : {"showAll", "exactFit", "noBorder", "noScale"})
        if (mode == foldCase(m)) value = m;
    vm.set(self, "$scaleMode", Value::string(value));
    return Value();
}

// Stage.align: the edges named by the letters L, T, R and B in any case and order, read
// back in that order.
Value stageAlign(Vm& vm, const Value& self, Args&) { return vm.get(self, "$align"); }
// "br" is stored as "RB": the loop walks the edges in their fixed order and only asks whether each
// letter occurs. Repeated letters therefore count once, other characters are dropped, and a text
// naming no edge stores an empty string.
Value stageSetAlign(Vm& vm, const Value& self, Args& a) {
    std::string given = foldCase(a.empty() ? "" : vm.toString(a[0])), value;
    for (char edge : {'l', 't', 'r', 'b'})
        if (given.find(edge) != std::string::npos) value += static_cast<char>(edge - 'a' + 'A');
    vm.set(self, "$align", Value::string(value));
    return Value();
}

// Color(target): the colour transform of the target clip.
std::shared_ptr<Timeline> colorTarget(Vm& vm, const Value& self) {
    // A script can call these methods on an object of another kind, whose primitive would not be a
    // Color target, so the kind set by colorCtor is checked first.
    if (!self.isObject() || self.asObject()->kind != Kind::kColor) return nullptr;
    // The target is kept as it was given and looked up again on each call, so a path finds the
    // clip that answers to it now, not the one from when the Color was made. Paths start at the
    // root timeline, not at the clip whose script is running.
    const Value& target = self.asObject()->primitive;
    if (auto t = vm.clipOf(target)) return t;
    if (target.isString()) return vm.resolvePath(vm.stage().rootTimeline(), target.str());
    return nullptr;
}

// Color(x) without new returns undefined and leaves self alone. With new, the kind marks the
// object for colorTarget and primitive holds the target; no clip is looked up yet, so the target
// need not exist at this point.
Value colorCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    self.asObject()->kind = Kind::kColor;
    self.asObject()->primitive = arg(a, 0);
    return self;
}

// Paints the clip in one flat colour: a zero multiplier removes each original channel and the
// offset supplies the new one. Only indices 0 to 2 are written, so the alpha multiplier and offset
// stay as they were.
Value colorSetRGB(Vm& vm, const Value& self, Args& a) {
    auto t = colorTarget(vm, self);
    if (!t || !t->placed || a.empty()) return Value();
    uint32_t rgb = toUint32(vm.toNumber(a[0]));
    ColorTransform& cx = t->placed->cxform;
    // The shift runs 16, 8, 0, taking red, green and blue in turn: 0xFF8000 gives offsets 255, 128
    // and 0. Bits above the low 24 are masked away.
    for (int i = 0; i < 3; ++i) {
        cx.mult[i] = 0;
        cx.add[i] = static_cast<float>(rgb >> (16 - 8 * i) & 0xFF);
    }
    t->placed->scripted = true;
    vm.stage().markChanged();
    return Value();
}

// Packs the offsets alone and ignores the multipliers, so it returns the colour given to setRGB
// but only part of a transform made by setTransform. Offsets 255, 128 and 0 give 0xFF8000, or
// 16744448; an offset of -20 counts as 0 and one of 300 as 255.
Value colorGetRGB(Vm& vm, const Value& self, Args&) {
    auto t = colorTarget(vm, self);
    if (!t || !t->placed) return Value::number(0);
    const ColorTransform& cx = t->placed->cxform;
    uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i)
        rgb = rgb << 8 | (static_cast<uint32_t>(std::max(0.0f, std::min(255.0f, cx.add[i]))) & 0xFF);
    return Value::number(rgb);
}

// Pairs in the channel order of ColorTransform: for channel i, entry 2 * i is the multiplier in
// percent and entry 2 * i + 1 the offset. Both transform methods index by this rule, so the order
// must not change.
const char* const kTransformKeys[8] = {"ra", "rb", "ga", "gb", "ba", "bb", "aa", "ab"};

// A partial update: a channel value changes only if the object has its property and that converts
// to a finite number. Passing just ra = 50 sets mult[0] to 0.5 and leaves the other seven values
// alone.
Value colorSetTransform(Vm& vm, const Value& self, Args& a) {
    auto t = colorTarget(vm, self);
    if (!t || !t->placed || a.empty() || !a[0].isObject()) return Value();
    ColorTransform& cx = t->placed->cxform;
    for (int i = 0; i < 4; ++i) {
        if (vm.hasProperty(a[0].asObject(), kTransformKeys[2 * i])) {
            double m = vm.toNumber(vm.get(a[0], kTransformKeys[2 * i]));
            if (std::isfinite(m)) cx.mult[i] = static_cast<float>(m / 100);
        }
        if (vm.hasProperty(a[0].asObject(), kTransformKeys[2 * i + 1])) {
            double add = vm.toNumber(vm.get(a[0], kTransformKeys[2 * i + 1]));
            if (std::isfinite(add)) cx.add[i] = static_cast<float>(add);
        }
    }
    t->placed->scripted = true;
    vm.stage().markChanged();
    return Value();
}

// Returns a new object each time, so editing it does nothing to the clip until it is passed to
// setTransform. Without a placed clip it still has all eight properties, filled from a default
// ColorTransform.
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

// The one source for $version, getVersion() and the version entry of the capabilities, which
// therefore agree.
std::string versionString() {
    const PlayerVersion& v = kPlayerVersion;
    return "WIN " + std::to_string(v.major) + "," + std::to_string(v.minor) + "," + std::to_string(v.build) + "," +
           std::to_string(v.internal);
}

Value getVersion(Vm&, const Value&, Args&) { return Value::string(versionString()); }

// Redraws come after every frame and every interval callback in this player anyway.
Value updateAfterEvent(Vm& vm, const Value&, Args&) {
    vm.stage().markChanged();
    return Value();
}

// What a Windows player of that version reports through its movie control, as the letter
// codes of serverString name them.
void installCapabilities(Vm& vm, Object* system) {
    Object* caps = vm.newObject();
    vm.define(system, "capabilities", Value::object(caps));
    std::string server;
    // Appends one "letters=value" pair, with '&' between pairs. The text goes through the script
    // function escape, so that must be on the global object before installEnvironment runs. "Adobe
    // Windows" becomes M=Adobe%20Windows.
    auto code = [&](const char* letters, const std::string& text) {
        Args args{Value::string(text)};
        if (!server.empty()) server += '&';
        server += std::string(letters) + "=" + vm.toString(vm.callMethod(Value::object(vm.global), "escape", args));
    };
    // Defines the read-only property and adds its pair in one step, so the order of the add calls
    // is the order within serverString. Booleans are written as t or f, and null letters define
    // the property alone.
    auto add = [&](const char* name, const char* letters, Value v) {
        vm.define(caps, name, v, kDontDelete | kReadOnly);
        if (letters) code(letters, v.type() == Type::kBool ? (v.asBool() ? "t" : "f") : vm.toString(v));
    };
    const struct {
        const char* name;
        const char* code;
        bool value;
    } flags[] = {{"avHardwareDisable", "AVD", false},
                 {"hasAccessibility", "ACC", true},
                 {"hasAudio", "A", true},
                 {"hasAudioEncoder", "AE", true},
                 {"hasEmbeddedVideo", "EV", true},
                 {"hasIME", "IME", true},
                 {"hasMP3", "MP3", true},
                 {"hasPrinting", "PR", true},
                 {"hasScreenBroadcast", "SB", false},
                 {"hasScreenPlayback", "SP", false},
                 {"hasStreamingAudio", "SA", true},
                 {"hasStreamingVideo", "SV", true},
                 {"hasTLS", "TLS", true},
                 {"hasVideoEncoder", "VE", true},
                 {"isDebugger", "DEB", false},
                 {"localFileReadDisable", "LFD", false}};
    for (const auto& f : flags) add(f.name, f.code, Value::boolean(f.value));
    add("version", "V", Value::string(versionString()));
    add("manufacturer", "M", Value::string("Adobe Windows"));
    // The screen is the stage: the movie fills it whole.
    Value width = Value::number(vm.stage().movie().width()), height = Value::number(vm.stage().movie().height());
    // Width and height get no pair of their own, because serverString carries them joined under R:
    // a 550 by 400 movie gives R=550x400.
    add("screenResolutionX", nullptr, width);
    add("screenResolutionY", nullptr, height);
    code("R", vm.toString(width) + "x" + vm.toString(height));
    add("screenDPI", "DP", Value::number(72));
    add("screenColor", "COL", Value::string("color"));
    add("pixelAspectRatio", "AR", Value::number(1));
    add("os", "OS", Value::string("Windows XP"));
    add("cpuArchitecture", "ARCH", Value::string("x86"));
    add("language", "L", Value::string("en"));
    add("playerType", "PT", Value::string("ActiveX"));
    // Has to come last, since server is complete only after every add and code call above.
    vm.define(caps, "serverString", Value::string(server), kDontDelete | kReadOnly);
}

}  // namespace

void installEnvironment(Vm& vm) {
    Object* g = vm.global;

    Object* stage = vm.newObject();
    vm.define(g, "Stage", Value::object(stage));
    defineAccessor(vm, stage, "width", stageWidth, nullptr, kDontEnum);
    defineAccessor(vm, stage, "height", stageHeight, nullptr, kDontEnum);
    // Backing values for the two accessors below, set here so that a script reading scaleMode or
    // align before writing it gets the default.
    vm.define(stage, "$scaleMode", Value::string("showAll"));
    vm.define(stage, "$align", Value::string(""));
    defineAccessor(vm, stage, "scaleMode", stageScaleMode, stageSetScaleMode, kDontEnum);
    defineAccessor(vm, stage, "align", stageAlign, stageSetAlign, kDontEnum);
    vm.define(stage, "showMenu", Value::boolean(true), 0);
    vm.define(stage, "displayState", Value::string("normal"), 0);

    Object* key = vm.newObject();
    vm.define(g, "Key", Value::object(key));
    const std::pair<const char*, double> keys[] = {
        {"BACKSPACE", 8}, {"TAB", 9},    {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"CAPSLOCK", 20},
        {"ESCAPE", 27},   {"SPACE", 32}, {"PGUP", 33},  {"PGDN", 34},  {"END", 35},     {"HOME", 36},
        {"LEFT", 37},     {"UP", 38},    {"RIGHT", 39}, {"DOWN", 40},  {"INSERT", 45},  {"DELETEKEY", 46}};
    // Read-only and undeletable, so scripts cannot alter the codes, and left out of enumeration.
    for (const auto& [name, code] : keys)
        vm.define(key, name, Value::number(code), kDontEnum | kDontDelete | kReadOnly);
    vm.defineFn(key, "isDown", falseValue);
    vm.defineFn(key, "isToggled", falseValue);
    vm.defineFn(key, "getCode", zero);
    vm.defineFn(key, "getAscii", zero);

    Object* mouse = vm.newObject();
    vm.define(g, "Mouse", Value::object(mouse));
    vm.defineFn(mouse, "hide", zero);
    vm.defineFn(mouse, "show", zero);

    Object* system = vm.newObject();
    vm.define(g, "System", Value::object(system));
    installCapabilities(vm, system);
    vm.defineFn(system, "setClipboard", trueValue);
    vm.define(system, "useCodepage", Value::boolean(false), 0);
    // Depends on the movie's version: true from 7 on, false below. It is decided once, at
    // installation.
    vm.define(system, "exactSettings", Value::boolean(vm.version() >= 7), 0);
    vm.defineFn(g, "getVersion", getVersion);
    vm.define(g, "$version", Value::string(versionString()), 0);
    vm.defineFn(g, "updateAfterEvent", updateAfterEvent);
    vm.defineFn(system, "showSettings", nothing);

    // The prototype is kept on the Vm as well as handed to the constructor; the four methods are
    // added to it afterwards, and objects made by new Color find them there.
    vm.colorProto = vm.newObject();
    Object* color = vm.newFunction(colorCtor, vm.colorProto);
    vm.define(g, "Color", Value::object(color));
    vm.defineFn(vm.colorProto, "setRGB", colorSetRGB);
    vm.defineFn(vm.colorProto, "getRGB", colorGetRGB);
    vm.defineFn(vm.colorProto, "setTransform", colorSetTransform);
    vm.defineFn(vm.colorProto, "getTransform", colorGetTransform);
}

}  // namespace swf::avm1
