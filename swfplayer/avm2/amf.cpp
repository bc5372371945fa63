// ByteArray.writeObject and readObject: Action Message Format, AMF3 (the default) and AMF0,
// with their reference tables for strings, objects and traits. Reading is bounded by the
// bytes that are there: every count is checked against the bytes left before anything is
// made, every reference against its table, and nesting against kMaxAmfDepth.
#include "swfplayer/avm2/library.h"
#include "swfplayer/avm2/xml.h"

#include "swfplayer/base/limits.h"

#include <cmath>
#include <cstring>

namespace swf::avm2 {

namespace {

// One level of nesting of a value being written or read, for as long as it is: past
// kMaxAmfDepth levels the operation ends with #1023.
class Nesting {
public:
    Nesting(Vm& vm, int& depth) : depth_(depth) {
        // The check comes before the increment, so a throw leaves the count as it was; the
        // destructor does not run for a guard that was never built. Depths 0 to kMaxAmfDepth - 1
        // may enter, which bounds the recursion of value3 and value0 on the native stack.
        if (depth_ >= kMaxAmfDepth) vm.throwError("Error", 1023);
        ++depth_;
    }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    // Refers to the depth field of the Writer or Reader that made the guard, so that object has to
    // outlive it.
    int& depth_;
};

// Gives the object behind a ByteArray value, or ends with TypeError #1034. The kind is tested
// before the cast because static_cast checks nothing at run time.
BoxObject* byteArray(Vm& vm, Value v) {
    if (!v.isObject() || v.o->kind != ObjKind::ByteArray)
        vm.throwError("TypeError", 1034, {vm.describe(v), "flash.utils.ByteArray"});
    return static_cast<BoxObject*>(v.o);
}

// The caller must know that o is a vector, as the cast does not check it. A vector with no element
// type matches no name, so it goes out in the general object form.
bool isVectorOf(Vm& vm, Object* o, const char* elem) {
    auto* a = static_cast<ArrayObject*>(o);
    return a->elementType && a->elementType == vm.builtin(elem);
}

// The public variables of a class instance (what AMF writes as sealed members), in order.
std::vector<const Binding*> sealedMembers(Object* o) {
    std::vector<const Binding*> out;
    // Plain objects have no sealed part: what they hold is written from their dynamic properties.
    if (!o->traits || !o->cls || o->cls->dottedName == "Object") return out;
    // Only variables and constants in the public package namespace count; accessors, methods and
    // private or protected slots are left out. The pointers lead into the bindings themselves and
    // hold only while those are not changed.
    for (const Binding& b : o->traits->bindings)
        if ((b.kind == Binding::kSlot || b.kind == Binding::kConst) && b.ns && b.ns->kind == kNsPackage &&
            b.ns->uri->s.empty() && b.slot < o->slots.size())
            out.push_back(&b);
    return out;
}

// Dynamic properties to write: the enumerable ones.
template <typename F>
void eachDynamic(Object* o, F f) {
    if (!o->dyn) return;
    // Entries with a null key are passed over, so a caller that needs a count must count through
    // this function too, not take the size of the table.
    for (const DynProps::Entry& e : o->dyn->entries)
        if (e.key && e.enumerable) f(e.key, e.value);
}

// Encodes one value into its own buffer. value3 and value0 switch on the tag first and then on the
// object kind, calling themselves for whatever the value contains. The tables last as long as the
// Writer, so references never reach from one writeObject call into another.
struct Writer {
    Vm& vm;
    std::vector<uint8_t> bytes;
    std::vector<Object*> objects;
    std::vector<std::u16string> strings;
    std::vector<std::pair<ClassObject*, size_t>> traits;  // class -> traits index
    int depth = 0;

