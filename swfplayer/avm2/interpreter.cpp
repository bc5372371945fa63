// The bytecode interpreter: one frame of the shared value stack per call, holding the
// registers, the local scope stack and the operand stack.
#include "swfplayer/avm2/vm.h"

#include "swfplayer/avm2/xml.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace swf::avm2 {

namespace {

// The native stack a script may use before it counts as a stack overflow: well inside the
// 1 MB main-thread stack of the Windows programs, whatever the frame sizes.
constexpr uintptr_t kMaxNativeStack = 512u << 10;

// A read position in the bytecode; both readers advance it past what they read. It does no bounds
// checks, so the operand bytes must be there. interpret goes on to execution only when the body's
// verification left no error.
struct Code {
    const uint8_t* p;
    // Variable-length number, seven bits a byte with the lowest first, and a set high bit meaning
    // that more follows. It stops after five bytes at the latest and keeps 30 bits. The bytes AC
    // 02 give 0x2C + (2 << 7) = 300.
    uint32_t u30() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = *p++;
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        return v & 0x3FFFFFFF;
    }
    int32_t s24() {
        // Moves the 24 bits to the top of the word and shifts them back down, which copies the
        // sign bit: FE FF FF gives -2.
        int32_t v = static_cast<int32_t>((p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
        p += 3;
        return v;
    }
};

}  // namespace

// The working state of one call. Its pointers lead into the VM's shared value stack, laid out as
// registers, then scopes, then operands, and are valid only while that frame is live. interpret
// fills it in; the helpers check the operand bounds and decode names.
struct Interpreter {
    Vm& vm;
    Method* m;
    AbcUnit& u;
    // Register 0 holds the receiver, the parameters follow from 1, and a rest or arguments array
    // comes right after them.
    Value* regs = nullptr;
    Value* scopeBase = nullptr;
    // Number of scopes pushed by this call; the entries below it in scopeBase are live, with the
    // innermost last.
    int scopeDepth = 0;
    // Capacity of the scope area, one more than the body declares.
    int maxScope = 0;
    Value* stackBase = nullptr;
    Value* top = nullptr;  // next free operand slot
    // One past the last operand slot; push throws when top gets here.
    Value* stackEnd = nullptr;
    ScopeChain* outer = nullptr;
    Value self{};

    void push(Value v) {
        if (top >= stackEnd) vm.throwError("VerifyError", 1023);
        *top++ = v;
    }
    // Returns a copy. The slot itself is not cleared and keeps its old value until something is
    // pushed over it.
    Value pop() {
        if (top <= stackBase) vm.throwError("VerifyError", 1024);
        return *--top;
    }
    // Gives a reference into the frame, so a caller can inspect the top value without moving it.
    // The next pop and push may overwrite what it refers to.
    Value& peek() {
        if (top <= stackBase) vm.throwError("VerifyError", 1024);
        return top[-1];
    }
    // Removes n values at once and returns a pointer to the deepest, so they read in the order
    // they were pushed. They now lie above top, where later pushes overwrite them, which is why
    // call instructions copy them out. With n = 0 it returns top.
    Value* popN(uint32_t n) {
        if (static_cast<size_t>(top - stackBase) < n) vm.throwError("VerifyError", 1024);
        top -= n;
        return top;
    }

    // A multiname operand with its runtime parts popped.
    struct Name {
        const Multiname* mn = nullptr;
        // Not null once name() returns: a multiname without a name gets the empty string.
        Str* name = nullptr;
        // Null unless the namespace came from the operand stack or from a QName object; otherwise
        // the namespaces of mn apply.
        Namespace* ns = nullptr;
        Value index;  // the popped name value of a late-bound multiname
        bool late = false;
    };
    // Decodes a multiname operand and pops its runtime parts, name first and then namespace, since
    // the namespace was pushed earlier. Call it when values above those parts are already popped
    // and before popping the object below them.
    Name name(uint32_t index) {
        Name n;
        n.mn = &u.multinames[index];
        n.name = n.mn->name;
        if (n.mn->runtimeName) {
            n.index = pop();
            n.late = true;
            // A QName object used as an index supplies both its local name and its namespace,
            // where converting it to a string would yield a single name.
            if (n.index.isObject() && n.index.o->kind == ObjKind::QName) {
                auto* q = static_cast<BoxObject*>(n.index.o);
                // The name of an attribute (from name() of one) reads attributes.
                n.name = vm.intern((q->number == kQNameOfAttribute ? u"@" : u"") + vm.toU16(q->b));
                if (q->a.tag == Tag::Namespace) n.ns = q->a.ns;
                else if (!q->a.isNullish()) n.ns = vm.internNs(kNsPackage, vm.toString(q->a));
            } else {
                Str* s = vm.toString(n.index);
                // Names go on to the property look-ups as interned strings, so a string that
                // already is one skips the table.
                n.name = s->interned ? s : vm.intern(s->s);
            }
        }
        if (n.mn->runtimeNs) {
            Value ns = pop();
            // A runtime namespace must be a real namespace value; other values are refused, not
            // converted.
            if (ns.tag != Tag::Namespace) vm.throwError("TypeError", 1080);
            n.ns = ns.ns;
        }
        if (!n.name) n.name = vm.emptyStr;
        return n;
    }

    Value scopeAt(int i) { return scopeBase[i]; }

    // A slot of the running method's own class, for a receiver of a subclass that declares
    // a slot of the same name again: the reference binds such accesses when it verifies the
    // method, against the class that declares it. Null when that does not apply.
    Value* ownSlot(const Name& n, Value obj) {
        ClassObject* owner = m->owner;
        // Rejects the common cases first. Late-bound names and static methods do not use this
        // path, and a receiver of exactly the owning class has no subclass slot to confuse it
        // with.
        if (!owner || n.late || m->isStatic || !obj.isObject() || obj.o->cls == owner || !obj.o->cls) return nullptr;
        Traits* t = owner->instanceTraits.get();
        int32_t b = t->find(n.name, n.mn, n.ns);
        if (b < 0) return nullptr;
        const Binding& bd = t->bindings[b];
        // Only stored fields count, so accessors and methods keep the ordinary look-up. The slot
        // number must also exist in the receiver.
        if ((bd.kind != Binding::kSlot && bd.kind != Binding::kConst) || bd.slot >= obj.o->slots.size()) return nullptr;
        int32_t actual = obj.o->traits ? obj.o->traits->find(n.name, n.mn, n.ns) : -1;
        // If the receiver's own traits lead to the same slot, the normal path gives the same place
        // and this one steps aside.
        if (actual >= 0 && obj.o->traits->bindings[actual].slot == bd.slot) return nullptr;
        // The slot number has a meaning only for instances of the owner or its subclasses; this
        // check comes last, after the cheaper ones.
        if (!vm.isType(obj, owner)) return nullptr;
        // Points into the receiver's slot vector, so it is for immediate use. The setter also
        // recovers the slot number from it by subtraction.
        return &obj.o->slots[bd.slot];
    }

