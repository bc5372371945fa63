/*
 * Runs the value and object core of an ActionScript 3 engine: conversions, operators, property
 * access, calls, construction, enumeration, script limits and a mark-and-sweep collector. A
 * property operation tries XML objects and proxies first, then indexed elements, fixed traits and
 * dynamic properties; reads also follow the prototype chain. Calls converge on invoke(), which
 * runs a native function or hands the method to interpret(), and script errors travel as C++
 * ScriptThrow exceptions. Dynamic properties and the class caches rely on interned names. The
 * collector sees a cell only through markRoots() and the trace() methods, so a new field or C++
 * local that holds a cell needs a path to one of them.
 */
#include "swfplayer/avm2/vm.h"

#include "swfplayer/avm2/display.h"
#include "swfplayer/avm2/xml.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace swf::avm2 {

// A cell that can be reached only through this namespace is swept unless it is reported here.
void Namespace::trace(Gc& gc) {
    gc.mark(uri);
    gc.mark(prefix);
}

// Traits are not cells, so they aren't marked. newInstance() takes an object's traits from its
// class, and marking cls keeps that class, and with it the traits, in place.
void Object::trace(Gc& gc) {
    gc.mark(proto);
    gc.mark(static_cast<Cell*>(cls));
    for (const Value& v : slots) gc.mark(v);
    if (dyn)
        for (const DynProps::Entry& e : dyn->entries) {
            // A removed property keeps its entry with a null key until DynProps::remove compacts
            // the table, so null reaches mark() here.
            gc.mark(e.key);
            gc.mark(e.value);
        }
}

// A closure can outlive the call that built its scopes, so the values in them must survive as long
// as the chain does.
void ScopeChain::trace(Gc& gc) {
    for (const Value& v : scopes) gc.mark(v);
}

// A bound closure holds its receiver: a method stored away as a callback keeps the object it was
// read from alive.
void FunctionObject::trace(Gc& gc) {
    Object::trace(gc);
    gc.mark(scope);
    gc.mark(boundThis);
    gc.mark(prototypeObj);
}

// The slot defaults are marked as well as the class's own fields, because initSlots() copies them
// into later instances. A default that lives on the heap must survive even while no instance
// refers to it.
void ClassObject::trace(Gc& gc) {
    Object::trace(gc);
    gc.mark(static_cast<Cell*>(base));
    for (ClassObject* i : interfaces) gc.mark(static_cast<Cell*>(i));
    gc.mark(prototypeObj);
    gc.mark(scope);
    gc.mark(static_cast<Cell*>(vectorOf));
    if (instanceTraits)
        for (const Value& v : instanceTraits->slotDefaults) gc.mark(v);
    if (applied)
        for (auto& [k, v] : *applied) {
            gc.mark(static_cast<Cell*>(k));
            gc.mark(static_cast<Cell*>(v));
        }
}

// The element type is needed for as long as the array lives, since setProperty() coerces each
// value stored in a Vector to it.
void ArrayObject::trace(Gc& gc) {
    Object::trace(gc);
    for (const Value& v : items) gc.mark(v);
    gc.mark(static_cast<Cell*>(elementType));
}

// Both halves of a map entry are marked, so an object used as a key stays alive as long as the box
// that holds it.
void BoxObject::trace(Gc& gc) {
    Object::trace(gc);
    gc.mark(a);
    gc.mark(b);
    for (auto& [k, v] : map) {
        gc.mark(k);
        gc.mark(v);
    }
}

// Replaces a value in place or appends a new entry, so enumeration follows the order of first
// insertion. Setting an existing name again doesn't move it. setProperty() interns the name first,
// so that equal names arrive as the same pointer.
void DynProps::set(Str* key, Value v) {
    auto it = index.find(key);
    if (it != index.end()) {
        entries[it->second].value = v;
        return;
    }
    // The position has to be taken before push_back: with three entries in the table, the new one
    // gets index 3.
    index.emplace(key, static_cast<uint32_t>(entries.size()));
    entries.push_back({key, v, true});
    ++live;
}

// Empties the entry instead of erasing it. The positions of the later entries stay as they are, so
// both the index map and the numbers that nextIndex() hands out still fit. Returns false if the
// name wasn't there.
bool DynProps::remove(Str* key) {
    auto it = index.find(key);
    if (it == index.end()) return false;
    entries[it->second].key = nullptr;
    entries[it->second].value = Value();
    index.erase(it);
    --live;
    // Compact when most entries are holes, keeping the order.
    if (entries.size() > 16 && live < entries.size() / 4) {
        // With 20 entries the limit is 20 / 4 = 5, so the removal that leaves 4 live ones gets
        // here. Tables of 16 entries or fewer are left alone, as rebuilding them gains little.
        std::vector<Entry> kept;
        for (Entry& e : entries)
            if (e.key) kept.push_back(e);
        entries = std::move(kept);
        index.clear();
        // Compacting shifts the positions, so the whole index is built again from the new ones.
        for (uint32_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].key, i);
    }
    return true;
}

// Adds a binding, or replaces the one with the same name and namespace. A replacement keeps its
// place in bindings, so the numbers stored in byName stay valid. The same name in another
// namespace becomes a separate binding.
void Traits::add(const Binding& b) {
    auto& list = byName[b.name];
    for (uint32_t i : list)
        if (bindings[i].ns == b.ns) {
            // An override, or the other half of an accessor.
            Binding& old = bindings[i];
            // Getter and setter arrive as two bindings. Only the half that is present is copied,
            // so overriding just the getter leaves the earlier setter in force.
            if (b.kind == Binding::kAccessor && old.kind == Binding::kAccessor) {
                if (b.getter) old.getter = b.getter;
                if (b.setter) old.setter = b.setter;
            } else {
                // The old slot number is put back when the replacement isn't a slot, constant or
                // class slot itself; those three bring a number of their own.
                uint32_t slot = old.slot;
                old = b;
                if (b.kind != Binding::kSlot && b.kind != Binding::kConst && b.kind != Binding::kClassSlot)
                    old.slot = slot;
            }
            // Cached results hold binding numbers and also misses, and a name that was missing
            // before may now exist.
            cache.clear();
            return;
        }
    list.push_back(static_cast<uint32_t>(bindings.size()));
    bindings.push_back(b);
    cache.clear();
}

