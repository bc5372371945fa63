// Video objects: a placed video stream seen by scripts (by its instance name), with the
// picture's size, its smoothing and deblocking, clear() and attachVideo(). Other sources
// than the embedded stream (cameras, streams of outside files) give no pictures offline.
#include "swfplayer/avm1/vm.h"
#include "swfplayer/stage/stage.h"

#include <cmath>

namespace swf::avm1 {

namespace {

Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

std::shared_ptr<VideoPlayback> playbackOf(const Value& self) {
    if (!self.isObject() || self.o->kind != Kind::kVideo) return nullptr;
    return self.o->video.lock();
}

// The size of the picture of the frame the timeline is on (decoded now if it was not yet).
Value width(Vm&, const Value& self, Args&) {
    auto v = playbackOf(self);
    if (v) v->current();
    return Value::number(v ? v->pictureWidth() : 0);
}

Value height(Vm&, const Value& self, Args&) {
    auto v = playbackOf(self);
    if (v) v->current();
    return Value::number(v ? v->pictureHeight() : 0);
}

Value getSmoothing(Vm&, const Value& self, Args&) {
    auto v = playbackOf(self);
    return v ? Value::boolean(v->smoothing()) : Value();
}

Value setSmoothing(Vm& vm, const Value& self, Args& a) {
    if (auto v = playbackOf(self)) v->setSmoothing(vm.toBoolean(arg(a, 0)));
    return Value();
}

Value getDeblocking(Vm&, const Value& self, Args&) {
    auto v = playbackOf(self);
    return v ? Value::number(v->deblocking()) : Value();
}

Value setDeblocking(Vm& vm, const Value& self, Args& a) {
    auto v = playbackOf(self);
    double n = vm.toNumber(arg(a, 0));
    // The modes are 0 to 7 (the field's three bits); others are ignored.
    if (v && std::isfinite(n) && n >= 0 && n <= 7) v->setDeblocking(static_cast<uint8_t>(n));
    return Value();
}

Value clear(Vm& vm, const Value& self, Args&) {
    if (auto v = playbackOf(self)) {
        v->clear();
        vm.stage().markChanged();
    }
    return Value();
}

Value attachVideo(Vm& vm, const Value& self, Args&) {
    if (auto v = playbackOf(self)) {
        v->detach();
        vm.stage().markChanged();
    }
    return Value();
}

void property(Vm& vm, Object* proto, const char* name, Native get, Native set) {
    vm.define(proto, name, Value(), kDontEnum);
    Property* p = proto->find(vm.key(name));
    p->getter = vm.newFunction(get);
    if (set) p->setter = vm.newFunction(set);
}

Value videoCtor(Vm&, const Value&, Args&) { return Value(); }

}  // namespace

Object* videoObject(Vm& vm, Instance& inst) {
    VideoPlayback& playback = *inst.video;
    if (playback.script) return playback.script;
    Value ctor = vm.get(Value::object(vm.global), "Video");
    Value proto = ctor.isObject() ? vm.get(ctor, "prototype") : Value();
    Object* o = vm.newObject(proto.isObject() ? proto.o : vm.objectProto);
    o->kind = Kind::kVideo;
    o->video = inst.video;
    playback.script = o;
    return o;
}

void installVideoClass(Vm& vm) {
    Object* proto = vm.newObject();
    vm.define(vm.global, "Video", Value::object(vm.newFunction(videoCtor, proto)));
    property(vm, proto, "width", width, nullptr);
    property(vm, proto, "height", height, nullptr);
    property(vm, proto, "smoothing", getSmoothing, setSmoothing);
    property(vm, proto, "deblocking", getDeblocking, setDeblocking);
    vm.defineFn(proto, "clear", clear);
    vm.defineFn(proto, "attachVideo", attachVideo);
}

}  // namespace swf::avm1