    // A Dictionary indexed by an object, `depth` values below the top: the key stays an
    // object (it is not converted to a name).
    BoxObject* dictionaryKey(uint32_t index, int depth, Object** key) {
        const Multiname& mn = u.multinames[index];
        // Applies only to names taken wholly from the stack, and needs the key, the object and the
        // depth values above them. Nothing is popped here, so on null the caller can go back and
        // decode the operand the usual way.
        if (!mn.runtimeName || mn.runtimeNs || top - stackBase < depth + 2) return nullptr;
        // With depth 0 the key is on top and the object below it; with depth 1 a value being
        // stored lies above both.
        Value k = top[-1 - depth], o = top[-2 - depth];
        // A QName key is left to the ordinary path, which reads it as a name.
        if (!k.isObject() || k.o->kind == ObjKind::QName || !o.isObject() || o.o->kind != ObjKind::Dictionary)
            return nullptr;
        *key = k.o;
        return static_cast<BoxObject*>(o.o);
    }
};

namespace {

// Finds an entry by the identity of its key: mapIndex gives the position in the vector map. The
// returned pointer is good only until an entry is added or erased.
std::pair<Value, Value>* dictionaryEntry(BoxObject* d, Object* key) {
    auto it = d->mapIndex.find(key);
    return it == d->mapIndex.end() ? nullptr : &d->map[it->second];
}

// Removes an entry and keeps the order of the others. A missing key is ignored.
void dictionaryErase(BoxObject* d, Object* key) {
    auto it = d->mapIndex.find(key);
    if (it == d->mapIndex.end()) return;
    d->map.erase(d->map.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing moves the later entries down by one, so their stored positions are out of date:
    // after removing entry 1 of three, the old entry 2 is at 1. The index is rebuilt, at a cost
    // that grows with the size of the dictionary.
    d->mapIndex.clear();
    for (size_t i = 0; i < d->map.size(); ++i) d->mapIndex.emplace(d->map[i].first.o, i);
}

}  // namespace

// Lists the active calls from the innermost outwards. Each line starts with its own line break, so
// the text can be appended to an error message directly; with no calls it is empty. Names a and
// then b on the list give b first.
std::string Vm::stackTrace() {
    std::string out;
    // Tests before it decrements, so the unsigned index visits 0 and stops without wrapping.
    for (size_t i = callNames.size(); i-- > 0;) {
        out += "\n\tat ";
        out += callNames[i];
        out += "()";
    }
    return out;
}

namespace {

// Keeps the call-name list and depth in step with the C++ stack, exceptions included.
struct CallGuard {
    Vm& vm;
    unsigned& depth;
    CallGuard(Vm& vm, unsigned& depth, const char* name) : vm(vm), depth(depth) {
        ++depth;
        vm.callNames.push_back(name);
    }
    // Undoes both changes of the constructor during unwinding as well, so a script exception
    // leaves no stale names or depth behind.
    ~CallGuard() {
        --depth;
        vm.callNames.pop_back();
    }
};

}  // namespace

// Runs one bytecode method. It verifies the body on the first call, checks the limits, reserves
// and clears a frame, places the receiver and arguments in registers, and then decodes
// instructions until a return or an exception that no handler here takes. Calls made by the script
// come back through the VM and use frames further up the same stack.
Value Vm::interpret(Method* m, ScopeChain* scope, Value self, Value* args, int argc, FunctionObject* callee) {
    // Only methods with a bytecode body can run here; without one there is nothing to decode.
    if (!m->body) throwError("VerifyError", 1001, {m->displayName + "()"});
    // Verification is put off until the first call and its outcome is kept on the method, so later
    // calls skip the work.
    if (!m->verified) {
        m->verifyError = verifyBody(*m->unit->abc, *m->body, m->displayName + "()");
        m->verified = true;
        // Builds the layout of the activation object once for the method; newactivation then makes
        // a fresh object from it on each execution.
        if (!m->body->traits.empty() || (m->info->flags & kNeedActivation)) {
            m->activation = std::make_unique<Traits>();
            buildTraits(*m->unit, *m->activation, m->body->traits, false, nullptr, nullptr);
        }
    }
    // A body that failed is not retried: each call throws a new error object made from the stored
    // message.
    if (!m->verifyError.empty()) {
        std::string e = m->verifyError;
        // The stored text carries its number after the hash sign and its message after the next
        // colon and space. A part reading #1025: bad register splits into 1025 and bad register.
        size_t hash = e.find('#');
        int id = std::atoi(e.c_str() + hash + 1);
        size_t colon = e.find(": ", hash);
        std::string text = e.substr(colon + 2);
        Value msg = Value::string(newString(utf8ToUtf16("Error #" + std::to_string(id) + ": " + text)));
        Value argv[2] = {msg, Value::integer(id)};
        // Constructs and throws the error directly, because the message comes from the verifier
        // and not from the number alone.
        throw ScriptThrow{constructClass(builtins_["VerifyError"], argv, 2)};
    }
    // The address of a local serves as a measure of native stack use; volatile makes the variable
    // a real object in memory.
    volatile char marker = 0;
    uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
    // Two separate limits: the count of nested calls and the bytes of native stack used since
    // runTopLevel recorded its base. The stack is taken to grow downwards, and comparing before
    // subtracting keeps the unsigned difference from wrapping. With no base recorded, only the
    // count applies.
    if (depth_ >= maxDepth_ || (stackBase_ && stackBase_ > here && stackBase_ - here > kMaxNativeStack))
        throwError("Error", 1023);
    // Created after the overflow check, so that error is thrown with the caller still as the
    // innermost name.
    CallGuard guard(*this, depth_, m->displayName.c_str());
    std::optional<XmlDefaultNamespaceScope> dxnsScope;
    // Only methods flagged as changing the default XML namespace need this scope; it lasts until
    // the call ends by return or exception.
    if (m->info->flags & kSetDxns) dxnsScope.emplace(*this);

    const AbcBody& body = *m->body;
    const AbcMethod& info = *m->info;
    // Registers, scopes and operands with one spare slot for each of the last two. Three locals,
    // maxScope 2 and maxStack 4 need 3 + 3 + 5 = 11 values.
    size_t frameSize = static_cast<size_t>(body.localCount) + body.maxScope + 1 + body.maxStack + 1;
    size_t base = sp;
    // The stack has a fixed size for the length of the call: the frame is used through raw
    // pointers, so growing the vector here would leave callers with dangling ones. Running out is
    // reported as a script stack overflow.
    if (frameSize > stack.size() || base + frameSize > stack.size()) throwError("Error", 1023);
    Value* frame = stack.data() + base;
    // Values left by earlier calls are still in this area. Clearing it makes unset registers
    // undefined.
    std::fill(frame, frame + frameSize, Value());
    // Gives the frame back on each way out, including a script exception passing through.
    struct SpRestore {
        size_t& sp;
        size_t base;
        ~SpRestore() { sp = base; }
    } spRestore{sp, base};
    // Moves sp past the whole frame, so a nested call starts above the operand area whatever its
    // current height.
    sp = base + frameSize;

    // Arguments.
    const size_t params = info.paramTypes.size();
    // Optional parameters are the last ones: three parameters with one default leave two required.
    const size_t required = params - info.optional.size();
    // Methods that collect extra arguments or are marked to ignore them accept more than they
    // declare.
    bool extraOk = info.flags & (kNeedRest | kNeedArguments | kIgnoreRest);
    // Function closures whose parameters are all untyped take any argument count, as in the
    // reference (missing ones are undefined); typed ones and methods are checked.
    bool lenient = callee && !callee->bound &&
                   std::all_of(info.paramTypes.begin(), info.paramTypes.end(), [](uint32_t t) { return t == 0; });
    if (!lenient && (static_cast<size_t>(argc) < required || (!extraOk && static_cast<size_t>(argc) > params)))
        throwError("ArgumentError", 1063, {m->displayName + "()", std::to_string(required), std::to_string(argc)});
    Interpreter in{*this, m, *m->unit};
    in.regs = frame;
    // The spare scope slot must match the one counted in frameSize, as must the spare operand slot
    // below; otherwise the operand area would run past the frame.
    in.maxScope = static_cast<int>(body.maxScope) + 1;
    in.scopeBase = frame + body.localCount;
    in.stackBase = in.scopeBase + in.maxScope;
    in.top = in.stackBase;
    in.stackEnd = in.stackBase + body.maxStack + 1;
    in.outer = scope;
    in.self = self;
    Value* regs = frame;
    regs[0] = self;
    for (size_t i = 0; i < params; ++i) {
        Value v;
        // A given argument is used first, then the declared default. With three parameters and two
        // required, the third takes optional[0]. A missing required one is possible only for a
        // lenient closure and stays undefined.
        if (i < static_cast<size_t>(argc)) v = args[i];
        else if (i >= required) v = constantValue(*m->unit, info.optional[i - required]);
        // Defaults are coerced to the parameter type in the same way as given arguments.
        regs[i + 1] = coerce(v, m->paramTypes[i]);
    }
    if (info.flags & (kNeedRest | kNeedArguments)) {
        ArrayObject* a = newArray();
        // A rest array starts after the declared parameters, while an arguments array holds them
        // all. The values are the ones passed in, before coercion.
        size_t from = (info.flags & kNeedRest) ? params : 0;
        for (size_t i = from; i < static_cast<size_t>(argc); ++i) a->items.push_back(args[i]);
        a->length = static_cast<uint32_t>(a->items.size());
        if (info.flags & kNeedArguments) {
            // A plain method has no function object at hand, so a closure bound to the receiver is
            // made for callee.
            Object* f = callee ? static_cast<Object*>(callee) : methodClosure(m, self);
            a->props().set(intern("callee"), Value::object(f));
            // Relies on callee being the entry just added, at the back. Hiding it keeps
            // enumeration over the arguments to the arguments themselves.
            a->props().entries.back().enumerable = false;
        }
        regs[params + 1] = Value::object(a);
    }

    const uint8_t* codeStart = body.code.data();
    const uint8_t* codeEnd = codeStart + body.code.size();
    Code c{codeStart};
    const AbcFile& abc = *m->unit->abc;
    AbcUnit& u = *m->unit;
    uint32_t ticks = 0;

    // Jumps relative to the byte after the offset, so the whole operand must be read before
    // calling it. A loop has to jump backwards, so the time limit and the collector are looked
    // after there: the limits at each 1024th backward jump, the collector at each one.
    auto branch = [&](bool cond, int32_t off) {
        if (cond) {
            c.p += off;
            if (off < 0) {
                if ((++ticks & 0x3FF) == 0) checkLimits();
                collectIfNeeded();
            }
        }
    };

    // Each round enters the try block afresh. After an exception is caught and the position moved
    // to its handler, execution goes on from here.
    for (;;) {
        const uint8_t* instr = c.p;
        try {
            for (;;) {
                // The start of the instruction is kept because c.p moves on while operands are
                // read; handler ranges, lookupswitch and the unknown-opcode message need the
                // start.
                instr = c.p;
                // A body has to end in a return, throw or jump; running off the end is an error,
                // not an implicit return.
                if (c.p >= codeEnd) throwError("VerifyError", 1020);
                uint8_t op = *c.p++;
                switch (op) {
                case 0x02:  // nop
                case 0x09:  // label
                case 0x01:
                case 0xF3:
                    break;
                // Carries one number that has no effect here, but it must be read to reach the
                // next instruction.
                case 0xF0:
                case 0xF1:
                case 0xF2:
                    c.u30();
                    break;
                case 0x06: {  // dxns
                    uint32_t si = c.u30();
                    // An index out of range or an entry without a string raises an error before
                    // the namespace is changed.
                    if (si >= u.strings.size() || !u.strings[si])
                        throwError("VerifyError", 1032, {std::to_string(si), std::to_string(u.strings.size())});
                    xmlSetDefaultNamespace(*this, Value::string(u.strings[si]));
                    break;
                }
                // Skips four operands: a byte, a number, a byte and a number.
                case 0xEF:
                    c.p++;
                    c.u30();
                    c.p++;
                    c.u30();
                    break;
                case 0x07:  // dxnslate
                    xmlSetDefaultNamespace(*this, in.pop());
                    break;
                case 0x03:
                    // Thrown as a C++ exception even when the handler is in this same method; the
                    // catch block below searches the table.
                    throw ScriptThrow{in.pop()};
                case 0x04: {  // getsuper
                    Interpreter::Name n = in.name(c.u30());
                    Value obj = in.pop();
                    ClassObject* owner = m->owner;
                    // Super starts from the base of the class that declares the method, not from
                    // the receiver's class. With A, B extending A and C extending B, a method of B
                    // run on a C must reach A; starting from the receiver would find B again.
                    ClassObject* b = owner ? owner->base : nullptr;
                    if (obj.isNullish()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
                    if (!b) {
                        in.push(getProperty(obj, n.mn, n.name, n.ns));
                        break;
                    }
                    int32_t bi = b->instanceTraits->find(n.name, n.mn, n.ns);
                    // A name the base does not declare, such as a dynamic property, is looked up
                    // on the object in the ordinary way.
                    if (bi < 0) {
                        in.push(getProperty(obj, n.mn, n.name, n.ns));
                        break;
                    }
                    in.push(getTraitValue(obj, obj.isObject() ? obj.o : nullptr, b->instanceTraits->bindings[bi]));
                    break;
                }
                case 0x05: {  // setsuper
                    // The value lies above any runtime name parts, so it is popped before the name
                    // is decoded.
                    Value v = in.pop();
                    Interpreter::Name n = in.name(c.u30());
                    Value obj = in.pop();
                    ClassObject* b = m->owner ? m->owner->base : nullptr;
                    int32_t bi = b ? b->instanceTraits->find(n.name, n.mn, n.ns) : -1;
                    // Without a declared member in the base class, or with a receiver that is not
                    // an object, the write is an ordinary one.
                    if (bi < 0 || !obj.isObject()) setProperty(obj, n.mn, n.name, n.ns, v);
                    else setTraitValue(obj, obj.o, b->instanceTraits->bindings[bi], v, false);
                    break;
                }
                case 0x08:
                    regs[c.u30()] = Value();
                    break;
                case 0x0C:
                case 0x0D:
                case 0x0E:
                case 0x0F:
                case 0x15:
                case 0x16:
                case 0x17:
                case 0x18: {
                    // The offset is read before the operands are compared, since the jump counts
                    // from the byte after it.
                    int32_t off = c.s24();
                    Value b = in.pop();
                    Value a = in.pop();
                    // Two ints are compared directly, without the general compare, because this is
                    // the usual test of a counting loop.
                    if (op == 0x15 && a.tag == Tag::Int && b.tag == Tag::Int) {  // the loops' iflt
                        branch(a.i < b.i, off);
                        break;
                    }
                    // Three results: 1 for true, 0 for false and -1 when the operands have no
                    // order, as with NaN.
                    int r;
                    switch (op) {
                    case 0x0C:
                    case 0x15:
                        r = compare(a, b);
                        break;  // a < b
                    case 0x0D:
                    case 0x16:
                        r = compare(b, a);
                        // a <= b is computed as not (b < a), but the unordered -1 must survive; a
                        // plain negation would make a comparison with NaN come out as a definite
                        // answer.
                        r = r == -1 ? -1 : !r;
                        break;  // a <= b
                    case 0x0E:
                    case 0x17:
                        r = compare(b, a);
                        break;  // a > b
                    default:
                        r = compare(a, b);
                        r = r == -1 ? -1 : !r;
                        break;  // a >= b
                    }
                    bool cond = r == 1;
                    // The opcodes up to 0x0F jump when the comparison does not hold, which
                    // includes the unordered case. So with NaN, "not less than" jumps while
                    // "greater or equal" does not, and the two cannot be exchanged.
                    branch(op <= 0x0F ? !cond : cond, off);
                    break;
                }
                case 0x10:
                    branch(true, c.s24());
                    break;
                case 0x11: {
                    int32_t off = c.s24();
                    branch(toBoolean(in.pop()), off);
                    break;
                }
                case 0x12: {
                    int32_t off = c.s24();
                    branch(!toBoolean(in.pop()), off);
                    break;
                }
                case 0x13:
                case 0x14: {
                    int32_t off = c.s24();
                    // The right operand was pushed last, so it is popped first; the binary
                    // operators below do the same.
                    Value b = in.pop(), a = in.pop();
                    bool eq = looseEquals(a, b);
                    branch(op == 0x13 ? eq : !eq, off);
                    break;
                }
                case 0x19:
                case 0x1A: {
                    int32_t off = c.s24();
                    Value b = in.pop(), a = in.pop();
                    bool eq = strictEquals(a, b);
                    branch(op == 0x19 ? eq : !eq, off);
                    break;
                }
                case 0x1B: {  // lookupswitch
                    // These offsets count from the start of the instruction, unlike those of the
                    // other jumps, which count from its end.
                    const uint8_t* at = instr;
                    int32_t def = c.s24();
                    uint32_t count = c.u30();
                    int32_t index = toInt32(in.pop());
                    int32_t off = def;
                    const uint8_t* table = c.p;
                    // The count is the highest case index, so the table has count + 1 entries and
                    // the comparison includes it: a count of 2 covers the cases 0, 1 and 2. Other
                    // indices, negative ones among them, take the default.
                    if (index >= 0 && static_cast<uint32_t>(index) <= count) {
                        // Entries are three bytes wide, so case 2 is at byte 6. A separate reader
                        // is used because the position is replaced as a whole afterwards.
                        Code t{table + 3 * index};
                        off = t.s24();
                    }
                    c.p = at + off;
                    // A switch can close a loop too, so backward jumps count towards the same
                    // limit check.
                    if (off < 0 && (++ticks & 0x3FF) == 0) checkLimits();
                    break;
                }
                case 0x1C:    // pushwith
                case 0x30: {  // pushscope
                    Value v = in.pop();
                    // Null and undefined cannot be scopes, since names would then be looked up in
                    // nothing; the two have separate error numbers.
                    if (v.isNullish()) throwError("TypeError", v.isNull() ? 1009 : 1010);
                    if (in.scopeDepth >= in.maxScope) throwError("VerifyError", 1017);
                    // Marks an object pushed by a with statement, so that scope look-up can tell
                    // it from an ordinary scope. The flag belongs to the copy on the scope stack
                    // and is removed when the value is read back.
                    v.flags = op == 0x1C ? kWithScope : 0;
                    in.scopeBase[in.scopeDepth++] = v;
                    break;
                }
                case 0x1D:
                    if (in.scopeDepth <= 0) throwError("VerifyError", 1018);
                    // Clears the slot as well, so the frame no longer refers to the object.
                    in.scopeBase[--in.scopeDepth] = Value();
                    break;
                case 0x1E:
                case 0x23: {  // nextname, nextvalue
                    Value idx = in.pop();
                    Value obj = in.pop();
                    // A primitive is enumerated through its prototype; with none there, the result
                    // is undefined.
                    Object* o = obj.isObject() ? obj.o : prototypeOf(obj);
                    if (!o) {
                        in.push(Value());
                        break;
                    }
                    uint32_t i = toUint32(idx);
                    in.push(op == 0x1E ? nameAt(o, i) : valueAt(o, i));
                    break;
                }
                case 0x1F: {  // hasnext
                    Value idx = in.pop();
                    Value obj = in.pop();
                    Object* o = obj.isObject() ? obj.o : nullptr;
                    // Index 0 starts an enumeration and a result of 0 ends it, so live positions
                    // count from 1.
                    in.push(Value::integer(o ? static_cast<int32_t>(nextIndex(o, toUint32(idx))) : 0));
                    break;
                }
                case 0x32: {  // hasnext2
                    uint32_t objReg = c.u30(), idxReg = c.u30();
                    Value obj = regs[objReg];
                    uint32_t idx = toUint32(regs[idxReg]);
                    // Enumeration may start on a primitive, which stands for its prototype; null
                    // and undefined give an empty loop, not an error.
                    Object* o = obj.isObject() ? obj.o : obj.isNullish() ? nullptr : prototypeOf(obj);
                    bool found = false;
                    int guardSteps = 0;
                    // Goes on to the prototype when an object has no more names. The step limit
                    // ends the walk on an overlong chain.
                    while (o && guardSteps++ < kMaxProtoChain) {
                        uint32_t next = nextIndex(o, idx);
                        if (next) {
                            // Both registers are updated, so the next round resumes on the object
                            // where the name was found, which may be a prototype, and nextname or
                            // nextvalue reads from that one.
                            regs[objReg] = Value::object(o);
                            regs[idxReg] = Value::integer(static_cast<int32_t>(next));
                            found = true;
                            break;
                        }
                        o = o->proto;
                        // Positions belong to one object, so the next object in the chain starts
                        // from the beginning.
                        idx = 0;
                    }
                    if (!found) {
                        // Resets both registers at the end, which also drops the reference to the
                        // enumerated object.
                        regs[objReg] = Value::null();
                        regs[idxReg] = Value::integer(0);
                    }
                    in.push(Value::boolean(found));
                    break;
                }
                case 0x20:
                    in.push(Value::null());
                    break;
                case 0x21:
                    in.push(Value());
                    break;
                case 0x24:
                    // The byte is signed: 0xFF pushes -1.
                    in.push(Value::integer(static_cast<int8_t>(*c.p++)));
                    break;
                case 0x25:
                    // Keeps the low 16 bits as a signed number, so an encoded 65535 pushes -1.
                    in.push(Value::integer(static_cast<int16_t>(c.u30())));
                    break;
                case 0x26:
                    in.push(Value::boolean(true));
                    break;
                case 0x27:
                    in.push(Value::boolean(false));
                    break;
                case 0x28:
                    in.push(Value::number(NAN));
                    break;
                case 0x29:
                    in.pop();
                    break;
                case 0x2A: {
                    Value v = in.peek();
                    in.push(v);
                    break;
                }
                case 0x2B: {
                    Value b = in.pop(), a = in.pop();
                    in.push(b);
                    in.push(a);
                    break;
                }
                case 0x2C:
                    in.push(Value::string(u.strings[c.u30()]));
                    break;
                case 0x2D:
                    in.push(Value::integer(abc.ints[c.u30()]));
                    break;
                case 0x2E:
                    in.push(Value::uinteger(abc.uints[c.u30()]));
                    break;
                case 0x2F:
                    in.push(Value::number(abc.doubles[c.u30()]));
                    break;
                case 0x31:
                    in.push(Value::nspace(u.namespaces[c.u30()]));
                    break;
                case 0x35:
                case 0x36:
                case 0x37:
                case 0x38:
                case 0x39:
                case 0x3A:
                case 0x3B:
                case 0x3C:
                case 0x3D:
                case 0x3E: {  // domain memory: li8 ... lf64, si8 ... sf64, little-endian
                    // Access sizes in opcode order, first the five loads from 0x35 and then the
                    // five stores from 0x3A.
                    static const uint8_t kSizes[] = {1, 2, 4, 4, 8, 1, 2, 4, 4, 8};
                    size_t size = kSizes[op - 0x35];
                    bool store = op >= 0x3A;
                    // The address is on top and, for a store, the value is below it.
                    Value addr = in.pop();
                    Value v = store ? in.pop() : Value();
                    if (!domainMemory.isObject() || domainMemory.o->kind != ObjKind::ByteArray)
                        throwError("RangeError", 1506);
                    std::vector<uint8_t>& mem = static_cast<BoxObject*>(domainMemory.o)->bytes;
                    int32_t at = toInt32(addr);
                    // The whole access must fit, not just its first byte: four bytes at size - 3
                    // are refused. The sum is formed in size_t after the negative case is
                    // excluded, so it does not wrap as an int could.
                    if (at < 0 || static_cast<size_t>(at) + size > mem.size()) throwError("RangeError", 1506);
                    uint8_t* p = mem.data() + at;
                    uint64_t bits = 0;
                    if (store) {
                        if (op == 0x3D) {
                            float f = static_cast<float>(toNumber(v));
                            uint32_t b32;
                            // memcpy moves the bit pattern between float and integer without
                            // breaking the aliasing rules.
                            std::memcpy(&b32, &f, 4);
                            bits = b32;
                        } else if (op == 0x3E) {
                            double d = toNumber(v);
                            std::memcpy(&bits, &d, 8);
                        } else {
                            // One conversion serves the three integer sizes; the byte loop below
                            // writes only the low bytes.
                            bits = static_cast<uint32_t>(toInt32(v));
                        }
                        // Goes byte by byte from the lowest, so the result does not depend on the
                        // host's byte order or on alignment: 0x01020304 is written as 04 03 02 01.
                        for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
                        break;
                    }
                    for (size_t i = 0; i < size; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
                    if (op == 0x38) {
                        uint32_t b32 = static_cast<uint32_t>(bits);
                        float f;
                        std::memcpy(&f, &b32, 4);
                        in.push(Value::number(f));
                    } else if (op == 0x39) {
                        double d;
                        std::memcpy(&d, &bits, 8);
                        in.push(Value::number(d));
                    } else {
                        // Loads of one and two bytes are not sign-extended: the byte 0xFF gives
                        // 255. The instructions at 0x51 and 0x52 extend the sign where it is
                        // wanted.
                        in.push(Value::integer(static_cast<int32_t>(static_cast<uint32_t>(bits))));
                    }
                    break;
                }
                case 0x40: {  // newfunction
                    Method* fm = u.methods[c.u30()].get();
                    auto* chain = alloc<ScopeChain>();
                    // The closure gets its own copy of the chain: the scopes this method was
                    // created in first, then the ones pushed by this call. Scopes pushed or popped
                    // later do not change what the closure sees, though the scope objects
                    // themselves are shared.
                    if (scope) chain->scopes = scope->scopes;
                    for (int i = 0; i < in.scopeDepth; ++i) chain->scopes.push_back(in.scopeBase[i]);
                    auto* f =
                        alloc<FunctionObject>(ObjKind::Function, functionClass->instanceTraits.get(), functionProto);
                    f->cls = functionClass;
                    f->method = fm;
                    f->scope = chain;
                    in.push(Value::object(f));
                    break;
                }
                case 0x41: {  // call
                    uint32_t argc2 = c.u30();
                    // From the bottom up the stack holds the function, the receiver and the
                    // arguments, so they come off in reverse.
                    Value* a = in.popN(argc2);
                    Value recv = in.pop();
                    Value f = in.pop();
                    // The arguments are copied because after popN they lie above top, outside the
                    // live operands.
                    std::vector<Value> argv(a, a + argc2);
                    in.push(call(f, recv, argv.data(), static_cast<int>(argc2)));
                    break;
                }
                case 0x42: {  // construct
                    uint32_t argc2 = c.u30();
                    Value* a = in.popN(argc2);
                    std::vector<Value> argv(a, a + argc2);
                    Value f = in.pop();
                    in.push(construct(f, argv.data(), static_cast<int>(argc2)));
                    break;
                }
                case 0x43:
                    throwError("VerifyError", 1051);
                case 0x44: {  // callstatic
                    // Names the method by its index in the unit, so there is no look-up on the
                    // receiver and no overriding.
                    Method* sm = u.methods[c.u30()].get();
                    uint32_t argc2 = c.u30();
                    Value* a = in.popN(argc2);
                    std::vector<Value> argv(a, a + argc2);
                    Value recv = in.pop();
                    in.push(invoke(sm, sm->scope, recv, argv.data(), static_cast<int>(argc2)));
                    break;
                }
                case 0x45:
                case 0x4E: {  // callsuper, callsupervoid
                    uint32_t mnIndex = c.u30();
                    uint32_t argc2 = c.u30();
                    Value* a = in.popN(argc2);
                    std::vector<Value> argv(a, a + argc2);
                    // The runtime name parts lie between the receiver and the arguments, so the
                    // arguments must be off the stack first.
                    Interpreter::Name n = in.name(mnIndex);
                    Value recv = in.pop();
                    if (recv.isNullish()) throwError("TypeError", recv.isNull() ? 1009 : 1010);
                    // As for getsuper, the search begins above the class that declares the running
                    // method.
                    ClassObject* b = m->owner ? m->owner->base : nullptr;
                    int32_t bi = b ? b->instanceTraits->find(n.name, n.mn, n.ns) : -1;
                    Value r;
                    if (bi >= 0 && b->instanceTraits->bindings[bi].kind == Binding::kMethod) {
                        // Invokes the base implementation directly in the scope it was defined in;
                        // dispatch through the receiver could end up in the overriding method
                        // again.
                        Method* sm = b->instanceTraits->bindings[bi].method;
                        r = invoke(sm, sm->scope, recv, argv.data(), static_cast<int>(argc2));
                    } else if (bi >= 0) {
                        // A slot or accessor holds a function as its value, so it is read from the
                        // receiver first and then called on it.
                        Value f =
                            getTraitValue(recv, recv.isObject() ? recv.o : nullptr, b->instanceTraits->bindings[bi]);
                        r = call(f, recv, argv.data(), static_cast<int>(argc2));
                    } else {
                        // With no declared member, the base's prototype object is tried, where
                        // functions may have been attached dynamically.
                        Object* p = b ? b->prototypeObj : nullptr;
                        Value f = p && p->dyn && p->dyn->find(n.name) ? *p->dyn->find(n.name) : Value();
                        if (f.isUndefined()) {
                            // Object.prototype and friends.
                            for (Object* q = p; q && f.isUndefined(); q = q->proto)
                                if (q->dyn && q->dyn->find(n.name)) f = *q->dyn->find(n.name);
                        }
                        if (f.isUndefined()) throwError("ReferenceError", 1070, {utf16ToUtf8(n.name->s), typeName(b)});
                        r = call(f, recv, argv.data(), static_cast<int>(argc2));
                    }
                    // Both opcodes do the same work; the void form leaves nothing on the stack.
                    if (op == 0x45) in.push(r);
                    break;
                }
                case 0x46:
                case 0x4C:
                case 0x4F: {  // callproperty, callproplex, callpropvoid
                    uint32_t mnIndex = c.u30();
                    uint32_t argc2 = c.u30();
                    Value* a = in.popN(argc2);
                    std::vector<Value> argv(a, a + argc2);
                    Interpreter::Name n = in.name(mnIndex);
                    Value recv = in.pop();
                    Value r;
                    // A call such as list[i](x) with a numeric index fetches the element and calls
                    // it with the array as receiver.
                    if (n.late && recv.isObject() && recv.o->kind == ObjKind::Array && n.index.isNumber()) {
                        Value f = getProperty(recv, n.mn, n.name, n.ns);
                        r = call(f, recv, argv.data(), static_cast<int>(argc2));
                    } else {
                        r = callProperty(recv, n.mn, n.name, n.ns, argv.data(), static_cast<int>(argc2), op == 0x4C);
                    }
                    if (op != 0x4F) in.push(r);
                    // Comes after the push, so a result that is wanted is already in the frame
                    // when the collector gets its chance.
                    collectIfNeeded();
                    break;
                }
                case 0x47:
                    // A return without a value still passes through the declared type, so the
                    // caller receives undefined as converted to it.
                    return coerce(Value(), m->returnType);
                case 0x48:
                    return coerce(in.pop(), m->returnType);
                case 0x49: {  // constructsuper
                    uint32_t argc2 = c.u30();
                    Value* a = in.popN(argc2);
                    std::vector<Value> argv(a, a + argc2);
                    Value obj = in.pop();
                    if (obj.isNullish()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
                    ClassObject* b = m->owner ? m->owner->base : nullptr;
                    // Runs the base constructor on the object already under construction, so it
                    // allocates nothing and its result is dropped. A base without a constructor is
                    // passed over.
                    if (b && b->init) invoke(b->init, b->init->scope, obj, argv.data(), static_cast<int>(argc2));
                    break;
                }
                case 0x4A: {  // constructprop
                    uint32_t mnIndex = c.u30();
                    uint32_t argc2 = c.u30();
                    Value* a = in.popN(argc2);
                    std::vector<Value> argv(a, a + argc2);
                    Interpreter::Name n = in.name(mnIndex);
                    Value obj = in.pop();
                    Value f = getProperty(obj, n.mn, n.name, n.ns);
                    // Only classes and functions can be constructed; this also covers a property
                    // that does not exist and reads as undefined.
                    if (!f.isObject() || (f.o->kind != ObjKind::Class && f.o->kind != ObjKind::Function))
                        throwError("TypeError", 1007);
                    in.push(construct(f, argv.data(), static_cast<int>(argc2)));
                    collectIfNeeded();
                    break;
                }
                case 0x50: {
                    int32_t v = toInt32(in.pop());
                    // Sign-extends a single bit: an odd number gives -1 and an even one 0.
                    in.push(Value::integer(-(v & 1)));
                    break;
                }
                case 0x51: {
                    int32_t v = toInt32(in.pop());
                    in.push(Value::integer(static_cast<int8_t>(v)));
                    break;
                }
                case 0x52: {
                    int32_t v = toInt32(in.pop());
                    in.push(Value::integer(static_cast<int16_t>(v)));
                    break;
                }
                case 0x53: {  // applytype
                    uint32_t n = c.u30();
                    Value* a = in.popN(n);
                    std::vector<Value> types(a, a + n);
                    Value factory = in.pop();
                    // The only generic type is Vector, with exactly one parameter.
                    if (!factory.isObject() || factory.o->kind != ObjKind::Class ||
                        !static_cast<ClassObject*>(factory.o)->isVector || n != 1)
                        throwError("TypeError", 1127);
                    // A parameter that is not a class, such as the null of an untyped vector, is
                    // passed on as no element class.
                    ClassObject* elem = types[0].isObject() && types[0].o->kind == ObjKind::Class
                                            ? static_cast<ClassObject*>(types[0].o)
                                            : nullptr;
                    in.push(Value::object(vectorClass(elem)));
                    break;
                }
                case 0x55: {  // newobject
                    uint32_t n = c.u30();
                    // Each property takes two values, the name at an even position and its value
                    // right after it.
                    Value* a = in.popN(2 * n);
                    Object* o = newObject();
                    for (uint32_t i = 0; i < n; ++i) {
                        Str* k = toString(a[2 * i]);
                        o->props().set(k->interned ? k : intern(k->s), a[2 * i + 1]);
                    }
                    in.push(Value::object(o));
                    break;
                }
                case 0x56: {  // newarray
                    uint32_t n = c.u30();
                    Value* a = in.popN(n);
                    ArrayObject* arr = newArray();
                    // popN returns the values in the order they were pushed, so the elements keep
                    // their order.
                    arr->items.assign(a, a + n);
                    arr->length = n;
                    in.push(Value::object(arr));
                    break;
                }
                case 0x57: {  // newactivation
                    Traits* t = m->activation.get();
                    // The layout is normally ready from verification; if the body declared neither
                    // traits nor the flag, an empty one is made.
                    if (!t) {
                        m->activation = std::make_unique<Traits>();
                        t = m->activation.get();
                    }
                    Object* act = alloc<Object>(ObjKind::Activation, t, nullptr);
                    initSlots(act, t);
                    // The variables of an activation are fixed by the method, so no others may be
                    // added.
                    act->sealed = true;
                    in.push(Value::object(act));
                    break;
                }
                case 0x58: {  // newclass
                    uint32_t ci = c.u30();
                    Value base = in.pop();
                    // An interface or Object has no base, so a base value that is not a class
                    // becomes null here.
                    ClassObject* bc =
                        base.isObject() && base.o->kind == ObjKind::Class ? static_cast<ClassObject*>(base.o) : nullptr;
                    auto* chain = alloc<ScopeChain>();
                    // The class keeps a copy of the scopes current at its definition, put together
                    // as for a closure.
                    if (scope) chain->scopes = scope->scopes;
                    for (int i = 0; i < in.scopeDepth; ++i) chain->scopes.push_back(in.scopeBase[i]);
                    in.push(Value::object(newClass(u, ci, bc, chain)));
                    break;
                }
                case 0x59: {  // getdescendants
                    Interpreter::Name n = in.name(c.u30());
                    Value obj = in.pop();
                    in.push(xmlDescendants(*this, obj, n.mn, n.name, n.ns));
                    break;
                }
                case 0x5A: {  // newcatch
                    const AbcException& e = body.exceptions[c.u30()];
                    auto t = std::make_unique<Traits>();
                    Object* scopeObj;
                    // A zero name index means that the handler names no variable, and the scope
                    // object then has no slots.
                    if (e.varName) {
                        Binding b;
                        const Multiname& vn = u.multinames[e.varName];
                        b.name = vn.name ? vn.name : emptyStr;
                        b.ns = vn.nss.empty() ? publicNs_ : vn.nss[0];
                        b.kind = Binding::kSlot;
                        // The caught value goes into the first slot. This instruction only creates
                        // the slot, undefined at first; the bytecode stores the value in it.
                        b.slot = 0;
                        t->slotTypes.push_back(TypeRef{});
                        t->slotDefaults.push_back(Value());
                        t->add(b);
                    }
                    // The object refers to its traits by raw pointer, so the unit takes them over
                    // and keeps them alive after this instruction.
                    u.traits.push_back(std::move(t));
                    scopeObj = alloc<Object>(ObjKind::Catch, u.traits.back().get(), nullptr);
                    initSlots(scopeObj, scopeObj->traits);
                    in.push(Value::object(scopeObj));
                    break;
                }
                case 0x5D:
                case 0x5E: {  // findpropstrict, findproperty
                    Interpreter::Name n = in.name(c.u30());
                    // Searches this call's scopes and the captured chain; the flag tells the
                    // strict form from the lenient one.
                    in.push(findProperty(n.mn, n.name, n.ns, op == 0x5D, in.scopeBase, in.scopeDepth, scope));
                    break;
                }
                case 0x5F: {  // finddef
                    Interpreter::Name n = in.name(c.u30());
                    // Passes no scopes at all, so local and captured ones cannot hide the
                    // definition.
                    in.push(findProperty(n.mn, n.name, n.ns, true, nullptr, 0, nullptr));
                    break;
                }
                case 0x60: {  // getlex
                    Interpreter::Name n = in.name(c.u30());
                    // Finds the holder of the name and reads from it in one instruction; the
                    // holder does not appear on the stack.
                    Value obj = findProperty(n.mn, n.name, n.ns, true, in.scopeBase, in.scopeDepth, scope);
                    in.push(getProperty(obj, n.mn, n.name, n.ns));
                    break;
                }
                case 0x61:
                case 0x68: {  // setproperty, initproperty
                    // The operand may be decoded twice: once to test for a dictionary key and
                    // again by the ordinary path, which goes back to this position.
                    const uint8_t* operand = c.p;
                    uint32_t mnIndex = c.u30();
                    Object* key;
                    // Depth 1 because the value to store lies above the key and the dictionary.
                    if (BoxObject* d = in.dictionaryKey(mnIndex, 1, &key)) {
                        Value v = in.pop();
                        in.popN(2);
                        if (auto* e = dictionaryEntry(d, key)) {
                            // An existing key keeps its position; only its value changes.
                            e->second = v;
                        } else {
                            // The size before the append is the position of the new entry, so the
                            // index must be updated before the vector.
                            d->mapIndex.emplace(key, d->map.size());
                            d->map.emplace_back(Value::object(key), v);
                        }
                        break;
                    }
                    c.p = operand;
                    Value v = in.pop();
                    Interpreter::Name n = in.name(c.u30());
                    Value obj = in.pop();
                    if (Value* own = in.ownSlot(n, obj)) {
                        *own = coerce(v, m->owner->instanceTraits->slotTypes[own - obj.o->slots.data()]);
                        break;
                    }
                    if (n.late && n.index.tag == Tag::Int && n.index.i >= 0 && obj.isObject() &&
                        obj.o->kind == ObjKind::Array) {
                        auto* a = static_cast<ArrayObject*>(obj.o);
                        // Covers only elements that already exist, so the length cannot change
                        // here. An index at or beyond the end goes on to setProperty.
                        if (static_cast<size_t>(n.index.i) < a->items.size()) {
                            a->items[n.index.i] = v;
                            break;
                        }
                    }
                    // The last argument marks initproperty, which lets the callee tell
                    // initialization from assignment.
                    setProperty(obj, n.mn, n.name, n.ns, v, op == 0x68);
                    break;
                }
                case 0x62:
                    in.push(regs[c.u30()]);
                    break;
                case 0x63:
                    regs[c.u30()] = in.pop();
                    break;
                case 0x64:
                    // The outermost scope: the first captured one, or the first local one when
                    // nothing was captured, as in a script's own initializer.
                    in.push(scope && !scope->scopes.empty() ? scope->scopes[0]
                            : in.scopeDepth > 0             ? in.scopeBase[0]
                                                            : Value::object(global));
                    // The mark of a with scope belongs to the scope stack and must not travel with
                    // the value.
                    in.top[-1].flags = 0;
                    break;
                case 0x65: {
                    uint8_t i = *c.p++;
                    // Only scopes pushed by this call count here; the captured ones have an
                    // instruction of their own.
                    if (i >= in.scopeDepth) throwError("VerifyError", 1019);
                    Value v = in.scopeBase[i];
                    v.flags = 0;
                    in.push(v);
                    break;
                }
                case 0x67: {
                    uint32_t i = c.u30();
                    if (!scope || i >= scope->scopes.size()) throwError("VerifyError", 1019);
                    Value v = scope->scopes[i];
                    v.flags = 0;
                    in.push(v);
                    break;
                }
                case 0x66: {  // getproperty
                    const uint8_t* operand = c.p;
                    Object* key;
                    // Nothing lies above the key for a read, hence depth 0.
                    if (BoxObject* d = in.dictionaryKey(c.u30(), 0, &key)) {
                        in.popN(2);
                        auto* e = dictionaryEntry(d, key);
                        // A key that is not present reads as undefined, without an error.
                        in.push(e ? e->second : Value());
                        break;
                    }
                    c.p = operand;
                    Interpreter::Name n = in.name(c.u30());
                    Value obj = in.pop();
                    if (Value* own = in.ownSlot(n, obj)) {
                        in.push(*own);
                        break;
                    }
                    // Vectors share the array's storage and so its quick path. It needs an int
                    // index within the stored items.
                    if (n.late && n.index.tag == Tag::Int && n.index.i >= 0 && obj.isObject() &&
                        (obj.o->kind == ObjKind::Array || obj.o->kind == ObjKind::Vector)) {
                        auto* a = static_cast<ArrayObject*>(obj.o);
                        // A hole is not an undefined element: it goes to getProperty so that the
                        // full look-up decides.
                        if (static_cast<size_t>(n.index.i) < a->items.size() && !isHole(a->items[n.index.i])) {
                            in.push(a->items[n.index.i]);
                            break;
                        }
                    }
                    in.push(getProperty(obj, n.mn, n.name, n.ns));
                    break;
                }
                case 0x6A: {  // deleteproperty
                    const uint8_t* operand = c.p;
                    Object* key;
                    if (BoxObject* d = in.dictionaryKey(c.u30(), 0, &key)) {
                        in.popN(2);
                        dictionaryErase(d, key);
                        // Reports true even when the key was not there.
                        in.push(Value::boolean(true));
                        break;
                    }
                    c.p = operand;
                    Interpreter::Name n = in.name(c.u30());
                    Value obj = in.pop();
                    in.push(Value::boolean(deleteProperty(obj, n.mn, n.name, n.ns)));
                    break;
                }
                case 0x6C: {  // getslot
                    // Slots are numbered from 1 in the bytecode. An operand of 0 wraps to the
                    // largest unsigned value and fails the range check below.
                    uint32_t s = c.u30() - 1;
                    Value obj = in.pop();
                    if (!obj.isObject()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
                    if (s >= obj.o->slots.size()) throwError("VerifyError", 1026);
                    in.push(obj.o->slots[s]);
                    break;
                }
                case 0x6D: {  // setslot
                    uint32_t s = c.u30() - 1;
                    Value v = in.pop();
                    Value obj = in.pop();
                    if (!obj.isObject()) throwError("TypeError", obj.isNull() ? 1009 : 1010);
                    if (s >= obj.o->slots.size()) throwError("VerifyError", 1026);
                    // The value is converted to the slot's declared type, so a typed variable
                    // keeps its type through this path too.
                    obj.o->slots[s] = obj.o->traits ? coerce(v, obj.o->traits->slotTypes[s]) : v;
                    break;
                }
                case 0x6E:
                case 0x6F: {  // getglobalslot, setglobalslot
                    uint32_t s = c.u30() - 1;
                    // Takes the global object from the outermost scope, as getglobalscope does,
                    // but without falling back to the VM's global.
                    Value g = scope && !scope->scopes.empty() ? scope->scopes[0]
                              : in.scopeDepth                 ? in.scopeBase[0]
                                                              : Value();
                    if (!g.isObject() || s >= g.o->slots.size()) throwError("VerifyError", 1026);
                    if (op == 0x6E) in.push(g.o->slots[s]);
                    else g.o->slots[s] = in.pop();
                    break;
                }
                case 0x70:
                    in.push(Value::string(toString(in.pop())));
                    break;
                case 0x71:
                    in.push(Value::string(xmlEscapeElement(*this, in.pop())));
                    break;
                case 0x72:
                    in.push(Value::string(xmlEscapeAttribute(*this, in.pop())));
                    break;
                case 0x73:
                case 0x83:
                    in.push(Value::integer(toInt32(in.pop())));
                    break;
                case 0x74:
                case 0x88:
                    in.push(Value::uinteger(toUint32(in.pop())));
                    break;
                case 0x75:
                case 0x84: {
                    Value v = in.pop();
                    // Values that are numbers already pass unchanged, so an int keeps its int
                    // representation.
                    in.push(v.isNumber() ? v : Value::number(toNumber(v)));
                    break;
                }
                case 0x76:
                case 0x81:
                    in.push(Value::boolean(toBoolean(in.pop())));
                    break;
                case 0x77: {
                    // Looks at the value without popping it: the instruction only checks.
                    Value& v = in.peek();
                    if (v.isNullish()) throwError("TypeError", v.isNull() ? 1009 : 1010);
                    break;
                }
                case 0x78: {  // checkfilter
                    Value& v = in.peek();
                    if (v.isNullish()) throwError("TypeError", v.isNull() ? 1009 : 1010);
                    if (!isXmlValue(v)) throwError("TypeError", 1123, {typeName(classOf(v))});
                    break;
                }
                case 0x80: {  // coerce
                    TypeRef t{&u, c.u30()};
                    Value v = in.pop();
                    in.push(coerce(v, t));
                    break;
                }
                case 0x82:
                    break;
                case 0x85: {
                    Value v = in.pop();
                    // Null and undefined both become null here, whereas the conversion at 0x70
                    // turns them into text.
                    in.push(v.isNullish() ? Value::null() : Value::string(toString(v)));
                    break;
                }
                case 0x86: {  // astype
                    TypeRef t{&u, c.u30()};
                    Value v = in.pop();
                    ClassObject* cls = resolveType(t);
                    // A failed match gives null instead of an error, which sets this apart from
                    // coerce.
                    in.push(isType(v, cls) ? v : Value::null());
                    break;
                }
                case 0x87: {  // astypelate
                    Value t = in.pop();
                    Value v = in.pop();
                    // The type is on top of the stack and has to be a class; the value to test is
                    // below it.
                    if (!t.isObject() || t.o->kind != ObjKind::Class) throwError("TypeError", 1041);
                    in.push(isType(v, static_cast<ClassObject*>(t.o)) ? v : Value::null());
                    break;
                }
                case 0x89: {
                    Value v = in.pop();
                    // Variables typed as Object can hold null but not undefined.
                    in.push(v.isUndefined() ? Value::null() : v);
                    break;
                }
                case 0x90:
                    // Done in double, so that negating 0 gives negative zero and negating the
                    // smallest int does not overflow.
                    in.push(Value::number(-toNumber(in.pop())));
                    break;
                case 0x91: {
                    Value v = in.pop();
                    // Adds in double, so that 2147483647 becomes 2147483648 and does not wrap.
                    in.push(v.tag == Tag::Int ? Value::number(v.i + 1.0) : Value::number(toNumber(v) + 1));
                    break;
                }
                case 0x93: {
                    Value v = in.pop();
                    in.push(v.tag == Tag::Int ? Value::number(v.i - 1.0) : Value::number(toNumber(v) - 1));
                    break;
                }
                case 0x92: {
                    Value& r = regs[c.u30()];
                    r = Value::number(toNumber(r) + 1);
                    break;
                }
                case 0x94: {
                    Value& r = regs[c.u30()];
                    r = Value::number(toNumber(r) - 1);
                    break;
                }
                case 0xC2: {
                    Value& r = regs[c.u30()];
                    // The integer form wraps: the sum is made in unsigned arithmetic, where
                    // overflow is defined, and 2147483647 becomes -2147483648.
                    r = Value::integer(static_cast<int32_t>(static_cast<uint32_t>(toInt32(r)) + 1));
                    break;
                }
                case 0xC3: {
                    Value& r = regs[c.u30()];
                    r = Value::integer(static_cast<int32_t>(static_cast<uint32_t>(toInt32(r)) - 1));
                    break;
                }
                case 0x95:
                    in.push(Value::string(typeOf(in.pop())));
                    break;
                case 0x96:
                    in.push(Value::boolean(!toBoolean(in.pop())));
                    break;
                case 0x97:
                    in.push(Value::integer(~toInt32(in.pop())));
                    break;
                case 0xA0: {
                    Value b = in.pop(), a = in.pop();
                    // Left to add as a whole, because the same instruction also joins strings.
                    in.push(add(a, b));
                    break;
                }
                case 0xA1:
                case 0xA2:
                case 0xA3:
                case 0xA4: {
                    Value b = in.pop(), a = in.pop();
                    if (a.tag == Tag::Int && b.tag == Tag::Int) {
                        // Exact in int64 (a product of two ints fits), and the remainder of
                        // non-negative ints is an int; other cases take the double path.
                        if (op == 0xA1) {
                            in.push(Value::number(static_cast<double>(static_cast<int64_t>(a.i) - b.i)));
                            break;
                        }
                        if (op == 0xA2) {
                            in.push(Value::number(static_cast<double>(static_cast<int64_t>(a.i) * b.i)));
                            break;
                        }
                        // A negative dividend can leave negative zero and a zero divisor must give
                        // NaN, neither of which an int can hold; both go to fmod below.
                        if (op == 0xA4 && a.i >= 0 && b.i > 0) {
                            in.push(Value::integer(a.i % b.i));
                            break;
                        }
                    }
                    // Converts the left operand before the right one; the order matters because
                    // converting an object may run script code.
                    double x = toNumber(a), y = toNumber(b);
                    double r = op == 0xA1 ? x - y : op == 0xA2 ? x * y : op == 0xA3 ? x / y : std::fmod(x, y);
                    in.push(Value::number(r));
                    break;
                }
                case 0xA5: {
                    Value b = in.pop(), a = in.pop();
                    in.push(
                        Value::integer(static_cast<int32_t>(static_cast<uint32_t>(toInt32(a)) << (toUint32(b) & 31))));
                    break;
                }
                case 0xA6: {
                    Value b = in.pop(), a = in.pop();
                    // Keeps the sign: -8 shifted by 1 is -4.
                    in.push(Value::integer(toInt32(a) >> (toUint32(b) & 31)));
                    break;
                }
                case 0xA7: {
                    Value b = in.pop(), a = in.pop();
                    // Shifts in zeros and gives an unsigned result, so -1 shifted by 0 is
                    // 4294967295.
                    in.push(Value::uinteger(toUint32(a) >> (toUint32(b) & 31)));
                    break;
                }
                case 0xA8: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::integer(toInt32(a) & toInt32(b)));
                    break;
                }
                case 0xA9: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::integer(toInt32(a) | toInt32(b)));
                    break;
                }
                case 0xAA: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::integer(toInt32(a) ^ toInt32(b)));
                    break;
                }
                case 0xAB: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::boolean(looseEquals(a, b)));
                    break;
                }
                case 0xAC: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::boolean(strictEquals(a, b)));
                    break;
                }
                case 0xAD: {
                    Value b = in.pop(), a = in.pop();
                    // Only a definite 1 counts as less, so an unordered comparison gives false.
                    in.push(Value::boolean(compare(a, b) == 1));
                    break;
                }
                case 0xAE: {
                    Value b = in.pop(), a = in.pop();
                    // "b is not less than a" must be a definite 0. Testing for anything but 1
                    // would accept the -1 of a comparison with NaN.
                    in.push(Value::boolean(compare(b, a) == 0));
                    break;
                }
                case 0xAF: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::boolean(compare(b, a) == 1));
                    break;
                }
                case 0xB0: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::boolean(compare(a, b) == 0));
                    break;
                }
                case 0xB1: {  // instanceof
                    Value t = in.pop(), v = in.pop();
                    if (!t.isObject()) throwError("TypeError", 1040);
                    // A class has its prototype at hand; for a function the property is read, so a
                    // prototype assigned by the script is the one used.
                    Value protoV = t.o->kind == ObjKind::Class
                                       ? Value::object(static_cast<ClassObject*>(t.o)->prototypeObj)
                                       : getPublic(t, "prototype");
                    if (t.o->kind != ObjKind::Class && t.o->kind != ObjKind::Function) throwError("TypeError", 1040);
                    bool r = false;
                    if (!v.isNullish() && protoV.isObject()) {
                        int guardSteps = 0;
                        // Starts at the prototype of the value and not at the value itself, so an
                        // object is not an instance through being the prototype. The step limit
                        // bounds the walk.
                        for (Object* p = prototypeOf(v); p && guardSteps++ < kMaxProtoChain; p = p->proto)
                            if (p == protoV.o) {
                                r = true;
                                break;
                            }
                    }
                    in.push(Value::boolean(r));
                    break;
                }
                case 0xB2: {  // istype
                    TypeRef t{&u, c.u30()};
                    Value v = in.pop();
                    in.push(Value::boolean(isType(v, resolveType(t))));
                    break;
                }
                case 0xB3: {
                    Value t = in.pop(), v = in.pop();
                    if (!t.isObject() || t.o->kind != ObjKind::Class) throwError("TypeError", 1041);
                    in.push(Value::boolean(isType(v, static_cast<ClassObject*>(t.o))));
                    break;
                }
                case 0xB4: {  // in
                    Value obj = in.pop(), n = in.pop();
                    // With an object as the key the dictionary is asked by identity; other keys
                    // are tested as property names.
                    if (n.isObject() && obj.isObject() && obj.o->kind == ObjKind::Dictionary) {
                        in.push(Value::boolean(dictionaryEntry(static_cast<BoxObject*>(obj.o), n.o) != nullptr));
                        break;
                    }
                    Str* s = toString(n);
                    in.push(Value::boolean(hasProperty(obj, nullptr, s->interned ? s : intern(s->s), publicNs_)));
                    break;
                }
                case 0xC0: {
                    Value v = in.pop();
                    in.push(Value::integer(static_cast<int32_t>(static_cast<uint32_t>(toInt32(v)) + 1)));
                    break;
                }
                case 0xC1: {
                    Value v = in.pop();
                    in.push(Value::integer(static_cast<int32_t>(static_cast<uint32_t>(toInt32(v)) - 1)));
                    break;
                }
                case 0xC4: {
                    Value v = in.pop();
                    // Subtracts from an unsigned zero, so that the smallest int maps to itself
                    // without signed overflow.
                    in.push(Value::integer(static_cast<int32_t>(0u - static_cast<uint32_t>(toInt32(v)))));
                    break;
                }
                case 0xC5: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::integer(
                        static_cast<int32_t>(static_cast<uint32_t>(toInt32(a)) + static_cast<uint32_t>(toInt32(b)))));
                    break;
                }
                case 0xC6: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::integer(
                        static_cast<int32_t>(static_cast<uint32_t>(toInt32(a)) - static_cast<uint32_t>(toInt32(b)))));
                    break;
                }
                case 0xC7: {
                    Value b = in.pop(), a = in.pop();
                    in.push(Value::integer(
                        static_cast<int32_t>(static_cast<uint32_t>(toInt32(a)) * static_cast<uint32_t>(toInt32(b)))));
                    break;
                }
                case 0xD0:
                case 0xD1:
                case 0xD2:
                case 0xD3:
                    // The register number is part of the opcode, so the first four registers need
                    // no operand.
                    in.push(regs[op - 0xD0]);
                    break;
                case 0xD4:
                case 0xD5:
                case 0xD6:
                case 0xD7:
                    regs[op - 0xD4] = in.pop();
                    break;
                default:
                    // Names the method, the opcode and its byte offset from the start of the code.
                    throwError("VerifyError", 1011,
                               {m->displayName, std::to_string(op), std::to_string(instr - codeStart)});
                }
            }
        } catch (ScriptThrow& t) {
            // When the VM has been told to stop, a script must not be able to catch the exception
            // and go on, so handlers are not searched.
            if (!stopReason_.empty()) throw;
            // Uses the start of the failing instruction; c.p may already be beyond it and outside
            // the protected range.
            uint32_t at = static_cast<uint32_t>(instr - codeStart);
            const AbcException* handler = nullptr;
            for (const AbcException& e : body.exceptions) {
                // The range includes from and excludes to. The table is searched in order and the
                // first match wins.
                if (at < e.from || at >= e.to) continue;
                // A type of 0 catches any value, so no type is resolved for it.
                if (e.type != 0) {
                    TypeRef tr{&u, e.type};
                    // A type that is not defined catches nothing.
                    ClassObject* cls = resolveType(tr);
                    if (!cls || !isType(t.value, cls)) continue;
                }
                handler = &e;
                break;
            }
            // Passes the exception on to the caller; the guards above release the frame, the depth
            // and the call name on the way.
            if (!handler) throw;
            // Drops whatever the interrupted code had on its operand and scope stacks. Registers
            // keep their values, so the handler sees the method's variables.
            for (Value* p = in.stackBase; p < in.stackEnd; ++p) *p = Value();
            for (int i = 0; i < in.scopeDepth; ++i) in.scopeBase[i] = Value();
            // The handler starts without local scopes and has to push again the ones it needs; the
            // captured chain is not affected.
            in.scopeDepth = 0;
            in.top = in.stackBase;
            // The thrown value is the single operand the handler begins with.
            in.push(t.value);
            c.p = codeStart + handler->target;
        }
    }
}