    void u8(uint8_t b) {
        // Bytes enter the buffer only here, so this one test bounds the whole output, however
        // large the lengths and counts that led to it.
        if (bytes.size() >= kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
        bytes.push_back(b);
    }
    // Writes the low n bytes of v, highest first: be(258, 4) gives 00 00 01 02.
    void be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void dbl(double d) {
        uint64_t v;
        // Copies the bit pattern rather than converting the number, so NaN and negative zero
        // survive.
        std::memcpy(&v, &d, 8);
        be(v, 8);
    }
    // A 29-bit number in one to four bytes, where the top bit of the first three says that another
    // follows. 300 becomes 82 2C: 300 >> 7 is 2, with 0x80 added, then the low seven bits, 44.
    // Higher bits are cut off by the mask, which is how negative integers fit.
    void u29(uint32_t v) {
        v &= 0x1FFFFFFF;
        if (v < 0x80) {
            u8(static_cast<uint8_t>(v));
        } else if (v < 0x4000) {
            u8(static_cast<uint8_t>(v >> 7 | 0x80));
            u8(static_cast<uint8_t>(v & 0x7F));
        } else if (v < 0x200000) {
            u8(static_cast<uint8_t>(v >> 14 | 0x80));
            u8(static_cast<uint8_t>((v >> 7 & 0x7F) | 0x80));
            u8(static_cast<uint8_t>(v & 0x7F));
        } else {
            u8(static_cast<uint8_t>(v >> 22 | 0x80));
            u8(static_cast<uint8_t>((v >> 15 & 0x7F) | 0x80));
            u8(static_cast<uint8_t>((v >> 8 & 0x7F) | 0x80));
            // The fourth byte has no continuation bit and carries eight bits, so the shifts above
            // are 22, 15 and 8 and the total is 7 + 7 + 7 + 8 = 29.
            u8(static_cast<uint8_t>(v & 0xFF));
        }
    }
    void utf8(const std::u16string& s, bool wide) {
        std::string t = utf16ToUtf8(s);
        // The length prefix counts UTF-8 bytes, not characters, so the conversion has to be done
        // first.
        if (wide) be(t.size(), 4);
        else be(t.size(), 2);
        for (char c : t) u8(static_cast<uint8_t>(c));
    }

    // --- AMF3 ---
    void string3(const std::u16string& s) {
        // The empty string is written as a zero length and never enters the table. The reader
        // skips it too; if only one side stored it, all later string indexes would be off by one.
        if (s.empty()) {
            u29(1);
            return;
        }
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == s) {
                // A low bit of 0 marks a table index and 1 marks a length with text after it. The
                // third string comes out as 2 << 1 = 4, while a new string of five bytes starts
                // with 5 << 1 | 1 = 11.
                u29(static_cast<uint32_t>(i << 1));
                return;
            }
        strings.push_back(s);
        std::string t = utf16ToUtf8(s);
        u29(static_cast<uint32_t>(t.size() << 1 | 1));
        for (char c : t) u8(static_cast<uint8_t>(c));
    }
    // Writes a reference if `o` was written before; true then.
    bool objectRef(Object* o) {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] == o) {
                u29(static_cast<uint32_t>(i << 1));
                return true;
            }
        // The object is entered before its contents are written, so an object that contains itself
        // meets its own entry and becomes a reference instead of recursing. Indexes follow the
        // order of first meeting, which the reader repeats with remember.
        objects.push_back(o);
        return false;
    }

