/*
 * Assembles the benchmark programs as AVM2 bytecode by hand. program() picks a builder by name;
 * the builder makes its own AbcWriter, interns names and constants there and writes instructions
 * into Code buffers. loop() wraps the repeated part with a counter, and abcOf() publishes the
 * finished run method and calls it from the script. Indexes belong to the writer that issued them,
 * so code built with one writer can't be moved to another. Registers are numbered by hand: 0 holds
 * this, then come parameters and locals.
 */
#include "as3twins.h"

#include "swfwriter/abcwriter.h"

#include <functional>

namespace as3twins {

namespace {

using swfwriter::AbcWriter;
using Bytes = AbcWriter::Bytes;
using Trait = AbcWriter::Trait;

// Bytecode with its operands, in the order of the instructions.
struct Code {
    Bytes b;
    Code& op(uint8_t o) {
        b.push_back(o);
        return *this;
    }
    Code& op(uint8_t o, uint32_t operand) {
        b.push_back(o);
        AbcWriter::u30(b, operand);
        return *this;
    }
    Code& op(uint8_t o, uint32_t operand, uint32_t count) {
        op(o, operand);
        AbcWriter::u30(b, count);
        return *this;
    }
    Code& add(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    Code& getLocal(uint32_t r) { return op(0x62, r); }
    Code& setLocal(uint32_t r) { return op(0x63, r); }
    // The operand is one raw signed byte, not a u30, so this reaches only -128 to 127; larger
    // constants go through kPushShort or the integer pool with kPushInt.
    Code& pushByte(int8_t v) {
        b.push_back(0x24);
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
};

constexpr uint8_t kAdd = 0xA0, kSubtract = 0xA1, kMultiply = 0xA2, kModulo = 0xA4, kBitAnd = 0xA8;
constexpr uint8_t kConvertI = 0x73, kConvertD = 0x75, kCoerceS = 0x85, kReturnValue = 0x48, kReturnVoid = 0x47;
constexpr uint8_t kGetProperty = 0x66, kSetProperty = 0x61, kInitProperty = 0x68, kCallProperty = 0x46,
                  kCallPropVoid = 0x4F, kFindPropStrict = 0x5D, kConstructProp = 0x4A, kGetLex = 0x60, kPushInt = 0x2D,
                  kPushString = 0x2C, kPushShort = 0x25, kCoerce = 0x80;

// for (i = 0; i < n; i++) body, with i an int in register `i`: the compiler's jump to the
// test, the body, inclocal_i, and iflt back.
Bytes loop(AbcWriter& w, uint32_t i, int32_t n, const Bytes& body) {
    // The test sits at the bottom, so n = 0 runs the body no times. The body must leave the
    // operand stack as it found it and must not write register i.
    Code c;
    c.pushByte(0).setLocal(i);
    Code inner;
    inner.op(0x09).add(body).op(0xC2, i);  // label; body; inclocal_i
    c.op(0x10);
    // Branch offsets count from the end of the branch instruction, so the size of the inner code
    // lands exactly on the test that follows it.
    AbcWriter::s24(c.b, static_cast<int32_t>(inner.b.size()));
    size_t label = c.b.size();
    c.add(inner.b).getLocal(i).op(kPushInt, w.integer(n)).op(0x15);  // iflt
    // The 3 is the size of the offset about to be written. With i below 128 the label is at 8; a
    // body of 10 bytes and a one-byte pool index put the end of iflt at 29, so the offset is 8 -
    // 29 = -21.
    AbcWriter::s24(c.b, static_cast<int32_t>(label) - static_cast<int32_t>(c.b.size() + 3));
    return c.b;
}

// A script that defines `traits` (classes made by `defineClasses`) and traces run().
Bytes abcOf(AbcWriter& w, std::vector<Trait> traits, uint32_t runMethod, const Bytes& defineClasses = {}) {
    // The class definitions run first because run() may construct those classes. Both
    // findpropstrict results wait on the stack as receivers: run's is used up by its call, whose
    // result then becomes the one argument of trace.
    uint32_t trace = w.qname("trace"), run = w.qname("run");
    traits.push_back({run, Trait::kMethod, runMethod});
    Code init;
    init.add(defineClasses);
    init.op(kFindPropStrict, trace).op(kFindPropStrict, run).op(kCallProperty, run, 0).op(kCallPropVoid, trace, 1);
    w.script(w.method(0, AbcWriter::scriptBody(init.b), 8, 8), traits);
    return w.bytes();
}

// The script's code that makes class `index` named `name` over the bases (outermost first).
Bytes newClass(uint32_t index, uint32_t name, const std::vector<uint32_t>& bases) {
    // The global object pushed first stays at the bottom of the stack until initproperty stores
    // the new class on it. The bases go onto the scope stack, the last is pushed again as the
    // operand of newclass, and one popscope for each restores the scopes. bases can't be empty,
    // and its classes must already be defined, since getlex reads them.
    Code c;
    c.op(0x65).b.push_back(0);                                 // getscopeobject 0
    for (uint32_t base : bases) c.op(kGetLex, base).op(0x30);  // pushscope
    c.op(kGetLex, bases.back()).op(0x58, index);               // newclass
    for (size_t i = 0; i < bases.size(); ++i) c.op(0x1D);      // popscope
    c.op(kInitProperty, name);
    return c.b;
}

// A constructor: super(), then `body`.
uint32_t constructor(AbcWriter& w, const Bytes& body) {
    Code c;
    c.op(0xD0).op(0x30).op(0xD0).op(0x49, 0).add(body).op(kReturnVoid);  // getlocal0; pushscope; constructsuper 0
    return w.typedMethod({}, 0, c.b, 1);
}

uint32_t emptyMethod(AbcWriter& w) { return w.typedMethod({}, 0, {0xD0, 0x30, kReturnVoid}, 1); }

// Repeats r1 = (r1 + i * 3) % 1000003, giving 0, 3, 9, 18 and so on. Before the modulo the sum is
// at most 1000002 + 2999997, so it stays well within an int.
Bytes arithmetic() {
    AbcWriter w;
    uint32_t intType = w.qname("int");
    Code body;
    body.getLocal(1).getLocal(2).pushByte(3).op(kMultiply).op(kAdd).op(kPushInt, w.integer(1000003)).op(kModulo);
    body.op(kConvertI).setLocal(1);
    Code run;
    run.pushByte(0).setLocal(1).add(loop(w, 2, 1000000, body.b)).getLocal(1).op(kReturnValue);
    return abcOf(w, {}, w.typedMethod({}, intType, run.b, 3));
}

// Times slot access on one object that run() constructs and keeps in register 1, coerced to its
// class. The constructor sets y to 1, while x starts at an int slot's default of 0.
Bytes properties() {
    AbcWriter w;
    uint32_t intType = w.qname("int"), object = w.qname("Object"), p = w.qname("P");
    uint32_t x = w.qname("x"), y = w.qname("y");
    Code init;
    init.op(0xD0).pushByte(1).op(kInitProperty, y);
    uint32_t cls = w.klass(p, object, constructor(w, init.b), emptyMethod(w),
                           {{x, Trait::kSlot, intType}, {y, Trait::kSlot, intType}});
    Code body;
    // x = x + y + 1, then y = x & 255: from (0, 1) the pair goes to (2, 2), (5, 5), (11, 11). The
    // first getlocal of each statement is the target that setproperty takes after the value is
    // computed. A pass adds at most 256, so x stays below 128,000,000 and fits its int slot.
    body.getLocal(1).getLocal(1).op(kGetProperty, x).getLocal(1).op(kGetProperty, y).op(kAdd).pushByte(1).op(kAdd);
    body.op(kSetProperty, x);
    body.getLocal(1).getLocal(1).op(kGetProperty, x).op(kPushShort, 255).op(kBitAnd).op(kSetProperty, y);
    Code run;
    run.op(kFindPropStrict, p).op(kConstructProp, p, 0).op(kCoerce, p).setLocal(1);
    run.add(loop(w, 2, 500000, body.b)).getLocal(1).op(kGetProperty, x).op(kReturnValue);
    return abcOf(w, {{p, Trait::kClass, cls}}, w.typedMethod({}, intType, run.b, 3), newClass(cls, p, {object}));
}

// Adds the counter to a running sum through a package function. The sum reaches 44,999,850,000,
// beyond a 32-bit int, which is why the parameters, the result and register 1 are Number.
Bytes calls() {
    AbcWriter w;
    uint32_t number = w.qname("Number"), intType = w.qname("int"), add = w.qname("add");
    Code addBody;
    addBody.getLocal(1).getLocal(2).op(kAdd).op(kReturnValue);
    uint32_t addMethod = w.typedMethod({number, number}, number, addBody.b, 3);
    Code body;
    body.op(kFindPropStrict, add).getLocal(1).getLocal(2).op(kCallProperty, add, 2).op(kConvertD).setLocal(1);
    Code run;
    run.pushByte(0).op(kConvertD).setLocal(1).add(loop(w, 2, 300000, body.b)).getLocal(1).op(kReturnValue);
    (void)intType;
    return abcOf(w, {{add, Trait::kMethod, addMethod}}, w.typedMethod({}, number, run.b, 3));
}

Bytes strings() {
    AbcWriter w;
    uint32_t intType = w.qname("int"), length = w.qname("length");
    // Built before the loop body because the branch there needs its size in bytes. It adds the
    // string's length to the total in register 2 before replacing the string; the other order
    // would lose that length.
    Code reset;
    reset.getLocal(2).getLocal(1).op(kGetProperty, length).op(kAdd).op(kConvertI).setLocal(2);
    reset.op(kPushString, w.string("")).setLocal(1);
    Code body;
    // Appends "ab" and the last digit of the counter, three characters a pass. coerce_s keeps
    // register 1 a String after the untyped add.
    body.getLocal(1).op(kPushString, w.string("ab")).op(kAdd).getLocal(3).pushByte(10).op(kModulo).op(kAdd);
    body.op(kCoerceS).setLocal(1);
    body.getLocal(1).op(kGetProperty, length).op(kPushShort, 1000).op(0x0C);  // ifngt over the reset
    AbcWriter::s24(body.b, static_cast<int32_t>(reset.b.size()));
    body.add(reset.b);
    Code run;
    run.op(kPushString, w.string("")).setLocal(1).pushByte(0).setLocal(2).add(loop(w, 3, 100000, body.b));
    run.getLocal(2).getLocal(1).op(kGetProperty, length).op(kAdd).op(kReturnValue);
    return abcOf(w, {}, w.typedMethod({}, intType, run.b, 4));
}

Bytes sorting() {
    AbcWriter w;
    uint32_t number = w.qname("Number"), cmp = w.qname("cmp"), push = w.qname("push"), sort = w.qname("sort");
    uint32_t index = w.lateName();
    Code cmpBody;
    cmpBody.getLocal(1).getLocal(2).op(kSubtract).op(kReturnValue);
    uint32_t cmpMethod = w.typedMethod({number, number}, number, cmpBody.b, 3);
    Code body;
    // A multiplicative generator started from 1, so the input is the same in every run: the first
    // values are 16807 and 282475249, which push 16807 and 75249. The product stays below 2 to the
    // 53rd, so Number arithmetic is exact.
    body.getLocal(2).op(kPushShort, 16807).op(kMultiply).op(kPushInt, w.integer(2147483647)).op(kModulo);
    body.op(kConvertD).setLocal(2);
    body.getLocal(1).getLocal(2).op(kPushInt, w.integer(100000)).op(kModulo).op(kCallPropVoid, push, 1);
    Code run;
    run.op(0x56, 0).setLocal(1).pushByte(1).op(kConvertD).setLocal(2).add(loop(w, 3, 20000, body.b));
    // Without the comparison function, Array.sort would order the numbers as strings.
    run.getLocal(1).op(kGetLex, cmp).op(kCallPropVoid, sort, 1);
    // The index multiname takes its name from the stack at run time, so the number pushed before
    // getproperty selects the element. First, middle and last are summed, which makes the result
    // depend on the order.
    run.getLocal(1).pushByte(0).op(kGetProperty, index);
    run.getLocal(1).op(kPushShort, 10000).op(kGetProperty, index).op(kAdd);
    run.getLocal(1).op(kPushShort, 19999).op(kGetProperty, index).op(kAdd).op(kReturnValue);
    return abcOf(w, {{cmp, Trait::kMethod, cmpMethod}}, w.typedMethod({}, 0, run.b, 4));
}

// Only A defines f and k; the call is made on a C, so f is found two levels up the chain. Each
// f(n) returns n + 1, so the result climbs from 0 to 300000 and never reaches the modulus.
Bytes classMethods() {
    AbcWriter w;
    uint32_t intType = w.qname("int"), object = w.qname("Object"), k = w.qname("k"), f = w.qname("f");
    uint32_t a = w.qname("A"), b = w.qname("B"), c = w.qname("C");
    Code initA;
    initA.op(0xD0).pushByte(1).op(kInitProperty, k);
    Code fBody;
    fBody.getLocal(1).op(0xD0).op(kGetProperty, k).op(kAdd).op(kReturnValue);
    uint32_t fMethod = w.typedMethod({intType}, intType, fBody.b, 2);
    uint32_t ca = w.klass(a, object, constructor(w, initA.b), emptyMethod(w),
                          {{k, Trait::kSlot, intType}, {f, Trait::kMethod, fMethod}});
    uint32_t cb = w.klass(b, a, constructor(w, {}), emptyMethod(w), {});
    uint32_t cc = w.klass(c, b, constructor(w, {}), emptyMethod(w), {});
    Code define;
    // The order matters: B's definition reads A by name, and C's reads both.
    define.add(newClass(ca, a, {object})).add(newClass(cb, b, {object, a})).add(newClass(cc, c, {object, a, b}));
    Code body;
    body.getLocal(1).getLocal(2).op(kCallProperty, f, 1).op(kPushInt, w.integer(1000003)).op(kModulo).op(kConvertI);
    body.setLocal(2);
    Code run;
    run.op(kFindPropStrict, c).op(kConstructProp, c, 0).op(kCoerce, c).setLocal(1).pushByte(0).setLocal(2);
    run.add(loop(w, 3, 300000, body.b)).getLocal(2).op(kReturnValue);
    return abcOf(w, {{a, Trait::kClass, ca}, {b, Trait::kClass, cb}, {c, Trait::kClass, cc}},
                 w.typedMethod({}, intType, run.b, 4), define.b);
}

}  // namespace

// The match is exact, and a call assembles its program afresh with no state kept between calls.
std::vector<uint8_t> program(const std::string& name) {
    if (name == "arithmetic loop") return arithmetic();
    if (name == "property reads and writes") return properties();
    if (name == "function calls") return calls();
    if (name == "string building") return strings();
    if (name == "array sorting") return sorting();
    if (name == "class method calls, 3-level chain") return classMethods();
    return {};
}

}  // namespace as3twins
