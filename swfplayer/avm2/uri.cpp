// The global URI functions (ECMA-262 15.1.3: encodeURI, decodeURI and their Component forms,
// URIError #1052 on malformed input) and escape/unescape.
#include "swfplayer/avm2/library.h"

#include <cstring>

namespace swf::avm2 {

namespace {

// Kept as they are by both encoders, along with letters and digits.
const char* const kUnreserved = "-_.!~*'()";
// Kept by encodeURI, and left in escaped form by decodeURI; the Component functions give them no
// special treatment.
const char* const kReserved = ";/?:@&=+$,#";

bool alnum(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// The range test comes before the cast, which would cut U+0123 down to '#'. Zero is excluded
// because strchr would match the set's terminator.
bool in(const char* set, char16_t c) { return c < 128 && c && std::strchr(set, static_cast<char>(c)); }

// Writes one byte as a percent sign and two uppercase digits, 0x2F as %2F. v must be below 256, or
// the first index leaves the digit table.
void hex(std::u16string& out, unsigned v) {
    const char* digits = "0123456789ABCDEF";
    out += u'%';
    out += static_cast<char16_t>(digits[v >> 4]);
    out += static_cast<char16_t>(digits[v & 15]);
}

// Accepts both cases and returns -1 for anything that is no hex digit, which callers test before
// using the value.
int hexValue(char16_t c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Escapes each remaining character as its UTF-8 bytes: U+00E9 becomes C3 A9 and so %C3%A9. fn is
// only the name reported in the error.
std::u16string encode(Vm& vm, const std::u16string& s, bool component, const char* fn) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (alnum(c) || in(kUnreserved, c) || (!component && in(kReserved, c))) {
            out += c;
            continue;
        }
        uint32_t cp = c;
        // A low surrogate met here has no high one before it, since a valid pair is consumed whole
        // below.
        if (c >= 0xDC00 && c <= 0xDFFF) vm.throwError("URIError", 1052, {fn});
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) vm.throwError("URIError", 1052, {fn});
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment of i skips the
            // second half of the pair.
            cp = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        std::string utf8 =
            utf16ToUtf8(cp >= 0x10000 ? std::u16string{static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                                                       static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))}
                                      : std::u16string(1, static_cast<char16_t>(cp)));
        // Taken as unsigned, since a signed char of 0x80 or more would turn into a huge index in
        // hex.
        for (unsigned char b : utf8) hex(out, b);
    }
    return out;
}

std::u16string decode(Vm& vm, const std::u16string& s, bool component, const char* fn) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Reads the escape starting at the given index, and throws if it is cut short, lacks the
        // percent sign or has a bad digit.
        auto byteAt = [&](size_t at) {
            if (at + 2 >= s.size() || s[at] != '%') vm.throwError("URIError", 1052, {fn});
            int h = hexValue(s[at + 1]), l = hexValue(s[at + 2]);
            if (h < 0 || l < 0) vm.throwError("URIError", 1052, {fn});
            return static_cast<unsigned>(h * 16 + l);
        };
        size_t start = i;
        unsigned b = byteAt(i);
        // Leaves i on the last digit of the escape; the loop's own increment steps past it.
        i += 2;
        if (b < 0x80) {
            char16_t c = static_cast<char16_t>(b);
            // decodeURI copies the escape of a reserved character exactly as written, so %2f stays
            // %2f while %41 becomes A.
            if (!component && in(kReserved, c)) out += s.substr(start, 3);
            else out += c;
            continue;
        }
        // The leading one bits give the sequence length. A stray continuation byte such as 0x80
        // matches no pattern and throws.
        int n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0) vm.throwError("URIError", 1052, {fn});
        // Keeps the payload bits of the lead byte: for C3 A9 the mask is 0x1F, leaving 3, and 3 <<
        // 6 | 0x29 is 0xE9.
        uint32_t cp = b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) {
            unsigned cont = byteAt(i + 1);
            if ((cont & 0xC0) != 0x80) vm.throwError("URIError", 1052, {fn});
            cp = cp << 6 | (cont & 0x3F);
            i += 3;
        }
        // Surrogates are no characters of their own in UTF-8, so %ED%A0%80, which yields D800, is
        // an error.
        if (cp >= 0xD800 && cp <= 0xDFFF) vm.throwError("URIError", 1052, {fn});
        if (cp >= 0x10000) {
            if (cp > 0x10FFFF) vm.throwError("URIError", 1052, {fn});
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace

// Defines the six functions under the empty package name. The four URI functions differ only in
// direction, in the component flag and in the name passed on for errors.
void installUri(Vm& vm) {
    Lib lib{vm};
    lib.function(
        "", "encodeURI",
        [](Vm& vm, Value, Value* a, int argc) {
            return str(vm, encode(vm, vm.toU16(arg(a, argc, 0)), false, "encodeURI"));
        },
        1);
    lib.function(
        "", "encodeURIComponent",
        [](Vm& vm, Value, Value* a, int argc) {
            return str(vm, encode(vm, vm.toU16(arg(a, argc, 0)), true, "encodeURIComponent"));
        },
        1);
    lib.function(
        "", "decodeURI",
        [](Vm& vm, Value, Value* a, int argc) {
            return str(vm, decode(vm, vm.toU16(arg(a, argc, 0)), false, "decodeURI"));
        },
        1);
    lib.function(
        "", "decodeURIComponent",
        [](Vm& vm, Value, Value* a, int argc) {
            return str(vm, decode(vm, vm.toU16(arg(a, argc, 0)), true, "decodeURIComponent"));
        },
        1);
    lib.function(
        "", "escape",
        [](Vm& vm, Value, Value* a, int argc) {
            std::u16string s = vm.toU16(arg(a, argc, 0)), out;
            // Works on UTF-16 units without going through UTF-8: U+00E9 becomes %E9, U+20AC
            // becomes %u20AC, and a surrogate pair becomes two %u escapes.
            for (char16_t c : s) {
                if (alnum(c) || in("@-_.*+/", c)) {
                    out += c;
                } else if (c < 256) {
                    hex(out, c);
                } else {
                    out += u"%u";
                    const char* digits = "0123456789ABCDEF";
                    for (int shift = 12; shift >= 0; shift -= 4)
                        out += static_cast<char16_t>(digits[(c >> shift) & 15]);
                }
            }
            return str(vm, out);
        },
        1);
    lib.function(
        "", "unescape",
        [](Vm& vm, Value, Value* a, int argc) {
            std::u16string s = vm.toU16(arg(a, argc, 0)), out;
            for (size_t i = 0; i < s.size(); ++i) {
                // The length test guarantees four digits after %u before any is read.
                if (s[i] == '%' && i + 6 <= s.size() && s[i + 1] == 'u') {
                    int v = 0;
                    bool ok = true;
                    for (int k = 2; ok && k < 6; ++k) {
                        int d = hexValue(s[i + k]);
                        ok = d >= 0;
                        v = v * 16 + d;
                    }
                    // With a bad digit v is meaningless and is dropped. The two-digit test below
                    // then fails on the u, so the percent sign is copied literally.
                    if (ok) {
                        out += static_cast<char16_t>(v);
                        i += 5;
                        continue;
                    }
                }
                if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
                    out += static_cast<char16_t>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
                    i += 2;
                    continue;
                }
                // Malformed escapes end up here and pass through unchanged, where the URI decoders
                // would throw.
                out += s[i];
            }
            return str(vm, out);
        },
        1);
}

}  // namespace swf::avm2