    void value3(Value v) {
        const Nesting nesting(vm, depth);
        switch (v.tag) {
        case Tag::Undefined:
            return u8(0x00);
        case Tag::Null:
            return u8(0x01);
        case Tag::Bool:
            return u8(v.b ? 0x03 : 0x02);
        case Tag::Int:
            // Integers from -268435456 to 268435455 fit the 29 bits with their sign. Others are
            // written as doubles, which hold a 32-bit integer exactly but are read back as
            // numbers.
            if (v.i >= -(1 << 28) && v.i < (1 << 28)) {
                u8(0x04);
                return u29(static_cast<uint32_t>(v.i));
            }
            u8(0x05);
            return dbl(v.i);
        case Tag::Double:
            u8(0x05);
            return dbl(v.d);
        case Tag::String:
            u8(0x06);
            return string3(v.s->s);
        case Tag::Namespace:
            u8(0x06);
            return string3(v.ns->uri->s);
        case Tag::Object:
            break;
        }
        Object* o = v.o;
        switch (o->kind) {
        case ObjKind::Xml:
        case ObjKind::XmlList: {
            u8(0x0B);
            if (objectRef(o)) return;
            std::string t = utf16ToUtf8(
                vm.toU16(vm.callProperty(v, nullptr, vm.intern("toXMLString"), vm.publicNs(), nullptr, 0, false)));
            // The text goes out with its own length and stays out of the string table, matching
            // the reader, which takes it with utf8 and not string3.
            u29(static_cast<uint32_t>(t.size() << 1 | 1));
            for (char c : t) u8(static_cast<uint8_t>(c));
            return;
        }
        case ObjKind::Date:
            u8(0x08);
            if (objectRef(o)) return;
            // A date has no length, so the header is just the inline bit; the milliseconds follow
            // as a double.
            u29(1);
            return dbl(static_cast<BoxObject*>(o)->number);
        case ObjKind::ByteArray: {
            u8(0x0C);
            if (objectRef(o)) return;
            auto* b = static_cast<BoxObject*>(o);
            u29(static_cast<uint32_t>(b->bytes.size() << 1 | 1));
            std::vector<uint8_t> copy = b->bytes;
            for (uint8_t c : copy) u8(c);
            return;
        }
        case ObjKind::Array: {
            u8(0x09);
            if (objectRef(o)) return;
            auto* a = static_cast<ArrayObject*>(o);
            // An array is dense only if items covers the full length and contains no hole.
            // Otherwise its elements are written by name.
            bool dense = a->items.size() == a->length;
            for (const Value& e : a->items) dense = dense && !isHole(e);
            // A dense array of three starts with 3 << 1 | 1 = 7. One with elements 0 and 2 only
            // starts with 1, a dense count of zero, and then has the keys "0" and "2" with their
            // values.
            u29(dense ? a->length << 1 | 1 : 1);
            if (!dense)
                for (size_t i = 0; i < a->items.size(); ++i)
                    if (!isHole(a->items[i])) {
                        string3(utf8ToUtf16(std::to_string(i)));
                        value3(a->items[i]);
                    }
            eachDynamic(o, [&](Str* k, Value x) {
                string3(k->s);
                value3(x);
            });
            // The empty key ends the named part. It is needed even when there are no names,
            // because the reader looks for keys before it takes the dense elements.
            string3(u"");
            if (dense)
                for (size_t i = 0; i < a->items.size(); ++i) value3(a->items[i]);
            return;
        }
        case ObjKind::Vector: {
            auto* a = static_cast<ArrayObject*>(o);
            bool ints = isVectorOf(vm, o, "int"), uints = isVectorOf(vm, o, "uint"),
                 numbers = isVectorOf(vm, o, "Number");
            u8(ints ? 0x0D : uints ? 0x0E : numbers ? 0x0F : 0x10);
            if (objectRef(o)) return;
            u29(static_cast<uint32_t>(a->items.size() << 1 | 1));
            u8(a->fixed ? 1 : 0);
            // Only the general form names its element type; for the three numeric forms the marker
            // already tells it. A vector without an element type gets the empty name, which the
            // reader turns back into none.
            if (!ints && !uints && !numbers) string3(a->elementType ? utf8ToUtf16(a->elementType->qualifiedName) : u"");
            for (size_t i = 0; i < a->items.size(); ++i) {
                Value e = a->items[i];
                if (ints) be(static_cast<uint32_t>(vm.toInt32(e)), 4);
                else if (uints) be(vm.toUint32(e), 4);
                else if (numbers) dbl(vm.toNumber(e));
                else value3(e);
            }
            return;
        }
        case ObjKind::Dictionary: {
            u8(0x11);
            if (objectRef(o)) return;
            auto* d = static_cast<BoxObject*>(o);
            // Pairs with object keys are in map and those with string keys among the dynamic
            // properties. The count stands before the pairs, so the latter are counted in a pass
            // of their own: two of the first and one of the second give 3 << 1 | 1 = 7.
            size_t n = d->map.size();
            eachDynamic(o, [&](Str*, Value) { ++n; });
            u29(static_cast<uint32_t>(n << 1 | 1));
            // The weak keys flag is written as 0 for every dictionary.
            u8(0);
            for (size_t i = 0; i < d->map.size(); ++i) {
                value3(d->map[i].first);
                value3(d->map[i].second);
            }
            eachDynamic(o, [&](Str* k, Value x) {
                value3(Value::string(k));
                value3(x);
            });
            return;
        }
        case ObjKind::Function:
        case ObjKind::Class:
            return u8(0x00);  // functions are not data
        default:
            break;
        }
        u8(0x0A);
        if (objectRef(o)) return;
        std::vector<const Binding*> sealed = sealedMembers(o);
        bool dynamic = !o->sealed;
        size_t found = traits.size();
        for (size_t i = 0; i < traits.size(); ++i)
            if (traits[i].first == o->cls) found = i;
        if (found < traits.size() && o->cls && o->cls->dottedName != "Object") {
            u29(static_cast<uint32_t>(found << 2 | 1));
        } else {
            if (o->cls && o->cls->dottedName != "Object") traits.push_back({o->cls, traits.size()});
            // From the low end the header holds the inline object bit, the inline traits bit, the
            // externalizable bit (0 here), the dynamic bit and then the member count. Two sealed
            // members on a dynamic object give 2 << 4 | 8 | 3 = 43.
            u29(static_cast<uint32_t>(sealed.size() << 4 | (dynamic ? 8 : 0) | 3));
            // The class name is left empty, so the object is read back as a plain one with the
            // same member names.
            string3(u"");
            for (const Binding* b : sealed) string3(b->name->s);
        }
        // Values follow in the order of the names in the traits, and none may be skipped: a
        // function in a sealed member still takes its place, as undefined.
        for (const Binding* b : sealed) value3(o->slots[b->slot]);
        if (dynamic) {
            eachDynamic(o, [&](Str* k, Value x) {
                // A dynamic property carries its own key, so one that holds a function can be
                // dropped together with its name.
                if (x.isObject() && x.o->kind == ObjKind::Function) return;
                string3(k->s);
                value3(x);
            });
            string3(u"");
        }
    }

