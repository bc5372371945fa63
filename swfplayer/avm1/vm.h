// The ActionScript 1/2 interpreter: one dispatch loop over decoded programs, the scope
// chain, calls and construction, conversions that can call back into script, the heap of
// objects (mark and sweep between frames) and the bounds that keep a hostile movie from
// hanging or exhausting the player. The display list is reached through the Stage, which
// owns the interpreter; scripts change display-list state, never pixels.
#pragma once

#include "swfplayer/avm1/object.h"

#include "swfplayer/base/limits.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace swf {
class Stage;
class Timeline;
struct Instance;
}  // namespace swf

namespace swf::avm1 {

// A script exception on its way to a Try block.
struct ScriptThrow {
    Value value;
};
// A bound was exceeded: the running script stops and scripts are switched off.
struct ScriptAbort {
    const char* why;
};

struct Interval {
    Value fn;  // function, or the object of an (object, "method") interval
    std::string method;
    Args args;
    double periodMs = 0, dueMs = 0;
    bool once = false;
};

class Vm {
public:
    Vm(Stage& stage, int version);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    int version() const { return version_; }
    Stage& stage() { return stage_; }
    bool enabled() const { return enabled_; }
    // Why scripts were switched off, empty while they run.
    const std::string& stopReason() const { return stopReason_; }

    // Bounds from the ScriptLimits tag (0 keeps the default).
    void setLimits(unsigned maxRecursion, unsigned timeoutSeconds);
    // The scripts run between these share one time budget (a frame's); scripts run outside
    // them get a budget each.
    void beginFrame();
    // The timeline scripts' shared operand stack lasts one frame.
    void endFrame() {
        frameBudget_ = false;
        timelineStack_.clear();
    }
    // Counts `work` steps of a long native operation (a sort, a listing, a goto that replays
    // frames) against the time budget; throws ScriptAbort when the budget is spent or a stop
    // was requested. Does nothing while no script runs.
    void charge(size_t work);
    void setTraceSink(std::function<void(const std::string&)> sink) { trace_ = std::move(sink); }
    void setFsCommandSink(std::function<void(const std::string&, const std::string&)> sink) {
        fscommand_ = std::move(sink);
    }
    // Milliseconds since the movie started, as getTimer() and intervals see them.
    void setClock(double ms) { clockMs_ = ms; }
    double clock() const { return clockMs_; }

    // Running scripts. Each entry point catches script exceptions and aborts.
    void runTimelineScript(const std::shared_ptr<const Program>& p, const std::shared_ptr<Timeline>& clip);
    // Calls clip[name]() if it is a function.
    void callClipMethod(const std::shared_ptr<Timeline>& clip, const char* name);
    void runIntervals();
    // The script object of a new clip, with the class registered for its symbol (if any).
    Object* bindClip(const std::shared_ptr<Timeline>& clip, const std::string& linkage);
    // Runs a registered class constructor on a new clip's object.
    void constructClip(const std::shared_ptr<Timeline>& clip, const std::string& linkage);
    // Frees unreachable objects between scripts. While scripts run, the collector runs by
    // itself at safe points (see safePoint()).
    void collect();
    // True when the heap has grown enough since the last collection to collect again.
    bool wantsCollect() const {
        return heap_.size() > 2 * liveAtLastCollect_ + 4096 || growthBytes_ > kScriptHeapGrowthToCollect;
    }
    // Counts memory a script is about to take (an array grown, a string built) against the
    // heap's budget; throws ScriptAbort when it would pass kMaxScriptHeapBytes.
    void noteGrowth(double bytes);
    // Live script objects, for tests and benchmarks.
    size_t heapObjects() const { return heap_.size(); }

