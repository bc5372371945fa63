// The core library: Object, Function, Class, Array, String, Number, int, uint, Boolean,
// Math, the Error classes, Vector, Namespace, the global functions, flash.utils timing and
// the MovieClip methods a document class needs to run its frame scripts.
#include "swfplayer/avm2/casetable.h"
#include "swfplayer/avm2/library.h"
#include "swfplayer/avm2/display.h"
#include "swfplayer/avm2/xml.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace swf::avm2 {

namespace {

// Arrays and Vectors share the ArrayObject layout, so the list methods pass their receiver through
// here before touching it. Anything else, a primitive included, raises TypeError 1034 with the
// receiver's description. The cast below relies on throwError not returning.
ArrayObject* asArray(Vm& vm, Value self) {
    if (!self.isObject() || (self.o->kind != ObjKind::Array && self.o->kind != ObjKind::Vector))
        vm.throwError("TypeError", 1034, {vm.describe(self), "Array"});
    return static_cast<ArrayObject*>(self.o);
}

// An empty list of the same kind and class as `a` (Vector methods return Vectors).
ArrayObject* newLike(Vm& vm, ArrayObject* a) {
    // The object starts as a plain Array and is then turned into a Vector field by field. The
    // element type must come along, because push, insertAt and pop coerce through it. The fixed
    // flag is not carried over, so callers can fill the result even when the source is a fixed
    // Vector.
    ArrayObject* out = vm.newArray();
    if (a->kind == ObjKind::Vector) {
        out->kind = ObjKind::Vector;
        out->cls = a->cls;
        out->traits = a->traits;
        out->proto = a->proto;
        out->sealed = true;
        out->elementType = a->elementType;
    }
    return out;
}

// Sets the script-visible length. Growth of less than 1048576 elements is filled with real holes;
// a larger jump records the length alone. new Array(5) therefore holds five holes, while new
// Array(4294967295) holds no items at all. So items.size() may be smaller than length, and code
// that indexes items must test against items.size(), not length.
void setLength(ArrayObject* a, uint32_t n) {
    if (n <= a->items.size() || n < a->items.size() + (1u << 20)) a->items.resize(n, hole());
    a->length = n;
}

// The callback methods declare one required parameter, typed Function.
void checkCallback(Vm& vm, ArrayObject* list, const char* method, Value* a, int argc) {
    // A call with no arguments fails with text such as "Array/forEach()", expected "1", got "0".
    // The class name comes from the list itself, so a Vector is named by its own type; a list
    // without a class falls back to "Array".
    if (argc == 0)
        vm.throwError("ArgumentError", 1063,
                      {(list->cls ? list->cls->qualifiedName : std::string("Array")) + "/" + method + "()", "1", "0"});
    // Null and undefined pass this check and reach vm.call in the iterating methods. Any other
    // value that is not a Function is refused before the first element is visited.
    if (!a[0].isNullish() && !(a[0].isObject() && a[0].o->kind == ObjKind::Function))
        vm.throwError("TypeError", 1034, {vm.describe(a[0]), "Function"});
}

// Throws RangeError 1126 for a fixed Vector. Arrays and ordinary Vectors pass, so the shared
// methods may call it without checking the kind first. It guards removal as well as growth, and
// must run before the items are changed.
void checkVectorGrowth(Vm& vm, ArrayObject* a) {
    if (a->kind == ObjKind::Vector && a->fixed) vm.throwError("RangeError", 1126);
}

std::u16string joinArray(Vm& vm, ArrayObject* a, const std::u16string& sep) {
    std::u16string out;
    // Runs to length rather than items.size(), so a missing tail still produces its separators. In
    // an Array, null, undefined and holes add no text: [1, null, 3] gives "1,,3". In a Vector a
    // null element is written out through toU16 instead.
    for (size_t i = 0; i < a->length; ++i) {
        if (i) out += sep;
        if (i < a->items.size() && (!a->items[i].isNullish() || (a->kind == ObjKind::Vector && a->items[i].isNull())))
            out += vm.toU16(a->items[i]);
        // Tested after each element, so a huge join stops while the text is still near the limit.
        // The limit is in bytes and a UTF-16 unit takes two, hence the division.
        if (out.size() > kMaxScriptStringBytes / 2) vm.throwError("RangeError", 1000);
    }
    return out;
}

// Turns a script index into an offset in 0..len. Undefined gives the caller's default, NaN gives
// 0, fractions are cut toward zero and negatives count back from the end. With len 5: -2 gives 3,
// -9 gives 0, 2.9 gives 2 and 7 gives 5. The result may equal len, so it is fit for a range bound
// but not directly for reading an element.
int64_t relIndex(Vm& vm, Value v, int64_t len, int64_t def) {
    if (v.isUndefined()) return def;
    double d = vm.toNumber(v);
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    if (d < 0) d = std::max(0.0, len + d);
    return static_cast<int64_t>(std::min<double>(d, static_cast<double>(len)));
}

// Maps one code unit to one code unit, so the result has the same length as the input. A letter
// whose other case needs several units cannot expand here.
std::u16string caseMap(const std::u16string& s, bool upper) {
    std::u16string out = s;
    for (char16_t& c : out) c = upper ? toUpperUnit(c) : toLowerUnit(c);
    return out;
}

// Writes the integer part of d in the given radix; the fraction is dropped. Digits come out lowest
// first and are reversed at the end: 26 in radix 16 gives 'a' (26 - 1*16 = 10), then '1', and so
// "1a". The caller must keep radix within 2..36, the size of the digit table.
std::string radixString(double d, int radix) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    bool neg = d < 0;
    d = std::fabs(d);
    double ip = std::floor(d);
    std::string digits;
    const char* set = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (ip == 0) digits = "0";
    // The largest double needs 1024 binary digits, so the bound of 1100 cuts off no finite value
    // even in radix 2. It does guarantee that the loop ends.
    while (ip >= 1 && digits.size() < 1100) {
        double q = std::floor(ip / radix);
        int r = static_cast<int>(ip - q * radix);
        // Above 2^53 the product q * radix can round to more than ip and leave a negative
        // remainder, which would index before the table. Such a digit is written as 0.
        digits += set[r < 0 ? 0 : r];
        ip = q;
    }
    std::reverse(digits.begin(), digits.end());
    return (neg ? "-" : "") + digits;
}

// Constructor body shared by Error and its built-in subclasses. It writes slots[0] directly, which
// holds the message only as long as installBuiltins binds "message" to slot 0. A missing message
// becomes the empty string and a missing id becomes 0.
Value errorInit(Vm& vm, Value self, Value* a, int argc) {
    auto* e = static_cast<ErrorObject*>(self.o);
    Value msg = arg(a, argc, 0);
    e->slots[0] = msg.isUndefined() ? Value::string(vm.emptyStr) : Value::string(vm.toString(msg));
    e->errorId = vm.toInt32(arg(a, argc, 1));
    // The trace is taken when the error is constructed, not when it is thrown, so an error made
    // early and thrown later shows where it was made.
    e->stack = vm.stackTrace();
    return Value();
}

// The generator is a function-local static with a fixed seed, so a fresh process yields the same
// sequence again. It is shared by all Vm instances in the process. Results lie in 0 up to but not
// including 1.
double randomUnit() {
    static std::mt19937_64 gen(20010203);
    return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}

// Three-way comparison behind sort and sortOn, returning -1, 0 or 1. Bit 1 ignores case, bit 2
// reverses and bit 16 compares as numbers, matching the Array constants. A compare function takes
// precedence over bits 1 and 16. Without it or bit 16 the texts are compared, so 10 sorts before
// 9.
int compareForSort(Vm& vm, Value a, Value b, uint32_t flags, Value fn) {
    // Undefined is settled before the descending flag is looked at, so it sorts to the end in
    // either direction.
    if (a.isUndefined() || b.isUndefined()) return a.isUndefined() ? (b.isUndefined() ? 0 : 1) : -1;
    int r;
    if (fn.isObject()) {
        Value args[2] = {a, b};
        // Only the sign of the script's answer counts, so 0.5 means 1 and NaN means equal. The
        // function runs with null as its receiver.
        double d = vm.toNumber(vm.call(fn, Value::null(), args, 2));
        r = d < 0 ? -1 : d > 0 ? 1 : 0;
    } else if (flags & 16) {
        double x = vm.toNumber(a), y = vm.toNumber(b);
        r = x < y ? -1 : x > y ? 1 : 0;
    } else {
        std::u16string x = vm.toU16(a), y = vm.toU16(b);
        if (flags & 1) {
            x = caseMap(x, false);
            y = caseMap(y, false);
        }
        r = x < y ? -1 : x > y ? 1 : 0;
    }
    return (flags & 2) ? -r : r;
}

// The position in this list is the template index of proxyNotImplemented and the loop index where
// the Proxy bindings are made. Reordering it changes which name an error reports; adding a name
// means extending the array of stubs and the loop bound too.
const char* const kProxyMethods[] = {"getProperty",    "setProperty", "callProperty",  "hasProperty", "deleteProperty",
                                     "getDescendants", "isAttribute", "nextNameIndex", "nextName",    "nextValue"};

// The index is a template argument, so each instantiation is a separate function that knows its
// own name without captured state. There is no return because throwError does not come back.
template <int I>
Value proxyNotImplemented(Vm& vm, Value, Value*, int) {
    vm.throwError("Error", 2088, {kProxyMethods[I]});
}

}  // namespace

// Adds a constant to the global object and records it in the domain so that it can be found by
// name. The slot number is read before the push, so it is the index of the value about to be
// added.
void Vm::defineGlobal(Str* name, Namespace* ns, Value v) {
    Binding b;
    b.name = name;
    b.ns = ns;
    b.kind = Binding::kConst;
    b.slot = static_cast<uint32_t>(global->slots.size());
    // The global's slots and the traits' slotTypes and slotDefaults are parallel arrays indexed by
    // the same slot number. All three must grow together or later slots would read the wrong type
    // or default.
    global->slots.push_back(v);
    globalTraits->slotTypes.push_back(TypeRef{});
    globalTraits->slotDefaults.push_back(v);
    // The domain entry stores the position of this binding, taken as the last one in the list.
    // That makes the order matter: add must have run, and nothing may be added in between.
    globalTraits->add(b);
    domain_[name].push_back(
        DomainEntry{ns, nullptr, 0, global, static_cast<uint32_t>(globalTraits->bindings.size() - 1)});
}

// Schedules a call and reports its handle through id. When kMaxIntervals timers are already
// waiting, nothing is scheduled and the handle is 0.
void Vm::addTimer(Value fn, double delay, bool repeat, std::vector<Value> args, uint32_t* id) {
    if (timers_.size() >= kMaxIntervals) {
        *id = 0;
        return;
    }
    *id = nextTimer_++;
    // A one-shot timer with delay 0 or less is due at the current clock, while a repeating one
    // waits at least 1 ms. The stored interval is at least 1 as well: a zero interval would leave
    // a repeating timer due again at once in advanceClock.
    timers_.push_back(
        Timer{*id, fn, clock_ + std::max(delay, repeat ? 1.0 : 0.0), std::max(delay, 1.0), repeat, std::move(args)});
}

// Removes the timer with this handle; a handle that is no longer waiting matches nothing and the
// call has no effect. It may be called from inside a timer's own callback, because advanceClock
// works on a copy of the entry.
void Vm::clearTimer(uint32_t id) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; }),
                  timers_.end());
}