    // --- AMF0 ---
    void string0(const std::u16string& s) {
        std::string t = utf16ToUtf8(s);
        // The short form has a two-byte length, so 65535 bytes is its limit. The long form has
        // another marker and a four-byte length.
        if (t.size() > 0xFFFF) {
            u8(0x0C);
            utf8(s, true);
        } else {
            u8(0x02);
            utf8(s, false);
        }
    }
    bool objectRef0(Object* o) {
        // An AMF0 reference has two bytes for the index, so an object past entry 65535 cannot be
        // named and is written out again. Arrays and plain objects enter this table; dates and XML
        // do not, here or in the reader.
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] == o && i <= 0xFFFF) {
                u8(0x07);
                be(i, 2);
                return true;
            }
        objects.push_back(o);
        return false;
    }
    // AMF0 has no traits, so sealed members and dynamic properties alike are written as name and
    // value.
    void pairs0(Object* o) {
        for (const Binding* b : sealedMembers(o)) {
            utf8(b->name->s, false);
            value0(o->slots[b->slot]);
        }
        eachDynamic(o, [&](Str* k, Value x) {
            if (x.isObject() && x.o->kind == ObjKind::Function) return;
            utf8(k->s, false);
            value0(x);
        });
        // The end is an empty name, two zero bytes, followed by the end marker 0x09.
        be(0, 2);
        u8(0x09);
    }
    void value0(Value v) {
        const Nesting nesting(vm, depth);
        switch (v.tag) {
        case Tag::Undefined:
            return u8(0x06);
        case Tag::Null:
            return u8(0x05);
        case Tag::Bool:
            u8(0x01);
            return u8(v.b ? 1 : 0);
        case Tag::Int:
        case Tag::Double:
            u8(0x00);
            return dbl(v.num());
        case Tag::String:
            return string0(v.s->s);
        case Tag::Namespace:
            return string0(v.ns->uri->s);
        case Tag::Object:
            break;
        }
        Object* o = v.o;
        switch (o->kind) {
        case ObjKind::Xml:
        case ObjKind::XmlList:
            u8(0x0F);
            return utf8(
                vm.toU16(vm.callProperty(v, nullptr, vm.intern("toXMLString"), vm.publicNs(), nullptr, 0, false)),
                true);
        case ObjKind::Date:
            u8(0x0B);
            dbl(static_cast<BoxObject*>(o)->number);
            // The two bytes after the time are the time zone field, written as zero and passed
            // over by the reader.
            return be(0, 2);
        case ObjKind::Function:
        case ObjKind::Class:
            return u8(0x06);
        case ObjKind::ByteArray:
        case ObjKind::Vector:
        case ObjKind::Dictionary:
            // Types AMF0 does not have: switch to AMF3 for this value.
            u8(0x11);
            return value3(v);
        case ObjKind::Array: {
            if (objectRef0(o)) return;
            auto* a = static_cast<ArrayObject*>(o);
            bool extra = false;
            eachDynamic(o, [&](Str*, Value) { extra = true; });
            // The strict form has no room for names, so it serves only arrays without dynamic
            // properties. It writes one value for every index up to length, with undefined for
            // holes and for indexes past items.
            if (!extra) {
                u8(0x0A);
                be(a->length, 4);
                for (uint32_t i = 0; i < a->length; ++i)
                    value0(i < a->items.size() && !isHole(a->items[i]) ? a->items[i] : Value());
                return;
            }
            // With named properties the array becomes a list of pairs: the elements under their
            // decimal index first, then the names, with pairs0 writing the end mark for both.
            u8(0x08);
            be(a->length, 4);
            for (size_t i = 0; i < a->items.size(); ++i)
                if (!isHole(a->items[i])) {
                    utf8(utf8ToUtf16(std::to_string(i)), false);
                    value0(a->items[i]);
                }
            return pairs0(o);
        }
        default:
            break;
        }
        if (objectRef0(o)) return;
        u8(0x03);
        pairs0(o);
    }
};

