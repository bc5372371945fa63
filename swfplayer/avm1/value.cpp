/*
 * Carries out the string sharing and the conversions behind script values. Text lives in counted
 * strings. An interned string is its own name, while another string looks its name up in the table
 * once and caches it with the table's serial, so names compare by pointer and the count must
 * balance on both sides. Numbers are printed from one rounded scientific form. The parsers share
 * two scanners, one for decimal literals and one for digits of a radix, and differ in how much of
 * the string must match. The UTF-8 functions all step through nextUtf8, so lengths and decoded
 * text agree.
 */
#include "swfplayer/avm1/value.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace swf::avm1 {

StringData* StringData::make(std::string text) { return new StringData(std::move(text)); }

// The table's key is a view of text_, so the entry has to go while text_ still exists. The table
// holds no count of its own, which is why a name removes itself here.
StringData::~StringData() {
    if (table_) table_->names_.erase(text_);
    dropNames();
}

// A pointer to this string itself was never counted: counting it would keep the string alive
// forever, and releasing it would drop someone else's hold.
void StringData::dropNames() const {
    if (name_ && name_ != this) name_->release();
    if (folded_ && folded_ != this) folded_->release();
    name_ = folded_ = nullptr;
}

// The result is borrowed: it lives as long as this string keeps it, so a caller that stores it
// must retain it. The cache is checked by serial and not by address, since a new table may be
// built where a destroyed one stood.
const StringData* StringData::name(NameTable& table) const {
    if (table_ == &table) return this;
    if (namesOf_ != table.serial_) {
        dropNames();
        name_ = table.intern(text_);
        namesOf_ = table.serial_;
    }
    return name_;
}

// The folded form is cached on the interned name, so all strings of the same text share one
// folding. For "Foo" that name holds "foo", and "foo" points to itself.
const StringData* StringData::foldedName(NameTable& table) const {
    const StringData* n = name(table);
    if (n != this) return n->foldedName(table);
    if (!folded_) {
        std::string folded = foldCase(text_);
        folded_ = folded == text_ ? this : table.intern(folded);
    }
    return folded_;
}

namespace {
// Serials start at 1: a string whose names are of no table has 0.
std::atomic<uint64_t> nextTableSerial{0};
}  // namespace

NameTable::NameTable() : serial_(++nextTableSerial) {}

// Clearing table_ keeps the destructors of surviving names from erasing themselves from a table
// that is gone.
NameTable::~NameTable() {
    // Names still held elsewhere (by a program's strings) outlive the table.
    for (auto& [text, s] : names_) s->table_ = nullptr;
}

StringData* NameTable::intern(const std::string& text) {
    auto it = names_.find(text);
    if (it != names_.end()) {
        it->second->retain();
        return it->second;
    }
    // The count of 1 from make passes to the caller. The key must view s->text_, not the argument,
    // which may die after the call.
    StringData* s = StringData::make(text);
    s->table_ = this;
    names_.emplace(s->text_, s);
    return s;
}

// Adds no hold, so the result stays valid only while another holder keeps the name.
const StringData* NameTable::find(const std::string& text) const {
    auto it = names_.find(text);
    return it == names_.end() ? nullptr : it->second;
}

size_t StringData::length() const {
    if (length_ == kUnknownLength) length_ = static_cast<uint32_t>(utf8Length(text_));
    return length_;
}

const std::string& Value::str() const {
    static const std::string kEmpty;
    return type_ == Type::kString ? u_.s->text() : kEmpty;
}