// Returns the number of the matching binding or -1. If single is given, it alone decides the
// namespace and mn may be null; otherwise mn supplies the candidates and must not be null. When
// several bindings match, the one added first wins, whatever the order of the namespaces in mn.
int32_t Traits::find(Str* name, const Multiname* mn, Namespace* single) {
    // The cache is keyed by the Multiname's address. A name or namespace supplied at run time can
    // differ from one use of that Multiname to the next, so such lookups must not be cached.
    bool cacheable = mn && !mn->runtimeName && !mn->runtimeNs;
    if (cacheable) {
        auto c = cache.find(mn);
        if (c != cache.end()) return c->second;
    }
    int32_t found = -1;
    auto it = byName.find(name);
    if (it != byName.end()) {
        for (uint32_t i : it->second) {
            Namespace* ns = bindings[i].ns;
            bool match;
            if (single) {
                match = ns == single;
            } else if (mn->anyNs) {
                match = true;
            } else {
                match = std::find(mn->nss.begin(), mn->nss.end(), ns) != mn->nss.end();
            }
            if (match) {
                found = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // Misses are stored too, as -1, which spares repeated searches on the way to a dynamic
    // property or the prototype chain.
    if (cacheable) cache.emplace(mn, found);
    return found;
}

namespace {

const std::u16string kEmpty;

// The reference player's English texts of the errors this engine raises.
const std::unordered_map<int, const char*>& messages() {
    // Built on first use and shared afterwards. The marks %1, %2 and so on are filled by
    // errorMessage() in argument order, so callers must pass their arguments in the order the text
    // numbers them.
    static const std::unordered_map<int, const char*> table = {
        {1000, "The system is out of memory."},
        {1002,
         "Number.toPrecision has a range of 1 to 21. Number.toFixed and Number.toExponential have a range of 0 to 20. "
         "Specified value is not within expected range."},
        {1003, "The radix argument must be between 2 and 36; got %1."},
        {1004, "Method %1 was invoked on an incompatible object."},
        {1005, "Array index is not a positive integer (%1)."},
        {1006, "%1 is not a function."},
        {1007, "Instantiation attempted on a non-constructor."},
        {1008, "%1 is ambiguous; Found more than one matching binding."},
        {1009, "Cannot access a property or method of a null object reference."},
        {1010, "A term is undefined and has no properties."},
        {1014, "Class %1 could not be found."},
        {1001, "The method %1 is not implemented."},
        {1011, "Method %1 contained illegal opcode %2 at offset %3."},
        {1016, "Descendants operator (..) not supported on type %1."},
        {1017, "Scope stack overflow occurred."},
        {1018, "Scope stack underflow occurred."},
        {1019, "Getscopeobject %1 is out of bounds."},
        {1020, "Code cannot fall off the end of a method."},
        {1021, "At least one branch target was not on a valid instruction in the method."},
        {1023, "Stack overflow occurred."},
        {1024, "Stack underflow occurred."},
        {1026, "Slot %1 exceeds slotCount=%2 of %3."},
        {1032, "Cpool index %1 is out of range %2."},
        {1034, "Type Coercion failed: cannot convert %1 to %2."},
        {1035, "Missing catch"},
        {1050, "Cannot convert %1 to primitive."},
        {1052, "Invalid URI passed to %1 function."},
        {1051, "Illegal early binding access to %1."},
        {1037, "Cannot assign to a method %1 on %2."},
        {1040, "The right-hand side of instanceof must be a class or function."},
        {1041, "The right-hand side of operator must be a class."},
        {1056, "Cannot create property %1 on %2."},
        {1063, "Argument count mismatch on %1. Expected %2, got %3."},
        {1064, "Cannot call method %1 as constructor."},
        {1065, "Variable %1 is not defined."},
        {1066, "The form function('function body') is not supported."},
        {1069, "Property %1 not found on %2 and there is no default value."},
        {1070, "Method %1 not found on %2"},
        {1074, "Illegal write to read-only property %1 on %2."},
        {1075, "Math is not a function."},
        {1076, "Math is not a constructor."},
        {1077, "Illegal read of write-only property %1 on %2."},
        {1080, "Illegal value for namespace."},
        {1083, "The prefix \"%1\" for element \"%2\" is not bound."},
        {1084, "Element or attribute (\"%1\") does not match QName production: QName::=(NCName':')?NCName."},
        {1085, "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\"."},
        {1086, "The %1 method only works on lists containing one item."},
        {1087, "Assignment to indexed XML is not allowed."},
        {1088, "The markup in the document following the root element must be well-formed."},
        {1089, "Assignment to lists with more than one item is not supported."},
        {1090, "XML parser failure: element is malformed."},
        {1091, "XML parser failure: Unterminated CDATA section."},
        {1093, "XML parser failure: Unterminated DOCTYPE declaration."},
        {1094, "XML parser failure: Unterminated comment."},
        {1095, "XML parser failure: Unterminated attribute."},
        {1096, "XML parser failure: Unterminated element."},
        {1097, "XML parser failure: Unterminated processing instruction."},
        {1104, "Attribute \"%1\" was already specified for element \"%2\"."},
        {1118, "Illegal cyclical loop between nodes."},
        {1103, "Class %1 cannot extend final base class."},
        {1106, "The range specified is invalid."},
        {1107, "The ABC data is corrupt, attempt to read out of bounds."},
        {1108, "The OP_newclass opcode was used with the incorrect base class."},
        {1112, "Argument count mismatch on class coercion.  Expected 1, got %1."},
        {1115, "%1 is not a constructor."},
        {1116, "second argument to Function.prototype.apply must be an array."},
        {1120, "Cannot delete property %1 on %2."},
        {1123, "Filter operator not supported on type %1."},
        {1125, "The index %1 is out of range %2."},
        {1126, "Cannot change the length of a fixed Vector."},
        {1127, "Type application attempted on a non-parameterized type."},
        {1129, "Cyclic structure cannot be converted to JSON string."},
        {1131, "Replacer argument to JSON stringifier must be an array or a two parameter function."},
        {1132, "Invalid JSON parse input."},
        {1502, "A script has executed for longer than the default timeout period of 15 seconds."},
        {1506, "The specified range is invalid."},
        {1507, "Argument %1 cannot be null."},
        {1508, "The value specified for argument %1 is invalid."},
        {2006, "The supplied index is out of bounds."},
        {2007, "Parameter %1 must be non-null."},
        {2008, "Parameter %1 must be one of the accepted values."},
        {2012, "%1 class cannot be instantiated."},
        {2024, "An object cannot be added as a child of itself."},
        {2025, "The supplied DisplayObject must be a child of the caller."},
        {2030, "End of file was encountered."},
        {2058, "There was an error decompressing the data."},
        {2023, "Class %1 must inherit from Sprite to link to the root."},
        {2066, "The Timer delay specified is out of range."},
        {2071, "The Stage class does not implement this property or method."},
        {2078, "The name property of a Timeline-placed object cannot be modified."},
        {2088, "The Proxy class does not implement %1. It must be overridden by a subclass."},
        {2108, "Scene %1 was not found."},
        {2109, "Frame label %1 not found in scene %2."},
        {2150, "An object cannot be added as a child to one of it's children (or children's children, etc.)."},
    };
    return table;
}

}  // namespace

// Sets the limits first and installs the built-in classes last, because installing them needs the
// stack, the empty string, the common names and the public namespace.
Vm::Vm(std::function<void(const std::string&)> trace, const std::atomic<bool>* stop, int swfVersion,
       unsigned maxRecursion, unsigned timeoutSeconds)
    : trace_(std::move(trace)), stop_(stop), swfVersion_(swfVersion) {
    // Zero selects the default depth. Any other request is honoured only up to the engine's own
    // ceiling.
    maxDepth_ = maxRecursion ? std::min(maxRecursion, kMaxScriptRecursion) : kDefaultScriptRecursion;
    // Works like the depth: zero selects the default, and larger requests are cut to the maximum.
    // The template argument is needed because min() takes two values of one type.
    timeoutSeconds_ =
        timeoutSeconds ? std::min<double>(timeoutSeconds, kMaxScriptTimeoutSeconds) : kDefaultScriptTimeoutSeconds;
    maxObjects = kMaxScriptObjects;
    stack.resize(kMaxScriptStack);
    // Must come before internNs(), which reads the string of the URI it is given.
    emptyStr = intern(u"");
    // The order must match kNamePrototype and kNameLength, which index this list. Being interned,
    // the names can be compared by pointer in the property methods.
    commonNames = {intern("prototype"), intern("length")};
    publicNs_ = internNs(kNsPackage, emptyStr);
    as3Ns_ = internNs(kNsNamespace, intern("http://adobe.com/AS3/2006/builtin"));
    installBuiltins(*this);
}

// Frees the whole heap list, permanent cells included. The next link is read before the delete
// because it lies inside the cell being freed.
Vm::~Vm() {
    for (Cell* c = heap_; c;) {
        Cell* next = c->gcNext;
        delete c;
        c = next;
    }
}

// Returns the one shared cell for a text. The cell is permanent because interned_ keeps its
// pointer and isn't a root of the collector; a swept string would leave a dangling entry there.
// The cost is that each distinct interned text stays until the Vm ends.
Str* Vm::intern(const std::u16string& s) {
    auto it = interned_.find(s);
    if (it != interned_.end()) return it->second;
    Str* str = alloc<Str>(s);
    str->interned = true;
    str->permanent = true;
    interned_.emplace(s, str);
    return str;
}

Str* Vm::intern(const char* s) { return intern(utf8ToUtf16(s)); }

Str* Vm::newString(std::u16string s) {
    // The limit is in bytes and a code unit takes two, hence the halving.
    if (s.size() > kMaxScriptStringBytes / 2) throwError("RangeError", 1000);
    // Empty and one-character strings come from the intern table, so a script that walks through a
    // text character by character makes no new cell for a character already seen.
    if (s.size() <= 1) return intern(s);
    // Strings count by their bytes too: a loop that grows one string makes few cells but
    // much memory, which the next safe point then collects. Where no safe point comes (a
    // script run from native code), the heap's budget ends it as memory running out would.
    bytesSince_ += s.size() * sizeof(char16_t);
    if (bytesSince_ > kMaxScriptHeapBytes) throwError("RangeError", 1000);
    return alloc<Str>(std::move(s));
}

// Returns the one Namespace for a kind and URI, which lets Traits::find compare namespaces by
// pointer. kNsNamespace and kNsPackage share a group: the same URI asked for under either kind
// gives the same cell, and that cell keeps the kind of the first request.
Namespace* Vm::internNs(uint8_t kind, Str* uri) {
    uint8_t group = kind == kNsNamespace ? static_cast<uint8_t>(kNsPackage) : kind;
    // The key compares the URI by pointer, so a string with equal text but a different cell must
    // first be mapped to the interned one.
    uri = intern(uri->s);
    auto key = std::make_pair(group, uri);
    auto it = namespaces_.find(key);
    if (it != namespaces_.end()) return it->second;
    Namespace* ns = alloc<Namespace>(kind, uri);
    ns->permanent = true;
    namespaces_.emplace(key, ns);
    return ns;
}

// Builds the text of an error. For id 1125 with arguments 5 and 3 it gives "Error #1125: The index
// 5 is out of range 3." An unknown id gives just the number and an empty text, and an argument
// without a mark is ignored.
std::string Vm::errorMessage(int id, const std::vector<std::string>& args) {
    auto it = messages().find(id);
    std::string text = it == messages().end() ? "" : it->second;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string mark = "%" + std::to_string(i + 1);
        size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), args[i]);
    }
    return "Error #" + std::to_string(id) + ": " + text;
}

// Doesn't return: the script's Error object leaves as a C++ exception, so code after a call can
// rely on the tested condition.
void Vm::throwError(const char* cls, int id, const std::vector<std::string>& args) {
    throw ScriptThrow{makeError(cls, id, args)};
}

// Looks for the class under its plain name, then under flash.errors, and falls back to Error.
// count() is asked before the subscript because a subscript with an unknown name would insert a
// null class into the map.
Value Vm::makeError(const char* cls, int id, const std::vector<std::string>& args) {
    std::string inErrors = std::string("flash.errors.") + cls;
    ClassObject* c = builtins_.count(cls)        ? builtins_[cls]
                     : builtins_.count(inErrors) ? builtins_[inErrors]
                                                 : builtins_["Error"];
    Value msg = Value::string(newString(utf8ToUtf16(errorMessage(id, args))));
    Value argv[2] = {msg, Value::integer(id)};
    return constructClass(c, argv, 2);
}

void Vm::traceLine(const std::string& s) {
    if (trace_) trace_(s);
}

// --- Conversions ---

bool Vm::toBoolean(Value v) const {
    switch (v.tag) {
    case Tag::Undefined:
    case Tag::Null:
        return false;
    case Tag::Bool:
        return v.b;
    case Tag::Int:
        return v.i != 0;
    case Tag::Double:
        // Both zeros and NaN are false; any other number, infinities included, is true.
        return !(v.d == 0 || std::isnan(v.d));
    case Tag::String:
        return !v.s->s.empty();
    default:
        // Objects and namespaces are true whatever they contain, so a Boolean object that wraps
        // false or an empty array counts as true.
        return true;
    }
}

namespace {

// Compares code units directly because isspace() depends on the locale and isn't defined for
// values beyond unsigned char.
bool isSpace(char16_t c) {
    return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x2028 || c == 0x2029 ||
           c == 0xFEFF || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0x1680 || c == 0x202F || c == 0x205F;
}

}  // namespace

