// Helpers of the built-in library's definitions, shared by its files.
#pragma once

#include "swfplayer/avm2/vm.h"

namespace swf::avm2 {

std::string formatNumber(double d);
double stringToNumber(const std::u16string& s);
void installDate(Vm& vm);
void installRegExp(Vm& vm);
void installJson(Vm& vm);
void installByteArray(Vm& vm);
void installAmf(Vm& vm);
void installSystem(Vm& vm);
void installUri(Vm& vm);

// An argument the caller left out reads as undefined: with argc 1, index 1 never touches a[1].
inline Value arg(Value* a, int argc, int i) { return i < argc ? a[i] : Value(); }

inline Value str(Vm& vm, const std::u16string& s) { return Value::string(vm.newString(s)); }
inline Value str(Vm& vm, const std::string& s) { return Value::string(vm.newString(utf8ToUtf16(s))); }

// Registers native classes and functions on one Vm. A base class has to be complete before its
// subclasses are defined, since defClass copies the base's bindings as they stand at that moment;
// a method added to the base later is missing from the subclass's traits.
struct Lib {
    Vm& vm;

    ClassObject* defClass(const char* pkg, const char* name, ClassObject* base, ObjKind kind, bool sealed,
                          NativeFn init, int builtinType = 0) {
        Traits* st = vm.newTraits();
        // Asking count first keeps operator[] from adding a null entry for Class. A class defined
        // before Class exists gets a null cls here and objectProto as its prototype.
        ClassObject* classClass = vm.builtins_.count("Class") ? vm.builtins_["Class"] : nullptr;
        auto* c = vm.alloc<ClassObject>(ObjKind::Class, st, classClass ? classClass->prototypeObj : vm.objectProto);
        c->cls = classClass;
        c->sealed = true;
        st->owner = c;
        c->name = vm.intern(name);
        c->ns = vm.internNs(kNsPackage, vm.intern(pkg));
        // Package "flash.utils" and name "Timer" give flash.utils::Timer here and
        // flash.utils.Timer below, which is the key in builtins_; with an empty package both are
        // the bare name.
        c->qualifiedName = *pkg ? std::string(pkg) + "::" + name : name;
        c->dottedName = *pkg ? std::string(pkg) + "." + name : name;
        c->base = base;
        c->instanceKind = kind;
        c->instancesSealed = sealed;
        c->builtinType = builtinType;
        c->instanceTraits = std::make_unique<Traits>();
        c->instanceTraits->owner = c;
        if (base) {
            // Copying the slot tables along with the bindings keeps the slot numbers in inherited
            // bindings right for the subclass.
            c->instanceTraits->bindings = base->instanceTraits->bindings;
            c->instanceTraits->byName = base->instanceTraits->byName;
            c->instanceTraits->slotTypes = base->instanceTraits->slotTypes;
            c->instanceTraits->slotDefaults = base->instanceTraits->slotDefaults;
        }
        c->prototypeObj = vm.alloc<Object>(ObjKind::Plain, nullptr, base ? base->prototypeObj : vm.objectProto);
        // The first class without a base founds the prototype chain: its prototype object was made
        // with a null parent and becomes the parent for later classes without a base.
        if (!base && vm.objectProto == nullptr) vm.objectProto = c->prototypeObj;
        c->prototypeObj->props().set(vm.intern("constructor"), Value::object(c));
        c->prototypeObj->props().entries.back().enumerable = false;
        c->init = vm.newNativeMethod(
            name, init ? init : [](Vm&, Value, Value*, int) { return Value(); }, -1);
        c->init->owner = c;
        c->init->displayName = c->qualifiedName;
        vm.builtins_[c->dottedName] = c;
        vm.defineGlobal(c->name, c->ns, Value::object(c));
        return c;
    }

    // Top-level classes have their methods in the AS3 namespace (and on the prototype);
    // flash.* classes as public traits.
    void method(ClassObject* c, const char* name, NativeFn fn, bool trait = true) {
        Method* m = vm.newNativeMethod(name, fn, -1);
        m->owner = c;
        m->displayName = c->qualifiedName + "/" + name;
        if (trait) {
            Binding b;
            b.name = vm.intern(name);
            // rfind from position 0 is a prefix test, so Vector's package gets the AS3 namespace
            // although its uri is not empty.
            b.ns = c->ns->uri->s.empty() || c->dottedName.rfind("__AS3__", 0) == 0 ? vm.as3Ns() : vm.publicNs();
            b.kind = Binding::kMethod;
            b.method = m;
            c->instanceTraits->add(b);
        }
        // The prototype function wraps the same Method as the trait, so both ways of calling run
        // one body. With trait false the prototype is the one way in.
        auto* f = vm.alloc<FunctionObject>(ObjKind::Function, nullptr, vm.functionProto);
        f->cls = vm.functionClass;
        if (vm.functionClass) f->traits = vm.functionClass->instanceTraits.get();
        f->method = m;
        c->prototypeObj->props().set(vm.intern(name), Value::object(f));
        c->prototypeObj->props().entries.back().enumerable = false;
    }

    void accessor(ClassObject* c, const char* name, NativeFn get, NativeFn set = nullptr) {
        Binding b;
        b.name = vm.intern(name);
        b.ns = vm.publicNs();
        b.kind = Binding::kAccessor;
        // A null get or set leaves that half of the binding unset. The namespace is public even
        // for top-level classes, unlike in method().
        if (get) b.getter = vm.newNativeMethod(name, get, 0);
        if (set) b.setter = vm.newNativeMethod(name, set, 1);
        c->instanceTraits->add(b);
    }

    void staticMethod(ClassObject* c, const char* name, NativeFn fn, int length = 0) {
        Binding b;
        b.name = vm.intern(name);
        b.ns = vm.publicNs();
        b.kind = Binding::kMethod;
        b.method = vm.newNativeMethod(name, fn, length);
        b.method->displayName = c->qualifiedName + "$/" + name;
        c->traits->add(b);
        if (c->ns->uri->s.empty()) {
            b.ns = vm.as3Ns();
            c->traits->add(b);
        }
    }

    void constant(ClassObject* c, const char* name, Value v) {
        Binding b;
        b.name = vm.intern(name);
        b.ns = vm.publicNs();
        b.kind = Binding::kConst;
        // The index is taken before the push, so the first constant gets slot 0 and the next slot
        // 1. The value, type and default lists have to grow together to stay aligned.
        b.slot = static_cast<uint32_t>(c->slots.size());
        c->slots.push_back(v);
        c->traits->slotTypes.push_back(TypeRef{});
        c->traits->slotDefaults.push_back(v);
        c->traits->add(b);
    }

    void function(const char* pkg, const char* name, NativeFn fn, int length = 0) {
        FunctionObject* f = vm.newNative(name, fn, length);
        f->method->displayName = std::string("global/") + (*pkg ? std::string(pkg) + "::" : "") + name;
        vm.defineGlobal(vm.intern(name), vm.internNs(kNsPackage, vm.intern(pkg)), Value::object(f));
        // The acceptance tests' shell has the flash.utils functions in its own package.
        if (std::string(pkg) == "flash.utils")
            vm.defineGlobal(vm.intern(name), vm.internNs(kNsPackage, vm.intern("avmplus")), Value::object(f));
    }
};

}  // namespace swf::avm2