// Decodes one value from bytes starting at p, and every read moves p on. The bytes are those of
// the ByteArray itself, not a copy. References resolve only if objects and strings are filled in
// the order in which the writer met them.
struct Reader {
    Vm& vm;
    const std::vector<uint8_t>& bytes;
    size_t p;
    std::vector<Value> objects;
    std::vector<std::u16string> strings;
    struct TraitsInfo {
        std::u16string className;
        bool dynamic;
        std::vector<std::u16string> names;
    };
    std::vector<TraitsInfo> traits;
    int depth = 0;

    [[noreturn]] void eof() { vm.throwError("EOFError", 2030); }
    // The position may lie past the end of the array; that counts as nothing left rather than
    // wrapping round to a huge number.
    size_t left() const { return p < bytes.size() ? bytes.size() - p : 0; }
    uint8_t u8() {
        if (!left()) eof();
        return bytes[p++];
    }
    uint64_t be(int n) {
        // The length is tested for all n bytes at once, so a number that is cut short consumes
        // nothing before the EOFError.
        if (left() < static_cast<size_t>(n)) eof();
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | bytes[p++];
        return v;
    }
    double dbl() {
        uint64_t v = be(8);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    uint32_t u29() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = u8();
            // Three bytes have given 21 bits; the fourth adds all eight of its own without a
            // continuation test. FF FF FF FF therefore reads as 0x1FFFFFFF.
            if (i == 3) return v << 8 | b;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        return v;
    }
    std::u16string utf8(size_t n) {
        if (left() < n) eof();
        std::u16string s = utf8ToUtf16(std::string(reinterpret_cast<const char*>(bytes.data() + p), n));
        p += n;
        return s;
    }
    // A count of items that each take at least one byte: no more than are left.
    size_t count(uint32_t n) {
        if (n > left()) eof();
        return n;
    }
    std::u16string string3() {
        uint32_t h = u29();
        if (!(h & 1)) {
            if ((h >> 1) >= strings.size()) vm.throwError("RangeError", 2006);
            return strings[h >> 1];
        }
        std::u16string s = utf8(h >> 1);
        // Stored under the writer's rule: new strings get the next index and the empty one gets
        // none.
        if (!s.empty()) strings.push_back(s);
        return s;
    }

    Value remember(Value v) {
        objects.push_back(v);
        return v;
    }

