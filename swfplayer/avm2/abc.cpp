/*
 * Turns the bytes of an ABC file into an AbcFile and checks the bytecode of its methods. readAbc
 * drives AbcReader, which reads the sections in file order and checks most indices as they arrive,
 * so the pools must come first. Failures travel as Malformed exceptions, caught before they reach
 * the caller and turned into text. verifyBody is a separate step on a body already read: it
 * decodes the code along its control flow, using operandForm for the instruction layout and the
 * same Reader for the bytes. The pools' strings pass through the UTF conversion at the end.
 */
#include "swfplayer/avm2/abc.h"

#include "swfplayer/format/textformat.h"

#include <cmath>
#include <cstring>

namespace swf::avm2 {

namespace {

// Caught in both readAbc and verifyBody, so it does not leave this code. In verifyBody the text
// may already be a complete VerifyError message, which the handler there recognises by its prefix.
struct Malformed {
    std::string why;
};

// A cursor over bytes it does not own; the buffer must outlive it. Reads check the remaining
// length before they touch memory and throw when it is too short.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}

    size_t remaining() const { return static_cast<size_t>(end_ - p_); }
    uint8_t u8() {
        need(1);
        return *p_++;
    }
    uint16_t u16() {
        need(2);
        // The low byte comes first: 2E 00 reads as 46.
        uint16_t v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
        p_ += 2;
        return v;
    }
    uint32_t u32() {
        // Seven bits per byte, lowest group first, with the top bit saying that another byte
        // follows: AC 02 gives 0x2C + (2 << 7) = 300. At most five bytes are taken; of the fifth
        // just the low four bits fit, and its continuation bit is ignored.
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = u8();
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        return v;
    }
    // The top two bits are masked off, not treated as an error.
    uint32_t u30() { return u32() & 0x3FFFFFFF; }
    double d64() {
        need(8);
        uint64_t bits = 0;
        // The file stores the low byte first, so building from the last byte down gives the right
        // bits on a host of either byte order. memcpy then reinterprets them without breaking
        // aliasing rules.
        for (int i = 7; i >= 0; --i) bits = bits << 8 | p_[i];
        p_ += 8;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // The pointer leads into the file's buffer, so callers copy what they want to keep.
    const uint8_t* bytes(size_t n) {
        need(n);
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }
    // A count of entries that each take at least one byte: larger counts cannot be real.
    uint32_t count(const char* what) {
        // The check runs before callers size a vector by this number, so with 10 bytes left a
        // count of 11 is refused without allocating for it.
        uint32_t n = u30();
        if (n > remaining()) throw Malformed{std::string("the ") + what + " count is larger than the file"};
        return n;
    }

private:
    void need(size_t n) {
        // Comparing lengths avoids forming a pointer beyond the buffer, which a huge n would do.
        if (remaining() < n) throw Malformed{"the file ends inside a record"};
    }
    const uint8_t* p_;
    const uint8_t* end_;
};

bool isNamespaceKind(uint8_t k) {
    return k == kNsPrivate || k == kNsNamespace || k == kNsPackage || k == kNsInternal || k == kNsProtected ||
           k == kNsExplicit || k == kNsStaticProtected;
}

class AbcReader {
public:
    AbcReader(const uint8_t* data, size_t size) : r_(data, size) {}

