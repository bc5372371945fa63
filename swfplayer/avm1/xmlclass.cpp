// XML and XMLNode: a parser of XML text into nodes (elements and text, with the status codes
// of the reference player for malformed input), the DOM methods that move nodes about, and
// the text form. Nodes are script objects whose links (parentNode, firstChild, childNodes,
// nextSibling ...) are plain properties kept in step by the methods. Loading fails as every
// outside load does (loaders.h).
#include "swfplayer/avm1/library.h"
#include "swfplayer/avm1/loaders.h"
#include "swfplayer/format/textformat.h"

#include <algorithm>
#include <cstdlib>

namespace swf::avm1 {

namespace {

// These are the DOM type numbers. Code below tests for 3 and treats other numbers as an element,
// so a script's new XMLNode(7, "x") becomes an element named x.
constexpr int kElement = 1, kText = 3;
// Deeper trees are cut when they are parsed, printed or cloned (their stack would not be).
constexpr int kMaxXmlDepth = 256;

// The prototype is looked up through the global object on each call, so a script that replaces
// XMLNode or its prototype affects nodes made afterwards. The result is null when the lookup gives
// no object.
Object* nodeProto(Vm& vm) {
    Value v = vm.get(vm.get(Value::object(vm.global), "XMLNode"), "prototype");
    return v.isObject() ? v.asObject() : nullptr;
}

// This tests just for an object that is no function, so an arbitrary script object passes. Callers
// must still cope with missing or odd fields.
bool isNode(const Value& v) { return v.isObject() && !v.asObject()->isFunction(); }

// childNodes is an ordinary property that a script can overwrite, so the result is null unless it
// holds a real array. Check it before touching elements.
Object* childrenOf(Vm& vm, const Value& node) {
    Value c = vm.get(node, "childNodes");
    return c.isObject() && c.asObject()->kind == Kind::kArray ? c.asObject() : nullptr;
}

// Fills a new node's fields.
void initNode(Vm& vm, Object* o, int type, const Value& nameOrValue) {
    vm.setOf(o, "nodeType", Value::number(type));
    // A document passes null here and so becomes an element without a name, which is how write
    // later knows to print no tags for it.
    vm.setOf(o, "nodeName", type == kElement ? nameOrValue : Value::null());
    vm.setOf(o, "nodeValue", type == kElement ? Value::null() : nameOrValue);
    vm.setOf(o, "attributes", Value::object(vm.newObject()));
    vm.setOf(o, "childNodes", Value::object(vm.newArray()));
    for (const char* link : {"parentNode", "firstChild", "lastChild", "nextSibling", "previousSibling"})
        vm.setOf(o, link, Value::null());
    // The flag goes on each property the object has at this moment, so a for..in over a node does
    // not list the link fields.
    for (Property& p : o->properties()) p.flags |= kDontEnum;
}

Value newNode(Vm& vm, int type, const Value& nameOrValue) {
    Object* o = vm.newObject(nodeProto(vm));
    initNode(vm, o, type, nameOrValue);
    return Value::object(o);
}

// The links of a parent's children after its child list changed.
void relink(Vm& vm, const Value& parent) {
    // The child array is the source of truth and the links are derived from it: for [a, b], a gets
    // no previousSibling and b as nextSibling. Nodes that have left the array are not touched
    // here, which is why detach clears theirs itself.
    Object* list = childrenOf(vm, parent);
    if (!list) return;
    auto& e = list->elements;
    vm.set(parent, "firstChild", e.empty() ? Value::null() : e.front());
    vm.set(parent, "lastChild", e.empty() ? Value::null() : e.back());
    for (size_t i = 0; i < e.size(); ++i) {
        vm.set(e[i], "parentNode", parent);
        vm.set(e[i], "previousSibling", i > 0 ? e[i - 1] : Value::null());
        vm.set(e[i], "nextSibling", i + 1 < e.size() ? e[i + 1] : Value::null());
    }
}

// Takes the node out of its parent's array, then clears its own links, then relinks those that
// stay. A node without a parent is left as it is.
void detach(Vm& vm, const Value& node) {
    Value parent = vm.get(node, "parentNode");
    if (!isNode(parent)) return;
    if (Object* list = childrenOf(vm, parent)) {
        auto& e = list->elements;
        e.erase(std::remove_if(e.begin(), e.end(),
                               [&](const Value& v) { return v.isObject() && v.asObject() == node.asObject(); }),
                e.end());
    }
    vm.set(node, "parentNode", Value::null());
    vm.set(node, "previousSibling", Value::null());
    vm.set(node, "nextSibling", Value::null());
    // With the array already shortened, this closes the gap: after b leaves [a, b, c],
    // a.nextSibling is c and c.previousSibling is a.
    relink(vm, parent);
}

// True when `node` is `at` or one of its ancestors: it cannot become a child of `at`.
bool encloses(Vm& vm, const Value& node, Value at) {
    // The walk starts at `at` itself, so a node cannot become its own child. Scripts can write
    // parentNode and form a loop, hence the bound of 256 * 4 = 1024 steps, after which the answer
    // is false.
    for (int i = 0; i < kMaxXmlDepth * 4 && isNode(at); ++i, at = vm.get(at, "parentNode"))
        if (at.asObject() == node.asObject()) return true;
    return false;
}

// Inserts `node` into `parent` before `before` (at the end when it is not a child).
bool insert(Vm& vm, const Value& parent, const Value& node, const Value& before) {
    Object* list = childrenOf(vm, parent);
    // Refusals come before detach, so a move that is turned down here leaves the node where it
    // was.
    if (!list || !isNode(node) || encloses(vm, node, parent)) return false;
    // The node must leave its old parent before the position is sought, since that parent may be
    // this one. Moving a before c in [a, b, c] first gives [b, c], then finds c at 1 and yields
    // [b, a, c].
    detach(vm, node);
    auto& e = list->elements;
    // An undefined `before`, as appendChild passes, matches nothing and the search returns the
    // end. The same happens when `before` is the node itself, because it has just been detached.
    auto at = std::find_if(e.begin(), e.end(),
                           [&](const Value& v) { return before.isObject() && v.asObject() == before.asObject(); });
    vm.checkLength(e.size() + 1);
    e.insert(at, node);
    relink(vm, parent);
    return true;
}

// ---------------------------------------------------------------- parsing

std::string decodeEntities(const std::string& s) {
    // One pass from left to right whose output is not scanned again, so "&amp;lt;" becomes "&lt;"
    // and not "<".
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // Without a semicolon the name stays empty, matches nothing, and the ampersand is kept as
        // plain text.
        std::string name = semi == std::string::npos ? "" : s.substr(i + 1, semi - i - 1);
        const std::pair<const char*, char> named[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [n, c] : named)
            if (name == n) {
                out += c;
                done = true;
            }
        // Numeric references take decimal or hex digits: "&#65;" is read from the second character
        // of the name and "&#x41;" from the third, and both give A.
        if (!done && name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            char* end = nullptr;
            unsigned long code = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            // The end pointer must sit on the terminator, so "&#65z;" is refused. Zero and values
            // past the last Unicode code point are refused too, and an overflowing number fails
            // the same upper bound.
            if (end && *end == 0 && code > 0 && code < 0x110000) {
                appendUtf8(out, static_cast<char32_t>(code));
                done = true;
            }
        }
        // For an unknown name just the ampersand is written, and the loop goes on with the next
        // character, so "&foo;" comes out unchanged.
        if (!done) {
            out += '&';
            continue;
        }
        // The loop's own increment then steps past the semicolon.
        i = semi;
    }
    return out;
}

class Parser {
public:
    Parser(Vm& vm, const std::string& s, bool ignoreWhite) : vm_(vm), s_(s), ignoreWhite_(ignoreWhite) {}

