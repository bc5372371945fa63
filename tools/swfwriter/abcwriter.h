// A small ABC (ActionScript 3 bytecode) writer for test fixtures: a string pool, package
// namespaces (the public one first), qualified names in them, methods with raw code, classes
// without traits, and scripts that define them. Enough to write a script initializer that
// calls trace(), loops or recurses, or a document class; the code bytes are the caller's.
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
    // A QName in the public namespace (namespace 1), or in a package's.
    uint32_t qname(const std::string& name, const std::string& package = "") {
        uint32_t ns = 1;
        if (!package.empty()) {
            uint32_t uri = string(package);
            auto it = std::find(packages_.begin(), packages_.end(), uri);
            ns = static_cast<uint32_t>(it - packages_.begin()) + 2;
            if (it == packages_.end()) packages_.push_back(uri);
        }
        names_.push_back({ns, string(name)});
        return static_cast<uint32_t>(names_.size());
    }
    // A dynamic class `name` (a qname) extending `base` (a qname) with constructor method
    // `init` and class initializer `classInit`; returns its index for newclass.
    uint32_t defineClass(uint32_t name, uint32_t base, uint32_t init, uint32_t classInit) {
        classes_.push_back(Class{name, base, init, classInit});
        return static_cast<uint32_t>(classes_.size() - 1);
    }
    // A method of `params` untyped parameters with a body and at least `locals` registers
    // (this and the parameters included; two more by default); returns its index.
    uint32_t method(uint32_t params, const Bytes& code, uint32_t maxStack = 8, uint32_t maxScope = 4, uint8_t flags = 0,
                    uint32_t locals = 0) {
        Body b{params, flags, code, maxStack, std::max(locals, params + 2), maxScope};
        bodies_.push_back(b);
        return static_cast<uint32_t>(bodies_.size() - 1);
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
    // A script whose initializer is method `init`, with no traits, or with the class of that
    // index as its one trait (slot 1), which the initializer sets with initproperty.
    void script(uint32_t init) { scripts_.push_back(Script{init, -1}); }
    void script(uint32_t init, uint32_t classIndex) {
        scripts_.push_back(Script{init, static_cast<int32_t>(classIndex)});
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
        u30(out, 0);  // ints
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
        u30(out, 0);  // namespace sets
        u30(out, static_cast<uint32_t>(names_.size() + 1));
        for (const auto& [ns, n] : names_) {
            out.push_back(0x07);
            u30(out, ns);
            u30(out, n);
        }
        u30(out, static_cast<uint32_t>(bodies_.size()));
        for (const Body& b : bodies_) {
            u30(out, b.params);
            u30(out, 0);
            for (uint32_t i = 0; i < b.params; ++i) u30(out, 0);
            u30(out, 0);
            out.push_back(b.flags);
        }
        u30(out, 0);  // metadata
        u30(out, static_cast<uint32_t>(classes_.size()));
        for (const Class& c : classes_) {
            u30(out, c.name);
            u30(out, c.base);
            out.push_back(0);  // flags: dynamic, no protected namespace
            u30(out, 0);       // interfaces
            u30(out, c.init);
            u30(out, 0);  // traits
        }
        for (const Class& c : classes_) {
            u30(out, c.classInit);
            u30(out, 0);
        }
        u30(out, static_cast<uint32_t>(scripts_.size()));
        for (const Script& s : scripts_) {
            u30(out, s.init);
            if (s.classIndex < 0) {
                u30(out, 0);
                continue;
            }
            u30(out, 1);
            u30(out, classes_[static_cast<size_t>(s.classIndex)].name);
            out.push_back(0x04);  // a class trait
            u30(out, 1);          // slot 1
            u30(out, static_cast<uint32_t>(s.classIndex));
        }
        u30(out, static_cast<uint32_t>(bodies_.size()));
        for (size_t i = 0; i < bodies_.size(); ++i) {
            const Body& b = bodies_[i];
            u30(out, static_cast<uint32_t>(i));
            u30(out, b.maxStack);
            u30(out, b.locals);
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
    };
    struct Class {
        uint32_t name, base, init, classInit;
    };
    struct Script {
        uint32_t init;
        int32_t classIndex;
    };
    std::vector<std::string> strings_;
    std::vector<uint32_t> packages_;                    // string index of each package's name
    std::vector<std::pair<uint32_t, uint32_t>> names_;  // namespace, string
    std::vector<Body> bodies_;
    std::vector<Class> classes_;
    std::vector<Script> scripts_;
};

}  // namespace swfwriter