    std::unique_ptr<AbcFile> read() {
        auto abc = std::make_unique<AbcFile>();
        // A borrowed pointer for the helper methods; the unique_ptr owns the file and frees it if
        // a later read throws.
        a_ = abc.get();
        // The minor number is stored before the major one. Just the major one decides whether the
        // file is accepted.
        a_->minor = r_.u16();
        a_->major = r_.u16();
        if (a_->major != 46 && a_->major != 47)
            throw Malformed{"unknown ABC version " + std::to_string(a_->major) + "." + std::to_string(a_->minor)};
        // Everything after this refers to the pools by index, and the range checks need their
        // final sizes.
        readPools();
        uint32_t n = r_.count("method");
        a_->methods.resize(n);
        for (AbcMethod& m : a_->methods) readMethod(m);
        n = r_.count("metadata");
        for (uint32_t i = 0; i < n; ++i) {
            // Metadata is not kept. It is read to move the cursor on and to check the string
            // indices, two for each item.
            string(r_.u30());
            uint32_t items = r_.count("metadata item");
            for (uint32_t j = 0; j < 2 * items; ++j) string(r_.u30());
        }
        n = r_.count("class");
        // Both lists get their full size before any record is read, because a class trait may name
        // a class that comes later and classIndex checks against this size. One count serves both:
        // entry i of each describes the same class.
        a_->instances.resize(n);
        a_->classes.resize(n);
        for (AbcInstance& c : a_->instances) readInstance(c);
        for (AbcClass& c : a_->classes) {
            c.init = method(r_.u30());
            readTraits(c.traits);
        }
        n = r_.count("script");
        if (n == 0) throw Malformed{"the file has no script"};
        a_->scripts.resize(n);
        for (AbcScript& s : a_->scripts) {
            s.init = method(r_.u30());
            readTraits(s.traits);
        }
        n = r_.count("method body");
        a_->bodies.resize(n);
        for (uint32_t i = 0; i < n; ++i) readBody(a_->bodies[i], i);
        return abc;
    }

private:
    void readPools() {
        uint32_t n = r_.count("integer");
        // Entry 0 of each pool is implied and not stored, so a count of 3 means two entries in the
        // file, at 1 and 2. Counts of 0 and 1 both leave just the implied entry.
        a_->ints.assign(1, 0);
        // Signed values share the unsigned encoding and are reinterpreted: FF FF FF FF 0F becomes
        // -1.
        for (uint32_t i = 1; i < n; ++i) a_->ints.push_back(static_cast<int32_t>(r_.u32()));
        n = r_.count("uinteger");
        a_->uints.assign(1, 0);
        for (uint32_t i = 1; i < n; ++i) a_->uints.push_back(r_.u32());
        n = r_.count("double");
        a_->doubles.assign(1, std::nan(""));
        for (uint32_t i = 1; i < n; ++i) a_->doubles.push_back(r_.d64());
        n = r_.count("string");
        a_->strings.assign(1, std::u16string());
        for (uint32_t i = 1; i < n; ++i) {
            // The length counts bytes, not characters. bytes() checks it before the string is
            // built.
            uint32_t len = r_.u30();
            const uint8_t* p = r_.bytes(len);
            a_->strings.push_back(utf8ToUtf16(std::string(reinterpret_cast<const char*>(p), len)));
        }
        n = r_.count("namespace");
        a_->namespaces.assign(1, AbcNamespace{});
        for (uint32_t i = 1; i < n; ++i) {
            AbcNamespace ns;
            ns.kind = r_.u8();
            if (!isNamespaceKind(ns.kind)) throw Malformed{"namespace " + std::to_string(i) + " has an unknown kind"};
            ns.name = string(r_.u30());
            a_->namespaces.push_back(ns);
        }
        n = r_.count("namespace set");
        a_->nsSets.assign(1, {});
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t k = r_.count("namespace set entry");
            std::vector<uint32_t> set;
            for (uint32_t j = 0; j < k; ++j) {
                // Unlike a multiname's namespace, an entry in a set may not be 0.
                uint32_t ns = r_.u30();
                if (ns == 0 || ns >= a_->namespaces.size())
                    throw Malformed{"namespace set " + std::to_string(i) + " names a namespace that does not exist"};
                set.push_back(ns);
            }
            a_->nsSets.push_back(std::move(set));
        }
        n = r_.count("multiname");
        // Entry 0 stands for the any type. It carries the qualified-name kind, so code that must
        // exclude it has to test the index, as qname does.
        a_->multinames.assign(1, AbcMultiname{kMnQName});
        for (uint32_t i = 1; i < n; ++i) {
            AbcMultiname m;
            m.kind = r_.u8();
            // The kind decides which fields follow and in what order: a qualified name stores its
            // namespace first, a multiname its name first. The runtime kinds leave out the part
            // that is supplied when the code runs.
            switch (m.kind) {
            case kMnQName:
            case kMnQNameA:
                m.ns = namespaceIndex(r_.u30());
                m.name = string(r_.u30());
                break;
            case kMnRTQName:
            case kMnRTQNameA:
                m.name = string(r_.u30());
                break;
            case kMnRTQNameL:
            case kMnRTQNameLA:
                break;
            case kMnMultiname:
            case kMnMultinameA:
                m.name = string(r_.u30());
                m.nsSet = nsSet(r_.u30());
                break;
            case kMnMultinameL:
            case kMnMultinameLA:
                m.nsSet = nsSet(r_.u30());
                break;
            case kMnTypeName: {
                m.base = r_.u30();
                uint32_t params = r_.u30();
                if (params != 1) throw Malformed{"a type name has " + std::to_string(params) + " parameters, not 1"};
                m.param = r_.u30();
                // Forward references are allowed, but only to names that exist.
                if (m.base >= n || m.param >= n || m.base == i || m.param == i)
                    throw Malformed{"type name " + std::to_string(i) + " names a multiname that does not exist"};
                break;
            }
            default:
                throw Malformed{"multiname " + std::to_string(i) + " has an unknown kind"};
            }
            a_->multinames.push_back(m);
        }
        // Type names must not nest (Vector.<Vector.<T>> is one TypeName whose parameter is
        // another TypeName, which is fine; a cycle is not).
        for (size_t i = 1; i < a_->multinames.size(); ++i) {
            uint32_t at = static_cast<uint32_t>(i);
            for (int steps = 0; a_->multinames[at].kind == kMnTypeName; ++steps) {
                if (steps > 64) throw Malformed{"type name " + std::to_string(i) + " refers to itself"};
                at = a_->multinames[at].param;
            }
            if (a_->multinames[i].kind == kMnTypeName && a_->multinames[a_->multinames[i].base].kind != kMnQName)
                throw Malformed{"type name " + std::to_string(i) + " is not based on a qualified name"};
        }
    }

