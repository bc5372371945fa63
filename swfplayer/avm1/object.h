// Script objects: properties in creation order with their flags, getters and setters, a
// prototype link, and the extra state of the built-in kinds (functions, arrays, wrappers of
// primitives, movie clips). Objects live in the interpreter's heap (see heap in vm.h).
#pragma once

#include "swfplayer/avm1/program.h"
#include "swfplayer/avm1/value.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace swf {
class Timeline;
class TextField;
class VideoPlayback;
}  // namespace swf

namespace swf::avm1 {

class Vm;

enum PropFlag : uint32_t {
    kDontEnum = 0x01,
    kDontDelete = 0x02,
    kReadOnly = 0x04,
    kOnlySwf6 = 0x80,     // visible to SWF 6 and later
    kHiddenSwf6 = 0x100,  // hidden from SWF 6
    kOnlySwf7 = 0x400,
    kOnlySwf8 = 0x1000,
    kOnlySwf9 = 0x2000,
};

struct Property {
    std::string name;
    Value value;
    Object* getter = nullptr;  // addProperty: reading calls the getter
    Object* setter = nullptr;
    Object* watcher = nullptr;  // watch(): consulted before assignments
    Value watchData;
    uint32_t flags = 0;
    bool live = true;  // false: only a watchpoint remains after delete
};

enum class Kind : uint8_t {
    kPlain,
    kFunction,
    kArray,
    kClip,
    kBoolean,  // wrappers keep their primitive in `primitive`
    kNumber,
    kString,
    kDate,
    kError,
    kColor,      // `primitive` holds the target
    kSound,      // `sound` holds its state
    kTextField,  // `clip` holds the timeline it is placed on, `field` the field
    kVideo,      // `video` holds what the video object shows
    kSuper,      // `super`: lookups start above the running method's prototype
};

using Args = std::vector<Value>;
using Native = Value (*)(Vm& vm, const Value& self, Args& args);

// A function written in script: its code, and the scope it was defined in.
struct ScriptFunction {
    std::shared_ptr<const Program> program;
    uint32_t def = 0;                                // index into program->functions
    uint32_t begin = 0, end = 0;                     // body ops
    std::vector<Object*> scope;                      // outermost first, without _global
    std::weak_ptr<Timeline> base;                    // the clip the function was defined on
    std::shared_ptr<const std::vector<Value>> pool;  // the constant pool at definition
};

class Object {
public:
    Object(Kind k, Object* proto, NameTable& names) : kind(k), proto(proto), names_(names) {}
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind;
    Object* proto;
    bool marked = false;

    // Functions.
    Native native = nullptr;
    std::unique_ptr<ScriptFunction> script;
    // Arrays: elements by index; `length` is their count.
    std::vector<Value> elements;
    // Wrappers, Date, Error, Color.
    Value primitive;
    // Sound objects (soundclass.cpp).
    std::shared_ptr<struct SoundControl> sound;
    // Movie clips: the timeline the object stands for.
    std::weak_ptr<Timeline> clip;
    // Text fields: the field the object stands for.
    std::weak_ptr<TextField> field;
    // Video objects: the placed video they stand for.
    std::weak_ptr<VideoPlayback> video;
    // super: the object `this` stays bound to, and the constructor super() calls.
    Object* superThis = nullptr;
    Object* superCtor = nullptr;
    // Interfaces of a prototype (ImplementsOp).
    std::vector<Object*> interfaces;

    bool isFunction() const { return kind == Kind::kFunction; }

    // Own properties; `key` is the name as compared (folded when names ignore case), as text
    // or as its interned name (StringData::name()).
    Property* find(const std::string& key);
    Property* find(const StringData* key);
    Property& add(const std::string& key, const std::string& name, Value v, uint32_t flags = 0);
    Property& add(const StringData* key, const std::string& name, Value v, uint32_t flags = 0);
    bool remove(const std::string& key);
    const std::vector<Property>& properties() const { return props_; }
    std::vector<Property>& properties() { return props_; }

private:
    void reindex();

    std::vector<Property> props_;
    NameTable& names_;                     // the VM's, whose names the keys are
    std::vector<const StringData*> keys_;  // held
    std::unordered_map<const StringData*, uint32_t> index_;
};

}  // namespace swf::avm1
