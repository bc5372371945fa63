// A small ABC (ActionScript 3 bytecode) writer for test fixtures and benchmarks: string and
// integer pools, package namespaces (the public one first), qualified names in them and a
// late-bound name for indexing, methods with raw code (untyped, or with parameter and return
// types), classes (dynamic without traits, or sealed with slots and methods), and scripts with
// traits. The code bytes are the caller's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace swfwriter {

class AbcWriter {
public:
    using Bytes = std::vector<uint8_t>;

    uint32_t string(const std::string& s) {
        for (size_t i = 0; i < strings_.size(); ++i)
            if (strings_[i] == s) return static_cast<uint32_t>(i + 1);
        strings_.push_back(s);
        return static_cast<uint32_t>(strings_.size());
    }
    uint32_t integer(int32_t v) {
        for (size_t i = 0; i < ints_.size(); ++i)
            if (ints_[i] == v) return static_cast<uint32_t>(i + 1);
        ints_.push_back(v);
        return static_cast<uint32_t>(ints_.size());
    }
    // A QName in the public namespace (namespace 1), or in a package's.
    uint32_t qname(const std::string& name, const std::string& package = "") {
        uint32_t ns = 1;
        if (!package.empty()) {
            uint32_t uri = string(package);
            auto it = std::find(packages_.begin(), packages_.end(), uri);
            ns = static_cast<uint32_t>(it - packages_.begin()) + 2;
            if (it == packages_.end()) packages_.push_back(uri);
        }
        return nameIndex(Name{ns, string(name)});
    }
    // A MultinameL over the public namespace: the name comes from the stack (a[i]).
    uint32_t lateName() { return nameIndex(Name{0, 0}); }
    // A method of `params` untyped parameters with a body and at least `locals` registers
    // (this and the parameters included; two more by default); returns its index.
    uint32_t method(uint32_t params, const Bytes& code, uint32_t maxStack = 8, uint32_t maxScope = 4, uint8_t flags = 0,
                    uint32_t locals = 0) {
        Body b{params, flags, code, maxStack, std::max(locals, params + 2), maxScope, {}, 0};
        bodies_.push_back(b);
        return static_cast<uint32_t>(bodies_.size() - 1);
    }
    // A method whose parameters and result have types (qname indexes, 0 for *), with
    // `locals` registers in all (this and the parameters included).
    uint32_t typedMethod(const std::vector<uint32_t>& paramTypes, uint32_t returnType, const Bytes& code,
                         uint32_t locals, uint32_t maxStack = 8, uint32_t maxScope = 4) {
        Body b{static_cast<uint32_t>(paramTypes.size()), 0, code, maxStack, locals, maxScope, paramTypes, returnType};
        bodies_.push_back(b);
        return static_cast<uint32_t>(bodies_.size() - 1);
    }

    // Traits of a class, its instances or a script: a typed variable or a method.
    struct Trait {
        uint32_t name;
        enum Kind : uint8_t { kSlot = 0, kMethod = 1, kClass = 4 } kind;
        uint32_t value;  // kSlot: the type (0 for *); kMethod: the method; kClass: the class
    };
    // A sealed class named `name` extending `base` (qnames); returns its index for newclass.
    uint32_t klass(uint32_t name, uint32_t base, uint32_t iinit, uint32_t cinit, const std::vector<Trait>& instance) {
        classes_.push_back(Class{name, base, iinit, cinit, instance, true});
        return static_cast<uint32_t>(classes_.size() - 1);
    }
    // A dynamic class `name` (a qname) extending `base` (a qname) with constructor method
    // `init` and class initializer `classInit`, without traits; returns its index.
    uint32_t defineClass(uint32_t name, uint32_t base, uint32_t init, uint32_t classInit) {
        classes_.push_back(Class{name, base, init, classInit, {}, false});
        return static_cast<uint32_t>(classes_.size() - 1);
    }
    // Code that calls the global trace() with one text.
    Bytes traceCall(const std::string& text) {
        uint32_t trace = qname("trace");
        Bytes c{0x5D};  // findpropstrict trace
        u30(c, trace);
        c.push_back(0x2C);  // pushstring
        u30(c, string(text));
        c.push_back(0x4F);  // callpropvoid trace 1
        u30(c, trace);
        u30(c, 1);
        return c;
    }
    // A script initializer: getlocal0; pushscope; body; returnvoid.
    static Bytes scriptBody(const Bytes& body) {
        Bytes c;
        c.reserve(body.size() + 3);
        c.push_back(0xD0);
        c.push_back(0x30);
        for (uint8_t b : body) c.push_back(b);
        c.push_back(0x47);
        return c;
    }
    // A script whose initializer is method `init`, with these traits; or with the class of
    // that index as its one trait (slot 1), which the initializer sets with initproperty.
    void script(uint32_t init, const std::vector<Trait>& traits = {}) { scripts_.push_back({init, traits}); }
    void script(uint32_t init, uint32_t classIndex) {
        script(init, {Trait{classes_[classIndex].name, Trait::kClass, classIndex}});
    }