    Value value3() {
        const Nesting nesting(vm, depth);
        uint8_t marker = u8();
        switch (marker) {
        case 0x00:
            return Value();
        case 0x01:
            return Value::null();
        case 0x02:
            return Value::boolean(false);
        case 0x03:
            return Value::boolean(true);
        case 0x04: {
            uint32_t v = u29();
            // Moves bit 28 up to the sign position and shifts back, which spreads the sign:
            // 0x1FFFFFFF becomes -8 and then -1, while 5 becomes 40 and then 5 again.
            return Value::integer(static_cast<int32_t>(v << 3) >> 3);
        }
        case 0x05:
            return Value::number(dbl());
        case 0x06:
            return str(vm, string3());
        case 0x07:
        case 0x0B: {
            uint32_t h = u29();
            if (!(h & 1)) return ref(h);
            std::u16string text = utf8(h >> 1);
            Value arg = str(vm, text);
            return remember(vm.construct(Value::object(vm.builtin("XML")), &arg, 1));
        }
        case 0x08: {
            uint32_t h = u29();
            if (!(h & 1)) return ref(h);
            Value ms = Value::number(dbl());
            return remember(vm.construct(Value::object(vm.builtin("Date")), &ms, 1));
        }
        case 0x09: {
            uint32_t h = u29();
            if (!(h & 1)) return ref(h);
            size_t dense = count(h >> 1);
            ArrayObject* a = vm.newArray(0);
            // Entered before the elements are read, so that one of them can refer to its own array
            // and objects inside it get later indexes.
            Value av = remember(Value::object(a));
            for (;;) {
                std::u16string key = string3();
                if (key.empty()) break;
                Value v = value3();
                vm.setProperty(av, nullptr, vm.intern(key), vm.publicNs(), v);
            }
            for (size_t i = 0; i < dense; ++i) {
                Value v = value3();
                vm.setProperty(av, nullptr, vm.intern(utf8ToUtf16(std::to_string(i))), vm.publicNs(), v);
            }
            return av;
        }
        case 0x0A:
            return object3();
        case 0x0C: {
            uint32_t h = u29();
            if (!(h & 1)) return ref(h);
            size_t n = h >> 1;
            // Tested before the object is made, and it keeps the range copied below inside the
            // input.
            if (left() < n) eof();
            Value b = remember(vm.construct(Value::object(vm.builtin("flash.utils.ByteArray")), nullptr, 0));
            auto* box = static_cast<BoxObject*>(b.o);
            box->bytes.assign(bytes.begin() + static_cast<ptrdiff_t>(p), bytes.begin() + static_cast<ptrdiff_t>(p + n));
            p += n;
            return b;
        }
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10: {
            uint32_t h = u29();
            if (!(h & 1)) return ref(h);
            size_t n = h >> 1;
            bool fixed = u8() != 0;
            ClassObject* elem = marker == 0x0D   ? vm.builtin("int")
                                : marker == 0x0E ? vm.builtin("uint")
                                : marker == 0x0F ? vm.builtin("Number")
                                                 : nullptr;
            if (marker == 0x10) {
                std::u16string type = string3();
                std::string dotted = utf16ToUtf8(type);
                // Class names come as package::Name while the lookup takes dots: "a.b::C" becomes
                // "a.b.C".
                for (size_t at; (at = dotted.find("::")) != std::string::npos;) dotted.replace(at, 2, ".");
                Value c = type.empty() ? Value() : vm.findDefinition(dotted);
                // If the name is empty or the lookup gives no class, elem stays null and the
                // vector is made without an element type.
                if (c.isObject() && c.o->kind == ObjKind::Class) elem = static_cast<ClassObject*>(c.o);
            }
            // Bounds the count by the element size before any element is made. With seven bytes
            // left, three ints are refused at once as 7 / 4 + 1 is 2; two pass here and fail at
            // the second be(4).
            if (n > left() / (marker == 0x0F ? 8 : marker == 0x10 ? 1 : 4) + 1) eof();
            ClassObject* vc = vm.vectorClass(elem);
            Value v = remember(vm.constructClass(vc, nullptr, 0));
            auto* a = static_cast<ArrayObject*>(v.o);
            for (size_t i = 0; i < n; ++i) {
                Value e = marker == 0x0D   ? Value::integer(static_cast<int32_t>(be(4)))
                          : marker == 0x0E ? Value::uinteger(static_cast<uint32_t>(be(4)))
                          : marker == 0x0F ? Value::number(dbl())
                                           : vm.coerceTo(value3(), elem);
                a->items.push_back(e);
            }
            // The elements were pushed straight into items, so the length has to be brought up to
            // date by hand.
            a->length = static_cast<uint32_t>(a->items.size());
            a->fixed = fixed;
            return v;
        }
        case 0x11: {
            uint32_t h = u29();
            if (!(h & 1)) return ref(h);
            size_t n = count(h >> 1);
            u8();  // weak keys
            Value d = remember(vm.construct(Value::object(vm.builtin("flash.utils.Dictionary")), nullptr, 0));
            auto* box = static_cast<BoxObject*>(d.o);
            for (size_t i = 0; i < n; ++i) {
                Value k = value3();
                Value v = value3();
                // Object keys go by identity through mapIndex, which gives the place in map. A
                // repeated key replaces the value and keeps its place.
                if (k.isObject()) {
                    auto it = box->mapIndex.find(k.o);
                    if (it != box->mapIndex.end()) {
                        box->map[it->second].second = v;
                    } else {
                        box->mapIndex.emplace(k.o, box->map.size());
                        box->map.emplace_back(k, v);
                    }
                } else {
                    // Other keys become property names through their string form, so the integer 5
                    // and the string "5" are the same key.
                    vm.setProperty(d, nullptr, vm.intern(vm.toU16(k)), vm.publicNs(), v);
                }
            }
            return d;
        }
        default:
            vm.throwError("RangeError", 2006);
        }
    }

