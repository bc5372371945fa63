/*
 * Holds the core of the script machine: the heap of script objects, the conversions between value
 * types, property access along prototype chains, and calls. The host enters through timeline
 * scripts, clip methods, intervals and clip constructors, and these run inside runGuarded, which
 * sets the deadline and turns an abort into switched-off scripts. Below that, invoke and construct
 * run native functions directly and pass scripted ones to callScript. Reads and writes by name
 * meet in getKeyed and setKeyed, which try the special cases of clips and arrays before stored
 * properties. Unreachable objects are freed by mark and sweep, between scripts or at a safe point
 * inside one.
 */
#include "swfplayer/avm1/vm.h"

#include "swfplayer/avm1/clip.h"
#include "swfplayer/avm1/context.h"
#include "swfplayer/avm1/filterclasses.h"
#include "swfplayer/avm1/loaders.h"
#include "swfplayer/avm1/sharedobject.h"

#include "swfplayer/stage/stage.h"
#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <unordered_set>

namespace swf::avm1 {

Vm::Vm(Stage& stage, int version)
    : stage_(stage),
      version_(version),
      maxDepth_(kDefaultScriptRecursion),
      timeoutSeconds_(kDefaultScriptTimeoutSeconds) {
    globalRegisters_.resize(4);
    // These objects must exist before the installers run: newFunction gives its functions
    // functionProto as prototype, and newObject falls back to objectProto. objectProto itself has
    // no prototype, so chains that reach it end there.
    objectProto = allocate(Kind::kPlain, nullptr);
    functionProto = allocate(Kind::kPlain, objectProto);
    global = allocate(Kind::kPlain, nullptr);  // _global inherits nothing
    installBuiltins(*this);
    installClip(*this);
    installEnvironment(*this);
    installBroadcaster(*this);
    installTextField(*this);
    installSoundClass(*this);
    installVideoClass(*this);
    installDateClass(*this);
    installDrawingApi(*this);
    installClipDisplay(*this);
    installGeomClasses(*this);
    installLoaders(*this);
    installXmlClasses(*this);
    installSharedObject(*this);
    installInertClasses(*this);
    installBitmapData(*this);
    installStyleSheet(*this);
    installFilterClasses(*this);
    installButtonClass(*this);  // shares clip properties made above
}

Vm::~Vm() = default;

// Zero leaves a limit as it is, so setLimits(0, 5) touches only the timeout. Values above the
// built-in maxima are cut down to them, so a movie cannot ask for unlimited recursion or time.
void Vm::setLimits(unsigned maxRecursion, unsigned timeoutSeconds) {
    if (maxRecursion) maxDepth_ = std::min<unsigned>(maxRecursion, kMaxScriptRecursion);
    if (timeoutSeconds) timeoutSeconds_ = std::min<double>(timeoutSeconds, kMaxScriptTimeoutSeconds);
}

// Only the first reason is kept and traced; later calls return at once. With enabled_ false,
// runGuarded runs nothing more. Clearing the intervals also drops their references, so the objects
// they held can be collected.
void Vm::stop(const char* why) {
    if (!enabled_) return;
    enabled_ = false;
    stopReason_ = why;
    intervals_.clear();
    // The author learns why the movie's scripts went quiet; a stop the host asked for is
    // no fault of the movie.
    if (!stage_.stopRequested()) trace(std::string("Scripts switched off: ") + why);
}

void Vm::checkLength(double n) const {
    // The test is written as a negation so that NaN, for which each comparison is false, is
    // refused too. A length of exactly the bound passes.
    if (!(n <= static_cast<double>(kMaxScriptStringBytes))) throw ScriptAbort{"a string or array outgrew its bound"};
}

namespace {

const char* const kStopRequested = "the player was asked to stop";

// Fractions of a second survive down to the millisecond: 1.5 becomes 1500 ms.
std::chrono::milliseconds budgetOf(double seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// The address of the current native frame. The difference between two such addresses tells how
// much native stack lies between them; Nest compares it with the base taken in runGuarded.
uintptr_t stackPointer() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

}  // namespace

// Estimates the heap between collections: liveBytes_ is what the last collection measured,
// growthBytes_ what was announced since. setKeyed calls this before it enlarges an array, so an
// abort comes before the memory is taken. The growth is counted even when no script runs.
void Vm::noteGrowth(double bytes) {
    growthBytes_ += bytes;
    // Outside scripts (the host's own updates) there is nothing to stop.
    if (running_ && liveBytes_ + growthBytes_ > static_cast<double>(kMaxScriptHeapBytes))
        throw ScriptAbort{"the scripts' memory budget is spent"};
}

// Gives the scripts of one frame a shared budget. Once frameBudget_ is set, runGuarded no longer
// refills budgetLeft_ but goes on with what the previous entry left: with 15 seconds, a script
// that takes 4 leaves 11 for those after it.
void Vm::beginFrame() {
    frameBudget_ = true;
    budgetLeft_ = budgetOf(timeoutSeconds_);
}

void Vm::checkStop() {
    if (stage_.stopRequested()) throw ScriptAbort{kStopRequested};
}

// Reading the clock for each operation would be costly, so callers count operations and come here
// now and then. The counter restarts before anything can throw.
void Vm::checkTime() {
    opsSinceCheck_ = 0;
    checkStop();
    if (std::chrono::steady_clock::now() > deadline_) throw ScriptAbort{"a script ran too long"};
}

// Lets loops in native code count towards the time check. One call adds at most 4096, so a huge
// amount of work cannot wrap the 32-bit counter. Charges of 3000 and then 2000, starting from
// zero, make 5000 and cause a look at the clock.
void Vm::charge(size_t work) {
    if (!running_) return;
    opsSinceCheck_ += static_cast<uint32_t>(std::min<size_t>(work, 4096));
    if (opsSinceCheck_ >= 4096) checkTime();
}

Vm::Nest::Nest(Vm& v) : vm(v) {
    // The stack grows down on every target; usage is measured from the outermost entry. A
    // native call made outside any script (a built-in set up with the VM) has no entry yet.
    if (++vm.nesting_ > kMaxScriptNesting || (vm.running_ && vm.stackBase_ - stackPointer() > kMaxScriptNativeStack)) {
        // A constructor that throws gets no destructor call, so the count has to be taken back
        // here; otherwise each refused call would leave nesting_ one too high.
        --vm.nesting_;
        throw ScriptAbort{"scripts nested too deeply"};
    }
}

// Runs body as a script entry and may be nested. The outermost call resets the counters and sets
// the deadline; an inner one runs under the deadline already set and passes aborts and memory
// failures on. A script exception stops at whichever level catches it, so one thrown in an inner
// entry does not end the script around it.
void Vm::runGuarded(const std::function<void()>& body) {
    if (!enabled_) return;
    if (stage_.stopRequested()) {
        stop(kStopRequested);
        return;
    }
    bool outer = !running_;
    if (outer) {
        running_ = true;
        depth_ = 0;
        nesting_ = 0;
        constructing_ = false;
        stackBase_ = stackPointer();
        // Only the time scripts run counts against the frame's budget.
        if (!frameBudget_) budgetLeft_ = budgetOf(timeoutSeconds_);
        deadline_ = std::chrono::steady_clock::now() + budgetLeft_;
    }
    // Whatever ends the script, the VM is left idle so that later scripts run and the
    // heap is collected again.
    struct Idle {
        Vm& vm;
        bool outer;
        // As idle is declared before the try, this runs after the handlers: converting an uncaught
        // exception to text may call script methods while the VM still counts as running. The rest
        // of the time is stored with zero as its floor, so an overrun of 2 seconds leaves 0 and
        // not minus 2.
        ~Idle() {
            if (!outer) return;
            vm.running_ = false;
            auto left = vm.deadline_ - std::chrono::steady_clock::now();
            vm.budgetLeft_ = std::max(std::chrono::steady_clock::duration::zero(),
                                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(left));
        }
    } idle{*this, outer};
    try {
        body();
    } catch (const ScriptThrow& t) {
        // An uncaught exception ends this script only.
        if (outer) trace("Warning: Uncaught exception, " + toString(t.value));
    } catch (const ScriptAbort& a) {
        if (!outer) throw;  // unwinds to the outermost script
        stop(a.why);
    } catch (const std::bad_alloc&) {
        if (!outer) throw;
        stop("the scripts ran out of memory");
    } catch (const std::length_error&) {
        if (!outer) throw;
        stop("the scripts ran out of memory");
    }
}

// The heap owns the object; the returned pointer is good until a collection finds the object
// unreachable. Allocating never collects by itself, so a new object held only in a C++ local
// survives further allocations.
Object* Vm::allocate(Kind kind, Object* proto) {
    // Collection runs between frames only (native code holds objects in C++ locals).
    if (heap_.size() >= kMaxScriptObjects) throw ScriptAbort{"too many script objects"};
    heap_.push_back(std::make_unique<Object>(kind, proto, names_));
    return heap_.back().get();
}

Object* Vm::newObject(Object* proto) { return allocate(Kind::kPlain, proto ? proto : objectProto); }

Object* Vm::newArray(Args elements) {
    Object* a = allocate(Kind::kArray, arrayProto);
    a->elements = std::move(elements);
    return a;
}

// With a prototype given, the function and the prototype refer to each other through "prototype"
// and "constructor". Without one the function has no prototype property of its own, as for the
// methods made by defineFn.
Object* Vm::newFunction(Native fn, Object* prototype) {
    Object* f = allocate(Kind::kFunction, functionProto);
    f->native = fn;
    if (prototype) {
        define(f, "prototype", Value::object(prototype));
        define(prototype, "constructor", Value::object(f));
    }
    return f;
}

// ---------------------------------------------------------------- conversions

double Vm::toNumber(const Value& v) {
    switch (v.type()) {
    case Type::kUndefined:
    case Type::kNull:
        // Undefined and null count as 0 up to version 6, so undefined + 1 gives 1 there and NaN
        // from version 7 on.
        return version_ >= 7 ? NAN : 0;
    case Type::kBool:
        return v.asBool() ? 1 : 0;
    case Type::kNumber:
        return v.asNumber();
    case Type::kString:
        return version_ <= 4 ? parseNumberSwf4(v.str()) : parseNumber(v.str(), version_);
    case Type::kObject: {
        // toPrimitive can hand back an object when no method gave a primitive; that is NaN.
        // Otherwise p is a primitive, so the call below recurses only one level. An object with
        // neither method arrives here as undefined and follows the version rule for it.
        Value p = toPrimitive(v);
        if (p.isObject()) return NAN;
        return toNumber(p);
    }
    }
    return NAN;
}

std::string Vm::toString(const Value& v) {
    switch (v.type()) {
    case Type::kUndefined:
        return version_ >= 7 ? "undefined" : "";
    case Type::kNull:
        return "null";
    case Type::kBool:
        if (version_ <= 4) return v.asBool() ? "1" : "0";  // SWF 4 has no booleans, only 1 and 0
        return v.asBool() ? "true" : "false";
    case Type::kNumber:
        return formatNumber(v.asNumber());
    case Type::kString:
        return v.str();
    case Type::kObject: {
        // Only a toString method that gives a string names the object; anything else (no
        // method, a value that is no string) gives its type.
        Value f = getOf(v.asObject(), "toString", v);
        if (f.isObject() && f.asObject()->isFunction()) {
            Args none;
            Value r = call(f, v, none);
            if (r.isString()) return r.str();
        }
        return v.asObject()->isFunction() ? "[type Function]" : "[type Object]";
    }
    }
    return "";
}

bool Vm::toBoolean(const Value& v) {
    switch (v.type()) {
    case Type::kUndefined:
    case Type::kNull:
        return false;
    case Type::kBool:
        return v.asBool();
    case Type::kNumber:
        return v.asNumber() != 0 && !std::isnan(v.asNumber());
    case Type::kString:
        // From version 7 only the empty string is false. Earlier versions go by the number in the
        // text, so "0" is true in version 7 and false in version 6.
        if (version_ >= 7) return !v.str().empty();
        {
            double d = toNumber(v);
            return d != 0 && !std::isnan(d);
        }
    case Type::kObject:
        return true;
    }
    return false;
}

// Asks valueOf and then toString, or the reverse with hintString, and takes the first result that
// is not an object. If both give objects, v itself comes back, so callers still have to test the
// result, as toNumber does.
Value Vm::toPrimitive(const Value& v, bool hintString) {
    if (!v.isObject()) return v;
    Object* o = v.asObject();
    const char* order[2] = {"valueOf", "toString"};
    if (hintString) std::swap(order[0], order[1]);
    bool callable = false;
    for (const char* name : order) {
        Value f = getOf(o, name, v);
        if (!f.isObject() || !f.asObject()->isFunction()) continue;
        callable = true;
        Args none;
        Value r = call(f, v, none);
        if (!r.isObject()) return r;
        // A clip that is its own value stays an object (NaN as a number).
        if (r.asObject() == o && o->kind == Kind::kClip && !hintString) return v;
    }
    // An object with neither method converts as undefined when a number is wanted.
    return callable || hintString ? v : Value();
}

// Primitives get a new wrapper on each call, so two conversions of one string are different
// objects and a property set on a wrapper does not reach the string. Undefined and null give a
// null pointer, which callers must test for.
Object* Vm::toObject(const Value& v) {
    switch (v.type()) {
    case Type::kObject:
        return v.asObject();
    case Type::kString: {
        Object* o = allocate(Kind::kString, stringProto);
        o->primitive = v;
        return o;
    }
    case Type::kNumber: {
        Object* o = allocate(Kind::kNumber, numberProto);
        o->primitive = v;
        return o;
    }
    case Type::kBool: {
        Object* o = allocate(Kind::kBoolean, booleanProto);
        o->primitive = v;
        return o;
    }
    default:
        return nullptr;
    }
}

std::string Vm::typeOf(const Value& v) {
    switch (v.type()) {
    case Type::kUndefined:
        return "undefined";
    case Type::kNull:
        return "null";
    case Type::kBool:
        return "boolean";
    case Type::kNumber:
        return "number";
    case Type::kString:
        return "string";
    case Type::kObject:
        if (v.asObject()->isFunction()) return "function";
        // Buttons share the object kind of clips, so the kind alone cannot tell the two apart.
        if (v.asObject()->kind == Kind::kClip) return isButton(v.asObject()) ? "object" : "movieclip";
        return "object";
    }
    return "undefined";
}

std::string Vm::key(const std::string& name) const { return caseless() ? foldCase(name) : name; }

// Spares a copy when names are case-sensitive. The result refers either to name or to scratch, so
// both must outlive its use.
const std::string& Vm::keyOf(const std::string& name, std::string& scratch) const {
    if (!caseless()) return name;
    scratch = foldCase(name);
    return scratch;
}

bool Vm::isName(const std::string& name, const char* literal) const {
    return caseless() ? equalsFolded(name, literal) : name == literal;
}

// Tests the version flags of a property. One marked kOnlySwf7 is hidden in version 6 and seen in 7
// and 8, while kHiddenSwf6 hides in version 6 alone. A slot that is not live, kept only for its
// watcher, is never visible.
bool Vm::visible(const Property& p) const {
    if (!p.live) return false;
    uint32_t f = p.flags;
    if ((f & kOnlySwf6) && version_ < 6) return false;
    if ((f & kHiddenSwf6) && version_ == 6) return false;
    if ((f & kOnlySwf7) && version_ < 7) return false;
    if ((f & kOnlySwf8) && version_ < 8) return false;
    if ((f & kOnlySwf9) && version_ < 9) return false;
    return true;
}

// ---------------------------------------------------------------- properties

namespace {

// Array index of a property name, or -1.
int64_t arrayIndex(const std::string& name) {
    // Ten digits hold the largest index and cannot overflow the 64-bit sum. "0" gives 0 and
    // "4294967294" is the last index; "4294967295", "07" and "-1" give -1 and are treated as
    // ordinary property names.
    if (name.empty() || name.size() > 10) return -1;
    int64_t v = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    if (name.size() > 1 && name[0] == '0') return -1;
    return v <= UINT32_MAX - 1 ? v : -1;
}

}  // namespace

Value Vm::get(const Value& object, const std::string& name) {
    if (object.isObject()) return getOf(object.asObject(), name, object);
    if (object.isNullish()) return Value();
    // Length counts characters from version 6 on and bytes before it: a two-byte UTF-8 letter such
    // as "é" has length 1 in version 6 and 2 in version 5.
    if (object.isString() && isName(name, "length"))
        return Value::number(static_cast<double>(version_ >= 6 ? utf8Length(object.str()) : object.str().size()));
    // Primitives are looked up in the prototype of their type without building a wrapper object.
    // The primitive itself is passed as self, so getters found there receive it as this.
    Object* proto = object.type() == Type::kString   ? stringProto
                    : object.type() == Type::kNumber ? numberProto
                                                     : booleanProto;
    return getOf(proto, name, object);
}

Value Vm::getOf(Object* o, const std::string& name, const Value& self) { return getKeyed(o, name, nullptr, self); }

// Only searches the name table and adds nothing to it. Null means that the name has no entry, so
// there is no stored property to look for; getKeyed and setKeyed rely on that. Entries are
// compared by address, as with protoKey_.
const StringData* Vm::findKey(const std::string& name) const { return names_.find(caseless() ? foldCase(name) : name); }

Value Vm::getNamed(const Value& object, const Value& name) {
    const StringData* s = name.stringData();
    if (!s) return get(object, toString(name));
    if (!object.isObject()) return get(object, s->text());
    return getKeyed(object.asObject(), s->text(), keyOf(s), object);
}

void Vm::setNamed(const Value& object, const Value& name, const Value& v) {
    const StringData* s = name.stringData();
    if (!s) return set(object, toString(name), v);
    if (object.isObject()) setKeyed(object.asObject(), s->text(), keyOf(s), v);
}

// `key` null: found here from the name, after the names that no property holds.
Value Vm::getKeyed(Object* o, const std::string& name, const StringData* key, const Value& self) {
    // Built-in clip properties, array elements and lengths answer before stored properties, so a
    // script cannot hide them by storing something under the same name.
    if (o->kind == Kind::kClip) {
        Value out;
        if (clipGet(*this, o, name, out)) return out;
    } else if (o->kind == Kind::kArray) {
        int64_t i = arrayIndex(name);
        // An index beyond the end gives undefined at once and the prototypes are not asked: in an
        // array of 3 elements, "3" ends here.
        if (i >= 0) return static_cast<size_t>(i) < o->elements.size() ? o->elements[i] : Value();
        if (isName(name, "length")) return Value::number(static_cast<double>(o->elements.size()));
    } else if (o->kind == Kind::kString && isName(name, "length")) {
        return get(o->primitive, name);
    } else if (o->kind == Kind::kSuper) {
        // The search starts at the prototype of the super object, but self stays as the caller
        // passed it, so a getter found there runs with the caller's this.
        o = o->proto;
        if (!o) return Value();
    }
    if (!key) key = findKey(name);
    if (key && key == protoKey_) return o->proto ? Value::object(o->proto) : Value();
    Object* at = o;
    // Scripts can assign __proto__ freely and so make a chain that loops; the hop count ends the
    // walk.
    for (int hops = 0; at && hops < kMaxProtoChain; ++hops) {
        Property* p = key ? at->find(key) : nullptr;
        if (p && visible(*p)) {
            if (p->getter) {
                Args none;
                return call(Value::object(p->getter), self, none, at);  // super from where it was found
            }
            return p->value;
        }
        // Child clips come after the object's own properties and before those of its prototypes,
        // so a variable hides a child of the same name. Only the object first asked is searched
        // for children, not clips further up its chain.
        if (at == o && o->kind == Kind::kClip) {
            Value child;
            if (clipChild(*this, o, name, child)) return child;
        }
        at = at->proto;
    }
    // __resolve handles names found nowhere.
    if (version_ >= 6 && key != resolveKey_) {
        Value r = getOf(o, "__resolve", self);
        if (r.isObject() && r.asObject()->isFunction()) {
            Args args{Value::string(name)};
            return call(r, self, args);
        }
    }
    return Value();
}

// A write to a primitive, undefined or null is dropped silently; setNamed treats them the same
// way.
void Vm::set(const Value& object, const std::string& name, const Value& v) {
    if (object.isObject()) setOf(object.asObject(), name, v);
}

void Vm::setOf(Object* o, const std::string& name, const Value& v) { setKeyed(o, name, nullptr, v); }

// Tries the targets in a fixed order: built-in clip properties, array elements and length,
// __proto__, the object's own property after its watcher, a setter inherited from a prototype, and
// last a new property on the object. Each step that takes the value returns, so the order decides
// who sees a write.
void Vm::setKeyed(Object* o, const std::string& name, const StringData* key, const Value& v) {
    if (o->kind == Kind::kClip && clipSet(*this, o, name, v)) return;
    if (o->kind == Kind::kArray) {
        int64_t i = arrayIndex(name);
        if (i >= 0) {
            // Both checks throw before the resize, so an aborted write leaves the array as it was.
            // Writing index 1000 of an empty array makes 1001 elements, the first 1000 of them
            // undefined.
            checkLength(static_cast<size_t>(i) + 1);
            if (static_cast<size_t>(i) >= o->elements.size()) {
                noteGrowth(static_cast<double>(i + 1 - o->elements.size()) * sizeof(Value));
                o->elements.resize(i + 1);
            }
            o->elements[i] = v;
            return;
        }
        if (isName(name, "length")) {
            // Negative, NaN and infinite lengths are ignored, and a fraction is cut off, so 2.7
            // keeps two elements. Shrinking reports a growth of zero.
            double n = toNumber(v);
            if (n >= 0 && std::isfinite(n)) {
                checkLength(n);
                noteGrowth(std::max(0.0, n - static_cast<double>(o->elements.size())) * sizeof(Value));
                o->elements.resize(static_cast<size_t>(n));
            }
            return;
        }
    }
    if (!key) key = findKey(name);
    if (key && key == protoKey_) {
        // Assigning anything but an object cuts the object off from its prototype chain.
        o->proto = v.isObject() ? v.asObject() : nullptr;
        return;
    }
    // A watcher or setter may delete the last property of this name: the key is held here.
    struct Hold {
        const StringData* k;
        ~Hold() {
            if (k) k->release();
        }
    } hold{key};
    if (key) key->retain();
    Value stored = v;
    Property* p = key ? o->find(key) : nullptr;
    if (p && p->watcher) {
        // The watcher gets the name, the old value (undefined for a slot that is not live), the
        // new value and its own data. What it returns is stored in place of the assigned value, so
        // a watcher that returns nothing makes the property undefined.
        Args args{Value::string(name), p->live ? p->value : Value(), v, p->watchData};
        Object* watcher = p->watcher;
        stored = call(Value::object(watcher), Value::object(o), args);
        p = o->find(key);  // the callback may have changed the object
    }
    if (p && p->live) {
        if (p->setter) {
            Args args{stored};
            call(Value::object(p->setter), Value::object(o), args, o);
            return;
        }
        // A property with a getter alone, or a read-only one, ignores the write without an error.
        // Its watcher has run by then.
        if (p->getter || (p->flags & kReadOnly)) return;
        p->value = stored;
        return;
    }
    // A setter inherited from a prototype applies to this object.
    int hops = 0;
    for (Object* at = o->proto; at && hops < kMaxProtoChain; at = at->proto, ++hops) {
        Property* q = key ? at->find(key) : nullptr;
        if (!q || !visible(*q)) continue;
        if (q->setter) {
            Args args{stored};
            call(Value::object(q->setter), Value::object(o), args, at);
            return;
        }
        // An inherited getter without a setter swallows the write. A plain inherited value only
        // ends the search, so that the object gets its own property, which then hides the
        // inherited one.
        if (q->getter) return;
        break;
    }
    // A slot found here is not live: its property was deleted but its watcher kept it. The write
    // revives it with cleared flags, so restrictions of the deleted property do not return.
    if (p) {
        p->live = true;
        p->value = stored;
        p->flags = 0;
        return;
    }
    // The property keeps the name as the script wrote it besides the key, so that enumerate can
    // list the original spelling where keys ignore case.
    if (key) o->add(key, name, stored);
    else o->add(caseless() ? foldCase(name) : name, name, stored);
}

bool Vm::hasOwn(Object* o, const std::string& name) { return hasOwnKeyed(o, name, findKey(name)); }

bool Vm::hasOwnKeyed(Object* o, const std::string& name, const StringData* key) {
    if (o->kind == Kind::kArray) {
        int64_t i = arrayIndex(name);
        if (i >= 0) return static_cast<size_t>(i) < o->elements.size();
    }
    Property* p = key ? o->find(key) : nullptr;
    return p && p->live;
}

bool Vm::hasProperty(Object* o, const std::string& name) { return hasPropertyKeyed(o, name, findKey(name)); }

// Asks the same special cases as a read, but over the whole chain and without calling getters of
// stored properties. What clipGet and clipChild deliver is dropped; only the fact that they found
// something counts.
bool Vm::hasPropertyKeyed(Object* o, const std::string& name, const StringData* key) {
    int hops = 0;
    for (Object* at = o; at && hops < kMaxProtoChain; at = at->proto, ++hops) {
        if (hasOwnKeyed(at, name, key)) return true;
        if (at->kind == Kind::kString && isName(name, "length")) return true;  // with ("text") { length }
        if (at->kind == Kind::kClip) {
            Value out;
            if (clipGet(*this, at, name, out) || clipChild(*this, at, name, out)) return true;
        }
    }
    return false;
}

bool Vm::deleteProperty(Object* o, const std::string& name) {
    if (o->kind == Kind::kArray) {
        int64_t i = arrayIndex(name);
        if (i >= 0) {
            if (static_cast<size_t>(i) >= o->elements.size()) return false;
            // Deleting an element leaves a gap and keeps the length: removing "1" from [1, 2, 3]
            // gives [1, undefined, 3]. An index past the end returns false.
            o->elements[i] = Value();
            return true;
        }
    }
    std::string scratch;
    const std::string& k = keyOf(name, scratch);
    Property* p = o->find(k);
    if (!p || !p->live || (p->flags & kDontDelete)) return false;
    if (p->watcher) {
        // The watchpoint outlives the property.
        p->live = false;
        p->value = Value();
        p->getter = p->setter = nullptr;
        return true;
    }
    return o->remove(k);
}

// Writes straight to the object's own property: no watcher or setter runs and kReadOnly does not
// block it. An existing property takes over both the new value and the new flags.
void Vm::define(Object* o, const std::string& name, const Value& v, uint32_t flags) {
    std::string scratch;
    const std::string& k = keyOf(name, scratch);
    if (Property* p = o->find(k)) {
        p->value = v;
        p->flags = flags;
        p->live = true;
        return;
    }
    o->add(k, name, v, flags);
}

void Vm::defineFn(Object* o, const std::string& name, Native fn, uint32_t flags) {
    define(o, name, Value::object(newFunction(fn)), flags);
}

std::vector<std::string> Vm::enumerate(Object* o) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    // A listing longer than an operand stack holds could never be walked: it ends there
    // (for-in then stops the script), so that a huge array costs no more than that.
    auto full = [&] { return names.size() > kMaxScriptStack; };
    // Names are compared by key but listed as written. Since the object comes before its
    // prototypes, a name that occurs on both is listed once, at its first place. The charge lets a
    // long listing run into the time limit.
    auto add = [&](const std::string& name) {
        charge(1);
        if (seen.insert(key(name)).second) names.push_back(name);
    };
    int hops = 0;
    for (Object* at = o; at && hops < kMaxProtoChain && !full(); at = at->proto, ++hops) {
        if (at->kind == Kind::kArray)
            for (size_t i = 0; i < at->elements.size() && !full(); ++i) add(std::to_string(i));
        // Newest first, as the reference player lists them.
        for (auto it = at->properties().rbegin(); it != at->properties().rend() && !full(); ++it) {
            const Property& p = *it;
            if (!p.live) continue;
            if (p.flags & kDontEnum) {
                seen.insert(key(p.name));  // shadows inherited names
                continue;
            }
            add(p.name);
        }
        if (at->kind == Kind::kClip) {
            if (auto t = clipOf(Value::object(at)))
                for (auto& [depth, inst] : t->displayList)
                    if (inst.sprite && !inst.name.empty()) add(inst.name);
        }
    }
    return names;
}

// ---------------------------------------------------------------- calls

bool Vm::instanceOf(const Value& v, Object* ctor) {
    if (!v.isObject() || !ctor) return false;
    Value protoValue = getOf(ctor, "prototype", Value::object(ctor));
    if (!protoValue.isObject()) return false;
    Object* target = protoValue.asObject();
    // Interfaces, and interfaces of interfaces, each visited once however the chains and
    // interface lists loop.
    std::unordered_set<Object*> visited, chain;
    std::vector<Object*> pending;
    int hops = 0;
    // The walk starts at the prototype, not at the value itself, so an object is no instance by
    // being the constructor's prototype.
    for (Object* at = v.asObject()->proto; at && hops < kMaxProtoChain; at = at->proto, ++hops) {
        if (at == target) return true;
        if (!chain.insert(at).second) break;  // the chain loops: nothing new comes
        // Interface lists sit on prototype objects and hold constructors, which is why an entry is
        // compared with ctor and its own prototype is read for further interfaces. The visited set
        // lasts for the whole walk, so an interface met again higher up costs nothing.
        pending.assign(at->interfaces.begin(), at->interfaces.end());
        while (!pending.empty() && visited.size() < kMaxInterfaceVisits) {
            Object* i = pending.back();
            pending.pop_back();
            if (!visited.insert(i).second) continue;
            if (i == ctor) return true;
            charge(1);
            Value ip = getOf(i, "prototype", Value::object(i));
            if (ip.isObject())
                pending.insert(pending.end(), ip.asObject()->interfaces.begin(), ip.asObject()->interfaces.end());
        }
    }
    return false;
}

Value Vm::call(const Value& fn, const Value& self, Args& args, Object* home) {
    return invoke(fn, self, args, home, false);
}

Value Vm::invoke(const Value& fn, const Value& self, Args& args, Object* home, bool fromScript, bool baseThis) {
    // Calling something that is no function is no error: it gives undefined and the script goes
    // on.
    if (!fn.isObject() || !fn.asObject()->isFunction()) return Value();
    Object* f = fn.asObject();
    if (f->native) {
        Nest nest(*this);
        Pin pin(*this, true);
        struct Restore {
            bool& flag;
            bool was;
            ~Restore() { flag = was; }
        } restore{constructing_, constructing_};
        // A native called as a plain function must not believe it was called with new, even if a
        // constructor is running around it; nsCtor, for one, asks constructing(). The destructor
        // above restores the old state also when the native throws.
        constructing_ = false;
        return f->native(*this, self, args);
    }
    return callScript(f, self, args, home, fromScript, baseThis);
}

Value Vm::callMethod(const Value& object, const std::string& name, Args& args) {
    Value f = get(object, name);
    return call(f, object, args);
}

Value Vm::construct(const Value& ctor, Args& args) { return construct(ctor, args, false); }

Value Vm::construct(const Value& ctor, Args& args, bool fromScript) {
    if (!ctor.isObject() || !ctor.asObject()->isFunction()) return Value();
    // The new object is linked to the constructor's prototype before the constructor runs, so the
    // constructor can already call its class's methods. A prototype that is no object is replaced
    // by objectProto.
    Value protoValue = getOf(ctor.asObject(), "prototype", ctor);
    Object* o = newObject(protoValue.isObject() ? protoValue.asObject() : objectProto);
    if (version_ >= 6) define(o, "__constructor__", ctor);
    else define(o, "constructor", ctor);
    Value self = Value::object(o);
    if (ctor.asObject()->native) {
        Nest nest(*this);
        Pin pin(*this, true);
        struct Restore {
            bool& flag;
            ~Restore() { flag = false; }
        } restore{constructing_};
        constructing_ = true;
        Value r = ctor.asObject()->native(*this, self, args);
        // A native constructor may return another object, which then replaces the one made here.
        // For a scripted constructor the return value is ignored below.
        return r.isObject() ? r : self;
    }
    callScript(ctor.asObject(), self, args, protoValue.isObject() ? protoValue.asObject() : nullptr, fromScript);
    return self;
}

// ---------------------------------------------------------------- clips

Object* Vm::clipObject(const std::shared_ptr<Timeline>& t) { return t ? t->script : nullptr; }

std::shared_ptr<Timeline> Vm::clipOf(const Value& v) {
    if (!v.isObject() || v.asObject()->kind != Kind::kClip) return nullptr;
    return liveClip(v.asObject());
}

std::shared_ptr<Timeline> Vm::liveClip(Object* clip) {
    auto t = clip->clip.lock();
    // Removed and its unload handlers done: look its path up again.
    if (!t || !t->gone) return t;
    auto parent = t->parent.lock();
    if (!parent) return nullptr;
    std::string path = dotPath(t);
    // Cuts off the leading "_level0", whose sizeof is 8 with the terminator, so 7 characters go.
    // "_level0.a.b" becomes ".a.b", and resolvePath skips the empty segment before the first dot.
    return resolvePath(stage_.rootTimeline(), path.substr(std::min(path.size(), sizeof("_level0") - 1)));
}

// Collects names from the clip upwards and joins them in reverse. The root has no parent and its
// own name is not used: clip b inside a gives "_level0.a.b", and the root alone "_level0".
std::string Vm::dotPath(const std::shared_ptr<Timeline>& t) {
    if (!t) return "";
    std::vector<std::string> parts;
    std::shared_ptr<Timeline> at = t;
    while (at) {
        auto parent = at->parent.lock();
        if (!parent) break;
        parts.push_back(at->name);
        at = parent;
    }
    std::string out = "_level0";
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += "." + *it;
    return out;
}

// The same walk in slash form: clip b inside a gives "/a/b", and the root "/".
std::string Vm::slashPath(const std::shared_ptr<Timeline>& t) {
    if (!t) return "";
    std::string out;
    std::shared_ptr<Timeline> at = t;
    while (at) {
        auto parent = at->parent.lock();
        if (!parent) break;
        out = "/" + at->name + out;
        at = parent;
    }
    return out.empty() ? "/" : out;
}

// Follows a path of dots, slashes or both, one segment at a time, from the given clip or from the
// root after a leading slash. An empty path gives the start clip; a segment that names nothing
// gives null. Empty segments are skipped, so "a//b" equals "a/b".
std::shared_ptr<Timeline> Vm::resolvePath(const std::shared_ptr<Timeline>& from, const std::string& path) {
    std::shared_ptr<Timeline> at = from;
    size_t pos = 0;
    if (path.empty()) return from;
    if (path[0] == '/') {
        at = stage_.rootTimeline();
        pos = 1;
    }
    int segments = 0;
    while (at && pos < path.size()) {
        if (++segments > kMaxPathSegments) return nullptr;
        size_t next = path.find_first_of("/.", pos);
        // ".." is a parent step in slash form.
        if (path.compare(pos, 2, "..") == 0) next = pos + 2;
        std::string part = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        pos = next == std::string::npos ? path.size() : next + 1;
        if (part.empty() || part == ".") continue;
        std::string k = foldCase(part);
        if (part == ".." || k == "_parent") {
            // The root has no parent, so a step above it gives null, which ends the loop and the
            // search.
            at = at->parent.lock();
            continue;
        }
        if (k == "_root" || k == "_level0") {
            at = stage_.rootTimeline();
            continue;
        }
        if (k == "this") continue;
        std::shared_ptr<Timeline> found;
        Value child;
        Object* obj = at->script;
        if (obj && clipChild(*this, obj, part, child, true)) {  // path segments ignore case
            found = child.isObject() && child.asObject()->kind == Kind::kClip ? child.asObject()->clip.lock() : nullptr;
        } else if (obj) {
            // A variable that holds a clip also works as a path segment.
            Property* p = obj->find(key(part));
            if (p && p->live && p->value.isObject() && p->value.asObject()->kind == Kind::kClip)
                found = p->value.asObject()->clip.lock();
        }
        // The clips themselves, not looked up again (see liveClip); one that has left the
        // stage ends the path.
        if (found && found->gone) found = nullptr;
        at = found;
    }
    return at;
}

// ---------------------------------------------------------------- entry points

void Vm::runTimelineScript(const std::shared_ptr<const Program>& p, const std::shared_ptr<Timeline>& clip) {
    // A clip without a script object has no place for variables, so nothing runs: bindClip must
    // have been called before.
    if (!p || !clip || !clip->script) return;
    runGuarded([&] {
        Context c;
        c.program = p;
        c.pool = lastPool_;
        c.original = c.target = clip;
        // The clip's object serves as scope, this and locals at once, so the variables of a
        // timeline script become properties of the clip and remain after the script. The registers
        // are shared by timeline scripts in the same way.
        c.scope.push_back(clip->script);
        c.self = Value::object(clip->script);
        c.registers = &globalRegisters_;
        c.locals = clip->script;
        // Timeline scripts share one operand stack: what one leaves, the next finds.
        c.stack = std::move(timelineStack_);
        struct Keep {
            Context& c;
            std::vector<Value>& stack;
            // Runs on exceptions too, so the shared stack comes back even if the script ends in a
            // throw.
            ~Keep() { stack = std::move(c.stack); }
        } keep{c, timelineStack_};
        execute(c, 0, static_cast<uint32_t>(p->ops.size()));
    });
}

void Vm::callClipMethod(const std::shared_ptr<Timeline>& clip, const char* name) {
    if (!clip || !clip->script) return;
    runGuarded([&] {
        Value self = Value::object(clip->script);
        // The lookup happens inside the guard because a getter or __resolve may run script code. A
        // clip without such a method is normal and is passed over.
        Value f = getOf(clip->script, name, self);
        if (!f.isObject() || !f.asObject()->isFunction()) return;
        Args none;
        invoke(f, self, none, nullptr, true);
    });
}

// Returns 0 and stores nothing once the limit is reached. The first run is due one period after
// the present clock, so with a period of 0 it is due at the next runIntervals.
int Vm::addInterval(Interval i) {
    if (intervals_.size() >= kMaxIntervals) return 0;
    i.dueMs = clockMs_ + i.periodMs;
    int id = nextInterval_++;
    intervals_.emplace(id, std::move(i));
    return id;
}

void Vm::runIntervals() {
    // Each interval due by now runs once per tick; a long backlog is not replayed.
    std::vector<int> due;
    // Ids are gathered first because callbacks may add and remove intervals, which would upset a
    // loop over the map. Intervals added during the run wait for the next call, and removed ones
    // are skipped by the lookup below.
    for (auto& [id, i] : intervals_)
        if (i.dueMs <= clockMs_) due.push_back(id);
    for (int id : due) {
        auto it = intervals_.find(id);
        if (it == intervals_.end()) continue;
        // The callback may clear its own interval, so it works on a copy.
        Interval copy = it->second;
        // A one-time interval is erased before it runs. A repeating one moves on by its period, or
        // to just after the clock if it is late: due at 100 with period 50, it moves to 150 when
        // the clock is 120, but to 320.001 when the clock is 320, and the missed runs are dropped.
        if (copy.once) intervals_.erase(it);
        else it->second.dueMs = std::max(it->second.dueMs + it->second.periodMs, clockMs_ + 0.001);
        runGuarded([&] {
            if (copy.method.empty()) {
                invoke(copy.fn, Value(), copy.args, nullptr, true);
            } else {
                // The method is looked up by name on each run, so one the script has replaced
                // since takes effect.
                Value f = get(copy.fn, copy.method);
                invoke(f, copy.fn, copy.args, nullptr, true);
            }
        });
    }
}

// Makes an object a root for collectGarbage. Adding it twice has no further effect, as it is
// listed once.
void Vm::hold(Object* o) {
    if (std::find(held_.begin(), held_.end(), o) == held_.end()) held_.push_back(o);
}

// Linkage names ignore case here whatever the version, so bindClip and constructClip must fold
// them too. A null constructor removes the entry.
void Vm::registerClass(const std::string& linkage, Object* ctor) {
    if (ctor) classes_[foldCase(linkage)] = ctor;
    else classes_.erase(foldCase(linkage));
}

// Creates the clip's script object once; later calls return the same one. The prototype of a
// registered class wins over buttonProto, and that over clipProto. No constructor runs here: that
// is left to constructClip.
Object* Vm::bindClip(const std::shared_ptr<Timeline>& clip, const std::string& linkage) {
    if (clip->script) return clip->script;
    Object* proto = clip->button && buttonProto ? buttonProto : clipProto;
    auto it = linkage.empty() ? classes_.end() : classes_.find(foldCase(linkage));
    if (it != classes_.end()) {
        Value p = getOf(it->second, "prototype", Value::object(it->second));
        if (p.isObject()) proto = p.asObject();
    }
    Object* o;
    try {
        o = allocate(Kind::kClip, proto);
    } catch (const ScriptAbort& a) {
        stop(a.why);
        // The clip needs an object even when the heap is full, as callers get the pointer without
        // a null case. So scripts are stopped and this one object goes in past the limit.
        heap_.push_back(std::make_unique<Object>(Kind::kClip, proto, names_));
        o = heap_.back().get();
    }
    o->clip = clip;
    clip->script = o;
    return o;
}

// Runs the registered constructor on the object bindClip made, instead of creating a new one as
// construct does. It does nothing without a registered class or before bindClip.
void Vm::constructClip(const std::shared_ptr<Timeline>& clip, const std::string& linkage) {
    auto it = linkage.empty() ? classes_.end() : classes_.find(foldCase(linkage));
    if (it == classes_.end() || !clip->script) return;
    Object* ctor = it->second;
    runGuarded([&] {
        Value self = Value::object(clip->script);
        if (version_ >= 6) define(clip->script, "__constructor__", Value::object(ctor));
        Value p = getOf(ctor, "prototype", Value::object(ctor));
        Args none;
        if (ctor->native) call(Value::object(ctor), self, none);
        else callScript(ctor, self, none, p.isObject() ? p.asObject() : nullptr, true);
    });
}

// ---------------------------------------------------------------- heap

namespace {

// An object may be queued several times before it is taken out, since the mark is set only then;
// the loop in collectGarbage skips the repeats.
void markValue(std::vector<Object*>& work, const Value& v) {
    if (v.isObject() && !v.asObject()->marked) work.push_back(v.asObject());
}

void markObject(std::vector<Object*>& work, Object* o) {
    if (o && !o->marked) work.push_back(o);
}

}  // namespace

void Vm::collect() {
    if (!running_) collectGarbage();
}

// Called inside a running script. Objects held only in C++ locals are not among the roots of
// collectGarbage, so a collection has to wait until pinned_ is zero.
void Vm::safePoint() {
    checkStop();
    if (pinned_ == 0 && wantsCollect()) collectGarbage();
}

// Marks everything reachable from the roots, then frees the rest. A work list is used instead of
// recursion, so a long linked structure made by a script cannot exhaust the native stack. Any new
// place that keeps object pointers between collections has to be marked here, or its objects are
// freed under it.
void Vm::collectGarbage() {
    std::vector<Object*> work;
    markObject(work, global);
    markObject(work, objectProto);
    markObject(work, functionProto);
    for (auto& [name, ctor] : classes_) markObject(work, ctor);
    for (auto& [id, i] : intervals_) {
        markValue(work, i.fn);
        for (const Value& v : i.args) markValue(work, v);
    }
    for (Object* o : held_) markObject(work, o);
    for (const Value& v : globalRegisters_) markValue(work, v);
    for (const Value& v : timelineStack_) markValue(work, v);
    markObject(work, runningFunction_);
    // The running scripts: what their stacks, registers and scopes refer to may be stored nowhere
    // else yet.
    for (const Context* c : frames_) {
        for (Object* o : c->scope) markObject(work, o);
        markValue(work, c->self);
        markObject(work, c->locals);
        markObject(work, c->home);
        markObject(work, c->callee);
        markValue(work, c->result);
        for (const Value& v : c->stack) markValue(work, v);
        if (c->registers)
            for (const Value& v : *c->registers) markValue(work, v);
        if (c->original) markObject(work, c->original->script);
        if (c->target) markObject(work, c->target->script);
    }
    // The stage keeps the objects of placed clips, text fields and videos alive, so variables on a
    // clip survive although no script refers to it.
    stage_.forEachClip([&](Timeline& t) {
        markObject(work, t.script);
        for (auto& [depth, inst] : t.displayList)
            if (inst.textField) markObject(work, inst.textField->script);
            else if (inst.video) markObject(work, inst.video->script);
    });
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        if (o->marked) continue;
        o->marked = true;
        markObject(work, o->proto);
        markObject(work, o->superThis);
        markObject(work, o->superCtor);
        markValue(work, o->primitive);
        for (const Value& v : o->elements) markValue(work, v);
        for (Object* i : o->interfaces) markObject(work, i);
        for (const Property& p : o->properties()) {
            markValue(work, p.value);
            markObject(work, p.getter);
            markObject(work, p.setter);
            markObject(work, p.watcher);
            markValue(work, p.watchData);
        }
        // A function keeps the scope objects it was created in, so its outer variables live as
        // long as the function does.
        if (o->script)
            for (Object* s : o->script->scope) markObject(work, s);
    }
    // Survivors move to the front of the vector in order. Only the owning pointers move, so the
    // addresses of the objects stay valid. Marks are cleared on the way, ready for the next
    // collection.
    size_t kept = 0;
    for (auto& o : heap_) {
        if (o->marked) {
            o->marked = false;
            heap_[kept++] = std::move(o);
        } else if (o->kind == Kind::kClip) {
            // The timeline can outlive its script object, so its pointer is cleared before the
            // object is freed; bindClip can then make a new one. The comparison spares a timeline
            // that already has another object.
            if (auto t = o->clip.lock())
                if (t->script == o.get()) t->script = nullptr;
        } else if (o->kind == Kind::kTextField) {
            if (auto f = o->field.lock())
                if (f->script == o.get()) f->script = nullptr;
        }
    }
    heap_.resize(kept);
    liveAtLastCollect_ = kept;
    liveBytes_ = heapBytes();
    growthBytes_ = 0;
    // What is measured here is reachable, so collecting again would not help. Inside a script the
    // abort must unwind it; outside there is nobody to catch it, so scripts are stopped directly.
    if (liveBytes_ > kMaxScriptHeapBytes) {
        if (running_) throw ScriptAbort{"the scripts' memory budget is spent"};
        stop("the scripts' memory budget is spent");
    }
}

size_t Vm::heapBytes() const {
    // A long string shared by many values is counted once.
    std::unordered_set<const std::string*> longStrings;
    size_t bytes = 0;
    auto value = [&](const Value& v) {
        if (!v.isString()) return;
        const std::string& s = v.str();
        // Short strings are counted for each value, which keeps the set small. Two values sharing
        // a 10000-byte string add 10000, while ten values sharing one of 100 bytes add 1000.
        if (s.size() < 4096 || longStrings.insert(&s).second) bytes += s.size();
    };
    for (const auto& o : heap_) {
        bytes +=
            sizeof(Object) + o->properties().capacity() * sizeof(Property) + o->elements.capacity() * sizeof(Value);
        value(o->primitive);
        for (const Value& v : o->elements) value(v);
        for (const Property& p : o->properties()) {
            bytes += p.name.capacity();
            value(p.value);
        }
    }
    return bytes;
}

}  // namespace swf::avm1
