// JSON.parse and JSON.stringify (ECMA-262 5th edition 15.12, as the reference implements
// them): the parser is iterative over containers' nesting only up to a fixed depth, so a
// hostile text cannot exhaust the native stack.
#include "swfplayer/avm2/library.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>

namespace swf::avm2 {

namespace {

// Bounds recursion in all three walkers here: Parser::value, Stringifier::write and revive. Each
// uses native stack per level, so raising this raises the stack needed by every one of them.
constexpr int kMaxJsonDepth = 512;

// Recursive-descent reader over one cursor, i_. Each reader starts with i_ on the first character
// of its token and leaves it just past the last. The cursor is never rewound or reset, so an
// instance serves one parse() call.
class Parser {
public:
    Parser(Vm& vm, const std::u16string& s) : vm_(vm), s_(s) {}

    Value parse() {
        Value v = value(0);
        space();
        // Only whitespace may follow the top-level value. For "1 2" the value ends at index 1,
        // space() moves to 2, and 2 != 3 raises the SyntaxError.
        if (i_ != s_.size()) fail();
        return v;
    }

private:
    // Never returns, which is why callers go on without a return or an error flag, and why value()
    // can end its loops with it.
    [[noreturn]] void fail() { vm_.throwError("SyntaxError", 1132); }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // Advances only on a full match. Near the end of the text compare() sees a shorter substring,
    // which differs from word, so "tru" is refused without reading past the end.
    bool literal(const char16_t* word) {
        size_t n = std::char_traits<char16_t>::length(word);
        if (s_.compare(i_, n, word) != 0) return false;
        i_ += n;
        return true;
    }
    Value value(int depth) {
        // The top value is depth 0 and a container's contents are one deeper. A container at depth
        // 512 is still accepted, but anything inside it would be at 513 and fails, so at that
        // level only an empty one parses.
        if (depth > kMaxJsonDepth) fail();
        space();
        if (i_ >= s_.size()) fail();
        char16_t c = s_[i_];
        if (c == '{') {
            ++i_;
            Object* o = vm_.newObject();
            Value ov = Value::object(o);
            space();
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
                return ov;
            }
            for (;;) {
                space();
                if (i_ >= s_.size() || s_[i_] != '"') fail();
                // string() expects the cursor on the opening quote, which the check above
                // guarantees.
                Str* key = vm_.intern(string());
                space();
                if (i_ >= s_.size() || s_[i_] != ':') fail();
                ++i_;
                Value v = value(depth + 1);
                // Members are stored as they are read, so a repeated name is set again with the
                // later value.
                vm_.setProperty(ov, nullptr, key, vm_.publicNs(), v);
                space();
                // After a comma the loop insists on another quoted name, so {"a":1,} fails at the
                // closing brace.
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == '}') {
                    ++i_;
                    return ov;
                }
                fail();
            }
        }
        if (c == '[') {
            ++i_;
            ArrayObject* a = vm_.newArray();
            space();
            if (i_ < s_.size() && s_[i_] == ']') {
                ++i_;
                return Value::object(a);
            }
            for (;;) {
                a->items.push_back(value(depth + 1));
                // The length is a separate field from the items vector and has to be kept in step;
                // write() loops over length, not over items.size().
                a->length = static_cast<uint32_t>(a->items.size());
                space();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == ']') {
                    ++i_;
                    return Value::object(a);
                }
                fail();
            }
        }
        if (c == '"') return str(vm_, string());
        if (literal(u"true")) return Value::boolean(true);
        if (literal(u"false")) return Value::boolean(false);
        if (literal(u"null")) return Value::null();
        // Catch-all for every other character. number() demands a digit, after an optional minus,
        // so stray text such as "x", or the "]" in "[1,]", is rejected there.
        return number();
    }
    std::u16string string() {
        ++i_;
        std::u16string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char16_t c = s_[i_++];
            // Raw control characters are not allowed inside a string; they must be written as
            // escapes.
            if (c < 0x20) fail();
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail();
            char16_t e = s_[i_++];
            switch (e) {
            case '"':
                out += u'"';
                break;
            case '\\':
                out += u'\\';
                break;
            case '/':
                out += u'/';
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                // All four digits must be present before the loop reads them, since the loop
                // itself does no bounds check.
                if (i_ + 4 > s_.size()) fail();
                unsigned v = 0;
                for (int k = 0; k < 4; ++k) {
                    char16_t h = s_[i_++];
                    int d = h >= '0' && h <= '9'   ? h - '0'
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10
                            : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                   : -1;
                    if (d < 0) fail();
                    // Builds the code unit one hex digit at a time: for 0041 v goes 0, 0, 4, 4 *
                    // 16 + 1 = 65, which is 'A'. A surrogate pair arrives as two escapes, and each
                    // half is appended as its own unit.
                    v = v * 16 + d;
                }
                out += static_cast<char16_t>(v);
                break;
            }
            default:
                fail();
            }
        }
        // The loop also ends when the text runs out, so an unterminated string is caught here
        // before the closing quote is skipped.
        if (i_ >= s_.size()) fail();
        ++i_;
        return out;
    }
    // Checks the JSON grammar by hand and only then converts the exact slice, so forms that
    // stringToNumber might accept but JSON does not never reach it.
    Value number() {
        size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || !(s_[i_] >= '0' && s_[i_] <= '9')) fail();
        // A leading zero stands alone. For "01" the number ends after the 0, and the caller then
        // fails on the 1 because it is neither a separator nor the end.
        if (s_[i_] == '0') ++i_;
        else
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (i_ >= s_.size() || !(s_[i_] >= '0' && s_[i_] <= '9')) fail();
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !(s_[i_] >= '0' && s_[i_] <= '9')) fail();
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        }
        return Value::number(stringToNumber(s_.substr(start, i_ - start)));
    }

    Vm& vm_;
    // A reference, not a copy: the string must outlive the parser.
    const std::u16string& s_;
    size_t i_ = 0;
};

