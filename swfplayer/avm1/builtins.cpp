// The core built-in classes and global functions: Object, Function, Array, String, Number,
// Boolean, Math, Error, intervals and the conversion functions.
#include "swfplayer/avm1/vm.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace swf::avm1 {

namespace {

// Natives read optional arguments through this, so a missing one looks the same as an undefined
// one. Code that must tell them apart tests a.size() or a.empty() itself.
Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

// Null when the receiver is a primitive; callers test for it before touching the property table.
Object* thisObject(const Value& s) { return s.isObject() ? s.asObject() : nullptr; }

// ---------------------------------------------------------------- Object

Value objectCtor(Vm& vm, const Value& self, Args& a) {
    // An object argument comes back unchanged, even under new, so new Object(o) is o itself and
    // not a copy.
    if (!a.empty() && a[0].isObject()) return a[0];
    // Primitives are boxed by toObject. Null and undefined fall through and are treated like a
    // call without arguments.
    if (!a.empty() && !a[0].isNullish()) return Value::object(vm.toObject(a[0]));
    // Under new, self is already the fresh object, so making another would throw away the one the
    // caller is setting up.
    if (vm.constructing()) return self;
    return Value::object(vm.newObject());
}

Value objectToString(Vm&, const Value& self, Args&) {
    if (self.isObject() && self.asObject()->isFunction()) return Value::string("[type Function]");
    return Value::string("[object Object]");
}

Value objectValueOf(Vm&, const Value& self, Args&) { return self; }

// The tests run left to right, so the name is converted, which may run script, only when there is
// a receiver and an argument.
Value objectHasOwnProperty(Vm& vm, const Value& self, Args& a) {
    Object* o = thisObject(self);
    return Value::boolean(o && !a.empty() && vm.hasOwn(o, vm.toString(a[0])));
}

Value objectIsPropertyEnumerable(Vm& vm, const Value& self, Args& a) {
    Object* o = thisObject(self);
    if (!o || a.empty()) return Value::boolean(false);
    std::string name = vm.toString(a[0]);
    // An array's elements sit in their own vector and not in the property table. A name can
    // therefore be owned without a Property, and with no flags to read it counts as enumerable.
    if (o->kind == Kind::kArray && vm.hasOwn(o, name) && !o->find(vm.key(name))) return Value::boolean(true);
    Property* p = o->find(vm.key(name));
    // An entry that is not live merely holds a watcher for a name that has no value yet (see
    // objectWatch), so it does not count as a property.
    return Value::boolean(p && p->live && !(p->flags & kDontEnum));
}

Value objectIsPrototypeOf(Vm&, const Value& self, Args& a) {
    Object* o = thisObject(self);
    if (!o || a.empty() || !a[0].isObject()) return Value::boolean(false);
    int hops = 0;
    // The walk starts at the argument's prototype, so an object is not reported as its own
    // prototype. The hop limit ends it when the chain loops back on itself.
    for (Object* at = a[0].asObject()->proto; at && hops < kMaxProtoChain; at = at->proto, ++hops)
        if (at == o) return Value::boolean(true);
    return Value::boolean(false);
}

// Turns a name into an accessor property. It returns false, with the property table untouched,
// unless the name is non-empty, the getter is a function and the setter is a function or null.
Value objectAddProperty(Vm& vm, const Value& self, Args& a) {
    Object* o = thisObject(self);
    if (!o || a.size() < 2) return Value::boolean(false);
    std::string name = vm.toString(a[0]);
    Value getter = a[1], setter = arg(a, 2);
    if (name.empty() || !getter.isObject() || !getter.asObject()->isFunction()) return Value::boolean(false);
    // The setter has to be given explicitly: addProperty("x", f, null) makes a property without a
    // setter, while addProperty("x", f) fails because a missing argument is undefined and not
    // null.
    bool setterOk = setter.isObject() ? setter.asObject()->isFunction() : setter.type() == Type::kNull;
    if (!setterOk) return Value::boolean(false);
    std::string k = vm.key(name);
    Property* p = o->find(k);
    // An existing entry is reused, so its flags and any watcher on it survive the change to an
    // accessor.
    if (!p) p = &o->add(k, name, Value());
    // The entry may be a placeholder left by objectWatch; from here on it is a real property.
    p->live = true;
    // The getter supplies the value now, so the stored one is dropped and no longer holds on to
    // what it referred to.
    p->value = Value();
    p->getter = getter.asObject();
    p->setter = setter.isObject() ? setter.asObject() : nullptr;
    return Value::boolean(true);
}

// Attaches a function and one extra value to a property name. A second call for the same name
// replaces both, so a property has at most one watcher.
Value objectWatch(Vm& vm, const Value& self, Args& a) {
    Object* o = thisObject(self);
    if (!o || a.size() < 2 || !a[1].isObject() || !a[1].asObject()->isFunction()) return Value::boolean(false);
    std::string name = vm.toString(a[0]);
    std::string k = vm.key(name);
    Property* p = o->find(k);
    // Accessor properties cannot be watched. The test is made before anything is added, so a
    // refusal leaves the object as it was.
    if (p && (p->getter || p->setter)) return Value::boolean(false);
    if (!p) {
        p = &o->add(k, name, Value());
        // Watching a name that does not exist yet needs somewhere to keep the watcher. The
        // placeholder is marked not live so that it does not pass for a property holding
        // undefined.
        p->live = false;
    }
    p->watcher = a[1].asObject();
    p->watchData = arg(a, 2);
    return Value::boolean(true);
}

Value objectUnwatch(Vm& vm, const Value& self, Args& a) {
    Object* o = thisObject(self);
    if (!o || a.empty()) return Value::boolean(false);
    std::string k = vm.key(vm.toString(a[0]));
    Property* p = o->find(k);
    if (!p || !p->watcher) return Value::boolean(false);
    p->watcher = nullptr;
    // If the name never became a real property, the entry existed only for the watcher and goes
    // with it. A live property keeps its value and loses just the watcher.
    if (!p->live) o->remove(k);
    return Value::boolean(true);
}

Value objectRegisterClass(Vm& vm, const Value&, Args& a) {
    if (a.size() < 2) return Value::boolean(false);
    Value ctor = a[1];
    // A function registers, null unregisters; anything else changes nothing.
    bool function = ctor.isObject() && ctor.asObject()->isFunction();
    if (!function && ctor.type() != Type::kNull) return Value::boolean(false);
    // The null pointer stands for unregistering; by now the argument is known to be either a
    // function or null.
    vm.registerClass(vm.toString(a[0]), function ? ctor.asObject() : nullptr);
    return Value::boolean(true);
}

// Arguments are the object, the names, the bits to set and, optionally, the bits to clear. The
// names may be an array, a comma-separated string, or null or undefined for all properties. Names
// the object lacks are ignored, not created.
Value asSetPropFlags(Vm& vm, const Value&, Args& a) {
    if (a.size() < 3 || !a[0].isObject()) return Value();
    Object* o = a[0].asObject();
    uint32_t set = toUint32(vm.toNumber(a[2]));
    uint32_t clear = a.size() > 3 ? toUint32(vm.toNumber(a[3])) : 0;
    std::unordered_set<std::string> names;
    bool all = a[1].isNullish();
    if (a[1].isObject() && a[1].asObject()->kind == Kind::kArray) {
        // The loop runs over a copy of the elements, because toString may run script that changes
        // the array and would invalidate the iterators.
        for (const Value& v : Args(a[1].asObject()->elements)) names.insert(vm.key(vm.toString(v)));
    } else if (!all) {
        std::string list = vm.toString(a[1]);
        size_t pos = 0;
        // For "a,b" the passes take "a" from 0 to 1 and "b" from 2 to 3, then pos is 4 and the
        // loop ends. Spaces are not trimmed, so "a, b" names "a" and " b".
        while (pos <= list.size()) {
            size_t comma = list.find(',', pos);
            if (comma == std::string::npos) comma = list.size();
            names.insert(vm.key(list.substr(pos, comma - pos)));
            pos = comma + 1;
        }
    }
    for (Property& p : o->properties()) {
        if (!all && !names.count(vm.key(p.name))) continue;
        // Clearing comes before setting, so a bit given in both masks ends up set: flags 5 with
        // clear 7 and set 2 become 2.
        p.flags = (p.flags & ~clear) | set;
    }
    return Value();
}

// ---------------------------------------------------------------- Function

// Function(x) hands x back; Function() makes an object that inherits nothing.
Value functionCtor(Vm& vm, const Value& self, Args& a) {
    if (!a.empty()) return a[0];
    if (vm.constructing()) return self;
    Object* o = vm.newObject();
    // newObject is undone in part here: without a prototype the object does not even find toString
    // or hasOwnProperty.
    o->proto = nullptr;
    return Value::object(o);
}

// call and apply with a null or undefined `this` run the function on the global object.
Value functionCall(Vm& vm, const Value& self, Args& a) {
    Value thisArg = arg(a, 0);
    // With no arguments a.begin() + 1 would lie past the end, so both iterators are then the end
    // and rest is empty.
    Args rest(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
    return vm.call(self, thisArg.isNullish() ? Value::object(vm.global) : thisArg, rest);
}

Value functionApply(Vm& vm, const Value& self, Args& a) {
    Value thisArg = arg(a, 0);
    Args rest;
    if (a.size() > 1 && a[1].isObject() && a[1].asObject()->kind == Kind::kArray) {
        // rest is a copy, so the called function can change the array without disturbing its own
        // arguments.
        rest = a[1].asObject()->elements;
    } else if (a.size() > 1 && a[1].isObject()) {
        // Any object with a length and indexed members serves as the arguments.
        double n = vm.toNumber(vm.get(a[1], "length"));
        // A length that is NaN, infinite, zero or negative leaves the argument list empty, and the
        // function is still called.
        if (n > 0 && std::isfinite(n)) {
            // The length is whatever a script stored there, so it is checked before it is cast and
            // used as a loop bound.
            vm.checkLength(n);
            for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) rest.push_back(vm.get(a[1], std::to_string(i)));
        }
    }
    return vm.call(self, thisArg.isNullish() ? Value::object(vm.global) : thisArg, rest);
}

// ---------------------------------------------------------------- Array

Object* arrayOf(const Value& self) {
    return self.isObject() && self.asObject()->kind == Kind::kArray ? self.asObject() : nullptr;
}

Value arrayCtor(Vm& vm, const Value& self, Args& a) {
    // Under new, self is turned into an array in place by changing its kind; a plain call has no
    // such object and makes its own.
    Object* arr = vm.constructing() ? self.asObject() : vm.newArray();
    arr->kind = Kind::kArray;
    // A single number is a length, anything else is the contents: Array(3) has three undefined
    // elements, Array(3, 4) holds 3 and 4. A fraction is cut off, and a negative or non-finite
    // number gives an empty array.
    if (a.size() == 1 && a[0].isNumber()) {
        double n = a[0].asNumber();
        if (n >= 0 && std::isfinite(n)) {
            // Both calls come before the resize, so the limits are consulted before the memory is
            // taken.
            vm.checkLength(n);
            vm.noteGrowth(n * sizeof(Value));
            arr->elements.resize(static_cast<size_t>(n));
        }
    } else {
        arr->elements = a;
    }
    return Value::object(arr);
}

// Shared by join and toString. The size is read again on each pass, because converting an element
// can run script that shortens the array.
std::string joinArray(Vm& vm, Object* arr, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < arr->elements.size(); ++i) {
        if (i) out += sep;
        Value v = arr->elements[i];  // a copy: toString may run script that changes the array
        vm.charge(1);
        out += vm.toString(v);
        // Checked on every pass and not just at the end, since a few long elements repeated many
        // times can grow the text quickly.
        vm.checkLength(out.size());
    }
    vm.noteGrowth(out.size());
    return out;
}