    // Values and conversions.
    Object* newObject(Object* proto = nullptr);
    Object* newArray(Args elements = {});
    Object* newFunction(Native fn, Object* prototype = nullptr);
    double toNumber(const Value& v);
    std::string toString(const Value& v);
    bool toBoolean(const Value& v);
    Value toPrimitive(const Value& v, bool hintString = false);
    Object* toObject(const Value& v);
    std::string typeOf(const Value& v);
    std::string key(const std::string& name) const;
    // The key of a name without a copy where names keep their case (`scratch` holds a
    // folded one), and a name compared with a literal as keys compare.
    const std::string& keyOf(const std::string& name, std::string& scratch) const;
    bool isName(const std::string& name, const char* literal) const;
    bool caseless() const { return version_ <= 6; }

    // Properties.
    Value get(const Value& object, const std::string& name);
    Value getOf(Object* o, const std::string& name, const Value& self);
    void set(const Value& object, const std::string& name, const Value& v);
    void setOf(Object* o, const std::string& name, const Value& v);
    bool hasProperty(Object* o, const std::string& name);
    bool hasOwn(Object* o, const std::string& name);
    bool deleteProperty(Object* o, const std::string& name);
    // Plain own property without setters or clip rules, for building built-ins.
    void define(Object* o, const std::string& name, const Value& v, uint32_t flags = kDontEnum);
    void defineFn(Object* o, const std::string& name, Native fn, uint32_t flags = kDontEnum);
    // Names listed by for-in, own first, then the prototypes'.
    std::vector<std::string> enumerate(Object* o);
    bool visible(const Property& p) const;

    // Calls.
    Value call(const Value& fn, const Value& self, Args& args, Object* home = nullptr);
    Value callMethod(const Value& object, const std::string& name, Args& args);
    Value construct(const Value& ctor, Args& args);
    bool constructing() const { return constructing_; }
    bool instanceOf(const Value& v, Object* ctor);

    // Clips.
    Object* clipObject(const std::shared_ptr<Timeline>& t);
    // A reference to a clip that has left the stage stands for the clip now at its path
    // (none when nothing is there).
    std::shared_ptr<Timeline> clipOf(const Value& v);
    std::shared_ptr<Timeline> liveClip(Object* clip);
    // Resolves a target path (slash or dot form) from a clip.
    std::shared_ptr<Timeline> resolvePath(const std::shared_ptr<Timeline>& from, const std::string& path);
    std::string dotPath(const std::shared_ptr<Timeline>& t);
    std::string slashPath(const std::shared_ptr<Timeline>& t);

    void trace(const std::string& line) {
        if (trace_) trace_(line);
    }
    void fscommand(const std::string& cmd, const std::string& arg) {
        if (fscommand_) fscommand_(cmd, arg);
    }
    int addInterval(Interval i);
    void clearInterval(int id) { intervals_.erase(id); }
    void registerClass(const std::string& linkage, Object* ctor);
    // Objects the host will call back later (a Sound until its sound has played), kept from
    // the collector until released.
    void hold(Object* o);
    void release(Object* o) { held_.erase(std::remove(held_.begin(), held_.end(), o), held_.end()); }
    const std::vector<Object*>& held() const { return held_; }
    // Throws ScriptAbort when a string or array would outgrow its bound (a count as a
    // double, so that script numbers past the range of size_t are caught too).
    void checkLength(double n) const;

    // Built-in prototypes and the global object.
    Object* global = nullptr;
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* clipProto = nullptr;
    Object* errorProto = nullptr;
    Object* dateProto = nullptr;
    Object* colorProto = nullptr;
    Object* buttonProto = nullptr;  // buttons are clips (Kind::kClip) with this prototype

private:
    struct Context;
    struct CallFrame;
    friend struct Executor;