// Works on the digits and exponent of the rounded value. 1234.5 prints as 1.23450000000000e+03,
// which gives digits "12345" and exponent 3, so four digits go before the point. Negative zero
// prints as "0".
std::string formatNumber(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", d);
    // buf: [-]d.dddddddddddddde[+-]xx
    const char* p = buf;
    std::string out;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    std::string digits;
    digits += p[0];
    digits.append(p + 2, 14);
    // The exponent is read after rounding, so a carry is already in it: 999999999999999.9 rounds
    // up to exponent 15 and prints as "1e+15".
    int exponent = std::atoi(std::strchr(p, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'e';
        out += exponent > 0 ? '+' : '-';
        out += std::to_string(std::abs(exponent));
        return out;
    }
    if (exponent >= 0) {
        size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out += '.';
            out.append(digits, intDigits, std::string::npos);
        }
        return out;
    }
    out += "0.";
    // 0.05 has exponent -2, so one zero goes between "0." and the digit 5.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
}

std::string formatNumberRadix(double d, int radix) {
    if (radix == 10 || radix < 2 || radix > 36) return formatNumber(d);
    // toInt32 would turn NaN and the infinities into 0, so they are sent to INT32_MIN explicitly.
    int32_t i = std::isfinite(d) ? toInt32(d) : INT32_MIN;
    bool negative = i < 0;
    // Digits of the negated value in 32-bit integers: the most negative one stays negative
    // and its digits fall below '0', as the reference player prints them (NaN included).
    int32_t v = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(i)) : i;
    std::string out;
    // The body runs at least once, so 0 gives "0". Digits come lowest first and are put in front.
    // INT32_MIN in radix 16 gives seven zeros and then digit -8, printed as '(' after the minus
    // sign.
    do {
        int32_t digit = v % radix;
        out.insert(out.begin(),
                   digit >= 0 ? "0123456789abcdefghijklmnopqrstuvwxyz"[digit] : static_cast<char>('0' + digit));
        v /= radix;
    } while (v);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Length of the decimal literal at s (sign, digits, fraction, exponent); 0 if none.
size_t decimalPrefix(const char* s, size_t n) {
    size_t i = 0;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // A sign or a point alone is no number, but "5." and ".5" are.
    if (digits == 0) return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < n && s[j] >= '0' && s[j] <= '9') ++j, ++expDigits;
        // The exponent counts only if it has digits: "12e+" gives length 2, "12e+5" gives 5.
        if (expDigits) i = j;
    }
    return i;
}

// Reads digits from `from` up to the first character that is none in this radix, and stores how
// many it took. The sum is a double, so long input loses precision instead of wrapping.
double digitsValue(const std::string& s, size_t from, int radix, size_t* used) {
    double v = 0;
    size_t i = from;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 10
                    : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                           : 99;
        if (digit >= radix) break;
        v = v * radix + digit;
    }
    *used = i - from;
    return v;
}

}  // namespace

double parseNumber(const std::string& s, int version) {
    if (s.empty()) return NAN;
    size_t start = 0;
    bool negative = false;
    if (version >= 6 && s.size() > 2) {
        size_t i = 0;
        if (s[0] == '-' || s[0] == '+') {
            negative = s[0] == '-';
            i = 1;
        }
        if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            size_t used;
            double v = digitsValue(s, i + 2, 16, &used);
            // Once the 0x prefix is seen there is no way back to decimal: "0x" with no digits
            // after it, or "0x1G", is NaN.
            if (used == 0 || i + 2 + used != s.size()) return NAN;
            return negative ? -v : v;
        }
    }
    if (version >= 7) {
        size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
        if (s.size() > i + 1 && s[i] == '0') {
            size_t used;
            double v = digitsValue(s, i + 1, 8, &used);
            // Octal is taken only if it reaches the end: "010" is 8, while "089" and "0.5" fall
            // through to the decimal rule and give 89 and 0.5.
            if (i + 1 + used == s.size()) return s[0] == '-' ? -v : v;
        }
    }
    size_t n = decimalPrefix(s.c_str() + start, s.size() - start);
    // Checking the form first keeps out what strtod would accept by itself, such as leading
    // spaces, "inf" or "nan".
    if (n == 0 || n != s.size()) return NAN;
    return std::strtod(s.c_str(), nullptr);
}