Value arrayJoin(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    if (!arr) return Value();
    // An explicit undefined separator means a comma too, but an empty string is kept and joins the
    // elements with nothing between them.
    std::string sep = a.empty() || a[0].isUndefined() ? "," : vm.toString(a[0]);
    return Value::string(joinArray(vm, arr, sep));
}

Value arrayToString(Vm& vm, const Value& self, Args&) {
    Object* arr = arrayOf(self);
    return arr ? Value::string(joinArray(vm, arr, ",")) : Value::string("[object Object]");
}

Value arrayPush(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    if (!arr) return Value();
    // The resulting length is checked before inserting, so a refused push has not yet altered the
    // array.
    vm.checkLength(arr->elements.size() + a.size());
    vm.noteGrowth(a.size() * sizeof(Value));
    arr->elements.insert(arr->elements.end(), a.begin(), a.end());
    return Value::number(static_cast<double>(arr->elements.size()));
}

Value arrayPop(Vm&, const Value& self, Args&) {
    Object* arr = arrayOf(self);
    // Popping an empty array gives undefined and leaves it as it is.
    if (!arr || arr->elements.empty()) return Value();
    Value v = arr->elements.back();
    arr->elements.pop_back();
    return v;
}

Value arrayShift(Vm&, const Value& self, Args&) {
    Object* arr = arrayOf(self);
    if (!arr || arr->elements.empty()) return Value();
    Value v = arr->elements.front();
    // Erasing the front moves every remaining element down by one, so the cost grows with the
    // length of the array.
    arr->elements.erase(arr->elements.begin());
    return v;
}

