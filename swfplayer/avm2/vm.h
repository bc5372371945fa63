// The ActionScript 3 virtual machine: loads ABC blocks into one application domain and runs
// them. Objects carry their class' traits (fixed properties resolved to slot indexes, with a
// per-traits cache of resolved multinames), an insertion-ordered table of dynamic
// properties and a prototype link. All script frames share one value stack; the collector
// runs at safe points of the interpreter, inside long frames as well.
//
//   avm2::Vm vm([](const std::string& line) { ... }, stopFlag);
//   std::string why;
//   if (!vm.loadAbc(bytes, size, false, &why)) { /* refused: why */ }
//   std::string uncaught = vm.takeUncaught();  // an error that escaped, as the debug player logs it
#pragma once

#include "swfplayer/avm2/abc.h"
#include "swfplayer/avm2/value.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace swf::avm2 {

class Vm;
class ClassObject;
class FunctionObject;
class ScopeChain;
struct Method;
struct Traits;
struct AbcUnit;
struct XmlState;

using NativeFn = Value (*)(Vm&, Value self, Value* args, int argc);

// A multiname of an ABC constant pool with its strings interned.
struct Multiname {
    uint8_t kind = 0;
    Str* name = nullptr;  // null: runtime or any
    std::vector<Namespace*> nss;
    bool anyName = false, anyNs = false;
    uint32_t typeBase = 0, typeParam = 0;  // TypeName
    bool runtimeNs = false, runtimeName = false, attribute = false;
};

// A resolved type of a slot, parameter or return value.
struct TypeRef {
    AbcUnit* unit = nullptr;
    uint32_t mn = 0;  // 0 = *
    ClassObject* cls = nullptr;
    bool resolved = false;
};

struct Binding {
    enum Kind : uint8_t { kSlot, kConst, kMethod, kAccessor, kClassSlot };
    Str* name = nullptr;
    Namespace* ns = nullptr;
    Kind kind = kSlot;
    uint32_t slot = 0;  // 0-based slot index
    Method* method = nullptr;
    Method* getter = nullptr;
    Method* setter = nullptr;
};

struct Traits {
    Traits* base = nullptr;
    std::vector<Binding> bindings;
    std::unordered_map<Str*, std::vector<uint32_t>> byName;
    std::vector<TypeRef> slotTypes;
    std::vector<Value> slotDefaults;                      // filled before construction; marked by the owner
    std::unordered_map<const Multiname*, int32_t> cache;  // multiname -> binding, -1 none, -2 ambiguous
    ClassObject* owner = nullptr;
    int32_t find(Str* name, const Multiname* mn, Namespace* single);
    void add(const Binding& b);
};

struct Method {
    AbcUnit* unit = nullptr;
    const AbcMethod* info = nullptr;
    const AbcBody* body = nullptr;
    NativeFn native = nullptr;
    int nativeArgs = -1;  // natives: -1 = any count
    Str* name = nullptr;
    ClassObject* owner = nullptr;  // class of a method; for stack traces and super
    bool isStatic = false;
    bool verified = false;
    std::string verifyError;
    std::unique_ptr<Traits> activation;
    std::vector<TypeRef> paramTypes;
    TypeRef returnType;
    std::string displayName;      // Class/name as stack traces print it
    ScopeChain* scope = nullptr;  // the chain a class method or package function closes over
    bool getterName = false, setterName = false;
};

enum class ObjKind : uint8_t {
    Plain,
    Function,
    Class,
    Array,
    Error,
    Activation,
    Global,
    Catch,
    Vector,
    Dictionary,
    ByteArray,
    RegExp,
    Date,
    QName,
    Namespace,
    Boxed,
    Dispatcher,  // flash.events.EventDispatcher and its subclasses (display.h)
    Event,       // flash.events.Event and its subclasses
    Xml,
    XmlList
};

// Insertion-ordered dynamic properties; deleted entries leave holes that enumeration skips.
struct DynProps {
    struct Entry {
        Str* key = nullptr;  // null: deleted
        Value value;
        bool enumerable = true;
    };
    std::vector<Entry> entries;
    std::unordered_map<Str*, uint32_t> index;
    size_t live = 0;
    Value* find(Str* key) {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].value;
    }
    void set(Str* key, Value v);
    bool remove(Str* key);
};

class Object : public Cell {
public:
    Object(ObjKind kind, Traits* traits, Object* proto) : kind(kind), traits(traits), proto(proto) {}
    void trace(Gc& gc) override;
    ObjKind kind;
    bool sealed = false;
    Traits* traits;
    Object* proto;
    ClassObject* cls = nullptr;  // the class it is an instance of
    std::vector<Value> slots;
    std::unique_ptr<DynProps> dyn;
    DynProps& props() {
        if (!dyn) dyn = std::make_unique<DynProps>();
        return *dyn;
    }
};