    // Like the helpers after it, this returns the index unchanged, so a check can wrap the read
    // that feeds a field. Index 0 is accepted here.
    uint32_t string(uint32_t i) {
        if (i >= a_->strings.size()) throw Malformed{"string index " + std::to_string(i) + " is out of range"};
        return i;
    }
    uint32_t namespaceIndex(uint32_t i) {
        if (i >= a_->namespaces.size()) throw Malformed{"namespace index " + std::to_string(i) + " is out of range"};
        return i;
    }
    uint32_t nsSet(uint32_t i) {
        // Index 0 is refused, in contrast to strings and namespaces.
        if (i == 0 || i >= a_->nsSets.size())
            throw Malformed{"namespace set index " + std::to_string(i) + " is out of range"};
        return i;
    }
    uint32_t multiname(uint32_t i) {
        // Index 0 passes, since types and superclasses may be the any type or absent. Callers that
        // cannot accept it test for it themselves.
        if (i >= a_->multinames.size()) throw Malformed{"multiname index " + std::to_string(i) + " is out of range"};
        return i;
    }
    // For names of classes and traits, which must be fixed: the any type and names with runtime or
    // multiple namespaces are refused.
    uint32_t qname(uint32_t i) {
        multiname(i);
        if (i == 0 || a_->multinames[i].kind != kMnQName)
            throw Malformed{"multiname " + std::to_string(i) + " names a definition but is not a qualified name"};
        return i;
    }
    uint32_t method(uint32_t i) {
        if (i >= a_->methods.size()) throw Malformed{"method index " + std::to_string(i) + " is out of range"};
        return i;
    }
    uint32_t classIndex(uint32_t i) {
        if (i >= a_->instances.size()) throw Malformed{"class index " + std::to_string(i) + " is out of range"};
        return i;
    }