// Checks the whole text by hand before strtod sees it, since strtod alone would accept "nan",
// "inf" or a number followed by other text. " 12 " gives 12, "-0x1F" gives -31, and "12px" gives
// NaN.
double stringToNumber(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    // An empty or blank string counts as zero, not as NaN. From here on the text has at least one
    // character, which the sign test below relies on.
    if (b == e) return 0;
    std::string t;
    for (size_t i = b; i < e; ++i) {
        // No accepted form contains a character above 127, so giving up here also makes the
        // narrowing to char lossless.
        if (s[i] > 127) return NAN;
        t += static_cast<char>(s[i]);
    }
    bool neg = false;
    size_t p = 0;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        p = 1;
    }
    std::string body = t.substr(p);
    if (body == "Infinity") return neg ? -INFINITY : INFINITY;
    // A bare "0x" is too short for this branch. The decimal check then reads the 0, stops at the x
    // and returns NaN.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        double v = 0;
        for (size_t i = 2; i < body.size(); ++i) {
            char c = body[i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return NAN;
            // For "0x1F" v becomes 1, then 1 * 16 + 15 = 31. Collecting in a double means a long
            // literal loses precision instead of wrapping.
            v = v * 16 + d;
        }
        return neg ? -v : v;
    }
    // Decimal literal: digits [. digits] [e[+-]digits]
    size_t i = 0;
    // Set by a digit on either side of the point: "5." and ".5" are numbers, while "." is not.
    bool digits = false;
    while (i < body.size() && isdigit(static_cast<unsigned char>(body[i]))) ++i, digits = true;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && isdigit(static_cast<unsigned char>(body[i]))) ++i, digits = true;
    }
    if (!digits) return NAN;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        size_t k = j;
        while (k < body.size() && isdigit(static_cast<unsigned char>(body[k]))) ++k;
        // An exponent needs at least one digit, so "1e" and "1e+" are NaN as a whole instead of
        // being read as 1.
        if (k == j) return NAN;
        i = k;
    }
    // Anything left over, such as a unit or a second point, makes the entire string NaN.
    if (i != body.size()) return NAN;
    double v = std::strtod(body.c_str(), nullptr);
    // The sign was cut off before parsing and is applied here, so "-0" gives negative zero.
    return neg ? -v : v;
}

double Vm::toNumber(Value v) {
    switch (v.tag) {
    case Tag::Undefined:
        return NAN;
    case Tag::Null:
        return 0;
    case Tag::Bool:
        return v.b ? 1 : 0;
    case Tag::Int:
        return v.i;
    case Tag::Double:
        return v.d;
    case Tag::String:
        return stringToNumber(v.s->s);
    case Tag::Namespace:
        return stringToNumber(v.ns->uri->s);
    case Tag::Object:
        // The recursion goes one level deep: toPrimitive() returns something that isn't an object
        // or throws.
        return toNumber(toPrimitive(v, 1));
    }
    return NAN;
}

// Wraps modulo 2^32 and reads the result as signed, so 4294967295 becomes -1 and 2147483648
// becomes -2147483648.
int32_t Vm::toInt32(Value v) {
    if (v.tag == Tag::Int) return v.i;
    return static_cast<int32_t>(toUint32(v));
}

// Drops the fraction and wraps modulo 2^32, so that 4294967298.5 gives 2. NaN and the infinities
// give 0.
uint32_t Vm::toUint32(Value v) {
    if (v.tag == Tag::Int) return static_cast<uint32_t>(v.i);
    double d = toNumber(v);
    if (std::isnan(d) || std::isinf(d)) return 0;
    d = std::trunc(d);
    // The cast at the end is only defined for values that fit in a uint32_t, so the range is
    // reduced while the value is still a double.
    d = std::fmod(d, 4294967296.0);
    // fmod keeps the sign of its first operand: -1 stays -1 and becomes 4294967295 here.
    if (d < 0) d += 4294967296.0;
    return static_cast<uint32_t>(d);
}