// The scopes a closure captured, outermost first.
class ScopeChain : public Cell {
public:
    void trace(Gc& gc) override;
    std::vector<Value> scopes;
};

class FunctionObject : public Object {
public:
    using Object::Object;
    void trace(Gc& gc) override;
    Method* method = nullptr;
    ScopeChain* scope = nullptr;
    Value boundThis;  // method closures
    bool bound = false;
    Object* prototypeObj = nullptr;  // `prototype` of function closures, made on demand
};

class ClassObject : public Object {
public:
    using Object::Object;
    void trace(Gc& gc) override;
    Str* name = nullptr;
    Namespace* ns = nullptr;
    std::string qualifiedName;  // pkg::Name
    std::string dottedName;     // pkg.Name
    ClassObject* base = nullptr;
    std::vector<ClassObject*> interfaces;
    std::unique_ptr<Traits> instanceTraits;
    Object* prototypeObj = nullptr;
    Method* init = nullptr;  // iinit
    ScopeChain* scope = nullptr;
    ObjKind instanceKind = ObjKind::Plain;
    bool isInterface = false, isFinal = false, instancesSealed = false;
    NativeFn callFn = nullptr;        // Class(x) conversion; null: checked cast
    NativeFn constructFn = nullptr;   // natives that build their own instance
    ClassObject* vectorOf = nullptr;  // Vector.<T>: T (null for *)
    bool isVector = false;
    bool isProxy = false;  // flash.utils.Proxy or a subclass: missing names go to its flash_proxy methods
    std::unique_ptr<std::map<ClassObject*, ClassObject*>> applied;  // Vector specialisations
    int builtinType = 0;  // BuiltinType of int, uint, Number, String, Boolean, Object ...
};

class ArrayObject : public Object {
public:
    using Object::Object;
    void trace(Gc& gc) override;
    std::vector<Value> items;  // elements 0 .. items.size()-1; `length` may be larger
    uint32_t length = 0;
    // Vector.<T>
    bool fixed = false;
    ClassObject* elementType = nullptr;
};

class ErrorObject : public Object {
public:
    using Object::Object;
    int errorId = 0;
    std::string stack;  // the frames at construction, as getStackTrace prints them
};

class BoxObject : public Object {  // Date, RegExp, ByteArray, QName ... keep native state
public:
    using Object::Object;
    void trace(Gc& gc) override;
    double number = 0;           // Date: ms since 1970
    std::vector<uint8_t> bytes;  // ByteArray
    uint32_t position = 0;
    bool littleEndian = false;
    Value a, b;  // QName: uri, local; RegExp: source, flags
    int32_t lastIndex = 0;
    std::vector<std::pair<Value, Value>> map;  // Dictionary: object keys in insertion order
    std::unordered_map<Object*, size_t> mapIndex;
    std::shared_ptr<void> native;  // RegExp: the compiled expression
};

// A thrown script value crossing native frames.
struct ScriptThrow {
    Value value;
};

enum BuiltinType { kTypeAny = 0, kTypeObject, kTypeInt, kTypeUint, kTypeNumber, kTypeString, kTypeBoolean, kTypeVoid };

// One loaded ABC block.
struct AbcUnit {
    std::unique_ptr<AbcFile> abc;
    std::vector<Str*> strings;
    std::vector<Namespace*> namespaces;
    std::vector<Multiname> multinames;
    std::vector<std::unique_ptr<Method>> methods;
    std::vector<ClassObject*> classes;
    std::vector<Object*> scriptGlobals;
    std::vector<bool> scriptStarted;
    std::vector<std::unique_ptr<Traits>> traits;  // owned traits of scripts, classes
};

class Vm {
public:
    Vm(std::function<void(const std::string&)> trace, const std::atomic<bool>* stop, int swfVersion = 10,
       unsigned maxRecursion = 0, unsigned timeoutSeconds = 0);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // Reads and checks one block, adds its definitions and, unless lazy, runs its entry
    // script. False with the reason when the block is refused.
    bool loadAbc(const uint8_t* data, size_t size, bool lazy, std::string* error);
    // Timers (setTimeout/setInterval) due by `nowMs`.
    void advanceClock(double nowMs);
    double clockMs() const { return clock_; }
    bool quitRequested() const { return quit_; }
    // Why scripts were switched off (time, recursion, memory, stop request); empty if not.
    const std::string& stopReason() const { return stopReason_; }
    bool stopped() const { return !stopReason_.empty(); }

    // --- For the interpreter and the library ---
    Str* intern(const std::u16string& s);
    Str* intern(const char* s);
    Str* newString(std::u16string s);
    Namespace* internNs(uint8_t kind, Str* uri);
    template <typename T, typename... A>
    T* alloc(A&&... a);