Value arrayUnshift(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    if (!arr) return Value();
    vm.checkLength(arr->elements.size() + a.size());
    vm.noteGrowth(a.size() * sizeof(Value));
    // The arguments go in as one block and keep their order: unshift(1, 2) on [3] gives [1, 2, 3].
    arr->elements.insert(arr->elements.begin(), a.begin(), a.end());
    return Value::number(static_cast<double>(arr->elements.size()));
}

Value arrayConcat(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    // out is a copy, so the receiver stays unchanged. A receiver that is not an array becomes the
    // first element of the result.
    Args out = arr ? arr->elements : Args{self};
    for (const Value& v : a) {
        // Array arguments are opened one level deep: [1].concat([2, [3]]) gives [1, 2, [3]], with
        // the inner array still shared.
        if (v.isObject() && v.asObject()->kind == Kind::kArray)
            out.insert(out.end(), v.asObject()->elements.begin(), v.asObject()->elements.end());
        else out.push_back(v);
        vm.checkLength(out.size());
    }
    vm.noteGrowth(out.size() * sizeof(Value));
    return Value::object(vm.newArray(std::move(out)));
}

Value arrayReverse(Vm&, const Value& self, Args&) {
    Object* arr = arrayOf(self);
    if (arr) std::reverse(arr->elements.begin(), arr->elements.end());
    // The same array is returned, reversed in place; a receiver of another kind is handed back
    // untouched.
    return self;
}

// Turns a script's index into a position from 0 to length, both included. With length 5, -2 gives
// 3, 9 gives 5, and -9 becomes -4 and then 0. Undefined gives the fallback, which lets callers
// choose the start or the end as the default.
int64_t relativeIndex(Vm& vm, const Value& v, int64_t length, int64_t fallback) {
    if (v.isUndefined()) return fallback;
    double d = vm.toNumber(v);
    if (std::isnan(d)) return 0;
    // Casting a double outside the int64_t range is undefined behaviour, so infinities and huge
    // values are first pulled in to ±1e15, far beyond any real length.
    int64_t i = static_cast<int64_t>(std::max(-1e15, std::min(1e15, std::trunc(d))));
    if (i < 0) i += length;
    return std::max<int64_t>(0, std::min(i, length));
}

Value arraySlice(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    if (!arr) return Value();
    int64_t n = static_cast<int64_t>(arr->elements.size());
    int64_t start = relativeIndex(vm, arg(a, 0), n, 0);
    int64_t end = relativeIndex(vm, arg(a, 1), n, n);
    Args out;
    // The end is exclusive, and a start at or after it gives an empty array, not a swapped range
    // as in stringSubstring.
    if (start < end) out.assign(arr->elements.begin() + start, arr->elements.begin() + end);
    return Value::object(vm.newArray(std::move(out)));
}

// Cuts a run out, puts the extra arguments in its place and returns what was cut: [1, 2, 3,
// 4].splice(1, 2, 9) returns [2, 3] and leaves [1, 9, 4].
Value arraySplice(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    if (!arr || a.empty()) return Value();
    int64_t n = static_cast<int64_t>(arr->elements.size());
    int64_t start = relativeIndex(vm, a[0], n, 0);
    // With only a start given, everything from there to the end is removed.
    int64_t count = n - start;
    if (a.size() > 1) {
        double d = vm.toNumber(a[1]);
        // A NaN count removes nothing. Clamping to n - start keeps the count from running past the
        // length that was measured above.
        count = std::isnan(d) ? 0 : static_cast<int64_t>(std::clamp(d, 0.0, static_cast<double>(n - start)));
    }
    // The removed elements are copied out before the erase destroys them.
    Args removed(arr->elements.begin() + start, arr->elements.begin() + start + count);
    arr->elements.erase(arr->elements.begin() + start, arr->elements.begin() + start + count);
    if (a.size() > 2) arr->elements.insert(arr->elements.begin() + start, a.begin() + 2, a.end());
    return Value::object(vm.newArray(std::move(removed)));
}

// Bits that scripts combine by adding or or-ing. The values must match the constants that
// installBuiltins defines on Array.
enum SortFlag { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexed = 8, kNumeric = 16 };

// Three-way comparison in ascending order; descending is applied by the callers. Numbers compare
// as numbers only when the numeric flag is set and both values are of number type. Otherwise 10
// sorts before 9, since "10" is less than "9" as text.
int compareValues(Vm& vm, const Value& x, const Value& y, uint32_t flags) {
    if (flags & kNumeric) {
        if (x.isNumber() && y.isNumber()) return x.asNumber() < y.asNumber() ? -1 : x.asNumber() > y.asNumber() ? 1 : 0;
    }
    std::string a = vm.toString(x), b = vm.toString(y);
    // Undefined sorts as this word, whatever toString gives for it.
    if (x.isUndefined()) a = "undefined";
    if (y.isUndefined()) b = "undefined";
    if (flags & kCaseInsensitive) {
        // Both sides are folded on copies, so the elements themselves keep their case.
        a = foldCase(a);
        b = foldCase(b);
    }
    return a < b ? -1 : a > b ? 1 : 0;
}

