// RegExp on std::regex's ECMAScript grammar (over UTF-16 code units, as the language sees
// strings), with the s (dotall) and x (extended) flags rewritten into it, and the String
// methods that take one: match, replace, search, split.
#include "swfplayer/avm2/library.h"

#include "swfplayer/base/limits.h"

#include <regex>

namespace swf::avm2 {

namespace {

// std::regex matches by recursion; subjects longer than this are not searched, so that a
// movie cannot exhaust the native stack (real movies match short texts).
constexpr size_t kMaxRegexSubject = 4096;

using WString = std::wstring;

// Each UTF-16 unit becomes one wchar_t, whatever the width of wchar_t. Surrogate pairs stay two
// elements, so match offsets in the wide string are valid in the original as well, which replace
// and split rely on.
WString wide(const std::u16string& s) { return WString(s.begin(), s.end()); }
std::u16string narrow(const WString& s) {
    std::u16string out;
    out.reserve(s.size());
    for (wchar_t c : s) out += static_cast<char16_t>(c);
    return out;
}

// Kept in the RegExp object's native field. valid stays false for a pattern std::regex rejects,
// which records the failure so that it is not compiled again.
struct Compiled {
    std::wregex re;
    bool valid = false;
};

struct Flags {
    bool global = false, ignoreCase = false, multiline = false, dotall = false, extended = false;
};

// Letters other than these five are ignored, and a repeated letter changes nothing.
Flags flagsOf(const std::u16string& f) {
    Flags r;
    for (char16_t c : f) {
        if (c == 'g') r.global = true;
        if (c == 'i') r.ignoreCase = true;
        if (c == 'm') r.multiline = true;
        if (c == 's') r.dotall = true;
        if (c == 'x') r.extended = true;
    }
    return r;
}

// The pattern in std::regex's dialect: `.` of dotall matches line ends, extended drops
// white space and # comments outside classes.
WString rewrite(const std::u16string& src, const Flags& f) {
    WString out;
    bool inClass = false;
    for (size_t i = 0; i < src.size(); ++i) {
        char16_t c = src[i];
        // An escape is copied as a pair, so \] does not close a class, \. is not widened by dotall
        // and an escaped space survives extended. A lone backslash at the end is copied by the
        // code below.
        if (c == '\\' && i + 1 < src.size()) {
            out += static_cast<wchar_t>(c);
            out += static_cast<wchar_t>(src[++i]);
            continue;
        }
        // Inside a class, dots, spaces and # are literal, so the characters pass unchanged up to
        // the closing bracket.
        if (inClass) {
            if (c == ']') inClass = false;
            out += static_cast<wchar_t>(c);
            continue;
        }
        if (c == '[') inClass = true;
        if (f.extended && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
        // The loop stops on the line end and the for loop then steps past it: "a #x", a line end
        // and "b" become "ab".
        if (f.extended && c == '#') {
            while (i < src.size() && src[i] != '\n') ++i;
            continue;
        }
        if (f.dotall && c == '.') {
            // ECMAScript's dot leaves out line ends, and this class matches any character: a.b
            // becomes a[\s\S]b.
            out += L"[\\s\\S]";
            continue;
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

// The check has to come before the cast, since scripts can call these natives on any value.
// Anything but a RegExp raises a TypeError.
BoxObject* regexOf(Vm& vm, Value v) {
    if (!v.isObject() || v.o->kind != ObjKind::RegExp) vm.throwError("TypeError", 1034, {vm.describe(v), "RegExp"});
    return static_cast<BoxObject*>(v.o);
}

// Compiles on first use and caches the result. Field a holds the pattern and b the flags; both
// have to be set before the first search, as a later change would not recompile.
Compiled& compiled(Vm& vm, BoxObject* r) {
    if (!r->native) {
        auto c = std::make_shared<Compiled>();
        Flags f = flagsOf(vm.toU16(r->b));
        auto opts = std::regex_constants::ECMAScript;
        if (f.ignoreCase) opts |= std::regex_constants::icase;
        if (f.multiline) opts |= std::regex_constants::multiline;
        try {
            c->re = std::wregex(rewrite(vm.toU16(r->a), f), opts);
            c->valid = true;
        } catch (const std::regex_error&) {
            c->valid = false;
        }
        r->native = c;
    }
    return *static_cast<Compiled*>(r->native.get());
}

bool isRegExp(Value v) { return v.isObject() && v.o->kind == ObjKind::RegExp; }

// One search from `from`; false when there is no match (or the subject is too long).
bool search(Vm& vm, BoxObject* r, const WString& s, size_t from, std::wsmatch& m) {
    // The match results point into s, so the caller has to keep that string alive while it reads
    // m. Positions in m count from `from`, and callers add it back.
    Compiled& c = compiled(vm, r);
    if (!c.valid || s.size() > kMaxRegexSubject || from > s.size()) return false;
    try {
        // Tells the matcher that a character precedes the start, so that ^ and \b take it into
        // account: searching "ab" from 1, \b finds no word start before the b.
        auto flags = from > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
        return std::regex_search(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), m, c.re, flags);
    } catch (const std::regex_error&) {
        // The matcher can also give up while searching, when a match grows too complex; that
        // counts as no match.
        return false;
    }
}

Value matchArray(Vm& vm, const std::wsmatch& m, const WString& s, size_t from, const std::u16string& input) {
    ArrayObject* a = vm.newArray();
    // Item 0 is the whole match and the groups follow. A group that took no part becomes
    // undefined: b(x)? on "ab" gives "b" and undefined, with index 1.
    for (size_t i = 0; i < m.size(); ++i) a->items.push_back(m[i].matched ? str(vm, narrow(m[i].str())) : Value());
    a->length = static_cast<uint32_t>(a->items.size());
    a->props().set(vm.intern("index"), Value::integer(static_cast<int32_t>(from + m.position(0))));
    a->props().set(vm.intern("input"), str(vm, input));
    (void)s;
    return Value::object(a);
}

// Shared by exec, test and non-global match. A global expression goes on from lastIndex: with /a/g
// on "aba", the first call leaves 1, the second 3, and the third returns null and resets it to 0.
// Without the g flag the search starts at 0 and lastIndex is left alone.
Value exec(Vm& vm, BoxObject* r, const std::u16string& input) {
    Flags f = flagsOf(vm.toU16(r->b));
    // Scripts can set lastIndex to a negative number, which counts as 0 here. One beyond the text
    // makes search fail.
    size_t from = f.global ? static_cast<size_t>(std::max(0, r->lastIndex)) : 0;
    WString s = wide(input);
    std::wsmatch m;
    if (!search(vm, r, s, from, m)) {
        if (f.global) r->lastIndex = 0;
        return Value::null();
    }
    size_t end = from + m.position(0) + m.length(0);
    if (f.global) r->lastIndex = static_cast<int32_t>(end);
    return matchArray(vm, m, s, from, input);
}

// The replacement text for one match: $&, $1..$99, $`, $', $$.
std::u16string expand(const std::u16string& rep, const std::wsmatch& m, const WString& s, size_t at) {
    std::u16string out;
    for (size_t i = 0; i < rep.size(); ++i) {
        char16_t c = rep[i];
        // A dollar sign at the very end has nothing to select and is copied as it is.
        if (c != '$' || i + 1 >= rep.size()) {
            out += c;
            continue;
        }
        char16_t n = rep[i + 1];
        if (n == '$') {
            out += '$';
            ++i;
        } else if (n == '&') {
            out += narrow(m.str(0));
            ++i;
        } else if (n == '`') {
            out += narrow(s.substr(0, at));
            ++i;
        } else if (n == '\'') {
            out += narrow(s.substr(at + m.length(0)));
            ++i;
        } else if (n >= '0' && n <= '9') {
            // A second digit is taken only if the two-digit group exists. With 3 groups, $12 means
            // group 1 followed by a literal 2; with 12 groups it means group 12. $01 is group 1.
            size_t group = n - '0';
            size_t used = 1;
            if (i + 2 < rep.size() && rep[i + 2] >= '0' && rep[i + 2] <= '9' &&
                group * 10 + (rep[i + 2] - '0') < m.size()) {
                group = group * 10 + (rep[i + 2] - '0');
                used = 2;
            }
            // For $0 or a group the pattern lacks, the dollar sign is copied and the digits follow
            // as plain text in the next rounds.
            if (group == 0 || group >= m.size()) {
                out += c;
                continue;
            }
            // A group that exists but did not take part in the match contributes nothing.
            if (m[group].matched) out += narrow(m[group].str());
            i += used;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Defines RegExp and adds the String methods that accept one. Object and String have to be defined
// already, because both are looked up here.
void installRegExp(Vm& vm) {
    Lib lib{vm};
    ClassObject* regexp = lib.defClass("", "RegExp", vm.builtin("Object"), ObjKind::RegExp, false, nullptr);
    // defClass was given no init and put in one that does nothing. The real constructor replaces
    // it, so the owner has to be set again.
    regexp->init = vm.newNativeMethod(
        "RegExp",
        [](Vm& vm, Value self, Value* a, int argc) {
            auto* r = static_cast<BoxObject*>(self.o);
            Value p = arg(a, argc, 0);
            if (isRegExp(p)) {
                auto* src = static_cast<BoxObject*>(p.o);
                r->a = src->a;
                // Flags passed along with a RegExp override its own; otherwise they are taken
                // over. The compiled form is not carried over, so the new object compiles on its
                // first search.
                r->b = argc > 1 && !a[1].isUndefined() ? Value::string(vm.toString(a[1])) : src->b;
            } else {
                r->a = p.isUndefined() ? Value::string(vm.emptyStr) : Value::string(vm.toString(p));
                r->b = argc > 1 && !a[1].isUndefined() ? Value::string(vm.toString(a[1])) : Value::string(vm.emptyStr);
            }
            return Value();
        },
        -1);
    regexp->init->owner = regexp;
    // Called without new, a RegExp given alone comes back as the same object; other arguments
    // construct a new one.
    regexp->callFn = [](Vm& vm, Value cls, Value* a, int argc) {
        if (argc > 0 && isRegExp(a[0]) && (argc < 2 || a[1].isUndefined())) return a[0];
        return vm.constructClass(static_cast<ClassObject*>(cls.o), a, argc);
    };
    lib.accessor(regexp, "source", [](Vm& vm, Value self, Value*, int) { return regexOf(vm, self)->a; });
    // The lambdas do not capture `which`, so each flag needs one of its own. The default case
    // serves x.
    auto flag = [](char which) {
        switch (which) {
        case 'g':
            return NativeFn([](Vm& vm, Value self, Value*, int) {
                return Value::boolean(flagsOf(vm.toU16(regexOf(vm, self)->b)).global);
            });
        case 'i':
            return NativeFn([](Vm& vm, Value self, Value*, int) {
                return Value::boolean(flagsOf(vm.toU16(regexOf(vm, self)->b)).ignoreCase);
            });
        case 'm':
            return NativeFn([](Vm& vm, Value self, Value*, int) {
                return Value::boolean(flagsOf(vm.toU16(regexOf(vm, self)->b)).multiline);
            });
        case 's':
            return NativeFn([](Vm& vm, Value self, Value*, int) {
                return Value::boolean(flagsOf(vm.toU16(regexOf(vm, self)->b)).dotall);
            });
        default:
            return NativeFn([](Vm& vm, Value self, Value*, int) {
                return Value::boolean(flagsOf(vm.toU16(regexOf(vm, self)->b)).extended);
            });
        }
    };
    lib.accessor(regexp, "global", flag('g'));
    lib.accessor(regexp, "ignoreCase", flag('i'));
    lib.accessor(regexp, "multiline", flag('m'));
    lib.accessor(regexp, "dotall", flag('s'));
    lib.accessor(regexp, "extended", flag('x'));
    lib.accessor(
        regexp, "lastIndex",
        [](Vm& vm, Value self, Value*, int) { return Value::integer(regexOf(vm, self)->lastIndex); },
        [](Vm& vm, Value self, Value* a, int) {
            regexOf(vm, self)->lastIndex = vm.toInt32(a[0]);
            return Value();
        });
    lib.method(regexp, "exec", [](Vm& vm, Value self, Value* a, int argc) {
        return exec(vm, regexOf(vm, self), vm.toU16(arg(a, argc, 0)));
    });
    // Goes through exec, so on a global expression test moves lastIndex too.
    lib.method(regexp, "test", [](Vm& vm, Value self, Value* a, int argc) {
        return Value::boolean(!exec(vm, regexOf(vm, self), vm.toU16(arg(a, argc, 0))).isNull());
    });
    lib.method(
        regexp, "toString",
        [](Vm& vm, Value self, Value*, int) {
            BoxObject* r = regexOf(vm, self);
            std::u16string f = vm.toU16(r->b), out;
            // Walking this fixed list sorts the flags and drops unknown letters: flags given as
            // "xg" print as "gx".
            for (char16_t c : std::u16string(u"gimsx"))
                if (f.find(c) != std::u16string::npos) out += c;
            return str(vm, u"/" + vm.toU16(r->a) + u"/" + out);
        },
        false);

    ClassObject* string = vm.builtin("String");
    lib.method(string, "search", [](Vm& vm, Value self, Value* a, int argc) {
        std::u16string s = vm.toU16(self);
        Value p = arg(a, argc, 0);
        Value text = Value::string(vm.toString(p));  // undefined searches for "undefined"
        Value re = isRegExp(p) ? p : vm.construct(Value::object(vm.builtin("RegExp")), &text, 1);
        std::wsmatch m;
        WString w = wide(s);
        // Searches from 0 directly instead of through exec, so lastIndex is neither read nor
        // changed, even with the g flag.
        if (!search(vm, regexOf(vm, re), w, 0, m)) return Value::integer(-1);
        return Value::integer(static_cast<int32_t>(m.position(0)));
    });
    lib.method(string, "match", [](Vm& vm, Value self, Value* a, int argc) {
        std::u16string s = vm.toU16(self);
        Value p = arg(a, argc, 0);
        Value text = Value::string(vm.toString(p));  // undefined searches for "undefined"
        Value re = isRegExp(p) ? p : vm.construct(Value::object(vm.builtin("RegExp")), &text, 1);
        BoxObject* r = regexOf(vm, re);
        // Without g the result is that of exec, with groups, index and input. With g it is a plain
        // array of the whole matches, or null if there are none.
        if (!flagsOf(vm.toU16(r->b)).global) return exec(vm, r, s);
        ArrayObject* out = vm.newArray();
        WString w = wide(s);
        size_t from = 0;
        std::wsmatch m;
        while (from <= w.size() && search(vm, r, w, from, m)) {
            out->items.push_back(str(vm, narrow(m.str(0))));
            size_t end = from + m.position(0) + m.length(0);
            from = m.length(0) == 0 ? end + 1 : end;
            if (out->items.size() > kMaxRegexSubject) break;
        }
        r->lastIndex = 0;
        if (out->items.empty()) return Value::null();
        out->length = static_cast<uint32_t>(out->items.size());
        return Value::object(out);
    });
    lib.method(string, "replace", [](Vm& vm, Value self, Value* a, int argc) {
        std::u16string s = vm.toU16(self);
        Value p = arg(a, argc, 0), rep = arg(a, argc, 1);
        // A function is called for the replacement with the match, the groups, the offset and the
        // whole text; other values are turned into text once, up front.
        bool fn = rep.isObject() && rep.o->kind == ObjKind::Function;
        std::u16string repText = fn ? u"" : vm.toU16(rep);
        if (!isRegExp(p)) {
            std::u16string pat = vm.toU16(p);
            // A string pattern replaces its first occurrence only, and $ codes in the replacement
            // stay literal. An empty pattern is found at 0, so the replacement goes in front.
            size_t at = s.find(pat);
            if (at == std::u16string::npos) return str(vm, s);
            std::u16string r;
            if (fn) {
                Value args[3] = {str(vm, pat), Value::integer(static_cast<int32_t>(at)), str(vm, s)};
                r = vm.toU16(vm.call(rep, Value::null(), args, 3));
            } else {
                r = repText;
            }
            return str(vm, s.substr(0, at) + r + s.substr(at + pat.size()));
        }
        BoxObject* r = regexOf(vm, p);
        bool global = flagsOf(vm.toU16(r->b)).global;
        WString w = wide(s);
        std::u16string out;
        // from is where the next search starts; copied is how much of s has been dealt with in
        // out. Keeping them apart lets an empty match advance the search without losing a
        // character.
        size_t from = 0, copied = 0;
        std::wsmatch m;
        while (from <= w.size() && search(vm, r, w, from, m)) {
            size_t at = from + m.position(0);
            out += s.substr(copied, at - copied);
            if (fn) {
                std::vector<Value> args;
                for (size_t i = 0; i < m.size(); ++i)
                    args.push_back(m[i].matched ? str(vm, narrow(m[i].str())) : Value());
                args.push_back(Value::integer(static_cast<int32_t>(at)));
                args.push_back(str(vm, s));
                out += vm.toU16(vm.call(rep, Value::null(), args.data(), static_cast<int>(args.size())));
            } else {
                out += expand(repText, m, w, at);
            }
            copied = at + m.length(0);
            from = m.length(0) == 0 ? copied + 1 : copied;
            if (m.length(0) == 0 && at < s.size()) {
                out += s[at];
                copied = at + 1;
            }
            // Without g the first match ends the loop, and the rest of the text is added below.
            if (!global) break;
            // The limit is in bytes and a unit takes two. The check comes after each match, so a
            // growing result is stopped during the loop.
            if (out.size() > kMaxScriptStringBytes / 2) vm.throwError("RangeError", 1000);
        }
        if (copied < s.size()) out += s.substr(copied);
        return str(vm, out);
    });
    lib.method(string, "split", [](Vm& vm, Value self, Value* a, int argc) {
        std::u16string s = vm.toU16(self);
        ArrayObject* out = vm.newArray();
        Value sepV = arg(a, argc, 0);
        // An undefined limit becomes the largest uint, which in effect means none. A limit of 0
        // returns an empty array before the separator is looked at.
        uint32_t limit = arg(a, argc, 1).isUndefined() ? 0xFFFFFFFFu : vm.toUint32(arg(a, argc, 1));
        auto finish = [&]() {
            out->length = static_cast<uint32_t>(out->items.size());
            return Value::object(out);
        };
        if (limit == 0) return finish();
        if (sepV.isUndefined()) {
            out->items.push_back(str(vm, s));
            return finish();
        }
        if (isRegExp(sepV)) {
            BoxObject* r = regexOf(vm, sepV);
            WString w = wide(s);
            // Empty text gives an empty array if the separator matches it, and otherwise an array
            // with one empty string.
            if (w.empty()) {
                std::wsmatch m;
                if (!search(vm, r, w, 0, m)) out->items.push_back(str(vm, s));
                return finish();
            }
            // p is the start of the piece not yet stored and q the place to search from; q runs
            // ahead of p after empty matches.
            size_t p = 0, q = 0;
            std::wsmatch m;
            while (q < w.size()) {
                if (!search(vm, r, w, q, m)) break;
                size_t at = q + m.position(0);
                size_t e = at + m.length(0);
                if (at >= w.size()) break;
                // An empty match at the start of the piece separates nothing, so the search moves
                // on by one unit. An empty pattern on "ab" skips 0, splits at 1 and gives "a" and
                // "b".
                if (e == p || (m.length(0) == 0 && at == p)) {
                    q = at + 1;
                    continue;
                }
                out->items.push_back(str(vm, s.substr(p, at - p)));
                if (out->items.size() >= limit) return finish();
                // Groups of the separator go into the result and count towards the limit: /(,)/ on
                // "a,b" gives "a", "," and "b".
                for (size_t i = 1; i < m.size(); ++i) {
                    out->items.push_back(m[i].matched ? str(vm, narrow(m[i].str())) : Value());
                    if (out->items.size() >= limit) return finish();
                }
                p = e;
                q = p == at ? p + 1 : p;
            }
            // The remainder is stored even when empty, so /,/ on "a," gives "a" and "". There is
            // room for it, since reaching the limit returns earlier.
            out->items.push_back(str(vm, s.substr(p)));
            return finish();
        }
        std::u16string sep = vm.toU16(sepV);
        // find would match an empty separator at the same place again and again, so this case cuts
        // the text into single UTF-16 units instead. Empty text gives an empty array.
        if (sep.empty()) {
            for (size_t i = 0; i < s.size() && out->items.size() < limit; ++i)
                out->items.push_back(str(vm, s.substr(i, 1)));
            return finish();
        }
        size_t at = 0;
        // Once the limit is reached the rest is dropped, not joined to the last item: "a,b,c" with
        // limit 2 gives "a" and "b". Text ending in the separator yields a final empty string.
        while (out->items.size() < limit) {
            size_t next = s.find(sep, at);
            if (next == std::u16string::npos) {
                out->items.push_back(str(vm, s.substr(at)));
                break;
            }
            out->items.push_back(str(vm, s.substr(at, next - at)));
            at = next + sep.size();
        }
        return finish();
    });
}

}  // namespace swf::avm2