// The way into script code from the host: runs f, reports an exception that escapes, and cleans up
// after the outermost entry. Calls may nest, and only the outermost one sets the time limit and
// resets the VM's call state.
void Vm::runTopLevel(const std::function<void()>& f) {
    // Once the VM has been stopped, further entries do nothing.
    if (!stopReason_.empty()) return;
    volatile char marker = 0;
    // A zero base means that no entry is active; a nested one keeps the base and deadline of the
    // first.
    bool outermost = stackBase_ == 0;
    if (outermost) {
        // The reference point for the native stack check in interpret.
        stackBase_ = reinterpret_cast<uintptr_t>(&marker);
        // The deadline covers the whole outermost entry, so nested entries share the time and do
        // not extend it.
        timed_ = true;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(timeoutSeconds_));
    }
    try {
        f();
    } catch (ScriptThrow& t) {
        // A stop carried by an undefined value ends quietly; an ordinary uncaught exception is
        // traced even if its value is undefined.
        if (stopReason_.empty() || !t.value.isUndefined()) {
            std::string text;
            try {
                if (t.value.isObject() && t.value.o->kind == ObjKind::Error) {
                    text = toUtf8(t.value);
                    // The stored stack text follows the message directly, and its lines are then
                    // traced one by one.
                    text += static_cast<ErrorObject*>(t.value.o)->stack;
                } else {
                    text = toUtf8(t.value);
                }
            } catch (ScriptThrow&) {
                text = "Error";
            }
            // Sends one line at a time: text with one line break makes two calls. What follows the
            // last break is sent after the loop, even if it is empty.
            size_t start = 0;
            for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
                traceLine(text.substr(start, nl - start));
            traceLine(text.substr(start));
        }
    }
    if (outermost) {
        // Marks the VM as idle again, so that the next entry counts as outermost and sets a new
        // deadline.
        stackBase_ = 0;
        timed_ = false;
        callNames.clear();
        depth_ = 0;
        // No script frame is in use now. The stack is released before the collector gets its
        // chance.
        sp = 0;
        collectIfNeeded();
    }
}

}  // namespace swf::avm2
