// The dispatch loop of the interpreter and what it needs of name lookup and calls.
#include "swfplayer/avm1/vm.h"

#include "swfplayer/avm1/clip.h"
#include "swfplayer/avm1/context.h"

#include "swfplayer/stage/stage.h"
#include "swfplayer/base/limits.h"

#include <cmath>
#include <cstdlib>

namespace swf::avm1 {

// A true `found` makes the returned value final, even an undefined one: getVariable() then never
// looks at the scope chain. "_parent" on a clip without a parent is such a case, while "_parent"
// with no target at all reports false and is searched for as an ordinary variable.
Value Vm::resolveSpecial(Context& c, const std::string& name, bool& found) {
    found = true;
    // Only "this" and names with an underscore are special: the rest is rejected at once.
    char first = name.empty() ? 0 : name[0];
    if (first != '_' && first != 't' && first != 'T') {
        found = false;
        return Value();
    }
    // Names compare with case folded where caseless() says so, which is why 'T' passes the
    // first-character test above. An ordinary name such as "total" passes it too, and drops
    // through to the end.
    auto is = [&](const char* special) { return caseless() ? equalsFolded(name, special) : name == special; };
    if (is("this")) {
        // bindCall() sets thisHidden when the function's flags preload or suppress `this`. The
        // name then gives the clip the code belongs to from version 6 on, and undefined before
        // that.
        if (!c.thisHidden) return c.self;
        return version_ >= 6 && c.original ? Value::object(clipObject(c.original)) : Value();
    }
    if (is("_root") || is("_level0")) return Value::object(clipObject(stage_.rootTimeline()));
    // Before version 6 the name falls through to the end as not found, so a variable called
    // "_global" can still be looked up.
    if (is("_global") && version_ >= 6) return Value::object(global);
    if (is("_parent")) {
        // The parent is that of the current target, not of c.original, so SetTarget changes what
        // "_parent" means.
        auto base = c.target;
        if (!base) {
            found = false;
            return Value();
        }
        auto parent = base->parent.lock();
        return parent ? Value::object(clipObject(parent)) : Value();
    }
    found = false;
    return Value();
}

// Searches from the innermost scope object outwards and tries the global object last. A caller
// that already has the key passes it to save findKey(). When the result is false, `out` is
// untouched.
bool Vm::lookup(Context& c, const std::string& name, Value& out, const StringData* key) {
    if (!key) key = findKey(name);
    for (size_t i = c.scope.size(); i-- > 0;) {
        Object* o = c.scope[i];
        // Any property the object has counts here, whereas setVariable() asks for an own one. A
        // name can therefore be read from one scope object and, when assigned, be written to
        // another further out.
        if (hasPropertyKeyed(o, name, key)) {
            out = getKeyed(o, name, key, Value::object(o));
            return true;
        }
    }
    // SWF 4 has no NaN and Infinity: the names are plain undefined variables there.
    if (version_ <= 4 && (isName(name, "NaN") || isName(name, "Infinity"))) return false;
    if (hasPropertyKeyed(global, name, key)) {
        out = getKeyed(global, name, key, Value::object(global));
        return true;
    }
    return false;
}

// The separators are tried in a fixed order: colon, slash, dot. What follows the last colon is
// taken whole as one property name, so "clip:a.b" reads the property "a.b" of clip and is not
// split at the dot.
Value Vm::getPathValue(Context& c, const std::string& path) {
    // "clip:var" and "/a/b:var" name a variable on another timeline; "/a/b" a clip.
    size_t colon = path.rfind(':');
    if (colon != std::string::npos) {
        auto t = resolvePath(c.target, path.substr(0, colon));
        if (!t || !t->script) return Value();
        return getOf(t->script, path.substr(colon + 1), Value::object(t->script));
    }
    if (path.find('/') != std::string::npos) {
        if (auto t = resolvePath(c.target, path)) return Value::object(clipObject(t));
        // "/a/b.name": a member of the clip that the slash part names.
        size_t dot = path.rfind('.');
        // The last test is reached only with a slash somewhere before the dot, so dot - 1 cannot
        // wrap. It keeps parent steps from being taken for members: in "../.." the last dot is at
        // 4, the two characters from 3 are "..", and the result is undefined.
        if (dot == std::string::npos || dot < path.rfind('/') || path.compare(dot - 1, 2, "..") == 0) return Value();
        auto t = resolvePath(c.target, path.substr(0, dot));
        return t && t->script ? get(Value::object(t->script), path.substr(dot + 1)) : Value();
    }
    // Dotted: the first segment by normal lookup, the rest as members.
    size_t dot = path.find('.');
    // Without a dot, substr() takes the whole path. The first segment holds no colon, slash or dot
    // by now, so getVariable() cannot come back into this method.
    Value v = getVariable(c, path.substr(0, dot));
    // With "a.b.c", dot is 1 and next is 3, which gives "b"; then dot is 3 and next is npos, which
    // gives "c" and ends the loop.
    while (dot != std::string::npos) {
        size_t next = path.find('.', dot + 1);
        std::string part = path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        // Members are followed through objects only: if s holds a string, the path "s.length" ends
        // here as undefined.
        if (!v.isObject()) return Value();
        v = get(v, part);
        dot = next;
    }
    return v;
}

// Paths go first, then the special names, then the scope chain. The key belongs to the whole name,
// so it helps only the last of these. Before version 5 a dot is just another character of a
// variable name.
Value Vm::getVariable(Context& c, const std::string& name, const StringData* key) {
    if (name.find_first_of(":/") != std::string::npos ||
        (version_ >= 5 && name.find('.') != std::string::npos && name != "." && name != ".."))
        return getPathValue(c, name);
    bool found;
    Value special = resolveSpecial(c, name, found);
    if (found) return special;
    Value out;
    if (lookup(c, name, out, key)) return out;
    return Value();
}

// Assignment takes the same kinds of names as getVariable(), but does not create what a path
// lacks: if the owner or the clip does not resolve, the value is dropped.
void Vm::setVariable(Context& c, const std::string& name, const Value& v) {
    size_t colon = name.rfind(':');
    if (colon == std::string::npos && version_ >= 5 && name.find('.') != std::string::npos) {
        // The split is at the last dot: for "a.b.c" the value of "a.b" is read and "c" is set on
        // it.
        size_t dot = name.rfind('.');
        Value owner = getPathValue(c, name.substr(0, dot));
        if (owner.isObject()) setOf(owner.asObject(), name.substr(dot + 1), v);
        return;
    }
    if (colon != std::string::npos || name.find('/') != std::string::npos) {
        // Without a colon the path is empty and colon + 1 below wraps from npos to 0. The name,
        // slashes included, is then set as one variable on the timeline the empty path resolves
        // to.
        std::string path = colon == std::string::npos ? "" : name.substr(0, colon);
        auto t = resolvePath(c.target, path);
        if (t && t->script) setOf(t->script, name.substr(colon + 1), v);
        return;
    }
    if (isName(name, "this")) {
        c.self = v;
        // Once assigned, `this` must be visible again, or resolveSpecial() would go on answering
        // with the clip in place of the new value.
        c.thisHidden = false;
        return;
    }
    // Index 0 is left out: with three objects the loop visits 2 and 1. The outermost object is the
    // fallback below and takes the name whether it has it or not, which is how an undeclared
    // variable lands on the timeline.
    for (size_t i = c.scope.size(); i-- > 1;) {
        // A clip in the chain (a with block's) takes its own properties (_x, ...) too.
        if (c.scope[i]->kind == Kind::kClip && clipSet(*this, c.scope[i], name, v)) return;
        // An inherited property does not count, so assigning a name that a scope object merely
        // inherits does not shadow it there; the search goes on outwards.
        if (hasOwn(c.scope[i], name)) {
            setOf(c.scope[i], name, v);
            return;
        }
    }
    if (!c.scope.empty()) setOf(c.scope[0], name, v);
}

// Makes the activation on first need. It goes in at localsAt, behind the closure's chain but ahead
// of objects that `with` has pushed since: [clip, w] with localsAt 1 becomes [clip, locals, w].
// Code that works from the end of the chain, such as the end of a `with` block, is not disturbed
// by the insertion. The null prototype keeps inherited names from being found as variables.
Object* Vm::localsOf(Context& c) {
    if (!c.locals) {
        c.locals = allocate(Kind::kPlain, nullptr);
        c.scope.insert(c.scope.begin() + static_cast<ptrdiff_t>(c.localsAt), c.locals);
    }
    return c.locals;
}

// Registers, the activation and the arguments of a call, apart from callScript() so that
// their temporaries stay off the native stack while the call runs.
void Vm::bindCall(Context& c, Object* fn, const Value& self, Args& args, Object* caller,
                  std::vector<Value>& registers) {
    const ScriptFunction& sf = *fn->script;
    const FunctionDef& def = sf.program->functions[sf.def];
    Object* home = c.home;
    const std::shared_ptr<Timeline>& base = c.original;
    Object* arguments = nullptr;
    // Built at most once per call, so that a register and the variable "arguments" hold the same
    // object, and not at all if the function asks for neither.
    auto argumentsObject = [&] {
        if (!arguments) {
            arguments = newArray(args);
            define(arguments, "callee", Value::object(fn));
            define(arguments, "caller", caller ? Value::object(caller) : Value::null());
        }
        return Value::object(arguments);
    };
    auto superObject = [&]() -> Value {
        // The prototype given is the one above `home`, the object the running method was found on.
        // A lookup through super therefore starts one level up and cannot find the running method
        // itself again.
        Object* s = allocate(Kind::kSuper, home ? home->proto : nullptr);
        s->superThis = self.isObject() ? self.asObject() : nullptr;
        if (home) {
            // "__constructor__" is what the Extends action stores on the new prototype. Without a
            // home there is no constructor to find, and super() has nothing to call.
            Value ctor = getOf(home, "__constructor__", Value::object(home));
            s->superCtor = ctor.isObject() ? ctor.asObject() : nullptr;
        }
        return Value::object(s);
    };

    if (def.v2) {
        registers.resize(std::max<size_t>(def.registerCount, 1));
        // Preloads fill the registers from 1 upwards, so the order of the preload() calls below is
        // the numbering that the function's code relies on. With flags 0x41, `this` goes into
        // register 1 and the root into register 2. Moving one call would shift those after it.
        uint8_t r = 1;
        auto preload = [&](uint16_t flag, const Value& v) {
            // r advances only when a value is really stored: a flag that is not set takes no
            // register, and neither does one that comes when the registers are used up.
            if ((def.flags & flag) && r < registers.size()) registers[r++] = v;
        };
        auto rootValue = [&] { return Value::object(clipObject(stage_.rootTimeline())); };
        // A preload that is suppressed as well takes its register and leaves it undefined,
        // except for the arguments.
        preload(0x01, def.flags & 0x02 ? Value() : c.self);
        // Either flag hides the name. Preloaded, `this` is reached through its register;
        // suppressed, it is not to be had by name either.
        c.thisHidden = def.flags & 0x03;
        if (def.flags & 0x04) preload(0x04, argumentsObject());
        if (def.flags & 0x10) preload(0x10, def.flags & 0x20 ? Value() : superObject());
        if (def.flags & 0x40) preload(0x40, rootValue());
        if (def.flags & 0x80) {
            // Without a parent no register is taken and the global object moves down one: flags
            // 0x180 put the parent in 1 and the global object in 2, or else the global object in
            // 1.
            auto parent = base ? base->parent.lock() : nullptr;
            if (parent) preload(0x80, Value::object(clipObject(parent)));
        }
        preload(0x100, Value::object(global));
        // What goes into a register is not a variable as well.
        if (!(def.flags & 0x0c)) define(localsOf(c), "arguments", argumentsObject(), 0);
        // Each mask joins a preload flag with its suppress flag, and either of them leaves the
        // variable out. localsOf() is called only where there is something to define, so a
        // function that keeps everything in registers gets no activation here.
        if (!(def.flags & 0x30) && version_ >= 6) define(localsOf(c), "super", superObject(), 0);
        for (size_t i = 0; i < def.params.size(); ++i) {
            Value v = i < args.size() ? args[i] : Value();
            // Register 0 stands for "no register" and makes the parameter a local variable.
            // Parameters are stored after the preloads and so win if both use the same register.
            // Missing arguments become undefined; surplus ones are reachable through "arguments"
            // only.
            uint8_t reg = def.paramRegs[i];
            if (reg && reg < registers.size()) registers[reg] = v;
            else if (!reg) define(localsOf(c), sf.program->strings[def.params[i]], v, 0);
        }
        c.registers = &registers;
    } else {
        // A function of the older kind keeps everything in its activation: no preloads, no flags,
        // parameters always as variables, and four registers for its code to use.
        Object* activation = localsOf(c);
        define(activation, "arguments", argumentsObject(), 0);
        if (version_ >= 6) define(activation, "super", superObject(), 0);
        for (size_t i = 0; i < def.params.size(); ++i)
            define(activation, sf.program->strings[def.params[i]], i < args.size() ? args[i] : Value(), 0);
        registers.resize(4);
        c.registers = &registers;
    }
}

// Runs one call of a script function from start to end: limit and bookkeeping, a recycled frame,
// the scope chain, bindCall() for the arguments, then execute(). `home` is the object the method
// was found on and is what super starts from. The cleanup sits in destructors because a script
// exception may leave at any point after the frame is taken.
Value Vm::callScript(Object* fn, const Value& self, Args& args, Object* home, bool fromScript, bool baseThis) {
    const ScriptFunction& sf = *fn->script;
    // Tested before depth_ is raised and before Unwind exists, so throwing here leaves the count
    // as it was.
    if (depth_ >= maxDepth_) throw ScriptAbort{"script recursion too deep"};
    Pin pin(*this, !fromScript);
    ++depth_;
    // arguments.caller is the script function running when this one was called.
    Object* caller = runningFunction_;
    runningFunction_ = fn;
    // Restores the depth and the running function on every way out. Without it an exception caught
    // further up would leave later calls with a wrong arguments.caller and less depth to use.
    struct Unwind {
        unsigned& d;
        Object*& running;
        Object* caller;
        ~Unwind() {
            --d;
            running = caller;
        }
    } unwind{depth_, runningFunction_, caller};

    // The frame of this call level; what it refers to is let go when the call ends, its
    // buffers are kept.
    if (callFramesUsed_ == callFrames_.size()) callFrames_.push_back(std::make_unique<CallFrame>());
    // The frames are held by pointer, so this reference stays valid when a nested call makes
    // callFrames_ grow. The index counts up here and down in Release, which gives each call level
    // its own frame.
    CallFrame& frame = *callFrames_[callFramesUsed_++];
    // The next call at this level gets the same frame, so a field left out here would carry over
    // into an unrelated function. clear() empties the vectors but keeps their memory, which is the
    // point of reusing the frame.
    struct Release {
        Vm& vm;
        CallFrame& f;
        ~Release() {
            Context& c = f.c;
            c.program.reset();
            c.pool.reset();
            c.scope.clear();
            c.self = Value();
            c.thisHidden = false;
            // A value of -1 means "not read yet" and makes execute() note afresh whether the clip
            // is live.
            c.baseWasLive = -1;
            c.original.reset();
            c.target.reset();
            c.registers = nullptr;
            c.locals = nullptr;
            c.localsAt = 0;
            c.home = c.callee = nullptr;
            c.stack.clear();
            c.returned = false;
            c.result = Value();
            c.withDepth = 0;
            f.registers.clear();
            --vm.callFramesUsed_;
        }
    } release{*this, frame};
    Context& c = frame.c;
    c.program = sf.program;
    c.pool = sf.pool;
    c.scope = sf.scope;
    c.callee = fn;
    c.home = home;
    auto base = sf.base.lock();
    if (version_ <= 5) {
        // SWF 5 functions have no closure: they run on the clip they are called on, or else
        // on the caller's target, with that clip's variables as their scope.
        auto on = clipOf(self);
        // This call's own context is not in frames_ until execute() pushes it, so back() is still
        // the caller.
        if (!on && !frames_.empty() && frames_.back()->target && frames_.back()->target->script)
            on = frames_.back()->target;
        if (on && on->script) {
            base = on;
            // The captured chain is replaced, not extended: afterwards it holds just the clip, and
            // the activation will go in at index 1.
            c.scope.assign(1, on->script);
        }
    }
    // Both start out equal. SetTarget moves `target`, while `original` stays for resolving target
    // paths and for noticing that the clip was removed.
    c.original = c.target = base;
    // The activation object holds the function's local variables; a function that keeps
    // everything in registers never needs one (see localsOf).
    c.localsAt = c.scope.size();
    c.self = self;
    // Only c.self gets the substitute. The `self` handed to bindCall() below is still undefined,
    // so a super object made there has no `this`.
    if (self.isUndefined() && base && baseThis) c.self = Value::object(base->script);

    // localsAt and c.self must be set before this, since bindCall() may create the activation and
    // preload `this`.
    bindCall(c, fn, self, args, caller, frame.registers);
    execute(c, sf.begin, sf.end);
    // The operand stack is one: what a function called by an action leaves on it stays for
    // the caller, below the result.
    if (fromScript && !frames_.empty() && !c.stack.empty()) {
        // execute() has taken this call's context off frames_ again, so back() is the caller here
        // too.
        std::vector<Value>& to = frames_.back()->stack;
        if (to.size() + c.stack.size() > kMaxScriptStack) throw ScriptAbort{"operand stack overflow"};
        to.insert(to.end(), c.stack.begin(), c.stack.end());
    }
    // The return value is built before the destructors run, so Release clears a result that has
    // already been moved out.
    return std::move(c.result);
}

// The few operations that make up most of a loop, run here one after another so that they
// cost no more than a switch case: pushes, register stores, branches and arithmetic and
// comparisons of numbers (worked on the stack in place). Returns at the end of the block or
// at an operation step() must do, with pc on it.
void Vm::quickRun(Context& c, uint32_t& pc, uint32_t end) {
    const Program& p = *c.program;
    std::vector<Value>& s = c.stack;
    for (; pc < end; ++opsSinceCheck_) {
        // The clock is consulted only when the count reaches 4096, to keep it out of the cost of
        // single operations. The count goes up in the loop header, so a branch that uses
        // `continue` is counted as well and an empty endless loop still gets checked.
        if (opsSinceCheck_ >= 4096) checkTime();
        const Op& op = p.ops[pc];
        size_t n = s.size();
        switch (op.code) {
        case kPush:
            // op.a is the first item and op.b the number of items. A register or constant index
            // out of range pushes undefined, so the depth of the stack stays what the following
            // actions expect.
            for (uint32_t i = 0; i < op.b; ++i) {
                const PushItem& item = p.pushes[op.a + i];
                switch (item.kind) {
                case PushItem::kString:
                    c.push(p.stringValues[item.index]);
                    break;
                case PushItem::kNumber:
                    c.push(Value::number(item.number));
                    break;
                case PushItem::kNull:
                    c.push(Value::null());
                    break;
                case PushItem::kUndefined:
                    c.push(Value());
                    break;
                case PushItem::kRegister:
                    c.push(c.registers && item.index < c.registers->size() ? (*c.registers)[item.index] : Value());
                    break;
                case PushItem::kBool:
                    c.push(Value::boolean(item.number != 0));
                    break;
                case PushItem::kConstant:
                    c.push(c.pool && item.index < c.pool->size() ? (*c.pool)[item.index] : Value());
                    break;
                }
            }
            // Tested once per action, not per item: the stack may pass the limit by what a single
            // push holds before the script is stopped.
            if (s.size() > kMaxScriptStack) throw ScriptAbort{"operand stack overflow"};
            break;
        case kPop:
            c.pop();
            break;
        case kStoreRegister:
            // The value is copied and stays on the stack. An empty stack stores undefined.
            if (c.registers && op.a < c.registers->size()) (*c.registers)[op.a] = n ? s[n - 1] : Value();
            break;
        // pc is still on the jump itself, hence the <= for "backwards", which includes a jump to
        // itself. branch() in step() runs with pc already one further and compares with <.
        case kJump:
            // A branch outside the running block ends the block; one back is a safe point.
            if (op.a <= pc) safePoint();
            pc = op.a == kNoTarget || op.a > end ? end : op.a;
            continue;
        case kIf:
            // Anything but a boolean from version 5 on is left to step(), which converts it. The
            // return must come before the pop, because step() takes the condition off the stack
            // itself.
            if (version_ <= 4 || n == 0 || s[n - 1].type() != Type::kBool) return;
            {
                bool taken = s[n - 1].asBool();
                s.pop_back();
                if (taken) {
                    if (op.a <= pc) safePoint();
                    pc = op.a == kNoTarget || op.a > end ? end : op.a;
                    continue;
                }
            }
            break;
        case kIncrement:
        case kDecrement:
            // Falls back with the stack unchanged when the top is no number, so that step() finds
            // its operand and can convert it.
            if (n == 0 || !s[n - 1].isNumber()) return;
            *s[n - 1].numberSlot() += op.code == kIncrement ? 1 : -1;
            break;
        case kAdd:
        case kAdd2:
        case kSubtract:
        case kMultiply:
        case kModulo:
        case kLess2:
        case kGreater: {
            // Both operands are tested before either is touched. Adding strings or objects, or
            // comparing them, needs the conversions in step().
            if (n < 2 || !s[n - 1].isNumber() || !s[n - 2].isNumber()) return;
            double b = s[n - 1].asNumber();
            // The result overwrites the left operand, and removing the right one afterwards leaves
            // it on top. The reference stays valid, since pop_back() drops only the element above
            // it.
            Value& a = s[n - 2];
            switch (op.code) {
            case kAdd:
            case kAdd2:
                *a.numberSlot() += b;
                break;
            case kSubtract:
                *a.numberSlot() -= b;
                break;
            case kMultiply:
                *a.numberSlot() *= b;
                break;
            case kModulo:
                // The sign follows the left operand: 7 and 3 give 1, -7 and 3 give -1. A right
                // operand of 0 gives NaN.
                a = Value::number(std::fmod(a.asNumber(), b));
                break;
            default:
                // A comparison with NaN is undefined rather than false, the same as in step().
                if (std::isnan(a.asNumber()) || std::isnan(b)) a = Value();
                else a = Value::boolean(op.code == kLess2 ? a.asNumber() < b : a.asNumber() > b);
                break;
            }
            s.pop_back();
            break;
        }
        case kCallFunction:
        case kCallMethod:
        case kNewObject:
        case kNewMethod:
            // Moved on before the call because of the return below: pc must then be past the call,
            // or the caller would take it as still to be done.
            ++pc;
            callOp(c, op);
            if (c.stack.size() > kMaxScriptStack) throw ScriptAbort{"operand stack overflow"};
            // Of the actions handled here, calls alone can set this, through haltIfRemoved().
            if (c.returned) return;
            continue;
        default:
            return;
        }
        ++pc;
    }
}

// A false result means "not settled here", not "no such method"; callMethodOp() then does the full
// lookup. On true, `home` is the object that really holds the method, which may be the object
// itself.
bool Vm::findMethod(const Value& object, const StringData* key, Value& f, Object*& home) {
    // Plain objects and prototypes, a plain value: one walk finds the method and the
    // prototype that holds it (for super). Anything else takes the general path.
    if (!object.isObject()) return false;
    if (key == protoKey_) return false;
    int hops = 0;
    // The hop limit ends the walk on a prototype chain that loops.
    for (Object* at = object.asObject(); at && hops < kMaxProtoChain; at = at->proto, ++hops) {
        if (at->kind != Kind::kPlain) return false;
        Property* p = at->find(key);
        // A property that is not live counts as absent, and the search goes on to the next
        // prototype.
        if (!p || !p->live) continue;
        // A getter would have to run to give the value, so it is left to the general path, as is a
        // property that is not visible.
        if (!visible(*p) || p->getter) return false;
        f = p->value;
        home = at;
        return true;
    }
    return false;
}

// Runs the actions from begin up to end. `with` and `try` call it again for their bodies with the
// same context, so stack, registers and `returned` are shared, and a return inside a nested block
// ends the enclosing ones too.
Value Vm::execute(Context& c, uint32_t begin, uint32_t end) {
    Nest nest(*this);
    // The back of frames_ is the innermost running context; callScript() relies on it to find its
    // caller. Leave takes it off even when an exception passes through.
    frames_.push_back(&c);
    struct Leave {
        std::vector<Context*>& frames;
        ~Leave() { frames.pop_back(); }
    } leave{frames_};
    safePoint();
    // Read once per context: a nested block finds 0 or 1 here and keeps it. A value of 1 also
    // implies that c.original is not null, which haltIfRemoved() depends on.
    if (c.baseWasLive < 0) c.baseWasLive = c.original && !c.original->removed;
    uint32_t pc = begin;
    end = std::min<uint32_t>(end, static_cast<uint32_t>(c.program->ops.size()));
    while (pc < end && !c.returned) {
        // The two take turns: quickRun() goes as far as it can, then step() does the one action it
        // stopped at. That action was not counted by quickRun(), so it is counted here.
        quickRun(c, pc, end);
        if (pc >= end || c.returned) break;
        if (++opsSinceCheck_ >= 4096) checkTime();
        step(c, pc, end);
        if (c.stack.size() > kMaxScriptStack) throw ScriptAbort{"operand stack overflow"};
    }
    return c.result;
}

// Only a context that started on a live clip is stopped. Code that starts when its clip is already
// gone runs to its end.
void Vm::haltIfRemoved(Context& c) {
    if (c.baseWasLive > 0 && c.original->removed) c.returned = true;
}

// The call and construct actions, apart from step() and reached from quickRun() directly:
// a recursion through them keeps only these small frames on the native stack.
void Vm::callOp(Context& c, const Op& op) {
    // A block whose clip a script has removed stops at its next call that looks a function
    // up (by name, or on an object; a call on undefined looks nothing up), once it returns.
    bool looksUp = (op.code != kCallMethod && op.code != kNewMethod) ||
                   (c.stack.size() >= 2 && c.stack[c.stack.size() - 2].isObject());
    // The test acts in a destructor so that it comes after the call, whichever case ran. looksUp
    // has to be worked out beforehand, because the call pops the very operands it looks at: the
    // name on top and the object under it.
    struct Check {
        Vm& vm;
        Context& c;
        bool on;
        ~Check() {
            if (on) vm.haltIfRemoved(c);
        }
    } check{*this, c, looksUp};
    switch (op.code) {
    case kCallFunction:
        callFunctionOp(c);
        break;
    case kNewObject:
        newObjectOp(c);
        break;
    case kCallMethod:
    case kNewMethod:
        callMethodOp(c, op.code == kNewMethod);
        break;
    default:
        break;
    }
}

// The argument count, then the arguments, of a call or a construction.
void Vm::popArgs(Context& c, Args& args) {
    // The first argument lies directly under the count, so popping gives the arguments in order. A
    // NaN count fails the loop test and takes none.
    double count = toNumber(c.pop());
    // Limited to the present stack size, so that a huge count in the script does not reserve
    // memory to match.
    args.reserve(static_cast<size_t>(clampToInt(count, 0, static_cast<int64_t>(c.stack.size()))));
    for (double i = 0; i < count && i < kMaxScriptStack; ++i) args.push_back(c.pop());
}

void Vm::callFunctionOp(Context& c) {
    Value name = c.pop();
    const StringData* s = name.stringData();
    // `s`, and `text` further down, point into the string that `name` holds. A name that is not a
    // string is therefore converted and stored back, and `name` must live until the call is done.
    if (!s) name = Value::string(toString(name)), s = name.stringData();
    Args args;
    Spare<Value> spareArgs(spares_, args);
    popArgs(c, args);
    const std::string& text = s->text();
    Value f = getVariable(c, text, keyOf(s));
    // bindCall() defines "super" as a variable, so super(...) arrives as a plain function call by
    // name. An undefined method name tells callSuper() that the constructor is meant.
    if (f.isObject() && f.asObject()->kind == Kind::kSuper) {  // super(...)
        c.push(callSuper(f.asObject(), Value(), args));
        return;
    }
    // Built-in clip methods called as functions act on the current target; a function
    // named by a path runs on the object the path leads to, and one found on the object
    // of a with block on that object.
    Value self;
    // Three rules may set `self`, and a later one overrides an earlier: the current target for
    // native functions, then the owner named by a path, then a `with` object.
    if (f.isObject() && f.asObject()->native && c.target && c.target->script) self = Value::object(c.target->script);
    size_t member = text.find_last_of(".:");
    if (member != std::string::npos && member > 0 && f.isObject()) {
        // For "a.b.f" the owner is the value of "a.b". If it is not an object, `self` stays as it
        // was.
        Value owner = getVariable(c, text.substr(0, member));
        if (owner.isObject()) self = owner;
    }
    // The last withDepth entries of the chain are the `with` objects. With four entries and a
    // depth of 1 only index 3 is tried; with a depth of 0 the loop does not run. The innermost
    // object that has the name wins.
    for (size_t i = c.scope.size(); i-- > c.scope.size() - size_t(c.withDepth);) {
        if (hasProperty(c.scope[i], text)) {
            self = Value::object(c.scope[i]);
            break;
        }
    }
    c.push(invoke(f, self, args, nullptr, true));
}

void Vm::newObjectOp(Context& c) {
    std::string name = toString(c.pop());
    Args args;
    Spare<Value> spareArgs(spares_, args);
    popArgs(c, args);
    // The name goes through getVariable(), so the constructor may also be given as a path such as
    // "a.b.C".
    c.push(construct(getVariable(c, name), args, true));
}

void Vm::callMethodOp(Context& c, bool isNew) {
    Value nameValue = c.pop();
    Value object = c.pop();
    Args args;
    Spare<Value> spareArgs(spares_, args);
    popArgs(c, args);
    // An undefined or empty name means that the object itself is the function to call or to
    // construct.
    bool noName = nameValue.isUndefined() || (nameValue.isString() && nameValue.str().empty());
    if (isNew) {
        Value ctor = noName ? object : get(object, toString(nameValue));
        c.push(construct(ctor, args, true));
        return;
    }
    // Must come before the noName case: a super object with no name is a constructor call, and
    // invoking it like an ordinary function would lose its `this`.
    if (object.isObject() && object.asObject()->kind == Kind::kSuper) {
        c.push(callSuper(object.asObject(), noName ? Value() : nameValue, args));
        return;
    }
    if (noName) {
        c.push(invoke(object, Value(), args, nullptr, true, false));
        return;
    }
    if (!nameValue.isString()) nameValue = Value::string(toString(nameValue));
    // `n` and `key` refer to the string inside nameValue, which is why it was converted in place
    // above and must not be changed from here on.
    const std::string& n = nameValue.str();
    const StringData* key = keyOf(nameValue.stringData());
    Value f;
    Object* home = nullptr;
    if (!findMethod(object, key, f, home)) {
        // The value alone does not tell where it was found, so a second walk looks for the first
        // object in the chain with an own property of that name. It becomes `home`, from which the
        // method's super starts; if the chain ends without one, it is null.
        f = getNamed(object, nameValue);
        if (object.isObject()) {
            Object* at = object.asObject();
            int hops = 0;
            while (at && !hasOwnKeyed(at, n, key) && hops++ < kMaxProtoChain) at = at->proto;
            home = at;
        }
    }
    c.push(invoke(f, object, args, home, true));
}

// super() and super.name(): the method is looked up above the running method's prototype
// and runs with the same `this`.
Value Vm::callSuper(Object* s, const Value& name, Args& args) {
    Value self = Value::object(s->superThis);
    if (name.isUndefined()) {
        // The parent constructor runs with its own prototype as home, so a super() inside it goes
        // one level further up instead of back to itself.
        Value ctorProto = s->superCtor ? get(Value::object(s->superCtor), "prototype") : Value();
        return invoke(Value::object(s->superCtor), self, args, ctorProto.isObject() ? ctorProto.asObject() : nullptr,
                      true);
    }
    // Find the prototype that holds the method, for a further super inside it.
    std::string n = toString(name);
    // s->proto is already one above the running method's home. With C under B under A, super.m()
    // in C starts at B's prototype. If that has m it becomes the home, and super.m() inside it
    // starts at A's. Passing the old home on would make B's method call itself.
    Object* at = s->proto;
    int hops = 0;
    while (at && !hasOwn(at, n) && hops++ < kMaxProtoChain) at = at->proto;
    // Looked up from the parent prototype but with `self` as the receiver, so a getter there sees
    // the instance and not the prototype.
    Value f = s->proto ? getOf(s->proto, n, self) : Value();
    return invoke(f, self, args, at, true);
}

namespace {

// GetProperty/SetProperty index; one that is not a number in range names no property.
int propertyIndex(double d) { return d > -1 && d < 2147483648.0 ? static_cast<int>(d) : -1; }

// What comparisons make of an object: its valueOf's result, whatever that is; without a
// callable valueOf, its primitive value.
Value valueOfOrPrimitive(Vm& vm, const Value& v) {
    if (!v.isObject()) return v;
    // The result of valueOf may itself be an object. The callers have to test for that, and each
    // deals with it in its own way.
    Value f = vm.get(v, "valueOf");
    if (!f.isObject() || !f.asObject()->isFunction()) return vm.toPrimitive(v);
    Args none;
    return vm.call(f, v, none);
}

// Number equality of StrictEquals and Equals2: NaN equals NaN there, but not a string that
// converts to NaN.
bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// Does exactly one action. pc is moved past it first, so the default is to go on with the next
// one; branches, function bodies, `with` and `try` set pc themselves.
void Vm::step(Context& c, uint32_t& pc, uint32_t end) {
    const Program& p = *c.program;
    const Op& op = p.ops[pc++];
    auto num = [&](const Value& v) { return toNumber(v); };
    // The argument count, then the arguments, of a call or a construction.
    // The clip a GetProperty/SetProperty acts on: a clip, a path, or the current target for "".
    auto popPropertyTarget = [&] {
        Value target = c.pop();
        auto t = clipOf(target);
        if (!t) {
            std::string path = toString(target);
            // An empty path is the current target. A path that leads nowhere gives null, which
            // makes GetProperty push undefined and SetProperty do nothing.
            t = path.empty() ? c.target : resolvePath(c.target, path);
        }
        return t;
    };
    auto branch = [&](uint32_t target) {
        // A branch outside the running block ends the block; one back is a safe point.
        if (target < pc) safePoint();
        pc = target == kNoTarget || target > end ? end : target;
    };
    // Timeline actions are dropped without a target, as happens when the clip of a function is
    // gone.
    auto timelineOp = [&](auto&& f) {
        if (c.target) f(c.target);
    };
    switch (op.code) {
    case kNextFrame:
        timelineOp([&](auto& t) { stage_.scriptGoto(t, t->frame + 1, false); });
        break;
    case kPrevFrame:
        timelineOp([&](auto& t) {
            // Frames count from 1. On the first one there is nothing to go back to, and the clip
            // just stops.
            if (t->frame > 1) stage_.scriptGoto(t, t->frame - 1, false);
            else t->playing = false;
        });
        break;
    case kPlay:
        timelineOp([&](auto& t) { t->playing = true; });
        break;
    case kStop:
        timelineOp([&](auto& t) { t->playing = false; });
        break;
    case kStopSounds:
        stage_.sounds().stopAll();
        break;
    case kStartDrag:
        // Nothing is dragged in a screensaver: the operands are dropped.
        c.pop();
        c.pop();
        // This operand says whether four more follow. They must come off too, or later actions
        // would take them for their own operands.
        if (toBoolean(c.pop())) {
            for (int i = 0; i < 4; ++i) c.pop();
        }
        break;
    case kAdd: {
        // The right operand is on top. The declarators of one declaration are evaluated in order,
        // so this reliably pops the right one first and the left one second; the other two-operand
        // actions rely on the same.
        Value bv = c.pop(), av = c.pop();
        // Conversion can run script code, so its order can be observed. Separate declarators fix
        // it as left before right, which num(av) + num(bv) in one expression would not.
        double a = num(av), b = num(bv);
        c.push(Value::number(a + b));
        break;
    }
    case kSubtract: {
        Value bv = c.pop(), av = c.pop();
        double a = num(av), b = num(bv);
        c.push(Value::number(a - b));
        break;
    }
    case kMultiply: {
        Value bv = c.pop(), av = c.pop();
        double a = num(av), b = num(bv);
        c.push(Value::number(a * b));
        break;
    }
    case kDivide: {
        Value bv = c.pop(), av = c.pop();
        double a = num(av), b = num(bv);
        // Version 4 gets an error string for a division by zero; later versions get Infinity or
        // NaN from the floating-point division.
        if (b == 0 && version_ <= 4) c.push(Value::string("#ERROR#"));
        else c.push(Value::number(a / b));
        break;
    }
    case kEquals: {
        Value bv = c.pop(), av = c.pop();
        double b = num(bv), a = num(av);  // the right operand converts first
        // NaN is unequal to itself here, unlike in Equals2 and StrictEquals.
        c.push(Value::boolean(a == b));
        break;
    }
    case kLess: {
        Value bv = c.pop(), av = c.pop();
        double a = num(av), b = num(bv);
        c.push(Value::boolean(a < b));
        break;
    }
    case kAnd:
    case kOr: {
        Value bv = c.pop(), av = c.pop();
        bool a, b;
        // Both operands have been taken off the stack already, so nothing is short-circuited. In
        // version 4 truth goes by the number: a string that converts to 0 or NaN is false.
        if (version_ <= 4) {
            double x = num(av), y = num(bv);
            a = x != 0 && !std::isnan(x);
            b = y != 0 && !std::isnan(y);
        } else {
            a = toBoolean(av);
            b = toBoolean(bv);
        }
        c.push(Value::boolean(op.code == kAnd ? a && b : a || b));
        break;
    }
    case kNot: {
        Value v = c.pop();
        if (version_ <= 4) {
            double d = num(v);
            c.push(Value::boolean(d == 0 || std::isnan(d)));
        } else {
            c.push(Value::boolean(!toBoolean(v)));
        }
        break;
    }
    case kStringEquals: {
        Value bv = c.pop(), av = c.pop();
        std::string a = toString(av), b = toString(bv);
        c.push(Value::boolean(a == b));
        break;
    }
    case kStringLess: {
        Value bv = c.pop(), av = c.pop();
        std::string a = toString(av), b = toString(bv);
        // Strings compare by bytes, so capitals come before small letters: "B" is less than "a".
        c.push(Value::boolean(a < b));
        break;
    }
    case kStringGreater: {
        Value bv = c.pop(), av = c.pop();
        std::string a = toString(av), b = toString(bv);
        c.push(Value::boolean(a > b));
        break;
    }
    case kStringLength:
    case kMBStringLength: {
        std::string s = toString(c.pop());
        // Before version 6 the plain length counts bytes, the multibyte one characters: "é" is 2
        // or 1.
        c.push(
            Value::number(static_cast<double>(op.code == kMBStringLength || version_ >= 6 ? utf8Length(s) : s.size())));
        break;
    }
    case kStringExtract:
    case kMBStringExtract: {
        double count = num(c.pop()), index = num(c.pop());
        std::u32string s = decodeUtf8(toString(c.pop()));
        // NaN has no integer value, so it has to be sorted out before the casts below.
        if (std::isnan(index) || std::isnan(count)) {
            c.push(Value::string(""));
            break;
        }
        // The index counts from 1. From "hello" with index 2 and count 3, start is 1 and "ell"
        // comes out. With index 9, start is cut to 5 and the result is empty. A negative count
        // takes the rest of the string.
        int64_t start = static_cast<int64_t>(index) - 1;
        if (start < 0) start = 0;
        if (start > static_cast<int64_t>(s.size())) start = static_cast<int64_t>(s.size());
        int64_t n = count < 0 ? static_cast<int64_t>(s.size()) - start
                              : std::min<int64_t>(static_cast<int64_t>(count), static_cast<int64_t>(s.size()) - start);
        c.push(Value::string(encodeUtf8(s.substr(start, n))));
        break;
    }
    case kToInteger: {
        double d = num(c.pop());
        // Version 4 cuts off the fraction and keeps the size; later versions wrap to 32 bits, so
        // 4294967297 becomes 1.
        c.push(Value::number(version_ <= 4 ? std::trunc(std::isnan(d) ? 0 : d) : toInt32(d)));
        break;
    }
    case kGetVariable: {
        Value name = c.pop();
        const StringData* s = name.stringData();
        c.push(s ? getVariable(c, s->text(), keyOf(s)) : getVariable(c, toString(name)));
        break;
    }
    case kSetVariable: {
        Value v = c.pop();
        setVariable(c, toString(c.pop()), v);
        break;
    }
    case kSetTarget:
    case kSetTarget2: {
        Value target = op.code == kSetTarget ? Value::string(p.strings[op.a]) : c.pop();
        std::shared_ptr<Timeline> t;
        if (auto clip = clipOf(target)) {
            // From SWF 6 on a clip names its target by its path: the first clip of that name.
            t = clip;
            // The root has no parent and is left as it is. For other clips the leading "_level0"
            // is cut off dotPath()'s result, because the search starts at the root anyway.
            if (version_ >= 6 && clip->parent.lock())
                if (auto byPath = resolvePath(stage_.rootTimeline(), dotPath(clip).substr(sizeof("_level0") - 1)))
                    t = byPath;
        } else {
            std::string path = toString(target);
            // Resolved from c.original and not from the current target, so one SetTarget after
            // another does not nest, and an empty path leads back to where the code started.
            t = path.empty() ? c.original : resolvePath(c.original, path);
            if (!t && !path.empty() && version_ >= 5 && path.find('.') != std::string::npos)
                t = clipOf(getPathValue(c, path));
        }
        // A target that does not resolve is the root.
        if (!t) t = stage_.rootTimeline();
        c.target = t;
        // The outermost scope object follows the target, so undeclared variables are read from and
        // written to the new clip. The rest of the chain, activation included, stays.
        if (!c.scope.empty() && t->script) c.scope[0] = t->script;
        break;
    }
    case kStringAdd: {
        Value bv = c.pop(), av = c.pop();
        std::string a = toString(av), b = toString(bv);
        // Both calls come before the joined string is made, so a loop that keeps doubling a string
        // is checked before the memory is taken.
        checkLength(a.size() + b.size());
        noteGrowth(a.size() + b.size());
        c.push(Value::string(a + b));
        break;
    }
    case kGetProperty: {
        // A fraction is cut off: 7.9 names property 7. NaN and numbers out of range become -1.
        int index = propertyIndex(num(c.pop()));
        auto t = popPropertyTarget();
        c.push(t ? clipPropertyByIndex(*this, t, index) : Value());
        break;
    }
    case kSetProperty: {
        Value v = c.pop();
        int index = propertyIndex(num(c.pop()));
        auto t = popPropertyTarget();
        if (t) setClipPropertyByIndex(*this, t, index, v);
        break;
    }
    case kCloneSprite: {
        double depth = num(c.pop());
        std::string name = toString(c.pop());
        Value source = c.pop();
        auto t = clipOf(source);
        if (!t) t = resolvePath(c.target, toString(source));
        // The operand is 16384 higher than the depth passed on: 16385 becomes 1.
        if (t) duplicateClip(*this, t, name, depth - 16384);
        break;
    }
    case kRemoveSprite: {
        Value target = c.pop();
        auto t = clipOf(target);
        if (!t) t = resolvePath(c.target, toString(target));
        if (t) removeScriptClip(*this, t);
        break;
    }
    case kTrace: {
        Value v = c.pop();
        // Undefined is spelled out here instead of being left to toString().
        trace(v.isUndefined() ? "undefined" : toString(v));
        break;
    }
    case kThrow:
        // A C++ exception carries the value, so it leaves nested blocks and script calls through
        // their destructors until an enclosing Try action takes it.
        throw ScriptThrow{c.pop()};
    case kCastOp: {
        // The object is on top and the constructor under it, the reverse of InstanceOf. A failed
        // cast gives null.
        Value object = c.pop(), ctor = c.pop();
        c.push(ctor.isObject() && instanceOf(object, ctor.asObject()) ? object : Value::null());
        break;
    }
    case kImplementsOp: {
        Value ctor = c.pop();
        double count = num(c.pop());
        std::vector<Object*> interfaces;
        for (double i = 0; i < count && i < kMaxScriptStack; ++i) {
            Value v = c.pop();
            if (v.isObject()) interfaces.push_back(v.asObject());
        }
        if (ctor.isObject()) {
            Value proto = get(ctor, "prototype");
            // The list replaces an earlier one and is kept on the prototype, not on the
            // constructor.
            if (proto.isObject()) proto.asObject()->interfaces = interfaces;
        }
        break;
    }
    case kRandomNumber: {
        double n = num(c.pop());
        // Beyond 2^62 (or NaN) there is no int64 to hold it, and no useful range either.
        int64_t max = n > 0 && n < 4.6e18 ? static_cast<int64_t>(n) : 0;
        // The result lies between 0 and max - 1. A max of 0, which an operand of 0.5 also gives,
        // must not reach the modulo.
        c.push(Value::number(max > 0 ? static_cast<double>(std::rand() % max) : 0));
        break;
    }
    case kCharToAscii:
    case kMBCharToAscii: {
        std::u32string s = decodeUtf8(toString(c.pop()));
        c.push(Value::number(s.empty() ? 0 : static_cast<double>(s[0])));
        break;
    }
    case kAsciiToChar:
    case kMBAsciiToChar: {
        double d = num(c.pop());
        std::string s;
        // Only the low 16 bits count: 65 and 65601 both give "A".
        appendUtf8(s, static_cast<char32_t>(toUint32(d) & 0xFFFF));
        c.push(Value::string(s));
        break;
    }
    case kGetTime:
        c.push(Value::number(std::floor(clockMs_)));
        break;
    case kDelete: {
        std::string name = toString(c.pop());
        Value object = c.pop();
        c.push(Value::boolean(object.isObject() && deleteProperty(object.asObject(), name)));
        break;
    }
    case kDelete2: {
        std::string name = toString(c.pop());
        bool done = false;
        // For "a.b.c" the owner is "a.b" and "c" is deleted from it. Before version 5 only a colon
        // separates.
        size_t split = name.find_last_of(version_ >= 5 ? ".:" : ":");
        if (split != std::string::npos) {
            Value owner = getPathValue(c, name.substr(0, split));
            c.push(Value::boolean(owner.isObject() && deleteProperty(owner.asObject(), name.substr(split + 1))));
            break;
        }
        // The search ends at the innermost object that has the name itself, even if the deletion
        // is refused there. The global object is tried when nothing has been deleted so far.
        for (size_t i = c.scope.size(); i-- > 0 && !done;)
            if (hasOwn(c.scope[i], name)) {
                done = deleteProperty(c.scope[i], name);
                break;
            }
        if (!done && hasOwn(global, name)) done = deleteProperty(global, name);
        c.push(Value::boolean(done));
        break;
    }
    case kDefineLocal: {
        Value v = c.pop();
        std::string name = toString(c.pop());
        Object* locals = localsOf(c);
        // Where the locals are the outermost scope object, as in frame code run by Call, a
        // declaration is an ordinary assignment. In a function it is defined on the activation
        // directly, so a variable of the same name further out is not overwritten.
        if (locals == c.scope.front()) setVariable(c, name, v);
        else define(locals, name, v, 0);
        break;
    }
    case kDefineLocal2: {
        std::string name = toString(c.pop());
        Object* locals = localsOf(c);
        // A declaration without a value leaves an existing variable as it is.
        if (!hasProperty(locals, name)) define(locals, name, Value(), 0);
        break;
    }
    case kCallFunction:
    case kNewObject:
    case kCallMethod:
    case kNewMethod:
        callOp(c, op);
        break;
    case kReturn:
        c.result = c.pop();
        // The loop in execute() tests this flag, and so do the loops of the enclosing `with` and
        // `try` blocks, since they share the context.
        c.returned = true;
        break;
    case kModulo: {
        Value bv = c.pop(), av = c.pop();
        double a = num(av), b = num(bv);
        c.push(Value::number(std::fmod(a, b)));
        break;
    }
    case kInitArray: {
        double count = num(c.pop());
        Args elements;
        // The first value popped is element 0.
        for (double i = 0; i < count && i < kMaxScriptStack; ++i) elements.push_back(c.pop());
        c.push(Value::object(newArray(std::move(elements))));
        break;
    }
    case kInitObject: {
        double count = num(c.pop());
        Object* o = newObject();
        // Properties are made as they come off the stack: the last one written first.
        for (double i = 0; i < count && i < kMaxScriptStack; ++i) {
            // Each value lies on top of its name. Since the last pair comes off first, a name
            // given twice ends with the value written first: a:1, a:2 sets 2 and then 1.
            Value v = c.pop();
            setOf(o, toString(c.pop()), v);
        }
        c.push(Value::object(o));
        break;
    }
    case kTypeOf:
        c.push(Value::string(typeOf(c.pop())));
        break;
    case kTargetPath: {
        auto t = clipOf(c.pop());
        c.push(t ? Value::string(dotPath(t)) : Value());
        break;
    }
    case kEnumerate:
    case kEnumerate2: {
        Value v = c.pop();
        if (op.code == kEnumerate) v = getVariable(c, toString(v));
        // Pushed before the names so that it comes off last: script loops take names until they
        // meet it. If the value is not an object, it is all they get.
        c.push(Value());  // the end marker
        if (!v.isObject()) break;
        std::vector<std::string> names = enumerate(v.asObject());
        if (c.stack.size() + names.size() > kMaxScriptStack) throw ScriptAbort{"operand stack overflow"};
        // Pushed from the back, so the script pops the names in the order enumerate() gave.
        for (auto it = names.rbegin(); it != names.rend(); ++it) c.push(Value::string(*it));
        break;
    }
    case kAdd2: {
        Value bv = c.pop(), av = c.pop();
        // An operand whose valueOf gives an object is its toString beside a string, NaN
        // beside anything else.
        Value a = valueOfOrPrimitive(*this, av);
        Value b = valueOfOrPrimitive(*this, bv);
        // One string is enough for joining: "1" and 2 give "12", while 1 and true are added to 2.
        if (a.isString() || b.isString()) {
            std::string s = toString(a);
            std::string t = toString(b);
            checkLength(s.size() + t.size());
            noteGrowth(s.size() + t.size());
            c.push(Value::string(s + t));
        } else {
            c.push(Value::number((a.isObject() ? NAN : num(a)) + (b.isObject() ? NAN : num(b))));
        }
        break;
    }
    case kLess2:
    case kGreater: {
        Value bv = c.pop(), av = c.pop();
        // An object whose valueOf gives an object (other than a clip, which is NaN then)
        // compares as false, before the other operand is converted.
        auto operand = [&](const Value& v) {
            Value r = valueOfOrPrimitive(*this, v);
            return r.isObject() && r.asObject()->kind == Kind::kClip ? Value::number(NAN) : r;
        };
        Value a = operand(av);
        if (a.isObject()) {
            c.push(Value::boolean(false));
            break;
        }
        Value b = operand(bv);
        if (b.isObject()) {
            c.push(Value::boolean(false));
            break;
        }
        // Swapped after the conversions, so that they still run left before right. 5 > 3 is then
        // tested as 3 < 5.
        if (op.code == kGreater) std::swap(a, b);
        if (a.isString() && b.isString()) {
            // Two strings compare as text and not as numbers, so "10" is less than "9".
            c.push(Value::boolean(a.str() < b.str()));
            break;
        }
        double x = num(a), y = num(b);
        if (std::isnan(x) || std::isnan(y)) c.push(Value());
        else c.push(Value::boolean(x < y));
        break;
    }
    case kEquals2: {
        Value b = c.pop(), a = c.pop();
        // Noted before the rounds below change the types. It decides about NaN at the end: a
        // string that converts to NaN does not equal NaN, though NaN equals NaN otherwise.
        const bool fromString = a.isString() || b.isString();
        // ECMA-262 11.9.3, with objects converted for comparisons against primitives.
        for (int round = 0; round < 4; ++round) {
            // Each round converts one operand by one step. True against "1" becomes 1 against "1",
            // then 1 against 1, and stops here. The longest way, an object against a boolean whose
            // valueOf gives a string, takes three conversions, so the fourth round finds equal
            // types.
            if (a.type() == b.type()) break;
            if (a.isNullish() && b.isNullish()) break;
            if (a.type() == Type::kBool) a = Value::number(a.asBool() ? 1 : 0);
            else if (b.type() == Type::kBool) b = Value::number(b.asBool() ? 1 : 0);
            else if (a.isNumber() && b.isString()) b = Value::number(num(b));
            else if (a.isString() && b.isNumber()) a = Value::number(num(a));
            // An object against a primitive is its valueOf (no toString after it: what is
            // still an object equals no primitive); one without valueOf and toString
            // (_global) is undefined.
            else if (a.isObject() && !b.isObject()) {
                if ((a = valueOfOrPrimitive(*this, a)).isObject()) break;
            } else if (b.isObject() && !a.isObject()) {
                if ((b = valueOfOrPrimitive(*this, b)).isObject()) break;
            } else {
                break;
            }
        }
        bool eq;
        if (a.isNullish() && b.isNullish()) eq = true;
        else if (a.type() != b.type()) eq = false;
        else if (a.isNumber()) eq = fromString ? a.asNumber() == b.asNumber() : sameNumber(a.asNumber(), b.asNumber());
        else if (a.isString()) eq = a.str() == b.str();
        else if (a.type() == Type::kBool) eq = a.asBool() == b.asBool();
        else eq = a.asObject() == b.asObject();
        c.push(Value::boolean(eq));
        break;
    }
    case kStrictEquals: {
        Value b = c.pop(), a = c.pop();
        // Nothing is converted, so "1" and 1 differ. Objects are equal only when they are the same
        // object.
        bool eq = a.type() == b.type() &&
                  (a.isNullish() || (a.isNumber() && sameNumber(a.asNumber(), b.asNumber())) ||
                   (a.isString() && a.str() == b.str()) || (a.type() == Type::kBool && a.asBool() == b.asBool()) ||
                   (a.isObject() && a.asObject() == b.asObject()));
        c.push(Value::boolean(eq));
        break;
    }
    case kToNumber:
        c.push(Value::number(num(c.pop())));
        break;
    case kToString:
        c.push(Value::string(toString(c.pop())));
        break;
    case kPushDuplicate: {
        // With an empty stack a single undefined is pushed.
        Value v = c.stack.empty() ? Value() : c.stack.back();
        c.push(v);
        break;
    }
    case kStackSwap: {
        Value b = c.pop(), a = c.pop();
        c.push(b);
        c.push(a);
        break;
    }
    case kGetMember: {
        Value name = c.pop();
        Value object = c.pop();
        c.push(getNamed(object, name));
        break;
    }
    case kSetMember: {
        Value v = c.pop();
        Value name = c.pop();
        Value object = c.pop();
        setNamed(object, name, v);
        break;
    }
    case kIncrement:
        c.push(Value::number(num(c.pop()) + 1));
        break;
    case kDecrement:
        c.push(Value::number(num(c.pop()) - 1));
        break;
    case kInstanceOf: {
        Value ctor = c.pop(), object = c.pop();
        c.push(Value::boolean(ctor.isObject() && instanceOf(object, ctor.asObject())));
        break;
    }
    case kBitAnd:
    case kBitOr:
    case kBitXor:
    case kBitLShift:
    case kBitRShift:
    case kBitURShift: {
        Value bv = c.pop(), av = c.pop();
        double ad = num(av), bd = num(bv);
        int32_t a = toInt32(ad), b = toInt32(bd);
        double r = 0;
        switch (op.code) {
        case kBitAnd:
            r = a & b;
            break;
        case kBitOr:
            r = a | b;
            break;
        case kBitXor:
            r = a ^ b;
            break;
        case kBitLShift:
            // Shifted as unsigned, since shifting a negative signed value left is not defined in
            // every C++ standard. The count is taken modulo 32, so 33 shifts by 1, and 1 << 31
            // comes out as -2147483648.
            r = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
            break;
        case kBitRShift:
            r = a >> (b & 31);
            break;
        default:
            // Players before SWF 9 hand the unsigned result back as a signed integer.
            if (version_ >= 9) r = toUint32(ad) >> (b & 31);
            else r = toInt32(toUint32(ad) >> (b & 31));
            break;
        }
        c.push(Value::number(r));
        break;
    }
    case kExtends: {
        Value super = c.pop(), sub = c.pop();
        if (!super.isObject() || !sub.isObject()) break;
        Value superProto = get(super, "prototype");
        Object* proto = newObject(superProto.isObject() ? superProto.asObject() : nullptr);
        proto->proto = superProto.isObject() ? superProto.asObject() : nullptr;
        // superObject() in bindCall() reads this to find the constructor for super(). The action
        // gives the subclass a new prototype object, so methods have to be added after it; earlier
        // ones stay on the old prototype.
        define(proto, "__constructor__", super);
        set(sub, "prototype", Value::object(proto));
        break;
    }
    case kGotoFrame:
        timelineOp([&](auto& t) { stage_.scriptGoto(t, op.a + 1, false); });
        break;
    case kGotoLabel:
        timelineOp([&](auto& t) {
            // Labels and the operand of GotoFrame count frames from 0, scriptGoto() from 1. An
            // unknown label is ignored.
            int64_t f = t->def.findLabel(p.strings[op.a]);
            if (f >= 0) stage_.scriptGoto(t, static_cast<uint32_t>(f) + 1, false);
        });
        break;
    case kGotoFrame2: {
        Value frame = c.pop();
        bool play = op.a & 1;
        std::string s = frame.isString() ? frame.str() : "";
        size_t colon = s.rfind(':');
        auto t = c.target;
        // "clip:5" goes to frame "5" of clip. A frame given as a number leaves `s` empty and so
        // cannot name another clip.
        if (colon != std::string::npos) {
            t = resolvePath(c.target, s.substr(0, colon));
            frame = Value::string(s.substr(colon + 1));
        }
        if (t) gotoFrameValue(*this, t, frame, play, op.b);
        break;
    }
    case kGetUrl: {
        const std::string& url = p.strings[op.a];
        // Ten is the length of "fscommand:", and the prefix is matched without regard to case.
        // Other URLs are ignored.
        if (foldCase(url.substr(0, 10)) == "fscommand:") fscommand(url.substr(10), p.strings[op.b]);
        break;
    }
    case kGetUrl2: {
        std::string target = toString(c.pop());
        std::string url = toString(c.pop());
        if (foldCase(url.substr(0, 10)) == "fscommand:") fscommand(url.substr(10), target);
        break;
    }
    case kConstantPool:
        // A new pool is made and the old one is not changed, since functions defined under it
        // still hold it. lastPool_ keeps the newest for the frame code that Call starts.
        c.pool = lastPool_ = std::make_shared<const std::vector<Value>>(p.stringValues.begin() + op.a,
                                                                        p.stringValues.begin() + op.a + op.b);
        break;
    case kWaitForFrame:
    case kWaitForFrame2:
        // An embedded movie has every frame loaded: nothing is skipped.
        if (op.code == kWaitForFrame2) c.pop();
        break;
    case kDefineFunction:
    case kDefineFunction2: {
        const FunctionDef& def = p.functions[op.a];
        Object* proto = newObject();
        Object* f = newFunction(nullptr, proto);
        auto sf = std::make_unique<ScriptFunction>();
        sf->program = c.program;
        sf->def = op.a;
        // pc already stands on the first action of the body, which ends before op.b. The body is
        // not run now: pc is set past it below.
        sf->begin = pc;
        sf->end = std::min(op.b, end);
        localsOf(c);  // a closure shares the activation its definer has, from now on
        // Copied after localsOf(), because an activation created later would be inserted into
        // c.scope alone and the function would not see its definer's variables.
        sf->scope = c.scope;
        // callScript() has to lock this to use it, so the function does not keep its clip alive.
        sf->base = c.original;
        sf->pool = c.pool;
        f->script = std::move(sf);
        pc = std::min(op.b, end);
        const std::string& name = p.strings[def.name];
        // A function without a name is a value and goes on the stack; a named one is stored as a
        // variable and leaves the stack alone.
        if (name.empty()) c.push(Value::object(f));
        else if (c.locals == c.scope.front()) setOf(c.locals, name, Value::object(f));
        else define(c.locals, name, Value::object(f), 0);
        break;
    }
    case kWith: {
        Value v = c.pop();
        uint32_t bodyEnd = std::min(op.b, end);
        int limit = version_ >= 6 ? 16 : 8;
        if (v.isObject() || v.isString() || v.isNumber() || v.type() == Type::kBool) {
            // Past the nesting limit the body is skipped, not run without the object. Undefined
            // and null skip it too, through the test above.
            if (c.withDepth >= limit) {
                pc = bodyEnd;
                break;
            }
            Object* o = toObject(v);
            c.scope.push_back(o);
            ++c.withDepth;
            // The scope must shrink even when the body throws, or a catch block around it would
            // run with this object still in its chain.
            struct Pop {
                Context& c;
                ~Pop() {
                    c.scope.pop_back();
                    --c.withDepth;
                }
            } popper{c};
            execute(c, pc, bodyEnd);
        }
        pc = bodyEnd;
        break;
    }
    case kTry: {
        const TryDef& t = p.tries[op.a];
        // The three parts follow each other: try from pc to tryEnd, catch from there to catchEnd,
        // finally from there to finallyEnd. A missing part is simply empty when the bounds
        // coincide.
        uint32_t tryEnd = std::min(t.tryEnd, end), catchEnd = std::min(t.catchEnd, end),
                 finallyEnd = std::min(t.finallyEnd, end);
        bool pending = false;
        ScriptThrow thrown;
        size_t stackSize = c.stack.size();
        try {
            execute(c, pc, tryEnd);
        } catch (const ScriptThrow& e) {
            // Operands of an expression that was cut short are thrown away. If the body popped
            // more than it pushed, the stack stays at the lower size; it is not filled up again.
            c.stack.resize(std::min(stackSize, c.stack.size()));
            if (t.hasCatch) {
                if (t.catchInRegister) {
                    if (c.registers && t.catchRegister < c.registers->size()) (*c.registers)[t.catchRegister] = e.value;
                } else {
                    // An ordinary assignment, so an existing variable of that name in the scope
                    // chain is overwritten.
                    setVariable(c, p.strings[t.catchName], e.value);
                }
                try {
                    execute(c, tryEnd, catchEnd);
                } catch (const ScriptThrow& e2) {
                    if (!t.hasFinally) throw;
                    // An exception from the catch block takes the place of the first one, and is
                    // held until finally has run.
                    pending = true;
                    thrown = e2;
                }
            } else {
                pending = true;
                thrown = e;
            }
        }
        if (t.hasFinally) {
            Pin pin(*this, pending);  // the exception to throw on is held here
            bool returned = c.returned;
            Value result = c.result;
            // execute() does nothing while this is set, so a return in the try part would keep
            // finally from running. It is put back afterwards: try returning 1 with a finally that
            // just ends still returns 1.
            c.returned = false;
            execute(c, catchEnd, finallyEnd);
            if (!c.returned) {
                c.returned = returned;
                c.result = result;
            } else {
                // A return inside finally wins: the held exception is dropped and the earlier
                // return value is not restored.
                pending = false;
            }
        }
        if (pending) throw thrown;
        pc = finallyEnd;
        break;
    }
    case kIf: {
        Value v = c.pop();
        bool cond;
        // quickRun() has dealt with booleans from version 5 on, so other conditions come here, and
        // version 4's, whose truth goes by the number as in And and Or.
        if (version_ <= 4) {
            double d = num(v);
            cond = d != 0 && !std::isnan(d);
        } else {
            cond = toBoolean(v);
        }
        if (cond) branch(op.a);
        break;
    }
    case kCall: {
        Value frame = c.pop();
        std::string s = toString(frame);
        size_t colon = s.rfind(':');
        auto t = c.target;
        if (colon != std::string::npos) {
            t = resolvePath(c.target, s.substr(0, colon));
            s = s.substr(colon + 1);
        }
        if (!t) break;
        // The label is tried first, so a frame labelled "5" is preferred to the fifth frame.
        int64_t f = t->def.findLabel(s);
        if (f < 0) {
            double d = parseNumber(s, version_);
            // Script counts from 1 and actionsOf() from 0: "5" gives 4. The upper bound is 2^32,
            // so that the result still fits in 32 bits.
            if (d >= 1 && d <= 4294967296.0) f = static_cast<int64_t>(d) - 1;
        }
        const ActionList* list = f >= 0 ? t->def.actionsOf(static_cast<uint32_t>(f)) : nullptr;
        if (!list || !t->script) break;
        for (const auto& prog : *list) {
            // Each action list runs in its own context on the clip, with a fresh stack and result.
            // A return in one therefore ends neither the next list nor the caller. The caller's
            // registers are shared.
            Context frameContext;
            frameContext.program = prog;
            frameContext.pool = lastPool_;
            frameContext.original = frameContext.target = t;
            frameContext.scope.push_back(t->script);
            frameContext.self = Value::object(t->script);
            frameContext.registers = c.registers;
            // With the clip as its own locals, localsOf() makes no activation, and variables and
            // functions declared by the frame code become the clip's.
            frameContext.locals = t->script;
            execute(frameContext, 0, static_cast<uint32_t>(prog->ops.size()));
        }
        break;
    }
    default:
        break;  // unknown actions are skipped
    }
}

}  // namespace swf::avm1