    AbcConstant constant(uint32_t index, uint8_t kind) {
        AbcConstant c{kind, index};
        // Entry 0 of the number and namespace pools is no usable default, so it is refused along
        // with indices past the end. Strings go through string() instead, which accepts 0.
        auto check = [&](size_t size) {
            if (index >= size || index == 0)
                throw Malformed{"a default value's index " + std::to_string(index) + " is out of range"};
        };
        switch (kind) {
        case 0x00:
        case 0x0A:
        case 0x0B:
        case 0x0C:
            // These kinds refer to no pool, so the index is kept without a check.
            break;
        case 0x01:
            string(index);
            break;
        case 0x03:
            check(a_->ints.size());
            break;
        case 0x04:
            check(a_->uints.size());
            break;
        case 0x06:
            check(a_->doubles.size());
            break;
        // For a namespace value the kind byte repeats the namespace's kind, so all seven lead to
        // the same pool.
        case kNsPrivate:
        case kNsNamespace:
        case kNsPackage:
        case kNsInternal:
        case kNsProtected:
        case kNsExplicit:
        case kNsStaticProtected:
            check(a_->namespaces.size());
            break;
        default:
            throw Malformed{"a default value has the unknown kind " + std::to_string(kind)};
        }
        return c;
    }

    void readMethod(AbcMethod& m) {
        uint32_t params = r_.count("parameter");
        m.returnType = multiname(r_.u30());
        for (uint32_t i = 0; i < params; ++i) m.paramTypes.push_back(multiname(r_.u30()));
        m.name = string(r_.u30());
        m.flags = r_.u8();
        if (m.flags & kHasOptional) {
            uint32_t n = r_.count("optional parameter");
            // The flag promises at least one default value, and there cannot be more of them than
            // parameters.
            if (n == 0 || n > params) throw Malformed{"a method has more optional parameters than parameters"};
            for (uint32_t i = 0; i < n; ++i) {
                // The index comes before its kind. Two separate statements fix that order, which
                // the evaluation of function arguments would not.
                uint32_t v = r_.u30();
                uint8_t k = r_.u8();
                m.optional.push_back(constant(v, k));
            }
        }
        // Parameter names are checked and dropped, but they must be read, or the next record would
        // start in the wrong place.
        if (m.flags & kHasParamNames)
            for (uint32_t i = 0; i < params; ++i) string(r_.u30());
    }

    void readTraits(std::vector<AbcTrait>& traits) {
        uint32_t n = r_.count("trait");
        traits.resize(n);
        for (AbcTrait& t : traits) {
            t.name = qname(r_.u30());
            // One byte holds two fields: 0x41 is kind 1 with attributes 4, and that attribute bit
            // announces the metadata list read at the end of the trait.
            uint8_t kind = r_.u8();
            t.kind = kind & 0x0F;
            t.attributes = kind >> 4;
            switch (t.kind) {
            case kTraitSlot:
            case kTraitConst: {
                t.slotId = r_.u30();
                t.typeName = multiname(r_.u30());
                uint32_t v = r_.u30();
                // The kind byte is present just when the value index is not 0. Reading it
                // regardless would shift everything after it.
                if (v != 0) t.value = constant(v, r_.u8());
                break;
            }
            case kTraitMethod:
            case kTraitGetter:
            case kTraitSetter:
                t.slotId = r_.u30();
                t.index = method(r_.u30());
                break;
            case kTraitClass:
                t.slotId = r_.u30();
                t.index = classIndex(r_.u30());
                break;
            case kTraitFunction:
                t.slotId = r_.u30();
                t.index = method(r_.u30());
                break;
            default:
                throw Malformed{"a trait has the unknown kind " + std::to_string(t.kind)};
            }
            if (t.attributes & 0x4) {
                uint32_t m = r_.count("trait metadata");
                // The indices are stepped over, as the metadata itself is not kept.
                for (uint32_t i = 0; i < m; ++i) r_.u30();
            }
        }
    }