    // Takes the whole header, low bit included: 6 names entry 3. An index not filled yet is a
    // RangeError, so only objects already begun can be referred to.
    Value ref(uint32_t h) {
        if ((h >> 1) >= objects.size()) vm.throwError("RangeError", 2006);
        return objects[h >> 1];
    }

    Value object3() {
        uint32_t h = u29();
        if (!(h & 1)) return ref(h);
        TraitsInfo t;
        // A clear second bit means traits seen before, with their index above it: header 5 is
        // entry 1. The copy into t matters, since reading the members may add traits and move the
        // vector's storage.
        if (!(h & 2)) {
            if ((h >> 2) >= traits.size()) vm.throwError("RangeError", 2006);
            t = traits[h >> 2];
        } else {
            if (h & 4) vm.throwError("RangeError", 2006);  // externalizable: no class here reads it
            t.dynamic = (h & 8) != 0;
            t.className = string3();
            size_t n = count(h >> 4);
            for (size_t i = 0; i < n; ++i) t.names.push_back(string3());
            // Entered before the member values are read, so that an object nested in this one can
            // refer to the same traits.
            traits.push_back(t);
        }
        // A plain object is made whatever the class name says. It is remembered before its
        // members, as they may refer back to it.
        Value o = remember(Value::object(vm.newObject()));
        for (const std::u16string& name : t.names) {
            Value v = value3();
            vm.setProperty(o, nullptr, vm.intern(name), vm.publicNs(), v);
        }
        if (t.dynamic)
            for (;;) {
                std::u16string key = string3();
                if (key.empty()) break;
                Value v = value3();
                vm.setProperty(o, nullptr, vm.intern(key), vm.publicNs(), v);
            }
        return o;
    }

    // --- AMF0 ---
    void pairs0(Value o) {
        for (;;) {
            std::u16string key = utf8(static_cast<size_t>(be(2)));
            if (key.empty()) {
                // An empty name must be followed by the end marker; anything else there is
                // malformed input.
                if (u8() != 0x09) vm.throwError("RangeError", 2006);
                return;
            }
            Value v = value0();
            vm.setProperty(o, nullptr, vm.intern(key), vm.publicNs(), v);
        }
    }
    Value value0() {
        const Nesting nesting(vm, depth);
        uint8_t marker = u8();
        switch (marker) {
        case 0x00:
            return Value::number(dbl());
        case 0x01:
            return Value::boolean(u8() != 0);
        case 0x02:
            return str(vm, utf8(static_cast<size_t>(be(2))));
        case 0x0C:
        case 0x0F: {
            std::u16string s = utf8(static_cast<size_t>(be(4)));
            if (marker == 0x0C) return str(vm, s);
            Value arg = str(vm, s);
            return vm.construct(Value::object(vm.builtin("XML")), &arg, 1);
        }
        case 0x03:
        case 0x10: {
            if (marker == 0x10) utf8(static_cast<size_t>(be(2)));  // class name: no aliases here
            Value o = remember(Value::object(vm.newObject()));
            pairs0(o);
            return o;
        }
        case 0x05:
            return Value::null();
        case 0x06:
            return Value();
        case 0x07: {
            size_t i = static_cast<size_t>(be(2));
            if (i >= objects.size()) vm.throwError("RangeError", 2006);
            return objects[i];
        }
        case 0x08: {
            be(4);  // the count is a hint
            Value a = remember(Value::object(vm.newArray(0)));
            pairs0(a);
            return a;
        }
        case 0x0A: {
            // An AMF0 value takes at least its marker byte, so a count above the bytes left can be
            // refused before the loop.
            size_t n = count(static_cast<uint32_t>(be(4)));
            ArrayObject* a = vm.newArray(0);
            Value av = remember(Value::object(a));
            for (size_t i = 0; i < n; ++i) {
                Value v = value0();
                a->items.push_back(v);
            }
            a->length = static_cast<uint32_t>(a->items.size());
            return av;
        }
        case 0x0B: {
            Value ms = Value::number(dbl());
            be(2);
            return vm.construct(Value::object(vm.builtin("Date")), &ms, 1);
        }
        case 0x11: {
            Reader r3{vm, bytes, p, {}, {}, {}};
            Value v = r3.value3();
            // The inner reader moves its own copy of the position. Without this line the next
            // value would be read from the start of the AMF3 bytes again.
            p = r3.p;
            return v;
        }
        default:
            vm.throwError("RangeError", 2006);
        }
    }
};