    // Parses into `doc`; the status code (0 when the text is well formed).
    int parse(const Value& doc, std::string& xmlDecl, std::string& docType) {
        // This is the stack of open elements with the document at the bottom; new nodes go to its
        // back. For "<a>hi</a>", a is pushed, the text is added to a, and the closing tag leaves
        // the document alone again.
        std::vector<Value> open{doc};
        size_t i = 0;
        while (i < s_.size()) {
            if (s_[i] != '<') {
                size_t lt = s_.find('<', i);
                if (lt == std::string::npos) lt = s_.size();
                text(open.back(), decodeEntities(s_.substr(i, lt - i)));
                i = lt;
                continue;
            }
            // The order of these tests matters: comments and CDATA also begin with "<!", so they
            // must be tried before the doctype branch. Near the end of the text compare sees a
            // shorter piece, which simply does not match.
            if (s_.compare(i, 4, "<!--") == 0) {
                size_t end = s_.find("-->", i + 4);
                if (end == std::string::npos) return -5;
                i = end + 3;
            } else if (s_.compare(i, 9, "<![CDATA[") == 0) {
                size_t end = s_.find("]]>", i + 9);
                if (end == std::string::npos) return -2;
                // CDATA is stored raw, with no entity decoding, and bypasses text(), so a blank or
                // empty section still makes a node under ignoreWhite.
                add(open.back(), newNode(vm_, kText, Value::string(s_.substr(i + 9, end - i - 9))));
                i = end + 3;
            } else if (s_.compare(i, 2, "<?") == 0) {
                size_t end = s_.find("?>", i + 2);
                if (end == std::string::npos) return -3;
                // Declarations are appended as written, markers included, so several of them end
                // up joined in one string.
                xmlDecl += s_.substr(i, end + 2 - i);
                i = end + 2;
            } else if (s_.compare(i, 2, "<!") == 0) {
                size_t end = s_.find('>', i + 2);
                if (end == std::string::npos) return -4;
                docType += s_.substr(i, end + 1 - i);
                i = end + 1;
            } else if (s_.compare(i, 2, "</") == 0) {
                size_t end = s_.find('>', i + 2);
                if (end == std::string::npos) return -6;
                std::string name = trim(s_.substr(i + 2, end - i - 2));
                // With just the document on the stack there is no element to close, and popping
                // would remove the document itself.
                if (open.size() < 2) return -10;
                // The name must equal that of the innermost open element, case included:
                // "<a><b></a>" stops here because b is still open.
                if (vm_.toString(vm_.get(open.back(), "nodeName")) != name) return -9;
                open.pop_back();
                i = end + 1;
            } else {
                int status = element(open, i);
                if (status) return status;
            }
        }
        // Elements still open at the end give the same code as a mismatched close. Nodes added
        // before an error stay in the document.
        return open.size() > 1 ? -9 : 0;
    }

private:
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static std::string trim(const std::string& s) {
        size_t b = 0, e = s.size();
        while (b < e && space(s[b])) ++b;
        while (e > b && space(s[e - 1])) --e;
        return s.substr(b, e - b);
    }

