// Loading ABC blocks into the domain: names, methods, traits, classes and scripts.
#include "swfplayer/avm2/vm.h"

#include "swfplayer/base/limits.h"

#include <cmath>

namespace swf::avm2 {

namespace {

// Looks at the first namespace of the name alone. A class called int inside a package does not
// count, because its uri is not empty, and neither does one in a private namespace.
bool isBuiltinTypeName(const Multiname& mn, const char16_t* name) {
    return mn.name && mn.name->s == name && !mn.nss.empty() && mn.nss[0]->uri->s.empty() &&
           mn.nss[0]->kind != kNsPrivate;
}

}  // namespace

// Parses a block, adds it as a unit and sets up its names and globals. Unless lazy, the last
// script, which is the block's entry point, runs at once; the others wait until lookupDefinition
// or findProperty meets one of their definitions. A parse failure returns false before any unit is
// added, with the reason in *error if the caller passed a pointer.
bool Vm::loadAbc(const uint8_t* data, size_t size, bool lazy, std::string* error) {
    std::string why;
    auto abc = readAbc(data, size, &why);
    if (!abc) {
        if (error) *error = why;
        return false;
    }
    auto unit = std::make_unique<AbcUnit>();
    unit->abc = std::move(abc);
    // The reference outlives the move below because the AbcUnit stays at its heap address.
    // Methods, TypeRefs and domain entries keep pointers to it, so a unit must not be relocated.
    AbcUnit& u = *unit;
    units_.push_back(std::move(unit));
    prepareUnit(u);
    if (!lazy) {
        runTopLevel([&] { runScript(u, u.abc->scripts.size() - 1); });
    }
    return true;
}

Method* Vm::methodOf(AbcUnit& u, uint32_t index) { return u.methods[index].get(); }

// The kind picks the constant pool and the index the entry in it; false, true, null and undefined
// need no entry. Kinds without a case of their own are read as namespaces.
Value Vm::constantValue(AbcUnit& u, const AbcConstant& c) {
    const AbcFile& a = *u.abc;
    switch (c.kind) {
    case 0x01:
        return Value::string(u.strings[c.index]);
    case 0x03:
        return Value::integer(a.ints[c.index]);
    case 0x04:
        return Value::uinteger(a.uints[c.index]);
    case 0x06:
        return Value::number(a.doubles[c.index]);
    case 0x0A:
        return Value::boolean(false);
    case 0x0B:
        return Value::boolean(true);
    case 0x0C:
        return Value::null();
    case 0x00:
        return Value();
    default:
        return Value::nspace(u.namespaces[c.index]);
    }
}

// Turns the parsed tables into VM objects, in order of dependence: namespaces need the strings,
// multinames need both, and buildTraits needs multinames and methods. The tables keep the file's
// indexes, so entries may be null but must not be left out.
void Vm::prepareUnit(AbcUnit& u) {
    const AbcFile& a = *u.abc;
    for (const std::u16string& s : a.strings) u.strings.push_back(intern(s));
    for (const AbcNamespace& n : a.namespaces) {
        if (n.kind == 0) {
            u.namespaces.push_back(nullptr);
        } else if (n.kind == kNsPrivate) {
            // Private namespaces are allocated anew instead of interned. Namespaces are compared
            // by pointer, so two private ones with the same name stay different.
            Namespace* ns = alloc<Namespace>(n.kind, u.strings[n.name]);
            ns->permanent = true;
            u.namespaces.push_back(ns);
        } else {
            u.namespaces.push_back(internNs(n.kind, u.strings[n.name]));
        }
    }
    for (const AbcMultiname& m : a.multinames) {
        Multiname mn;
        mn.kind = m.kind;
        mn.runtimeNs = m.runtimeNs();
        mn.runtimeName = m.runtimeName();
        mn.attribute = m.attribute();
        switch (m.kind) {
        case kMnQName:
        case kMnQNameA:
            mn.name = u.strings[m.name];
            // Index 0 stands for the wildcard, for the name here and for the namespace on the next
            // line. The flag records it, as the pool entry itself does not tell.
            mn.anyName = m.name == 0;
            if (m.ns == 0) mn.anyNs = true;
            else mn.nss.push_back(u.namespaces[m.ns]);
            break;
        case kMnRTQName:
        case kMnRTQNameA:
            // The namespace comes from the operand stack at run time, so nss stays empty.
            mn.name = u.strings[m.name];
            break;
        case kMnMultiname:
        case kMnMultinameA:
            mn.name = u.strings[m.name];
            mn.anyName = m.name == 0;
            // Falls through to share the namespace set with the L forms, which leave the name out
            // because it arrives at run time.
            [[fallthrough]];
        case kMnMultinameL:
        case kMnMultinameLA:
            for (uint32_t ns : a.nsSets[m.nsSet]) mn.nss.push_back(u.namespaces[ns]);
            break;
        case kMnTypeName:
            // Base and parameter of a type such as Vector.<int> stay multiname indexes here;
            // nothing is looked up while the unit is being prepared.
            mn.typeBase = m.base;
            mn.typeParam = m.param;
            break;
        default:
            break;
        }
        u.multinames.push_back(std::move(mn));
    }
    for (size_t i = 0; i < a.methods.size(); ++i) {
        auto m = std::make_unique<Method>();
        const AbcMethod& info = a.methods[i];
        m->unit = &u;
        // info and body point into the vectors of u.abc, which therefore must not grow or go away
        // while the methods are in use.
        m->info = &info;
        // A negative body index marks a method that has no code in the block.
        m->body = info.body >= 0 ? &a.bodies[info.body] : nullptr;
        m->name = u.strings[info.name];
        for (uint32_t t : info.paramTypes) m->paramTypes.push_back(TypeRef{&u, t});
        m->returnType = TypeRef{&u, info.returnType};
        // A provisional name for closures. Methods that turn out to belong to a class or script
        // are renamed later, by buildTraits, newClass or the script loop below.
        m->displayName =
            a.strings[info.name].empty() ? "Function/<anonymous>" : "Function/" + utf16ToUtf8(a.strings[info.name]);
        u.methods.push_back(std::move(m));
    }
    // Entries stay null until newClass creates the class.
    u.classes.assign(a.instances.size(), nullptr);
    u.scriptStarted.assign(a.scripts.size(), false);
    for (size_t i = 0; i < a.scripts.size(); ++i) {
        u.traits.push_back(std::make_unique<Traits>());
        Traits* t = u.traits.back().get();
        Object* g = alloc<Object>(ObjKind::Global, t, objectProto);
        g->cls = builtins_["Object"];
        u.scriptGlobals.push_back(g);
        // One chain per script, holding just its global, becomes the closure scope of the script's
        // functions.
        auto* chain = alloc<ScopeChain>();
        chain->scopes.push_back(Value::object(g));
        Method* init = methodOf(u, a.scripts[i].init);
        init->displayName = "global$init";
        buildTraits(u, *t, a.scripts[i].traits, true, nullptr, g);
        for (Binding& b : t->bindings) {
            // buildTraits got a null owner, so it set neither a scope nor a name of this form. A
            // function f in package a.b becomes global/a.b::f. Bindings for slots have null method
            // pointers and are passed over.
            for (Method* m : {b.method, b.getter, b.setter})
                if (m) {
                    m->scope = chain;
                    std::string ns = utf16ToUtf8(b.ns->uri->s);
                    m->displayName = "global/" + (ns.empty() ? "" : ns + "::") + utf16ToUtf8(b.name->s);
                }
        }
        initSlots(g, t);
        // Definitions are entered in the domain before the script has run; the entry holds what is
        // needed to run it on first use. Entries are appended and searches take the first match,
        // so a definition loaded earlier wins over a later one with the same name and namespace.
        for (uint32_t bi = 0; bi < t->bindings.size(); ++bi)
            domain_[t->bindings[bi].name].push_back(DomainEntry{t->bindings[bi].ns, &u, i, g, bi});
    }
}

// Adds one binding to t for each trait of a known kind. For instance traits t already holds the
// base class's tables; for static and script traits it starts empty. A null owner means script
// level.
void Vm::buildTraits(AbcUnit& u, Traits& t, const std::vector<AbcTrait>& traits, bool isStatic, ClassObject* owner,
                     Object* holder) {
    (void)holder;
    // Needed to place explicit slot ids. With 3 base slots, id 4 gives slot 3, as ids count from
    // 1. Id 1 would fall on a base slot, so it is counted from the base's end and gives slot 3 as
    // well. Id 0 takes the next free slot.
    const size_t baseSlots = t.slotTypes.size();
    std::string ownerName = owner ? owner->qualifiedName : "";
    for (const AbcTrait& tr : traits) {
        const Multiname& name = u.multinames[tr.name];
        Binding b;
        b.name = name.name;
        b.ns = name.nss.empty() ? publicNs_ : name.nss[0];
        switch (tr.kind) {
        case kTraitSlot:
        case kTraitConst:
        case kTraitClass:
        case kTraitFunction: {
            b.kind = tr.kind == kTraitConst  ? Binding::kConst
                     : tr.kind == kTraitSlot ? Binding::kSlot
                                             : Binding::kClassSlot;
            // Explicit ids count from the first slot of the object, the base class' included,
            // unless they fall among the base's slots.
            size_t slot = tr.slotId ? (tr.slotId - 1 >= baseSlots ? tr.slotId - 1 : baseSlots + tr.slotId - 1)
                                    : t.slotTypes.size();
            // An id from the file sizes the tables below, so one past the limit is ignored and the
            // next free slot used.
            if (slot >= kMaxScriptStack) slot = t.slotTypes.size();
            // The tables only grow. Slots skipped by an explicit id hold an empty type and
            // undefined until a trait claims them.
            if (t.slotTypes.size() <= slot) {
                t.slotTypes.resize(slot + 1);
                t.slotDefaults.resize(slot + 1);
            }
            b.slot = static_cast<uint32_t>(slot);
            // The default follows the declared type: undefined without a type, 0 for int and uint,
            // NaN for Number, false for Boolean and null for the rest.
            Value def;
            if (tr.kind == kTraitSlot || tr.kind == kTraitConst) {
                t.slotTypes[slot] = TypeRef{&u, tr.typeName};
                const Multiname& type = u.multinames[tr.typeName];
                if (tr.typeName == 0) def = Value();
                else if (isBuiltinTypeName(type, u"int") || isBuiltinTypeName(type, u"uint")) def = Value::integer(0);
                else if (isBuiltinTypeName(type, u"Number")) def = Value::number(NAN);
                else if (isBuiltinTypeName(type, u"Boolean")) def = Value::boolean(false);
                else def = Value::null();
                if (tr.value.kind != 0 || tr.value.index != 0) {
                    Value c = constantValue(u, tr.value);
                    // An undefined constant replaces the default only in an untyped slot; a typed
                    // one keeps the default of its type.
                    if (!(tr.value.kind == 0 && tr.typeName != 0)) def = c;
                    // The constant may come from another pool than the type suggests, so it is
                    // converted: 3.7 in an int slot is stored as 3.
                    if (isBuiltinTypeName(type, u"int")) def = Value::integer(toInt32(def));
                    else if (isBuiltinTypeName(type, u"uint")) def = Value::uinteger(toUint32(def));
                    else if (isBuiltinTypeName(type, u"Number")) def = Value::number(toNumber(def));
                }
            } else {
                // A class slot reads null until its class has been created, a function slot
                // undefined.
                def = Value::null();
                if (tr.kind == kTraitFunction) def = Value();
            }
            t.slotDefaults[slot] = def;
            break;
        }
        case kTraitMethod:
        case kTraitGetter:
        case kTraitSetter: {
            Method* m = methodOf(u, tr.index);
            m->owner = owner;
            m->isStatic = isStatic;
            std::string prefix = tr.kind == kTraitGetter ? "get " : tr.kind == kTraitSetter ? "set " : "";
            // Gives names such as pkg::C/get x for an instance getter and pkg::C$/f for a static
            // method. At script level the caller does the naming.
            if (owner) m->displayName = ownerName + (isStatic ? "$/" : "/") + prefix + utf16ToUtf8(b.name->s);
            if (tr.kind == kTraitMethod) {
                b.kind = Binding::kMethod;
                b.method = m;
            } else {
                b.kind = Binding::kAccessor;
                (tr.kind == kTraitGetter ? b.getter : b.setter) = m;
            }
            break;
        }
        default:
            // Skips the add below, so a trait of an unknown kind leaves no binding.
            continue;
        }
        t.add(b);
    }
}

// Builds the class object, its traits and its prototype, then runs the static initializer last,
// when the rest is in place. A final base or an interface as base is refused before anything is
// entered in the unit. The scope is the chain at the point of creation and may be null.
ClassObject* Vm::newClass(AbcUnit& u, uint32_t index, ClassObject* base, ScopeChain* scope) {
    const AbcInstance& inst = u.abc->instances[index];
    const AbcClass& cls = u.abc->classes[index];
    if (base && base->isFinal) throwError("VerifyError", 1103, {base->dottedName});
    if (base && base->isInterface) throwError("VerifyError", 1108);
    ClassObject* classClass = builtins_["Class"];
    u.traits.push_back(std::make_unique<Traits>());
    Traits* staticTraits = u.traits.back().get();
    auto* c = alloc<ClassObject>(ObjKind::Class, staticTraits, classClass ? classClass->prototypeObj : objectProto);
    c->cls = classClass;
    c->sealed = true;
    staticTraits->owner = c;
    const Multiname& name = u.multinames[inst.name];
    c->name = name.name;
    c->ns = name.nss.empty() ? publicNs_ : name.nss[0];
    std::string pkg = utf16ToUtf8(c->ns->uri->s);
    std::string local = utf16ToUtf8(c->name->s);
    c->qualifiedName = pkg.empty() ? local : pkg + "::" + local;
    c->dottedName = pkg.empty() ? local : pkg + "." + local;
    c->base = base;
    c->isInterface = inst.flags & kClassInterface;
    c->isFinal = inst.flags & kClassFinal;
    c->isProxy = base && base->isProxy;
    c->instancesSealed = inst.flags & kClassSealed;
    u.classes[index] = c;
    c->instanceTraits = std::make_unique<Traits>();
    Traits& it = *c->instanceTraits;
    it.owner = c;
    if (base) {
        // Starting from copies keeps inherited slots at the numbers the base's methods use;
        // buildTraits then adds this class's own members after them.
        it.bindings = base->instanceTraits->bindings;
        it.byName = base->instanceTraits->byName;
        it.slotTypes = base->instanceTraits->slotTypes;
        it.slotDefaults = base->instanceTraits->slotDefaults;
        c->instanceKind = base->instanceKind;
        // Below a built-in kind, a class declared dynamic still takes over the base's sealing.
        // Below a plain base its own flag decides.
        if (base->instanceKind != ObjKind::Plain && !c->instancesSealed) c->instancesSealed = base->instancesSealed;
    }
    // Methods close over the chain newclass saw, plus the class itself.
    auto* methodScope = alloc<ScopeChain>();
    // The scopes are copied, since pushing the class onto the caller's chain would make it visible
    // to other code that shares the chain.
    if (scope) methodScope->scopes = scope->scopes;
    methodScope->scopes.push_back(Value::object(c));
    c->scope = methodScope;
    buildTraits(u, it, inst.traits, false, c, nullptr);
    buildTraits(u, *staticTraits, cls.traits, true, c, c);
    initSlots(c, staticTraits);
    // The table also holds bindings copied from the base. The owner and scope checks leave those
    // alone, so inherited methods keep the chain of the class that declared them.
    for (Binding& b : it.bindings)
        for (Method* m : {b.method, b.getter, b.setter})
            if (m && m->unit == &u && !m->scope && m->owner == c) m->scope = methodScope;
    for (Binding& b : staticTraits->bindings)
        for (Method* m : {b.method, b.getter, b.setter})
            if (m && !m->scope) m->scope = methodScope;
    // Interfaces: their methods are reached through the interface's namespace too.
    for (uint32_t mnIndex : inst.interfaces) {
        const Multiname& imn = u.multinames[mnIndex];
        Value iv;
        for (Namespace* ns : imn.nss) {
            // The lookup may run the script that defines the interface. The first namespace that
            // yields a value ends the search.
            iv = lookupDefinition(imn.name, ns);
            if (!iv.isUndefined()) break;
        }
        // An interface that cannot be resolved to a class is passed over without an error.
        if (!iv.isObject() || iv.o->kind != ObjKind::Class) continue;
        auto* iface = static_cast<ClassObject*>(iv.o);
        c->interfaces.push_back(iface);
        std::vector<ClassObject*> all{iface};
        for (size_t k = 0; k < all.size(); ++k)
            for (ClassObject* sup : all[k]->interfaces) all.push_back(sup);
        for (ClassObject* i : all)
            for (const Binding& ib : i->instanceTraits->bindings) {
                int32_t impl = it.find(ib.name, nullptr, publicNs_);
                if (impl < 0) continue;
                // Copied by value because add may reallocate the vector the binding lives in. The
                // alias shares the public implementation's Method and differs in its namespace.
                Binding alias = it.bindings[impl];
                alias.ns = ib.ns;
                it.add(alias);
            }
    }
    c->prototypeObj = alloc<Object>(ObjKind::Plain, nullptr, base ? base->prototypeObj : objectProto);
    c->prototypeObj->cls = builtins_["Object"];
    c->prototypeObj->props().set(intern("constructor"), Value::object(c));
    c->prototypeObj->props().entries.back().enumerable = false;
    c->init = methodOf(u, inst.init);
    c->init->owner = c;
    c->init->displayName = c->qualifiedName;
    c->init->scope = methodScope;
    Method* cinit = methodOf(u, cls.init);
    cinit->owner = c;
    cinit->isStatic = true;
    cinit->scope = methodScope;
    cinit->displayName = c->qualifiedName + "$cinit";
    Value cv = Value::object(c);
    // Pinned while the static initializer runs. The catch block pops it too, so that an exception
    // leaves pinned_ balanced.
    pinned_.push_back(cv);
    try {
        invoke(cinit, methodScope, cv, nullptr, 0);
    } catch (...) {
        pinned_.pop_back();
        throw;
    }
    pinned_.pop_back();
    return c;
}

void Vm::runScript(AbcUnit& u, size_t index) {
    if (u.scriptStarted[index]) return;
    // Set before the call, so that scripts which refer to each other do not recurse: the inner
    // lookup returns at once and sees the slots as they are so far. A script that throws is not
    // started again either.
    u.scriptStarted[index] = true;
    Method* init = methodOf(u, u.abc->scripts[index].init);
    Value g = Value::object(u.scriptGlobals[index]);
    pinned_.push_back(g);
    try {
        invoke(init, nullptr, g, nullptr, 0);  // a script closes over nothing
    } catch (...) {
        pinned_.pop_back();
        throw;
    }
    pinned_.pop_back();
}

// Finds a definition by name and reads its value. A null ns accepts any namespace. Undefined means
// not found, though a definition whose value is undefined looks the same to the caller.
Value Vm::lookupDefinition(Str* name, Namespace* ns) {
    auto it = domain_.find(name);
    if (it == domain_.end()) return Value();
    for (DomainEntry& e : it->second) {
        if (ns && e.ns != ns) continue;
        // The script has to run before the slot is read, because it is what creates its classes
        // and fills the slots. Entries without a unit have no script to run.
        if (e.unit) runScript(*e.unit, e.script);
        Traits* t = e.holder->traits;
        return getTraitValue(Value::object(e.holder), e.holder, t->bindings[e.binding]);
    }
    return Value();
}

// Takes flash.display.Sprite, flash.display::Sprite or a bare name, and returns undefined if
// nothing matches.
Value Vm::findDefinition(const std::string& dotted) {
    // Vector.<T> by the name getQualifiedClassName gives it.
    size_t open = dotted.find(".<");
    if (open != std::string::npos && dotted.back() == '>') {
        // In __AS3__.vec::Vector.<int>, open is 19 and the size 25, so param is the 3 characters
        // from 21, int. The first .< pairs with the last >, which lets nested vectors resolve by
        // recursion.
        std::string base = dotted.substr(0, open), param = dotted.substr(open + 2, dotted.size() - open - 3);
        if (base == "__AS3__.vec::Vector" || base == "__AS3__.vec.Vector") {
            // Null stands for the * element type. An element that is not a class makes the whole
            // lookup undefined.
            Value p = param == "*" ? Value::null() : findDefinition(param);
            if (!p.isNull() && (!p.isObject() || p.o->kind != ObjKind::Class)) return Value();
            return Value::object(vectorClass(p.isNull() ? nullptr : static_cast<ClassObject*>(p.o)));
        }
    }
    size_t dot = dotted.rfind('.');
    std::string pkg = dot == std::string::npos ? "" : dotted.substr(0, dot);
    std::string local = dot == std::string::npos ? dotted : dotted.substr(dot + 1);
    // A double colon overrides the split at the last dot, which for a.b::C would give the package
    // a and the name b::C.
    size_t colons = dotted.find("::");
    if (colons != std::string::npos) {
        pkg = dotted.substr(0, colons);
        local = dotted.substr(colons + 2);
    }
    return lookupDefinition(intern(local.c_str()), internNs(kNsPackage, intern(pkg.c_str())));
}

bool Vm::findInObject(Object* o, const Multiname* mn, Str* name, Namespace* ns, bool dynamicToo) {
    if (o->traits && o->traits->find(name, mn, ns) >= 0) return true;
    if (!dynamicToo) return false;
    // For a global, its traits and its own dynamic properties decide; hasProperty is not asked.
    if (o->kind == ObjKind::Global) {
        if (o->dyn && o->dyn->find(name)) return true;
        return false;
    }
    return hasProperty(Value::object(o), mn, name, ns);
}

// Returns the object that holds the name, not its value. The order is the current scopes from the
// innermost out, the closure's chain likewise, the domain, and last the builtin global.
Value Vm::findProperty(const Multiname* mn, Str* name, Namespace* ns, bool strict, Value* scopes, int nScopes,
                       ScopeChain* outer) {
    for (int i = nScopes - 1; i >= 0; --i) {
        const Value& s = scopes[i];
        if (!s.isObject()) continue;
        // Only with scopes and globals are searched for dynamic properties; other scope objects
        // answer by their traits alone.
        bool with = s.flags & kWithScope;
        if (findInObject(s.o, mn, name, ns, with || s.o->kind == ObjKind::Global)) return s;
    }
    if (outer)
        for (size_t i = outer->scopes.size(); i-- > 0;) {
            const Value& s = outer->scopes[i];
            if (!s.isObject()) continue;
            bool with = s.flags & kWithScope;
            if (findInObject(s.o, mn, name, ns, with || s.o->kind == ObjKind::Global)) return s;
        }
    auto it = domain_.find(name);
    if (it != domain_.end()) {
        for (DomainEntry& e : it->second) {
            // A namespace given at run time has to match exactly; otherwise one of the multiname's
            // set is enough.
            bool match =
                ns ? e.ns == ns : (mn->anyNs || std::find(mn->nss.begin(), mn->nss.end(), e.ns) != mn->nss.end());
            if (!match) continue;
            if (e.unit) runScript(*e.unit, e.script);
            return Value::object(e.holder);
        }
    }
    // The builtin global's dynamic properties (none by default) and the global functions.
    if (global && findInObject(global, mn, name, ns, true)) return Value::object(global);
    if (strict) {
        std::string n = utf16ToUtf8(name->s);
        if (ns && !ns->uri->s.empty()) n = utf16ToUtf8(ns->uri->s) + "::" + n;
        throwError("ReferenceError", 1065, {n});
    }
    // Without strict a missing name goes to the outermost scope, so that an assignment to it has a
    // target.
    if (outer && !outer->scopes.empty()) return outer->scopes[0];
    if (nScopes > 0) return scopes[0];
    return Value::object(global);
}

// Each element type gets one class, cached in applied, so repeated requests yield the same object.
// A null elem means Vector.<*>.
ClassObject* Vm::vectorClass(ClassObject* elem) {
    ClassObject* v = builtins_["__AS3__.vec.Vector"];
    if (!v->applied) v->applied = std::make_unique<std::map<ClassObject*, ClassObject*>>();
    auto it = v->applied->find(elem);
    if (it != v->applied->end()) return it->second;
    auto* c = alloc<ClassObject>(ObjKind::Class, v->traits, v->proto);
    c->cls = v->cls;
    c->sealed = true;
    c->slots = v->slots;
    std::string en = elem ? elem->qualifiedName : "*";
    c->name = intern(("Vector.<" + en + ">").c_str());
    c->ns = internNs(kNsPackage, intern("__AS3__.vec"));
    c->qualifiedName = "__AS3__.vec::Vector.<" + en + ">";
    c->dottedName = "__AS3__.vec.Vector.<" + en + ">";
    // Vectors of object types are Vector.<*>s too; the numeric ones stand alone.
    bool numeric =
        elem && (elem->builtinType == kTypeInt || elem->builtinType == kTypeUint || elem->builtinType == kTypeNumber);
    // The recursion ends after one step, as a null elem takes Object for its base. Vector.<String>
    // thus derives from Vector.<*>, while Vector.<int> derives from Object.
    c->base = elem && !numeric ? vectorClass(nullptr) : builtins_["Object"];
    c->instanceTraits = std::make_unique<Traits>();
    c->instanceTraits->bindings = v->instanceTraits->bindings;
    c->instanceTraits->byName = v->instanceTraits->byName;
    c->instanceKind = ObjKind::Vector;
    c->instancesSealed = true;
    // The prototype object is shared, so a property set on it shows in vectors of all element
    // types.
    c->prototypeObj = v->prototypeObj;
    c->constructFn = v->constructFn;
    c->callFn = v->callFn;
    c->vectorOf = elem;
    (*v->applied)[elem] = c;
    return c;
}

}  // namespace swf::avm2