// Escapes the quote, the backslash and everything below 0x20; all other units, lone surrogates
// included, pass through unchanged.
std::u16string quote(const std::u16string& s) {
    std::u16string out = u"\"";
    for (char16_t c : s) {
        switch (c) {
        case '"':
            out += u"\\\"";
            break;
        case '\\':
            out += u"\\\\";
            break;
        case '\b':
            out += u"\\b";
            break;
        case '\f':
            out += u"\\f";
            break;
        case '\n':
            out += u"\\n";
            break;
        case '\r':
            out += u"\\r";
            break;
        case '\t':
            out += u"\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                for (const char* p = buf; *p; ++p) out += static_cast<char16_t>(*p);
            } else {
                out += c;
            }
        }
    }
    return out + u"\"";
}

// Appends the text of a value tree to one shared output string, recursing through write(). stack_
// holds the containers now open, from the outermost to the current one.
class Stringifier {
public:
    Stringifier(Vm& vm, Value replacer, std::u16string gap) : vm_(vm), replacer_(replacer), gap_(std::move(gap)) {
        // An array replacer becomes a list of permitted member names; entries that are neither
        // strings nor numbers are ignored. filter_ is kept apart from allow_ so that an empty list
        // still filters, leaving out every member. The list only selects: output order follows the
        // object.
        if (replacer.isObject() && replacer.o->kind == ObjKind::Array) {
            for (const Value& v : static_cast<ArrayObject*>(replacer.o)->items)
                if (v.isString() || v.isNumber()) allow_.push_back(vm.toU16(v));
            replacer_ = Value();
            filter_ = true;
        }
    }