    void add(const Value& parent, const Value& node) {
        if (Object* list = childrenOf(vm_, parent)) {
            vm_.checkLength(list->elements.size() + 1);
            list->elements.push_back(node);
        }
        relinkLast(parent);
    }
    // Links only the new last child (relinking all would be quadratic).
    void relinkLast(const Value& parent) {
        // Must run right after the push, because it takes the last entry for the new node. That
        // node's nextSibling is still null from initNode and needs no write.
        Object* list = childrenOf(vm_, parent);
        auto& e = list->elements;
        const Value& last = e.back();
        vm_.set(last, "parentNode", parent);
        vm_.set(last, "previousSibling", e.size() > 1 ? e[e.size() - 2] : Value::null());
        if (e.size() > 1) vm_.set(e[e.size() - 2], "nextSibling", last);
        if (e.size() == 1) vm_.set(parent, "firstChild", last);
        vm_.set(parent, "lastChild", last);
    }

    void text(const Value& parent, const std::string& t) {
        // The text arrives decoded, so a run made of "&#32;" counts as blank too. A run with at
        // least one other character keeps its surrounding spaces.
        if (ignoreWhite_ && std::all_of(t.begin(), t.end(), space)) return;
        if (!t.empty()) add(parent, newNode(vm_, kText, Value::string(t)));
    }