    Object* allocate(Kind kind, Object* proto);
    Value execute(Context& c, uint32_t begin, uint32_t end);
    // Calls and constructions made by the call actions and by the host's entry points. What
    // their callers hold is rooted in running frames (the callee, `this`, the values handed
    // over), so the collector may run inside them. Every other call (from a native, a
    // getter, a watcher, a conversion) comes from native code that holds script values in
    // its locals: until it returns the heap is pinned and nothing is collected.
    // baseThis: an undefined `this` becomes the function's own clip; a function value called
    // without a method name (CallMethod with an empty name) keeps it undefined.
    Value invoke(const Value& fn, const Value& self, Args& args, Object* home, bool fromScript, bool baseThis = true);
    Value construct(const Value& ctor, Args& args, bool fromScript);
    // A backward branch or the start of a block: a stop request ends the script here, and
    // the collector runs here when the heap has grown and nothing pins it.
    void safePoint();
    void collectGarbage();
    size_t heapBytes() const;
    // Lends `v` a spare buffer's capacity from `pool` for the time of a call and gives it
    // back: operand stacks, registers, argument lists and scope chains of calls.
    template <class T>
    struct Spare {
        Spare(std::vector<std::vector<T>>& pool, std::vector<T>& v) : pool(pool), v(v) {
            if (!pool.empty()) {
                v = std::move(pool.back());
                pool.pop_back();
            }
        }
        ~Spare() {
            v.clear();
            if (pool.size() < 64) pool.push_back(std::move(v));
        }
        std::vector<std::vector<T>>& pool;
        std::vector<T>& v;
    };
    struct Pin {
        Pin(Vm& vm, bool on) : vm(vm), on(on) { vm.pinned_ += on; }
        ~Pin() { vm.pinned_ -= on; }
        Vm& vm;
        bool on;
    };
    void step(Context& c, uint32_t& pc, uint32_t end);
    void quickRun(Context& c, uint32_t& pc, uint32_t end);
    void callOp(Context& c, const Op& op);
    void popArgs(Context& c, Args& args);
    [[gnu::noinline]] void callFunctionOp(Context& c);
    [[gnu::noinline]] void newObjectOp(Context& c);
    [[gnu::noinline]] void callMethodOp(Context& c, bool isNew);
    [[gnu::noinline]] Value callSuper(Object* super, const Value& name, Args& args);
    // Ends the block (as a return does) when a script has removed the clip it started on.
    void haltIfRemoved(Context& c);
    // The call-method fast path: false leaves f and home to get() and the general walk.
    bool findMethod(const Value& object, const StringData* key, Value& f, Object*& home);
    Object* localsOf(Context& c);
    Value callScript(Object* fn, const Value& self, Args& args, Object* home, bool fromScript, bool baseThis = true);
    [[gnu::noinline]] void bindCall(Context& c, Object* fn, const Value& self, Args& args, Object* caller,
                                    std::vector<Value>& registers);
    void runGuarded(const std::function<void()>& body);
    void checkTime();
    void checkStop();
    // Held by every construct that nests in native code (execute(), native calls).
    struct Nest {
        explicit Nest(Vm& vm);
        ~Nest() { --vm.nesting_; }
        Vm& vm;
    };
    void stop(const char* why);

    // Name lookup through the scope chain of a context.
    // `key`: the name's interned key when the caller has it (see getKeyed).
    Value getVariable(Context& c, const std::string& name, const StringData* key = nullptr);
    void setVariable(Context& c, const std::string& name, const Value& v);
    bool lookup(Context& c, const std::string& name, Value& out, const StringData* key = nullptr);
    Value resolveSpecial(Context& c, const std::string& name, bool& found);
    Value getPathValue(Context& c, const std::string& path);

    // Property access by interned key (see keyOf): `key` is null when nothing has the name.
    // The interpreter's member actions pass names that are string values, whose keys are
    // found once per string.
    const StringData* findKey(const std::string& name) const;
    const StringData* keyOf(const StringData* name) {
        return caseless() ? name->foldedName(names_) : name->name(names_);
    }
    Value getKeyed(Object* o, const std::string& name, const StringData* key, const Value& self);
    void setKeyed(Object* o, const std::string& name, const StringData* key, const Value& v);
    Value getNamed(const Value& object, const Value& name);
    bool hasOwnKeyed(Object* o, const std::string& name, const StringData* key);
    bool hasPropertyKeyed(Object* o, const std::string& name, const StringData* key);
    void setNamed(const Value& object, const Value& name, const Value& v);