// The common end of sort and sortOn. It sorts indices instead of values, so one pass can yield
// either the reordered elements or their old positions.
Value sortWith(Vm& vm, Object* arr, const std::function<int(const Value&, const Value&)>& cmp, uint32_t flags) {
    // The elements as they were: a comparator may change or empty the array while it runs.
    const Args items = arr->elements;
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool duplicate = false;
    auto less = [&](size_t i, size_t j) {
        vm.charge(1);
        int r = cmp(items[i], items[j]);
        // Any comparison sort has to compare neighbours that end up equal, so noting a zero here
        // finds duplicates without a second pass. Comparing an element with itself does not count.
        if (r == 0 && i != j) duplicate = true;
        // The sign is flipped after the duplicate test. Zero stays zero, so equal elements keep
        // their original order in a descending sort as well.
        if (flags & kDescending) r = -r;
        return r < 0;
    };
    std::stable_sort(order.begin(), order.end(), less);
    // A unique sort that met equal elements reports 0 and leaves the array in its old order.
    if ((flags & kUniqueSort) && duplicate) return Value::number(0);
    // The answer is a new array of old positions and arr is not reordered: [30, 10, 20] sorted
    // numerically gives [1, 2, 0].
    if (flags & kReturnIndexed) {
        Args indices;
        for (size_t i : order) indices.push_back(Value::number(static_cast<double>(i)));
        return Value::object(vm.newArray(std::move(indices)));
    }
    Args sorted;
    for (size_t i : order) sorted.push_back(items[i]);
    // The contents are replaced as a whole, so anything a comparator wrote into the array during
    // the sort is overwritten.
    arr->elements = std::move(sorted);
    return Value::object(arr);
}

Value arraySort(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    if (!arr) return Value();
    Value fn;
    uint32_t flags = 0;
    size_t i = 0;
    // The function is optional and comes first; i then points at the flags, so sort(fn, 2) and
    // sort(2) both read 2 as flags.
    if (i < a.size() && a[i].isObject() && a[i].asObject()->isFunction()) fn = a[i++];
    if (i < a.size()) flags = toUint32(vm.toNumber(a[i]));
    if (fn.isObject()) {
        return sortWith(
            vm, arr,
            [&](const Value& x, const Value& y) {
                Args args{x, y};
                double r = vm.toNumber(vm.call(fn, Value(), args));
                // A comparator result of NaN fails both tests and counts as equal.
                return r < 0 ? -1 : r > 0 ? 1 : 0;
            },
            flags);
    }
    return sortWith(
        vm, arr, [&](const Value& x, const Value& y) { return compareValues(vm, x, y, flags); }, flags);
}

// Sorts objects by one or more of their properties. The first field that differs decides and later
// fields only break ties. The flags are either one number for all fields or an array with one
// number per field.
Value arraySortOn(Vm& vm, const Value& self, Args& a) {
    Object* arr = arrayOf(self);
    if (!arr || a.empty()) return Value();
    std::vector<std::string> fields;
    std::vector<uint32_t> fieldFlags;
    if (a[0].isObject() && a[0].asObject()->kind == Kind::kArray) {
        for (const Value& v : Args(a[0].asObject()->elements)) fields.push_back(vm.toString(v));
    } else {
        fields.push_back(vm.toString(a[0]));
    }
    uint32_t flags = 0;
    if (a.size() > 1 && a[1].isObject() && a[1].asObject()->kind == Kind::kArray) {
        for (const Value& v : Args(a[1].asObject()->elements)) fieldFlags.push_back(toUint32(vm.toNumber(v)));
        // A flag list of the wrong length is dropped whole, which leaves plain ascending text
        // order for all fields.
        if (fieldFlags.size() != fields.size()) fieldFlags.clear();
        // Uniqueness and the index result concern the sort as a whole, so they are taken from the
        // first field. Descending is left out, because sortWith would turn the order of all fields
        // around.
        if (!fieldFlags.empty()) flags = fieldFlags[0] & (kUniqueSort | kReturnIndexed);
    } else if (a.size() > 1) {
        flags = toUint32(vm.toNumber(a[1]));
    }
    return sortWith(
        vm, arr,
        [&](const Value& x, const Value& y) {
            for (size_t i = 0; i < fields.size(); ++i) {
                uint32_t f = fieldFlags.empty() ? flags : fieldFlags[i];
                int r = compareValues(vm, vm.get(x, fields[i]), vm.get(y, fields[i]), f);
                // With per-field flags the direction is applied here. With one shared number
                // sortWith applies it, and doing it in both places would cancel out. Flags [2, 16]
                // give the first field descending and ties by the second as numbers, ascending.
                if (!fieldFlags.empty() && (f & kDescending)) r = -r;
                if (r) return r;
            }
            return 0;
        },
        fieldFlags.empty() ? flags : flags | (fieldFlags[0] & 0));
}

// ---------------------------------------------------------------- String

std::string thisString(Vm& vm, const Value& self) {
    // A String object is unwrapped to its primitive. Other receivers are converted, so these
    // methods also work when borrowed by another type.
    if (self.isObject() && self.asObject()->kind == Kind::kString) return vm.toString(self.asObject()->primitive);
    return vm.toString(self);
}

Value stringCtor(Vm& vm, const Value& self, Args& a) {
    // String() is empty, while String(undefined) goes through toString and gives whatever that
    // makes of undefined.
    std::string s = a.empty() ? "" : vm.toString(a[0]);
    if (!vm.constructing()) return Value::string(s);
    // Under new the object at hand becomes the wrapper; kind and primitive belong together, as
    // thisString reads the second once it sees the first.
    self.asObject()->kind = Kind::kString;
    self.asObject()->primitive = Value::string(s);
    return self;
}

Value stringToString(Vm& vm, const Value& self, Args&) { return Value::string(thisString(vm, self)); }

Value stringCharAt(Vm& vm, const Value& self, Args& a) {
    // Strings are stored as UTF-8, so they are decoded first to make positions count characters
    // and not bytes.
    std::u32string s = decodeUtf8(thisString(vm, self));
    double i = vm.toNumber(arg(a, 0));
    if (std::isnan(i)) i = 0;
    // The range is tested on the double, before the cast; 1.9 passes and reads character 1.
    if (i < 0 || i >= s.size()) return Value::string("");
    std::string out;
    appendUtf8(out, s[static_cast<size_t>(i)]);
    return Value::string(out);
}