    // "<name a='v' ...>" or "<name/>" at i.
    int element(std::vector<Value>& open, size_t& i) {
        // On success `i` is moved past the tag. On a syntax error it stays put and the node has
        // not yet been added to the tree.
        size_t at = i + 1;
        size_t nameEnd = at;
        while (nameEnd < s_.size() && !space(s_[nameEnd]) && s_[nameEnd] != '>' && s_[nameEnd] != '/') ++nameEnd;
        if (nameEnd == at || nameEnd >= s_.size()) return -6;
        Value node = newNode(vm_, kElement, Value::string(s_.substr(at, nameEnd - at)));
        Value attributes = vm_.get(node, "attributes");
        at = nameEnd;
        for (;;) {
            while (at < s_.size() && space(s_[at])) ++at;
            if (at >= s_.size()) return -6;
            if (s_[at] == '>' || s_.compare(at, 2, "/>") == 0) break;
            // The name is whatever stands before the equals sign, trimmed, and blanks before the
            // quote are skipped, so "a = '1'" reads like "a='1'".
            size_t eq = s_.find('=', at);
            if (eq == std::string::npos) return -6;
            std::string name = trim(s_.substr(at, eq - at));
            size_t q = eq + 1;
            while (q < s_.size() && space(s_[q])) ++q;
            if (q >= s_.size() || (s_[q] != '"' && s_[q] != '\'') || name.empty()) return -6;
            // The value ends at the same kind of quote that opened it, so an apostrophe inside
            // double quotes is kept.
            size_t close = s_.find(s_[q], q + 1);
            if (close == std::string::npos) return -8;
            vm_.set(attributes, name, Value::string(decodeEntities(s_.substr(q + 1, close - q - 1))));
            at = close + 1;
        }
        add(open.back(), node);
        if (s_[at] == '/') {
            i = at + 2;
            return 0;
        }
        i = at + 1;
        // The stack counts the document, so 256 elements can be open at once and the next one
        // fails. By then it has been added to its parent; a self-closing tag at that level has
        // already returned and is accepted.
        if (open.size() > kMaxXmlDepth) return -6;
        open.push_back(node);
        return 0;
    }

