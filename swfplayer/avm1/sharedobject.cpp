// SharedObject.getLocal: objects whose `data` outlives the run, kept by the stage's store in
// the reference's file format (a .sol file: the "TCSO" header and the properties of `data` in
// AMF0). flush() writes at once; the rest is written when the movie ends. The reference
// player's default allowance is 100 KB: a flush beyond it would ask the user, and without one
// it keeps nothing and answers false.
#include "swfplayer/avm1/library.h"
#include "swfplayer/avm1/sharedobject.h"

#include "swfplayer/base/limits.h"
#include "swfplayer/stage/stage.h"

#include <cmath>
#include <cstring>

namespace swf::avm1 {

namespace {

constexpr size_t kAllowanceBytes = 100 * 1024;
constexpr int kMaxAmfDepth = 64;
// The SharedObject class keeps the objects made by getLocal under this name.
constexpr const char* kCacheName = "$sharedObjects";

// Arrays are written as kAmfEcmaArray; kAmfStrictArray is just read.
enum Amf : uint8_t {
    kAmfNumber = 0x00,
    kAmfBoolean = 0x01,
    kAmfString = 0x02,
    kAmfObject = 0x03,
    kAmfNull = 0x05,
    kAmfUndefined = 0x06,
    kAmfReference = 0x07,
    kAmfEcmaArray = 0x08,
    kAmfObjectEnd = 0x09,
    kAmfStrictArray = 0x0A,
    kAmfDate = 0x0B,
    kAmfLongString = 0x0C,
};

// Encodes values as AMF0 with the high byte first. One Writer must serve a whole file, because
// references count the objects it has written so far.
class Writer {
public:
    explicit Writer(Vm& vm) : vm_(vm) {}

    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint32_t v) {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void number(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 7; i >= 0; --i) u8(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void name(const std::string& s) {
        // The length field has 16 bits, so a longer property name is cut to 65535 bytes. String
        // values of that size never get here, as value() writes them in the long form.
        size_t n = std::min<size_t>(s.size(), 0xFFFF);
        u16(static_cast<uint32_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<long>(n));
    }

    // The properties of `o` that AMF0 can hold, as name/value pairs.
    void members(Object* o, int depth) {
        for (const std::string& n : vm_.enumerate(o)) {
            Value v = vm_.get(Value::object(o), n);
            // Skipped before the name goes out; a name without a value would put the reader out of
            // step.
            if (v.isObject() && (v.asObject()->isFunction() || v.asObject()->kind == Kind::kClip)) continue;
            name(n);
            value(v, depth + 1);
        }
    }

    void value(const Value& v, int depth) {
        vm_.checkLength(out.size());
        switch (v.type()) {
        case Type::kUndefined:
            return u8(kAmfUndefined);
        case Type::kNull:
            return u8(kAmfNull);
        case Type::kBool:
            u8(kAmfBoolean);
            return u8(v.asBool() ? 1 : 0);
        case Type::kNumber:
            u8(kAmfNumber);
            return number(v.asNumber());
        case Type::kString:
            if (v.str().size() > 0xFFFF) {
                u8(kAmfLongString);
                u32(static_cast<uint32_t>(v.str().size()));
                out.insert(out.end(), v.str().begin(), v.str().end());
                return;
            }
            u8(kAmfString);
            return name(v.str());
        case Type::kObject:
            break;
        }
        Object* o = v.asObject();
        // An object met again becomes its index in order of first writing. If two properties hold
        // the same object, the first writes it in full and the second writes a reference to it, so
        // they are one object again after loading. This also ends cycles.
        for (size_t i = 0; i < seen_.size(); ++i)
            if (seen_[i] == o && i <= 0xFFFF) {
                u8(kAmfReference);
                return u16(static_cast<uint32_t>(i));
            }
        // Tested after the reference lookup, so a deep object that was already written still gets
        // its reference.
        if (depth > kMaxAmfDepth) return u8(kAmfUndefined);
        if (o->kind == Kind::kDate) {
            u8(kAmfDate);
            number(o->primitive.asNumber());
            // The time zone field, which the reader passes over.
            return u16(0);
        }
        // Added before the members are written, so that an object holding itself finds its own
        // entry. Dates never enter the list, and the reader leaves them out too; the two must
        // agree or later references would point at the wrong objects.
        seen_.push_back(o);
        if (o->kind == Kind::kArray) {
            u8(kAmfEcmaArray);
            // Just the element count; the members written below may also include named properties,
            // and the reader relies on the end marker instead.
            u32(static_cast<uint32_t>(o->elements.size()));
        } else {
            u8(kAmfObject);
        }
        members(o, depth);
        // An empty name followed by the end code closes the object: bytes 00 00 09.
        u16(0);
        u8(kAmfObjectEnd);
    }

    std::vector<uint8_t> out;

private:
    Vm& vm_;
    std::vector<Object*> seen_;
};

// Decodes AMF0 from a byte list it does not own, which must outlive it. Failure is sticky: nothing
// sets ok_ back to true, so a caller can make several reads and check once afterwards.
class Reader {
public:
    Reader(Vm& vm, const std::vector<uint8_t>& in) : vm_(vm), in_(in) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ >= in_.size(); }
    uint8_t u8() {
        if (at_ >= in_.size()) {
            ok_ = false;
            // A read past the end gives 0 and marks the failure, so callers need no bounds check
            // of their own.
            return 0;
        }
        return in_[at_++];
    }
    uint32_t u16() { return static_cast<uint32_t>(u8()) << 8 | u8(); }
    uint32_t u32() { return u16() << 16 | u16(); }
    double number() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | u8();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string bytes(size_t n) {
        // Compared with what is left rather than by adding to at_, so a huge length from the file
        // can neither overflow nor cause a large allocation.
        if (n > in_.size() - std::min(at_, in_.size())) {
            ok_ = false;
            return "";
        }
        std::string s(in_.begin() + static_cast<long>(at_), in_.begin() + static_cast<long>(at_ + n));
        at_ += n;
        return s;
    }
    std::string name() { return bytes(u16()); }
    void skip(size_t n) { bytes(n); }

    // Name/value pairs up to the end marker into `o`.
    void members(Object* o, int depth) {
        while (ok_) {
            std::string n = name();
            // An empty name ends the object just when the end code follows, because an empty
            // string is also a possible property name. The code is peeked at and consumed only on
            // a match.
            if (n.empty() && at_ < in_.size() && in_[at_] == kAmfObjectEnd) {
                ++at_;
                return;
            }
            Value v = value(depth + 1);
            // A value that failed to decode is not stored; the members before it stay in the
            // object.
            if (ok_) vm_.set(Value::object(o), n, v);
        }
    }

    Value value(int depth) {
        if (depth > kMaxAmfDepth) {
            ok_ = false;
            return Value();
        }
        switch (u8()) {
        case kAmfNumber:
            return Value::number(number());
        case kAmfBoolean:
            return Value::boolean(u8() != 0);
        case kAmfString:
            return Value::string(name());
        case kAmfLongString:
            return Value::string(bytes(u32()));
        case kAmfNull:
            return Value::null();
        case kAmfUndefined:
            return Value();
        case kAmfReference: {
            uint32_t i = u16();
            // Indices count objects in the order they began, so one may name an object that is
            // still being filled. An index not reached yet is a failure.
            if (i >= seen_.size()) break;
            return Value::object(seen_[i]);
        }
        case kAmfDate: {
            // Looked up at read time, so the date is made by whatever the global Date is then.
            Value ctor = vm_.get(Value::object(vm_.global), "Date");
            Args args{Value::number(number())};
            u16();  // the writer's zone, unused
            return vm_.construct(ctor, args);
        }
        case kAmfObject: {
            Object* o = vm_.newObject();
            // Registered before its members are read, to match the writer's numbering and to let a
            // member refer back to this object.
            seen_.push_back(o);
            members(o, depth);
            return Value::object(o);
        }
        case kAmfEcmaArray: {
            Object* o = vm_.newArray();
            seen_.push_back(o);
            u32();  // the count: the pairs that follow say it again
            members(o, depth);
            return Value::object(o);
        }
        case kAmfStrictArray: {
            uint32_t n = u32();
            // An element takes at least one byte, so a count above the size of the whole file
            // cannot be true.
            if (n > in_.size()) break;
            Object* o = vm_.newArray();
            seen_.push_back(o);
            for (uint32_t i = 0; i < n && ok_; ++i) o->elements.push_back(value(depth + 1));
            return Value::object(o);
        }
        default:
            break;
        }
        // Reached by an unknown type, a bad reference or an impossible count. The size of such a
        // value is unknown, so reading cannot go on after it.
        ok_ = false;
        return Value();
    }

private:
    Vm& vm_;
    const std::vector<uint8_t>& in_;
    size_t at_ = 0;
    bool ok_ = true;
    std::vector<Object*> seen_;
};

// A name the reference accepts: no blank and none of ~ % & \ ; : " ' , < > ? #.
bool validName(const std::string& s) {
    // The empty name is refused here because the character search below would accept it.
    if (s.empty() || s.size() > 256) return false;
    return s.find_first_of(" ~%&\\;:\"',<>?#") == std::string::npos;
}

// The store's key of (localPath, name): safe as a path below the store's folder.
std::string storeKey(const std::string& localPath, const std::string& name) {
    // Path "/" with name "score" gives "//score" and ends as "score"; path "../x" with name "n"
    // ends as "_/x/n". Leading slashes go last, so the key is relative.
    std::string key;
    for (char c : localPath + "/" + name) {
        // The cast is needed because isalnum is undefined for negative values, which bytes above
        // 0x7F have where char is signed.
        bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        key += plain || c == '/' ? c : '_';
    }
    while (key.find("..") != std::string::npos) key.replace(key.find(".."), 2, "_");
    while (!key.empty() && key[0] == '/') key.erase(0, 1);
    return key;
}

std::string keyOf(Vm& vm, const Value& so) { return vm.toString(vm.get(so, "$key")); }

// Builds the complete file: marker, length, signature, name, format number, then the properties.
// Reading them can run script getters, so this may throw.
std::vector<uint8_t> encodeSol(Vm& vm, const Value& so) {
    Writer w(vm);
    w.u8(0x00);
    w.u8(0xBF);
    w.u32(0);  // the length, filled in below
    for (char c : std::string("TCSO")) w.u8(static_cast<uint8_t>(c));
    for (uint8_t b : {0x00, 0x04, 0x00, 0x00, 0x00, 0x00}) w.u8(b);
    w.name(vm.toString(vm.get(so, "$name")));
    w.u32(0);  // AMF0
    Value data = vm.get(so, "data");
    if (data.isObject())
        for (const std::string& n : vm.enumerate(data.asObject())) {
            Value v = vm.get(data, n);
            if (v.isObject() && (v.asObject()->isFunction() || v.asObject()->kind == Kind::kClip)) continue;
            w.name(n);
            w.value(v, 1);
            w.u8(0);
        }
    // The length leaves out the two marker bytes and its own four: a file of 297 bytes stores 291,
    // which is 00 00 01 23 in bytes 2 to 5.
    uint32_t length = static_cast<uint32_t>(w.out.size() - 6);
    for (int i = 0; i < 4; ++i) w.out[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return w.out;
}

// The stored properties into `data`; a file that is not a .sol of AMF0 gives nothing.
void decodeSol(Vm& vm, const std::vector<uint8_t>& file, Object* data) {
    Reader r(vm, file);
    // An empty file, such as clear() saves, stops here: the first read gives 0 and passes, the
    // second gives 0 instead of 0xBF.
    if (r.u8() != 0x00 || r.u8() != 0xBF) return;
    // The stored length is not used; the loop below runs to the real end of the bytes.
    r.u32();
    if (r.bytes(4) != "TCSO") return;
    r.skip(6);
    r.name();
    if (r.u32() != 0 || !r.ok()) return;
    while (r.ok() && !r.atEnd()) {
        std::string n = r.name();
        Value v = r.value(1);
        r.u8();
        // A property counts once its closing byte has been read, so a file cut short still gives
        // the properties before the cut.
        if (r.ok()) vm.set(Value::object(data), n, v);
    }
}

bool flushObject(Vm& vm, const Value& so) {
    std::vector<uint8_t> bytes = encodeSol(vm, so);
    // The whole file counts, header included. Nothing is saved beyond the limit, so what the store
    // held before is left as it was.
    if (bytes.size() > kAllowanceBytes) return false;
    return vm.stage().sharedObjects().save(keyOf(vm, so), bytes);
}

// Null when the global SharedObject is not an object or has no cache.
Object* cacheOf(Vm& vm) {
    Value cls = vm.get(Value::object(vm.global), "SharedObject");
    if (!cls.isObject()) return nullptr;
    Value cache = vm.get(cls, kCacheName);
    return cache.isObject() ? cache.asObject() : nullptr;
}

Value getLocal(Vm& vm, const Value&, Args& a) {
    std::string name = vm.toString(arg(a, 0));
    // The check for no arguments comes in addition to the name check, since the text made from
    // undefined could pass as a name.
    if (a.empty() || !validName(name)) return Value::null();
    std::string localPath = a.size() > 1 && !a[1].isNullish() ? vm.toString(a[1]) : "";
    std::string key = storeKey(localPath, name);
    Object* cache = cacheOf(vm);
    if (!cache) return Value::null();
    Value cached = vm.get(Value::object(cache), key);
    // The same path and name give the same object throughout the run, so scripts share its data
    // and a second call does not reload the file over unsaved changes.
    if (cached.isObject()) return cached;
    Value proto = vm.get(vm.get(Value::object(vm.global), "SharedObject"), "prototype");
    Object* so = vm.newObject(proto.isObject() ? proto.asObject() : nullptr);
    Object* data = vm.newObject();
    vm.define(so, "data", Value::object(data), kDontEnum | kDontDelete);
    vm.define(so, "$name", Value::string(name));
    vm.define(so, "$key", Value::string(key));
    if (auto stored = vm.stage().sharedObjects().load(key)) decodeSol(vm, *stored, data);
    // No kDontEnum here: flushSharedObjects finds the objects by enumerating the cache.
    vm.define(cache, key, Value::object(so), 0);
    return Value::object(so);
}

Value flush(Vm& vm, const Value& self, Args&) {
    if (!self.isObject() || keyOf(vm, self).empty()) return Value::boolean(false);
    return Value::boolean(flushObject(vm, self));
}

Value getSize(Vm& vm, const Value& self, Args&) {
    if (!self.isObject()) return Value::number(0);
    Value data = vm.get(self, "data");
    // Empty data has size 0, although encoding it would still produce a header.
    if (!data.isObject() || vm.enumerate(data.asObject()).empty()) return Value::number(0);
    return Value::number(static_cast<double>(encodeSol(vm, self).size()));
}

// clear(): the data goes, here and in the store.
Value clear(Vm& vm, const Value& self, Args&) {
    if (!self.isObject()) return Value();
    Value data = vm.get(self, "data");
    if (data.isObject())
        for (const std::string& n : vm.enumerate(data.asObject())) vm.deleteProperty(data.asObject(), n);
    // Saving an empty file is needed because flushSharedObjects passes over objects without data,
    // so the old contents would otherwise come back in the next run.
    vm.stage().sharedObjects().save(keyOf(vm, self), {});
    return Value();
}

// Stands in both for the class's constructor and for close().
Value nothing(Vm&, const Value&, Args&) { return Value(); }

}  // namespace

void flushSharedObjects(Vm& vm) {
    // The try surrounds the whole loop, so a getter that throws also ends the writing for the
    // objects after it.
    try {
        Object* cache = cacheOf(vm);
        if (!cache) return;
        for (const std::string& key : vm.enumerate(cache)) {
            Value so = vm.get(Value::object(cache), key);
            if (!so.isObject()) continue;
            Value data = vm.get(so, "data");
            // An object a script merely asked for, without storing anything, creates no file.
            if (data.isObject() && !vm.enumerate(data.asObject()).empty()) flushObject(vm, so);
        }
    } catch (const ScriptThrow&) {
        // A getter of the data threw: what was not written stays unwritten.
    } catch (const ScriptAbort&) {
    }
}

void installSharedObject(Vm& vm) {
    Object* proto = vm.newObject();
    Object* cls = vm.newFunction(nothing, proto);
    vm.define(vm.global, "SharedObject", Value::object(cls), kDontEnum | kOnlySwf6);
    // getLocal answers null without this object, so it must be in place before scripts run.
    vm.define(cls, kCacheName, Value::object(vm.newObject()), kDontEnum | kDontDelete);
    vm.defineFn(cls, "getLocal", getLocal);
    vm.defineFn(proto, "flush", flush);
    vm.defineFn(proto, "getSize", getSize);
    vm.defineFn(proto, "clear", clear);
    vm.defineFn(proto, "close", nothing);
}

}  // namespace swf::avm1