    [[noreturn]] void throwError(const char* cls, int id, const std::vector<std::string>& args = {});
    Value makeError(const char* cls, int id, const std::vector<std::string>& args = {});
    [[noreturn]] void throwValue(Value v) { throw ScriptThrow{v}; }

    // Conversions.
    double toNumber(Value v);
    int32_t toInt32(Value v);
    uint32_t toUint32(Value v);
    bool toBoolean(Value v) const;
    Str* toString(Value v);
    std::u16string toU16(Value v) { return toString(v)->s; }
    std::string toUtf8(Value v) { return utf16ToUtf8(toString(v)->s); }
    Value toPrimitive(Value v, int hint);  // 0 none, 1 number, 2 string
    Str* numberToString(double d);
    Value coerce(Value v, const TypeRef& t);
    Value coerceTo(Value v, ClassObject* cls);
    bool isType(Value v, ClassObject* cls);
    ClassObject* classOf(Value v);
    std::string describe(Value v);  // as #1034 prints values
    std::string typeName(ClassObject* c) const { return c ? c->dottedName : "*"; }
    bool strictEquals(Value a, Value b);
    bool looseEquals(Value a, Value b);
    int compare(Value a, Value b);  // 1 true, 0 false, -1 undefined (NaN)
    Value add(Value a, Value b);
    Str* typeOf(Value v);

    // Properties.
    Value getProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns);
    void setProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns, Value v, bool init = false);
    bool hasProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns);
    bool deleteProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns);
    Value getPublic(Value obj, const char* name);
    // flash.utils.Proxy: whether obj is a proxy, and a call of its flash_proxy method.
    bool isProxy(Value obj) const { return obj.isObject() && obj.o->cls && obj.o->cls->isProxy; }
    Value proxyCall(Value obj, const char* method, std::vector<Value> args);
    Value proxyName(Str* name, Namespace* ns);
    void setPublic(Value obj, const char* name, Value v);
    Value callPublic(Value obj, const char* name, std::vector<Value> args);
    Value callProperty(Value obj, const Multiname* mn, Str* name, Namespace* ns, Value* args, int argc, bool lex);
    Value call(Value f, Value self, Value* args, int argc);
    Value construct(Value f, Value* args, int argc);
    Value invoke(Method* m, ScopeChain* scope, Value self, Value* args, int argc, FunctionObject* callee = nullptr);
    Value constructClass(ClassObject* c, Value* args, int argc);
    // An instance with its slots at their defaults, before its constructor has run.
    Object* newInstance(ClassObject* c);
    Object* newObject();
    ArrayObject* newArray(size_t n = 0);
    FunctionObject* newNative(const char* name, NativeFn fn, int argc = -1);
    FunctionObject* methodClosure(Method* m, Value self);
    Object* prototypeOf(Value v);
    // Enumeration: next position after `index` (0 = done) of obj's own enumerable properties.
    uint32_t nextIndex(Object* o, uint32_t index);
    Value nameAt(Object* o, uint32_t index);
    Value valueAt(Object* o, uint32_t index);
    int64_t arrayIndex(Str* s);                        // -1 if not a canonical index
    Value lookupDefinition(Str* name, Namespace* ns);  // domain lookup; undefined if absent
    Value findDefinition(const std::string& dotted);
    ClassObject* vectorClass(ClassObject* elem);

    // Library support.
    ClassObject* builtin(const char* name) { return builtins_.at(name); }
    Namespace* publicNs() const { return publicNs_; }
    Namespace* as3Ns() const { return as3Ns_; }
    void traceLine(const std::string& s);
    std::string stackTrace();
    void addTimer(Value fn, double delay, bool repeat, std::vector<Value> args, uint32_t* id);
    void clearTimer(uint32_t id);
    void requestQuit() { quit_ = true; }
    double now() const { return clock_; }
    void collectIfNeeded();
    void checkLimits();
    int swfVersion() const { return swfVersion_; }
    // Runs f, reporting an uncaught script error as the debug player logs it.
    void runTopLevel(const std::function<void()>& f);

    struct Frame;  // interpreter state of one call