// Writes a number in the language's own notation: plain digits for the middle range, an exponent
// for very large and very small values. It splits the number into its k significant digits and n,
// the place of the decimal point counted from the first digit. For 1234.5 the digits are 12345, k
// is 5 and n is 4.
std::string formatNumber(double d) {
    if (std::isnan(d)) return "NaN";
    // Catches negative zero as well, which prints without a sign.
    if (d == 0) return "0";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    std::string sign = d < 0 ? "-" : "";
    d = std::fabs(d);
    char buf[64];
    // Without a precision argument, to_chars gives the shortest digits that read back as the same
    // double, so 0.1 comes out as a single digit 1.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    size_t ePos = sci.find('e');
    std::string mant = sci.substr(0, ePos);
    int exp = std::atoi(sci.c_str() + ePos + 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    int k = static_cast<int>(digits.size());
    int n = exp + 1;
    std::string out;
    if (k <= n && n <= 21) {
        // 1e20 has k = 1 and n = 21 and is padded with 20 zeros. 1e21 has n = 22, fails the test
        // and is written as "1e+21".
        out = digits + std::string(n - k, '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, n) + "." + digits.substr(n);
    } else if (-6 < n && n <= 0) {
        // 0.000001 has n = -5 and gets five zeros after the point. 0.0000001 has n = -6 and falls
        // through to "1e-7".
        out = "0." + std::string(-n, '0') + digits;
    } else {
        int e = n - 1;
        out = digits.substr(0, 1);
        // A single digit takes no point, which gives "1e+21" and not "1.e+21".
        if (k > 1) out += "." + digits.substr(1);
        out += e >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(e));
    }
    return sign + out;
}

Str* Vm::numberToString(double d) {
    // Single digits skip the formatting and share interned strings. The range is tested before the
    // cast to int, because casting a double that doesn't fit is undefined.
    if (d >= 0 && d < 10 && d == static_cast<int>(d) && !std::signbit(d)) {
        char16_t c = static_cast<char16_t>(u'0' + static_cast<int>(d));
        return intern(std::u16string(1, c));
    }
    return newString(utf8ToUtf16(formatNumber(d)));
}

// A string comes back as the same cell, without a copy. Objects go through toPrimitive() with hint
// 2, so their toString is tried before valueOf and script code may run.
Str* Vm::toString(Value v) {
    switch (v.tag) {
    case Tag::Undefined:
        return intern("undefined");
    case Tag::Null:
        return intern("null");
    case Tag::Bool:
        return intern(v.b ? "true" : "false");
    case Tag::Int:
        if (v.i >= 0 && v.i < 10) return numberToString(v.i);
        return newString(utf8ToUtf16(std::to_string(v.i)));
    case Tag::Double:
        return numberToString(v.d);
    case Tag::String:
        return v.s;
    case Tag::Namespace:
        return v.ns->uri;
    case Tag::Object: {
        // XML is serialised natively and never reaches the script-visible toString lookup.
        if (isXmlObject(v.o)) return newString(xmlToString(*this, v));
        Value p = toPrimitive(v, 2);
        if (p.isObject()) return intern("[object Object]");
        return toString(p);
    }
    }
    return emptyStr;
}

// Reduces an object to a value that isn't one by calling its own methods. Hint 1 tries valueOf
// first, hint 2 toString first, and 0 leaves the choice to the kind of object. May run script, and
// throws error 1050 if neither method yields a primitive.
Value Vm::toPrimitive(Value v, int hint) {
    if (!v.isObject()) return v;
    if (isXmlObject(v.o)) return Value::string(newString(xmlToString(*this, v)));
    // Dates prefer text when no hint is given, so comparing a Date with a string compares its
    // written form, while other objects offer valueOf first.
    if (hint == 0) hint = v.o->kind == ObjKind::Date ? 2 : 1;
    const char* order[2] = {hint == 2 ? "toString" : "valueOf", hint == 2 ? "valueOf" : "toString"};
    for (const char* name : order) {
        Value f = getPublic(v, name);
        // A property of that name that can't be called is passed over, and the other method still
        // gets its turn.
        if (f.isObject() && (f.o->kind == ObjKind::Function || f.o->kind == ObjKind::Class)) {
            Value r = call(f, v, nullptr, 0);
            if (!r.isObject()) return r;
        }
    }
    throwError("TypeError", 1050, {});
}

// Differs from the class of the value: null gives "object", and so does a class object, because
// only the Function kind gives "function".
Str* Vm::typeOf(Value v) {
    switch (v.tag) {
    case Tag::Undefined:
        return intern("undefined");
    case Tag::Null:
        return intern("object");
    case Tag::Bool:
        return intern("boolean");
    case Tag::Int:
    case Tag::Double:
        return intern("number");
    case Tag::String:
        return intern("string");
    case Tag::Namespace:
        return intern("object");
    case Tag::Object:
        if (v.o->kind == ObjKind::Function) return intern("function");
        if (v.o->cls && (v.o->cls->dottedName == "XML" || v.o->cls->dottedName == "XMLList")) return intern("xml");
        return intern("object");
    }
    return intern("object");
}

// Compares without converting, but int and Number count as one type, so an Int 1 equals a Double
// 1. NaN differs from itself and the two zeros are equal, as in C++.
bool Vm::strictEquals(Value a, Value b) {
    if (a.isNumber() && b.isNumber()) return a.num() == b.num();
    if (a.tag != b.tag) return false;
    switch (a.tag) {
    case Tag::Undefined:
    case Tag::Null:
        return true;
    case Tag::Bool:
        return a.b == b.b;
    case Tag::String:
        // The pointer test is a shortcut for shared strings; different cells can still hold equal
        // text.
        return a.s == b.s || a.s->s == b.s->s;
    case Tag::Namespace:
        // Only the URI decides, compared by pointer; kind and prefix play no part.
        return a.ns->uri == b.ns->uri;
    case Tag::Object:
        if (a.o == b.o) return true;
        if (a.o->kind == ObjKind::Function && b.o->kind == ObjKind::Function) {
            // getTraitValue() makes a new closure each time a method is read, so pointer identity
            // would make obj.f === obj.f false. Two bound closures are equal if they have the same
            // method and the same receiver.
            auto* fa = static_cast<FunctionObject*>(a.o);
            auto* fb = static_cast<FunctionObject*>(b.o);
            return fa->bound && fb->bound && fa->method == fb->method && strictEquals(fa->boundThis, fb->boundThis);
        }
        if (a.o->kind == ObjKind::QName && b.o->kind == ObjKind::QName) {
            auto* qa = static_cast<BoxObject*>(a.o);
            auto* qb = static_cast<BoxObject*>(b.o);
            return strictEquals(qa->a, qb->a) && strictEquals(qa->b, qb->b);
        }
        return false;
    default:
        return false;
    }
}

// Compares with conversion. The order of the tests matters: each step relies on the earlier ones
// having dealt with their cases, and the recursive calls pass simpler operands, so the recursion
// ends.
bool Vm::looseEquals(Value a, Value b) {
    if (a.isNumber() && b.isNumber()) return a.num() == b.num();
    // Has to precede the equal-tag test, which would compare two XML objects by identity.
    if (isXmlValue(a) || isXmlValue(b)) return xmlEquals(*this, a, b);
    if (a.tag == b.tag) return strictEquals(a, b);
    if (a.isNullish() && b.isNullish()) return true;
    // Undefined and null equal each other and nothing else that gets here, so null == 0 and null
    // == "" are false.
    if (a.isNullish() || b.isNullish()) return false;
    if (a.isNumber() && b.isString()) return a.num() == toNumber(b);
    if (a.isString() && b.isNumber()) return toNumber(a) == b.num();
    // A boolean is compared as 0 or 1: true == "1" becomes 1 == "1" and then 1 == 1. true ==
    // "true" is false, because "true" converts to NaN.
    if (a.tag == Tag::Bool) return looseEquals(Value::integer(a.b), b);
    if (b.tag == Tag::Bool) return looseEquals(a, Value::integer(b.b));
    if (a.tag == Tag::Namespace || b.tag == Tag::Namespace) return toU16(a) == toU16(b);
    if (a.isObject() && !b.isObject()) return looseEquals(toPrimitive(a, 0), b);
    if (b.isObject() && !a.isObject()) return looseEquals(a, toPrimitive(b, 0));
    return false;
}

// Tests a < b and has three results: 1 for less, 0 for not less, -1 if either side is NaN. A
// caller that builds "a >= b" from this must treat -1 as false instead of merely negating the
// result. Operands are converted in the order given, which scripts can observe through valueOf.
int Vm::compare(Value a, Value b) {
    if (a.tag == Tag::Int && b.tag == Tag::Int) return a.i < b.i;
    a = toPrimitive(a, 1);
    b = toPrimitive(b, 1);
    // Two strings compare by code unit, so "10" comes before "9". As soon as one side isn't a
    // string, both are compared as numbers.
    if (a.isString() && b.isString()) return a.s->s < b.s->s;
    double x = toNumber(a), y = toNumber(b);
    if (std::isnan(x) || std::isnan(y)) return -1;
    return x < y;
}

Value Vm::add(Value a, Value b) {
    // The sum is formed in double so that it can't overflow: 2147483647 + 1 becomes 2147483648,
    // which Value::number stores as a Double.
    if (a.tag == Tag::Int && b.tag == Tag::Int) return Value::number(static_cast<double>(a.i) + b.i);
    if (a.isNumber() && b.isNumber()) return Value::number(a.num() + b.num());
    if (a.isString() && b.isString()) return Value::string(newString(a.s->s + b.s->s));
    // Has to come before the primitive conversion, which would turn both operands into text.
    if (isXmlValue(a) && isXmlValue(b)) return xmlConcat(*this, a, b);
    bool aDate = a.isObject() && a.o->kind == ObjKind::Date, bDate = b.isObject() && b.o->kind == ObjKind::Date;
    // A string or a Date on either side decides for concatenation at once, before toPrimitive()
    // would offer valueOf for the other objects.
    if (a.isString() || b.isString() || aDate || bDate) return Value::string(newString(toU16(a) + toU16(b)));
    Value pa = toPrimitive(a, 0), pb = toPrimitive(b, 0);
    if (pa.isString() || pb.isString()) return Value::string(newString(toU16(pa) + toU16(pb)));
    // What is left is numeric: true + 1 gives 2, null + 1 gives 1 and undefined + 1 gives NaN.
    return Value::number(toNumber(pa) + toNumber(pb));
}

// --- Types ---

ClassObject* Vm::classOf(Value v) {
    switch (v.tag) {
    case Tag::Bool:
        return builtins_["Boolean"];
    case Tag::Int:
        // Follows the stored tag, not how the script declared the value: a Number that holds 3 and
        // was made by Value::number is reported as int.
        return builtins_["int"];
    case Tag::Double:
        return builtins_["Number"];
    case Tag::String:
        return builtins_["String"];
    case Tag::Namespace:
        return builtins_["Namespace"];
    case Tag::Object:
        // An object may have no class recorded, in which case its kind decides.
        if (v.o->cls) return v.o->cls;
        if (v.o->kind == ObjKind::Class) return builtins_["Class"];
        return builtins_["Object"];
    default:
        // Undefined and null have no class. Callers that use the result directly reject both
        // values first.
        return nullptr;
    }
}

// A null class stands for the untyped "*", which accepts anything. Primitive types are decided by
// the value itself, the rest by a walk through base classes and interfaces.
bool Vm::isType(Value v, ClassObject* cls) {
    if (!cls) return true;
    switch (cls->builtinType) {
    case kTypeObject:
        return !v.isNullish();
    case kTypeInt:
        if (v.tag == Tag::Int) return true;
        // A whole Double within range counts as an int too, because the split between Int and
        // Double isn't visible to the language.
        return v.tag == Tag::Double && v.d == std::trunc(v.d) && v.d >= -2147483648.0 && v.d <= 2147483647.0;
    case kTypeUint:
        if (v.tag == Tag::Int) return v.i >= 0;
        return v.tag == Tag::Double && v.d == std::trunc(v.d) && v.d >= 0 && v.d <= 4294967295.0;
    case kTypeNumber:
        return v.isNumber();
    case kTypeString:
        return v.isString();
    case kTypeBoolean:
        return v.tag == Tag::Bool;
    default:
        break;
    }
    if (v.isNullish()) return false;
    ClassObject* c = classOf(v);
    // Class and Function are decided by the kind of object, which works even for objects whose cls
    // was never set, such as natives made before functionClass exists.
    if (cls == builtins_["Class"]) return v.isObject() && v.o->kind == ObjKind::Class;
    if (cls == builtins_["Function"]) return v.isObject() && v.o->kind == ObjKind::Function;
    // The step limit bounds the walk along the base classes.
    for (int guard = 0; c && guard < kMaxProtoChain; c = c->base, ++guard) {
        if (c == cls) return true;
        // Interfaces can extend others, so they are searched with a work list: implementing an
        // interface also means being of the types it extends.
        std::vector<ClassObject*> todo(c->interfaces.begin(), c->interfaces.end());
        while (!todo.empty()) {
            ClassObject* i = todo.back();
            todo.pop_back();
            if (i == cls) return true;
            todo.insert(todo.end(), i->interfaces.begin(), i->interfaces.end());
        }
    }
    return false;
}

// Names a value in error messages. The part after the @ is a fixed run of zeros, so the same error
// gives the same text in each run.
std::string Vm::describe(Value v) {
    if (v.isObject()) {
        ClassObject* c = classOf(v);
        if (v.o->kind == ObjKind::Class) return c ? c->qualifiedName + "$" : "Class";
        return (c ? c->qualifiedName : std::string("Object")) + "@00000000000";
    }
    return toUtf8(v);
}

// Converts a value to a declared type. Numbers, strings and booleans are converted; for other
// classes the value must already be an instance, or error 1034 is thrown. May run script through
// toNumber() or toString().
Value Vm::coerceTo(Value v, ClassObject* cls) {
    if (!cls) return v;
    switch (cls->builtinType) {
    case kTypeObject:
        // Only an untyped variable can hold undefined; in one typed Object it becomes null.
        return v.isUndefined() ? Value::null() : v;
    case kTypeInt:
        return Value::integer(toInt32(v));
    case kTypeUint:
        return Value::uinteger(toUint32(v));
    case kTypeNumber:
        return v.isNumber() ? v : Value::number(toNumber(v));
    case kTypeString:
        // Null stays null in a String variable, although toString() would turn it into the text
        // "null".
        return v.isNullish() ? Value::null() : Value::string(toString(v));
    case kTypeBoolean:
        return Value::boolean(toBoolean(v));
    case kTypeVoid:
        return Value();
    default:
        break;
    }
    // Reached for class types alone, as the basic types have returned above; null given to an int
    // has already become 0 there.
    if (v.isNullish()) return Value::null();
    if (isType(v, cls)) return v;
    throwError("TypeError", 1034, {describe(v), cls->dottedName});
}

// Finds the class that a type name refers to and remembers it in t. A null result has two
// meanings: with resolved set the type is "*" for good, without it the definition isn't there yet
// and the next call searches again.
ClassObject* Vm::resolveType(TypeRef& t) {
    if (t.resolved) return t.cls;
    if (!t.unit || t.mn == 0) {
        t.resolved = true;
        return nullptr;
    }
    const Multiname& mn = t.unit->multinames[t.mn];
    Value c;
    if (mn.kind == kMnTypeName) {
        // Handles parameterized types such as Vector.<int>. Base and parameter are resolved
        // through temporary references, so only the finished class is cached, in t. A null
        // parameter class is passed on to vectorClass() as it is.
        TypeRef base{t.unit, mn.typeBase}, param{t.unit, mn.typeParam};
        ClassObject* b = resolveType(base);
        ClassObject* p = resolveType(param);
        if (b && b->isVector) c = Value::object(vectorClass(p));
    } else if (mn.name && !mn.nss.empty()) {
        // void has no definition to look up, but it needs a class of its own so that coerceTo()
        // can turn a result into undefined.
        if (mn.name->s == u"void") {
            t.resolved = true;
            t.cls = builtins_["void"];
            return t.cls;
        }
        c = lookupDefinition(mn.name, mn.nss[0]);
    }
    if (!c.isObject() || c.o->kind != ObjKind::Class) {
        // Not defined (yet): coerce as *; resolve again next time.
        return nullptr;
    }
    // Cached only after a class was found, so a type used before its definition isn't fixed as
    // "*".
    t.cls = static_cast<ClassObject*>(c.o);
    t.resolved = true;
    return t.cls;
}

Value Vm::coerce(Value v, const TypeRef& t) {
    if (t.mn == 0 && !t.cls) return v;
    // The cast lets resolveType() store its result in a reference that callers hold as const; the
    // meaning of the type doesn't change.
    ClassObject* c = resolveType(const_cast<TypeRef&>(t));
    return coerceTo(v, c);
}

// --- Objects ---

Object* Vm::newObject() {
    // Tested at allocation so that a loop which does little else than create objects still meets
    // the stop flag, the deadline and the object limit.
    checkLimits();
    Object* o = alloc<Object>(ObjKind::Plain, builtins_["Object"]->instanceTraits.get(), objectProto);
    o->cls = builtins_["Object"];
    return o;
}

ArrayObject* Vm::newArray(size_t n) {
    ClassObject* c = builtins_["Array"];
    auto* a = alloc<ArrayObject>(ObjKind::Array, c->instanceTraits.get(), c->prototypeObj);
    a->cls = c;
    // Elements start as holes, not as undefined: reading one falls through to the prototype and
    // enumeration skips it. The script-visible length is kept apart from items because a sparse
    // array can be longer than its storage.
    a->items.resize(n, hole());
    a->length = static_cast<uint32_t>(n);
    return a;
}

Method* Vm::newNativeMethod(const char* name, NativeFn fn, int argc) {
    auto m = std::make_unique<Method>();
    m->native = fn;
    m->nativeArgs = argc;
    m->name = intern(name);
    m->displayName = name;
    // The Vm owns native methods until it ends. Each is held by its own pointer, so the raw
    // pointer returned stays valid when the vector grows.
    nativeMethods_.push_back(std::move(m));
    return nativeMethods_.back().get();
}

FunctionObject* Vm::newNative(const char* name, NativeFn fn, int argc) {
    // functionClass may still be null while the built-in classes are being set up, hence the test.
    // Such a function gets no traits.
    auto* f = alloc<FunctionObject>(ObjKind::Function, functionClass ? functionClass->instanceTraits.get() : nullptr,
                                    functionProto);
    f->cls = functionClass;
    f->method = newNativeMethod(name, fn, argc);
    return f;
}

// Makes the function value that a script gets when it reads a method without calling it. Since
// bound is set, call() uses self whatever receiver the caller supplies.
FunctionObject* Vm::methodClosure(Method* m, Value self) {
    auto* f = alloc<FunctionObject>(ObjKind::Function, functionClass->instanceTraits.get(), functionProto);
    f->cls = functionClass;
    f->method = m;
    f->scope = m->scope;
    f->boundThis = self;
    f->bound = true;
    return f;
}

Object* Vm::prototypeOf(Value v) {
    if (v.isObject()) return v.o->proto;
    // All numbers delegate to Number.prototype; int and uint have prototypes of their own
    // that no value inherits from.
    ClassObject* c = v.isNumber() ? builtins_["Number"] : classOf(v);
    return c ? c->prototypeObj : nullptr;
}

// Copies the defaults in slot order; the slot numbers in the bindings index this vector directly,
// so the layout of both must agree.
void Vm::initSlots(Object* o, Traits* t) { o->slots = t->slotDefaults; }

// Returns the array index that a name spells, or -1. Only the canonical form counts: "0" and "12"
// are indices, while "012", "-1" and "1.0" are ordinary names.
int64_t Vm::arrayIndex(Str* s) {
    const std::u16string& t = s->s;
    // Ten digits are enough for any valid index and keep the sum far below the range of int64_t.
    if (t.empty() || t.size() > 10) return -1;
    if (t.size() > 1 && t[0] == u'0') return -1;
    int64_t v = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    // The largest index is 4294967294, so that the length, index + 1, still fits in a uint32_t.
    return v < 4294967295LL ? v : -1;
}

// --- Property access ---

namespace {

// Tells whether a name can refer to a public property, the condition for reaching array elements
// and dynamic properties. A given namespace must be the public one itself. Without it, one
// suitable candidate in mn is enough, and no mn at all counts as public.
bool hasPublic(const Multiname* mn, Namespace* ns, Namespace* pub) {
    if (ns) return ns == pub;
    if (!mn || mn->anyNs) return true;
    for (Namespace* n : mn->nss)
        if (n == pub || (n->kind != kNsPrivate && n->uri->s.empty() && n->kind != kNsInternal)) return true;
    return false;
}

}  // namespace

// Reads a fixed member. obj is the receiver for methods and getters, holder the object whose slots
// are read. Callers pass a null holder for primitive values and must then keep to methods and
// accessors.
Value Vm::getTraitValue(Value obj, Object* holder, const Binding& b) {
    switch (b.kind) {
    case Binding::kSlot:
    case Binding::kConst:
    case Binding::kClassSlot:
        return holder->slots[b.slot];
    case Binding::kMethod:
        return Value::object(methodClosure(b.method, obj));
    case Binding::kAccessor:
        if (!b.getter) throwError("ReferenceError", 1077, {utf16ToUtf8(b.name->s), typeName(classOf(obj))});
        // A getter is script or native code: it may throw or change the object, so pointers into
        // the object's tables shouldn't be kept across this call.
        return invoke(b.getter, b.getter->scope, obj, nullptr, 0);
    }
    return Value();
}

// Writes a fixed member. init is what permits a write to a constant; without it the constant is
// read-only and error 1074 is thrown.
void Vm::setTraitValue(Value obj, Object* holder, const Binding& b, Value v, bool init) {
    switch (b.kind) {
    case Binding::kConst:
        if (!init) throwError("ReferenceError", 1074, {utf16ToUtf8(b.name->s), typeName(classOf(obj))});
        [[fallthrough]];
    case Binding::kSlot:
    case Binding::kClassSlot:
        // The value is coerced to the slot's declared type before it is stored, so a failed
        // coercion leaves the old value in place.
        holder->slots[b.slot] = coerce(v, holder->traits->slotTypes[b.slot]);
        return;
    case Binding::kMethod:
        throwError("ReferenceError", 1037, {utf16ToUtf8(b.name->s), typeName(classOf(obj))});
    case Binding::kAccessor:
        if (!b.setter) throwError("ReferenceError", 1074, {utf16ToUtf8(b.name->s), typeName(classOf(obj))});
        invoke(b.setter, b.setter->scope, obj, &v, 1);
        return;
    }
}

// Packs a name into the QName object that proxy methods receive. With no single namespace known,
// the URI is empty.
Value Vm::proxyName(Str* name, Namespace* ns) {
    Value args[2] = {Value::string(ns ? ns->uri : emptyStr), Value::string(name)};
    return constructClass(builtins_["QName"], args, 2);
}

// Calls one of the hooks a Proxy subclass overrides. They live in a namespace of their own, so a
// public method that happens to be called getProperty isn't mistaken for one. A missing hook gives
// error 2088.
Value Vm::proxyCall(Value obj, const char* method, std::vector<Value> args) {
    Namespace* proxyNs = internNs(kNsNamespace, intern("http://www.adobe.com/2006/actionscript/flash/proxy"));
    Traits* t = obj.o->traits;
    int32_t b = t->find(intern(method), nullptr, proxyNs);
    if (b < 0 || t->bindings[b].kind != Binding::kMethod) throwError("Error", 2088, {method});
    Method* m = t->bindings[b].method;
    return invoke(m, m->scope, obj, args.data(), static_cast<int>(args.size()));
}

// Reads a property. The sources are tried from the most specific to the most general, and the
// first hit wins. If there is none, the answer is undefined for a dynamic object and error 1069
// for a sealed one or a primitive value.
Value Vm::getProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns) {
    if (obj.isNullish()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
    Object* o = obj.isObject() ? obj.o : nullptr;
    if (o && isXmlObject(o)) return xmlGetProperty(*this, o, mn, name, ns);
    // A proxy is asked only for names its class doesn't declare, so its real members work as
    // usual.
    if (o && o->cls && o->cls->isProxy && o->traits->find(name, mn, ns) < 0)
        return proxyCall(obj, "getProperty",
                         {proxyName(name, ns                          ? ns
                                          : mn && mn->nss.size() == 1 ? mn->nss[0]
                                                                      : nullptr)});
    if (o) {
        if ((o->kind == ObjKind::Array || o->kind == ObjKind::Vector) && hasPublic(mn, ns, publicNs_)) {
            int64_t i = arrayIndex(name);
            if (i >= 0) {
                auto* a = static_cast<ArrayObject*>(o);
                // A hole, or an index past the end of an Array, goes on to the later sources.
                // Elements too far out for items are found there as dynamic properties.
                if (i < static_cast<int64_t>(a->items.size()) && !isHole(a->items[i])) return a->items[i];
                if (o->kind == ObjKind::Vector)
                    throwError("RangeError", 1125, {std::to_string(i), std::to_string(a->items.size())});
            } else if (o->kind == ObjKind::Vector && !name->s.empty() &&
                       (name->s[0] == u'-' || (name->s[0] >= u'0' && name->s[0] <= u'9'))) {
                // Any other number is outside a Vector too.
                double d = stringToNumber(name->s);
                // Names like "-1" or "1.5" are numbers but not indices, and give the same range
                // error on a Vector as an index past its end. "1x" converts to NaN and is looked
                // up as an ordinary name.
                if (!std::isnan(d))
                    throwError(
                        "RangeError", 1125,
                        {toUtf8(Value::string(name)), std::to_string(static_cast<ArrayObject*>(o)->items.size())});
            }
        }
        if (o->kind == ObjKind::ByteArray && hasPublic(mn, ns, publicNs_)) {
            int64_t i = arrayIndex(name);
            if (i >= 0) {
                auto* b = static_cast<BoxObject*>(o);
                // Reading past the end gives undefined here, where a Vector throws.
                return i < static_cast<int64_t>(b->bytes.size()) ? Value::integer(b->bytes[i]) : Value();
            }
        }
        if (o->traits) {
            int32_t b = o->traits->find(name, mn, ns);
            if (b >= 0) return getTraitValue(obj, o, o->traits->bindings[b]);
        }
        if (o->kind == ObjKind::Class) {
            // A class object is an instance of Class: its methods and accessors apply.
            Traits* ct = builtins_["Class"]->instanceTraits.get();
            int32_t b = ct->find(name, mn, ns);
            // Slots are passed over because their numbers belong to the layout of Class, while
            // holder is o, whose slots follow its own traits.
            if (b >= 0 && ct->bindings[b].kind != Binding::kSlot) return getTraitValue(obj, o, ct->bindings[b]);
        }
        if (o->dyn && hasPublic(mn, ns, publicNs_))
            if (Value* v = o->dyn->find(name)) return *v;
        // Compared by pointer, so this relies on name being interned.
        if (o->kind == ObjKind::Class && name == commonNames[kNamePrototype])
            return Value::object(static_cast<ClassObject*>(o)->prototypeObj);
        if (o->kind == ObjKind::Class && name == commonNames[kNameLength]) return Value::integer(1);
    } else {
        ClassObject* c = classOf(obj);
        int32_t b = c->instanceTraits->find(name, mn, ns);
        if (b >= 0) {
            const Binding& bd = c->instanceTraits->bindings[b];
            // A primitive has no slots of its own, and holder is null here, so only methods and
            // accessors may go through.
            if (bd.kind == Binding::kAccessor || bd.kind == Binding::kMethod) return getTraitValue(obj, nullptr, bd);
        }
    }
    if (hasPublic(mn, ns, publicNs_)) {
        int guard = 0;
        // Starts one step up, because the object's own dynamic properties were searched above. The
        // step limit ends the walk even if scripts have linked prototypes into a loop.
        for (Object* p = o ? o->proto : prototypeOf(obj); p && guard < kMaxProtoChain; p = p->proto, ++guard) {
            if (p->dyn)
                if (Value* v = p->dyn->find(name)) return *v;
        }
    }
    if ((o && o->sealed) || !o) throwError("ReferenceError", 1069, {utf16ToUtf8(name->s), typeName(classOf(obj))});
    return Value();
}

// Writes a property. Prototypes aren't consulted: a name that isn't a fixed member is created on
// the object itself, or refused if the object is sealed or the name isn't public.
void Vm::setProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns, Value v, bool init) {
    if (obj.isNullish()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
    Object* o = obj.isObject() ? obj.o : nullptr;
    if (o && isXmlObject(o)) return xmlSetProperty(*this, o, mn, name, ns, v);
    if (o && o->cls && o->cls->isProxy && o->traits->find(name, mn, ns) < 0) {
        proxyCall(obj, "setProperty", {proxyName(name, ns ? ns : mn && mn->nss.size() == 1 ? mn->nss[0] : nullptr), v});
        return;
    }
    // A primitive can't hold new properties. Only a setter of its class can take the value; a
    // method or an unknown name is an error.
    if (!o) {
        ClassObject* c = classOf(obj);
        int32_t b = c->instanceTraits->find(name, mn, ns);
        if (b >= 0 && c->instanceTraits->bindings[b].kind == Binding::kAccessor) {
            setTraitValue(obj, nullptr, c->instanceTraits->bindings[b], v, init);
            return;
        }
        if (b >= 0 && c->instanceTraits->bindings[b].kind == Binding::kMethod)
            throwError("ReferenceError", 1037, {utf16ToUtf8(name->s), typeName(c)});
        throwError("ReferenceError", 1056, {utf16ToUtf8(name->s), typeName(c)});
    }
    if ((o->kind == ObjKind::Array || o->kind == ObjKind::Vector) && hasPublic(mn, ns, publicNs_)) {
        int64_t i = arrayIndex(name);
        if (i >= 0) {
            auto* a = static_cast<ArrayObject*>(o);
            if (o->kind == ObjKind::Vector) {
                // Writing exactly at the end appends, unless the Vector is fixed. With 3 elements,
                // index 3 makes it 4 long and index 4 is out of range.
                if (i > static_cast<int64_t>(a->items.size()) ||
                    (a->fixed && i == static_cast<int64_t>(a->items.size())))
                    throwError("RangeError", 1125, {std::to_string(i), std::to_string(a->items.size())});
                // Coerced before the vector is touched, so a value of the wrong type leaves both
                // length and contents unchanged.
                Value cv = coerceTo(v, a->elementType);
                if (i == static_cast<int64_t>(a->items.size())) a->items.push_back(cv);
                else a->items[i] = cv;
                a->length = static_cast<uint32_t>(a->items.size());
                return;
            }
            if (i < static_cast<int64_t>(a->items.size())) {
                a->items[i] = v;
                return;
            }
            // Gaps of less than 2^20 elements are filled with holes. Writing index 5 of an empty
            // array makes 6 items, the first five of them holes, and a length of 6.
            if (i < static_cast<int64_t>(a->items.size()) + (1 << 20) &&
                i < static_cast<int64_t>(kMaxScriptStringBytes)) {
                a->items.resize(i + 1, hole());
                a->items[i] = v;
                if (a->length < i + 1) a->length = static_cast<uint32_t>(i + 1);
                return;
            }
            // A write further out, such as index 2000000 of an empty array, raises only the
            // length, to 2000001. The value then becomes a dynamic property below, which avoids
            // storing millions of holes.
            if (a->length < i + 1) a->length = static_cast<uint32_t>(i + 1);
        }
    }
    if (o->kind == ObjKind::ByteArray && hasPublic(mn, ns, publicNs_)) {
        int64_t i = arrayIndex(name);
        if (i >= 0) {
            auto* b = static_cast<BoxObject*>(o);
            if (i >= static_cast<int64_t>(kMaxScriptStringBytes)) throwError("RangeError", 1000);
            // Writing past the end grows the array and fills the gap with zero bytes. Only the low
            // 8 bits are kept, so 257 is stored as 1 and -1 as 255.
            if (i >= static_cast<int64_t>(b->bytes.size())) b->bytes.resize(i + 1);
            b->bytes[i] = static_cast<uint8_t>(toInt32(v));
            return;
        }
    }
    if (o->traits) {
        int32_t b = o->traits->find(name, mn, ns);
        if (b >= 0) {
            setTraitValue(obj, o, o->traits->bindings[b], v, init);
            return;
        }
    }
    if (o->kind == ObjKind::Class && name == commonNames[kNamePrototype])
        throwError("ReferenceError", 1074, {"prototype", typeName(classOf(obj))});
    if (o->sealed || !hasPublic(mn, ns, publicNs_))
        throwError("ReferenceError", 1056, {utf16ToUtf8(name->s), typeName(classOf(obj))});
    // The dynamic table is looked up by pointer; a name computed at run time has to become its
    // interned twin first.
    if (!name->interned) name = intern(name->s);
    o->props().set(name, v);
    if (o->props().live > kMaxScriptStringBytes) throwError("RangeError", 1000);
}

// Tells whether a property exists, following the same sources as getProperty() without running
// getters. A proxy's own hook may still run script.
bool Vm::hasProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns) {
    if (obj.isNullish()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
    Object* o = obj.isObject() ? obj.o : nullptr;
    if (o && isXmlObject(o)) return xmlHasProperty(*this, o, mn, name, ns);
    if (o && o->cls && o->cls->isProxy && o->traits->find(name, mn, ns) < 0)
        return toBoolean(proxyCall(obj, "hasProperty",
                                   {proxyName(name, ns                          ? ns
                                                    : mn && mn->nss.size() == 1 ? mn->nss[0]
                                                                                : nullptr)}));
    if (o && (o->kind == ObjKind::Array || o->kind == ObjKind::Vector)) {
        int64_t i = arrayIndex(name);
        auto* a = static_cast<ArrayObject*>(o);
        // A hole doesn't count as present, although it lies within the length; an element set to
        // undefined does.
        if (i >= 0 && i < static_cast<int64_t>(a->items.size()) && !isHole(a->items[i])) return true;
    }
    if (o && o->traits && o->traits->find(name, mn, ns) >= 0) return true;
    if (!o && classOf(obj)->instanceTraits->find(name, mn, ns) >= 0) return true;
    if (!hasPublic(mn, ns, publicNs_)) return false;
    if (o && o->dyn && o->dyn->find(name)) return true;
    int guard = 0;
    for (Object* p = o ? o->proto : prototypeOf(obj); p && guard < kMaxProtoChain; p = p->proto, ++guard)
        if (p->dyn && p->dyn->find(name)) return true;
    return false;
}

bool Vm::deleteProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns) {
    if (obj.isNullish()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
    if (!obj.isObject()) return false;
    Object* o = obj.o;
    if (isXmlObject(o)) return xmlDeleteProperty(*this, o, mn, name, ns);
    if (o->cls && o->cls->isProxy && o->traits->find(name, mn, ns) < 0)
        return toBoolean(proxyCall(obj, "deleteProperty",
                                   {proxyName(name, ns                          ? ns
                                                    : mn && mn->nss.size() == 1 ? mn->nss[0]
                                                                                : nullptr)}));
    if (o->kind == ObjKind::Array) {
        int64_t i = arrayIndex(name);
        auto* a = static_cast<ArrayObject*>(o);
        if (i >= 0 && i < static_cast<int64_t>(a->items.size())) {
            // Leaves a hole, so the later elements keep their indices and the length stays the
            // same.
            a->items[i] = hole();
            return true;
        }
    }
    // Members declared by the class can't be removed, which the script sees as false.
    if (o->traits && o->traits->find(name, mn, ns) >= 0) return false;
    if (o->kind == ObjKind::Class && (name == commonNames[kNamePrototype] || name == commonNames[kNameLength]))
        return false;
    if (!o->dyn) return true;
    if (!name->interned) {
        auto it = interned_.find(name->s);
        // Keys are interned when they are stored, so a text that isn't in the table can't be a key
        // here. Asking the table instead of calling intern() avoids adding a permanent string just
        // for a deletion.
        if (it == interned_.end()) return true;
        name = it->second;
    }
    o->dyn->remove(name);
    // Deleting a name that doesn't exist also succeeds; the result of remove() is therefore not
    // used.
    return true;
}

// For native code that knows a name as plain text. With no Multiname the trait search can't be
// cached, so each call does the full lookup.
Value Vm::getPublic(Value obj, const char* name) { return getProperty(obj, nullptr, intern(name), publicNs_); }

void Vm::setPublic(Value obj, const char* name, Value v) { setProperty(obj, nullptr, intern(name), publicNs_, v); }

Value Vm::callPublic(Value obj, const char* name, std::vector<Value> args) {
    Value f = getPublic(obj, name);
    return call(f, obj, args.data(), static_cast<int>(args.size()));
}

// Calls a property by name. lex means that the name was found through the scope chain, so a
// function kept in a variable gets no receiver from obj. Methods are bound to obj in either case.
Value Vm::callProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns, Value* args, int argc, bool lex) {
    if (obj.isNullish()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
    Object* o = obj.isObject() ? obj.o : nullptr;
    if (o && isXmlObject(o)) return xmlCallProperty(*this, o, mn, name, ns, args, argc);
    if (o && o->cls && o->cls->isProxy && o->traits->find(name, mn, ns) < 0) {
        // The hook receives the name first and the call's own arguments after it.
        std::vector<Value> all{proxyName(name, ns ? ns : mn && mn->nss.size() == 1 ? mn->nss[0] : nullptr)};
        all.insert(all.end(), args, args + argc);
        return proxyCall(obj, "callProperty", all);
    }
    Traits* t = o ? o->traits : classOf(obj)->instanceTraits.get();
    // A class object's own traits hold its static members. If the name isn't among them, the
    // methods every class inherits from Class are used.
    if (o && o->kind == ObjKind::Class && t->find(name, mn, ns) < 0) t = builtins_["Class"]->instanceTraits.get();
    if (t) {
        int32_t b = t->find(name, mn, ns);
        if (b >= 0) {
            const Binding& bd = t->bindings[b];
            // The common case goes straight to the method and saves the closure that reading it as
            // a value would allocate.
            if (bd.kind == Binding::kMethod) return invoke(bd.method, bd.method->scope, obj, args, argc);
            Value f = getTraitValue(obj, o, bd);
            // Calling a class is a conversion, not a method call, so lex plays no part.
            if (bd.kind == Binding::kClassSlot || (f.isObject() && f.o->kind == ObjKind::Class))
                return call(f, obj, args, argc);
            if (!f.isObject() || f.o->kind != ObjKind::Function) throwError("TypeError", 1006, {utf16ToUtf8(name->s)});
            // With a null receiver call() substitutes the global object of the function's script.
            return call(f, lex ? Value::null() : obj, args, argc);
        }
    }
    // A missing method of a class object is "not a function" rather than a missing property.
    if (o && o->kind == ObjKind::Class && !hasProperty(obj, mn, name, ns))
        throwError("TypeError", 1006, {utf16ToUtf8(name->s)});
    Value f = getProperty(obj, mn, name, ns);
    if (!f.isObject() || (f.o->kind != ObjKind::Function && f.o->kind != ObjKind::Class)) {
        throwError("TypeError", 1006, {f.isUndefined() ? utf16ToUtf8(name->s) : "value"});
    }
    return call(f, lex ? Value::null() : obj, args, argc);
}

// Calls any callable value. For a class that is a conversion: int("5") has no callFn or one
// argument coerced to the class, and without callFn exactly one argument is required.
Value Vm::call(Value f, Value self, Value* args, int argc) {
    if (!f.isObject()) throwError("TypeError", 1006, {"value"});
    if (f.o->kind == ObjKind::Class) {
        auto* c = static_cast<ClassObject*>(f.o);
        if (c->callFn) return c->callFn(*this, f, args, argc);
        if (argc != 1) throwError("ArgumentError", 1112, {std::to_string(argc)});
        return coerceTo(args[0], c);
    }
    if (f.o->kind != ObjKind::Function) throwError("TypeError", 1006, {"value"});
    auto* fn = static_cast<FunctionObject*>(f.o);
    if (!fn->method) return Value();  // new Function(): an empty function
    // The stored receiver overrides the one passed in, which is why a method handed around as a
    // callback still sees its own object.
    if (fn->bound) self = fn->boundThis;
    // A function closure called without a receiver runs with the global object of its script.
    else if (self.isNullish() && !fn->method->native)
        self = fn->scope && !fn->scope->scopes.empty() ? fn->scope->scopes[0] : Value::object(global);
    return invoke(fn->method, fn->scope, self, args, argc, fn);
}

Value Vm::construct(Value f, Value* args, int argc) {
    if (!f.isObject()) throwError("TypeError", 1007);
    if (f.o->kind == ObjKind::Class) return constructClass(static_cast<ClassObject*>(f.o), args, argc);
    if (f.o->kind == ObjKind::Function) {
        auto* fn = static_cast<FunctionObject*>(f.o);
        if (!fn->method) return Value::object(newObject());
        // Bound methods and native functions can't serve as constructors; only a plain script
        // function has a prototype for the new object.
        if (fn->bound || fn->method->native) throwError("TypeError", 1064, {fn->method->displayName});
        Value protoV = getPublic(f, "prototype");
        Object* o = newObject();
        // If the script has replaced prototype with a primitive, the object keeps the default
        // prototype that newObject() gave it.
        if (protoV.isObject()) o->proto = protoV.o;
        Value ov = Value::object(o);
        // Until the constructor returns, only this C++ local may refer to the object, and the
        // collector doesn't see locals. markRoots() reads pinned_, so the object survives a
        // collection during the call.
        pinned_.push_back(ov);
        Value r;
        try {
            r = invoke(fn->method, fn->scope, ov, args, argc, fn);
        } catch (...) {
            // The pins work as a stack, so this one must go on the error path too, or the object
            // would stay alive and later pops would remove the wrong entry.
            pinned_.pop_back();
            throw;
        }
        pinned_.pop_back();
        // A function that returns an object replaces the new one; any other result is ignored.
        return r.isObject() ? r : ov;
    }
    throwError("TypeError", 1007);
}

// Makes an instance of a class. A constructFn takes over the whole job, allocation included;
// otherwise the slots get their defaults before the constructor runs. Unlike construct(), the
// constructor's return value is ignored.
Value Vm::constructClass(ClassObject* c, Value* args, int argc) {
    if (c->isInterface) throwError("TypeError", 1007);
    if (c->constructFn) return c->constructFn(*this, Value::object(c), args, argc);
    checkLimits();
    Value ov = Value::object(newInstance(c));
    if (c->init) {
        // Pinned for the same reason as in construct(): nothing else may hold the object while its
        // constructor runs.
        pinned_.push_back(ov);
        try {
            invoke(c->init, c->init->scope, ov, args, argc);
        } catch (...) {
            pinned_.pop_back();
            throw;
        }
        pinned_.pop_back();
    }
    return ov;
}

// Allocates without running a constructor. The kind selects the C++ type, and other code casts by
// kind, so the two must agree: an Array or Vector has to be an ArrayObject. A new kind without a
// case here becomes a BoxObject.
Object* Vm::newInstance(ClassObject* c) {
    Object* o;
    switch (c->instanceKind) {
    case ObjKind::Array:
    case ObjKind::Vector:
        o = alloc<ArrayObject>(c->instanceKind, c->instanceTraits.get(), c->prototypeObj);
        break;
    case ObjKind::Error:
        o = alloc<ErrorObject>(c->instanceKind, c->instanceTraits.get(), c->prototypeObj);
        break;
    case ObjKind::Function:
        o = alloc<FunctionObject>(c->instanceKind, c->instanceTraits.get(), c->prototypeObj);
        break;
    case ObjKind::Plain:
        o = alloc<Object>(c->instanceKind, c->instanceTraits.get(), c->prototypeObj);
        break;
    case ObjKind::Dispatcher:
    case ObjKind::Event:
        o = newNativeInstance(*this, c);
        break;
    default:
        o = alloc<BoxObject>(c->instanceKind, c->instanceTraits.get(), c->prototypeObj);
        break;
    }
    o->cls = c;
    o->sealed = c->instancesSealed;
    // Comes last because the native branch also ends here: all kinds get class, sealing and slot
    // defaults in one place.
    initSlots(o, c->instanceTraits.get());
    return o;
}

// The single gateway to running code. Native functions get the receiver and arguments directly;
// scope and callee matter only to the interpreter.
Value Vm::invoke(Method* m, ScopeChain* scope, Value self, Value* args, int argc, FunctionObject* callee) {
    if (m->native) {
        if (m->nativeArgs >= 0 && argc > m->nativeArgs && false) {
        }
        NativeScope guard(*this);
        return m->native(*this, self, args, argc);
    }
    return interpret(m, scope, self, args, argc, callee);
}

// --- Enumeration ---

uint32_t Vm::nextIndex(Object* o, uint32_t index) {
    // Enumeration works with 1-based numbers: start with 0, pass each result back in, and stop
    // when 0 returns. Elements or map entries come first, then dynamic properties. For items x,
    // hole, y and one dynamic property, the sequence is 1, 3, 4, 0. nameAt() and valueAt() must
    // use the same numbering.
    if (o->cls && o->cls->isProxy)
        return toUint32(proxyCall(Value::object(o), "nextNameIndex", {Value::uinteger(index)}));
    if (isXmlObject(o)) return xmlNextIndex(o, index);
    uint32_t arrayCount = 0;
    if (o->kind == ObjKind::Array || o->kind == ObjKind::Vector)
        arrayCount = static_cast<uint32_t>(static_cast<ArrayObject*>(o)->items.size());
    if (o->kind == ObjKind::Dictionary) arrayCount = static_cast<uint32_t>(static_cast<BoxObject*>(o)->map.size());
    if (o->kind == ObjKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        while (index < arrayCount && isHole(a->items[index])) ++index;
    }
    if (index < arrayCount) return index + 1;
    // The rest of the number is a position in the dynamic table. Removed entries still occupy
    // positions there and are skipped by their null key.
    size_t i = index - arrayCount;
    if (o->dyn)
        for (; i < o->dyn->entries.size(); ++i)
            if (o->dyn->entries[i].key && o->dyn->entries[i].enumerable)
                return static_cast<uint32_t>(arrayCount + i + 1);
    return 0;
}

Value Vm::nameAt(Object* o, uint32_t index) {
    // Takes a number that nextIndex() returned. A proxy numbers its properties itself, so its
    // number is passed through unchanged.
    if (o->cls && o->cls->isProxy) return proxyCall(Value::object(o), "nextName", {Value::uinteger(index)});
    if (isXmlObject(o)) return Value::string(toString(Value::integer(static_cast<int32_t>(index - 1))));
    uint32_t arrayCount = 0;
    if (o->kind == ObjKind::Array || o->kind == ObjKind::Vector)
        arrayCount = static_cast<uint32_t>(static_cast<ArrayObject*>(o)->items.size());
    if (o->kind == ObjKind::Dictionary) {
        auto* d = static_cast<BoxObject*>(o);
        arrayCount = static_cast<uint32_t>(d->map.size());
        // Gives back the key itself, so a Dictionary keyed by objects yields those objects and not
        // their text.
        if (index >= 1 && index <= arrayCount) return d->map[index - 1].first;
    }
    if (index >= 1 && index <= arrayCount) {
        if (o->kind == ObjKind::Vector || o->kind == ObjKind::Array)
            return Value::integer(static_cast<int32_t>(index - 1));
        return Value::string(toString(Value::integer(static_cast<int32_t>(index - 1))));
    }
    // Undoes the count + i + 1 of nextIndex(): with 3 elements, number 4 is entry 0. An index of 0
    // wraps to a huge value and fails the bound test below.
    size_t i = index - arrayCount - 1;
    if (o->dyn && i < o->dyn->entries.size() && o->dyn->entries[i].key) {
        // Index-like names come back as numbers, as the reference stores them.
        Str* key = o->dyn->entries[i].key;
        int64_t asIndex = arrayIndex(key);
        // The upper bound is the largest value an Int can hold; higher index-like names stay
        // strings.
        if (asIndex >= 0 && asIndex <= 0x7FFFFFFF) return Value::integer(static_cast<int32_t>(asIndex));
        return Value::string(key);
    }
    return Value();
}

Value Vm::valueAt(Object* o, uint32_t index) {
    // Mirrors the numbering of nameAt(), so the same number gives the name there and the matching
    // value here.
    if (o->cls && o->cls->isProxy) return proxyCall(Value::object(o), "nextValue", {Value::uinteger(index)});
    if (isXmlObject(o)) return xmlValueAt(o, index);
    uint32_t arrayCount = 0;
    if (o->kind == ObjKind::Array || o->kind == ObjKind::Vector) {
        auto* a = static_cast<ArrayObject*>(o);
        arrayCount = static_cast<uint32_t>(a->items.size());
        if (index >= 1 && index <= arrayCount) {
            Value v = a->items[index - 1];
            // Strips the hole mark, so that the script gets a plain undefined and storing it
            // elsewhere doesn't create a hole.
            v.flags = 0;
            return v;
        }
    }
    if (o->kind == ObjKind::Dictionary) {
        auto* d = static_cast<BoxObject*>(o);
        arrayCount = static_cast<uint32_t>(d->map.size());
        if (index >= 1 && index <= arrayCount) return d->map[index - 1].second;
    }
    size_t i = index - arrayCount - 1;
    if (o->dyn && i < o->dyn->entries.size() && o->dyn->entries[i].key) return o->dyn->entries[i].value;
    return Value();
}

// --- Limits and the collector ---

void Vm::checkLimits() {
    // Polled while scripts run; throws to unwind them. Relaxed ordering is enough, since the flag
    // carries no other data with it.
    if (stop_ && stop_->load(std::memory_order_relaxed)) {
        if (stopReason_.empty()) stopReason_ = "the player asked the script to stop";
        throw ScriptThrow{Value()};
    }
    // The reason stays set, so a script that catches the exception is stopped again at the next
    // check.
    if (!stopReason_.empty()) throw ScriptThrow{Value()};
    if (timed_ && std::chrono::steady_clock::now() > deadline_) {
        // Cleared before makeError(), which can come back here through constructClass() and would
        // find the deadline still passed.
        timed_ = false;
        Value e = makeError("Error", 1502);
        // Set after the error object is built for the same reason: a reason already in place would
        // make the nested check throw undefined instead.
        stopReason_ = "a script ran longer than " + formatNumber(timeoutSeconds_) + " seconds";
        throw ScriptThrow{e};
    }
    if (liveCells_ > maxObjects) {
        stopReason_ = "the scripts made more than " + std::to_string(maxObjects) + " objects";
        // Throws an interned string instead of an Error object, because building one would need
        // more cells and could run into this same check.
        throw ScriptThrow{Value::string(intern("Error: Error #1000: The system is out of memory."))};
    }
}

void Vm::collectIfNeeded() {
    // Collects after enough new cells or enough string bytes. While native code is active nothing
    // is collected, since cells held only in C++ locals aren't among the roots and would be freed.
    if (nativeDepth_ == 0 && (allocatedSince_ >= nextCollect_ || bytesSince_ >= kScriptHeapGrowthToCollect)) collect();
}

// Marks what is reachable without going through another cell. Whatever the Vm holds outside the
// heap has to be listed here; a forgotten field leaves a pointer to a freed cell after the next
// collection.
void Vm::markRoots(Gc& gc) {
    // Values above sp are leftovers of finished work, and marking them would keep garbage alive.
    for (size_t i = 0; i < sp && i < stack.size(); ++i) gc.mark(stack[i]);
    for (const Value& v : pinned_) gc.mark(v);
    gc.mark(global);
    gc.mark(objectProto);
    gc.mark(functionProto);
    if (markDisplayWorld) markDisplayWorld(*this, gc);
    gc.mark(domainMemory);
    for (auto& [k, c] : builtins_) gc.mark(static_cast<Cell*>(c));
    // The permanent flag saves the namespace itself but not what it refers to, so it is marked
    // like the others.
    for (auto& [k, ns] : namespaces_) gc.mark(ns);
    // A pending timer may hold the only reference to its function and arguments.
    for (const Timer& t : timers_) {
        gc.mark(t.fn);
        for (const Value& v : t.args) gc.mark(v);
    }
    for (Str* s : commonNames) gc.mark(s);
    gc.mark(emptyStr);
    // Loaded code refers to cells from plain C++ structures, which have no trace() of their own
    // and are walked here.
    for (auto& u : units_) {
        for (Str* s : u->strings) gc.mark(s);
        for (Namespace* n : u->namespaces) gc.mark(n);
        for (auto& mn : u->multinames) {
            gc.mark(mn.name);
            for (Namespace* n : mn.nss) gc.mark(n);
        }
        for (ClassObject* c : u->classes) gc.mark(static_cast<Cell*>(c));
        for (Object* g : u->scriptGlobals) gc.mark(g);
        for (auto& m : u->methods)
            if (m) gc.mark(m->scope);
        for (auto& t : u->traits)
            for (const Value& v : t->slotDefaults) gc.mark(v);
    }
    // Traits and methods of native classes belong to the Vm, not to a unit, so they need their own
    // pass.
    for (auto& t : nativeTraits_)
        for (const Value& v : t->slotDefaults) gc.mark(v);
    for (auto& m : nativeMethods_) gc.mark(m->scope);
    for (auto& [k, entries] : domain_) gc.mark(k);
}

// Marks everything reachable, then frees the rest of the heap list. Must run only at a point where
// each cell still needed can be reached from the roots.
void Vm::collect() {
    Gc gc;
    markRoots(gc);
    // A work list takes the place of recursion, so a long chain of objects, such as a linked list
    // made by a script, can't overflow the C++ stack.
    while (!gc.grey.empty()) {
        Cell* c = gc.grey.back();
        gc.grey.pop_back();
        c->trace(gc);
    }
    // Points at the link that leads to the current cell, so a cell can be unhooked without
    // tracking its predecessor, and the first cell needs no special case.
    Cell** link = &heap_;
    size_t live = 0;
    while (Cell* c = *link) {
        if (c->marked || c->permanent) {
            // Reset for the next collection, which expects to start with no cell marked.
            c->marked = false;
            link = &c->gcNext;
            ++live;
        } else {
            *link = c->gcNext;
            delete c;
        }
    }
    // Replaces the running count with the exact number of survivors, which checkLimits() compares
    // with maxObjects.
    liveCells_ = live;
    allocatedSince_ = 0;
    bytesSince_ = 0;
    // Waits for as many new cells as survived, with a floor of 100000. With 400000 live cells the
    // next run comes after 400000 allocations, so the cost of marking stays in proportion to the
    // work done in between.
    nextCollect_ = std::max<size_t>(100000, live);
}

}  // namespace swf::avm2