Value stringCharCodeAt(Vm& vm, const Value& self, Args& a) {
    std::u32string s = decodeUtf8(thisString(vm, self));
    double i = vm.toNumber(arg(a, 0));
    if (std::isnan(i)) i = 0;
    // Unlike charAt, which gives an empty string, a position outside the string gives NaN.
    if (i < 0 || i >= s.size()) return Value::number(NAN);
    return Value::number(s[static_cast<size_t>(i)]);
}

Value stringFromCharCode(Vm& vm, const Value&, Args& a) {
    std::string out;
    // Only the low 16 bits count: 65601 is 0x10041, so it gives 0x41, the letter A.
    for (const Value& v : a) appendUtf8(out, static_cast<char32_t>(toUint32(vm.toNumber(v)) & 0xFFFF));
    return Value::string(out);
}

Value stringConcat(Vm& vm, const Value& self, Args& a) {
    std::string s = thisString(vm, self);
    for (const Value& v : a) {
        s += vm.toString(v);
        vm.checkLength(s.size());
    }
    return Value::string(s);
}

Value stringIndexOf(Vm& vm, const Value& self, Args& a) {
    std::u32string s = decodeUtf8(thisString(vm, self));
    std::u32string needle = decodeUtf8(vm.toString(arg(a, 0)));
    double from = a.size() > 1 ? vm.toNumber(a[1]) : 0;
    if (std::isnan(from) || from < 0) from = 0;
    // A start equal to the length is still allowed, so an empty needle can be found at the very
    // end. Only a start beyond it is a miss outright.
    if (from > s.size()) return Value::number(-1);
    size_t at = s.find(needle, static_cast<size_t>(from));
    return Value::number(at == std::u32string::npos ? -1 : static_cast<double>(at));
}

Value stringLastIndexOf(Vm& vm, const Value& self, Args& a) {
    std::u32string s = decodeUtf8(thisString(vm, self));
    std::u32string needle = decodeUtf8(vm.toString(arg(a, 0)));
    // from is the last position where a match may begin, and npos means the whole string.
    // "banana".lastIndexOf("an", 2) gives 1, because the match at 3 begins too late.
    size_t from = std::u32string::npos;
    if (a.size() > 1) {
        double d = vm.toNumber(a[1]);
        if (d < 0) return Value::number(-1);
        if (!std::isnan(d)) from = static_cast<size_t>(std::min<double>(d, s.size()));
    }
    size_t at = s.rfind(needle, from);
    return Value::number(at == std::u32string::npos ? -1 : static_cast<double>(at));
}

Value stringSlice(Vm& vm, const Value& self, Args& a) {
    std::u32string s = decodeUtf8(thisString(vm, self));
    int64_t n = static_cast<int64_t>(s.size());
    // The same index rules as for arrays: "hello".slice(-3, -1) runs from 2 to 4 and gives "ll".
    int64_t start = relativeIndex(vm, arg(a, 0), n, 0), end = relativeIndex(vm, arg(a, 1), n, n);
    return Value::string(start < end ? encodeUtf8(s.substr(start, end - start)) : "");
}

Value stringSubstr(Vm& vm, const Value& self, Args& a) {
    std::u32string s = decodeUtf8(thisString(vm, self));
    int64_t n = static_cast<int64_t>(s.size());
    int64_t start = relativeIndex(vm, arg(a, 0), n, 0);
    int64_t len = n - start;
    if (a.size() > 1 && !a[1].isUndefined()) {
        double d = vm.toNumber(a[1]);
        // A negative length counts back from the end of the string; one that reaches the
        // end or beyond takes nothing.
        if (d < 0) {
            // For "hello".substr(1, -2) the length becomes 3, and 1 + 3 is inside the string, so
            // the result is "ell". For substr(2, -1) it becomes 4, and 2 + 4 reaches past 5, so
            // the result is empty.
            d += n;
            if (start + d >= n) d = 0;
        }
        // A NaN length takes nothing, and the length is cut to what is left after start.
        len = std::isnan(d) ? 0 : static_cast<int64_t>(std::max(0.0, std::min<double>(d, n - start)));
    }
    return Value::string(encodeUtf8(s.substr(start, len)));
}

Value stringSubstring(Vm& vm, const Value& self, Args& a) {
    std::u32string s = decodeUtf8(thisString(vm, self));
    // Negative indices become 0 here; they do not count from the end as in slice and substr.
    auto clampIndex = [&](const Value& v, double fallback) {
        double d = v.isUndefined() ? fallback : vm.toNumber(v);
        if (std::isnan(d) || d < 0) d = 0;
        return static_cast<size_t>(std::min<double>(d, s.size()));
    };
    size_t start = clampIndex(arg(a, 0), 0), end = clampIndex(arg(a, 1), static_cast<double>(s.size()));
    // The bounds may come in either order: "hello".substring(4, 1) is the same as substring(1, 4),
    // "ell".
    if (start > end) std::swap(start, end);
    return Value::string(encodeUtf8(s.substr(start, end - start)));
}

Value stringSplit(Vm& vm, const Value& self, Args& a) {
    std::string s = thisString(vm, self);
    Args out;
    // Without a separator the whole string is the only element, and a limit is not looked at.
    if (a.empty() || a[0].isUndefined()) {
        out.push_back(Value::string(s));
        return Value::object(vm.newArray(std::move(out)));
    }
    std::string sep = vm.toString(a[0]);
    size_t limit = SIZE_MAX;
    if (a.size() > 1 && !a[1].isUndefined())
        limit = static_cast<size_t>(clampToInt(vm.toNumber(a[1]), 0, kMaxScriptStringBytes));
    // An empty separator splits into characters. It needs its own branch, since find would match
    // an empty string at pos each time and the loop below would not advance.
    if (sep.empty()) {
        for (char32_t c : decodeUtf8(s)) {
            if (out.size() >= limit) break;
            std::string one;
            appendUtf8(one, c);
            vm.charge(1);
            vm.noteGrowth(sizeof(Value) + 32);
            out.push_back(Value::string(one));
        }
    } else if (!s.empty()) {
        size_t pos = 0;
        // "a,b," gives "a", "b" and then an empty last piece, as the search from 4 finds nothing
        // and the remainder is pushed. Pieces beyond the limit are dropped, not joined to the last
        // one. An empty string does not get here and gives an empty array.
        while (out.size() < limit) {
            size_t at = s.find(sep, pos);
            vm.charge(1);
            // The piece's size is noted before substr copies it, together with an allowance for
            // the Value.
            vm.noteGrowth(sizeof(Value) + 32 + (at == std::string::npos ? s.size() - pos : at - pos));
            out.push_back(Value::string(s.substr(pos, at == std::string::npos ? std::string::npos : at - pos)));
            if (at == std::string::npos) break;
            pos = at + sep.size();
        }
    }
    return Value::object(vm.newArray(std::move(out)));
}