    void readInstance(AbcInstance& c) {
        c.name = qname(r_.u30());
        c.superName = multiname(r_.u30());
        c.flags = r_.u8();
        // The field exists in the file just when the flag is set.
        if (c.flags & kClassProtectedNs) c.protectedNs = namespaceIndex(r_.u30());
        uint32_t n = r_.count("interface");
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t m = multiname(r_.u30());
            if (m == 0) throw Malformed{"a class implements the any type"};
            c.interfaces.push_back(m);
        }
        c.init = method(r_.u30());
        readTraits(c.traits);
    }

    void readBody(AbcBody& b, uint32_t index) {
        b.method = method(r_.u30());
        // A negative index means that no body has been seen, so the field also serves to catch
        // duplicates. Method and body end up pointing at each other.
        if (a_->methods[b.method].body >= 0) throw Malformed{"method " + std::to_string(b.method) + " has two bodies"};
        a_->methods[b.method].body = static_cast<int32_t>(index);
        b.maxStack = r_.u30();
        b.localCount = r_.u30();
        b.initScope = r_.u30();
        b.maxScope = r_.u30();
        if (b.maxScope < b.initScope) throw Malformed{"a method body's scope depths are reversed"};
        // Register 0 comes on top of the parameters, so a method with two of them needs at least
        // three registers.
        if (b.localCount < a_->methods[b.method].paramTypes.size() + 1)
            throw Malformed{"a method body has fewer registers than parameters"};
        uint32_t len = r_.u30();
        const uint8_t* code = r_.bytes(len);
        // The code is copied, so the body does not depend on the caller's buffer.
        b.code.assign(code, code + len);
        uint32_t n = r_.count("exception");
        for (uint32_t i = 0; i < n; ++i) {
            AbcException e;
            // These offsets are stored as they come; verifyBody compares them with the code
            // length.
            e.from = r_.u30();
            e.to = r_.u30();
            e.target = r_.u30();
            e.type = multiname(r_.u30());
            e.varName = multiname(r_.u30());
            b.exceptions.push_back(e);
        }
        readTraits(b.traits);
    }

    Reader r_;
    AbcFile* a_ = nullptr;
};

}  // namespace

// Returns null for malformed data and puts the reason in *error when a pointer was given. On
// success *error is not written, so it should not be used to tell the outcomes apart.
std::unique_ptr<AbcFile> readAbc(const uint8_t* data, size_t size, std::string* error) {
    try {
        return AbcReader(data, size).read();
    } catch (const Malformed& m) {
        if (error) *error = m.why;
        return nullptr;
    }
}

// The form tells verifyBody how many bytes follow an opcode, so a wrong group would misplace all
// later instructions on that path. A new opcode needs an entry here and, if its operand is an
// index, a check in verifyBody too; unlisted ones count as illegal.
OperandForm operandForm(uint8_t op) {
    switch (op) {
    case 0x02:
    case 0x03:
    case 0x07:
    case 0x09:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x21:
    case 0x23:
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x30:
    case 0x35:
    case 0x36:
    case 0x37:
    case 0x38:
    case 0x39:
    case 0x3A:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x47:
    case 0x48:
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x57:
    case 0x64:
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x73:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
    case 0x78:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x87:
    case 0x88:
    case 0x89:
    case 0x90:
    case 0x91:
    case 0x93:
    case 0x95:
    case 0x96:
    case 0x97:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
    case 0xA8:
    case 0xA9:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0xAF:
    case 0xB0:
    case 0xB1:
    case 0xB3:
    case 0xB4:
    case 0xC0:
    case 0xC1:
    case 0xC4:
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xD7:
    case 0x01:
    case 0xF3:
        return kOpNone;
    case 0x24:
    case 0x65:
        return kOpU8;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x25:
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0x2F:
    case 0x31:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x49:
    case 0x53:
    case 0x55:
    case 0x56:
    case 0x58:
    case 0x59:
    case 0x5A:
    case 0x5D:
    case 0x5E:
    case 0x5F:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x66:
    case 0x67:
    case 0x68:
    case 0x6A:
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x80:
    case 0x86:
    case 0x92:
    case 0x94:
    case 0xB2:
    case 0xC2:
    case 0xC3:
    case 0xF0:
    case 0xF1:
    case 0xF2:
        return kOpU30;
    case 0x32:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x4A:
    case 0x4C:
    case 0x4E:
    case 0x4F:
        return kOpU30U30;
    // Branches carry one signed 24-bit offset.
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A:
        return kOpBranch;
    case 0x1B:
        return kOpSwitch;
    case 0xEF:
        return kOpDebug;
    default:
        return kOpIllegal;
    }
}

