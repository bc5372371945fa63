// Sound: scripts' control of sounds. A Sound made for a clip controls the sounds that clip
// starts; one made without a target controls every sound of the movie. Volume, pan and
// transform belong to the target, so Sound objects of the same clip share them.
#include "swfplayer/avm1/vm.h"

#include "swfplayer/stage/stage.h"
#include "swfplayer/format/soundtags.h"

#include <cmath>

namespace swf::avm1 {

struct SoundControl {
    // False with an empty target means the clip was not found or is gone; the object then controls
    // nothing, not the whole movie.
    bool global = true;
    // Weak, so that a Sound does not keep a removed clip alive.
    std::weak_ptr<Timeline> target;
    const SoundSamples* attached = nullptr;
    // 0 stands for no voice.
    SoundMixer::VoiceId voice = 0;
    bool started = false;
};

namespace {

Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

// Scripts can call these methods on any object, so the result is null for one that is not a Sound,
// and callers must test it.
SoundControl* control(const Value& self) {
    return self.isObject() && self.asObject()->kind == Kind::kSound ? self.asObject()->sound.get() : nullptr;
}

// The mixer's owner key of the object's voices and settings; false when its clip is gone.
bool ownerOf(const SoundControl& c, SoundMixer::Owner& owner) {
    // A null owner stands for the whole movie, which is why a missing clip has to be reported
    // through the return value and not as null.
    if (c.global) {
        owner = nullptr;
        return true;
    }
    auto t = c.target.lock();
    owner = t.get();
    // Others may still hold a clip that has left the stage, so the removed flag is tested as well
    // as the pointer.
    return t && !t->removed;
}

const SoundSamples* exportedSound(Vm& vm, const Value& name) {
    const Character* ch = vm.stage().movie().exported(vm.toString(name));
    return ch && ch->kind == CharacterKind::kSound ? &static_cast<const SoundCharacter*>(ch)->sound : nullptr;
}

Value soundCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    self.asObject()->kind = Kind::kSound;
    auto c = std::make_shared<SoundControl>();
    Value target = arg(a, 0);
    if (!target.isNullish()) {
        c->global = false;
        auto t = vm.clipOf(target);
        // A string that clipOf does not settle is tried as a path from the root timeline.
        if (!t && target.isString()) t = vm.resolvePath(vm.stage().rootTimeline(), target.str());
        c->target = t;
    }
    self.asObject()->sound = std::move(c);
    return self;
}

Value attachSound(Vm& vm, const Value& self, Args& a) {
    if (SoundControl* c = control(self)) {
        c->attached = exportedSound(vm, arg(a, 0));
        // Makes position answer 0 until the new sound is started.
        c->started = false;
    }
    return Value();
}

Value start(Vm& vm, const Value& self, Args& a) {
    SoundControl* c = control(self);
    SoundMixer::Owner owner;
    if (!c || !c->attached || !ownerOf(*c, owner)) return Value();
    double offset = a.size() > 0 ? vm.toNumber(a[0]) : 0;
    double loops = a.size() > 1 ? vm.toNumber(a[1]) : 1;
    SoundInfo info;
    // Anything not finite or below 1 plays once, 2.7 becomes 2 and 70000 is held at 65535, the
    // most the field can take.
    info.loops = static_cast<uint16_t>(std::isfinite(loops) && loops >= 1 ? std::min(loops, 65535.0) : 1);
    // The offset is in seconds: 1.5 at a rate of 22050 skips 33075 frames. Negative or non-finite
    // offsets start at the beginning.
    double frames = std::isfinite(offset) && offset > 0 ? offset * c->attached->rate : 0;
    // The cap of 4e9 lies below 2^32, which keeps the conversion to uint32_t defined.
    c->voice = vm.stage().sounds().startEvent(c->attached, info, owner, static_cast<uint32_t>(std::min(frames, 4e9)));
    c->started = true;
    if (c->voice) vm.hold(self.asObject());  // for its onSoundComplete
    return Value();
}

Value stop(Vm& vm, const Value& self, Args& a) {
    SoundControl* c = control(self);
    SoundMixer::Owner owner;
    if (!c || !ownerOf(*c, owner)) return Value();
    const SoundSamples* only = nullptr;
    if (!a.empty()) {
        only = exportedSound(vm, a[0]);
        // Null means every sound of the owner to stopEvents, so an unknown name must leave here or
        // it would stop them all.
        if (!only) return Value();
    }
    vm.stage().sounds().stopEvents(only, owner);
    return Value();
}

// Applies a change to the target's transform.
template <typename F>
void changeTransform(Vm& vm, const Value& self, F change) {
    SoundControl* c = control(self);
    SoundMixer::Owner owner;
    if (!c || !ownerOf(*c, owner)) return;
    // The current transform is read, changed and written back whole, so setVolume keeps the pan
    // and setPan keeps the volume.
    SoundTransform t = vm.stage().sounds().transform(owner);
    change(t);
    vm.stage().sounds().setTransform(owner, t);
}

SoundTransform transformOf(Vm& vm, const Value& self) {
    SoundControl* c = control(self);
    SoundMixer::Owner owner;
    if (!c || !ownerOf(*c, owner)) return SoundTransform();
    return vm.stage().sounds().transform(owner);
}

// A percentage argument, or none when it is not a finite number.
bool percent(Vm& vm, const Value& v, double& out) {
    double d = vm.toNumber(v);
    if (!std::isfinite(d)) return false;
    // 50 becomes 0.5. There is no clamping, so 250 gives 2.5; setPan limits its own range.
    out = d / 100;
    return true;
}

Value setVolume(Vm& vm, const Value& self, Args& a) {
    double v;
    if (percent(vm, arg(a, 0), v)) changeTransform(vm, self, [v](SoundTransform& t) { t.volume = v; });
    return Value();
}

Value getVolume(Vm& vm, const Value& self, Args&) {
    // Rounding hides the error of the division by 100: 0.29 * 100 is slightly below 29 in binary.
    return Value::number(std::round(transformOf(vm, self).volume * 100));
}

// Pan -100 … 100: the far side's own channel turned down; the sides do not cross.
Value setPan(Vm& vm, const Value& self, Args& a) {
    double p;
    if (!percent(vm, arg(a, 0), p)) return Value();
    p = std::max(-1.0, std::min(1.0, p));
    changeTransform(vm, self, [p](SoundTransform& t) {
        // A pan of 30 gives ll = 0.7 and rr = 1; -100 gives ll = 1 and rr = 0.
        t.ll = p > 0 ? 1 - p : 1;
        t.rr = p < 0 ? 1 + p : 1;
        t.lr = t.rl = 0;
    });
    return Value();
}

Value getPan(Vm& vm, const Value& self, Args&) {
    SoundTransform t = transformOf(vm, self);
    // Reverses setPan: rr = 0.7 reads as -30 and ll = 0.7 as 30. If setTransform lowered both, rr
    // decides.
    return Value::number(std::round(t.rr < 1 ? -(1 - t.rr) * 100 : (1 - t.ll) * 100));
}

// The field arrays in setTransform and getTransform must keep this order.
const char* const kMatrixKeys[4] = {"ll", "lr", "rr", "rl"};

Value setTransform(Vm& vm, const Value& self, Args& a) {
    Value o = arg(a, 0);
    if (!o.isObject()) return Value();
    changeTransform(vm, self, [&](SoundTransform& t) {
        double* fields[4] = {&t.ll, &t.lr, &t.rr, &t.rl};
        for (int i = 0; i < 4; ++i) {
            double v;
            // A key that is absent or not a finite number leaves that channel as it was.
            if (vm.hasProperty(o.asObject(), kMatrixKeys[i]) && percent(vm, vm.get(o, kMatrixKeys[i]), v))
                *fields[i] = v;
        }
    });
    return Value();
}

Value getTransform(Vm& vm, const Value& self, Args&) {
    SoundTransform t = transformOf(vm, self);
    const double fields[4] = {t.ll, t.lr, t.rr, t.rl};
    Object* o = vm.newObject();
    for (int i = 0; i < 4; ++i) vm.setOf(o, kMatrixKeys[i], Value::number(std::round(fields[i] * 100)));
    return Value::object(o);
}

// Rounded down: 1000 frames at a rate of 44100 are 22 ms. A rate of 0 gives 0 instead of a
// division by zero.
double millis(const SoundSamples& s, double frames) { return s.rate ? std::floor(1000.0 * frames / s.rate) : 0; }

// Milliseconds into the current loop; the whole length once it has played out.
Value position(Vm& vm, const Value& self, Args&) {
    SoundControl* c = control(self);
    if (!c || !c->attached || !c->started) return Value::number(0);
    std::optional<uint32_t> at = vm.stage().sounds().voicePosition(c->voice);
    return Value::number(millis(*c->attached, at ? *at : static_cast<double>(c->attached->frames())));
}

Value duration(Vm&, const Value& self, Args&) {
    SoundControl* c = control(self);
    if (!c || !c->attached) return Value();
    return Value::number(millis(*c->attached, static_cast<double>(c->attached->frames())));
}

void getter(Vm& vm, Object* o, const char* name, Native fn) {
    vm.define(o, name, Value(), kDontEnum);
    // The property has to be defined first, as find looks up the slot that receives the getter.
    o->find(vm.key(name))->getter = vm.newFunction(fn);
}

}  // namespace