Value stringToLower(Vm& vm, const Value& self, Args&) { return Value::string(foldCase(thisString(vm, self))); }

Value stringToUpper(Vm& vm, const Value& self, Args&) {
    std::string s = thisString(vm, self);
    // Only the letters a to z change. The bytes of multi-byte UTF-8 characters lie outside that
    // range, so they pass through intact.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Value::string(s);
}

// ---------------------------------------------------------------- Number, Boolean

Value numberCtor(Vm& vm, const Value& self, Args& a) {
    // Number() is 0, whereas Number(undefined) is left to toNumber.
    double d = a.empty() ? 0 : vm.toNumber(a[0]);
    if (!vm.constructing()) return Value::number(d);
    self.asObject()->kind = Kind::kNumber;
    self.asObject()->primitive = Value::number(d);
    return self;
}

double thisNumber(Vm& vm, const Value& self) {
    if (self.isObject() && self.asObject()->kind == Kind::kNumber) return self.asObject()->primitive.asNumber();
    return vm.toNumber(self);
}

Value numberToString(Vm& vm, const Value& self, Args& a) {
    // The clamp comes before the cast, as a huge double does not fit an int. Bases 2 to 36 pass
    // unchanged, while 100 arrives at formatNumberRadix as 37.
    int radix = a.empty() || a[0].isUndefined() ? 10 : static_cast<int>(clampToInt(vm.toNumber(a[0]), 0, 37));
    return Value::string(formatNumberRadix(thisNumber(vm, self), radix));
}

Value numberValueOf(Vm& vm, const Value& self, Args&) { return Value::number(thisNumber(vm, self)); }

Value booleanCtor(Vm& vm, const Value& self, Args& a) {
    // A plain Boolean() without arguments gives undefined and not false; new Boolean() does hold
    // false.
    if (!vm.constructing()) return a.empty() ? Value() : Value::boolean(vm.toBoolean(a[0]));
    self.asObject()->kind = Kind::kBoolean;
    self.asObject()->primitive = Value::boolean(!a.empty() && vm.toBoolean(a[0]));
    return self;
}

bool thisBoolean(Vm& vm, const Value& self) {
    // The wrapper must be unwrapped before toBoolean, so that a Boolean object holding false
    // answers with its content.
    if (self.isObject() && self.asObject()->kind == Kind::kBoolean) return self.asObject()->primitive.asBool();
    return vm.toBoolean(self);
}

Value booleanToString(Vm& vm, const Value& self, Args&) {
    return Value::string(thisBoolean(vm, self) ? "true" : "false");
}

Value booleanValueOf(Vm& vm, const Value& self, Args&) { return Value::boolean(thisBoolean(vm, self)); }

Value stringValueOf(Vm& vm, const Value& self, Args&) { return Value::string(thisString(vm, self)); }

// ---------------------------------------------------------------- Math

// Math's functions convert the arguments they use and, up to the second, the ones they do
// not (a valueOf of each runs), in order.
std::vector<double> mathArgs(Vm& vm, Args& a, size_t used) {
    std::vector<double> n;
    // The result has at least `used` entries, so callers may index it without a check. For abs
    // with three arguments the bound is max(1, min(3, 2)) = 2: the second is converted and
    // ignored, the third is not touched.
    for (size_t i = 0; i < std::max(used, std::min<size_t>(a.size(), 2)); ++i) n.push_back(vm.toNumber(arg(a, i)));
    return n;
}

// F is a template parameter so that each instance is a plain function with the signature of a
// Native and needs no captured state.
template <double (*F)(double)>
Value math1(Vm& vm, const Value&, Args& a) {
    return Value::number(F(mathArgs(vm, a, 1)[0]));
}

// Halves go up and not away from zero: 2.5 gives 3, and -2.5 gives -2, where std::round would give
// -3.
double roundHalfUp(double d) { return std::floor(d + 0.5); }

Value mathAtan2(Vm& vm, const Value&, Args& a) {
    std::vector<double> n = mathArgs(vm, a, 2);
    return Value::number(std::atan2(n[0], n[1]));
}
Value mathPow(Vm& vm, const Value&, Args& a) {
    std::vector<double> n = mathArgs(vm, a, 2);
    return Value::number(std::pow(n[0], n[1]));
}
// Math.max and Math.min compare two numbers: a missing second one is NaN.
Value minOrMax(Vm& vm, Args& a, bool max) {
    // Without arguments the result is the value that loses every comparison: -Infinity for max,
    // Infinity for min.
    if (a.empty()) return Value::number(max ? -INFINITY : INFINITY);
    double x = vm.toNumber(a[0]), y = vm.toNumber(arg(a, 1));
    // NaN is caught first, because std::max and std::min would return one or the other argument
    // depending on their order.
    if (std::isnan(x) || std::isnan(y)) return Value::number(NAN);
    return Value::number(max ? std::max(x, y) : std::min(x, y));
}
Value mathMax(Vm& vm, const Value&, Args& a) { return minOrMax(vm, a, true); }
Value mathMin(Vm& vm, const Value&, Args& a) { return minOrMax(vm, a, false); }
Value mathRandom(Vm& vm, const Value&, Args& a) {
    // Called for its side effects alone: no argument is used, but up to two are still converted.
    mathArgs(vm, a, 0);
    // Dividing by RAND_MAX + 1 keeps the result below 1. The sum is done in double, since it can
    // overflow an int.
    return Value::number(static_cast<double>(std::rand()) / (static_cast<double>(RAND_MAX) + 1));
}