// Returns an empty string when the body passes, otherwise the text of the first error met.
// methodName is used just for the message.
std::string verifyBody(const AbcFile& abc, const AbcBody& body, const std::string& methodName) {
    const std::vector<uint8_t>& code = body.code;
    const size_t n = code.size();
    auto err = [](int id, const std::string& text) {
        return "VerifyError: Error #" + std::to_string(id) + ": " + text;
    };
    if (n == 0) return err(1043, "Invalid code_length=0.");
    // Code is decoded along its control flow, as the reference verifies it: bytes that no
    // path reaches are not read, and every branch must land on an instruction start.
    enum : uint8_t { kUnseen, kStart, kInside };
    // One mark per code byte: the first byte of a decoded instruction is kStart, its operand bytes
    // are kInside. Comparing new paths with these marks reveals overlapping instructions.
    std::vector<uint8_t> state(n, kUnseen);
    // Offsets still to be followed. Besides the entry at 0 it receives the handler targets, since
    // a handler is reached by a throw and no branch need lead to it.
    std::vector<size_t> work{0};
    for (const AbcException& e : body.exceptions) {
        // A range may be empty and may end exactly at the code's end, but the target must lie on a
        // byte of the code.
        if (e.from > e.to || e.to > n || e.target >= n)
            return err(1054, "Illegal range or target offsets in exception handler.");
        work.push_back(e.target);
    }
    auto badTarget = [&]() {
        return err(1021, "At least one branch target was not on a valid instruction in the method.");
    };
    try {
        while (!work.empty()) {
            size_t at = work.back();
            work.pop_back();
            for (;;) {
                // This must come before the marks are read, because a path that runs on past its
                // last instruction arrives here with at == n.
                if (at >= n) return err(1020, "Code cannot fall off the end of a method.");
                // A path that meets decoded code has nothing new to find. Since each pass below
                // marks at least one new byte, backward branches cannot keep the loop going.
                if (state[at] == kStart) break;
                if (state[at] == kInside) return badTarget();
                // The reader covers the rest of the code, so an operand cut off by the end throws
                // and is reported by the handler below.
                Reader r(code.data() + at, n - at);
                uint8_t op = r.u8();
                auto checkMn = [&](uint32_t i) {
                    if (i == 0 || i >= abc.multinames.size())
                        throw Malformed{err(1032, "Cpool index " + std::to_string(i) + " is out of range " +
                                                      std::to_string(abc.multinames.size()) + ".")};
                };
                auto checkReg = [&](uint32_t reg) {
                    if (reg >= body.localCount)
                        throw Malformed{err(1025, "An invalid register " + std::to_string(reg) + " was accessed.")};
                };
                // Accepts entry 0, unlike checkMn and the check for numbers.
                auto pool = [&](uint32_t i, size_t size) {
                    if (i >= size)
                        throw Malformed{err(1032, "Cpool index " + std::to_string(i) + " is out of range " +
                                                      std::to_string(size) + ".")};
                };
                // Entry 0 of a number pool is no constant an instruction can push.
                auto pushed = [&](uint32_t i, size_t size) {
                    if (i == 0 || i >= size)
                        throw Malformed{err(1032, "Cpool index " + std::to_string(i) + " is out of range " +
                                                      std::to_string(size) + ".")};
                };
                auto s24 = [&]() {
                    uint32_t lo = r.u8(), mid = r.u8(), hi = r.u8();
                    // Shifting the 24 bits to the top and back copies the sign: FC FF FF becomes
                    // 0xFFFFFC00 and then -4. The bytes are read in separate declarators, which
                    // keeps their order fixed.
                    return static_cast<int32_t>((lo | mid << 8 | hi << 16) << 8) >> 8;
                };
                // Signed and 64 bits wide, so that a target before the start shows up as negative
                // and is not wrapped into range.
                std::vector<int64_t> targets;
                bool ends = false;
                switch (operandForm(op)) {
                case kOpIllegal:
                    return err(1011, "Method " + methodName + " contained illegal opcode " + std::to_string(op) +
                                         " at offset " + std::to_string(at) + ".");
                case kOpNone:
                    // These opcodes carry the register number in their low two bits, so 0xD6 means
                    // register 2.
                    if (op >= 0xD0 && op <= 0xD7) checkReg(op & 3);
                    // After these three the path stops, so the bytes that follow are decoded just
                    // if something else leads there.
                    ends = op == 0x03 || op == 0x47 || op == 0x48;
                    break;
                case kOpU8:
                    r.u8();
                    break;
                case kOpU30: {
                    uint32_t v = r.u30();
                    switch (op) {
                    case 0x04:
                    case 0x05:
                    case 0x59:
                    case 0x5D:
                    case 0x5E:
                    case 0x5F:
                    case 0x60:
                    case 0x61:
                    case 0x66:
                    case 0x68:
                    case 0x6A:
                    case 0x80:
                    case 0x86:
                    case 0xB2:
                        checkMn(v);
                        // This opcode takes nothing from the stack to complete a name, so the name
                        // must be whole in the pool. The index check before it makes the lookup
                        // valid.
                        if (op == 0x60 && (abc.multinames[v].runtimeNs() || abc.multinames[v].runtimeName()))
                            throw Malformed{err(1078, "Illegal opcode/multiname combination: " + std::to_string(op) +
                                                          "<" + std::to_string(v) + ">.")};
                        break;
                    case 0x08:
                    case 0x62:
                    case 0x63:
                    case 0x92:
                    case 0x94:
                    case 0xC2:
                    case 0xC3:
                        checkReg(v);
                        break;
                    case 0x06:
                    case 0x2C:
                    case 0xF1:
                        pool(v, abc.strings.size());
                        break;
                    case 0x2D:
                        pushed(v, abc.ints.size());
                        break;
                    case 0x2E:
                        pushed(v, abc.uints.size());
                        break;
                    case 0x2F:
                        pushed(v, abc.doubles.size());
                        break;
                    case 0x31:
                        pool(v, abc.namespaces.size());
                        break;
                    case 0x40:
                        pool(v, abc.methods.size());
                        break;
                    case 0x58:
                        if (v >= abc.instances.size())
                            throw Malformed{err(1060, "ClassInfo " + std::to_string(v) + " exceeds class_count=" +
                                                          std::to_string(abc.instances.size()) + ".")};
                        break;
                    case 0x5A:
                        pool(v, body.exceptions.size());
                        break;
                    case 0x6C:
                    case 0x6D:
                    case 0x6E:
                    case 0x6F:
                        // Slot numbers start at 1 for these opcodes; the upper bound depends on
                        // the object and is not tested here.
                        if (v == 0) throw Malformed{err(1026, "Slot 0 exceeds slotCount of the object.")};
                        break;
                    default:
                        break;
                    }
                    break;
                }
                case kOpU30U30: {
                    uint32_t x = r.u30();
                    uint32_t y = r.u30();
                    if (op == 0x32) {
                        checkReg(x);
                        checkReg(y);
                    } else if (op == 0x44) {
                        // Here the first operand is a method index. In the remaining opcodes of
                        // this form, apart from 0x43, it is a multiname.
                        pool(x, abc.methods.size());
                    } else if (op != 0x43) {
                        checkMn(x);
                    }
                    break;
                }
                case kOpBranch: {
                    int32_t off = s24();
                    size_t next = n - r.remaining();
                    // The offset counts from the byte after the instruction: a branch at 10 takes
                    // 4 bytes, so an offset of 6 leads to 14 + 6 = 20.
                    targets.push_back(static_cast<int64_t>(next) + off);
                    // The unconditional jump has no fall-through; the other branches also continue
                    // with the next instruction.
                    ends = op == 0x10;
                    break;
                }
                case kOpSwitch: {
                    // Switch offsets count from the opcode itself, not from the end of the
                    // instruction as in a branch. This first one is the default.
                    targets.push_back(static_cast<int64_t>(at) + s24());
                    uint32_t cases = r.u30();
                    // Each case takes three bytes, so a count that cannot fit is refused before
                    // the loop starts.
                    if (cases > r.remaining() / 3) return badTarget();
                    // The stored count is one less than the number of cases, hence <=: a count of
                    // 2 is followed by three offsets.
                    for (uint32_t i = 0; i <= cases; ++i) targets.push_back(static_cast<int64_t>(at) + s24());
                    ends = true;
                    break;
                }
                case kOpDebug:
                    r.u8();
                    pool(r.u30(), abc.strings.size());
                    r.u8();
                    r.u30();
                    break;
                }
                // The reader ends where the code ends, so this is the offset of the next
                // instruction within the whole body.
                size_t next = n - r.remaining();
                // No byte may belong to two instructions. This catches a path that decodes across
                // a start found earlier; the opposite case, a landing inside an instruction, is
                // caught at the top of the loop.
                for (size_t k = at; k < next; ++k)
                    if (state[k] != kUnseen) return badTarget();
                state[at] = kStart;
                for (size_t k = at + 1; k < next; ++k) state[k] = kInside;
                for (int64_t t : targets) {
                    // Just the range is tested here. Whether the target is an instruction start
                    // turns out when it is taken from the list.
                    if (t < 0 || t >= static_cast<int64_t>(n)) return badTarget();
                    work.push_back(static_cast<size_t>(t));
                }
                if (ends) break;
                at = next;
            }
        }
    } catch (const Malformed& m) {
        // The checks above throw finished messages, which pass through. Other texts come from the
        // Reader and mean that an operand ran past the end of the code.
        if (m.why.rfind("VerifyError", 0) == 0) return m.why;
        return err(1020, "Code cannot fall off the end of a method.");
    }
    for (const AbcException& e : body.exceptions)
        if (state[e.target] != kStart) return badTarget();
    return {};
}

std::string utf16ToUtf8(const std::u16string& s) {
    std::u32string points;
    points.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate joins with a low one right after it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. One without a partner is handed on as it stands.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        points += c;
    }
    return encodeUtf8(points);
}

std::u16string utf8ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = p[i];
        // The lead byte gives the length: 0xE2 >> 4 is 14, so three bytes. Continuation bytes and
        // values from 0xF8 up give 0, which counts as invalid.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length is tested first, so a sequence cut off by the end is rejected before its
        // missing bytes are read.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        // One replacement character is written and a single byte skipped, so a good character
        // after the bad byte survives: E2 41 becomes U+FFFD and then A.
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (len == 2) c = (c & 0x1F) << 6 | (p[i + 1] & 0x3F);
        if (len == 3) c = (c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        if (len == 4) c = (c & 0x07) << 18 | (p[i + 1] & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
        i += len;
        if (c >= 0x10000) {
            // Values beyond 16 bits are split into a surrogate pair: 0x1F600 leaves 0xF600, whose
            // upper part 0x3D gives D83D and lower part 0x200 gives DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace swf::avm2