void deliverSoundCompletions(Vm& vm) {
    // Held objects are those start() kept because a voice of theirs was playing.
    if (vm.held().empty()) return;
    SoundMixer& mixer = vm.stage().sounds();
    // Which voices are gone first, then which of them ended by themselves: a voice that ends
    // in between is in both, one that ends later is still playing.
    std::vector<Object*> gone;
    for (Object* o : vm.held())
        if (o->kind == Kind::kSound && o->sound && !mixer.voicePosition(o->sound->voice)) gone.push_back(o);
    if (gone.empty()) return;
    const std::vector<SoundMixer::VoiceId> ended = mixer.takeEnded();
    for (SoundMixer::VoiceId id : ended) {
        for (Object* o : gone) {
            // A voice stopped by a script has no match among the ended ones, so its Sound is
            // released below without an event.
            if (o->sound->voice != id) continue;
            Interval i;
            i.fn = Value::object(o);
            i.method = "onSoundComplete";
            // Queued as a one-time interval, so the handler is not run inside this loop, where it
            // could start or stop sounds.
            i.once = true;
            vm.addInterval(std::move(i));
        }
    }
    // Comes after the queueing, so that the interval already refers to the object when the hold is
    // given up.
    for (Object* o : gone) vm.release(o);
}

void installSoundClass(Vm& vm) {
    Object* proto = vm.newObject();
    vm.define(vm.global, "Sound", Value::object(vm.newFunction(soundCtor, proto)));
    vm.defineFn(proto, "attachSound", attachSound);
    vm.defineFn(proto, "start", start);
    vm.defineFn(proto, "stop", stop);
    vm.defineFn(proto, "setVolume", setVolume);
    vm.defineFn(proto, "getVolume", getVolume);
    vm.defineFn(proto, "setPan", setPan);
    vm.defineFn(proto, "getPan", getPan);
    vm.defineFn(proto, "setTransform", setTransform);
    vm.defineFn(proto, "getTransform", getTransform);
    // Getters on the prototype, so both values are worked out at each read for the Sound being
    // asked.
    getter(vm, proto, "position", position);
    getter(vm, proto, "duration", duration);
}

}  // namespace swf::avm1