// ---------------------------------------------------------------- globals

// A missing argument is NaN, whatever undefined converts to in the movie's version.
Value globalIsNaN(Vm& vm, const Value&, Args& a) { return Value::boolean(a.empty() || std::isnan(vm.toNumber(a[0]))); }
Value globalIsFinite(Vm& vm, const Value&, Args& a) {
    return Value::boolean(!a.empty() && std::isfinite(vm.toNumber(a[0])));
}
Value globalParseInt(Vm& vm, const Value&, Args& a) {
    // A missing radix is passed as 0. The clamp makes the cast to int well defined, and values
    // outside the usual bases stay outside: -5 becomes -1 and 100 becomes 37.
    int radix = a.size() > 1 ? static_cast<int>(clampToInt(vm.toNumber(a[1]), -1, 37)) : 0;
    return Value::number(parseIntPrefix(vm.toString(arg(a, 0)), radix));
}
Value globalParseFloat(Vm& vm, const Value&, Args& a) {
    return Value::number(parseFloatPrefix(vm.toString(arg(a, 0))));
}

Value globalEscape(Vm& vm, const Value&, Args& a) {
    std::string s = vm.toString(arg(a, 0)), out;
    // Works byte by byte, so a character outside ASCII becomes one escape per UTF-8 byte. The
    // bytes are unsigned because isalnum must not be given a negative value.
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating zero; a space comes
            // out as %20.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
        vm.checkLength(out.size());
    }
    vm.noteGrowth(out.size());
    return Value::string(out);
}

Value globalUnescape(Vm& vm, const Value&, Args& a) {
    std::string s = vm.toString(arg(a, 0)), out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must exist and be hex, otherwise the percent sign is copied as it stands:
        // "%41" gives "A", while "%4" and "%zz" stay unchanged.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            // Skips the two digits; the loop's own step skips the percent sign.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return Value::string(out);
}

// Takes either a function, a delay and arguments, or an object, a method name, a delay and
// arguments. For (o, "tick", 50, 7), next is 2, the period is 50 and args holds 7. Undefined is
// returned when no interval was started.
Value startInterval(Vm& vm, Args& a, bool once) {
    Interval i;
    i.once = once;
    size_t next;
    // This test has to come first: a function is also an object and would otherwise match the
    // second form.
    if (!a.empty() && a[0].isObject() && a[0].asObject()->isFunction()) {
        i.fn = a[0];
        next = 1;
    } else if (a.size() >= 2 && a[0].isObject()) {
        i.fn = a[0];
        // Only the name is stored; the method is not looked up at this point, so it need not exist
        // yet.
        i.method = vm.toString(a[1]);
        next = 2;
    } else {
        return Value();
    }
    if (next >= a.size() || a[next].isUndefined()) return Value();
    double ms = vm.toNumber(a[next]);
    // NaN, infinite and negative delays all become 0.
    i.periodMs = std::isfinite(ms) && ms > 0 ? ms : 0;
    i.args.assign(a.begin() + static_cast<ptrdiff_t>(next + 1), a.end());
    int id = vm.addInterval(std::move(i));
    // An id of 0 means that no interval was added, so scripts get undefined instead of a number
    // they could not use.
    return id ? Value::number(id) : Value();
}

Value globalSetInterval(Vm& vm, const Value&, Args& a) { return startInterval(vm, a, false); }
Value globalSetTimeout(Vm& vm, const Value&, Args& a) { return startInterval(vm, a, true); }
Value globalClearInterval(Vm& vm, const Value&, Args& a) {
    // Serves clearTimeout as well, since both kinds get their ids from addInterval. Negative
    // numbers are clamped to 0, which is not an id that startInterval hands out.
    vm.clearInterval(static_cast<int>(clampToInt(vm.toNumber(arg(a, 0)), 0, INT32_MAX)));
    return Value();
}
Value globalGetTimer(Vm& vm, const Value&, Args&) { return Value::number(std::floor(vm.clock())); }

Value errorCtor(Vm& vm, const Value& self, Args& a) {
    Object* o = vm.constructing() ? self.asObject() : vm.newObject(vm.errorProto);
    // Without a message nothing is set on the object, so reading it finds the prototype's default,
    // "Error".
    if (!a.empty() && !a[0].isUndefined()) vm.setOf(o, "message", a[0]);
    return Value::object(o);
}

Value errorToString(Vm& vm, const Value& self, Args&) { return Value::string(vm.toString(vm.get(self, "message"))); }

// Creates the constructor and makes it a global. The function is returned so that the caller can
// add static members to it.
Object* makeClass(Vm& vm, const char* name, Native ctor, Object* proto) {
    Object* f = vm.newFunction(ctor, proto);
    vm.define(vm.global, name, Value::object(f));
    return f;
}

}  // namespace