    // False when the value is left out (undefined, functions).
    bool write(Value holder, const std::u16string& key, Value v, std::u16string& out, const std::u16string& indent) {
        if (v.isObject()) {
            // Conversion order matters: toJSON runs first, and the replacer function then sees its
            // result. Both run script and may change the value's type, so every type test below
            // comes after them.
            Value toJson = vm_.hasProperty(v, nullptr, vm_.intern("toJSON"), vm_.publicNs())
                               ? vm_.getPublic(v, "toJSON")
                               : Value();
            if (toJson.isObject() && toJson.o->kind == ObjKind::Function) {
                Value k = str(vm_, key);
                v = vm_.call(toJson, v, &k, 1);
            }
        }
        if (replacer_.isObject() && replacer_.o->kind == ObjKind::Function) {
            Value args[2] = {str(vm_, key), v};
            v = vm_.call(replacer_, holder, args, 2);
        }
        if (v.isNull()) {
            out += u"null";
            return true;
        }
        switch (v.tag) {
        case Tag::Undefined:
            // Each false return happens before anything is appended to out or pushed on stack_, so
            // callers have only their own text to undo.
            return false;
        case Tag::Bool:
            out += v.b ? u"true" : u"false";
            return true;
        case Tag::Int:
        case Tag::Double:
            // JSON has no spelling for NaN or the infinities, so they become null.
            out += std::isfinite(v.num()) ? vm_.toU16(v) : u"null";
            return true;
        case Tag::String:
            out += quote(v.s->s);
            return true;
        case Tag::Namespace:
            out += quote(v.ns->uri->s);
            return true;
        default:
            break;
        }
        if (v.o->kind == ObjKind::Function) return false;
        // Only open ancestors are compared, so a cycle throws while the same object appearing
        // twice as a sibling is written twice.
        for (Object* o : stack_)
            if (o == v.o) vm_.throwError("TypeError", 1129);
        if (stack_.size() > kMaxJsonDepth) vm_.throwError("Error", 1023);
        stack_.push_back(v.o);
        std::u16string inner = indent + gap_;
        if (v.o->kind == ObjKind::Array || v.o->kind == ObjKind::Vector) {
            auto* a = static_cast<ArrayObject*>(v.o);
            out += u"[";
            // Length is read again on each pass because toJSON or the replacer can run script in
            // between. Positions beyond the stored items are treated as missing values.
            for (size_t i = 0; i < a->length; ++i) {
                if (i) out += u",";
                if (!gap_.empty()) out += u"\n" + inner;
                Value item = i < a->items.size() ? a->items[i] : Value();
                // Clears the flags on the local copy only; the array's stored element keeps its
                // own.
                item.flags = 0;
                // A left-out element still needs its place, or later indexes would shift: [1,
                // undefined, 3] becomes [1,null,3].
                if (!write(v, vm_.toU16(Value::integer(static_cast<int32_t>(i))), item, out, inner)) out += u"null";
            }
            if (!gap_.empty() && a->length) out += u"\n" + indent;
            out += u"]";
        } else {
            out += u"{";
            bool any = false;
            // The separator and name go out before the value, because write() appends straight to
            // out. If the value is left out, the text is cut back to mark and any stays unset: {a:
            // undefined, b: 1} gives {"b":1} with no stray comma.
            auto member = [&](Str* name, Value value) {
                if (filter_ && std::find(allow_.begin(), allow_.end(), name->s) == allow_.end()) return;
                std::u16string piece = (any ? u"," : u"") + (gap_.empty() ? u"" : u"\n" + inner) + quote(name->s) +
                                       (gap_.empty() ? u":" : u": ");
                size_t mark = out.size();
                out += piece;
                if (write(v, name->s, value, out, inner)) any = true;
                else out.resize(mark);
            };
            // Declared public variables and getters, then dynamic properties.
            if (v.o->traits && v.o->kind != ObjKind::Class)
                for (const Binding& b : v.o->traits->bindings) {
                    // Declared members outside the public namespace are not written.
                    if (b.ns != vm_.publicNs()) continue;
                    if (b.kind == Binding::kSlot || b.kind == Binding::kConst) member(b.name, v.o->slots[b.slot]);
                    else if (b.kind == Binding::kAccessor && b.getter)
                        member(b.name, vm_.getProperty(v, nullptr, b.name, b.ns));
                }
            if (v.o->dyn)
                for (size_t i = 0; i < v.o->dyn->entries.size(); ++i) {
                    const DynProps::Entry& e = v.o->dyn->entries[i];
                    if (e.key && e.enumerable) member(e.key, e.value);
                }
            if (!gap_.empty() && any) out += u"\n" + indent;
            out += u"}";
        }
        stack_.pop_back();
        // The limit is in bytes and out holds two-byte units, hence the halving. It is tested
        // against the whole text so far as each container closes.
        if (out.size() > kMaxScriptStringBytes / 2) vm_.throwError("RangeError", 1000);
        return true;
    }

private:
    Vm& vm_;
    Value replacer_;
    std::u16string gap_;
    std::vector<std::u16string> allow_;
    bool filter_ = false;
    std::vector<Object*> stack_;
};

