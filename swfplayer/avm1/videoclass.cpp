// Video objects: a placed video stream seen by scripts (by its instance name), with the
// picture's size, its smoothing and deblocking, clear() and attachVideo(). Other sources
// than the embedded stream (cameras, streams of outside files) give no pictures offline:
// NetConnection and NetStream are there for scripts that try them, and report, as the
// reference player does without a network or the file, that nothing can be played.
#include "swfplayer/avm1/vm.h"
#include "swfplayer/stage/stage.h"

#include <cmath>

namespace swf::avm1 {

namespace {

Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

std::shared_ptr<VideoPlayback> playbackOf(const Value& self) {
    if (!self.isObject() || self.asObject()->kind != Kind::kVideo) return nullptr;
    return self.asObject()->video.lock();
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

// Calls target.onStatus({code, level}) at the next tick, as the reference reports
// connections and streams after the call that started them.
void reportStatus(Vm& vm, const Value& target, const char* code, const char* level) {
    Object* info = vm.newObject();
    vm.define(info, "code", Value::string(code), 0);
    vm.define(info, "level", Value::string(level), 0);
    Interval i;
    i.fn = target;
    i.method = "onStatus";
    i.args = {Value::object(info)};
    i.once = true;
    vm.addInterval(std::move(i));
}

Value plainCtor(Vm&, const Value&, Args&) { return Value(); }

// connect(null) makes the local connection streams of files use; a server cannot be
// reached offline.
Value ncConnect(Vm& vm, const Value& self, Args& a) {
    if (!self.isObject()) return Value();
    bool local = arg(a, 0).isNullish();
    vm.define(self.asObject(), "isConnected", Value::boolean(local), 0);
    reportStatus(vm, self, local ? "NetConnection.Connect.Success" : "NetConnection.Connect.Failed",
                 local ? "status" : "error");
    return Value::boolean(local);
}

Value nsCtor(Vm& vm, const Value& self, Args&) {
    if (!vm.constructing() || !self.isObject()) return Value();
    for (const char* name : {"time", "bytesLoaded", "bytesTotal", "bufferLength", "bufferTime", "currentFps"})
        vm.define(self.asObject(), name, Value::number(0), 0);
    return self;
}

// The player reads no outside file: every stream asked for is not found.
Value nsPlay(Vm& vm, const Value& self, Args&) {
    reportStatus(vm, self, "NetStream.Play.StreamNotFound", "error");
    return Value();
}

Value nothing(Vm&, const Value&, Args&) { return Value(); }

}  // namespace

Object* videoObject(Vm& vm, Instance& inst) {
    VideoPlayback& playback = *inst.video;
    if (playback.script) return playback.script;
    Value ctor = vm.get(Value::object(vm.global), "Video");
    Value proto = ctor.isObject() ? vm.get(ctor, "prototype") : Value();
    Object* o = vm.newObject(proto.isObject() ? proto.asObject() : vm.objectProto);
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

    Object* connection = vm.newObject();
    vm.define(vm.global, "NetConnection", Value::object(vm.newFunction(plainCtor, connection)));
    vm.defineFn(connection, "connect", ncConnect);
    vm.defineFn(connection, "close", nothing);
    Object* stream = vm.newObject();
    vm.define(vm.global, "NetStream", Value::object(vm.newFunction(nsCtor, stream)));
    vm.defineFn(stream, "play", nsPlay);
    for (const char* name : {"pause", "close", "seek", "setBufferTime"}) vm.defineFn(stream, name, nothing);
}

}  // namespace swf::avm1
