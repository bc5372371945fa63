// flash.events: EventDispatcher (listeners by priority, the capture, target and bubble
// phases through display ancestors), Event and the event classes scripts construct.
#include "swfplayer/avm2/displaytree.h"
#include "swfplayer/avm2/library.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>

namespace swf::avm2 {

// Listener functions, the parent and the children are all marked, so reaching one node of a
// display tree keeps the whole connected tree and its listeners alive. A new garbage-collected
// pointer in the listener, the dispatcher or its display node needs a mark here too, or it may be
// freed while in use.
void DispatcherObject::trace(Gc& gc) {
    Object::trace(gc);
    for (const Listener& l : listeners) {
        gc.mark(l.type);
        gc.mark(l.fn);
    }
    gc.mark(target);
    // A plain dispatcher, such as a Timer, has no display node; everything below reads through it.
    if (!display) return;
    gc.mark(static_cast<Cell*>(display->parent));
    for (DispatcherObject* c : display->children) gc.mark(static_cast<Cell*>(c));
    gc.mark(display->name);
    gc.mark(display->graphicsObject);
    for (auto& [frame, fn] : display->frameScripts) gc.mark(fn);
}

// The event holds both targets strongly, so a script that stores an event also keeps the object it
// was sent to.
void EventObject::trace(Gc& gc) {
    Object::trace(gc);
    gc.mark(type);
    gc.mark(target);
    gc.mark(currentTarget);
}

// Walks the base chain starting at cls itself, so a class derives from itself; a null cls gives
// false.
bool derives(const ClassObject* cls, const ClassObject* base) {
    for (; cls; cls = cls->base)
        if (cls == base) return true;
    return false;
}

// Turns a script value into its native dispatcher. Null and undefined raise 1009, any other
// mismatch 1034. The code after each throwError relies on it not returning, since the cast has no
// check of its own.
DispatcherObject* dispatcherOf(Vm& vm, Value v) {
    if (v.isNullish()) vm.throwError("TypeError", 1009);
    if (!v.isObject() || v.o->kind != ObjKind::Dispatcher)
        vm.throwError("TypeError", 1034, {vm.describe(v), "flash.events.IEventDispatcher"});
    return static_cast<DispatcherObject*>(v.o);
}

// The kind test must come before the cast: only a Dispatcher object has a display field to look
// at. Timers and bare EventDispatchers pass the kind test but have no node, so they give false.
bool isDisplay(Value v) {
    return v.isObject() && v.o->kind == ObjKind::Dispatcher && static_cast<DispatcherObject*>(v.o)->display;
}

// The node returned is owned by the display object, so the pointer is good only while that object
// lives.
DisplayNode* displayOf(Vm& vm, Value v) {
    if (v.isNullish()) vm.throwError("TypeError", 1009);
    if (!isDisplay(v)) vm.throwError("TypeError", 1034, {vm.describe(v), "flash.display.DisplayObject"});
    return static_cast<DispatcherObject*>(v.o)->display.get();
}

void installTimer(Vm& vm);

namespace {

EventObject* eventOf(Vm& vm, Value v) {
    if (v.isNullish()) vm.throwError("TypeError", 1009);
    if (!v.isObject() || v.o->kind != ObjKind::Event)
        vm.throwError("TypeError", 1034, {vm.describe(v), "flash.events.Event"});
    return static_cast<EventObject*>(v.o);
}

// These types go through broadcast to each registered listener object, whether or not it is in the
// display tree, with no walk through ancestors. addEventListener uses this test to decide who
// enters the broadcasters list.
bool isBroadcastType(const std::u16string& t) {
    return t == u"enterFrame" || t == u"exitFrame" || t == u"frameConstructed" || t == u"render";
}

// Calls the listeners of one object for one phase; a listener added meanwhile waits for
// the next event, one removed meanwhile is not called.
void deliver(Vm& vm, DispatcherObject* o, EventObject* e, bool capturePhase) {
    // Works on a copy because a listener may add or remove listeners and so move the vector's
    // elements. The copy keeps the priority order of the original list.
    std::vector<Listener> current;
    for (const Listener& l : o->listeners)
        if (l.type == e->type && l.capture == capturePhase) current.push_back(l);
    if (current.empty()) return;
    // A dispatcher built with a target object reports that object in place of itself, as
    // dispatchEvent does for the event's target.
    e->currentTarget = o->target.isObject() ? o->target : Value::object(o);
    Value ev = Value::object(e);
    for (const Listener& l : current) {
        // Only stopImmediatePropagation cuts off the remaining listeners of the same object;
        // stopPropagation is checked by dispatchEvent between objects.
        if (e->stoppedNow) break;
        // Looks in the live list for the same type, phase and function, the three things that
        // identify a listener here.
        bool still = std::any_of(o->listeners.begin(), o->listeners.end(), [&](const Listener& x) {
            return x.type == l.type && x.capture == l.capture && vm.strictEquals(x.fn, l.fn);
        });
        if (!still) continue;
        // Each listener gets its own argument slot, so a callee that overwrites its parameter
        // cannot change what the next one receives.
        Value arg = ev;
        // Set only when a listener is really called. An event nobody heard can therefore be
        // dispatched again as the same object, without being cloned.
        e->dispatched = true;
        vm.call(l.fn, Value::null(), &arg, 1);
    }
}

// Shared constructor of Event and the event classes below: type, bubbles, cancelable. The type is
// interned because deliver and hasListener compare type strings by pointer, not by text.
Value eventInit(Vm& vm, Value self, Value* a, int argc) {
    EventObject* e = eventOf(vm, self);
    e->type = vm.intern(vm.toU16(arg(a, argc, 0)));
    e->bubbles = vm.toBoolean(arg(a, argc, 1));
    e->cancelable = vm.toBoolean(arg(a, argc, 2));
    return Value();
}

// [Class name1="text" name2=value ...], as Event.formatToString writes it.
Value formatEvent(Vm& vm, Value self, Value* a, int argc) {
    std::u16string out = u"[" + vm.toU16(arg(a, argc, 0));
    for (int i = 1; i < argc; ++i) {
        Str* name = vm.intern(vm.toU16(a[i]));
        Value v = vm.getProperty(self, nullptr, name, vm.publicNs());
        out += u" " + name->s + u"=";
        out += v.isString() ? u"\"" + v.s->s + u"\"" : vm.toU16(v);
    }
    return str(vm, out + u"]");
}

}  // namespace

// Picks the native object behind a script instance from the class's instanceKind: EventObject for
// events, DispatcherObject for everything else that comes here. The casts in eventOf and
// dispatcherOf depend on this pairing. Display classes also get a DisplayNode.
Object* newNativeInstance(Vm& vm, ClassObject* c) {
    if (c->instanceKind == ObjKind::Event)
        return vm.alloc<EventObject>(c->instanceKind, c->instanceTraits.get(), c->prototypeObj);
    auto* o = vm.alloc<DispatcherObject>(c->instanceKind, c->instanceTraits.get(), c->prototypeObj);
    // The first entry that c derives from wins, so a derived class must stand before its base:
    // MovieClip before Sprite, and DisplayObject last as the catch-all. With Sprite first, every
    // MovieClip would be typed as a Sprite.
    static const std::pair<const char*, DisplayType> kinds[] = {
        {"flash.display.Stage", DisplayType::kStage},           {"flash.display.MovieClip", DisplayType::kMovieClip},
        {"flash.display.Sprite", DisplayType::kSprite},         {"flash.display.Shape", DisplayType::kShape},
        {"flash.text.TextField", DisplayType::kTextField},      {"flash.text.StaticText", DisplayType::kStaticText},
        {"flash.display.MorphShape", DisplayType::kMorphShape}, {"flash.display.DisplayObject", DisplayType::kOther},
    };
    for (const auto& [name, type] : kinds) {
        auto it = vm.builtins_.find(name);
        // A class of the table that is not defined yet is passed over, so instances can be made
        // while the library is still being installed.
        if (it == vm.builtins_.end() || !derives(c, it->second)) continue;
        o->display = std::make_unique<DisplayNode>();
        DisplayNode& n = *o->display;
        n.type = type;
        if (type == DisplayType::kShape || type == DisplayType::kSprite || type == DisplayType::kMovieClip)
            n.graphics = std::make_shared<Drawing>();
        DisplayWorld& w = world(vm);
        // The stage gets a node but no instance name and no linked symbol, and it does not use up
        // a number of the name counter.
        if (type == DisplayType::kStage) break;
        // Every display object is named when it is made; a timeline may rename it.
        n.name = vm.intern(("instance" + std::to_string(++w.instanceNames)).c_str());
        // A class linked to a symbol shows that symbol, also when a script makes it (a
        // text field so made starts empty, as the reference's do).
        for (const ClassObject* k = c; k; k = k->base) {
            // Starts at the object's own class and goes up, so the nearest class linked to a
            // symbol decides. A script subclass without a link of its own shows the symbol of its
            // base.
            auto symbol = w.symbolOfClass.find(k->dottedName);
            if (symbol == w.symbolOfClass.end()) continue;
            if (symbol->second->kind != CharacterKind::kEditText) showCharacter(n, symbol->second);
            break;
        }
        break;
    }
    return o;
}

// The type must be an interned string, since listeners are matched by pointer. The class must be
// one of kind Event, because the cast is unchecked. The result is not pinned: pass it to
// dispatchEvent, which pins it, or pin it before anything else allocates.
EventObject* newEvent(Vm& vm, const char* className, Str* type, bool bubbles, bool cancelable) {
    auto* e = static_cast<EventObject*>(vm.newInstance(vm.builtin(className)));
    e->type = type;
    e->bubbles = bubbles;
    e->cancelable = cancelable;
    return e;
}

// Counts listeners of either phase; the capture flag is not looked at.
bool hasListener(const DispatcherObject* o, Str* type) {
    return std::any_of(o->listeners.begin(), o->listeners.end(), [&](const Listener& l) { return l.type == type; });
}

// Sends one event down from the outermost ancestor to the parent, then to the target, then back up
// if it bubbles. Returns false when a listener prevented the default. Event and ancestors are
// pinned throughout, because listeners may detach objects or drop the last reference to them.
bool dispatchEvent(Vm& vm, DispatcherObject* target, EventObject* e) {
    Value ev = Value::object(e);
    vm.pinned().push_back(ev);
    e->target = target->target.isObject() ? target->target : Value::object(target);
    // An event that no listener heard may come here a second time, so stop flags from before must
    // not silence this run.
    e->stopped = e->stoppedNow = false;
    // The ancestors, fixed when the event starts.
    std::vector<DispatcherObject*> chain;
    // The chain runs from the parent outwards and leaves out the target itself. Its length is
    // bounded, so the walk ends whatever the depth. Without a display node it stays empty and only
    // the target phase has listeners to call.
    if (target->display)
        for (DispatcherObject* p = target->display->parent; p && chain.size() < kMaxNesting * 4; p = p->display->parent)
            chain.push_back(p);
    std::vector<Value> keep;
    for (DispatcherObject* p : chain) vm.pinned().push_back(Value::object(p));
    e->phase = 1;
    // Counts down from the far end, so the outermost ancestor comes first. With three ancestors
    // the indexes are 2, 1, 0; testing before the decrement keeps the unsigned index from
    // wrapping, also for an empty chain.
    for (size_t i = chain.size(); i-- > 0 && !e->stopped;) deliver(vm, chain[i], e, true);
    if (!e->stopped) {
        e->phase = 2;
        // Only listeners added without capture are called at the target; a capture listener hears
        // events sent to descendants, not to its own object.
        deliver(vm, target, e, false);
    }
    if (e->bubbles) {
        e->phase = 3;
        for (size_t i = 0; i < chain.size() && !e->stopped; ++i) deliver(vm, chain[i], e, false);
    }
    // The phase stays as the last listener saw it, as the reference leaves it.
    e->currentTarget = Value::null();
    // Drops exactly what was pinned above: one entry per ancestor and one for the event.
    vm.pinned().resize(vm.pinned().size() - chain.size() - 1);
    return !e->prevented;
}

// Sends a type to every registered object that listens for it, as a target-phase event without
// capture or bubbling. The receivers are collected before the first call, so an object that starts
// listening during the broadcast waits for the next one.
void broadcast(Vm& vm, const char* type) {
    Str* t = vm.intern(type);
    std::vector<DispatcherObject*> objects;
    // The list can hold objects that no longer listen for this type, or only for another broadcast
    // type, so each is asked again.
    for (DispatcherObject* o : world(vm).broadcasters)
        if (hasListener(o, t)) objects.push_back(o);
    for (DispatcherObject* o : objects) {
        // A script may have stopped the machine, so this is checked before each object and the
        // rest are skipped.
        if (vm.stopped()) return;
        vm.runTopLevel([&] {
            // Each receiver gets a new event, so stopping or changing it in one object has no
            // effect on the others.
            EventObject* e = newEvent(vm, "flash.events.Event", t, false, false);
            e->target = Value::object(o);
            e->phase = 2;
            Value ev = Value::object(e);
            vm.pinned().push_back(ev);
            try {
                deliver(vm, o, e, false);
            } catch (...) {
                // The pin is taken off on the error path too; otherwise the pinned list would stay
                // one entry too long and keep the event alive.
                vm.pinned().pop_back();
                throw;
            }
            vm.pinned().pop_back();
        });
    }
}

// Creates the per-machine display state on first use, together with the hook that marks it for the
// collector. Objects listed there stay alive without script references: a running timer or an
// enterFrame listener keeps working after the script has dropped its variable.
DisplayWorld& world(Vm& vm) {
    if (!vm.displayWorld) {
        vm.displayWorld = std::make_shared<DisplayWorld>();
        vm.markDisplayWorld = [](Vm& vm, Gc& gc) {
            DisplayWorld& w = world(vm);
            for (DispatcherObject* o : w.broadcasters) gc.mark(static_cast<Cell*>(o));
            for (DispatcherObject* o : w.timers) gc.mark(static_cast<Cell*>(o));
            for (DispatcherObject* o : w.pendingScripts) gc.mark(static_cast<Cell*>(o));
            gc.mark(static_cast<Cell*>(w.stage));
            gc.mark(static_cast<Cell*>(w.root));
            gc.mark(static_cast<Cell*>(w.loaderInfo));
        };
    }
    return *std::static_pointer_cast<DisplayWorld>(vm.displayWorld);
}

// Defines the flash.events classes and then Timer. Bases must come before what derives from them,
// and Timer looks up EventDispatcher by name, so installTimer is called last.
void installEvents(Vm& vm) {
    Lib lib{vm};
    ClassObject* object = vm.builtin("Object");

    ClassObject* dispatcher = lib.defClass("flash.events", "EventDispatcher", object, ObjKind::Dispatcher, false,
                                           [](Vm& vm, Value self, Value* a, int argc) {
                                               DispatcherObject* d = dispatcherOf(vm, self);
                                               // A class that wraps an EventDispatcher instead of
                                               // extending it passes itself here, and listeners
                                               // then see the wrapper as target and currentTarget.
                                               // Arguments that are not objects are ignored.
                                               if (argc > 0 && a[0].isObject()) d->target = a[0];
                                               return Value();
                                           });
    lib.method(dispatcher, "addEventListener", [](Vm& vm, Value self, Value* a, int argc) {
        DispatcherObject* d = dispatcherOf(vm, self);
        Value fn = arg(a, argc, 1);
        if (!fn.isObject() || fn.o->kind != ObjKind::Function) vm.throwError("TypeError", 2007, {"listener"});
        Listener l;
        l.type = vm.intern(vm.toU16(arg(a, argc, 0)));
        l.fn = fn;
        l.capture = vm.toBoolean(arg(a, argc, 2));
        l.priority = vm.toInt32(arg(a, argc, 3));
        // Adding the same type, phase and function again changes nothing, not even the priority: a
        // listener added with 0 and again with 5 stays at 0. To move it, remove it first. This
        // comes before the limit check, so a repeat is accepted quietly even when the list is
        // full.
        for (const Listener& x : d->listeners)
            if (x.type == l.type && x.capture == l.capture && vm.strictEquals(x.fn, fn)) return Value();
        if (d->listeners.size() >= kMaxScriptListeners) vm.throwError("Error", 1000);
        // Only the first listener of a broadcast type can need registering. The search of the list
        // is still needed, as the object may be there already for another type, and a second entry
        // would deliver each broadcast twice.
        if (isBroadcastType(l.type->s) && !hasListener(d, l.type)) {
            auto& all = world(vm).broadcasters;
            if (std::find(all.begin(), all.end(), d) == all.end()) all.push_back(d);
        }
        // Higher priorities first; equal ones in the order they were added.
        auto at = std::find_if(d->listeners.begin(), d->listeners.end(),
                               [&](const Listener& x) { return x.priority < l.priority; });
        // Inserted before the first lower priority. With 5, 0, 0 in the list, a new 5 goes to
        // index 1 and a new 0 to the end.
        d->listeners.insert(at, l);
        return Value();
    });
    lib.method(dispatcher, "removeEventListener", [](Vm& vm, Value self, Value* a, int argc) {
        DispatcherObject* d = dispatcherOf(vm, self);
        Str* type = vm.intern(vm.toU16(arg(a, argc, 0)));
        bool capture = vm.toBoolean(arg(a, argc, 2));
        Value fn = arg(a, argc, 1);
        // Removing a listener that was never added is not an error. The capture flag must match
        // the one it was added with.
        d->listeners.erase(
            std::remove_if(
                d->listeners.begin(), d->listeners.end(),
                [&](const Listener& x) { return x.type == type && x.capture == capture && vm.strictEquals(x.fn, fn); }),
            d->listeners.end());
        // The object leaves the broadcasters only when its last listener of any type is gone.
        // Until then it may stay there without a broadcast listener, which is why broadcast
        // filters with hasListener.
        if (d->listeners.empty()) {
            auto& all = world(vm).broadcasters;
            all.erase(std::remove(all.begin(), all.end(), d), all.end());
        }
        return Value();
    });
    lib.method(dispatcher, "hasEventListener", [](Vm& vm, Value self, Value* a, int argc) {
        return Value::boolean(hasListener(dispatcherOf(vm, self), vm.intern(vm.toU16(arg(a, argc, 0)))));
    });
    lib.method(dispatcher, "willTrigger", [](Vm& vm, Value self, Value* a, int argc) {
        Str* type = vm.intern(vm.toU16(arg(a, argc, 0)));
        // Looks at the object and all its ancestors, the same objects dispatchEvent would visit.
        // Without a display node only the object itself is asked.
        for (DispatcherObject* d = dispatcherOf(vm, self); d; d = d->display ? d->display->parent : nullptr)
            if (hasListener(d, type)) return Value::boolean(true);
        return Value::boolean(false);
    });
    lib.method(dispatcher, "dispatchEvent", [](Vm& vm, Value self, Value* a, int argc) {
        DispatcherObject* d = dispatcherOf(vm, self);
        EventObject* e = eventOf(vm, arg(a, argc, 0));
        // An event that was sent before goes out as its clone.
        if (e->dispatched) {
            // Called as a public method, so an override in a script's event class supplies the
            // copy with its own fields. The result is checked like any argument: a clone that
            // returns null raises 1009.
            Value c = vm.callPublic(Value::object(e), "clone", {});
            e = eventOf(vm, c);
        }
        return Value::boolean(dispatchEvent(vm, d, e));
    });

    ClassObject* event = lib.defClass("flash.events", "Event", object, ObjKind::Event, false, eventInit);
    lib.accessor(event, "type", [](Vm& vm, Value self, Value*, int) {
        EventObject* e = eventOf(vm, self);
        // The type is null until a constructor or newEvent has set it.
        return e->type ? Value::string(e->type) : Value::null();
    });
    lib.accessor(event, "bubbles",
                 [](Vm& vm, Value self, Value*, int) { return Value::boolean(eventOf(vm, self)->bubbles); });
    lib.accessor(event, "cancelable",
                 [](Vm& vm, Value self, Value*, int) { return Value::boolean(eventOf(vm, self)->cancelable); });
    lib.accessor(event, "target", [](Vm& vm, Value self, Value*, int) {
        EventObject* e = eventOf(vm, self);
        return e->target.isObject() ? e->target : Value::null();
    });
    lib.accessor(event, "currentTarget", [](Vm& vm, Value self, Value*, int) {
        EventObject* e = eventOf(vm, self);
        return e->currentTarget.isObject() ? e->currentTarget : Value::null();
    });
    lib.accessor(event, "eventPhase",
                 [](Vm& vm, Value self, Value*, int) { return Value::integer(eventOf(vm, self)->phase); });
    lib.method(event, "clone", [](Vm& vm, Value self, Value*, int) {
        EventObject* e = eventOf(vm, self);
        // Only type, bubbles and cancelable are carried over; target, phase and the stop and
        // prevent flags are not.
        EventObject* c = newEvent(vm, "flash.events.Event", e->type, e->bubbles, e->cancelable);
        return Value::object(c);
    });
    lib.method(event, "isDefaultPrevented",
               [](Vm& vm, Value self, Value*, int) { return Value::boolean(eventOf(vm, self)->prevented); });
    lib.method(event, "preventDefault", [](Vm& vm, Value self, Value*, int) {
        EventObject* e = eventOf(vm, self);
        // Ignored unless the event is cancelable, so dispatchEvent returns true for the others
        // whatever their listeners do.
        if (e->cancelable) e->prevented = true;
        return Value();
    });
    lib.method(event, "stopPropagation", [](Vm& vm, Value self, Value*, int) {
        eventOf(vm, self)->stopped = true;
        return Value();
    });
    lib.method(event, "stopImmediatePropagation", [](Vm& vm, Value self, Value*, int) {
        EventObject* e = eventOf(vm, self);
        // Both flags are needed: stoppedNow ends the loop over this object's listeners, and
        // stopped keeps dispatchEvent from going on to further objects.
        e->stopped = e->stoppedNow = true;
        return Value();
    });
    lib.method(event, "formatToString", formatEvent);
    lib.method(event, "toString", [](Vm& vm, Value self, Value*, int) {
        // The name comes from the object's actual class, so a subclass prints its own name without
        // overriding toString.
        Value args[] = {Value::string(vm.classOf(self)->name), str(vm, "type"), str(vm, "bubbles"),
                        str(vm, "cancelable"), str(vm, "eventPhase")};
        return formatEvent(vm, self, args, 5);
    });
    static const std::pair<const char*, const char*> kTypes[] = {
        {"ACTIVATE", "activate"},
        {"ADDED", "added"},
        {"ADDED_TO_STAGE", "addedToStage"},
        {"CANCEL", "cancel"},
        {"CHANGE", "change"},
        {"CLOSE", "close"},
        {"COMPLETE", "complete"},
        {"DEACTIVATE", "deactivate"},
        {"ENTER_FRAME", "enterFrame"},
        {"EXIT_FRAME", "exitFrame"},
        {"FRAME_CONSTRUCTED", "frameConstructed"},
        {"FULLSCREEN", "fullScreen"},
        {"ID3", "id3"},
        {"INIT", "init"},
        {"MOUSE_LEAVE", "mouseLeave"},
        {"OPEN", "open"},
        {"REMOVED", "removed"},
        {"REMOVED_FROM_STAGE", "removedFromStage"},
        {"RENDER", "render"},
        {"RESIZE", "resize"},
        {"SCROLL", "scroll"},
        {"SELECT", "select"},
        {"SOUND_COMPLETE", "soundComplete"},
        {"TAB_CHILDREN_CHANGE", "tabChildrenChange"},
        {"TAB_ENABLED_CHANGE", "tabEnabledChange"},
        {"TAB_INDEX_CHANGE", "tabIndexChange"},
        {"UNLOAD", "unload"},
    };
    for (const auto& [name, value] : kTypes) lib.constant(event, name, str(vm, value));

    // The numbers are the ones dispatchEvent writes into the event's phase, so the two must stay
    // in step.
    ClassObject* phase = lib.defClass("flash.events", "EventPhase", object, ObjKind::Plain, true, nullptr);
    lib.constant(phase, "CAPTURING_PHASE", Value::integer(1));
    lib.constant(phase, "AT_TARGET", Value::integer(2));
    lib.constant(phase, "BUBBLING_PHASE", Value::integer(3));

    // Event classes of the player's own events that scripts may also construct; mouse and
    // keyboard events are never sent by the player (any input ends the screensaver).
    ClassObject* timerEvent = lib.defClass("flash.events", "TimerEvent", event, ObjKind::Event, false, eventInit);
    lib.constant(timerEvent, "TIMER", str(vm, "timer"));
    lib.constant(timerEvent, "TIMER_COMPLETE", str(vm, "timerComplete"));
    lib.method(timerEvent, "updateAfterEvent", [](Vm&, Value, Value*, int) { return Value(); });
    ClassObject* textEvent = lib.defClass("flash.events", "TextEvent", event, ObjKind::Event, false, eventInit);
    lib.constant(textEvent, "LINK", str(vm, "link"));
    lib.constant(textEvent, "TEXT_INPUT", str(vm, "textInput"));
    // Derives from TextEvent, and IOErrorEvent from this, so a listener typed for a base class
    // also accepts the derived events.
    ClassObject* errorEvent = lib.defClass("flash.events", "ErrorEvent", textEvent, ObjKind::Event, false, eventInit);
    lib.constant(errorEvent, "ERROR", str(vm, "error"));
    ClassObject* ioError = lib.defClass("flash.events", "IOErrorEvent", errorEvent, ObjKind::Event, false, eventInit);
    lib.constant(ioError, "IO_ERROR", str(vm, "ioError"));
    ClassObject* progress = lib.defClass("flash.events", "ProgressEvent", event, ObjKind::Event, false, eventInit);
    lib.constant(progress, "PROGRESS", str(vm, "progress"));
    ClassObject* mouse = lib.defClass("flash.events", "MouseEvent", event, ObjKind::Event, false, eventInit);
    static const std::pair<const char*, const char*> kMouse[] = {
        {"CLICK", "click"},          {"DOUBLE_CLICK", "doubleClick"}, {"MOUSE_DOWN", "mouseDown"},
        {"MOUSE_MOVE", "mouseMove"}, {"MOUSE_OUT", "mouseOut"},       {"MOUSE_OVER", "mouseOver"},
        {"MOUSE_UP", "mouseUp"},     {"MOUSE_WHEEL", "mouseWheel"},   {"ROLL_OUT", "rollOut"},
        {"ROLL_OVER", "rollOver"},
    };
    for (const auto& [name, value] : kMouse) lib.constant(mouse, name, str(vm, value));
    ClassObject* keyboard = lib.defClass("flash.events", "KeyboardEvent", event, ObjKind::Event, false, eventInit);
    lib.constant(keyboard, "KEY_DOWN", str(vm, "keyDown"));
    lib.constant(keyboard, "KEY_UP", str(vm, "keyUp"));
    ClassObject* focus = lib.defClass("flash.events", "FocusEvent", event, ObjKind::Event, false, eventInit);
    lib.constant(focus, "FOCUS_IN", str(vm, "focusIn"));
    lib.constant(focus, "FOCUS_OUT", str(vm, "focusOut"));
    installTimer(vm);
}

namespace {

// Makes the timer state on first use, so the methods work even if a subclass touches them before
// its super constructor has run.
TimerState& timerOf(Vm& vm, Value v) {
    DispatcherObject* d = dispatcherOf(vm, v);
    if (!d->timer) d->timer = std::make_unique<TimerState>();
    return *d->timer;
}

// The timer state must exist already. Leaving the list also ends the collector's hold on the
// object, so a caller that goes on using it must keep it alive.
void stopTimer(Vm& vm, DispatcherObject* d) {
    d->timer->running = false;
    auto& all = world(vm).timers;
    all.erase(std::remove(all.begin(), all.end(), d), all.end());
}

}  // namespace

// Fires the timers that are due at nowMs. It loops over a copy because stopTimer and listeners
// change the live list; a timer started by a listener is first looked at in the next call.
void runTimers(Vm& vm, double nowMs) {
    std::vector<DispatcherObject*> running = world(vm).timers;
    for (DispatcherObject* d : running) {
        // Each timer fires at most once per frame, as the reference's do at frame rates.
        TimerState& t = *d->timer;
        // The running flag is read again here, as a listener of an earlier timer in this loop may
        // have stopped this one.
        if (!t.running || t.due > nowMs) continue;
        ++t.currentCount;
        // Keeps the beat when slightly late and drops missed beats when far behind. Due at 100
        // with delay 50: fired at 110 the next is 150, fired at 400 it is 400, not a backlog of
        // six.
        t.due = std::max(t.due + t.delay, nowMs);
        // A repeatCount of zero or less runs without end.
        bool done = t.repeatCount > 0 && t.currentCount >= t.repeatCount;
        // Stopped before the events go out, so listeners of the last tick see running as false and
        // may call start again.
        if (done) stopTimer(vm, d);
        Value keep = Value::object(d);
        // After stopTimer the list no longer holds the object, and it is still needed for one or
        // two dispatches.
        vm.pinned().push_back(keep);
        vm.runTopLevel([&] {
            dispatchEvent(vm, d, newEvent(vm, "flash.events.TimerEvent", vm.intern("timer"), false, false));
            if (done)
                dispatchEvent(vm, d, newEvent(vm, "flash.events.TimerEvent", vm.intern("timerComplete"), false, false));
        });
        vm.pinned().pop_back();
    }
}

void installTimer(Vm& vm) {
    Lib lib{vm};
    ClassObject* timer = lib.defClass("flash.utils", "Timer", vm.builtin("flash.events.EventDispatcher"),
                                      ObjKind::Dispatcher, true, [](Vm& vm, Value self, Value* a, int argc) {
                                          TimerState& t = timerOf(vm, self);
                                          t.delay = vm.toNumber(arg(a, argc, 0));
                                          t.repeatCount = vm.toInt32(arg(a, argc, 1));
                                          // Written as a negated comparison so that NaN, which
                                          // fails every comparison, is refused along with negative
                                          // numbers; infinity needs the second test.
                                          if (!(t.delay >= 0) || !std::isfinite(t.delay))
                                              vm.throwError("RangeError", 2066);
                                          return Value();
                                      });
    lib.accessor(
        timer, "delay", [](Vm& vm, Value s, Value*, int) { return Value::number(timerOf(vm, s).delay); },
        [](Vm& vm, Value s, Value* a, int argc) {
            double d = vm.toNumber(arg(a, argc, 0));
            if (!(d >= 0) || !std::isfinite(d)) vm.throwError("RangeError", 2066);
            // A pending tick keeps its time and the new delay counts from there. Started at 0 with
            // delay 1000 and set to 200 at 500, the timer still fires at 1000 and is then due at
            // 1200.
            timerOf(vm, s).delay = d;
            return Value();
        });
    lib.accessor(
        timer, "repeatCount", [](Vm& vm, Value s, Value*, int) { return Value::integer(timerOf(vm, s).repeatCount); },
        [](Vm& vm, Value s, Value* a, int argc) {
            // Takes effect at the next tick. Lowered to 3 when five ticks have passed, the timer
            // fires a sixth time and then completes.
            timerOf(vm, s).repeatCount = vm.toInt32(arg(a, argc, 0));
            return Value();
        });
    lib.accessor(timer, "currentCount",
                 [](Vm& vm, Value s, Value*, int) { return Value::integer(timerOf(vm, s).currentCount); });
    lib.accessor(timer, "running", [](Vm& vm, Value s, Value*, int) { return Value::boolean(timerOf(vm, s).running); });
    lib.method(timer, "start", [](Vm& vm, Value s, Value*, int) {
        TimerState& t = timerOf(vm, s);
        // A timer is in the list exactly while it runs, so this test also keeps it from being
        // listed twice. Calling start on a running timer does not move its next tick.
        if (t.running) return Value();
        auto& all = world(vm).timers;
        // At the limit the call does nothing and running stays false.
        if (all.size() >= kMaxIntervals) return Value();
        t.running = true;
        // The wait is at least one millisecond, so a delay of 0 is not due at the moment it
        // starts. A restart waits the full delay again, while currentCount goes on from where it
        // was.
        t.due = vm.now() + std::max(t.delay, 1.0);
        all.push_back(dispatcherOf(vm, s));
        return Value();
    });
    lib.method(timer, "stop", [](Vm& vm, Value s, Value*, int) {
        // Called only to make sure the state exists, because stopTimer writes to it without a
        // check.
        timerOf(vm, s);
        stopTimer(vm, dispatcherOf(vm, s));
        return Value();
    });
    lib.method(timer, "reset", [](Vm& vm, Value s, Value*, int) {
        timerOf(vm, s);
        stopTimer(vm, dispatcherOf(vm, s));
        // This is what sets reset apart from stop: the next start counts its repeats from zero.
        timerOf(vm, s).currentCount = 0;
        return Value();
    });
}

}  // namespace swf::avm2