    Stage& stage_;
    const int version_;
    NameTable names_;  // before the heap: objects hold its names
    std::vector<std::unique_ptr<Object>> heap_;
    size_t liveAtLastCollect_ = 0;
    size_t liveBytes_ = 0;    // the heap's memory at the last collection
    double growthBytes_ = 0;  // made since
    std::function<void(const std::string&)> trace_;
    std::function<void(const std::string&, const std::string&)> fscommand_;
    double clockMs_ = 0;
    std::map<int, Interval> intervals_;
    int nextInterval_ = 1;
    std::map<std::string, Object*> classes_;  // by folded linkage name
    unsigned maxDepth_;
    double timeoutSeconds_;
    unsigned depth_ = 0;
    uint32_t opsSinceCheck_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool frameBudget_ = false;                          // budgetLeft_ is the frame's
    std::chrono::steady_clock::duration budgetLeft_{};  // of the scripts' time budget
    unsigned nesting_ = 0;
    std::vector<Context*> frames_;  // every block being run, the roots of a collection in a script
    unsigned pinned_ = 0;           // native calls and held exceptions that forbid collecting
    std::vector<std::vector<Value>> spares_;
    // The frames of script calls, one per call level, kept for the next call at that level:
    // a call's state lives here rather than on the native stack, and its buffers are reused.
    std::vector<std::unique_ptr<CallFrame>> callFrames_;
    size_t callFramesUsed_ = 0;
    std::vector<std::vector<Object*>> spareScopes_;
    uintptr_t stackBase_ = 0;  // where the outermost script entry started
    bool running_ = false;
    bool enabled_ = true;
    bool constructing_ = false;
    std::string stopReason_;
    std::vector<Object*> held_;
    std::vector<Value> globalRegisters_;
    std::vector<Value> timelineStack_;
    // The constant pool last set: a timeline block or event handler starts with it (a function
    // keeps the one it was defined with).
    std::shared_ptr<const std::vector<Value>> lastPool_;
    Object* runningFunction_ = nullptr;  // the innermost script function being run
    // The names that lookups treat apart, held so that their keys stay interned.
    Value protoName_ = Value::string("__proto__");
    Value resolveName_ = Value::string("__resolve");
    const StringData* protoKey_ = protoName_.stringData()->name(names_);
    const StringData* resolveKey_ = resolveName_.stringData()->name(names_);
};

// Installs the built-in classes and global functions (builtins.cpp, clip.cpp).
void installBuiltins(Vm& vm);
void installClip(Vm& vm);
void installEnvironment(Vm& vm);
void installTextField(Vm& vm);   // textfieldclass.cpp
void installSoundClass(Vm& vm);  // soundclass.cpp
// Queues onSoundComplete for the Sound objects whose sound has played to its end, to run
// with the timers of the frame (soundclass.cpp).
void deliverSoundCompletions(Vm& vm);
void installDateClass(Vm& vm);     // dateclass.cpp
void installDrawingApi(Vm& vm);    // drawingapi.cpp
void installClipDisplay(Vm& vm);   // clipdisplay.cpp
void installGeomClasses(Vm& vm);   // geomclasses.cpp
void installInertClasses(Vm& vm);  // inertclasses.cpp
void installBitmapData(Vm& vm);    // bitmapdata.cpp
void installStyleSheet(Vm& vm);    // stylesheet.cpp: after installTextField
void installBroadcaster(Vm& vm);   // broadcaster.cpp: after installEnvironment
void installVideoClass(Vm& vm);    // videoclass.cpp
void installButtonClass(Vm& vm);   // buttonclass.cpp
// A button's script object (a clip whose timeline is a button's up state).
bool isButton(const Object* o);
// The script object of a placed video, made when a script first names it.
Object* videoObject(Vm& vm, Instance& inst);

}  // namespace swf::avm1