    Vm& vm_;
    const std::string& s_;
    bool ignoreWhite_;
};

// ---------------------------------------------------------------- text form

void write(Vm& vm, const Value& node, std::string& out, int depth) {
    vm.checkLength(out.size());
    if (depth > kMaxXmlDepth) return;
    if (vm.toNumber(vm.get(node, "nodeType")) == kText) {
        out += escapeMarkup(vm.toString(vm.get(node, "nodeValue")));
        return;
    }
    Value name = vm.get(node, "nodeName");
    Object* list = childrenOf(vm, node);
    // A document has a null name, so neither tags nor attributes are written for it, just its
    // children.
    bool named = !name.isNullish();
    if (named) {
        out += "<" + vm.toString(name);
        Value attributes = vm.get(node, "attributes");
        if (attributes.isObject())
            for (const std::string& a : vm.enumerate(attributes.asObject()))
                out += " " + a + "=\"" + escapeMarkup(vm.toString(vm.get(attributes, a))) + "\"";
        if (!list || list->elements.empty()) {
            out += " />";
            return;
        }
        out += ">";
    }
    if (list) {
        // The recursion reads properties through the VM while this loop runs, so it walks a copy
        // that a change to the child array cannot invalidate.
        std::vector<Value> children = list->elements;
        for (const Value& c : children)
            if (isNode(c)) write(vm, c, out, depth + 1);
    }
    if (named) out += "</" + vm.toString(name) + ">";
}

Value cloneOf(Vm& vm, const Value& node, bool deep, int depth) {
    int type = static_cast<int>(vm.toNumber(vm.get(node, "nodeType")));
    // A null nodeName is passed on as it is, so the clone of a document is again nameless. The
    // copy starts without a parent or siblings.
    Value copy = newNode(vm, type == kText ? kText : kElement, vm.get(node, type == kText ? "nodeValue" : "nodeName"));
    Value attributes = vm.get(node, "attributes"), copied = vm.get(copy, "attributes");
    if (attributes.isObject())
        for (const std::string& a : vm.enumerate(attributes.asObject())) vm.set(copied, a, vm.get(attributes, a));
    // A shallow copy keeps its attributes but has an empty child list. A deep one drops the
    // children of nodes at the depth limit.
    if (deep && depth < kMaxXmlDepth)
        if (Object* list = childrenOf(vm, node)) {
            Object* into = childrenOf(vm, copy);
            for (const Value& c : std::vector<Value>(list->elements))
                if (isNode(c)) into->elements.push_back(cloneOf(vm, c, true, depth + 1));
            // The children were pushed straight into the array, so one relink at the end sets
            // their links in a single pass.
            relink(vm, copy);
        }
    return copy;
}

// ---------------------------------------------------------------- methods

Value nodeCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    int type = static_cast<int>(vm.toNumber(arg(a, 0)));
    initNode(vm, self.asObject(), type == kText ? kText : kElement, Value::string(vm.toString(arg(a, 1))));
    return Value();
}

Value appendChild(Vm& vm, const Value& self, Args& a) {
    // The result of insert is dropped: a refused move, such as a node into its own descendant,
    // passes silently for the script.
    insert(vm, self, arg(a, 0), Value());
    return Value();
}
Value insertBefore(Vm& vm, const Value& self, Args& a) {
    insert(vm, self, arg(a, 0), arg(a, 1));
    return Value();
}
Value removeNode(Vm& vm, const Value& self, Args&) {
    if (isNode(self)) detach(vm, self);
    return Value();
}
Value hasChildNodes(Vm& vm, const Value& self, Args&) {
    Object* list = childrenOf(vm, self);
    return Value::boolean(list && !list->elements.empty());
}
Value cloneNode(Vm& vm, const Value& self, Args& a) {
    return isNode(self) ? cloneOf(vm, self, vm.toBoolean(arg(a, 0)), 0) : Value();
}
Value nodeToString(Vm& vm, const Value& self, Args&) {
    std::string out;
    if (isNode(self)) write(vm, self, out, 0);
    return Value::string(out);
}

// XML: a document node (an element without a name) that parses its source.
Value parseXml(Vm& vm, const Value& self, Args& a) {
    if (!isNode(self)) return Value();
    if (Object* list = childrenOf(vm, self)) {
        // detach erases from the array being emptied, hence the loop over a copy.
        for (const Value& c : std::vector<Value>(list->elements)) detach(vm, c);
    }
    std::string xmlDecl, docType;
    // The parser holds a reference to the source string. That temporary lives until the end of
    // this full expression, so construction and parse() must stay chained.
    int status =
        Parser(vm, vm.toString(arg(a, 0)), vm.toBoolean(vm.get(self, "ignoreWhite"))).parse(self, xmlDecl, docType);
    vm.set(self, "status", Value::number(status));
    vm.set(self, "xmlDecl", xmlDecl.empty() ? Value() : Value::string(xmlDecl));
    vm.set(self, "docTypeDecl", docType.empty() ? Value() : Value::string(docType));
    return Value();
}