// BoxObject::lastIndex of a ByteArray: 0 follows ByteArray.defaultObjectEncoding, else the
// encoding set plus one.
int encodingOf(Vm& vm, Value self) {
    int32_t set = byteArray(vm, self)->lastIndex;
    // The stored number is one above the encoding so that 0 can mean not set: 1 gives AMF0 and 4
    // gives AMF3.
    if (set) return set - 1;
    ClassObject* ba = vm.builtin("flash.utils.ByteArray");
    return vm.toInt32(vm.getPublic(Value::object(ba), "defaultObjectEncoding"));
}

// Accepts 0 and 3 only; other numbers end with ArgumentError #2008. The conversion to uint comes
// first, so the string "3" passes.
uint32_t checkedEncoding(Vm& vm, Value v) {
    uint32_t e = vm.toUint32(v);
    if (e != 0 && e != 3) vm.throwError("ArgumentError", 2008, {"version"});
    return e;
}

}  // namespace

// Extends the ByteArray class, which must already exist, with the encoding property, its static
// default and the two methods.
void installAmf(Vm& vm) {
    Lib lib{vm};
    ClassObject* ba = vm.builtin("flash.utils.ByteArray");
    lib.accessor(
        ba, "objectEncoding", [](Vm& vm, Value self, Value*, int) { return Value::integer(encodingOf(vm, self)); },
        [](Vm& vm, Value self, Value* a, int argc) {
            byteArray(vm, self)->lastIndex = static_cast<int32_t>(checkedEncoding(vm, arg(a, argc, 0))) + 1;
            return Value();
        });
    // A static variable: new arrays that set no encoding of their own follow it.
    Binding b;
    b.name = vm.intern("defaultObjectEncoding");
    b.ns = vm.publicNs();
    b.kind = Binding::kSlot;
    // The slot index is the size before the push. The value, the type and the default are then
    // each appended once, so that the three lists stay in step with the slots.
    b.slot = static_cast<uint32_t>(ba->slots.size());
    ba->slots.push_back(Value::integer(3));
    ba->traits->slotTypes.push_back(TypeRef{});
    ba->traits->slotDefaults.push_back(Value::integer(3));
    ba->traits->add(b);
    lib.method(ba, "writeObject", [](Vm& vm, Value self, Value* a, int argc) {
        BoxObject* b = byteArray(vm, self);
        Vm::NativeScope guard(vm);
        // The value is encoded into a separate buffer and copied over only when complete. An error
        // on the way leaves the array and its position untouched, and an array written into itself
        // contributes its old bytes.
        Writer w{vm, {}, {}, {}, {}};
        if (encodingOf(vm, self) == 3) w.value3(arg(a, argc, 0));
        else w.value0(arg(a, argc, 0));
        // Writing overwrites from the position on and grows the array only if needed. Ten bytes,
        // position 4 and three new bytes leave ten bytes and position 7. A position past the end
        // leaves a gap, which resize fills with zeros.
        size_t end = static_cast<size_t>(b->position) + w.bytes.size();
        if (end > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
        if (b->bytes.size() < end) b->bytes.resize(end);
        if (!w.bytes.empty()) std::memcpy(b->bytes.data() + b->position, w.bytes.data(), w.bytes.size());
        b->position = static_cast<uint32_t>(end);
        return Value();
    });
    lib.method(ba, "readObject", [](Vm& vm, Value self, Value*, int) {
        BoxObject* b = byteArray(vm, self);
        Vm::NativeScope guard(vm);
        Reader r{vm, b->bytes, b->position, {}, {}, {}};
        Value v = encodingOf(vm, self) == 3 ? r.value3() : r.value0();
        // The position moves only after a complete value; when reading throws, it stays where it
        // was.
        b->position = static_cast<uint32_t>(r.p);
        return v;
    });
}

}  // namespace swf::avm2
