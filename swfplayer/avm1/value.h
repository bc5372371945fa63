// Script values: a small tagged union of undefined, null, boolean, number, string and
// object, and the conversions that need no object (number printing, string parsing).
#pragma once

#include <memory>
#include <string>

namespace swf::avm1 {

class Object;

enum class Type : uint8_t { kUndefined, kNull, kBool, kNumber, kString, kObject };

struct Value {
    Type type = Type::kUndefined;
    bool b = false;
    double n = 0;
    Object* o = nullptr;  // owned by the heap of the interpreter
    std::shared_ptr<const std::string> s;

    static Value null() {
        Value v;
        v.type = Type::kNull;
        return v;
    }
    static Value boolean(bool x) {
        Value v;
        v.type = Type::kBool;
        v.b = x;
        return v;
    }
    static Value number(double x) {
        Value v;
        v.type = Type::kNumber;
        v.n = x;
        return v;
    }
    static Value string(std::string x) {
        Value v;
        v.type = Type::kString;
        v.s = std::make_shared<const std::string>(std::move(x));
        return v;
    }
    static Value object(Object* x) {
        if (!x) return null();
        Value v;
        v.type = Type::kObject;
        v.o = x;
        return v;
    }

    bool isUndefined() const { return type == Type::kUndefined; }
    bool isNullish() const { return type == Type::kUndefined || type == Type::kNull; }
    bool isObject() const { return type == Type::kObject; }
    bool isString() const { return type == Type::kString; }
    bool isNumber() const { return type == Type::kNumber; }
    const std::string& str() const { return *s; }
};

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