Value xmlCtor(Vm& vm, const Value& self, Args& a) {
    if (!vm.constructing()) return Value();
    initNode(vm, self.asObject(), kElement, Value::null());
    vm.setOf(self.asObject(), "status", Value::number(0));
    // A null or undefined argument leaves an empty document with status 0; otherwise it would be
    // turned into text and parsed.
    if (!a.empty() && !a[0].isNullish()) {
        Args src{a[0]};
        // Calling by name lets a script's own parseXML take part in construction.
        vm.callMethod(self, "parseXML", src);
    }
    return Value();
}

Value createElement(Vm& vm, const Value&, Args& a) {
    return newNode(vm, kElement, Value::string(vm.toString(arg(a, 0))));
}
Value createTextNode(Vm& vm, const Value&, Args& a) {
    return newNode(vm, kText, Value::string(vm.toString(arg(a, 0))));
}

Value xmlLoad(Vm& vm, const Value& self, Args& a) {
    if (!isNode(self) || a.empty()) return Value::boolean(false);
    vm.set(self, "loaded", Value::boolean(false));
    // The undefined argument is what the default onData takes for failure. The true returned below
    // says that the call was accepted, not that anything was loaded.
    reportLoadFailure(vm, self, "onData", {Value()});
    return Value::boolean(true);
}
Value xmlSendAndLoad(Vm& vm, const Value&, Args& a) {
    if (a.size() < 2 || !isNode(a[1])) return Value::boolean(false);
    // The outcome is reported to the target document in the second argument, not to the object
    // whose method was called.
    reportLoadFailure(vm, a[1], "onData", {Value()});
    return Value::boolean(true);
}
Value xmlSend(Vm&, const Value&, Args& a) { return Value::boolean(!a.empty()); }

// The default onData: undefined is a failed load; text is parsed.
Value xmlOnData(Vm& vm, const Value& self, Args& a) {
    Value src = arg(a, 0);
    bool ok = !src.isUndefined();
    // Success means that text arrived, not that it was well formed: malformed text still gives
    // loaded = true, and the fault shows in status. Parsing comes before onLoad so that the
    // handler finds the finished tree.
    if (ok) {
        Args text{src};
        vm.callMethod(self, "parseXML", text);
    }
    vm.set(self, "loaded", Value::boolean(ok));
    Args result{Value::boolean(ok)};
    vm.callMethod(self, "onLoad", result);
    return Value();
}

Value nothing(Vm&, const Value&, Args&) { return Value(); }

struct Method {
    const char* name;
    Native fn;
};

}  // namespace

void installXmlClasses(Vm& vm) {
    Object* proto = vm.newObject();
    vm.define(vm.global, "XMLNode", Value::object(vm.newFunction(nodeCtor, proto)));
    for (const Method& m : {Method{"appendChild", appendChild},
                            {"insertBefore", insertBefore},
                            {"removeNode", removeNode},
                            {"hasChildNodes", hasChildNodes},
                            {"cloneNode", cloneNode},
                            {"toString", nodeToString}})
        vm.defineFn(proto, m.name, m.fn);

    // Documents inherit from the node prototype, which gives them appendChild, toString and the
    // rest without being listed again.
    Object* xmlProto = vm.newObject(proto);
    vm.define(vm.global, "XML", Value::object(vm.newFunction(xmlCtor, xmlProto)));
    for (const Method& m : {Method{"parseXML", parseXml},
                            {"createElement", createElement},
                            {"createTextNode", createTextNode},
                            {"load", xmlLoad},
                            {"send", xmlSend},
                            {"sendAndLoad", xmlSendAndLoad},
                            {"onData", xmlOnData},
                            {"addRequestHeader", nothing},
                            {"getBytesLoaded", nothing},
                            {"getBytesTotal", nothing}})
        vm.defineFn(xmlProto, m.name, m.fn);
    // This is a default on the prototype. parseXml reads it through the document, so a script can
    // set it for one document or for all.
    vm.define(xmlProto, "ignoreWhite", Value::boolean(false), 0);
    vm.define(xmlProto, "contentType", Value::string("application/x-www-form-urlencoded"), 0);
}

}  // namespace swf::avm1
