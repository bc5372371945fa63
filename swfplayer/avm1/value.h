// Script values: a small tagged union of undefined, null, boolean, number, string and
// object, and the conversions that need no object (number printing, string parsing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace swf::avm1 {

class Object;

enum class Type : uint8_t { kUndefined, kNull, kBool, kNumber, kString, kObject };

class NameTable;

// An immutable script string shared by the values that hold it. The count is not atomic: a
// movie, the programs decoded from it and every value of its scripts are used by one thread
// at a time.
//
// Property names are interned: a VM's name table keeps one string per name text while
// something holds it, so names compare as pointers. A string finds its name in a table (and
// the name of its ASCII lower-case form, for the caseless lookups of SWF 6 and earlier) once
// and keeps them while it is used with that table.
class StringData {
public:
    static StringData* make(std::string text);
    const std::string& text() const { return text_; }
    // Characters as the string methods count them (utf8Length), counted once.
    size_t length() const;
    // This text as a name of `table`, and its ASCII lower-case form as a name of `table`.
    const StringData* name(NameTable& table) const;
    const StringData* foldedName(NameTable& table) const;
    void retain() const { ++refs_; }
    void release() const {
        if (--refs_ == 0) delete this;
    }
    StringData(const StringData&) = delete;
    StringData& operator=(const StringData&) = delete;

private:
    friend class NameTable;
    explicit StringData(std::string text) : text_(std::move(text)) {}
    ~StringData();
    void dropNames() const;

    mutable uint32_t refs_ = 1;
    mutable uint32_t length_ = kUnknownLength;
    NameTable* table_ = nullptr;                  // the table this string is a name of
    mutable uint64_t namesOf_ = 0;                // the serial of the table name_ and folded_ are of
    mutable const StringData* name_ = nullptr;    // held unless it is this
    mutable const StringData* folded_ = nullptr;  // held unless it is this
    std::string text_;
    static constexpr uint32_t kUnknownLength = UINT32_MAX;
};

// The names of one VM, by their text; a name leaves the table when its last holder lets go.
class NameTable {
public:
    NameTable();
    ~NameTable();
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    // The name of this text, made when no one holds it yet; the caller holds the result.
    StringData* intern(const std::string& text);
    // The name of this text if something holds one, else null (then nothing has that name).
    const StringData* find(const std::string& text) const;

private:
    friend class StringData;
    std::unordered_map<std::string_view, StringData*> names_;
    uint64_t serial_;
};

// One script value in 16 bytes (12 on 32-bit targets that align doubles to 4). What it holds
// is reached through the accessors only: each answers the neutral value (false, 0, null,
// "") when the value holds another type.
class Value {
public:
    Value() noexcept { u_.n = 0; }
    Value(const Value& v) noexcept : u_(v.u_), type_(v.type_) {
        if (type_ == Type::kString) u_.s->retain();
    }
    Value(Value&& v) noexcept : u_(v.u_), type_(v.type_) { v.type_ = Type::kUndefined; }
    Value& operator=(const Value& v) noexcept {
        if (v.type_ == Type::kString) v.u_.s->retain();
        drop();
        u_ = v.u_;
        type_ = v.type_;
        return *this;
    }
    Value& operator=(Value&& v) noexcept {
        if (this != &v) {
            drop();
            u_ = v.u_;
            type_ = v.type_;
            v.type_ = Type::kUndefined;
        }
        return *this;
    }
    ~Value() { drop(); }

    static Value null() { return Value(Type::kNull); }
    static Value boolean(bool x) {
        Value v(Type::kBool);
        v.u_.b = x;
        return v;
    }
    static Value number(double x) {
        Value v(Type::kNumber);
        v.u_.n = x;
        return v;
    }
    static Value string(std::string x) {
        Value v(Type::kString);
        v.u_.s = StringData::make(std::move(x));
        return v;
    }
    static Value object(Object* x) {
        if (!x) return null();
        Value v(Type::kObject);
        v.u_.o = x;
        return v;
    }

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::kUndefined; }
    bool isNullish() const { return type_ == Type::kUndefined || type_ == Type::kNull; }
    bool isBool() const { return type_ == Type::kBool; }
    bool isObject() const { return type_ == Type::kObject; }
    bool isString() const { return type_ == Type::kString; }
    bool isNumber() const { return type_ == Type::kNumber; }

    bool asBool() const { return type_ == Type::kBool && u_.b; }
    double asNumber() const { return type_ == Type::kNumber ? u_.n : 0; }
    Object* asObject() const { return type_ == Type::kObject ? u_.o : nullptr; }
    const std::string& str() const;
    // The number of a number value, to change in place (null for other types).
    double* numberSlot() { return type_ == Type::kNumber ? &u_.n : nullptr; }
    // Characters of a string value (0 for other types), without decoding it again.
    size_t strLength() const { return type_ == Type::kString ? u_.s->length() : 0; }
    // Both values hold the same string data (a cheap first test of string equality).
    bool sameString(const Value& v) const {
        return type_ == Type::kString && v.type_ == Type::kString && u_.s == v.u_.s;
    }
    // The string of a string value (null for other types).
    const StringData* stringData() const { return type_ == Type::kString ? u_.s : nullptr; }

private:
    explicit Value(Type t) noexcept : type_(t) { u_.n = 0; }
    void drop() {
        if (type_ == Type::kString) u_.s->release();
    }

    union {
        bool b;
        double n;
        Object* o;
        StringData* s;
    } u_;
    Type type_ = Type::kUndefined;
};

static_assert(sizeof(Value) <= 16, "a script value fits in 16 bytes");

// Numbers as scripts print them: at most 15 significant digits, exponent form from 1e15
// up and below 1e-5.
std::string formatNumber(double d);
// Radix 2..36, as an integer.
std::string formatNumberRadix(double d, int radix);

// String to number of SWF 5 and later: the whole string must be a decimal literal (hex with
// 0x from SWF 6, octal with a leading 0 from SWF 7); anything else is NaN, "" included.
double parseNumber(const std::string& s, int version);
// String to number of SWF 4: the longest numeric prefix after leading white space, else 0.
double parseNumberSwf4(const std::string& s);
// parseFloat: the longest numeric prefix after leading white space, else NaN.
double parseFloatPrefix(const std::string& s);
// parseInt with an optional radix (0 = from the prefix).
double parseIntPrefix(const std::string& s, int radix);

int32_t toInt32(double d);
uint32_t toUint32(double d);
// A script number as an integer in [lo, hi]: truncated, saturating at the ends, NaN as 0
// (or lo when 0 is out of range). Every script number that becomes a native count, index,
// depth or id goes through here or a check of its range.
int64_t clampToInt(double d, int64_t lo, int64_t hi);

// UTF-8 helpers for string methods that count characters.
std::u32string decodeUtf8(const std::string& s);
// One character at byte i, moving i past it.
char32_t nextUtf8(const std::string& s, size_t& i);
// Characters of a string, as decodeUtf8 counts them.
size_t utf8Length(const std::string& s);
std::string encodeUtf8(const std::u32string& s);
void appendUtf8(std::string& out, char32_t c);

// ASCII lower case, for names compared without case.
std::string foldCase(std::string s);
// a == b ignoring ASCII case, without making folded copies.
bool equalsFolded(const std::string& a, const std::string& b);
bool equalsFolded(const std::string& a, const char* b);

}  // namespace swf::avm1
