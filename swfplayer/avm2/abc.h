// The ABC file of a DoABC tag, as read: constant pools, methods, classes, scripts and method
// bodies, with every index checked against its pool when the file is read, so that the
// engine can index without checks. Method code is checked on first call (verifyBody), as the
// reference player does: a bad body in a method that never runs does not refuse the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swf::avm2 {

enum NsKind : uint8_t {
    kNsPrivate = 0x05,
    kNsNamespace = 0x08,
    kNsPackage = 0x16,
    kNsInternal = 0x17,
    kNsProtected = 0x18,
    kNsExplicit = 0x19,
    kNsStaticProtected = 0x1A,
};

enum MultinameKind : uint8_t {
    kMnQName = 0x07,
    kMnQNameA = 0x0D,
    kMnRTQName = 0x0F,
    kMnRTQNameA = 0x10,
    kMnRTQNameL = 0x11,
    kMnRTQNameLA = 0x12,
    kMnMultiname = 0x09,
    kMnMultinameA = 0x0E,
    kMnMultinameL = 0x1B,
    kMnMultinameLA = 0x1C,
    kMnTypeName = 0x1D,
};

enum MethodFlags : uint8_t {
    kNeedArguments = 0x01,
    kNeedActivation = 0x02,
    kNeedRest = 0x04,
    kHasOptional = 0x08,
    kIgnoreRest = 0x10,
    kNative = 0x20,
    kSetDxns = 0x40,
    kHasParamNames = 0x80,
};

enum TraitKind : uint8_t {
    kTraitSlot = 0,
    kTraitMethod = 1,
    kTraitGetter = 2,
    kTraitSetter = 3,
    kTraitClass = 4,
    kTraitFunction = 5,
    kTraitConst = 6,
};

enum ClassFlags : uint8_t { kClassSealed = 0x01, kClassFinal = 0x02, kClassInterface = 0x04, kClassProtectedNs = 0x08 };

struct AbcNamespace {
    uint8_t kind = 0;
    uint32_t name = 0;  // string index
};

struct AbcMultiname {
    uint8_t kind = 0;
    uint32_t ns = 0;     // namespace index (QName kinds)
    uint32_t name = 0;   // string index; 0 = any name
    uint32_t nsSet = 0;  // ns-set index (Multiname kinds)
    uint32_t base = 0;   // TypeName: the generic type's multiname
    uint32_t param = 0;  // TypeName: the one type parameter (0 = *)
    bool runtimeNs() const { return kind == kMnRTQName || kind == kMnRTQNameA || runtimeNsAndName(); }
    bool runtimeNsAndName() const { return kind == kMnRTQNameL || kind == kMnRTQNameLA; }
    bool runtimeName() const { return runtimeNsAndName() || kind == kMnMultinameL || kind == kMnMultinameLA; }
    bool attribute() const {
        return kind == kMnQNameA || kind == kMnRTQNameA || kind == kMnRTQNameLA || kind == kMnMultinameA ||
               kind == kMnMultinameLA;
    }
};

// A constant: option defaults and slot initial values (kind 0 = none: the type's default).
struct AbcConstant {
    uint8_t kind = 0;
    uint32_t index = 0;
};

struct AbcMethod {
    std::vector<uint32_t> paramTypes;  // multinames, 0 = *
    uint32_t returnType = 0;
    uint32_t name = 0;  // string
    uint8_t flags = 0;
    std::vector<AbcConstant> optional;  // defaults of the last optional.size() parameters
    int32_t body = -1;                  // index into bodies, -1: none
};

struct AbcTrait {
    uint32_t name = 0;  // QName multiname
    uint8_t kind = 0;   // TraitKind
    uint8_t attributes = 0;
    uint32_t slotId = 0;  // slot and class traits; disp id for methods
    uint32_t typeName = 0;
    AbcConstant value;
    uint32_t index = 0;  // method, class or function index
};

struct AbcException {
    uint32_t from = 0, to = 0, target = 0;
    uint32_t type = 0, varName = 0;  // multinames
};

struct AbcBody {
    uint32_t method = 0;
    uint32_t maxStack = 0, localCount = 0, initScope = 0, maxScope = 0;
    std::vector<uint8_t> code;
    std::vector<AbcException> exceptions;
    std::vector<AbcTrait> traits;  // of the activation
};

struct AbcInstance {
    uint32_t name = 0, superName = 0;
    uint8_t flags = 0;
    uint32_t protectedNs = 0;
    std::vector<uint32_t> interfaces;
    uint32_t init = 0;
    std::vector<AbcTrait> traits;
};

struct AbcClass {
    uint32_t init = 0;
    std::vector<AbcTrait> traits;
};

struct AbcScript {
    uint32_t init = 0;
    std::vector<AbcTrait> traits;
};

struct AbcFile {
    uint16_t minor = 0, major = 0;
    std::vector<int32_t> ints;    // [0] = 0
    std::vector<uint32_t> uints;  // [0] = 0
    std::vector<double> doubles;  // [0] = NaN
    std::vector<std::u16string> strings;
    std::vector<AbcNamespace> namespaces;       // [0] = any
    std::vector<std::vector<uint32_t>> nsSets;  // [0] empty
    std::vector<AbcMultiname> multinames;       // [0] = any
    std::vector<AbcMethod> methods;
    std::vector<AbcInstance> instances;
    std::vector<AbcClass> classes;
    std::vector<AbcScript> scripts;
    std::vector<AbcBody> bodies;
};

// Reads a whole ABC file. Null with the reason in *error when the file is malformed: cut
// short, an index outside its pool, a kind that does not belong where it is used, a count
// larger than the file could hold.
std::unique_ptr<AbcFile> readAbc(const uint8_t* data, size_t size, std::string* error);

// Checks one body's code: known opcodes, operands inside their pools, branch targets on
// instruction starts, registers below local_count, exception ranges inside the code. An
// empty string when it is sound, else the reference player's VerifyError text, which names
// the method as methodName.
std::string verifyBody(const AbcFile& abc, const AbcBody& body, const std::string& methodName);

// Operand layout of the opcodes, for the verifier and the interpreter's decoder.
enum OperandForm : uint8_t {
    kOpIllegal,
    kOpNone,
    kOpU8,      // pushbyte, getscopeobject
    kOpU30,     // generic index/count
    kOpU30U30,  // two u30 (callproperty mn argc, hasnext2 r r, callmethod ...)
    kOpBranch,  // s24
    kOpSwitch,  // lookupswitch
    kOpDebug,   // u8 u30 u8 u30
};
OperandForm operandForm(uint8_t op);

std::string utf16ToUtf8(const std::u16string& s);
std::u16string utf8ToUtf16(const std::string& s);

}  // namespace swf::avm2