// Expects vm.global, vm.objectProto and vm.functionProto to exist already. The prototypes for
// Array, String, Number, Boolean and Error are created here, each before its constructor, because
// makeClass ties the two together.
void installBuiltins(Vm& vm) {
    Object* g = vm.global;
    Object* op = vm.objectProto;
    Object* objectClass = makeClass(vm, "Object", objectCtor, op);
    vm.defineFn(op, "toString", objectToString);
    vm.defineFn(op, "valueOf", objectValueOf);
    vm.defineFn(op, "hasOwnProperty", objectHasOwnProperty);
    vm.defineFn(op, "isPropertyEnumerable", objectIsPropertyEnumerable);
    vm.defineFn(op, "isPrototypeOf", objectIsPrototypeOf);
    vm.defineFn(op, "addProperty", objectAddProperty);
    vm.defineFn(op, "watch", objectWatch);
    vm.defineFn(op, "unwatch", objectUnwatch);
    // Goes on the constructor and not on the prototype, so it is called as Object.registerClass
    // and instances do not inherit it.
    vm.defineFn(objectClass, "registerClass", objectRegisterClass);

    Object* fp = vm.functionProto;
    makeClass(vm, "Function", functionCtor, fp);
    vm.defineFn(fp, "call", functionCall);
    vm.defineFn(fp, "apply", functionApply);

    vm.arrayProto = vm.newObject();
    Object* arrayClass = makeClass(vm, "Array", arrayCtor, vm.arrayProto);
    struct Method {
        const char* name;
        Native fn;
    };
    // The first entry names its type so that the compiler can deduce the element type of the list;
    // the others may then be bare braces.
    for (const Method& m : {Method{"join", arrayJoin},
                            {"toString", arrayToString},
                            {"push", arrayPush},
                            {"pop", arrayPop},
                            {"shift", arrayShift},
                            {"unshift", arrayUnshift},
                            {"concat", arrayConcat},
                            {"reverse", arrayReverse},
                            {"slice", arraySlice},
                            {"splice", arraySplice},
                            {"sort", arraySort},
                            {"sortOn", arraySortOn}})
        vm.defineFn(vm.arrayProto, m.name, m.fn);
    // The numbers repeat the SortFlag bits, and sortWith and compareValues test those, so a change
    // in one place needs the same change in the other.
    const std::pair<const char*, double> sortConstants[] = {
        {"CASEINSENSITIVE", 1}, {"DESCENDING", 2}, {"UNIQUESORT", 4}, {"RETURNINDEXEDARRAY", 8}, {"NUMERIC", 16}};
    for (const auto& [name, value] : sortConstants)
        vm.define(arrayClass, name, Value::number(value), kDontEnum | kDontDelete | kReadOnly);

    vm.stringProto = vm.newObject();
    Object* stringClass = makeClass(vm, "String", stringCtor, vm.stringProto);
    for (const Method& m : {Method{"toString", stringToString},
                            {"valueOf", stringValueOf},
                            {"charAt", stringCharAt},
                            {"charCodeAt", stringCharCodeAt},
                            {"concat", stringConcat},
                            {"indexOf", stringIndexOf},
                            {"lastIndexOf", stringLastIndexOf},
                            {"slice", stringSlice},
                            {"substr", stringSubstr},
                            {"substring", stringSubstring},
                            {"split", stringSplit},
                            {"toLowerCase", stringToLower},
                            {"toUpperCase", stringToUpper}})
        vm.defineFn(vm.stringProto, m.name, m.fn);
    // A static of the String class, since it builds a string from codes and has no use for a
    // receiver.
    vm.defineFn(stringClass, "fromCharCode", stringFromCharCode);

    vm.numberProto = vm.newObject();
    Object* numberClass = makeClass(vm, "Number", numberCtor, vm.numberProto);
    vm.defineFn(vm.numberProto, "toString", numberToString);
    vm.defineFn(vm.numberProto, "valueOf", numberValueOf);
    const std::pair<const char*, double> numberConstants[] = {{"MAX_VALUE", 1.7976931348623157e308},
                                                              {"MIN_VALUE", 4.9406564584124654e-324},
                                                              {"NaN", NAN},
                                                              {"NEGATIVE_INFINITY", -INFINITY},
                                                              {"POSITIVE_INFINITY", INFINITY}};
    for (const auto& [name, value] : numberConstants)
        vm.define(numberClass, name, Value::number(value), kDontEnum | kDontDelete | kReadOnly);

    vm.booleanProto = vm.newObject();
    makeClass(vm, "Boolean", booleanCtor, vm.booleanProto);
    vm.defineFn(vm.booleanProto, "toString", booleanToString);
    vm.defineFn(vm.booleanProto, "valueOf", booleanValueOf);

    vm.errorProto = vm.newObject();
    makeClass(vm, "Error", errorCtor, vm.errorProto);
    // The fallback for errors made without a message; errorCtor relies on it.
    vm.define(vm.errorProto, "message", Value::string("Error"));
    vm.define(vm.errorProto, "name", Value::string("Error"));
    vm.defineFn(vm.errorProto, "toString", errorToString);

    Object* math = vm.newObject();
    vm.define(g, "Math", Value::object(math));
    // Logarithms to other bases use 1 / ln(b), which equals log of e to base b, so LOG2E is 1 / ln
    // 2, about 1.4427.
    const std::pair<const char*, double> mathConstants[] = {
        {"E", std::exp(1.0)},           {"LN10", std::log(10.0)},     {"LN2", std::log(2.0)},
        {"LOG10E", 1 / std::log(10.0)}, {"LOG2E", 1 / std::log(2.0)}, {"PI", std::acos(-1.0)},
        {"SQRT1_2", std::sqrt(0.5)},    {"SQRT2", std::sqrt(2.0)}};
    for (const auto& [name, value] : mathConstants)
        vm.define(math, name, Value::number(value), kDontEnum | kDontDelete | kReadOnly);
    for (const Method& m : {Method{"abs", math1<std::fabs>},
                            {"acos", math1<std::acos>},
                            {"asin", math1<std::asin>},
                            {"atan", math1<std::atan>},
                            {"ceil", math1<std::ceil>},
                            {"cos", math1<std::cos>},
                            {"exp", math1<std::exp>},
                            {"floor", math1<std::floor>},
                            {"log", math1<std::log>},
                            {"round", math1<roundHalfUp>},
                            {"sin", math1<std::sin>},
                            {"sqrt", math1<std::sqrt>},
                            {"tan", math1<std::tan>},
                            {"atan2", mathAtan2},
                            {"pow", mathPow},
                            {"max", mathMax},
                            {"min", mathMin},
                            {"random", mathRandom}})
        vm.defineFn(math, m.name, m.fn);

    for (const Method& m : {Method{"isNaN", globalIsNaN},
                            {"isFinite", globalIsFinite},
                            {"parseInt", globalParseInt},
                            {"parseFloat", globalParseFloat},
                            {"escape", globalEscape},
                            {"unescape", globalUnescape},
                            {"setInterval", globalSetInterval},
                            {"setTimeout", globalSetTimeout},
                            {"clearInterval", globalClearInterval},
                            {"clearTimeout", globalClearInterval},
                            {"getTimer", globalGetTimer},
                            {"ASSetPropFlags", asSetPropFlags}})
        vm.defineFn(g, m.name, m.fn);
    // These three are defined without explicit flags, in contrast to the read-only constants on
    // Number and Math.
    vm.define(g, "NaN", Value::number(NAN));
    vm.define(g, "Infinity", Value::number(INFINITY));
    vm.define(g, "newline", Value::string("\n"));
}

}  // namespace swf::avm1