private:
    friend class Gc;
    friend struct Interpreter;
    friend void installBuiltins(Vm&);
    friend void defineClasses(Vm&);
    Value interpret(Method* m, ScopeChain* scope, Value self, Value* args, int argc, FunctionObject* callee);
    void prepareUnit(AbcUnit& u);
    void runScript(AbcUnit& u, size_t index);
    ClassObject* newClass(AbcUnit& u, uint32_t index, ClassObject* base, ScopeChain* scope);
    void buildTraits(AbcUnit& u, Traits& t, const std::vector<AbcTrait>& traits, bool isStatic, ClassObject* owner,
                     Object* holder);
    Method* methodOf(AbcUnit& u, uint32_t index);
    void initSlots(Object* o, Traits* t);
    Value constantValue(AbcUnit& u, const AbcConstant& c);
    ClassObject* resolveType(TypeRef& t);
    Value getTraitValue(Value obj, Object* holder, const Binding& b);
    void setTraitValue(Value obj, Object* holder, const Binding& b, Value v, bool init);
    bool findInObject(Object* o, const Multiname* mn, Str* name, Namespace* ns, bool dynamicToo);
    Value findProperty(const Multiname* mn, Str* name, Namespace* ns, bool strict, Value* scopes, int nScopes,
                       ScopeChain* outer);
    void collect();
    void markRoots(Gc& gc);
    std::string errorMessage(int id, const std::vector<std::string>& args);

    std::function<void(const std::string&)> trace_;
    const std::atomic<bool>* stop_;
    int swfVersion_;
    std::string stopReason_;
    unsigned maxDepth_;
    double timeoutSeconds_;
    std::chrono::steady_clock::time_point deadline_;
    bool timed_ = false;
    unsigned depth_ = 0;
    uintptr_t stackBase_ = 0;

public:
    // The shared value stack of all frames.
    std::vector<Value> stack;
    size_t sp = 0;
    Object* global = nullptr;  // the builtin global object
    std::map<std::string, ClassObject*> builtins_;
    Traits* globalTraits = nullptr;
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    ClassObject* functionClass = nullptr;
    std::vector<Str*> commonNames;  // by CommonName
    enum CommonName { kNamePrototype, kNameLength };
    Str* emptyStr = nullptr;
    std::vector<std::pair<std::string, Value>> stackNames;  // for stack traces
    std::vector<const char*> callNames;

private:
    Cell* heap_ = nullptr;
    size_t liveCells_ = 0, allocatedSince_ = 0, nextCollect_ = 100000;
    size_t bytesSince_ = 0;  // of the strings made since the last collection
    size_t nativeDepth_ = 0;
    std::unordered_map<std::u16string, Str*> interned_;
    std::map<std::pair<uint8_t, Str*>, Namespace*> namespaces_;
    Namespace* publicNs_ = nullptr;
    Namespace* as3Ns_ = nullptr;
    std::vector<std::unique_ptr<AbcUnit>> units_;
    std::vector<std::unique_ptr<Method>> nativeMethods_;
    std::vector<std::unique_ptr<Traits>> nativeTraits_;
    struct DomainEntry {
        Namespace* ns;
        AbcUnit* unit;
        size_t script;
        Object* holder;
        uint32_t binding;
    };
    std::unordered_map<Str*, std::vector<DomainEntry>> domain_;
    struct Timer {
        uint32_t id;
        Value fn;
        double due, interval;
        bool repeat;
        std::vector<Value> args;
    };
    std::vector<Timer> timers_;
    uint32_t nextTimer_ = 1;
    double clock_ = 0;
    bool quit_ = false;
    std::vector<Value> pinned_;  // values native code keeps across a collection
    friend struct Pin;
    friend void defineNativeTraits(Vm&);

public:
    Traits* newTraits() {
        nativeTraits_.push_back(std::make_unique<Traits>());
        return nativeTraits_.back().get();
    }
    Method* newNativeMethod(const char* name, NativeFn fn, int argc);
    // A definition of the built-in library, found by every script through the domain.
    void defineGlobal(Str* name, Namespace* ns, Value v);
    struct NativeScope {
        Vm& vm;
        explicit NativeScope(Vm& vm) : vm(vm) { ++vm.nativeDepth_; }
        ~NativeScope() { --vm.nativeDepth_; }
    };
    // Marking helper for the collector's `trace` methods.
    friend class Gc;
    size_t maxObjects = 0;
    std::vector<Value>& pinned() { return pinned_; }
    // The display library's state (display.h), and how the collector reaches its roots.
    std::shared_ptr<void> displayWorld;
    void (*markDisplayWorld)(Vm&, Gc&) = nullptr;
    std::shared_ptr<XmlState> xml;  // E4X settings and the default namespace
    Value domainMemory;             // the ByteArray of ApplicationDomain.domainMemory, or null
};

class Gc {
public:
    void mark(Cell* c) {
        if (c && !c->marked) {
            c->marked = true;
            grey.push_back(c);
        }
    }
    void mark(const Value& v) {
        switch (v.tag) {
        case Tag::String:
            mark(v.s);
            break;
        case Tag::Object:
            mark(static_cast<Cell*>(v.o));
            break;
        case Tag::Namespace:
            mark(v.ns);
            break;
        default:
            break;
        }
    }
    std::vector<Cell*> grey;
};

template <typename T, typename... A>
T* Vm::alloc(A&&... a) {
    T* c = new T(std::forward<A>(a)...);
    c->gcNext = heap_;
    heap_ = c;
    ++liveCells_;
    ++allocatedSince_;
    return c;
}

}  // namespace swf::avm2
