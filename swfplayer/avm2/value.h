// Values of the ActionScript 3 engine: a 16-byte tagged union (int and Number kept apart for
// speed, one numeric type to the language), and the garbage-collected cells they point to.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace swf::avm2 {

class Gc;
class Object;

// Every heap allocation of the engine: linked into the collector's list, marked by trace().
class Cell {
public:
    virtual ~Cell() = default;
    virtual void trace(Gc&) {}
    Cell* gcNext = nullptr;
    bool marked = false;
    bool permanent = false;  // interned strings and namespaces live as long as the engine
};

// A string of UTF-16 code units. Interned strings (names) compare by pointer.
class Str : public Cell {
public:
    explicit Str(std::u16string s) : s(std::move(s)) {}
    std::u16string s;
    bool interned = false;
};

// A namespace; all but private ones are interned by (kind group, URI), so equality is
// pointer identity.
class Namespace : public Cell {
public:
    Namespace(uint8_t kind, Str* uri) : kind(kind), uri(uri) {}
    void trace(Gc& gc) override;
    uint8_t kind;
    Str* uri;
    Str* prefix = nullptr;  // for Namespace objects made by script
};

enum class Tag : uint8_t { Undefined, Null, Bool, Int, Double, String, Object, Namespace };

struct Value {
    Tag tag = Tag::Undefined;
    uint8_t flags = 0;  // scope entries: kWithScope
    union {
        bool b;
        int32_t i;
        double d;
        Str* s;
        Object* o;
        Namespace* ns;
    };
    Value() : d(0) {}
    static Value undefined() { return Value(); }
    static Value null() {
        Value v;
        v.tag = Tag::Null;
        return v;
    }
    static Value boolean(bool x) {
        Value v;
        v.tag = Tag::Bool;
        v.b = x;
        return v;
    }
    static Value integer(int32_t x) {
        Value v;
        v.tag = Tag::Int;
        v.i = x;
        return v;
    }
    // A number, kept as int when it is one (never -0).
    static Value number(double x) {
        Value v;
        if (x >= -2147483648.0 && x <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(x)) == x &&
            !(x == 0 && std::signbit(x))) {
            v.tag = Tag::Int;
            v.i = static_cast<int32_t>(x);
        } else {
            v.tag = Tag::Double;
            v.d = x;
        }
        return v;
    }
    static Value uinteger(uint32_t x) { return x <= 0x7FFFFFFF ? integer(static_cast<int32_t>(x)) : number(x); }
    static Value string(Str* x) {
        Value v;
        v.tag = Tag::String;
        v.s = x;
        return v;
    }
    static Value object(Object* x) {
        Value v;
        if (!x) {
            v.tag = Tag::Null;
        } else {
            v.tag = Tag::Object;
            v.o = x;
        }
        return v;
    }
    static Value nspace(Namespace* x) {
        Value v;
        v.tag = Tag::Namespace;
        v.ns = x;
        return v;
    }
    bool isUndefined() const { return tag == Tag::Undefined; }
    bool isNull() const { return tag == Tag::Null; }
    bool isNullish() const { return tag <= Tag::Null; }
    bool isNumber() const { return tag == Tag::Int || tag == Tag::Double; }
    bool isObject() const { return tag == Tag::Object; }
    bool isString() const { return tag == Tag::String; }
    double num() const { return tag == Tag::Int ? i : d; }
};
static_assert(sizeof(Value) <= 16, "values are two words");

constexpr uint8_t kWithScope = 1;
// An array element that was never set or was deleted: reads fall through to the prototype.
constexpr uint8_t kHole = 2;
inline Value hole() {
    Value v;
    v.flags = kHole;
    return v;
}
inline bool isHole(const Value& v) { return v.flags & kHole; }

}  // namespace swf::avm2