// Walks bottom-up: children are revived before the reviver is called on the value that holds them,
// with holder as the receiver. At the depth limit the children are skipped, but the reviver still
// runs for the value itself.
Value revive(Vm& vm, Value reviver, Value holder, Str* key, int depth) {
    Value v = vm.getProperty(holder, nullptr, key, vm.publicNs());
    if (v.isObject() && depth < kMaxJsonDepth) {
        if (v.o->kind == ObjKind::Array) {
            auto* a = static_cast<ArrayObject*>(v.o);
            for (size_t i = 0; i < a->items.size(); ++i) {
                Str* k = vm.intern(vm.toU16(Value::integer(static_cast<int32_t>(i))));
                Value r = revive(vm, reviver, v, k, depth + 1);
                a->items[i] = r;
            }
        } else if (v.o->dyn) {
            // The names are copied first because the reviver, and the remove() below, can change
            // the entries while they are being walked.
            std::vector<Str*> keys;
            for (const DynProps::Entry& e : v.o->dyn->entries)
                if (e.key) keys.push_back(e.key);
            for (Str* k : keys) {
                Value r = revive(vm, reviver, v, k, depth + 1);
                // An undefined result deletes the member; any other result replaces it.
                if (r.isUndefined()) v.o->dyn->remove(k);
                else v.o->dyn->set(k, r);
            }
        }
    }
    Value args[2] = {Value::string(key), v};
    return vm.call(reviver, holder, args, 2);
}

}  // namespace

void installJson(Vm& vm) {
    Lib lib{vm};
    ClassObject* json = lib.defClass("", "JSON", vm.builtin("Object"), ObjKind::Plain, true, nullptr);
    // JSON is not constructible: creating an instance throws a TypeError.
    json->constructFn = [](Vm& vm, Value, Value*, int) -> Value { vm.throwError("TypeError", 1007); };
    lib.staticMethod(json, "parse", [](Vm& vm, Value, Value* a, int argc) {
        Value text = arg(a, argc, 0);
        if (text.isNullish()) vm.throwError("SyntaxError", 1132);
        // The converted text is a temporary that lives until the end of this statement, long
        // enough for the reference the parser keeps.
        Value result = Parser(vm, vm.toU16(text)).parse();
        Value reviver = arg(a, argc, 1);
        if (reviver.isObject() && reviver.o->kind == ObjKind::Function) {
            // revive() reads its value from a holder by name, so the top-level result is wrapped
            // in a one-member object to give it one. A second argument that is not a function is
            // ignored.
            Object* root = vm.newObject();
            root->props().set(vm.emptyStr, result);
            return revive(vm, reviver, Value::object(root), vm.emptyStr, 0);
        }
        return result;
    });
    lib.staticMethod(json, "stringify", [](Vm& vm, Value, Value* a, int argc) {
        Value space = arg(a, argc, 2);
        std::u16string gap;
        // The count is held to 0 to 10: 25 gives ten spaces, and -3 gives none, which means
        // compact output. A string indent is cut to its first ten units, and other types leave the
        // gap empty.
        if (space.isNumber()) gap.assign(static_cast<size_t>(std::clamp(vm.toInt32(space), 0, 10)), u' ');
        else if (space.isString()) gap = space.s->s.substr(0, 10);
        Value replacer = arg(a, argc, 1);
        // Null or undefined means no replacer; anything else must be a function or an array, and
        // is refused before any output is built.
        if (!replacer.isNullish() &&
            !(replacer.isObject() && (replacer.o->kind == ObjKind::Function || replacer.o->kind == ObjKind::Array)))
            vm.throwError("TypeError", 1131);
        Stringifier s(vm, replacer, gap);
        std::u16string out;
        Object* holder = vm.newObject();
        // When the top-level value itself is left out, as a function is, the result is an empty
        // Value and not a string.
        if (!s.write(Value::object(holder), u"", arg(a, argc, 0), out, u"")) return Value();
        return str(vm, out);
    });
}

}  // namespace swf::avm2