    static void u30(Bytes& out, uint32_t v) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            if (v) b |= 0x80;
            out.push_back(b);
        } while (v);
    }
    static void s24(Bytes& out, int32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v >> 16));
    }

    Bytes bytes() const {
        Bytes out{16, 0, 46, 0};
        u30(out, ints_.empty() ? 0 : static_cast<uint32_t>(ints_.size() + 1));
        for (int32_t v : ints_) u30(out, static_cast<uint32_t>(v));
        u30(out, 0);  // uints
        u30(out, 0);  // doubles
        u30(out, static_cast<uint32_t>(strings_.size() + 1));
        for (const std::string& s : strings_) {
            u30(out, static_cast<uint32_t>(s.size()));
            out.insert(out.end(), s.begin(), s.end());
        }
        u30(out, static_cast<uint32_t>(packages_.size() + 2));  // namespaces: the public one, then packages
        out.push_back(0x16);
        u30(out, 0);
        for (uint32_t uri : packages_) {
            out.push_back(0x16);
            u30(out, uri);
        }
        u30(out, 2);  // namespace sets: {public}
        u30(out, 1);
        u30(out, 1);
        u30(out, static_cast<uint32_t>(names_.size() + 1));
        for (const Name& n : names_) {
            if (n.ns == 0) {
                out.push_back(0x1B);  // MultinameL
                u30(out, 1);
                continue;
            }
            out.push_back(0x07);
            u30(out, n.ns);
            u30(out, n.string);
        }
        u30(out, static_cast<uint32_t>(bodies_.size()));
        for (const Body& b : bodies_) {
            u30(out, b.params);
            u30(out, b.returnType);
            for (uint32_t i = 0; i < b.params; ++i) u30(out, i < b.paramTypes.size() ? b.paramTypes[i] : 0);
            u30(out, 0);
            out.push_back(b.flags);
        }
        u30(out, 0);  // metadata
        u30(out, static_cast<uint32_t>(classes_.size()));
        for (const Class& c : classes_) {
            u30(out, c.name);
            u30(out, c.base);
            out.push_back(c.sealed ? 0x01 : 0x00);
            u30(out, 0);  // interfaces
            u30(out, c.iinit);
            traits(out, c.instance);
        }
        for (const Class& c : classes_) {
            u30(out, c.cinit);
            u30(out, 0);
        }
        u30(out, static_cast<uint32_t>(scripts_.size()));
        for (const Script& s : scripts_) {
            u30(out, s.init);
            traits(out, s.traits);
        }
        u30(out, static_cast<uint32_t>(bodies_.size()));
        for (size_t i = 0; i < bodies_.size(); ++i) {
            const Body& b = bodies_[i];
            u30(out, static_cast<uint32_t>(i));
            u30(out, b.maxStack);
            u30(out, std::max(b.locals, b.params + 1));
            u30(out, 0);
            u30(out, b.maxScope);
            u30(out, static_cast<uint32_t>(b.code.size()));
            out.insert(out.end(), b.code.begin(), b.code.end());
            u30(out, 0);  // exceptions
            u30(out, 0);  // traits
        }
        return out;
    }

private:
    struct Body {
        uint32_t params;
        uint8_t flags;
        Bytes code;
        uint32_t maxStack, locals, maxScope;
        std::vector<uint32_t> paramTypes;
        uint32_t returnType;
    };
    struct Class {
        uint32_t name, base, iinit, cinit;
        std::vector<Trait> instance;
        bool sealed;
    };
    // A QName (ns: 1 the public namespace, 2 and on the packages) or, with ns 0, the
    // MultinameL.
    struct Name {
        uint32_t ns, string;
        bool operator==(const Name& o) const { return ns == o.ns && string == o.string; }
    };
    uint32_t nameIndex(const Name& n) {
        auto it = std::find(names_.begin(), names_.end(), n);
        if (it == names_.end()) it = names_.insert(names_.end(), n);
        return static_cast<uint32_t>(it - names_.begin()) + 1;
    }
    struct Script {
        uint32_t init;
        std::vector<Trait> traits;
    };
    static void traits(Bytes& out, const std::vector<Trait>& list) {
        u30(out, static_cast<uint32_t>(list.size()));
        uint32_t slot = 0;
        for (const Trait& t : list) {
            u30(out, t.name);
            out.push_back(t.kind);
            if (t.kind == Trait::kMethod) {
                u30(out, 0);  // disp_id
                u30(out, t.value);
                continue;
            }
            u30(out, ++slot);
            u30(out, t.value);
            if (t.kind == Trait::kSlot) u30(out, 0);  // no default value
        }
    }
    std::vector<std::string> strings_;
    std::vector<int32_t> ints_;
    std::vector<uint32_t> packages_;  // string index of each package's name
    std::vector<Name> names_;
    std::vector<Body> bodies_;
    std::vector<Class> classes_;
    std::vector<Script> scripts_;
};

}  // namespace swfwriter
