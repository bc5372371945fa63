// The state of one running code block (a frame's actions, a function call), shared by the
// interpreter's files.
#pragma once

#include "swfplayer/avm1/vm.h"

namespace swf::avm1 {

struct Vm::Context {
    std::shared_ptr<const Program> program;
    std::shared_ptr<const std::vector<Value>> pool;  // the constant pool in force
    std::vector<Object*> scope;                      // [0] the timeline's clip, innermost last; _global follows
    Value self;  // `this`: a local of the block, which assigning to the name changes
    // A DefineFunction2 that preloads or suppresses `this` has no such local: the name finds
    // the timeline's clip from SWF 6 on, nothing before.
    bool thisHidden = false;
    std::shared_ptr<Timeline> original, target;
    std::vector<Value>* registers = nullptr;
    Object* locals = nullptr;  // where DefineLocal puts variables; made on demand in a call
    size_t localsAt = 0;       // its place in the scope chain
    Object* home = nullptr;    // the prototype the running method was found on (for super)
    Object* callee = nullptr;
    std::vector<Value> stack;
    bool returned = false;
    // Whether the block started while its base clip was on the stage: a block stops once a
    // script has removed its clip (see Vm::callOp).
    int8_t baseWasLive = -1;
    Value result;
    int withDepth = 0;

    Value pop() {
        if (stack.empty()) return Value();
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    }
    void push(Value v) { stack.push_back(std::move(v)); }
};

// A script call's context and its registers, kept by the VM between calls.
struct Vm::CallFrame {
    Context c;
    std::vector<Value> registers;
};

}  // namespace swf::avm1