double parseNumberSwf4(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t n = decimalPrefix(s.c_str() + i, s.size() - i);
    if (n == 0) return 0;
    // Only the matched prefix is passed on. Given all of "0x1A", strtod would read hex and give 26
    // where this gives 0.
    return std::strtod(std::string(s, i, n).c_str(), nullptr);
}

double parseFloatPrefix(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t n = decimalPrefix(s.c_str() + i, s.size() - i);
    if (n == 0) {
        const char* rest = s.c_str() + i;
        // Compares just the word's own length, so text may follow it, as it may follow digits.
        if (std::strncmp(rest, "Infinity", 8) == 0) return INFINITY;
        if (std::strncmp(rest, "-Infinity", 9) == 0) return -INFINITY;
        return NAN;
    }
    return std::strtod(std::string(s, i, n).c_str(), nullptr);
}

// With radix 0, "0x1F" gives 31, "017" gives 15, and "08" gives 0 because 8 is no octal digit. A
// lone "0" is read as decimal. The sign comes before the prefix, so "-0x10" is -16.
double parseIntPrefix(const std::string& s, int radix) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (radix == 0) {
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            radix = 16;
            i += 2;
        } else if (i + 1 < s.size() && s[i] == '0') {
            radix = 8;
        } else {
            radix = 10;
        }
    } else if (radix == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
    }
    if (radix < 2 || radix > 36) return NAN;
    size_t used;
    double v = digitsValue(s, i, radix, &used);
    if (used == 0) return NAN;
    return negative ? -v : v;
}

// The ends are tested before the cast, because casting a double outside the int64_t range is
// undefined. Needs lo <= hi.
int64_t clampToInt(double d, int64_t lo, int64_t hi) {
    if (std::isnan(d)) return std::clamp<int64_t>(0, lo, hi);
    if (d <= static_cast<double>(lo)) return lo;
    if (d >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(d);
}

int32_t toInt32(double d) { return static_cast<int32_t>(toUint32(d)); }

// Wraps modulo 2^32: 4294967297 gives 1. fmod keeps the sign, so -1 is moved up to 4294967295,
// which toInt32 turns back into -1. Truncating first makes -0.5 give 0.
uint32_t toUint32(double d) {
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    d = std::fmod(d, 4294967296.0);
    if (d < 0) d += 4294967296.0;
    return static_cast<uint32_t>(d);
}

// Needs i < s.size(). The lead byte gives the top bits and each following byte adds six: C3 A9 is
// 3 << 6 | 29 hex, or E9. A broken sequence yields its lead byte as a character and moves on by
// one byte, so scanning always advances and the bytes after it are read afresh.
char32_t nextUtf8(const std::string& s, size_t& i) {
    unsigned char c = s[i];
    char32_t cp;
    int extra;
    if (c < 0x80) {
        cp = c;
        extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        extra = 3;
    } else {
        ++i;  // a stray byte stands for itself
        return c;
    }
    if (i + extra >= s.size()) {  // cut short by the end
        ++i;
        return c;
    }
    for (int k = 1; k <= extra; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            ++i;
            return c;
        }
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out += nextUtf8(s, i);
    return out;
}

// ASCII bytes skip the decoder for speed; other bytes go through nextUtf8 so that the count
// matches decodeUtf8 on broken input too.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) {
        if (static_cast<unsigned char>(s[i]) < 0x80) ++i;
        else nextUtf8(s, i);
    }
    return n;
}

// U+20AC takes the third branch and becomes E2 82 AC. A stray byte decoded as its own value is
// written back as two bytes, so broken input does not survive a round trip unchanged.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encodeUtf8(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

// Bytes of multi-byte characters lie outside A to Z, so they pass through and the length stays the
// same.
std::string foldCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equalsFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// b must be a terminated string, not null. The loop stops if b ends first, and the last test
// refuses a b that is longer than a.
bool equalsFolded(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (!b[i] || lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return !b[i];
}

}  // namespace swf::avm1