// Moves the clock and runs the timers due by nowMs, earliest first and, for equal times, in list
// order. A late repeating timer catches up: interval 100, first due at 100, clock moved to 350
// gives calls for 100, 200 and 300, and the next is due at 400. One pass runs at most 1000
// callbacks, so scripts that keep scheduling cannot hold it forever; what is left waits for the
// next call.
void Vm::advanceClock(double nowMs) {
    // The clock is set before any callback runs, so timers added by a callback count from nowMs. A
    // setTimeout with delay 0 made there is already due and runs in this same pass.
    clock_ = nowMs;
    for (int rounds = 0; rounds < 1000; ++rounds) {
        auto due = std::min_element(timers_.begin(), timers_.end(),
                                    [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (due == timers_.end() || due->due > nowMs) break;
        // The entry is copied and then rescheduled or erased before the call. The callback may add
        // or clear timers, which can move the vector's storage and invalidate the iterator, and a
        // repeating timer can cancel itself because it is still in the list.
        Timer t = *due;
        if (t.repeat) due->due += t.interval;
        else timers_.erase(due);
        runTopLevel([&] { call(t.fn, Value::null(), t.args.data(), static_cast<int>(t.args.size())); });
    }
}

namespace {

// Math's functions of fixed arity refuse other argument counts, as declared natives do.
void mathArgs(Vm& vm, int argc, int n, const char* name) {
    // Raises ArgumentError 1063 with a name in the form "Math$/sqrt()", the expected count and the
    // actual count. It runs before any argument is converted, so a wrong count has no side effects
    // from valueOf or toString in scripts.
    if (argc != n)
        vm.throwError("ArgumentError", 1063,
                      {std::string("Math$/") + name + "()", std::to_string(n), std::to_string(argc)});
}

}  // namespace

// Fills a new Vm with the library. The order matters: Object and Class come first because the rest
// builds on them, Math must be complete before its members are copied to Number, and the other
// installers must run before the parameter counts are set at the end.
void installBuiltins(Vm& vm) {
    Lib lib{vm};
    // defineGlobal appends to both the global object and its traits, so both must exist before the
    // first definition. The global gets its prototype and class further down, once Object has been
    // defined.
    vm.globalTraits = vm.newTraits();
    vm.global = vm.alloc<Object>(ObjKind::Global, vm.globalTraits, nullptr);
    vm.global->permanent = false;

    ClassObject* object = lib.defClass("", "Object", nullptr, ObjKind::Plain, false, nullptr, kTypeObject);
    vm.global->proto = vm.objectProto;
    // Object() and Object(null) make an empty object; any other argument is handed back unchanged
    // rather than wrapped.
    object->callFn = [](Vm& vm, Value, Value* a, int argc) {
        return argc == 0 || a[0].isNullish() ? Value::object(vm.newObject()) : a[0];
    };
    object->constructFn = object->callFn;  // new Object(x) is x itself, primitives included
    ClassObject* classCls = lib.defClass("", "Class", object, ObjKind::Class, true, nullptr);
    ClassObject* function = lib.defClass("", "Function", object, ObjKind::Function, false, nullptr);
    vm.functionClass = function;
    // Nothing is compiled from source text at run time, so any argument raises EvalError 1066.
    // Without arguments the result is a new function that returns undefined.
    function->constructFn = [](Vm& vm, Value, Value*, int argc) {
        if (argc > 0) vm.throwError("EvalError", 1066);
        return Value::object(vm.newNative("", [](Vm&, Value, Value*, int) { return Value(); }));
    };
    function->callFn = function->constructFn;
    vm.functionProto = function->prototypeObj;
    // Object was defined before Class existed, so these links could not be set when it was made.
    // They are closed by hand: Object, Function and Class are all instances of Class, and Class is
    // therefore an instance of itself.
    object->cls = classCls;
    object->proto = classCls->prototypeObj;
    classCls->cls = classCls;
    classCls->proto = classCls->prototypeObj;
    function->cls = classCls;
    function->proto = classCls->prototypeObj;
    vm.global->cls = object;
    // The void type is entered in builtins_ directly and is not defined as a global here, so it
    // serves lookups by the Vm rather than a script name. It gets empty instance traits so that
    // code which searches a class's instanceTraits has something to search.
    ClassObject* voidCls = vm.alloc<ClassObject>(ObjKind::Class, vm.newTraits(), nullptr);
    voidCls->builtinType = kTypeVoid;
    voidCls->dottedName = voidCls->qualifiedName = "void";
    voidCls->instanceTraits = std::make_unique<Traits>();
    vm.builtins_["void"] = voidCls;

    // Object
    lib.method(object, "hasOwnProperty", [](Vm& vm, Value self, Value* a, int argc) {
        Str* n = vm.toString(arg(a, argc, 0));
        // Dynamic properties are stored under interned names, so the text is interned before the
        // lookup; an equal but separate string object would not do.
        n = vm.intern(n->s);
        if (self.isObject()) {
            Object* o = self.o;
            // The search goes from list elements to declared members to dynamic properties, and
            // the prototype chain is left out. An index that falls on a hole is not an own
            // element, so it drops through to the other two checks.
            if ((o->kind == ObjKind::Array || o->kind == ObjKind::Vector)) {
                int64_t i = vm.arrayIndex(n);
                auto* arr = static_cast<ArrayObject*>(o);
                if (i >= 0 && i < static_cast<int64_t>(arr->items.size()) && !isHole(arr->items[i]))
                    return Value::boolean(true);
            }
            if (o->traits && o->traits->find(n, nullptr, vm.publicNs()) >= 0) return Value::boolean(true);
            return Value::boolean(o->dyn && o->dyn->find(n));
        }
        // A primitive has no properties of its own kind to search, so the question is put to the
        // declared public members of its class.
        ClassObject* c = vm.classOf(self);
        return Value::boolean(c && c->instanceTraits->find(n, nullptr, vm.publicNs()) >= 0);
    });
    lib.method(object, "propertyIsEnumerable", [](Vm& vm, Value self, Value* a, int argc) {
        if (!self.isObject()) return Value::boolean(false);
        Str* n = vm.intern(vm.toString(arg(a, argc, 0))->s);
        Object* o = self.o;
        // An Array index inside the stored items answers true without further lookup. After that
        // only dynamic properties can be enumerable, because they carry the flag; a declared
        // member has no entry here and gives false.
        if (o->kind == ObjKind::Array) {
            int64_t i = vm.arrayIndex(n);
            if (i >= 0 && i < static_cast<int64_t>(static_cast<ArrayObject*>(o)->items.size()))
                return Value::boolean(true);
        }
        if (!o->dyn) return Value::boolean(false);
        auto it = o->dyn->index.find(n);
        return Value::boolean(it != o->dyn->index.end() && o->dyn->entries[it->second].enumerable);
    });
    // Changes the flag of an existing dynamic property. Unknown names, primitives and objects
    // without dynamic storage are ignored silently. The closing false is what keeps a method on
    // the prototype alone, as with Array's text forms further down.
    lib.method(
        object, "setPropertyIsEnumerable",
        [](Vm& vm, Value self, Value* a, int argc) {
            if (!self.isObject() || !self.o->dyn) return Value();
            Str* n = vm.intern(vm.toString(arg(a, argc, 0))->s);
            auto it = self.o->dyn->index.find(n);
            if (it != self.o->dyn->index.end())
                self.o->dyn->entries[it->second].enumerable = vm.toBoolean(arg(a, argc, 1));
            return Value();
        },
        false);
    lib.method(object, "isPrototypeOf", [](Vm& vm, Value self, Value* a, int argc) {
        Value v = arg(a, argc, 0);
        if (!self.isObject() || !v.isObject()) return Value::boolean(false);
        // The walk starts at the argument's prototype, not at the argument, so an object does not
        // count as its own prototype.
        for (Object* p = v.o->proto; p; p = p->proto)
            if (p == self.o) return Value::boolean(true);
        (void)vm;
        return Value::boolean(false);
    });
    lib.method(
        object, "toString",
        [](Vm& vm, Value self, Value*, int) {
            // Classes and functions are tested first, since classOf would otherwise describe them
            // by their own class. Anything else, primitives included, takes its class's name, with
            // "Object" when there is none.
            if (self.isObject() && self.o->kind == ObjKind::Class)
                return str(vm, "[class " + utf16ToUtf8(static_cast<ClassObject*>(self.o)->name->s) + "]");
            if (self.isObject() && self.o->kind == ObjKind::Function)
                return str(vm, std::string("function Function() {}"));
            ClassObject* c = vm.classOf(self);
            return str(vm, "[object " + (c && c->name ? utf16ToUtf8(c->name->s) : std::string("Object")) + "]");
        },
        false);
    // Goes through the public toString property, so an override in a script class or on a
    // prototype also changes the locale form.
    lib.method(
        object, "toLocaleString", [](Vm& vm, Value self, Value*, int) { return vm.callPublic(self, "toString", {}); },
        false);
    lib.method(
        object, "valueOf", [](Vm&, Value self, Value*, int) { return self; }, false);

    // Function
    lib.accessor(function, "length", [](Vm&, Value self, Value*, int) {
        // A function with a method body description reports its parameter count from there. A
        // native one reports nativeArgs, where zero or a negative count such as the -1 used for
        // variable arguments shows as 0. The table at the end of installBuiltins fills in these
        // native counts.
        auto* f = static_cast<FunctionObject*>(self.o);
        if (f->method && f->method->info)
            return Value::integer(static_cast<int32_t>(f->method->info->paramTypes.size()));
        return Value::integer(f->method && f->method->nativeArgs > 0 ? f->method->nativeArgs : 0);
    });
    lib.accessor(
        function, "prototype",
        [](Vm& vm, Value self, Value*, int) {
            auto* f = static_cast<FunctionObject*>(self.o);
            // The prototype object is made on first read, so functions that never act as
            // constructors do not pay for one. Its constructor property points back to the
            // function. entries.back() is that property because the object is new and nothing else
            // has been set on it.
            if (!f->prototypeObj) {
                f->prototypeObj = vm.newObject();
                f->prototypeObj->props().set(vm.intern("constructor"), self);
                f->prototypeObj->props().entries.back().enumerable = false;
            }
            return Value::object(f->prototypeObj);
        },
        [](Vm&, Value self, Value* a, int) {
            // Assigning something that is not an object clears the field, and the next read then
            // builds a fresh default prototype.
            static_cast<FunctionObject*>(self.o)->prototypeObj = a[0].isObject() ? a[0].o : nullptr;
            return Value();
        });
    lib.method(function, "call", [](Vm& vm, Value self, Value* a, int argc) {
        // The first argument becomes the receiver and the rest move down by one. With no arguments
        // at all the receiver is undefined and the count is held at 0 instead of becoming -1.
        return vm.call(self, arg(a, argc, 0), argc > 1 ? a + 1 : nullptr, std::max(0, argc - 1));
    });
    lib.method(function, "apply", [](Vm& vm, Value self, Value* a, int argc) {
        // Null or undefined in place of the list means no arguments; anything other than an Array,
        // a Vector included, raises TypeError 1116. The items are copied first, so the called
        // function may change the array without disturbing its own arguments.
        Value list = arg(a, argc, 1);
        std::vector<Value> args;
        if (list.isObject() && list.o->kind == ObjKind::Array) args = static_cast<ArrayObject*>(list.o)->items;
        else if (!list.isNullish()) vm.throwError("TypeError", 1116);
        return vm.call(self, arg(a, argc, 0), args.data(), static_cast<int>(args.size()));
    });
    // There is a getter and no setter here, in contrast to a function's prototype, which scripts
    // may replace.
    lib.accessor(classCls, "prototype", [](Vm&, Value self, Value*, int) {
        return Value::object(static_cast<ClassObject*>(self.o)->prototypeObj);
    });

    // Error classes
    ClassObject* error = lib.defClass("", "Error", object, ObjKind::Error, false, errorInit);
    // Error(...) called as a function constructs, as new Error(...) does.
    NativeFn errorCall = [](Vm& vm, Value cls, Value* a, int argc) {
        return vm.constructClass(static_cast<ClassObject*>(cls.o), a, argc);
    };
    error->callFn = errorCall;
    {
        // The message slot is bound by hand because errorInit stores into slots[0] without a
        // lookup. It has to be the first slot added to Error's instance traits, and its default is
        // the empty string.
        Binding b;
        b.name = vm.intern("message");
        b.ns = vm.publicNs();
        b.kind = Binding::kSlot;
        b.slot = 0;
        error->instanceTraits->slotTypes.push_back(TypeRef{});
        error->instanceTraits->slotDefaults.push_back(Value::string(vm.emptyStr));
        error->instanceTraits->add(b);
    }
    lib.accessor(error, "errorID", [](Vm&, Value self, Value*, int) {
        return Value::integer(static_cast<ErrorObject*>(self.o)->errorId);
    });
    lib.method(error, "getStackTrace", [](Vm& vm, Value self, Value*, int) {
        // Combines the error's current text with the trace saved at construction, so a message
        // changed afterwards shows up while the trace stays as it was.
        return str(vm, vm.toUtf8(self) + static_cast<ErrorObject*>(self.o)->stack);
    });
    lib.method(
        error, "toString",
        [](Vm& vm, Value self, Value*, int) {
            // Name and message are read as public properties, so values changed by a script or
            // supplied by a subclass prototype are used. With an empty message the colon is left
            // out: "RangeError", not "RangeError: ".
            std::u16string name = vm.toU16(vm.getPublic(self, "name"));
            std::u16string msg = vm.toU16(vm.getPublic(self, "message"));
            return str(vm, msg.empty() ? name : name + u": " + msg);
        },
        false);
    // The name lives on the prototype, where a subclass shadows it with its own and the inherited
    // toString picks that up.
    error->prototypeObj->props().set(vm.intern("name"), str(vm, std::string("Error")));
    for (const char* name : {"DefinitionError", "EvalError", "RangeError", "ReferenceError", "SecurityError",
                             "SyntaxError", "TypeError", "URIError", "VerifyError", "ArgumentError"}) {
        ClassObject* c = lib.defClass("", name, error, ObjKind::Error, false, errorInit);
        c->prototypeObj->props().set(vm.intern("name"), str(vm, std::string(name)));
        c->callFn = errorCall;
    }
    for (const char* name : {"IOError", "EOFError", "IllegalOperationError", "StackOverflowError", "ScriptTimeoutError",
                             "MemoryError", "InvalidSWFError"}) {
        // EOFError derives from IOError, the others from Error. IOError must therefore stay ahead
        // of EOFError in the list, since the lookup needs the class to be registered already.
        ClassObject* base = std::string(name) == "EOFError" ? vm.builtins_["flash.errors.IOError"] : error;
        ClassObject* c = lib.defClass("flash.errors", name, base, ObjKind::Error, false, errorInit);
        c->prototypeObj->props().set(vm.intern("name"), str(vm, std::string(name)));
        c->callFn = errorCall;
    }

    // Boolean, Number, int, uint, String
    ClassObject* boolean = lib.defClass("", "Boolean", object, ObjKind::Boxed, true, nullptr, kTypeBoolean);
    boolean->callFn = [](Vm& vm, Value, Value* a, int argc) { return Value::boolean(vm.toBoolean(arg(a, argc, 0))); };
    // Construction and conversion are the same function, so new Boolean(x) gives the primitive and
    // not a wrapper object.
    boolean->constructFn = boolean->callFn;
    lib.method(boolean, "toString", [](Vm& vm, Value self, Value*, int) {
        // The prototype is an ordinary object without a Bool tag, yet it has to answer as false.
        // It is recognised by identity before the tag test, which refuses every other receiver
        // that is not a Boolean with error 1004.
        if (self.isObject() && self.o == vm.builtin("Boolean")->prototypeObj) return str(vm, std::string("false"));
        if (self.tag != Tag::Bool) vm.throwError("TypeError", 1004, {"Boolean.prototype.toString"});
        return Value::string(vm.toString(self));
    });
    lib.method(boolean, "valueOf", [](Vm& vm, Value self, Value*, int) {
        if (self.isObject() && self.o == vm.builtin("Boolean")->prototypeObj) return Value::boolean(false);
        if (self.tag != Tag::Bool) vm.throwError("TypeError", 1004, {"Boolean.prototype.valueOf"});
        return self;
    });

    ClassObject* number = lib.defClass("", "Number", object, ObjKind::Boxed, true, nullptr, kTypeNumber);
    ClassObject* intCls = lib.defClass("", "int", object, ObjKind::Boxed, true, nullptr, kTypeInt);
    ClassObject* uintCls = lib.defClass("", "uint", object, ObjKind::Boxed, true, nullptr, kTypeUint);
    // The argument count is tested rather than the value, because Number() is 0 while
    // Number(undefined) is NaN. int() and uint() follow the same pattern.
    number->callFn = [](Vm& vm, Value, Value* a, int argc) {
        return argc ? Value::number(vm.toNumber(a[0])) : Value::integer(0);
    };
    intCls->callFn = [](Vm& vm, Value, Value* a, int argc) { return Value::integer(argc ? vm.toInt32(a[0]) : 0); };
    uintCls->callFn = [](Vm& vm, Value, Value* a, int argc) { return Value::uinteger(argc ? vm.toUint32(a[0]) : 0); };
    number->constructFn = number->callFn;
    intCls->constructFn = intCls->callFn;
    uintCls->constructFn = uintCls->callFn;
    // The three numeric classes get the same method bodies. A receiver is judged by its tag, not
    // by the class the method was found on.
    for (ClassObject* c : {number, intCls, uintCls}) {
        lib.method(c, "toString", [](Vm& vm, Value self, Value* a, int argc) {
            if (self.isObject() && self.o == vm.builtin("Number")->prototypeObj) return str(vm, std::string("0"));
            if (!self.isNumber()) vm.throwError("TypeError", 1004, {"Number.prototype.toString"});
            Value r = arg(a, argc, 0);
            int radix = r.isUndefined() ? 10 : vm.toInt32(r);
            // The range is checked before radixString runs, because its digit table has 36
            // entries. Radix 10 takes the normal number text, which keeps fractions; other radixes
            // write the integer part alone.
            if (radix < 2 || radix > 36) vm.throwError("RangeError", 1003, {std::to_string(radix)});
            if (radix == 10) return Value::string(vm.toString(self));
            return str(vm, radixString(self.num(), radix));
        });
        lib.method(c, "valueOf", [](Vm& vm, Value self, Value*, int) {
            if (self.isObject() && self.o == vm.builtin("Number")->prototypeObj) return Value::integer(0);
            if (!self.isNumber()) vm.throwError("TypeError", 1004, {"Number.prototype.valueOf"});
            return self;
        });
        lib.method(c, "toFixed", [](Vm& vm, Value self, Value* a, int argc) {
            int digits = vm.toInt32(arg(a, argc, 0));
            if (digits < 0 || digits > 20) vm.throwError("RangeError", 1002);
            double d = vm.toNumber(self);
            // NaN and magnitudes from 1e21 up use the ordinary number text. What remains has at
            // most 21 integer digits, so with 20 decimals, a sign and a point it fits the buffer
            // easily.
            if (std::isnan(d) || std::fabs(d) >= 1e21) return Value::string(vm.toString(Value::number(d)));
            char buf[400];
            std::snprintf(buf, sizeof buf, "%.*f", digits, d);
            std::string s = buf;
            // Rounding can leave a minus sign on zero. -0.001 with two digits prints as "-0.00";
            // nothing but '-', '0' and '.' is found in it, so the sign is cut and "0.00" returned.
            // "-0.01" contains a 1 and keeps its sign.
            if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s = s.substr(1);
            return str(vm, s);
        });
        lib.method(c, "toPrecision", [](Vm& vm, Value self, Value* a, int argc) {
            double d = vm.toNumber(self);
            // Without a precision the ordinary text is returned. This must come before the range
            // check, since a missing argument converts to 0 and would be refused.
            if (arg(a, argc, 0).isUndefined()) return Value::string(vm.toString(self));
            int p = vm.toInt32(arg(a, argc, 0));
            if (p < 1 || p > 21) vm.throwError("RangeError", 1002);
            if (std::isnan(d) || std::isinf(d)) return Value::string(vm.toString(self));
            char buf[64];
            int e = d == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(d))));
            // e is the decimal exponent, and very small numbers or those with more integer digits
            // than p use exponent form. 1234.5 with p = 2 has e = 3 and gives "1.2e+3".
            if (e < -6 || e >= p) {
                std::snprintf(buf, sizeof buf, "%.*e", p - 1, d);
                std::string s = buf;
                size_t ep = s.find('e');
                std::string mant = s.substr(0, ep);
                // printf pads the exponent to at least two digits, as in "1.2e+03". It is parsed
                // and written again to get the unpadded "e+3".
                int ex = std::atoi(s.c_str() + ep + 1);
                return str(vm, mant + "e" + (ex >= 0 ? "+" : "-") + std::to_string(std::abs(ex)));
            }
            // p counts significant digits, so the decimals are p - 1 - e. 1234.5 with p = 6 gets 6
            // - 1 - 3 = 2 and prints "1234.50"; 0.00012345 with p = 3 gets 3 - 1 + 4 = 6 and
            // prints "0.000123".
            std::snprintf(buf, sizeof buf, "%.*f", std::max(0, p - 1 - e), d);
            return str(vm, std::string(buf));
        });
        lib.method(c, "toExponential", [](Vm& vm, Value self, Value* a, int argc) {
            double d = vm.toNumber(self);
            // A missing argument converts to 0 and so passes the range check; the undefined case
            // further down then replaces it with a count taken from the number itself.
            int digits = vm.toInt32(arg(a, argc, 0));
            if (digits < 0 || digits > 20) vm.throwError("RangeError", 1002);
            if (std::isnan(d) || std::isinf(d)) return Value::string(vm.toString(self));
            char buf[64];
            if (arg(a, argc, 0).isUndefined()) {
                // As many digits as the number needs.
                std::string shortest = formatNumber(std::fabs(d));
                std::string digitsOnly;
                // Collects the digits of the plain text up to any exponent and counts from the
                // first to the last that is not zero. "1500" spans positions 0 to 1, giving one
                // decimal and "1.5e+3"; "0.00123" yields 000123, positions 3 to 5, giving two and
                // "1.23e-3". For zero no such digit exists and the count is 0.
                for (char ch : shortest) {
                    if (ch == 'e') break;
                    if (isdigit(static_cast<unsigned char>(ch))) digitsOnly += ch;
                }
                size_t first = digitsOnly.find_first_not_of('0');
                size_t last = digitsOnly.find_last_not_of('0');
                digits = first == std::string::npos ? 0 : static_cast<int>(last - first);
            }
            std::snprintf(buf, sizeof buf, "%.*e", digits, d);
            std::string s = buf;
            size_t ep = s.find('e');
            int ex = std::atoi(s.c_str() + ep + 1);
            return str(vm, s.substr(0, ep) + "e" + (ex >= 0 ? "+" : "-") + std::to_string(std::abs(ex)));
        });
    }
    lib.constant(number, "NaN", Value::number(NAN));
    lib.constant(number, "POSITIVE_INFINITY", Value::number(INFINITY));
    lib.constant(number, "NEGATIVE_INFINITY", Value::number(-INFINITY));
    lib.constant(number, "MAX_VALUE", Value::number(1.7976931348623157e308));
    lib.constant(number, "MIN_VALUE", Value::number(4.9406564584124654e-324));
    lib.constant(intCls, "MAX_VALUE", Value::integer(2147483647));
    // Written as a subtraction because 2147483648 does not fit in an int, so the negated literal
    // would have a wider type.
    lib.constant(intCls, "MIN_VALUE", Value::integer(-2147483647 - 1));
    lib.constant(uintCls, "MAX_VALUE", Value::uinteger(4294967295u));
    lib.constant(uintCls, "MIN_VALUE", Value::integer(0));

    ClassObject* string = lib.defClass("", "String", object, ObjKind::Boxed, true, nullptr, kTypeString);
    string->callFn = [](Vm& vm, Value, Value* a, int argc) {
        // The count is tested so that String() gives the empty string while String(undefined) goes
        // through the normal text conversion.
        return argc ? Value::string(vm.toString(a[0])) : Value::string(vm.emptyStr);
    };
    string->constructFn = string->callFn;
    lib.accessor(string, "length", [](Vm& vm, Value self, Value*, int) {
        // Length counts UTF-16 code units, as do all the index arguments below, so a character
        // outside the basic plane counts as two.
        return Value::integer(static_cast<int32_t>(vm.toString(self)->s.size()));
    });
    lib.staticMethod(string, "fromCharCode", [](Vm& vm, Value, Value* a, int argc) {
        std::u16string s;
        // Only the low 16 bits of an argument are kept: 65601 (0x10041) becomes 0x41, the letter
        // A. A character above 0xFFFF has to be passed as its two surrogates.
        for (int i = 0; i < argc; ++i) s += static_cast<char16_t>(vm.toUint32(a[i]) & 0xFFFF);
        return str(vm, s);
    });
    lib.method(string, "toString", [](Vm& vm, Value self, Value*, int) {
        if (self.isObject() && self.o == vm.builtin("String")->prototypeObj) return Value::string(vm.emptyStr);
        if (!self.isString()) vm.throwError("TypeError", 1004, {"String.prototype.toString"});
        return self;
    });
    lib.method(string, "valueOf", [](Vm& vm, Value self, Value*, int) {
        if (self.isObject() && self.o == vm.builtin("String")->prototypeObj) return Value::string(vm.emptyStr);
        if (!self.isString()) vm.throwError("TypeError", 1004, {"String.prototype.valueOf"});
        return self;
    });
    lib.method(string, "charAt", [](Vm& vm, Value self, Value* a, int argc) {
        const std::u16string& s = vm.toString(self)->s;
        double i = vm.toNumber(arg(a, argc, 0));
        // A missing index converts to NaN and is read as 0, so charAt() gives the first character.
        // The range test is made on the double, before the cast, so infinities and very large
        // values are rejected without overflowing.
        if (std::isnan(i)) i = 0;
        i = std::trunc(i);
        if (i < 0 || i >= s.size()) return Value::string(vm.emptyStr);
        return str(vm, s.substr(static_cast<size_t>(i), 1));
    });
    lib.method(string, "charCodeAt", [](Vm& vm, Value self, Value* a, int argc) {
        const std::u16string& s = vm.toString(self)->s;
        double i = vm.toNumber(arg(a, argc, 0));
        if (std::isnan(i)) i = 0;
        i = std::trunc(i);
        // Shares the index rules of charAt, but reports a position outside the string as NaN where
        // charAt gives an empty string.
        if (i < 0 || i >= s.size()) return Value::number(NAN);
        return Value::integer(s[static_cast<size_t>(i)]);
    });
    lib.method(string, "indexOf", [](Vm& vm, Value self, Value* a, int argc) {
        const std::u16string s = vm.toString(self)->s;
        std::u16string t = vm.toU16(arg(a, argc, 0));
        int64_t from = relIndex(vm, arg(a, argc, 1), s.size(), 0);
        // relIndex counts a negative start from the end, which this method must not do, so the
        // start is put back to 0. For "hello".indexOf("l", -1), relIndex gives 4, where nothing
        // would match; from 0 the answer is 2.
        if (vm.toNumber(arg(a, argc, 1)) < 0) from = 0;
        size_t r = s.find(t, static_cast<size_t>(from));
        return Value::integer(r == std::u16string::npos ? -1 : static_cast<int32_t>(r));
    });
    lib.method(string, "lastIndexOf", [](Vm& vm, Value self, Value* a, int argc) {
        const std::u16string s = vm.toString(self)->s;
        std::u16string t = vm.toU16(arg(a, argc, 0));
        double from = arg(a, argc, 1).isUndefined() ? INFINITY : vm.toNumber(arg(a, argc, 1));
        if (std::isnan(from)) from = INFINITY;
        // A missing or NaN start means searching from the very end. A negative one becomes 0,
        // which still allows a match at index 0, since rfind accepts a match that starts at or
        // before pos.
        size_t pos = from < 0 ? 0 : from >= s.size() ? std::u16string::npos : static_cast<size_t>(from);
        size_t r = s.rfind(t, pos);
        return Value::integer(r == std::u16string::npos ? -1 : static_cast<int32_t>(r));
    });
    lib.method(string, "substring", [](Vm& vm, Value self, Value* a, int argc) {
        const std::u16string s = vm.toString(self)->s;
        // Negative and NaN positions become 0 and large ones stop at the length; unlike in slice,
        // nothing counts from the end. The bounds are then put in order, so "abcdef".substring(4,
        // 1) becomes 1 to 4 and gives "bcd".
        auto clamp = [&](Value v, double def) {
            double d = v.isUndefined() ? def : vm.toNumber(v);
            if (std::isnan(d)) d = 0;
            return static_cast<size_t>(std::min<double>(std::max(0.0, std::trunc(d)), static_cast<double>(s.size())));
        };
        size_t x = clamp(arg(a, argc, 0), 0), y = clamp(arg(a, argc, 1), static_cast<double>(s.size()));
        if (x > y) std::swap(x, y);
        return str(vm, s.substr(x, y - x));
    });
    lib.method(string, "substr", [](Vm& vm, Value self, Value* a, int argc) {
        const std::u16string s = vm.toString(self)->s;
        int64_t start = relIndex(vm, arg(a, argc, 0), s.size(), 0);
        double len = arg(a, argc, 1).isUndefined() ? INFINITY : vm.toNumber(arg(a, argc, 1));
        if (std::isnan(len)) len = 0;
        // The length is cut to what remains after start, and negative or NaN lengths become 0.
        // "abcdef".substr(-3, 2) starts at 3 and gives "de".
        len = std::min<double>(std::max(0.0, std::trunc(len)), static_cast<double>(s.size() - start));
        return str(vm, s.substr(static_cast<size_t>(start), static_cast<size_t>(len)));
    });
    lib.method(string, "slice", [](Vm& vm, Value self, Value* a, int argc) {
        const std::u16string s = vm.toString(self)->s;
        int64_t x = relIndex(vm, arg(a, argc, 0), s.size(), 0);
        int64_t y = relIndex(vm, arg(a, argc, 1), s.size(), static_cast<int64_t>(s.size()));
        // Reversed bounds give an empty string and are not swapped as in substring.
        // "abcdef".slice(-3, -1) resolves to 3 and 5 and gives "de".
        if (y <= x) return Value::string(vm.emptyStr);
        return str(vm, s.substr(static_cast<size_t>(x), static_cast<size_t>(y - x)));
    });
    lib.method(string, "toUpperCase",
               [](Vm& vm, Value self, Value*, int) { return str(vm, caseMap(vm.toU16(self), true)); });
    lib.method(string, "toLowerCase",
               [](Vm& vm, Value self, Value*, int) { return str(vm, caseMap(vm.toU16(self), false)); });
    // The locale forms use the same unit mapping as the plain ones; the host's locale has no
    // influence.
    lib.method(string, "toLocaleUpperCase",
               [](Vm& vm, Value self, Value*, int) { return str(vm, caseMap(vm.toU16(self), true)); });
    lib.method(string, "toLocaleLowerCase",
               [](Vm& vm, Value self, Value*, int) { return str(vm, caseMap(vm.toU16(self), false)); });
    lib.method(string, "concat", [](Vm& vm, Value self, Value* a, int argc) {
        std::u16string s = vm.toU16(self);
        for (int i = 0; i < argc; ++i) s += vm.toU16(a[i]);
        return str(vm, s);
    });
    lib.method(string, "localeCompare", [](Vm& vm, Value self, Value* a, int argc) {
        std::u16string x = vm.toU16(self), y = vm.toU16(arg(a, argc, 0));
        // Compares code units, so uppercase ASCII letters come before lowercase ones and no
        // language rules apply. The answer is reduced to -1, 0 or 1.
        return Value::integer(x < y ? -1 : x > y ? 1 : 0);
    });
    // split, replace, match and search: regexp.cpp

    // Array
    ClassObject* array = lib.defClass("", "Array", object, ObjKind::Array, false, nullptr);
    // A single numeric argument is a length; anything else is a list of elements, so Array(3) has
    // three holes and Array("3") has one string element.
    auto arrayCtor = [](Vm& vm, Value, Value* a, int argc) {
        ArrayObject* arr = vm.newArray();
        if (argc == 1 && a[0].isNumber()) {
            double n = a[0].num();
            // Valid lengths are whole numbers from 0 to 4294967295. NaN is caught by the middle
            // test, because it is unequal to itself even after trunc. The test must precede the
            // cast to uint32_t, which is undefined for values out of range.
            if (n < 0 || n != std::trunc(n) || n > 4294967295.0) vm.throwError("RangeError", 1005, {vm.toUtf8(a[0])});
            setLength(arr, static_cast<uint32_t>(n));
        } else {
            arr->items.assign(a, a + argc);
            arr->length = static_cast<uint32_t>(argc);
        }
        return Value::object(arr);
    };
    array->callFn = arrayCtor;
    // Initialises an object that has already been allocated, where arrayCtor makes its own. Both
    // apply the same argument rules, so a change to one belongs in the other as well.
    array->init = vm.newNativeMethod(
        "Array",
        [](Vm& vm, Value self, Value* a, int argc) {
            auto* arr = static_cast<ArrayObject*>(self.o);
            if (argc == 1 && a[0].isNumber()) {
                double n = a[0].num();
                if (n < 0 || n != std::trunc(n) || n > 4294967295.0)
                    vm.throwError("RangeError", 1005, {vm.toUtf8(a[0])});
                setLength(arr, static_cast<uint32_t>(n));
            } else {
                arr->items.assign(a, a + argc);
                arr->length = static_cast<uint32_t>(argc);
            }
            return Value();
        },
        -1);
    // These are bit flags that sort and sortOn combine. compareForSort acts on 1, 2 and 16, while
    // 4 and 8 are handled by the sorting methods after the order is known.
    for (auto [name, v] : {std::pair{"CASEINSENSITIVE", 1},
                           {"DESCENDING", 2},
                           {"UNIQUESORT", 4},
                           {"RETURNINDEXEDARRAY", 8},
                           {"NUMERIC", 16}})
        lib.constant(array, name, Value::integer(v));
    lib.accessor(
        array, "length",
        [](Vm&, Value self, Value*, int) { return Value::uinteger(static_cast<ArrayObject*>(self.o)->length); },
        [](Vm& vm, Value self, Value* a, int) {
            // Follows the length rules of the constructor. A smaller value discards the elements
            // past it; a larger one adds holes as far as setLength materialises them.
            auto* arr = static_cast<ArrayObject*>(self.o);
            double n = vm.toNumber(a[0]);
            if (n < 0 || n != std::trunc(n) || n > 4294967295.0) vm.throwError("RangeError", 1005, {vm.toUtf8(a[0])});
            setLength(arr, static_cast<uint32_t>(n));
            return Value();
        });
    // Installs one set of list methods on the given class and is called for Array and for Vector.
    // The bodies look at the receiver's kind at call time for the differences: coercion to the
    // element type, the fixed check and the results for empty lists.
    auto defineListMethods = [&](ClassObject* c) {
        lib.method(c, "push", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            // A fixed Vector refuses push even without arguments. The check comes before the items
            // are touched, so a refused call leaves the list as it was.
            if (argc || arr->kind == ObjKind::Vector) checkVectorGrowth(vm, arr);
            // Fills a missing tail with holes first, so that the new values land at index length
            // and not directly after the last stored item.
            if (arr->items.size() != arr->length) setLength(arr, arr->length);
            for (int i = 0; i < argc; ++i)
                arr->items.push_back(arr->kind == ObjKind::Vector ? vm.coerceTo(a[i], arr->elementType) : a[i]);
            if (arr->items.size() > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
            arr->length = static_cast<uint32_t>(arr->items.size());
            return Value::uinteger(arr->length);
        });
        lib.method(c, "pop", [](Vm& vm, Value self, Value*, int) {
            ArrayObject* arr = asArray(vm, self);
            if (arr->kind == ObjKind::Vector) checkVectorGrowth(vm, arr);
            // An empty Vector cannot return undefined for a typed element, so undefined is coerced
            // to the element type first. An empty Array simply gives undefined.
            if (arr->length == 0)
                return arr->kind == ObjKind::Vector ? vm.coerceTo(Value(), arr->elementType) : Value();
            setLength(arr, arr->length);
            Value v = arr->items.back();
            // The flags belong to the slot in the list, not to the value a script receives, so
            // they are cleared when an element leaves.
            v.flags = 0;
            arr->items.pop_back();
            arr->length = static_cast<uint32_t>(arr->items.size());
            return v;
        });
        lib.method(c, "shift", [](Vm& vm, Value self, Value*, int) {
            ArrayObject* arr = asArray(vm, self);
            if (arr->kind == ObjKind::Vector) checkVectorGrowth(vm, arr);
            if (arr->items.empty())
                return arr->kind == ObjKind::Vector ? vm.coerceTo(Value(), arr->elementType) : Value();
            Value v = arr->items.front();
            v.flags = 0;
            arr->items.erase(arr->items.begin());
            // length is counted down by itself and not taken from items.size(), because a tail
            // that was never materialised is part of length alone.
            arr->length = arr->length ? arr->length - 1 : 0;
            return v;
        });
        lib.method(c, "unshift", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            if (argc) checkVectorGrowth(vm, arr);
            arr->items.insert(arr->items.begin(), a, a + argc);
            // Adds to the old length for the same reason as in shift: a tail without stored items
            // must survive. Without arguments the current length is returned and even a fixed
            // Vector is accepted.
            arr->length += argc;
            return Value::uinteger(arr->length);
        });
        lib.method(c, "join", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            // A missing or undefined separator means a comma, while null is converted to text like
            // any other value.
            std::u16string sep = arg(a, argc, 0).isUndefined() ? u"," : vm.toU16(a[0]);
            return str(vm, joinArray(vm, arr, sep));
        });
        // Array's text forms live on its prototype alone (a script may replace them there).
        lib.method(
            c, "toString",
            [](Vm& vm, Value self, Value*, int) { return str(vm, joinArray(vm, asArray(vm, self), u",")); },
            c->instanceKind == ObjKind::Vector);
        lib.method(
            c, "toLocaleString",
            [](Vm& vm, Value self, Value*, int) { return str(vm, joinArray(vm, asArray(vm, self), u",")); },
            c->instanceKind == ObjKind::Vector);
        lib.method(c, "reverse", [](Vm& vm, Value self, Value*, int) {
            ArrayObject* arr = asArray(vm, self);
            // Holes are filled in up to length first, so they change places with the elements
            // instead of staying at the end. The list is reversed in place and returned itself.
            setLength(arr, arr->length);
            std::reverse(arr->items.begin(), arr->items.end());
            return self;
        });
        lib.method(c, "indexOf", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            // Positions are resolved against the stored items, so a tail that was never
            // materialised is not searched. Matching is by strict equality: 1 is not found by
            // searching for "1".
            int64_t from = relIndex(vm, arg(a, argc, 1), arr->items.size(), 0);
            for (size_t i = static_cast<size_t>(from); i < arr->items.size(); ++i)
                if (vm.strictEquals(arr->items[i], arg(a, argc, 0))) return Value::integer(static_cast<int32_t>(i));
            return Value::integer(-1);
        });
        lib.method(c, "lastIndexOf", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            int64_t from =
                argc > 1 ? relIndex(vm, a[1], arr->items.size(), 0) : static_cast<int64_t>(arr->items.size()) - 1;
            // relIndex may return the size itself, one past the last element, so the start is
            // pulled back by one. For an empty list it becomes -1 and the loop does not run.
            if (from >= static_cast<int64_t>(arr->items.size())) from = static_cast<int64_t>(arr->items.size()) - 1;
            for (int64_t i = from; i >= 0; --i)
                if (vm.strictEquals(arr->items[i], arg(a, argc, 0))) return Value::integer(static_cast<int32_t>(i));
            return Value::integer(-1);
        });
        lib.method(c, "slice", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            int64_t len = arr->items.size();
            // Both bounds may count from the end: with four elements, slice(1, -1) covers 1 to 3
            // and copies two of them. Reversed bounds leave the result empty. newLike makes a
            // Vector's slice a Vector of the same type.
            int64_t x = relIndex(vm, arg(a, argc, 0), len, 0), y = relIndex(vm, arg(a, argc, 1), len, len);
            ArrayObject* out = newLike(vm, arr);
            if (y > x) out->items.assign(arr->items.begin() + x, arr->items.begin() + y);
            out->length = static_cast<uint32_t>(out->items.size());
            return Value::object(out);
        });
        lib.method(c, "splice", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            setLength(arr, arr->length);
            int64_t len = arr->items.size();
            // Without arguments nothing is removed and an empty plain Array is returned, for a
            // Vector as well.
            if (argc == 0) return Value::object(vm.newArray());
            int64_t start = relIndex(vm, a[0], len, 0);
            // A missing count removes everything from start on; a given one is held between 0 and
            // what remains there, which keeps the iterator ranges below valid.
            int64_t count =
                argc > 1 ? std::min<int64_t>(std::max<int64_t>(0, static_cast<int64_t>(vm.toNumber(a[1]))), len - start)
                         : len - start;
            // A fixed Vector accepts splice only when as many elements go in as come out, since
            // its length must not change. argc - 2 is the number of values to insert.
            if (arr->kind == ObjKind::Vector && arr->fixed && (count != argc - 2)) vm.throwError("RangeError", 1126);
            ArrayObject* out = newLike(vm, arr);
            // The removed elements are copied out before the erase destroys them. For [a, b, c, d]
            // and splice(1, 2, x), the result is [b, c] and the list becomes [a, x, d].
            out->items.assign(arr->items.begin() + start, arr->items.begin() + start + count);
            out->length = static_cast<uint32_t>(count);
            arr->items.erase(arr->items.begin() + start, arr->items.begin() + start + count);
            if (argc > 2) arr->items.insert(arr->items.begin() + start, a + 2, a + argc);
            arr->length = static_cast<uint32_t>(arr->items.size());
            return Value::object(out);
        });
        lib.method(c, "concat", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            ArrayObject* out = newLike(vm, arr);
            out->items = arr->items;
            // The copy is padded with holes to the full length, so that what follows starts at the
            // right index.
            out->items.resize(arr->length, hole());
            for (int i = 0; i < argc; ++i) {
                // Array and Vector arguments contribute their elements, one level deep: a list
                // nested inside an argument is appended as a single element. The padding after
                // each keeps its missing tail in place for the next argument.
                if (a[i].isObject() && (a[i].o->kind == ObjKind::Array || a[i].o->kind == ObjKind::Vector)) {
                    auto* o = static_cast<ArrayObject*>(a[i].o);
                    out->items.insert(out->items.end(), o->items.begin(), o->items.end());
                    out->items.resize(out->items.size() + (o->length - o->items.size()), hole());
                } else {
                    out->items.push_back(a[i]);
                }
            }
            out->length = static_cast<uint32_t>(out->items.size());
            return Value::object(out);
        });
        lib.method(c, "removeAt", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            checkVectorGrowth(vm, arr);
            int64_t len = arr->items.size();
            double d = vm.toNumber(arg(a, argc, 0));
            int64_t i = std::isnan(d) ? 0 : static_cast<int64_t>(std::trunc(d));
            // A negative index counts from the end: with three elements, -1 removes the last. -5
            // becomes -2, which an Array raises to 0 while a Vector reports it as out of range
            // with error 1125. An index past the end gives undefined for an Array and the same
            // error for a Vector.
            if (i < 0) i += len;
            if (i < 0 && arr->kind == ObjKind::Array) i = 0;
            if (i < 0 || i >= len) {
                if (arr->kind == ObjKind::Vector)
                    vm.throwError("RangeError", 1125, {std::to_string(i), std::to_string(len)});
                return Value();
            }
            Value v = arr->items[i];
            v.flags = 0;
            arr->items.erase(arr->items.begin() + i);
            arr->length = static_cast<uint32_t>(arr->items.size());
            return v;
        });
        lib.method(c, "insertAt", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            checkVectorGrowth(vm, arr);
            setLength(arr, arr->length);
            int64_t len = arr->items.size();
            double d = vm.toNumber(arg(a, argc, 0));
            int64_t i = std::isnan(d) ? 0 : static_cast<int64_t>(std::trunc(d));
            // The position is held within 0..len, so no index fails: with three elements, -1
            // inserts before the last, -9 at the front and 10 at the end. Holes up to length must
            // be filled in first, because len is taken from the stored items.
            if (i < 0) i = std::max<int64_t>(0, i + len);
            if (i > len) i = len;
            Value v = arg(a, argc, 1);
            if (arr->kind == ObjKind::Vector) v = vm.coerceTo(v, arr->elementType);
            arr->items.insert(arr->items.begin() + i, v);
            arr->length = static_cast<uint32_t>(arr->items.size());
            return Value();
        });
        lib.method(c, "forEach", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            checkCallback(vm, arr, "forEach", a, argc);
            // The size is read again on each pass, so elements a callback appends are visited and
            // removed ones are not. The callback receives the element, its index and the list
            // itself, with the second script argument as its receiver.
            for (size_t i = 0; i < arr->items.size(); ++i) {
                Value args[3] = {arr->items[i], Value::integer(static_cast<int32_t>(i)), self};
                vm.call(arg(a, argc, 0), arg(a, argc, 1), args, 3);
            }
            return Value();
        });
        lib.method(c, "map", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            checkCallback(vm, arr, "map", a, argc);
            // The result has the kind of the source, so mapping a Vector gives a Vector of the
            // same element type. length is set once at the end, from the number of results
            // collected.
            ArrayObject* out = newLike(vm, arr);
            for (size_t i = 0; i < arr->items.size(); ++i) {
                Value args[3] = {arr->items[i], Value::integer(static_cast<int32_t>(i)), self};
                out->items.push_back(vm.call(arg(a, argc, 0), arg(a, argc, 1), args, 3));
            }
            out->length = static_cast<uint32_t>(out->items.size());
            return Value::object(out);
        });
        lib.method(c, "filter", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            checkCallback(vm, arr, "filter", a, argc);
            ArrayObject* out = newLike(vm, arr);
            for (size_t i = 0; i < arr->items.size(); ++i) {
                Value args[3] = {arr->items[i], Value::integer(static_cast<int32_t>(i)), self};
                // The callback's answer goes through the usual truth conversion, so any truthy
                // value keeps the element. Kept elements stay in their original order.
                if (vm.toBoolean(vm.call(arg(a, argc, 0), arg(a, argc, 1), args, 3)))
                    out->items.push_back(arr->items[i]);
            }
            out->length = static_cast<uint32_t>(out->items.size());
            return Value::object(out);
        });
        lib.method(c, "some", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            checkCallback(vm, arr, "some", a, argc);
            for (size_t i = 0; i < arr->items.size(); ++i) {
                Value args[3] = {arr->items[i], Value::integer(static_cast<int32_t>(i)), self};
                // Stops at the first truthy answer, so later elements are not offered to the
                // callback. An empty list gives false.
                if (vm.toBoolean(vm.call(arg(a, argc, 0), arg(a, argc, 1), args, 3))) return Value::boolean(true);
            }
            return Value::boolean(false);
        });
        lib.method(c, "every", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            checkCallback(vm, arr, "every", a, argc);
            for (size_t i = 0; i < arr->items.size(); ++i) {
                Value args[3] = {arr->items[i], Value::integer(static_cast<int32_t>(i)), self};
                // The counterpart of some: it stops at the first falsy answer, and an empty list
                // gives true.
                if (!vm.toBoolean(vm.call(arg(a, argc, 0), arg(a, argc, 1), args, 3))) return Value::boolean(false);
            }
            return Value::boolean(true);
        });
        lib.method(c, "sort", [](Vm& vm, Value self, Value* a, int argc) {
            ArrayObject* arr = asArray(vm, self);
            Value fn;
            uint32_t flags = 0;
            // Accepts a function, a function with flags, or flags alone. Without a function fn
            // stays undefined, and compareForSort then chooses its comparison from the flags.
            if (argc > 0 && a[0].isObject() && a[0].o->kind == ObjKind::Function) {
                fn = a[0];
                if (argc > 1) flags = vm.toUint32(a[1]);
            } else if (argc > 0) {
                flags = vm.toUint32(a[0]);
            }
            setLength(arr, arr->length);
            // Positions are sorted rather than elements, which lets one result serve both return
            // styles. [10, 9, 1] sorts as text to 1, 10, 9, so order is [2, 0, 1]; with the
            // numeric flag it is [2, 1, 0].
            std::vector<size_t> order(arr->items.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            // Comparison can run script code that changes the array, so it works on a copy. The
            // sort is stable: elements that compare equal keep their order.
            std::vector<Value> items = arr->items;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t x, size_t y) { return compareForSort(vm, items[x], items[y], flags, fn) < 0; });
            // With the unique flag any two equal elements make the call return 0 and write nothing
            // back. Equal elements are neighbours after sorting, so comparing adjacent pairs is
            // enough.
            if (flags & 4)
                for (size_t i = 1; i < order.size(); ++i)
                    if (compareForSort(vm, items[order[i - 1]], items[order[i]], flags, fn) == 0)
                        return Value::integer(0);
            // Returns the sorted positions as a new Array and leaves the list in its old order, as
            // the write-back comes after this return.
            if (flags & 8) {
                ArrayObject* out = vm.newArray();
                for (size_t i : order) out->items.push_back(Value::integer(static_cast<int32_t>(i)));
                out->length = static_cast<uint32_t>(out->items.size());
                return Value::object(out);
            }
            for (size_t i = 0; i < order.size(); ++i) arr->items[i] = items[order[i]];
            return self;
        });
    };
    defineListMethods(array);
    lib.method(array, "sortOn", [](Vm& vm, Value self, Value* a, int argc) {
        ArrayObject* arr = asArray(vm, self);
        std::vector<Str*> names;
        std::vector<uint32_t> options;
        Value n = arg(a, argc, 0), o = arg(a, argc, 1);
        if (n.isObject() && n.o->kind == ObjKind::Array)
            for (const Value& v : static_cast<ArrayObject*>(n.o)->items) names.push_back(vm.intern(vm.toU16(v)));
        else names.push_back(vm.intern(vm.toU16(n)));
        if (o.isObject() && o.o->kind == ObjKind::Array)
            for (const Value& v : static_cast<ArrayObject*>(o.o)->items) options.push_back(vm.toUint32(v));
        // A single number applies to all the field names. An options array is matched by position
        // and padded with 0: for three names, 16 becomes 16, 16, 16, while [16] becomes 16, 0, 0.
        uint32_t common = o.isNumber() ? vm.toUint32(o) : 0;
        while (options.size() < names.size()) options.push_back(options.size() < 1 || !o.isObject() ? common : 0);
        setLength(arr, arr->length);
        std::vector<Value> items = arr->items;
        // An element that is not an object has no fields and yields undefined, which
        // compareForSort places at the end.
        auto field = [&](const Value& v, Str* name) {
            return v.isObject() ? vm.getProperty(v, nullptr, name, vm.publicNs()) : Value();
        };
        auto cmp = [&](size_t x, size_t y) {
            // The first field that differs decides; later names matter only among elements equal
            // in all the earlier ones.
            for (size_t k = 0; k < names.size(); ++k) {
                int r = compareForSort(vm, field(items[x], names[k]), field(items[y], names[k]), options[k], Value());
                if (r) return r;
            }
            return 0;
        };
        std::vector<size_t> order(items.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return cmp(x, y) < 0; });
        // The unique and return-indexes flags concern the whole sort, so they are read from the
        // first option alone, while the comparison flags apply to their own field.
        uint32_t first = options.empty() ? 0 : options[0];
        if (first & 4)
            for (size_t i = 1; i < order.size(); ++i)
                if (cmp(order[i - 1], order[i]) == 0) return Value::integer(0);
        if (first & 8) {
            ArrayObject* out = vm.newArray();
            for (size_t i : order) out->items.push_back(Value::integer(static_cast<int32_t>(i)));
            out->length = static_cast<uint32_t>(out->items.size());
            return Value::object(out);
        }
        for (size_t i = 0; i < order.size(); ++i) arr->items[i] = items[order[i]];
        return self;
    });

    // Vector
    ClassObject* vector = lib.defClass("__AS3__.vec", "Vector", object, ObjKind::Vector, true, nullptr);
    vector->isVector = true;
    // The receiver is the concrete Vector class, whose vectorOf is the element type. Length and
    // fixed are both optional, and the size limit is tested before the storage is allocated.
    vector->constructFn = [](Vm& vm, Value cv, Value* a, int argc) {
        auto* c = static_cast<ClassObject*>(cv.o);
        auto* v = vm.alloc<ArrayObject>(ObjKind::Vector, c->instanceTraits.get(), c->prototypeObj);
        v->cls = c;
        v->sealed = true;
        v->elementType = c->vectorOf;
        uint32_t n = argc > 0 ? vm.toUint32(a[0]) : 0;
        if (n > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
        // New elements start as undefined coerced to the element type. Number needs its own case,
        // because undefined converts to NaN there and elements must start at 0. Without an element
        // type they stay undefined.
        Value def = vm.coerceTo(Value(), c->vectorOf);
        if (c->vectorOf && c->vectorOf->builtinType == kTypeNumber) def = Value::number(0);
        if (!c->vectorOf) def = Value();
        v->items.assign(n, def);
        v->length = n;
        v->fixed = argc > 1 && vm.toBoolean(a[1]);
        return Value::object(v);
    };
    // Vector.<T>(list): a new Vector of the list's elements, each coerced to T.
    vector->callFn = [](Vm& vm, Value cv, Value* a, int argc) {
        if (argc != 1) vm.throwError("ArgumentError", 1112, {std::to_string(argc)});
        Value src = a[0];
        auto* c = static_cast<ClassObject*>(cv.o);
        // A Vector of exactly this class is returned itself, not copied, so changes through either
        // reference show in both.
        if (src.isObject() && src.o->cls == c) return src;
        if (!src.isObject() || (src.o->kind != ObjKind::Array && src.o->kind != ObjKind::Vector))
            vm.throwError("TypeError", 1034, {vm.describe(src), c->dottedName});
        Value out = vm.constructClass(c, nullptr, 0);
        auto* v = static_cast<ArrayObject*>(out.o);
        for (Value item : static_cast<ArrayObject*>(src.o)->items) {
            // The flags are cleared so that a hole in the source is coerced as a plain undefined
            // value rather than taken over as a hole.
            item.flags = 0;
            v->items.push_back(vm.coerceTo(item, c->vectorOf));
        }
        v->length = static_cast<uint32_t>(v->items.size());
        return out;
    };
    lib.accessor(
        vector, "length",
        [](Vm&, Value self, Value*, int) {
            return Value::uinteger(static_cast<uint32_t>(static_cast<ArrayObject*>(self.o)->items.size()));
        },
        [](Vm& vm, Value self, Value* a, int) {
            auto* v = static_cast<ArrayObject*>(self.o);
            // Refused for any assignment to a fixed Vector, even one that would leave the length
            // as it is.
            checkVectorGrowth(vm, v);
            uint32_t n = vm.toUint32(a[0]);
            if (n > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
            // Growth fills with the same defaults as construction, including 0 instead of NaN for
            // Number, so the two places have to agree.
            Value def = vm.coerceTo(Value(), v->elementType);
            if (v->elementType && v->elementType->builtinType == kTypeNumber) def = Value::number(0);
            v->items.resize(n, def);
            v->length = n;
            return Value();
        });
    lib.accessor(
        vector, "fixed",
        [](Vm&, Value self, Value*, int) { return Value::boolean(static_cast<ArrayObject*>(self.o)->fixed); },
        [](Vm& vm, Value self, Value* a, int) {
            static_cast<ArrayObject*>(self.o)->fixed = vm.toBoolean(a[0]);
            return Value();
        });
    defineListMethods(vector);

    // Namespace and QName (enough to name things)
    ClassObject* nsCls = lib.defClass("", "Namespace", object, ObjKind::Namespace, true, nullptr);
    nsCls->constructFn = [](Vm& vm, Value, Value* a, int argc) {
        // The URI is the last argument, so a single argument is the URI and of two the first is
        // the prefix. A lone Namespace is returned unchanged, and a QName stands for the URI
        // stored in it.
        Value uri = argc ? a[argc - 1] : Value::string(vm.emptyStr);
        if (argc < 2 && uri.tag == Tag::Namespace) return uri;
        if (uri.isObject() && uri.o->kind == ObjKind::QName) uri = static_cast<BoxObject*>(uri.o)->a;
        Str* u = uri.tag == Tag::Namespace ? uri.ns->uri : vm.toString(uri);
        // An E4X namespace carries its prefix: "" for no namespace, as given, or none.
        if (argc < 2 && !u->s.empty()) return Value::nspace(vm.internNs(kNsNamespace, u));
        // A namespace with its own prefix is allocated separately, while the single-argument case
        // above shares one interned object per URI. A null prefix field marks an undefined prefix,
        // which the prefix getter reports as undefined.
        auto* ns = vm.alloc<Namespace>(kNsNamespace, vm.intern(u->s));
        ns->prefix = argc < 2 || a[0].isUndefined() ? vm.emptyStr : vm.intern(vm.toU16(a[0]));
        if (argc >= 2 && a[0].isUndefined()) ns->prefix = nullptr;
        return Value::nspace(ns);
    };
    nsCls->callFn = nsCls->constructFn;
    lib.accessor(nsCls, "uri", [](Vm&, Value self, Value*, int) { return Value::string(self.ns->uri); });
    lib.accessor(nsCls, "prefix", [](Vm&, Value self, Value*, int) {
        return self.ns->prefix ? Value::string(self.ns->prefix) : Value();
    });
    lib.method(nsCls, "toString", [](Vm&, Value self, Value*, int) { return Value::string(self.ns->uri); });
    lib.method(nsCls, "valueOf", [](Vm&, Value self, Value*, int) { return Value::string(self.ns->uri); });

    // flash.utils.Dictionary: object keys by identity, other keys as names.
    ClassObject* dictionary = lib.defClass("flash.utils", "Dictionary", object, ObjKind::Dictionary, false, nullptr);
    (void)dictionary;

    // QName: a local name in a namespace (the names Proxy methods receive).
    ClassObject* qname = lib.defClass("", "QName", object, ObjKind::QName, true, nullptr);
    qname->init = vm.newNativeMethod(
        "QName",
        [](Vm& vm, Value self, Value* a, int argc) {
            auto* q = static_cast<BoxObject*>(self.o);
            // With two arguments the URI comes first and the local name second; with one there is
            // only the local name and the URI is empty. Field a holds the URI and b the local
            // name, which the accessors below depend on.
            Value local = argc > 1 ? a[1] : arg(a, argc, 0);
            Value uri = argc > 1 ? a[0] : Value::string(vm.emptyStr);
            // A QName given as the name is taken apart. Its URI is used only when no URI was
            // passed, so new QName(uri, q) moves q's local name to another namespace.
            if (local.isObject() && local.o->kind == ObjKind::QName) {
                auto* from = static_cast<BoxObject*>(local.o);
                if (argc < 2) uri = from->a;
                local = from->b;
            }
            q->b = local.isUndefined() ? Value::string(vm.emptyStr) : Value::string(vm.toString(local));
            // QName("*") is any name in any namespace.
            if (argc < 2 && !(arg(a, argc, 0).isObject() && arg(a, argc, 0).o->kind == ObjKind::QName) &&
                q->b.s->s == u"*") {
                q->a = Value::null();
                return Value();
            }
            // A null URI stays null and means any namespace; toString writes it as "*::name". It
            // must not be turned into text, or it could not be told from a namespace with that
            // name.
            q->a = uri.isNull()                ? Value::null()
                   : uri.tag == Tag::Namespace ? Value::string(uri.ns->uri)
                                               : Value::string(vm.toString(uri));
            return Value();
        },
        -1);
    qname->init->owner = qname;
    lib.accessor(qname, "localName", [](Vm&, Value self, Value*, int) { return static_cast<BoxObject*>(self.o)->b; });
    lib.accessor(qname, "uri", [](Vm&, Value self, Value*, int) { return static_cast<BoxObject*>(self.o)->a; });
    lib.method(qname, "toString", [](Vm& vm, Value self, Value*, int) {
        auto* q = static_cast<BoxObject*>(self.o);
        if (q->a.isNull()) return str(vm, u"*::" + vm.toU16(q->b));
        std::u16string uri = vm.toU16(q->a);
        return str(vm, uri.empty() ? vm.toU16(q->b) : uri + u"::" + vm.toU16(q->b));
    });
    lib.method(qname, "valueOf", [](Vm&, Value self, Value*, int) { return self; });

    // flash.utils.Proxy: its subclasses answer for the names they do not declare.
    ClassObject* proxy = lib.defClass("flash.utils", "Proxy", object, ObjKind::Plain, true, nullptr);
    proxy->isProxy = true;
    Namespace* proxyNs = vm.internNs(kNsNamespace, vm.intern("http://www.adobe.com/2006/actionscript/flash/proxy"));
    // The namespace is published as a constant so that scripts can name it when they declare their
    // overrides.
    vm.defineGlobal(vm.intern("flash_proxy"), vm.internNs(kNsPackage, vm.intern("flash.utils")),
                    Value::nspace(proxyNs));
    // The methods a subclass overrides; the base ones say they are not implemented.
    const NativeFn notImplemented[] = {proxyNotImplemented<0>, proxyNotImplemented<1>, proxyNotImplemented<2>,
                                       proxyNotImplemented<3>, proxyNotImplemented<4>, proxyNotImplemented<5>,
                                       proxyNotImplemented<6>, proxyNotImplemented<7>, proxyNotImplemented<8>,
                                       proxyNotImplemented<9>};
    for (int i = 0; i < 10; ++i) {
        Binding b;
        // The bindings are made in the proxy namespace, so a subclass may have a public member
        // called getProperty without replacing the hook of the same name.
        b.name = vm.intern(kProxyMethods[i]);
        b.ns = proxyNs;
        b.kind = Binding::kMethod;
        b.method = vm.newNativeMethod(kProxyMethods[i], notImplemented[i], -1);
        b.method->owner = proxy;
        proxy->instanceTraits->add(b);
    }

    // Math
    ClassObject* math = lib.defClass("", "Math", object, ObjKind::Plain, true, nullptr);
    // Math is neither constructible nor callable, and the two uses report different errors. The
    // return type is spelled out because a body that only throws gives the compiler nothing to
    // deduce Value from.
    math->constructFn = [](Vm& vm, Value, Value*, int) -> Value { vm.throwError("TypeError", 1076); };
    math->callFn = [](Vm& vm, Value, Value*, int) -> Value { vm.throwError("TypeError", 1075); };
    for (auto [name, v] : {std::pair{"PI", 3.141592653589793},
                           {"E", 2.718281828459045},
                           {"LN10", 2.302585092994046},
                           {"LN2", 0.6931471805599453},
                           {"LOG10E", 0.4342944819032518},
                           {"LOG2E", 1.4426950408889634},
                           {"SQRT1_2", 0.7071067811865476},
                           {"SQRT2", 1.4142135623730951}})
        lib.constant(math, name, Value::number(v));
// Defines a one-argument function from an expression in x. A macro is used because the expression
// is placed inside the lambda, where x is a local variable. The argument count is checked before x
// is converted.
#define MATH1(name, expr)                            \
    lib.staticMethod(                                \
        math, name,                                  \
        [](Vm& vm, Value, Value* a, int argc) {      \
            mathArgs(vm, argc, 1, name);             \
            double x = vm.toNumber(arg(a, argc, 0)); \
            return Value::number(expr);              \
        },                                           \
        1)
    MATH1("abs", std::fabs(x));
    MATH1("floor", std::floor(x));
    MATH1("ceil", std::ceil(x));
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. Negative inputs that round to zero keep
    // their sign, so -0.3 gives -0, which floor(x + 0.5) alone would lose.
    MATH1("round", std::floor(x + 0.5) == 0 && x < 0 ? -0.0 : std::floor(x + 0.5));
    MATH1("sqrt", std::sqrt(x));
    MATH1("sin", std::sin(x));
    MATH1("cos", std::cos(x));
    MATH1("tan", std::tan(x));
    MATH1("asin", std::asin(x));
    MATH1("acos", std::acos(x));
    MATH1("atan", std::atan(x));
    MATH1("exp", std::exp(x));
    MATH1("log", std::log(x));
#undef MATH1
    lib.staticMethod(
        math, "atan2",
        [](Vm& vm, Value, Value* a, int argc) {
            mathArgs(vm, argc, 2, "atan2");
            return Value::number(std::atan2(vm.toNumber(arg(a, argc, 0)), vm.toNumber(arg(a, argc, 1))));
        },
        2);
    lib.staticMethod(
        math, "pow",
        [](Vm& vm, Value, Value* a, int argc) {
            mathArgs(vm, argc, 2, "pow");
            double x = vm.toNumber(arg(a, argc, 0)), y = vm.toNumber(arg(a, argc, 1));
            // C's pow returns 1 for a base of 1 with a NaN exponent and for a base of 1 or -1 with
            // an infinite one. ECMAScript wants NaN in these cases, so they are answered before
            // the library call.
            if (std::isnan(y)) return Value::number(NAN);
            if ((x == 1 || x == -1) && std::isinf(y)) return Value::number(NAN);
            return Value::number(std::pow(x, y));
        },
        2);
    lib.staticMethod(math, "random", [](Vm& vm, Value, Value*, int argc) {
        mathArgs(vm, argc, 0, "random");
        return Value::number(randomUnit());
    });
    lib.staticMethod(
        math, "max",
        [](Vm& vm, Value, Value* a, int argc) {
            // Without arguments the starting value is the result. The first NaN ends the loop, so
            // later arguments are not converted.
            double r = -INFINITY;
            for (int i = 0; i < argc; ++i) {
                double x = vm.toNumber(a[i]);
                if (std::isnan(x)) return Value::number(NAN);
                // 0 and -0 compare equal, so the sign bit is tested to let a positive zero replace
                // a negative one: max(-0, 0) is 0.
                if (x > r || (x == 0 && r == 0 && !std::signbit(x))) r = x;
            }
            return Value::number(r);
        },
        2);
    lib.staticMethod(
        math, "min",
        [](Vm& vm, Value, Value* a, int argc) {
            double r = INFINITY;
            for (int i = 0; i < argc; ++i) {
                double x = vm.toNumber(a[i]);
                if (std::isnan(x)) return Value::number(NAN);
                // Mirrors max: a negative zero replaces a positive one, so min(0, -0) is -0.
                if (x < r || (x == 0 && r == 0 && std::signbit(x))) r = x;
            }
            return Value::number(r);
        },
        2);
    // Number has Math's functions and constants as well (later API versions).
    for (const Binding& b : math->traits->bindings) {
        // A method binding is copied as it is and shares the method object with Math. A constant's
        // slot number counts in Math's slots, so its value is appended to Number's slots and the
        // copy gets the new index, with types and defaults extended alongside. Members added to
        // Math after this loop would not appear on Number.
        Binding copy = b;
        if (b.kind == Binding::kConst) {
            copy.slot = static_cast<uint32_t>(number->slots.size());
            number->slots.push_back(math->slots[b.slot]);
            number->traits->slotTypes.push_back(TypeRef{});
            number->traits->slotDefaults.push_back(math->slots[b.slot]);
        }
        number->traits->add(copy);
    }

    // Global functions
    lib.function("", "trace", [](Vm& vm, Value, Value* a, int argc) {
        std::string line;
        for (int i = 0; i < argc; ++i) {
            if (i) line += ' ';
            line += vm.toUtf8(a[i]);
        }
        // Null characters do not reach the log.
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        size_t start = 0;
        // Splits the text at line breaks and sends the parts one by one. The loop runs one step
        // past the end, so the last part is sent too, and trace() with no arguments sends one
        // empty line.
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == '\n' || line[i] == '\r') {
                vm.traceLine(line.substr(start, i - start));
                // CR and LF each end a line, so a CR LF pair produces an empty line between its
                // neighbours: "a\r\nb" is logged as "a", "" and "b". The extra increment keeps the
                // LF from being handled a second time.
                if (i + 1 < line.size() + 1 && i < line.size() && line[i] == '\r' && i + 1 < line.size() &&
                    line[i + 1] == '\n') {
                    vm.traceLine("");
                    ++i;
                }
                start = i + 1;
            }
        }
        return Value();
    });
    lib.function(
        "", "isNaN",
        [](Vm& vm, Value, Value* a, int argc) { return Value::boolean(std::isnan(vm.toNumber(arg(a, argc, 0)))); }, 1);
    lib.function(
        "", "isFinite",
        [](Vm& vm, Value, Value* a, int argc) { return Value::boolean(std::isfinite(vm.toNumber(arg(a, argc, 0)))); },
        1);
    lib.function(
        "", "parseFloat",
        [](Vm& vm, Value, Value* a, int argc) {
            std::string s = vm.toUtf8(arg(a, argc, 0));
            size_t b = s.find_first_not_of(" \t\n\r\v\f");
            if (b == std::string::npos) return Value::number(NAN);
            s = s.substr(b);
            size_t i = 0;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            // Only the beginning has to match, so text after "Infinity" is ignored like text after
            // a number. The sign is read from s[0] because i has already moved past it.
            if (s.compare(i, 8, "Infinity") == 0) return Value::number(s[0] == '-' ? -INFINITY : INFINITY);
            // The number's extent is found by hand, because strtod alone would also accept
            // hexadecimal and "nan" forms that parseFloat must not.
            size_t digitsStart = i;
            while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
            // At least one digit is required: nothing at all, or just a point, is NaN, while ".5"
            // and "5." are accepted.
            if (i == digitsStart || (i == digitsStart + 1 && s[digitsStart] == '.')) return Value::number(NAN);
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                // The exponent is looked at with a second index and taken only if a digit follows.
                // "1e+" is therefore read as 1, and "3.5e2px" as 3.5e2, which is 350.
                size_t j = i + 1;
                if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) {
                    while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) ++j;
                    i = j;
                }
            }
            return Value::number(std::strtod(s.substr(0, i).c_str(), nullptr));
        },
        1);
    lib.function(
        "", "parseInt",
        [](Vm& vm, Value, Value* a, int argc) {
            std::u16string s = vm.toU16(arg(a, argc, 0));
            size_t i = 0;
            while (i < s.size() &&
                   (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
                ++i;
            bool neg = false;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
            // A missing radix converts to 0 and selects automatic detection: 16 after a "0x"
            // prefix, otherwise 10. A leading zero does not mean octal, so "08" gives 8. With an
            // explicit 16 the prefix is also skipped; with other radixes its 'x' is read as an
            // ordinary character.
            int radix = vm.toInt32(arg(a, argc, 1));
            if (radix == 0) {
                radix = 10;
                if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                    radix = 16;
                    i += 2;
                }
            } else if (radix < 2 || radix > 36) {
                return Value::number(NAN);
            } else if (radix == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                i += 2;
            }
            double v = 0;
            bool any = false;
            for (; i < s.size(); ++i) {
                char16_t c = s[i];
                // Letters count on from 10 in either case, and 99 is above any radix, so foreign
                // characters end the number. "12px" stops at 'p', whose value 25 is not below 10,
                // and gives 12.
                int d = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'z' ? c - 'a' + 10
                        : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                               : 99;
                if (d >= radix) break;
                // Accumulates in a double, so long inputs lose precision instead of wrapping
                // around. "0x1F" gives 1 * 16 + 15 = 31.
                v = v * radix + d;
                any = true;
            }
            if (!any) return Value::number(NAN);
            return Value::number(neg ? -v : v);
        },
        2);
    vm.defineGlobal(vm.intern("NaN"), vm.publicNs(), Value::number(NAN));
    vm.defineGlobal(vm.intern("Infinity"), vm.publicNs(), Value::number(INFINITY));
    vm.defineGlobal(vm.intern("undefined"), vm.publicNs(), Value());
    lib.function("flash.utils", "getTimer",
                 [](Vm& vm, Value, Value*, int) { return Value::number(std::floor(vm.now())); });
    // Returns one of two functions without captures, which differ only in the repeat flag they
    // pass to addTimer.
    auto timer = [](bool repeat) {
        return repeat ? NativeFn([](Vm& vm, Value, Value* a, int argc) {
            uint32_t id;
            // Script arguments after the delay are kept for the callback. The min keeps the range
            // valid, and empty, when fewer than two arguments were given. The handle returned is 0
            // if addTimer refused the timer.
            vm.addTimer(arg(a, argc, 0), vm.toNumber(arg(a, argc, 1)), true,
                        std::vector<Value>(a + std::min(argc, 2), a + argc), &id);
            return Value::uinteger(id);
        })
                      : NativeFn([](Vm& vm, Value, Value* a, int argc) {
                            uint32_t id;
                            vm.addTimer(arg(a, argc, 0), vm.toNumber(arg(a, argc, 1)), false,
                                        std::vector<Value>(a + std::min(argc, 2), a + argc), &id);
                            return Value::uinteger(id);
                        });
    };
    lib.function("flash.utils", "setTimeout", timer(false));
    lib.function("flash.utils", "setInterval", timer(true));
    // Timeouts and intervals share one list and one series of handles, so either clear function
    // can cancel either sort of timer.
    lib.function("flash.utils", "clearTimeout", [](Vm& vm, Value, Value* a, int argc) {
        vm.clearTimer(vm.toUint32(arg(a, argc, 0)));
        return Value();
    });
    lib.function("flash.utils", "clearInterval", [](Vm& vm, Value, Value* a, int argc) {
        vm.clearTimer(vm.toUint32(arg(a, argc, 0)));
        return Value();
    });
    lib.function("flash.utils", "getQualifiedClassName", [](Vm& vm, Value, Value* a, int argc) {
        Value v = arg(a, argc, 0);
        if (v.isNull()) return str(vm, std::string("null"));
        if (v.isUndefined()) return str(vm, std::string("void"));
        // A class object is asked for its own name; any other value for that of its class.
        ClassObject* c = v.isObject() && v.o->kind == ObjKind::Class ? static_cast<ClassObject*>(v.o) : vm.classOf(v);
        // Numbers are named by how their value is held and not by a declared type. A double
        // holding a whole number from 0 to 4294967295 is reported as uint, so 3000000000 is "uint"
        // while 1.5 and -3000000000 are "Number".
        if (v.tag == Tag::Int) c = vm.builtin("int");
        if (v.tag == Tag::Double)
            c = v.d >= 0 && v.d <= 4294967295.0 && v.d == std::trunc(v.d) ? vm.builtin("uint") : vm.builtin("Number");
        return str(vm, c ? c->qualifiedName : std::string("Object"));
    });
    lib.function("flash.utils", "getQualifiedSuperclassName", [](Vm& vm, Value, Value* a, int argc) {
        Value v = arg(a, argc, 0);
        if (v.isNullish()) return Value::null();
        ClassObject* c = v.isObject() && v.o->kind == ObjKind::Class ? static_cast<ClassObject*>(v.o) : vm.classOf(v);
        // Null is the answer when there is no base class, as for Object, and also when the
        // argument is null or undefined.
        if (!c || !c->base) return Value::null();
        return str(vm, c->base->qualifiedName);
    });
    lib.function("flash.utils", "getDefinitionByName", [](Vm& vm, Value, Value* a, int argc) {
        std::string name = vm.toUtf8(arg(a, argc, 0));
        Value v = vm.findDefinition(name);
        // Undefined stands for not found, so a definition whose value is undefined cannot be told
        // from a missing one. The cut handles both the dotted and the "::" spelling: "a.b::C" is
        // reported as "C".
        if (v.isUndefined()) {
            size_t cut = name.find_last_of(".:");  // the message names the class alone
            vm.throwError("ReferenceError", 1065, {cut == std::string::npos ? name : name.substr(cut + 1)});
        }
        return v;
    });
    lib.function("flash.system", "fscommand", [](Vm& vm, Value, Value* a, int argc) {
        std::string cmd = vm.toUtf8(arg(a, argc, 0));
        // The command is matched without regard to ASCII case. "quit" is acted on; other commands,
        // and the second argument, have no effect.
        for (char& ch : cmd) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (cmd == "quit") vm.requestQuit();
        return Value();
    });

    // flash.system.ApplicationDomain: the one domain of the movie, asked for definitions.
    ClassObject* domain = lib.defClass("flash.system", "ApplicationDomain", object, ObjKind::Plain, true, nullptr);
    {
        // The accessor is added to the class's own traits, so it is read as
        // ApplicationDomain.currentDomain. A read constructs an instance, but the methods below
        // take their answers from the Vm, so which instance a script uses makes no difference.
        Binding b;
        b.name = vm.intern("currentDomain");
        b.ns = vm.publicNs();
        b.kind = Binding::kAccessor;
        b.getter = vm.newNativeMethod(
            "currentDomain",
            [](Vm& vm, Value cls, Value*, int) {
                return vm.constructClass(static_cast<ClassObject*>(cls.o), nullptr, 0);
            },
            0);
        domain->traits->add(b);
    }
    // The memory the domain-memory instructions read and write.
    lib.constant(domain, "MIN_DOMAIN_MEMORY_LENGTH", Value::integer(1024));
    lib.accessor(
        domain, "domainMemory",
        [](Vm& vm, Value, Value*, int) { return vm.domainMemory.isObject() ? vm.domainMemory : Value::null(); },
        [](Vm& vm, Value, Value* a, int argc) {
            // The memory is kept on the Vm, so it is shared by all domain objects. Anything other
            // than a ByteArray detaches it, and the getter then reports null.
            Value m = arg(a, argc, 0);
            vm.domainMemory = m.isObject() && m.o->kind == ObjKind::ByteArray ? m : Value::null();
            return Value();
        });
    lib.method(domain, "hasDefinition", [](Vm& vm, Value, Value* a, int argc) {
        return Value::boolean(!vm.findDefinition(vm.toUtf8(arg(a, argc, 0))).isUndefined());
    });
    lib.method(domain, "getDefinition", [](Vm& vm, Value, Value* a, int argc) {
        std::string name = vm.toUtf8(arg(a, argc, 0));
        Value v = vm.findDefinition(name);
        // Uses the full name in the message, where getDefinitionByName shortens it to the class
        // alone.
        if (v.isUndefined()) vm.throwError("ReferenceError", 1065, {name});
        return v;
    });

    // These must come before the tables below, which look up String.split, Date, RegExp and JSON
    // members that are not defined in this function.
    installEvents(vm);
    installDisplay(vm);
    installGeom(vm);
    installDate(vm);
    installRegExp(vm);
    installJson(vm);
    installByteArray(vm);
    installAmf(vm);
    installSystem(vm);
    installUri(vm);
    installXml(vm);

    // The declared parameter counts that Function.length reports for library methods.
    struct Length {
        const char* cls;
        const char* name;
        int length;
    };
    const Length lengths[] = {
        {"String", "charAt", 1},
        {"String", "charCodeAt", 1},
        {"String", "indexOf", 1},
        {"String", "lastIndexOf", 2},
        {"String", "split", 2},
        {"String", "substring", 2},
        {"String", "substr", 2},
        {"String", "slice", 2},
        {"String", "replace", 2},
        {"String", "match", 1},
        {"String", "search", 1},
        {"String", "localeCompare", 1},
        {"Array", "push", 1},
        {"Array", "unshift", 1},
        {"Array", "concat", 1},
        {"Array", "join", 1},
        {"Array", "slice", 2},
        {"Array", "splice", 2},
        {"Array", "indexOf", 1},
        {"Array", "lastIndexOf", 1},
        {"Array", "forEach", 1},
        {"Array", "map", 1},
        {"Array", "filter", 1},
        {"Array", "some", 1},
        {"Array", "every", 1},
        {"Date", "setTime", 1},
        {"Date", "setMilliseconds", 1},
        {"Date", "setSeconds", 2},
        {"Date", "setMinutes", 3},
        {"Date", "setHours", 4},
        {"Date", "setDate", 1},
        {"Date", "setMonth", 2},
        {"Date", "setFullYear", 3},
        {"Object", "hasOwnProperty", 1},
        {"Object", "propertyIsEnumerable", 1},
        {"Object", "isPrototypeOf", 1},
        {"Function", "call", 1},
        {"Function", "apply", 2},
        {"Number", "toString", 1},
        {"Number", "toFixed", 1},
        {"Number", "toPrecision", 1},
        {"Number", "toExponential", 1},
        {"RegExp", "exec", 1},
        {"RegExp", "test", 1},
    };
    // Methods are looked up in the dynamic properties of the class's prototype, and a name not
    // found there as a function is skipped without an error. The count is written to the method
    // object itself, which the length accessor of Function reads.
    for (const Length& l : lengths) {
        ClassObject* c = vm.builtin(l.cls);
        Value* f = c->prototypeObj->dyn ? c->prototypeObj->dyn->find(vm.intern(l.name)) : nullptr;
        if (f && f->isObject() && f->o->kind == ObjKind::Function)
            static_cast<FunctionObject*>(f->o)->method->nativeArgs = l.length;
    }
    // JSON's functions belong to the class and not to a prototype, so they are found through the
    // class traits: parse reports 2 parameters and stringify 3.
    for (const char* name : {"parse", "stringify"}) {
        ClassObject* json = vm.builtin("JSON");
        int32_t b = json->traits->find(vm.intern(name), nullptr, vm.publicNs());
        if (b >= 0) json->traits->bindings[b].method->nativeArgs = std::string(name) == "parse" ? 2 : 3;
    }
}

}  // namespace swf::avm2
