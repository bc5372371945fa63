// E4X: XML and XMLList. A node is a collected object (element, text, comment, processing
// instruction or attribute) with its name as a URI and a local name, its namespace
// declarations, attributes, children and parent; a list holds nodes and, for lists that a
// property read made, the object and name it came from, so that assigning to an empty list
// adds to that object. Text is parsed with the XML class' settings and printed as
// toXMLString prints it, pretty printing included.
#include "swfplayer/avm2/xml.h"

#include "swfplayer/avm2/library.h"
#include "swfplayer/base/limits.h"

#include <algorithm>
#include <unordered_map>

namespace swf::avm2 {

// Implements the XML and XMLList values of the script engine: a parser that builds a tree of nodes
// from text, name matching, tree edits, a printer, equality, and the methods scripts call. The
// interpreter comes in through the xml functions near the end, which turn a property name into an
// index or an XName and then read or change nodes with the helpers above them. Lists point at the
// same nodes as the tree, so a write through a list changes the tree. Settings and the default
// namespace sit in one XmlState per Vm, which parser, matcher and printer consult while they run.
struct XmlState {
    bool ignoreComments = true, ignoreProcessingInstructions = true, ignoreWhitespace = true;
    bool prettyPrinting = true;
    int prettyIndent = 2;
    bool defaultNsSet = false;
    std::u16string defaultNs;
    uint32_t visits = 0;  // nodes walked, for the time limit
};

namespace {

// The order matters: nodeKind() uses the numeric value as an index into its table of kind names,
// so a kind added or moved here needs the same change there.
enum class XKind : uint8_t { Element, Text, Comment, Instruction, Attribute };

// An empty prefix stands for a default namespace declaration (xmlns="..."), a filled one for
// xmlns:prefix="...".
struct Decl {
    std::u16string prefix, uri;
};

// One class serves the five kinds, and the kind decides which fields count. Elements use decls,
// attrs and kids and keep their text in Text children, not in value. Attributes, text, comments
// and instructions keep their content in value, and an instruction has its target in local.
class XmlNode : public Object {
public:
    using Object::Object;
    // Marks downwards and upwards, so a script that holds just one deep child keeps the whole tree
    // above it alive, and parent() still works on it.
    void trace(Gc& gc) override {
        Object::trace(gc);
        for (XmlNode* a : attrs) gc.mark(static_cast<Cell*>(a));
        for (XmlNode* k : kids) gc.mark(static_cast<Cell*>(k));
        gc.mark(static_cast<Cell*>(parent));
    }
    XKind nodeKind = XKind::Element;
    // Set for text that came from a CDATA section. Such text skips the whitespace trimming in
    // addText and is printed back inside a CDATA section without escaping.
    bool cdata = false;
    // An empty prefix with this flag set means the name was written without one. With the flag
    // clear nothing is known about the prefix and the printer picks one.
    bool hasPrefix = false;  // the prefix the name was written with, if any
    // Names compare by uri and local; prefix serves printing and namespace() and plays no part in
    // matches() or nodesEqual().
    std::u16string uri, local, prefix, value;
    // Holds just the declarations written on this element. The ones in force are found by walking
    // up the parents, see inScope() and Printer::top().
    std::vector<Decl> decls;
    std::vector<XmlNode*> attrs, kids;
    // The element this node was last inserted into, or null for a free node. Another element may
    // still list the node among its kids, so code that detaches a node compares this link first.
    XmlNode* parent = nullptr;
};

// A list refers to nodes and does not own or copy them: the items may sit in a tree, in several
// lists, or nowhere. Order is the order in which they were found or added.
class XmlListObject : public Object {
public:
    using Object::Object;
    void trace(Gc& gc) override {
        Object::trace(gc);
        for (XmlNode* i : items) gc.mark(static_cast<Cell*>(i));
        gc.mark(target);
    }
    std::vector<XmlNode*> items;
    Object* target = nullptr;  // where a read found the items (XML or XMLList)
    // hasTargetName is false after a wildcard read, when there is no name to give a node that an
    // assignment creates. targetAttr tells whether that node would be an attribute or an element.
    bool hasTargetName = false, targetAttr = false;
    std::u16string targetUri, targetLocal;
};

// An array, not a string object: nothing of the player allocates while its module loads (a
// control DLL that ran out of memory then would fail to load rather than to make a control).
constexpr char16_t kXmlUri[] = u"http://www.w3.org/XML/1998/namespace";

// Creates the settings on first use. Later changes are written into the same object, so a
// reference taken from here stays good while a setter or setSettings runs.
XmlState& state(Vm& vm) {
    if (!vm.xml) vm.xml = std::make_shared<XmlState>();
    return *vm.xml;
}

// The new node has no parent and no name. checkLimits runs before the allocation, so a script that
// makes nodes in a loop is stopped here too.
XmlNode* newNode(Vm& vm, XKind kind) {
    vm.checkLimits();
    ClassObject* c = vm.builtin("XML");
    auto* n = vm.alloc<XmlNode>(ObjKind::Xml, c->instanceTraits.get(), c->prototypeObj);
    n->cls = c;
    n->nodeKind = kind;
    return n;
}

// The list starts with no items and no target; readNamed and elements() fill in the target
// afterwards.
XmlListObject* newList(Vm& vm) {
    vm.checkLimits();
    ClassObject* c = vm.builtin("XMLList");
    auto* l = vm.alloc<XmlListObject>(ObjKind::XmlList, c->instanceTraits.get(), c->prototypeObj);
    l->cls = c;
    return l;
}

// Null for anything that is not a single node, lists included, so callers can use the result as
// the test as well as the cast.
XmlNode* asNode(Value v) { return v.isObject() && v.o->kind == ObjKind::Xml ? static_cast<XmlNode*>(v.o) : nullptr; }
XmlListObject* asList(Value v) {
    return v.isObject() && v.o->kind == ObjKind::XmlList ? static_cast<XmlListObject*>(v.o) : nullptr;
}

// The nodes a value stands for: one XML node, a list's items, nothing otherwise.
std::vector<XmlNode*> itemsOf(Value v) {
    // The result is a copy of the pointers. Callers may change the list or the tree while they go
    // through it without upsetting their loop.
    if (XmlNode* n = asNode(v)) return {n};
    if (XmlListObject* l = asList(v)) return l->items;
    return {};
}

// Every step of a walk over a tree: nesting past kMaxXmlDepth is a stack overflow, and the
// time limit is looked at every few thousand nodes (a node may be reached along many paths).
void depthCheck(Vm& vm, int depth) {
    // Callers pass 0 for the node they start at and depth + 1 for its children, so the limit
    // counts nesting below the start and not the number of nodes.
    if (depth > kMaxXmlDepth) vm.throwError("Error", 1023);
    // The counter lives in the shared state and runs on across walks, so many short walks reach
    // the check just as one long walk does. The mask 0xFFF lets one visit in 4096 through, and
    // wrapping at 32 bits does not disturb that.
    if ((++state(vm).visits & 0xFFF) == 0) vm.checkLimits();
}

// The four characters that XML counts as white space. Others, such as a no-break space, are
// content and survive trimming.
bool isWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Text made of nothing but white space gives an empty string, because a runs up to b and the
// second loop then has nothing to do. Inner white space stays: " a  b " becomes "a  b".
std::u16string trimmed(const std::u16string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isWhite(s[a])) ++a;
    while (b > a && isWhite(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// XML's NameStartChar and NameChar.
bool isNameStart(char16_t c) {
    // The colon is included, so readName takes a prefixed name in one piece; checkQName and split
    // deal with it later. Surrogates lie outside these ranges, so a character above U+FFFF ends a
    // name.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD);
}
// What may follow the first character of a name. readName tests the first character with this as
// well, so it accepts a name that starts with a digit.
bool isNameChar(char16_t c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

// --- Parsing ---

struct RawAttr {
    // Attributes are kept in this raw form until the whole start tag is read, because a
    // declaration further right may bind the prefix of one further left.
    std::u16string name, value;
};

// Holds references to the settings and the text, so both must outlive it. It is meant for one run:
// p moves forward through s, and an error leaves by throwing with the half-built tree dropped.
struct Parser {
    Vm& vm;
    const XmlState& st;
    const std::u16string& s;
    size_t p = 0;

    [[noreturn]] void fail(int id, const std::vector<std::string>& args = {}) { vm.throwError("TypeError", id, args); }

    // Near the end of the text compare sees fewer than n characters and reports a difference, so
    // no length test is needed. p must not be past the end.
    bool at(const char16_t* lit) const {
        size_t n = std::char_traits<char16_t>::length(lit);
        return s.compare(p, n, lit) == 0;
    }

    // May return an empty string when no name starts here; the callers treat that as malformed
    // input.
    std::u16string readName() {
        size_t start = p;
        while (p < s.size() && isNameChar(s[p])) ++p;
        return s.substr(start, p - start);
    }

    // QName ::= (NCName ':')? NCName
    void checkQName(const std::u16string& q) {
        // Rejects a colon at the start, a colon at the end and a second colon: ":a", "a:" and
        // "a:b:c" fail, "a" and "a:b" pass.
        size_t colon = q.find(u':');
        if (colon == 0 || (colon != std::u16string::npos &&
                           (colon + 1 == q.size() || q.find(u':', colon + 1) != std::u16string::npos)))
            vm.throwError("TypeError", 1084, {utf16ToUtf8(q)});
    }

    void skipWhite() {
        while (p < s.size() && isWhite(s[p])) ++p;
    }

    // Replaces character and entity references. What cannot be decoded is copied as it stands,
    // starting with the ampersand, so "a & b" and "&foo;" come through unchanged instead of
    // failing.
    std::u16string decode(const std::u16string& raw) {
        std::u16string out;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != u'&') {
                out += raw[i];
                continue;
            }
            // A reference longer than the limit is not looked at, so a lone ampersand does not
            // swallow text up to some distant semicolon. The limit counts from the ampersand to
            // the semicolon: "&quot;" has a distance of 5.
            size_t semi = raw.find(u';', i);
            if (semi == std::u16string::npos || semi - i > 12) {
                out += raw[i];
                continue;
            }
            std::u16string ent = raw.substr(i + 1, semi - i - 1);
            char32_t cp = 0;
            if (ent == u"lt") cp = u'<';
            else if (ent == u"gt") cp = u'>';
            else if (ent == u"amp") cp = u'&';
            else if (ent == u"quot") cp = u'"';
            else if (ent == u"apos") cp = u'\'';
            else if (ent.size() > 1 && ent[0] == u'#') {
                // Just the lower case x marks a hexadecimal reference. The loop then starts behind
                // it, at index 2, or at index 1 for a decimal one.
                bool hex = ent[1] == u'x';
                for (size_t k = hex ? 2 : 1; k < ent.size(); ++k) {
                    char16_t c = ent[k];
                    int d = c >= u'0' && c <= u'9'          ? c - u'0'
                            : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                            : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                            : -1;
                    // The range is tested before the multiplication. cp is at most 0x10FFFF there,
                    // so the next value still fits in 32 bits however many digits follow.
                    if (d < 0 || cp > 0x10FFFF) {
                        cp = 0;
                        break;
                    }
                    // For "&#x41;" the digits 4 and 1 give 0 * 16 + 4 = 4 and then 4 * 16 + 1 =
                    // 65, the letter A.
                    cp = cp * (hex ? 16 : 10) + d;
                }
            }
            // Zero stands for "not decoded" as well as for a reference to character 0, so "&#0;"
            // is left as text too. The last digit may also have pushed cp over the limit, hence
            // the second test.
            if (cp == 0 || cp > 0x10FFFF) {
                out += raw[i];
                continue;
            }
            // Above U+FFFF two UTF-16 units are needed. For 0x1F600 the remainder is 0xF600, which
            // gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (cp >> 10));
                out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                out += static_cast<char16_t>(cp);
            }
            // Continues behind the semicolon once the loop adds one. The decoded character is not
            // scanned again, so "&amp;lt;" yields "&lt;" and not "<".
            i = semi;
        }
        return out;
    }

    // The URIs bound to each prefix by the elements open at this point, innermost last.
    std::unordered_map<std::u16string, std::vector<std::u16string>> bound;

    // Has to be paired with undeclare on the same list of declarations when the element closes;
    // otherwise its prefixes would stay bound for the siblings that follow.
    void declare(const std::vector<Decl>& decls) {
        for (const Decl& d : decls) bound[d.prefix].push_back(d.uri);
    }
    // Pops one binding per declaration, which brings back what an outer element bound to the
    // prefix. The list must be the one passed to declare, or pop_back could hit an empty stack.
    void undeclare(const std::vector<Decl>& decls) {
        for (const Decl& d : decls) bound[d.prefix].pop_back();
    }
    // Returns false just for a prefix that nobody declared. The xml prefix is built in, and an
    // empty prefix without a declaration means no namespace, which is a success with an empty URI.
    bool lookup(const std::u16string& prefix, std::u16string* uri) {
        if (prefix == u"xml") {
            *uri = kXmlUri;
            return true;
        }
        auto it = bound.find(prefix);
        if (it != bound.end() && !it->second.empty()) {
            *uri = it->second.back();
            return true;
        }
        uri->clear();
        return prefix.empty();
    }

    void addText(XmlNode* parent, std::u16string text, bool cdata) {
        // With ignoreWhitespace set, ordinary text loses its outer blanks and text that was all
        // blank makes no node. CDATA is exempt, so even a blank or empty section becomes a node.
        if (!cdata && st.ignoreWhitespace) {
            text = trimmed(text);
            if (text.empty()) return;
        }
        XmlNode* t = newNode(vm, XKind::Text);
        t->value = std::move(text);
        t->cdata = cdata;
        t->parent = parent;
        parent->kids.push_back(t);
    }

    // The content of `root` to the end of the text. Elements nest on a stack of their own,
    // so that any depth parses; the walks over the tree are what is bounded.
    void content(XmlNode* root) {
        // The name is kept as it was written, prefix included, because an end tag must repeat that
        // spelling: a different prefix bound to the same URI does not close the element.
        struct Open {
            XmlNode* node;
            std::u16string name;
        };
        std::vector<Open> open;
        XmlNode* parent = root;
        // One construct is consumed per round and p moves forward in each branch that continues,
        // so the loop ends. parent is the innermost open element, or root when the stack is empty.
        for (;;) {
            if (p >= s.size()) {
                // Text may end just when nothing is open; the error names the innermost element
                // left unclosed.
                if (!open.empty()) fail(1085, {utf16ToUtf8(open.back().name), utf16ToUtf8(open.back().name)});
                return;
            }
            // Character data runs up to the next "<". It is accepted outside elements as well,
            // since the input is treated as the content of root and not as a document.
            if (s[p] != u'<') {
                size_t end = s.find(u'<', p);
                if (end == std::u16string::npos) end = s.size();
                addText(parent, decode(s.substr(p, end - p)), false);
                p = end;
                continue;
            }
            if (at(u"</")) {
                p += 2;
                std::u16string name = readName();
                skipWhite();
                // White space is allowed between the name and ">", as in "</a >", but nothing else
                // is.
                if (p >= s.size() || s[p] != u'>') fail(1090);
                ++p;
                // An end tag without an open element. This has to come before the comparison
                // below, which looks at open.back().
                if (open.empty()) fail(1088);
                if (name != open.back().name)
                    fail(1085, {utf16ToUtf8(open.back().name), utf16ToUtf8(open.back().name)});
                // The element's own declarations go out of force here, before its siblings are
                // read. open.back() must still be there, so the pop comes after.
                undeclare(open.back().node->decls);
                open.pop_back();
                parent = open.empty() ? root : open.back().node;
                continue;
            }
            if (at(u"<!--")) {
                // The search starts behind the opening "<!--", so its dashes cannot count as part
                // of the end.
                size_t end = s.find(u"-->", p + 4);
                if (end == std::u16string::npos) fail(1094);
                if (!st.ignoreComments) {
                    XmlNode* c = newNode(vm, XKind::Comment);
                    c->value = s.substr(p + 4, end - p - 4);
                    c->parent = parent;
                    parent->kids.push_back(c);
                }
                p = end + 3;
                continue;
            }
            // Checked on its own because the content may hold "<" and "&", which stand for
            // themselves here: the text is passed on without decode.
            if (at(u"<![CDATA[")) {
                size_t end = s.find(u"]]>", p + 9);
                if (end == std::u16string::npos) fail(1091);
                addText(parent, s.substr(p + 9, end - p - 9), true);
                p = end + 3;
                continue;
            }
            if (at(u"<!DOCTYPE")) {
                // An internal subset in brackets can hold ">" of its own. In <!DOCTYPE a [<!ENTITY
                // b "c">]> the first ">" is met at nest 1 and skipped, the "]" brings nest back to
                // 0, and the last ">" ends the loop. Nothing of the declaration is kept.
                int nest = 0;
                for (p += 9; p < s.size(); ++p) {
                    if (s[p] == u'[') ++nest;
                    else if (s[p] == u']') --nest;
                    else if (s[p] == u'>' && nest <= 0) break;
                }
                if (p >= s.size()) fail(1093);
                ++p;
                continue;
            }
            if (at(u"<?")) {
                size_t end = s.find(u"?>", p + 2);
                if (end == std::u16string::npos) fail(1097);
                p += 2;
                skipWhite();
                std::u16string target = readName();
                // "?" is neither white space nor a name character, so p cannot have run past end
                // and the length is not negative.
                std::u16string body = s.substr(p, end - p);
                p = end + 2;
                std::u16string lower = target;
                // Adding 32 turns an ASCII capital into its small letter, so <?XML ...?> is
                // recognised as a declaration as well.
                for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? c + 32 : c;
                if (target.empty()) fail(1097);
                // The XML declaration is dropped whatever the settings say. Other instructions
                // become nodes when the settings keep them.
                if (lower == u"xml" || st.ignoreProcessingInstructions) continue;
                // White space between target and data is a separator and not data. The printer
                // puts one blank back.
                size_t b = 0;
                while (b < body.size() && isWhite(body[b])) ++b;
                XmlNode* pi = newNode(vm, XKind::Instruction);
                pi->local = target;
                pi->value = body.substr(b);
                pi->parent = parent;
                parent->kids.push_back(pi);
                continue;
            }
            std::u16string qname;
            // A null result means the element was empty (<a/>) and is complete, so it must not go
            // on the stack. It has been added to its parent by then.
            if (XmlNode* e = element(parent, &qname)) {
                open.push_back({e, std::move(qname)});
                parent = e;
            }
        }
    }

    // An element's start tag; the element if its content follows.
    XmlNode* element(XmlNode* parent, std::u16string* nameOut) {
        ++p;  // '<'
        // Reads the tag in two stages: names and raw attributes first, then declarations and
        // namespace lookup. nameOut is written just when the element stays open.
        std::u16string qname = readName();
        if (qname.empty()) fail(1090);
        checkQName(qname);
        std::vector<RawAttr> raw;
        bool empty = false;
        for (;;) {
            // Remembers where the round began, to notice a missing blank. In <a b="1"c="2"> the
            // second round finds c with p unmoved and fails; "/>" and ">" are tested first because
            // they need no blank.
            size_t before = p;
            skipWhite();
            if (p >= s.size()) fail(1096);
            if (at(u"/>")) {
                p += 2;
                empty = true;
                break;
            }
            if (s[p] == u'>') {
                ++p;
                break;
            }
            if (p == before) fail(1090);
            RawAttr a;
            a.name = readName();
            if (a.name.empty()) fail(1090);
            checkQName(a.name);
            skipWhite();
            if (p >= s.size() || s[p] != u'=') fail(1090);
            ++p;
            skipWhite();
            if (p >= s.size() || (s[p] != u'"' && s[p] != u'\'')) fail(1090);
            // The closing quote must be the same character as the opening one, so the other kind
            // may appear inside the value.
            char16_t q = s[p++];
            size_t end = s.find(q, p);
            if (end == std::u16string::npos) fail(1095);
            a.value = decode(s.substr(p, end - p));
            p = end + 1;
            // Compares the names as they were written. An element has few attributes as a rule, so
            // a plain scan over the earlier ones is enough.
            for (const RawAttr& other : raw)
                if (other.name == a.name) fail(1104, {utf16ToUtf8(a.name), utf16ToUtf8(qname)});
            raw.push_back(std::move(a));
        }
        XmlNode* e = newNode(vm, XKind::Element);
        e->parent = parent;
        // Hanging the element on its parent before its attributes are made keeps it reachable from
        // root while further nodes are allocated.
        parent->kids.push_back(e);
        // First pass: declarations only. They are taken out of the attributes because they are
        // stored in decls and are not returned by attributes().
        for (const RawAttr& a : raw) {
            if (a.name == u"xmlns") e->decls.push_back({u"", a.value});
            else if (a.name.rfind(u"xmlns:", 0) == 0) e->decls.push_back({a.name.substr(6), a.value});
        }
        // Splits a name at its colon and returns whether it had one. checkQName has run before, so
        // both halves of "a:b" are filled.
        auto split = [&](const std::u16string& q, std::u16string* prefix, std::u16string* local) {
            size_t colon = q.find(u':');
            if (colon == std::u16string::npos) {
                prefix->clear();
                *local = q;
                return false;
            }
            *prefix = q.substr(0, colon);
            *local = q.substr(colon + 1);
            return true;
        };
        // Set even for a name without a prefix: the printer then knows that the empty prefix was
        // the author's choice and tries it first.
        e->hasPrefix = true;
        split(qname, &e->prefix, &e->local);
        // Must come before the lookups below, as an element may use a prefix it declares itself:
        // <p:a xmlns:p="u"/> gets the URI "u".
        declare(e->decls);
        if (!lookup(e->prefix, &e->uri)) fail(1083, {utf16ToUtf8(e->prefix), utf16ToUtf8(e->local)});
        for (const RawAttr& a : raw) {
            if (a.name == u"xmlns" || a.name.rfind(u"xmlns:", 0) == 0) continue;
            XmlNode* at = newNode(vm, XKind::Attribute);
            at->hasPrefix = true;
            // An attribute without a prefix is in no namespace, so its uri stays empty and the
            // default namespace is not consulted. This differs from the element name above.
            if (split(a.name, &at->prefix, &at->local)) {
                if (!lookup(at->prefix, &at->uri)) fail(1083, {utf16ToUtf8(at->prefix), utf16ToUtf8(at->local)});
            }
            at->value = a.value;
            at->parent = e;
            e->attrs.push_back(at);
        }
        // No end tag will come to take the declarations back, so it is done here. Without it they
        // would leak into the following siblings.
        if (empty) {
            undeclare(e->decls);
            return nullptr;
        }
        *nameOut = qname;
        return e;
    }
};

// Parses `text` as the content of an element in the default namespace; the nodes come back
// without a parent.
std::vector<XmlNode*> parseFragment(Vm& vm, const std::u16string& text) {
    // The root made here is just a holder for the parsed nodes. It carries the default namespace
    // as a declaration, so names without a prefix resolve to it through the parser's normal
    // lookup.
    XmlState& st = state(vm);
    XmlNode* root = newNode(vm, XKind::Element);
    if (st.defaultNsSet) root->decls.push_back({u"", st.defaultNs});
    Value pin = Value::object(root);
    (void)pin;
    Parser parser{vm, st, text, 0, {}};
    // The holder is no parsed element, so its declarations are entered by hand. They stay in force
    // to the end, and the parser is thrown away afterwards.
    parser.declare(root->decls);
    parser.content(root);
    for (XmlNode* k : root->kids) {
        // Cuts the link to the holder, so that parent() of a parsed node gives nothing and
        // printing does not find the holder's declaration.
        k->parent = nullptr;
        // The default namespace the text was read in stays declared where it is used.
        if (k->nodeKind == XKind::Element && st.defaultNsSet && !st.defaultNs.empty() && k->uri == st.defaultNs) {
            // A default declaration of the element's own takes priority. A second one with the
            // same empty prefix would make the list ambiguous.
            bool declared = false;
            for (const Decl& d : k->decls) declared |= d.prefix.empty();
            if (!declared) k->decls.insert(k->decls.begin(), Decl{u"", st.defaultNs});
        }
    }
    return root->kids;
}

// Applies the comment and instruction settings to a tree that exists already, as the parser does
// while reading. x itself is kept even if it is a comment; just its descendants are dropped.
void dropIgnored(Vm& vm, XmlNode* x, int depth) {
    depthCheck(vm, depth);
    const XmlState& st = state(vm);
    // The index moves on just when a child stays, since erasing shifts the next child into the
    // same place.
    for (size_t i = 0; i < x->kids.size();) {
        XmlNode* k = x->kids[i];
        if ((k->nodeKind == XKind::Comment && st.ignoreComments) ||
            (k->nodeKind == XKind::Instruction && st.ignoreProcessingInstructions)) {
            k->parent = nullptr;
            x->kids.erase(x->kids.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        if (k->nodeKind == XKind::Element) dropIgnored(vm, k, depth + 1);
        ++i;
    }
}

// Makes a free text node. The string is taken literally: markup in it is not parsed and gets
// escaped when printed.
XmlNode* textNode(Vm& vm, const std::u16string& s) {
    XmlNode* t = newNode(vm, XKind::Text);
    t->value = s;
    return t;
}

// ToXML of a value that is not XML already.
XmlNode* toXml(Vm& vm, Value v) {
    // Null and undefined give an empty text node instead of an error.
    if (v.isNullish()) return textNode(vm, u"");
    if (XmlNode* n = asNode(v)) return n;
    if (XmlListObject* l = asList(v)) {
        // A list converts when it has exactly one item, and the result is that very node and not a
        // copy. Empty and longer lists throw.
        if (l->items.size() == 1) return l->items[0];
        vm.throwError("TypeError", 1088);
    }
    std::u16string s = vm.toU16(v);
    std::u16string t = trimmed(s);
    // A string counts as markup when its first non-blank character is "<". Otherwise it becomes
    // text with its blanks intact: " a " stays three characters long, although the test ran on the
    // trimmed copy.
    if (t.empty() || t[0] != u'<') return textNode(vm, s);
    std::vector<XmlNode*> nodes = parseFragment(vm, t);
    if (nodes.size() > 1) {
        // One element with comments, instructions, CDATA sections or blank text beside it is
        // that element, as the reference reads it; anything else is more than one node.
        XmlNode* element = nullptr;
        // A blank or CDATA text, a comment or an instruction is passed over. For "<!--c--><a/>"
        // with comments kept the two nodes yield a; "<a/><b/>" fails at the second element and
        // "<a/>text" at the text.
        for (XmlNode* n : nodes) {
            bool aside = n->nodeKind == XKind::Comment || n->nodeKind == XKind::Instruction ||
                         (n->nodeKind == XKind::Text && (n->cdata || trimmed(n->value).empty()));
            if (aside) continue;
            if (n->nodeKind != XKind::Element || element) vm.throwError("TypeError", 1088);
            element = n;
        }
        if (!element) vm.throwError("TypeError", 1088);
        return element;
    }
    // Possible when the string held nothing but parts the settings drop, such as one comment with
    // ignoreComments on.
    if (nodes.empty()) return textNode(vm, u"");
    if (nodes.size() > 1) vm.throwError("TypeError", 1088);
    return nodes[0];
}

// Builds a new list in each case, also from a list, so changing the result's items leaves the
// given list alone. The nodes themselves are shared and not copied.
XmlListObject* toXmlList(Vm& vm, Value v) {
    XmlListObject* l = newList(vm);
    if (v.isNullish()) return l;
    if (XmlListObject* from = asList(v)) {
        l->items = from->items;
        return l;
    }
    if (XmlNode* n = asNode(v)) {
        l->items.push_back(n);
        return l;
    }
    // No count is enforced, unlike in toXml: "<a/><b/>" gives two items and an empty string gives
    // none.
    l->items = parseFragment(vm, trimmed(vm.toU16(v)));
    return l;
}

// Copies the node with its attributes and children, and links the copies among themselves. The top
// copy gets the parent passed in but is not added to that parent's kids; callers pass null and
// insert it themselves.
XmlNode* deepCopy(Vm& vm, XmlNode* x, XmlNode* parent, int depth) {
    depthCheck(vm, depth);
    XmlNode* c = newNode(vm, x->nodeKind);
    c->cdata = x->cdata;
    c->hasPrefix = x->hasPrefix;
    c->uri = x->uri;
    c->local = x->local;
    c->prefix = x->prefix;
    c->value = x->value;
    c->decls = x->decls;
    c->parent = parent;
    for (XmlNode* a : x->attrs) c->attrs.push_back(deepCopy(vm, a, c, depth + 1));
    for (XmlNode* k : x->kids) c->kids.push_back(deepCopy(vm, k, c, depth + 1));
    return c;
}

// --- Names ---

struct XName {
    // A property name in the form that tree walks need. attr picks attributes over children; uris
    // lists the namespaces that are accepted, and it is not consulted when anyNs is set.
    bool anyName = false, anyNs = false, attr = false;
    bool elementsOnly = false;  // *::* matches elements only; * in namespaces text as well
    std::u16string local;
    std::vector<std::u16string> uris;
    // Set when the name was qualified with a namespace of its own. uris[0] is then that namespace,
    // and new nodes are put in it.
    bool explicitNs = false;
    bool matches(const XmlNode* x) const {
        // Attribute names match attributes and nothing else, and child names match no attribute,
        // so x.a and x.@a cannot mix.
        if (attr != (x->nodeKind == XKind::Attribute)) return false;
        bool named = x->nodeKind == XKind::Element || x->nodeKind == XKind::Attribute;
        // Text, comments and instructions have no name to compare, so just a wildcard can reach
        // them. An instruction is not matched by its target.
        if (!anyName && (!named || x->local != local)) return false;
        if (anyNs) return named || !elementsOnly;
        // Text, comments and instructions are in no namespace.
        static const std::u16string kNone;
        return std::find(uris.begin(), uris.end(), named ? x->uri : kNone) != uris.end();
    }
    // The namespace for a node that an assignment creates: the qualifier if there was one, else
    // the default namespace. Attributes do not take the default, in line with the parser.
    std::u16string newUri(Vm& vm) const {
        if (explicitNs && !uris.empty()) return uris[0];
        XmlState& st = state(vm);
        return !attr && st.defaultNsSet ? st.defaultNs : u"";
    }
};

// Builds the match rule from what the interpreter has: the multiname with its flags and namespace
// set, the final name and a run-time namespace. mn may be null, as in hasOwnProperty, and then the
// name is a plain string.
XName xname(Vm& vm, const Multiname* mn, Str* name, Namespace* ns) {
    XName n;
    n.attr = mn && mn->attribute;
    n.local = name ? name->s : u"";
    // The "@" form counts just for names computed at run time, as in x["@id"]. A name from the
    // code marks attributes with its own flag.
    if (!n.attr && (!mn || mn->runtimeName) && !n.local.empty() && n.local[0] == u'@') {
        n.attr = true;
        n.local.erase(0, 1);
    }
    n.anyName = (mn && mn->anyName) || n.local == u"*";
    // A namespace given at run time replaces the set. The exception is the public namespace passed
    // along with a multiname that lists several: then the whole set is searched, in the last
    // branch.
    if (ns && !(ns == vm.publicNs() && mn && !mn->runtimeNs && mn->nss.size() > 1)) {
        n.uris.push_back(ns->uri->s);
        n.explicitNs = ns != vm.publicNs();
    } else if (!mn || mn->anyNs) {
        // With a multiname this is a name in any namespace. Without one it is a plain string,
        // where just "*" reaches across namespaces.
        n.anyNs = mn != nullptr || n.anyName;
        n.elementsOnly = mn && n.anyName;
        if (!mn) n.uris.push_back(u"");
    } else {
        // Private namespaces are left out, so code inside a class with private members open does
        // not match nodes by that namespace's URI.
        for (Namespace* s : mn->nss)
            if (s->kind != kNsPrivate) n.uris.push_back(s->uri->s);
        // One single user namespace with a URI means the name was qualified. Several, or a public
        // one, are merely what the code has open.
        n.explicitNs = mn->nss.size() == 1 && mn->nss[0]->kind == kNsNamespace && !mn->nss[0]->uri->s.empty();
    }
    // A name the code did not qualify finds nodes in no namespace whatever namespaces the
    // code has open.
    if (!n.explicitNs && !n.anyNs && std::find(n.uris.begin(), n.uris.end(), u"") == n.uris.end())
        n.uris.push_back(u"");
    XmlState& st = state(vm);
    // An unqualified name also finds nodes in the default namespace. With default "u", x.a accepts
    // an a in no namespace and an a in "u". Attributes are left out, as they have no default
    // namespace.
    if (!n.attr && st.defaultNsSet && !n.explicitNs && std::find(n.uris.begin(), n.uris.end(), u"") != n.uris.end())
        n.uris.push_back(st.defaultNs);
    return n;
}

// A name given to a method as a value: a QName, an AttributeName-like string or a plain one.
XName nameFromValue(Vm& vm, Value v, bool attr) {
    XName n;
    n.attr = attr;
    if (v.isObject() && v.o->kind == ObjKind::QName) {
        auto* q = static_cast<BoxObject*>(v.o);
        n.local = vm.toU16(q->b);
        // A QName made from an attribute's name carries this mark, see qnameValue, so
        // child(att.name()) looks among the attributes.
        n.attr |= q->number == kQNameOfAttribute;
        // A QName with a null URI means any namespace. Otherwise its URI is the one namespace
        // accepted, and the default namespace is not added.
        if (q->a.isNull()) n.anyNs = true;
        else {
            n.uris.push_back(vm.toU16(q->a));
            n.explicitNs = true;
        }
    } else {
        // An undefined name stands for the wildcard. Other values are turned into strings first,
        // so a number works as a name here.
        n.local = v.isUndefined() ? u"*" : vm.toU16(v);
        if (!attr && !n.local.empty() && n.local[0] == u'@') {
            n.attr = true;
            n.local.erase(0, 1);
        }
        n.uris.push_back(u"");
        XmlState& st = state(vm);
        if (!n.attr && st.defaultNsSet) n.uris.push_back(st.defaultNs);
    }
    n.anyName = n.local == u"*";
    // A bare "*" is open to all namespaces, while a QName for "*" with a URI stays confined to
    // that URI.
    if (n.anyName && !n.explicitNs) n.anyNs = true;
    return n;
}

// Gives the index that a name stands for, or a negative number when it is an ordinary name.
// Callers test for i >= 0. Attribute names such as @0 do not count as indices.
int64_t indexName(Vm& vm, const Multiname* mn, Str* name) {
    if (!name || (mn && mn->attribute)) return -1;
    return vm.arrayIndex(name);
}

// --- Text forms ---

std::u16string escapeElement(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'<') out += u"&lt;";
        else if (c == u'>') out += u"&gt;";
        else if (c == u'&') out += u"&amp;";
        else out += c;
    }
    return out;
}

// Line breaks and tabs are written as references, because an XML reader turns raw ones in an
// attribute value into blanks. ">" needs no escape inside quotes.
std::u16string escapeAttribute(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'"') out += u"&quot;";
        else if (c == u'<') out += u"&lt;";
        else if (c == u'&') out += u"&amp;";
        else if (c == u'\n') out += u"&#xA;";
        else if (c == u'\r') out += u"&#xD;";
        else if (c == u'\t') out += u"&#x9;";
        else out += c;
    }
    return out;
}

// Looks at the direct children and does not descend: one element child is enough for false. An
// element without children, a text and an attribute are simple; a comment or instruction on its
// own is not.
bool simpleContent(const XmlNode* x) {
    if (x->nodeKind == XKind::Comment || x->nodeKind == XKind::Instruction) return false;
    for (XmlNode* k : x->kids)
        if (k->nodeKind == XKind::Element) return false;
    return true;
}

// A list of one answers as its item does, so a single comment is not simple. With more items just
// elements count, so two comments are simple, and so is an empty list.
bool listSimpleContent(const std::vector<XmlNode*>& items) {
    if (items.size() == 1) return simpleContent(items[0]);
    for (XmlNode* i : items)
        if (i->nodeKind == XKind::Element) return false;
    return true;
}

// Collects output in out. scope is passed along as a stack of the declarations in force, innermost
// last, and node() restores its length before it returns from an element.
struct Printer {
    Vm& vm;
    const XmlState& st;
    std::u16string out;

    void spaces(int n) { out.append(static_cast<size_t>(std::max(0, n)), u' '); }

    // The prefix that `uri` has among the declarations in scope, adding one when none has.
    std::u16string prefixFor(const std::u16string& uri, const std::u16string& wanted, bool hasWanted, bool attr,
                             std::vector<Decl>& scope, std::vector<Decl>& added) {
        // First choice is the prefix the name was written with, provided its nearest declaration
        // still binds it to this URI. If another URI has taken the prefix, the search goes on
        // below.
        if (hasWanted)
            for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                if (it->prefix == wanted) {
                    if (it->uri == uri && (!attr || !wanted.empty())) return wanted;
                    break;
                }
        for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
            // An attribute cannot use the default declaration, since an attribute name without a
            // prefix is in no namespace.
            if (it->uri != uri || (attr && it->prefix.empty())) continue;
            // Shadowed by a later declaration of the same prefix?
            bool shadowed = false;
            // Checks the declarations made after this one. If p was bound to "u" and then again to
            // "v" further in, writing p for "u" would name the wrong namespace.
            for (auto later = scope.rbegin(); later != it; ++later) shadowed |= later->prefix == it->prefix;
            if (!shadowed) return it->prefix;
        }
        // No namespace needs no declaration. The cases below are for a URI that has no usable
        // prefix in scope.
        if (uri.empty()) return u"";
        std::u16string p = hasWanted && !(attr && wanted.empty()) ? wanted : u"";
        // Makes up a prefix. An element first tries to declare its URI as the default, giving <a
        // xmlns="u"/>; an attribute must have a prefix and gets aaa:b="..." with xmlns:aaa="u".
        if (p.empty() && attr) p = u"aaa";
        if (p.empty()) {
            bool defaultTaken = false;
            for (const Decl& d : scope) defaultTaken |= d.prefix.empty() && !d.uri.empty();
            if (defaultTaken) p = u"aaa";
        }
        // Lengthens the prefix until it is not bound to another URI: if aaa is taken, aaaa is
        // tried. An empty prefix skips the loop.
        for (bool clash = true; clash && !p.empty();) {
            clash = false;
            for (const Decl& d : scope)
                if (d.prefix == p && d.uri != uri) clash = true;
            if (clash) p += u'a';
        }
        // Goes into both lists: added makes the start tag print the declaration, scope lets later
        // attributes and the children reuse the prefix instead of making up another.
        added.push_back({p, uri});
        scope.push_back({p, uri});
        return p;
    }

    static std::u16string qualified(const std::u16string& prefix, const std::u16string& local) {
        return prefix.empty() ? local : prefix + u":" + local;
    }

    // Prints one node and, for elements, its subtree. indent is the column for this node; the line
    // break before it is the caller's task.
    void node(const XmlNode* x, std::vector<Decl>& scope, int indent, int depth) {
        depthCheck(vm, depth);
        // Checked on entry to each node, so output that grows too large ends with an error while
        // the tree is being walked and not at its end.
        if (out.size() > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
        bool pretty = st.prettyPrinting;
        if (pretty) spaces(indent);
        switch (x->nodeKind) {
        case XKind::Text:
            // Pretty printing trims ordinary text, because the indentation around it would
            // otherwise be mixed with its own blanks. CDATA is printed unchanged.
            if (x->cdata) out += u"<![CDATA[" + x->value + u"]]>";
            else out += escapeElement(pretty ? trimmed(x->value) : x->value);
            return;
        case XKind::Attribute:
            // An attribute printed on its own gives its escaped value without name or quotes.
            // Attributes of an element are written further down and do not come through here.
            out += escapeAttribute(x->value);
            return;
        case XKind::Comment:
            out += u"<!--" + x->value + u"-->";
            return;
        case XKind::Instruction:
            out += u"<?" + x->local + (x->value.empty() ? u"" : u" " + x->value) + u"?>";
            return;
        case XKind::Element:
            break;
        }
        // The length to return to at the end. Without the reset, declarations of this element
        // would count as in force for its siblings.
        size_t scopeSize = scope.size();
        std::vector<Decl> added;
        for (const Decl& d : x->decls) {
            // A declaration that the nearest one for its prefix already makes is not printed
            // again: with xmlns:p="u" on the parent, the same one on the child is left out. A
            // different URI must be printed.
            bool same = false;
            for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                if (it->prefix == d.prefix) {
                    same = it->uri == d.uri;
                    break;
                }
            if (!same) {
                added.push_back(d);
                scope.push_back(d);
            }
        }
        // The names are worked out before anything is written, because prefixFor may add
        // declarations that belong in this same start tag.
        std::u16string name = qualified(prefixFor(x->uri, x->prefix, x->hasPrefix, false, scope, added), x->local);
        std::vector<std::u16string> attrNames;
        for (const XmlNode* a : x->attrs)
            attrNames.push_back(qualified(
                a->uri.empty() ? u"" : prefixFor(a->uri, a->prefix, a->hasPrefix, true, scope, added), a->local));
        out += u"<" + name;
        for (size_t i = 0; i < x->attrs.size(); ++i)
            out += u" " + attrNames[i] + u"=\"" + escapeAttribute(x->attrs[i]->value) + u"\"";
        for (const Decl& d : added)
            out += (d.prefix.empty() ? u" xmlns" : u" xmlns:" + d.prefix) + u"=\"" + escapeAttribute(d.uri) + u"\"";
        if (x->kids.empty()) {
            out += u"/>";
            scope.resize(scopeSize);
            return;
        }
        out += u">";
        // A single text child stays on the line of its tags. With indent 2, <a><b>hi</b></a>
        // prints as "<a>", then "  <b>hi</b>", then "</a>": a's only child is an element and gets
        // its own line, b's only child is text and does not.
        bool indentKids = x->kids.size() > 1 || x->kids[0]->nodeKind != XKind::Text;
        int next = pretty && indentKids ? indent + st.prettyIndent : 0;
        for (const XmlNode* k : x->kids) {
            if (pretty && indentKids) out += u"\n";
            node(k, scope, next, depth + 1);
        }
        if (pretty && indentKids) {
            out += u"\n";
            spaces(indent);
        }
        out += u"</" + name + u">";
        scope.resize(scopeSize);
    }

    // A node printed on its own: the declarations of its ancestors are in scope for it.
    void top(const XmlNode* x, int indent) {
        std::vector<Decl> scope;
        // The node's own declarations, then those of its ancestors, nearest first, one per prefix.
        std::vector<Decl> inherited;
        // Goes outwards from the parent, so for a prefix declared twice the nearer declaration is
        // found first and the outer one is skipped.
        for (const XmlNode* a = x->parent; a; a = a->parent)
            for (const Decl& d : a->decls) {
                bool seen = false;
                for (const Decl& o : x->decls) seen |= o.prefix == d.prefix;
                for (const Decl& o : inherited) seen |= o.prefix == d.prefix;
                if (!seen) inherited.push_back(d);
            }
        // Inherited declarations print on the node itself.
        if (x->nodeKind == XKind::Element && !inherited.empty()) {
            XmlNode copy(ObjKind::Xml, nullptr, nullptr);
            copy.nodeKind = x->nodeKind;
            copy.hasPrefix = x->hasPrefix;
            copy.uri = x->uri;
            copy.local = x->local;
            copy.prefix = x->prefix;
            copy.decls = x->decls;
            copy.decls.insert(copy.decls.end(), inherited.begin(), inherited.end());
            copy.attrs = x->attrs;
            copy.kids = x->kids;
            node(&copy, scope, indent, 0);
            return;
        }
        node(x, scope, indent, 0);
    }
};

// The pretty printing settings are read at the time of the call. The result starts at column 0
// however deep the node sits in its tree.
std::u16string toXmlString(Vm& vm, const XmlNode* x) {
    Printer pr{vm, state(vm), {}};
    pr.top(x, 0);
    return pr.out;
}

// Items are separated by a line break, also with pretty printing off, and no break follows the
// last. An empty list gives an empty string.
std::u16string listToXmlString(Vm& vm, const std::vector<XmlNode*>& items) {
    Printer pr{vm, state(vm), {}};
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) pr.out += u"\n";
        pr.top(items[i], 0);
    }
    return pr.out;
}

// Text and attributes give their raw value, without escapes. An element with simple content gives
// its direct text run together, leaving comments out: <a>x<!--c-->y</a> gives "xy". Everything
// else is printed as markup.
std::u16string nodeToString(Vm& vm, const XmlNode* x) {
    if (x->nodeKind == XKind::Attribute || x->nodeKind == XKind::Text) return x->value;
    if (simpleContent(x)) {
        std::u16string s;
        for (const XmlNode* k : x->kids)
            if (k->nodeKind == XKind::Text) s += k->value;
        return s;
    }
    return toXmlString(vm, x);
}

std::u16string valueToString(Vm& vm, Value v) {
    if (XmlNode* n = asNode(v)) return nodeToString(vm, n);
    std::vector<XmlNode*> items = itemsOf(v);
    // Joins the items' texts without a separator, so the list of <a>1</a> and <a>2</a> inside a
    // node is printed as markup, while the list of their text nodes gives "12".
    if (listSimpleContent(items)) {
        std::u16string s;
        for (XmlNode* i : items)
            if (i->nodeKind != XKind::Comment && i->nodeKind != XKind::Instruction) s += nodeToString(vm, i);
        return s;
    }
    return listToXmlString(vm, items);
}

// --- Equality ---

bool nodesEqual(Vm& vm, const XmlNode* a, const XmlNode* b, int depth) {
    depthCheck(vm, depth);
    if (a == b) return true;
    if (a->nodeKind != b->nodeKind) return false;
    // Only kinds with a name are compared by name. An instruction has a target but no namespace,
    // so its uri is left out.
    if (a->nodeKind == XKind::Element || a->nodeKind == XKind::Attribute || a->nodeKind == XKind::Instruction) {
        if (a->local != b->local) return false;
        if (a->nodeKind != XKind::Instruction && a->uri != b->uri) return false;
    }
    if (a->value != b->value) return false;
    // Equal counts are needed first: the loop below just asks whether a's attributes occur in b,
    // and would miss extra ones in b.
    if (a->attrs.size() != b->attrs.size() || a->kids.size() != b->kids.size()) return false;
    // The order of attributes is of no importance, so each one is searched for. The children below
    // are compared position by position.
    for (const XmlNode* x : a->attrs) {
        bool found = false;
        for (const XmlNode* y : b->attrs)
            if (x->local == y->local && x->uri == y->uri && x->value == y->value) found = true;
        if (!found) return false;
    }
    for (size_t i = 0; i < a->kids.size(); ++i)
        if (!nodesEqual(vm, a->kids[i], b->kids[i], depth + 1)) return false;
    return true;
}

// --- Tree changes ---

void checkCycle(Vm& vm, XmlNode* parent, XmlNode* child) {
    // Parent links never form a loop (each is set only after this check), so this ends.
    for (XmlNode* a = parent; a; a = a->parent)
        if (a == child) vm.throwError("TypeError", 1118);
}

// What a value inserted among children becomes: XML and lists as they are, anything else
// as text (markup in a string is not parsed).
std::vector<XmlNode*> insertable(Vm& vm, Value v) {
    // Returns the nodes themselves and not copies, so an inserted node keeps its identity.
    // putChild and replace make copies instead.
    if (asNode(v) || asList(v)) return itemsOf(v);
    return {textNode(vm, vm.toU16(v))};
}

void insertAt(Vm& vm, XmlNode* x, size_t at, const std::vector<XmlNode*>& nodes) {
    // Nodes of other kinds have no children, so an insertion into them does nothing.
    if (x->nodeKind != XKind::Element) return;
    // All nodes are checked before the first one is linked, so a cycle found at the last node
    // leaves the tree as it was.
    for (XmlNode* n : nodes) {
        if (n->nodeKind == XKind::Attribute) continue;
        checkCycle(vm, x, n);
    }
    // As in the reference, a node inserted again stays where it was too (its parent is the
    // last element it went into), so one node can be reached along several paths: every walk
    // is bounded in depth and runs under the script time limit (depthCheck).
    std::vector<XmlNode*> add;
    for (XmlNode* n : nodes) {
        // An attribute cannot be a child. Its value goes in as text and the attribute stays with
        // its own element.
        if (n->nodeKind == XKind::Attribute) n = textNode(vm, n->value);
        n->parent = x;
        add.push_back(n);
    }
    if (x->kids.size() + add.size() > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
    // A position past the end is cut back to the end, so this appends instead of going out of
    // range.
    x->kids.insert(x->kids.begin() + static_cast<ptrdiff_t>(std::min(at, x->kids.size())), add.begin(), add.end());
}

// i must be a valid index. The parent link is cleared just if it points to x, because the node may
// have been inserted elsewhere since and belong there now.
void removeChild(XmlNode* x, size_t i) {
    if (x->kids[i]->parent == x) x->kids[i]->parent = nullptr;
    x->kids.erase(x->kids.begin() + static_cast<ptrdiff_t>(i));
}

// Does nothing for a free node. The kind decides which of the parent's two vectors holds it.
void removeFromParent(XmlNode* n) {
    XmlNode* p = n->parent;
    if (!p) return;
    auto& v = n->nodeKind == XKind::Attribute ? p->attrs : p->kids;
    auto it = std::find(v.begin(), v.end(), n);
    if (it != v.end()) v.erase(it);
    n->parent = nullptr;
}

// Replaces what is inside e and keeps its name, attributes and declarations. An empty string
// leaves it without children and not with an empty text node.
void setTextContent(Vm& vm, XmlNode* e, const std::u16string& s) {
    for (XmlNode* k : e->kids)
        if (k->parent == e) k->parent = nullptr;
    e->kids.clear();
    if (!s.empty()) insertAt(vm, e, 0, {textNode(vm, s)});
}

// A list becomes its items' texts with a blank between them: items "a" and "b" give "a b". Other
// values use the normal string conversion.
std::u16string attributeText(Vm& vm, Value v) {
    if (XmlListObject* l = asList(v)) {
        std::u16string s;
        for (size_t i = 0; i < l->items.size(); ++i) s += (i ? u" " : u"") + nodeToString(vm, l->items[i]);
        return s;
    }
    return vm.toU16(v);
}

void setAttribute(Vm& vm, XmlNode* x, const XName& n, Value v) {
    if (x->nodeKind != XKind::Element) return;
    // The text is taken before the attributes are touched, so a value that reads from this same
    // element sees it unchanged.
    std::u16string text = attributeText(vm, v);
    XmlNode* found = nullptr;
    // The first match receives the value and further matches are removed, so one attribute is
    // left. Several can match when the name accepts more than one namespace, or with a wildcard.
    for (size_t i = 0; i < x->attrs.size();) {
        if (n.matches(x->attrs[i])) {
            if (!found) {
                found = x->attrs[i];
                ++i;
            } else {
                x->attrs[i]->parent = nullptr;
                x->attrs.erase(x->attrs.begin() + static_cast<ptrdiff_t>(i));
            }
        } else {
            ++i;
        }
    }
    if (!found) {
        // A wildcard without a match has no name to give a new attribute, so nothing is created.
        if (n.anyName) return;
        found = newNode(vm, XKind::Attribute);
        found->local = n.local;
        found->uri = n.newUri(vm);
        found->parent = x;
        x->attrs.push_back(found);
    }
    found->value = text;
}

// x.name = v on one element.
void putChild(Vm& vm, XmlNode* x, const XName& n, Value v) {
    if (x->nodeKind != XKind::Element) return;
    bool isXml = asNode(v) || asList(v);
    // A text or attribute node is treated like a plain string: its text goes into the child.
    // Elements, comments, instructions and lists replace the child as nodes.
    bool primitive =
        !isXml || (asNode(v) && (asNode(v)->nodeKind == XKind::Text || asNode(v)->nodeKind == XKind::Attribute));
    std::u16string text = primitive ? (isXml ? nodeToString(vm, asNode(v)) : vm.toU16(v)) : u"";
    std::vector<XmlNode*> nodes;
    if (!primitive) {
        // Copies are made before x is changed. This lets x.a = x work, where the original node
        // would close a cycle, and lets a child be assigned from a list that is about to lose
        // items.
        for (XmlNode* i : itemsOf(v)) nodes.push_back(deepCopy(vm, i, nullptr, 0));
    }
    int64_t at = -1;
    // Goes from the last child to the first and keeps just the first match. With kids b, a, b and
    // the name b: at becomes 2, then the match at 0 removes index 2 and sets at to 0. Removing
    // behind k leaves the indices still to be visited intact.
    for (int64_t k = static_cast<int64_t>(x->kids.size()) - 1; k >= 0; --k) {
        if (!n.matches(x->kids[k])) continue;
        if (at >= 0) removeChild(x, static_cast<size_t>(at));
        at = k;
    }
    if (at < 0) {
        if (n.anyName && primitive) {
            insertAt(vm, x, x->kids.size(), {textNode(vm, text)});
            return;
        }
        // With no match an empty element is appended, which the code below fills with the text or
        // swaps for the nodes. So x.a = "t" on an empty x ends as <x><a>t</a></x>.
        XmlNode* e = newNode(vm, XKind::Element);
        e->local = n.anyName ? u"" : n.local;
        e->uri = n.newUri(vm);
        at = static_cast<int64_t>(x->kids.size());
        insertAt(vm, x, x->kids.size(), {e});
    }
    if (primitive) {
        XmlNode* target = x->kids[at];
        // x.* may have matched a text or a comment, so the child is replaced by a new text node.
        // With a real name the match is an element, which stays and just gets new content.
        if (n.anyName) {
            removeChild(x, static_cast<size_t>(at));
            insertAt(vm, x, static_cast<size_t>(at), {textNode(vm, text)});
        } else {
            setTextContent(vm, target, text);
        }
        return;
    }
    removeChild(x, static_cast<size_t>(at));
    // The same position is used again, so the new nodes stand where the first match stood. An
    // empty list as value removes the child.
    insertAt(vm, x, static_cast<size_t>(at), nodes);
}

// Collects the matching children or attributes of the items in document order. The list remembers
// from and the name even when nothing was found; xmlSetProperty needs them to create the missing
// node later.
XmlListObject* readNamed(Vm& vm, Object* from, const std::vector<XmlNode*>& items, const XName& n) {
    XmlListObject* r = newList(vm);
    r->target = from;
    r->hasTargetName = !n.anyName;
    r->targetAttr = n.attr;
    r->targetLocal = n.local;
    r->targetUri = n.newUri(vm);
    for (XmlNode* x : items) {
        if (x->nodeKind != XKind::Element) continue;
        for (XmlNode* c : n.attr ? x->attrs : x->kids)
            if (n.matches(c)) r->items.push_back(c);
    }
    return r;
}

// Adds matches in document order: a node before its own descendants. x itself is not tested as a
// child, but its own attributes are, so x..@id includes the id of x.
void descendants(Vm& vm, XmlNode* x, const XName& n, std::vector<XmlNode*>& out, int depth) {
    depthCheck(vm, depth);
    if (n.attr)
        for (XmlNode* a : x->attrs)
            if (n.matches(a)) out.push_back(a);
    for (XmlNode* k : x->kids) {
        if (!n.attr && n.matches(k)) out.push_back(k);
        // A node reachable by several paths is added once per path, so the count can outgrow the
        // tree and is limited here.
        if (out.size() > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
        descendants(vm, k, n, out, depth + 1);
    }
}

// For results that have no target. Assigning past the end of such a list changes the list and no
// tree.
Value listOf(Vm& vm, std::vector<XmlNode*> items) {
    XmlListObject* l = newList(vm);
    l->items = std::move(items);
    return Value::object(l);
}

// The one node of an XML value or of a one-item list, for the methods that need one.
XmlNode* single(Vm& vm, Value self, const char* method) {
    if (XmlNode* n = asNode(self)) return n;
    if (XmlListObject* l = asList(self)) {
        if (l->items.size() == 1) return l->items[0];
        vm.throwError("TypeError", 1086, {method});
    }
    vm.throwError("TypeError", 1034, {vm.describe(self), "XML"});
}

Value qnameValue(Vm& vm, const std::u16string& uri, const std::u16string& local, bool attribute = false) {
    Value a[2] = {str(vm, uri), str(vm, local)};
    Value q = vm.constructClass(vm.builtin("QName"), a, 2);
    // The mark is what nameFromValue looks for, so that the name of an attribute finds an
    // attribute again.
    if (attribute) static_cast<BoxObject*>(q.o)->number = kQNameOfAttribute;
    return q;
}

Value namespaceValue(Vm& vm, const std::u16string& prefix, const std::u16string& uri, bool hasPrefix = true) {
    Namespace* ns = vm.alloc<Namespace>(kNsNamespace, vm.intern(uri));
    // A null prefix means that it is not known, which differs from an empty one, the default
    // namespace. setNamespace and addNamespace treat the two differently.
    ns->prefix = hasPrefix ? vm.intern(prefix) : nullptr;
    return Value::nspace(ns);
}

// In-scope declarations of a node, nearest first, one per prefix.
std::vector<Decl> inScope(const XmlNode* x) {
    std::vector<Decl> out;
    for (; x; x = x->parent)
        for (const Decl& d : x->decls) {
            bool seen = false;
            for (const Decl& o : out) seen |= o.prefix == d.prefix;
            if (!seen) out.push_back(d);
        }
    return out;
}

Value arrayOf(Vm& vm, const std::vector<Value>& values) {
    ArrayObject* a = vm.newArray(0);
    a->items = values;
    a->length = static_cast<uint32_t>(values.size());
    return Value::object(a);
}

// A missing argument goes through toBoolean like a given one, by way of arg().
bool boolArg(Vm& vm, Value* a, int argc, int i) { return vm.toBoolean(arg(a, argc, i)); }

// Joins neighbouring texts and drops blank ones, in the whole subtree. Kids "a", "b", <c/> and " "
// end up as "ab" and <c/>.
void normalize(Vm& vm, XmlNode* x, int depth) {
    depthCheck(vm, depth);
    for (size_t i = 0; i < x->kids.size();) {
        XmlNode* k = x->kids[i];
        if (k->nodeKind == XKind::Element) {
            normalize(vm, k, depth + 1);
            ++i;
        } else if (k->nodeKind == XKind::Text) {
            // The next sibling is looked at again and again at i + 1, because each removal moves
            // the following one there. The joined text stays in k, so script references to k see
            // it.
            while (i + 1 < x->kids.size() && x->kids[i + 1]->nodeKind == XKind::Text) {
                k->value += x->kids[i + 1]->value;
                removeChild(x, i + 1);
            }
            if (trimmed(k->value).empty()) removeChild(x, i);  // as the reference: blank text goes too
            else ++i;
        } else {
            ++i;
        }
    }
}

// Copies the settings into a plain object; changing that object has no effect until it is passed
// to setSettings. The default namespace is not part of it.
Value settingsObject(Vm& vm, const XmlState& s) {
    Object* o = vm.newObject();
    Value ov = Value::object(o);
    vm.setPublic(ov, "ignoreComments", Value::boolean(s.ignoreComments));
    vm.setPublic(ov, "ignoreProcessingInstructions", Value::boolean(s.ignoreProcessingInstructions));
    vm.setPublic(ov, "ignoreWhitespace", Value::boolean(s.ignoreWhitespace));
    vm.setPublic(ov, "prettyIndent", Value::integer(s.prettyIndent));
    vm.setPublic(ov, "prettyPrinting", Value::boolean(s.prettyPrinting));
    return ov;
}

// Adds a getter and setter pair to the traits of the class object itself, so the setting is read
// as XML.name and not on instances.
void staticAccessor(Vm& vm, ClassObject* c, const char* name, NativeFn get, NativeFn set) {
    Binding b;
    b.name = vm.intern(name);
    b.ns = vm.publicNs();
    b.kind = Binding::kAccessor;
    b.getter = vm.newNativeMethod(name, get, 0);
    b.setter = vm.newNativeMethod(name, set, 1);
    c->traits->add(b);
}

// ArgumentError #1063 for a method called with fewer arguments than it declares.
void needArgs(Vm& vm, Value self, int argc, int n, const char* method) {
    // The text names the class that self belongs to: child() called on a node without arguments
    // reports "XML/child()", "1" and "0".
    if (argc >= n) return;
    std::string cls = asList(self) ? "XMLList/" : "XML/";
    vm.throwError("ArgumentError", 1063, {cls + method + "()", std::to_string(n), std::to_string(argc)});
}

// For methods whose name argument may be left out, a missing one means the wildcard, so elements()
// returns all child elements.
XName methodName(Vm& vm, Value* a, int argc, bool attr) {
    return nameFromValue(vm, argc > 0 ? a[0] : Value::string(vm.intern("*")), attr);
}

// Called once for XML and once for XMLList with the same functions. They find out from self which
// one they serve, mostly through itemsOf, which treats a node as a list of one.
void defineMethods(Lib& lib, ClassObject* c, bool isList) {
    Vm& vm = lib.vm;
    (void)vm;
    lib.method(c, "toString", [](Vm& vm, Value self, Value*, int) { return str(vm, valueToString(vm, self)); });
    // Prints markup in each case, while toString gives just the text for simple content: for
    // <a>x</a> the results are "<a>x</a>" and "x".
    lib.method(c, "toXMLString", [](Vm& vm, Value self, Value*, int) {
        if (XmlNode* n = asNode(self)) return str(vm, toXmlString(vm, n));
        return str(vm, listToXmlString(vm, itemsOf(self)));
    });
    lib.method(c, "valueOf", [](Vm&, Value self, Value*, int) { return self; });
    lib.method(c, "toJSON", [](Vm& vm, Value, Value*, int) { return str(vm, u"XML"); });
    lib.method(c, "length", [](Vm&, Value self, Value*, int) {
        if (asNode(self)) return Value::integer(1);
        return Value::integer(static_cast<int32_t>(itemsOf(self).size()));
    });
    lib.method(c, "hasSimpleContent", [](Vm&, Value self, Value*, int) {
        if (XmlNode* n = asNode(self)) return Value::boolean(simpleContent(n));
        return Value::boolean(listSimpleContent(itemsOf(self)));
    });
    lib.method(c, "hasComplexContent", [](Vm&, Value self, Value*, int) {
        std::vector<XmlNode*> items = itemsOf(self);
        if (items.size() == 1 || asNode(self)) {
            if (items.empty()) return Value::boolean(false);
            // A single text, attribute, comment or instruction is not complex either. For a
            // comment hasSimpleContent is false too, so the two methods are not exact opposites.
            return Value::boolean(items[0]->nodeKind == XKind::Element && !simpleContent(items[0]));
        }
        for (XmlNode* i : items)
            if (i->nodeKind == XKind::Element) return Value::boolean(true);
        return Value::boolean(false);
    });
    lib.method(c, "attribute", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "attribute");
        XName n = methodName(vm, a, argc, true);
        // The result keeps self as its target with targetAttr set, so a write to index 0 of an
        // empty result can add the attribute.
        return Value::object(readNamed(vm, self.isObject() ? self.o : nullptr, itemsOf(self), n));
    });
    lib.method(c, "attributes", [](Vm& vm, Value self, Value*, int) {
        XName n;
        n.attr = n.anyName = n.anyNs = true;
        return Value::object(readNamed(vm, self.isObject() ? self.o : nullptr, itemsOf(self), n));
    });
    lib.method(c, "child", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "child");
        Value p = arg(a, argc, 0);
        // An index picks one child from each item: child(0) on a list of three elements gives the
        // first child of each. Items with fewer children add nothing.
        if (p.isNumber() || (p.isString() && vm.arrayIndex(p.s) >= 0)) {
            double d = vm.toNumber(p);
            std::vector<XmlNode*> out;
            for (XmlNode* x : itemsOf(self))
                if (d >= 0 && d < static_cast<double>(x->kids.size())) out.push_back(x->kids[static_cast<size_t>(d)]);
            return listOf(vm, out);
        }
        XName n = nameFromValue(vm, p, false);
        return Value::object(readNamed(vm, self.isObject() ? self.o : nullptr, itemsOf(self), n));
    });
    lib.method(c, "children", [](Vm& vm, Value self, Value*, int) {
        XName n;
        n.anyName = n.anyNs = true;
        return Value::object(readNamed(vm, self.isObject() ? self.o : nullptr, itemsOf(self), n));
    });
    // Like a read of the children by name, but limited to elements, so the wildcard leaves out
    // text, comments and instructions.
    lib.method(c, "elements", [](Vm& vm, Value self, Value* a, int argc) {
        XName n = methodName(vm, a, argc, false);
        std::vector<XmlNode*> out;
        for (XmlNode* x : itemsOf(self))
            for (XmlNode* k : x->kids)
                if (k->nodeKind == XKind::Element && n.matches(k)) out.push_back(k);
        Value r = listOf(vm, out);
        // Sets the target without a name, since the match may have been a wildcard. A string
        // assigned past the end is therefore added as text.
        asList(r)->target = self.isObject() ? self.o : nullptr;
        return r;
    });
    lib.method(c, "comments", [](Vm& vm, Value self, Value*, int) {
        std::vector<XmlNode*> out;
        for (XmlNode* x : itemsOf(self))
            for (XmlNode* k : x->kids)
                if (k->nodeKind == XKind::Comment) out.push_back(k);
        return listOf(vm, out);
    });
    lib.method(c, "text", [](Vm& vm, Value self, Value*, int) {
        std::vector<XmlNode*> out;
        for (XmlNode* x : itemsOf(self))
            for (XmlNode* k : x->kids)
                if (k->nodeKind == XKind::Text) out.push_back(k);
        return listOf(vm, out);
    });
    lib.method(c, "processingInstructions", [](Vm& vm, Value self, Value* a, int argc) {
        // Instructions have no namespace, so a plain string comparison with the target is enough
        // and an XName is not needed. From a QName just the local name is used.
        std::u16string want = argc > 0 ? vm.toU16(a[0]) : u"*";
        if (argc > 0 && a[0].isObject() && a[0].o->kind == ObjKind::QName)
            want = vm.toU16(static_cast<BoxObject*>(a[0].o)->b);
        std::vector<XmlNode*> out;
        for (XmlNode* x : itemsOf(self))
            for (XmlNode* k : x->kids)
                if (k->nodeKind == XKind::Instruction && (want == u"*" || k->local == want)) out.push_back(k);
        return listOf(vm, out);
    });
    lib.method(c, "descendants", [](Vm& vm, Value self, Value* a, int argc) {
        XName n = methodName(vm, a, argc, false);
        std::vector<XmlNode*> out;
        for (XmlNode* x : itemsOf(self)) descendants(vm, x, n, out, 0);
        return listOf(vm, out);
    });
    // The copies have no parent. Declarations from the old ancestors are not carried over; names
    // keep their URI, and the printer makes up a declaration where one is needed.
    lib.method(c, "copy", [](Vm& vm, Value self, Value*, int) {
        if (XmlNode* n = asNode(self)) return Value::object(deepCopy(vm, n, nullptr, 0));
        std::vector<XmlNode*> out;
        for (XmlNode* x : itemsOf(self)) out.push_back(deepCopy(vm, x, nullptr, 0));
        return listOf(vm, out);
    });
    lib.method(c, "contains", [](Vm& vm, Value self, Value* a, int argc) {
        Value v = arg(a, argc, 0);
        // A value that is not XML is not contained, even if an item's text equals it; xmlEquals
        // alone would accept the string "1" for <a>1</a>.
        if (!isXmlValue(v)) return Value::boolean(false);
        for (XmlNode* x : itemsOf(self))
            if (xmlEquals(vm, Value::object(x), v)) return Value::boolean(true);
        return Value::boolean(false);
    });
    lib.method(c, "normalize", [](Vm& vm, Value self, Value*, int) {
        for (XmlNode* x : itemsOf(self))
            if (x->nodeKind == XKind::Element) normalize(vm, x, 0);
        if (XmlListObject* l = asList(self)) {
            // Adjacent text items of the list itself merge as well; an item merged away or
            // empty leaves its parent too.
            for (size_t i = 0; i < l->items.size();) {
                XmlNode* k = l->items[i];
                if (k->nodeKind != XKind::Text) {
                    ++i;
                    continue;
                }
                while (i + 1 < l->items.size() && l->items[i + 1]->nodeKind == XKind::Text) {
                    k->value += l->items[i + 1]->value;
                    // Takes the merged text out of its tree as well, so that its content does not
                    // appear twice there. This has to come before the erase, which removes the
                    // pointer used here.
                    removeFromParent(l->items[i + 1]);
                    l->items.erase(l->items.begin() + static_cast<ptrdiff_t>(i) + 1);
                }
                if (k->value.empty()) {  // blank text stays in a list
                    removeFromParent(k);
                    l->items.erase(l->items.begin() + static_cast<ptrdiff_t>(i));
                    continue;
                }
                ++i;
            }
        }
        return self;
    });
    lib.method(c, "parent", [](Vm&, Value self, Value*, int) {
        std::vector<XmlNode*> items = itemsOf(self);
        if (items.empty()) return Value();
        XmlNode* p = items[0]->parent;
        // A parent is returned just when the items share it. Items from different elements, and
        // free nodes, give a default Value().
        for (XmlNode* i : items)
            if (i->parent != p) return Value();
        return p ? Value::object(p) : Value();
    });
    lib.method(c, "hasOwnProperty", [](Vm& vm, Value self, Value* a, int argc) {
        Str* name = vm.toString(arg(a, argc, 0));
        // The prototype object inherits these methods but is no node, so itemsOf would find
        // nothing in it. Its own dynamic properties are searched instead.
        if (!isXmlValue(self)) {  // XML.prototype itself: its own properties
            Str* key = vm.intern(name->s);
            return Value::boolean(self.isObject() && self.o->dyn && self.o->dyn->find(key));
        }
        return Value::boolean(xmlHasProperty(vm, self.o, nullptr, name, nullptr));
    });
    lib.method(c, "propertyIsEnumerable", [](Vm& vm, Value self, Value* a, int argc) {
        int64_t i = vm.arrayIndex(vm.toString(arg(a, argc, 0)));
        // A node counts as a list of one, so index 0 is its one enumerable property. Names of
        // children are not enumerable.
        if (asNode(self)) return Value::boolean(i == 0);
        return Value::boolean(i >= 0 && i < static_cast<int64_t>(itemsOf(self).size()));
    });

    // The methods of one node; a list answers for them when it has exactly one item.
    lib.method(c, "nodeKind", [](Vm& vm, Value self, Value*, int) {
        // In the order of XKind, as the value of the enum is the index.
        static const char* kinds[] = {"element", "text", "comment", "processing-instruction", "attribute"};
        return str(vm, kinds[static_cast<int>(single(vm, self, "nodeKind")->nodeKind)]);
    });
    lib.method(c, "name", [](Vm& vm, Value self, Value*, int) {
        XmlNode* x = single(vm, self, "name");
        if (x->nodeKind == XKind::Text || x->nodeKind == XKind::Comment) return Value::null();
        // An instruction gets its target as the local name and no URI. The last argument marks an
        // attribute's name as such.
        return qnameValue(vm, x->nodeKind == XKind::Instruction ? u"" : x->uri, x->local,
                          x->nodeKind == XKind::Attribute);
    });
    lib.method(c, "localName", [](Vm& vm, Value self, Value*, int) {
        XmlNode* x = single(vm, self, "localName");
        if (x->nodeKind == XKind::Text || x->nodeKind == XKind::Comment) return Value::null();
        return str(vm, x->local);
    });
    lib.method(c, "childIndex", [](Vm& vm, Value self, Value*, int) {
        XmlNode* x = single(vm, self, "childIndex");
        // Attributes have a parent but no place among its children.
        if (!x->parent || x->nodeKind == XKind::Attribute) return Value::integer(-1);
        auto& k = x->parent->kids;
        auto it = std::find(k.begin(), k.end(), x);
        return Value::integer(it == k.end() ? -1 : static_cast<int32_t>(it - k.begin()));
    });
    lib.method(c, "appendChild", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "appendChild");
        XmlNode* x = single(vm, self, "appendChild");
        Value v = arg(a, argc, 0);
        // Text appended after an element becomes an element of that name holding the text, as
        // an assignment past the end of x.* does.
        if (!isXmlValue(v) && !x->kids.empty() && x->kids.back()->nodeKind == XKind::Element) {
            XmlNode* e = newNode(vm, XKind::Element);
            e->uri = x->kids.back()->uri;
            e->local = x->kids.back()->local;
            e->prefix = x->kids.back()->prefix;
            e->hasPrefix = x->kids.back()->hasPrefix;
            insertAt(vm, e, 0, insertable(vm, v));
            insertAt(vm, x, x->kids.size(), {e});
            return Value::object(x);
        }
        insertAt(vm, x, x->kids.size(), insertable(vm, v));
        return Value::object(x);
    });
    lib.method(c, "prependChild", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "prependChild");
        XmlNode* x = single(vm, self, "prependChild");
        insertAt(vm, x, 0, insertable(vm, arg(a, argc, 0)));
        return Value::object(x);
    });
    lib.method(c, "insertChildAfter", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 2, "insertChildAfter");
        XmlNode* x = single(vm, self, "insertChildAfter");
        if (x->nodeKind != XKind::Element) return Value();
        Value ref = arg(a, argc, 0);
        // Without a reference node "after" means the very beginning; insertChildBefore mirrors
        // this and appends.
        if (ref.isNullish()) {
            insertAt(vm, x, 0, insertable(vm, arg(a, argc, 1)));
            return Value::object(x);
        }
        std::vector<XmlNode*> r = itemsOf(ref);
        if (r.empty()) return Value();
        // The search is by identity and not by equality, so an equal copy of a child is not found.
        // In that case nothing is inserted. Of a list just the first item counts.
        auto it = std::find(x->kids.begin(), x->kids.end(), r[0]);
        if (it == x->kids.end()) return Value();
        // One past the reference, and insertAt moves the following children back. If the reference
        // is the last child this is an append.
        insertAt(vm, x, static_cast<size_t>(it - x->kids.begin()) + 1, insertable(vm, arg(a, argc, 1)));
        return Value::object(x);
    });
    lib.method(c, "insertChildBefore", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 2, "insertChildBefore");
        XmlNode* x = single(vm, self, "insertChildBefore");
        if (x->nodeKind != XKind::Element) return Value();
        Value ref = arg(a, argc, 0);
        if (ref.isNullish()) {
            insertAt(vm, x, x->kids.size(), insertable(vm, arg(a, argc, 1)));
            return Value::object(x);
        }
        std::vector<XmlNode*> r = itemsOf(ref);
        if (r.empty()) return Value();
        auto it = std::find(x->kids.begin(), x->kids.end(), r[0]);
        if (it == x->kids.end()) return Value();
        insertAt(vm, x, static_cast<size_t>(it - x->kids.begin()), insertable(vm, arg(a, argc, 1)));
        return Value::object(x);
    });
    lib.method(c, "setChildren", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "setChildren");
        XmlNode* x = single(vm, self, "setChildren");
        if (x->nodeKind != XKind::Element) return Value::object(x);
        // The nodes are gathered before the children are removed, so x.setChildren(x.b) works: the
        // list's pointers are copied here.
        std::vector<XmlNode*> nodes = insertable(vm, arg(a, argc, 0));
        while (!x->kids.empty()) removeChild(x, x->kids.size() - 1);
        insertAt(vm, x, 0, nodes);
        return Value::object(x);
    });
    lib.method(c, "replace", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 2, "replace");
        XmlNode* x = single(vm, self, "replace");
        if (x->nodeKind != XKind::Element) return Value::object(x);
        Value p = arg(a, argc, 0), v = arg(a, argc, 1);
        std::vector<XmlNode*> nodes;
        if (asNode(v) || asList(v)) {
            // Copies, as in putChild: the inserted nodes are independent of v, and v may even
            // contain x.
            for (XmlNode* i : itemsOf(v)) nodes.push_back(deepCopy(vm, i, nullptr, 0));
        } else {
            nodes.push_back(textNode(vm, vm.toU16(v)));
        }
        int64_t at = -1;
        if (p.isNumber() || (p.isString() && vm.arrayIndex(p.s) >= 0)) {
            double d = vm.toNumber(p);
            // An index past the end appends instead of failing.
            if (d < 0 || d >= static_cast<double>(x->kids.size())) {
                insertAt(vm, x, x->kids.size(), nodes);
                return Value::object(x);
            }
            at = static_cast<int64_t>(d);
        } else {
            XName n = nameFromValue(vm, p, false);
            // The same backward pass as in putChild: the first match keeps its place and later
            // ones are removed. Without a match nothing changes, whereas putChild would create a
            // child.
            for (int64_t k = static_cast<int64_t>(x->kids.size()) - 1; k >= 0; --k) {
                if (!n.matches(x->kids[k])) continue;
                if (at >= 0) removeChild(x, static_cast<size_t>(at));
                at = k;
            }
            if (at < 0) return Value::object(x);
        }
        removeChild(x, static_cast<size_t>(at));
        insertAt(vm, x, static_cast<size_t>(at), nodes);
        return Value::object(x);
    });
    lib.method(c, "setName", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "setName");
        XmlNode* x = single(vm, self, "setName");
        // Text and comments have no name, so the call is ignored for them. An instruction gets a
        // new target through local.
        if (x->nodeKind == XKind::Text || x->nodeKind == XKind::Comment) return Value();
        Value v = arg(a, argc, 0);
        if (v.isObject() && v.o->kind == ObjKind::QName) {
            auto* q = static_cast<BoxObject*>(v.o);
            x->local = vm.toU16(q->b);
            // A QName for any namespace has a null URI and leaves the node's own in place, as a
            // plain string does.
            if (!q->a.isNull()) x->uri = vm.toU16(q->a);
        } else {
            x->local = vm.toU16(v);
        }
        return Value();
    });
    lib.method(c, "setLocalName", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "setLocalName");
        XmlNode* x = single(vm, self, "setLocalName");
        if (x->nodeKind == XKind::Text || x->nodeKind == XKind::Comment) return Value();
        Value v = arg(a, argc, 0);
        x->local =
            v.isObject() && v.o->kind == ObjKind::QName ? vm.toU16(static_cast<BoxObject*>(v.o)->b) : vm.toU16(v);
        return Value();
    });
    lib.method(c, "setNamespace", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "setNamespace");
        XmlNode* x = single(vm, self, "setNamespace");
        if (x->nodeKind != XKind::Element && x->nodeKind != XKind::Attribute) return Value();
        Value v = arg(a, argc, 0);
        std::u16string uri, prefix;
        bool hasPrefix = false;
        if (v.tag == Tag::Namespace) {
            uri = v.ns->uri->s;
            // Just a Namespace value can bring a prefix. For a QName or a string hasPrefix stays
            // false, and the printer looks for a prefix that is in scope or makes one.
            if (v.ns->prefix) prefix = v.ns->prefix->s, hasPrefix = true;
        } else if (v.isObject() && v.o->kind == ObjKind::QName) {
            uri = vm.toU16(static_cast<BoxObject*>(v.o)->a);
        } else {
            uri = vm.toU16(v);
        }
        x->uri = uri;
        x->prefix = prefix;
        x->hasPrefix = hasPrefix;
        // Attributes carry no declarations, so the one for an attribute's prefix goes on its
        // element. A free attribute has no holder and keeps just its own URI and prefix.
        XmlNode* holder = x->nodeKind == XKind::Attribute ? x->parent : x;
        if (holder && hasPrefix) {
            bool found = false;
            // A prefix may be declared once per element, so an existing declaration is pointed at
            // the new URI instead of a second one being added.
            for (Decl& d : holder->decls)
                if (d.prefix == prefix) d.uri = uri, found = true;
            if (!found) holder->decls.push_back({prefix, uri});
        }
        return Value();
    });
    lib.method(c, "namespace", [](Vm& vm, Value self, Value* a, int argc) {
        XmlNode* x = single(vm, self, "namespace");
        std::vector<Decl> scope = inScope(x);
        // With an argument this is a lookup by prefix for a node of any kind. Without one it
        // returns the namespace of the node's own name.
        if (argc > 0) {
            std::u16string p = vm.toU16(a[0]);
            for (const Decl& d : scope)
                if (d.prefix == p) return namespaceValue(vm, d.prefix, d.uri);
            return Value();
        }
        if (x->nodeKind == XKind::Text || x->nodeKind == XKind::Comment || x->nodeKind == XKind::Instruction)
            return Value::null();
        // Several prefixes may stand for one URI. The one the name was written with is preferred,
        // and the second loop takes whatever prefix fits.
        for (const Decl& d : scope)
            if (d.uri == x->uri && (!x->hasPrefix || d.prefix == x->prefix)) return namespaceValue(vm, d.prefix, d.uri);
        for (const Decl& d : scope)
            if (d.uri == x->uri) return namespaceValue(vm, d.prefix, d.uri);
        // The URI is declared nowhere in scope, so the result is built from the node. Its prefix
        // is left undefined when the namespace is real but no prefix is known.
        return namespaceValue(vm, x->prefix, x->uri, x->uri.empty() || x->hasPrefix);
    });
    lib.method(c, "inScopeNamespaces", [](Vm& vm, Value self, Value*, int) {
        XmlNode* x = single(vm, self, "inScopeNamespaces");
        std::vector<Value> out;
        for (const Decl& d : inScope(x)) out.push_back(namespaceValue(vm, d.prefix, d.uri));
        // The result has at least one entry: with no declarations in scope it is the one for no
        // namespace.
        if (out.empty()) out.push_back(namespaceValue(vm, u"", u""));
        return arrayOf(vm, out);
    });
    lib.method(c, "namespaceDeclarations", [](Vm& vm, Value self, Value*, int) {
        XmlNode* x = single(vm, self, "namespaceDeclarations");
        std::vector<Value> out;
        // Compared with what the parent has in scope, so a declaration that just repeats an outer
        // one is left out. A free node reports all its declarations.
        std::vector<Decl> above = x->parent ? inScope(x->parent) : std::vector<Decl>{};
        for (const Decl& d : x->decls) {
            bool same = false;
            for (const Decl& o : above) same |= o.prefix == d.prefix && o.uri == d.uri;
            if (!same) out.push_back(namespaceValue(vm, d.prefix, d.uri));
        }
        return arrayOf(vm, out);
    });
    lib.method(c, "addNamespace", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "addNamespace");
        XmlNode* x = single(vm, self, "addNamespace");
        Value v = arg(a, argc, 0);
        if (x->nodeKind != XKind::Element) return Value::object(x);
        std::u16string uri = v.tag == Tag::Namespace ? v.ns->uri->s : vm.toU16(v);
        bool hasPrefix = v.tag == Tag::Namespace && v.ns->prefix;
        std::u16string prefix = hasPrefix ? v.ns->prefix->s : u"";
        // Without a prefix one is made from the number of declarations, unless the URI is declared
        // here already. With two declarations present the new prefix is ns2.
        if (!hasPrefix) {
            if (uri.empty()) return Value::object(x);
            for (const Decl& d : x->decls)
                if (d.uri == uri) return Value::object(x);
            prefix = u"ns" + utf8ToUtf16(std::to_string(x->decls.size()));
        }
        // A default declaration on an element in no namespace would pull its unprefixed name into
        // that namespace in the printed text, so it is not added.
        if (prefix.empty() && x->uri.empty() && !uri.empty()) return Value::object(x);
        for (Decl& d : x->decls)
            if (d.prefix == prefix) {
                d.uri = uri;
                return Value::object(x);
            }
        x->decls.push_back({prefix, uri});
        return Value::object(x);
    });
    lib.method(c, "removeNamespace", [](Vm& vm, Value self, Value* a, int argc) {
        needArgs(vm, self, argc, 1, "removeNamespace");
        XmlNode* x = single(vm, self, "removeNamespace");
        Value v = arg(a, argc, 0);
        std::u16string uri = v.tag == Tag::Namespace ? v.ns->uri->s : vm.toU16(v);
        // A namespace in use by the element's own name or by one of its attributes is kept, since
        // the name would lose its declaration.
        if (x->uri == uri) return Value::object(x);
        for (XmlNode* at : x->attrs)
            if (at->uri == uri) return Value::object(x);
        x->decls.erase(std::remove_if(x->decls.begin(), x->decls.end(), [&](const Decl& d) { return d.uri == uri; }),
                       x->decls.end());
        return Value::object(x);
    });
    (void)isList;
}

}  // namespace

// --- The interpreter's operations ---

Value xmlGetProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns) {
    Vm::NativeScope guard(vm);
    // x.AS3::name is the method, not the children called so.
    if (ns == vm.as3Ns() || (!ns && mn && mn->nss.size() == 1 && mn->nss[0] == vm.as3Ns())) {
        // The binding is turned into a closure bound to o, so the method can be stored and called
        // later. If no such method exists, the name is looked up among the children after all.
        int32_t b = o->traits->find(name, mn, ns);
        if (b >= 0) return Value::object(vm.methodClosure(o->traits->bindings[b].method, Value::object(o)));
    }
    int64_t i = indexName(vm, mn, name);
    if (o->kind == ObjKind::Xml) {
        auto* x = static_cast<XmlNode*>(o);
        // A node behaves as a list of one: x[0] is x itself and other indices give a default
        // Value().
        if (i >= 0) return i == 0 ? Value::object(x) : Value();
        // A read by name returns a list even for no match or a single one. It points back at o,
        // which is what makes x.a = v and x.a[0] = v reach the tree.
        return Value::object(readNamed(vm, o, {x}, xname(vm, mn, name, ns)));
    }
    auto* l = static_cast<XmlListObject*>(o);
    if (i >= 0) return i < static_cast<int64_t>(l->items.size()) ? Value::object(l->items[i]) : Value();
    return Value::object(readNamed(vm, o, l->items, xname(vm, mn, name, ns)));
}

// Handles three cases: a name on a node, a name on a list, which is passed on to its single item,
// and an index on a list, which replaces or appends. Each keeps list and tree in step.
void xmlSetProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns, Value v) {
    Vm::NativeScope guard(vm);
    int64_t i = indexName(vm, mn, name);
    if (o->kind == ObjKind::Xml) {
        auto* x = static_cast<XmlNode*>(o);
        if (i >= 0) vm.throwError("TypeError", 1087);
        XName n = xname(vm, mn, name, ns);
        if (n.attr) setAttribute(vm, x, n, v);
        else putChild(vm, x, n, v);
        return;
    }
    auto* l = static_cast<XmlListObject*>(o);
    if (i < 0) {
        if (l->items.size() == 1) return xmlSetProperty(vm, l->items[0], mn, name, ns, v);
        if (l->items.empty()) {
            // An empty list read from an element names the child to create there.
            XmlNode* t = l->target && l->target->kind == ObjKind::Xml ? static_cast<XmlNode*>(l->target) : nullptr;
            if (t && l->hasTargetName && !l->targetAttr) {
                // For x.a.b = 1 with no a present: x.a is an empty list with target x and name a,
                // so an a is appended to x and b is then set on it, giving <x><a><b>1</b></a></x>.
                XmlNode* e = newNode(vm, XKind::Element);
                e->local = l->targetLocal;
                e->uri = l->targetUri;
                insertAt(vm, t, t->kids.size(), {e});
                l->items.push_back(e);
                return xmlSetProperty(vm, e, mn, name, ns, v);
            }
            return;
        }
        vm.throwError("TypeError", 1089);
    }
    if (i < static_cast<int64_t>(l->items.size())) {
        XmlNode* item = l->items[i];
        // An attribute stays where it is and changes its value, whatever kind of value is
        // assigned.
        if (item->nodeKind == XKind::Attribute) {
            item->value = attributeText(vm, v);
            return;
        }
        XmlNode* p = item->parent;
        if (asNode(v) || asList(v)) {
            std::vector<XmlNode*> nodes = itemsOf(v);
            if (p) {
                // The item may have left p since the list was made. Then just the list changes.
                auto it = std::find(p->kids.begin(), p->kids.end(), item);
                if (it != p->kids.end()) {
                    size_t at = static_cast<size_t>(it - p->kids.begin());
                    removeChild(p, at);
                    insertAt(vm, p, at, nodes);
                }
            }
            // The list gets the same nodes as the tree. Assigning a list of two to one index makes
            // this list one item longer, and assigning an empty one makes it shorter.
            l->items.erase(l->items.begin() + static_cast<ptrdiff_t>(i));
            l->items.insert(l->items.begin() + static_cast<ptrdiff_t>(i), nodes.begin(), nodes.end());
            return;
        }
        // An element keeps its name and attributes and gets new text inside; a text, comment or
        // instruction has its value overwritten.
        if (item->nodeKind == XKind::Element) setTextContent(vm, item, vm.toU16(v));
        else item->value = vm.toU16(v);
        return;
    }
    // Past the end: append (to the element the list was read from, if any).
    std::vector<XmlNode*> nodes;
    XmlNode* t = l->target && l->target->kind == ObjKind::Xml ? static_cast<XmlNode*>(l->target) : nullptr;
    if (asNode(v) || asList(v)) {
        nodes = itemsOf(v);
    } else if (t && l->hasTargetName) {
        // Makes the node that the list's name describes, so x.a[0] = "t" with no a yields an
        // <a>t</a> and not a bare text.
        XmlNode* e = newNode(vm, l->targetAttr ? XKind::Attribute : XKind::Element);
        e->local = l->targetLocal;
        e->uri = l->targetUri;
        if (l->targetAttr) e->value = vm.toU16(v);
        else if (!vm.toU16(v).empty()) e->kids.push_back(textNode(vm, vm.toU16(v))), e->kids[0]->parent = e;
        nodes.push_back(e);
    } else {
        nodes.push_back(textNode(vm, vm.toU16(v)));
    }
    if (t) {
        if (l->targetAttr) {
            for (XmlNode* n : nodes)
                if (n->nodeKind == XKind::Attribute) {
                    n->parent = t;
                    t->attrs.push_back(n);
                }
        } else {
            size_t at = t->kids.size();
            // New nodes go right behind the list's last item, not at the end of the element. With
            // kids a, b and the list x.a, assigning to x.a[1] puts the new a between them.
            if (!l->items.empty()) {
                auto it = std::find(t->kids.begin(), t->kids.end(), l->items.back());
                if (it != t->kids.end()) at = static_cast<size_t>(it - t->kids.begin()) + 1;
            }
            insertAt(vm, t, at, nodes);
        }
    }
    if (l->items.size() + nodes.size() > kMaxScriptStringBytes) vm.throwError("RangeError", 1000);
    l->items.insert(l->items.end(), nodes.begin(), nodes.end());
}

bool xmlHasProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns) {
    Vm::NativeScope guard(vm);
    // Follows the rules of xmlGetProperty: an index tests the position, a name looks through the
    // children or attributes of the items and stops at the first match.
    int64_t i = indexName(vm, mn, name);
    std::vector<XmlNode*> items = itemsOf(Value::object(o));
    if (i >= 0) return o->kind == ObjKind::Xml ? i == 0 : i < static_cast<int64_t>(items.size());
    XName n = xname(vm, mn, name, ns);
    for (XmlNode* x : items) {
        if (x->nodeKind != XKind::Element) continue;
        for (XmlNode* c : n.attr ? x->attrs : x->kids)
            if (n.matches(c)) return true;
    }
    return false;
}

// Returns true in each case, also when nothing matched. An index on a single node removes nothing.
bool xmlDeleteProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns) {
    Vm::NativeScope guard(vm);
    int64_t i = indexName(vm, mn, name);
    if (o->kind == ObjKind::XmlList) {
        auto* l = static_cast<XmlListObject*>(o);
        if (i >= 0) {
            if (i < static_cast<int64_t>(l->items.size())) {
                // Removes the item from its tree as well as from the list. The tree comes first,
                // because the pointer is read from the list.
                removeFromParent(l->items[i]);
                l->items.erase(l->items.begin() + static_cast<ptrdiff_t>(i));
            }
            return true;
        }
        // Goes over a copy of the items and deletes the name in each element. The list keeps its
        // own items, since it is their children that go.
        for (XmlNode* x : std::vector<XmlNode*>(l->items))
            if (x->nodeKind == XKind::Element) xmlDeleteProperty(vm, x, mn, name, ns);
        return true;
    }
    auto* x = static_cast<XmlNode*>(o);
    if (i >= 0) return true;
    XName n = xname(vm, mn, name, ns);
    auto& v = n.attr ? x->attrs : x->kids;
    for (size_t k = 0; k < v.size();) {
        if (n.matches(v[k])) {
            if (v[k]->parent == x) v[k]->parent = nullptr;
            v.erase(v.begin() + static_cast<ptrdiff_t>(k));
        } else {
            ++k;
        }
    }
    return true;
}

// Looks for a method in a fixed order: the class under the given names, the AS3 namespace, the
// prototype chain, and last the methods of String. Children of that name are not considered, so
// x.name() calls the method even if x has a child called name.
Value xmlCallProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns, Value* args, int argc) {
    Value self = Value::object(o);
    int32_t b = o->traits->find(name, mn, ns);
    if (b < 0) b = o->traits->find(name, nullptr, vm.as3Ns());
    if (b >= 0 && o->traits->bindings[b].kind == Binding::kMethod) {
        Method* m = o->traits->bindings[b].method;
        return vm.invoke(m, m->scope, self, args, argc);
    }
    // Bounds the walk up the prototypes, so a chain that is too long, or closed on itself, cannot
    // hold the player up.
    int guard = 0;
    for (Object* p = o->proto; p && guard < kMaxProtoChain; p = p->proto, ++guard)
        if (p->dyn)
            if (Value* f = p->dyn->find(name))
                if (f->isObject() && f->o->kind == ObjKind::Function) return vm.call(*f, self, args, argc);
    // A method of String on simple content.
    std::vector<XmlNode*> items = itemsOf(self);
    // For a node items holds exactly that node, so items[0] exists. A list of simple content, even
    // an empty one, goes on as a string.
    bool simple = o->kind == ObjKind::Xml ? simpleContent(items[0]) : listSimpleContent(items);
    if (simple) {
        // This makes x.title.toUpperCase() work: the list's text is turned into a string and the
        // call is repeated on that.
        Value s = Value::string(vm.newString(valueToString(vm, self)));
        return vm.callProperty(s, mn, name, ns, args, argc, false);
    }
    vm.throwError("TypeError", 1006, {utf16ToUtf8(name->s)});
}

// The ".." operator. A list gives the descendants of its items one after the other; the result has
// no target.
Value xmlDescendants(Vm& vm, Value obj, const Multiname* mn, Str* name, Namespace* ns) {
    if (!isXmlValue(obj)) vm.throwError("TypeError", 1016, {vm.typeName(vm.classOf(obj))});
    Vm::NativeScope guard(vm);
    XName n = xname(vm, mn, name, ns);
    std::vector<XmlNode*> out;
    for (XmlNode* x : itemsOf(obj)) descendants(vm, x, n, out, 0);
    return listOf(vm, out);
}

// At least one of the two values must be XML or a list. They are swapped if needed, so a is the
// XML one from here on.
bool xmlEquals(Vm& vm, Value a, Value b) {
    Vm::NativeScope guard(vm);
    if (!isXmlValue(a)) std::swap(a, b);
    if (XmlListObject* l = asList(a)) {
        // An empty list equals undefined, which lets code compare the result of a read that found
        // nothing. A list with items does not.
        if (b.isUndefined()) return l->items.empty();
        // Lists are equal when their items are equal in the same order.
        if (XmlListObject* m = asList(b)) {
            if (l->items.size() != m->items.size()) return false;
            for (size_t i = 0; i < l->items.size(); ++i)
                if (!xmlEquals(vm, Value::object(l->items[i]), Value::object(m->items[i]))) return false;
            return true;
        }
        if (l->items.size() == 1) return xmlEquals(vm, Value::object(l->items[0]), b);
        return false;
    }
    XmlNode* x = asNode(a);
    if (XmlNode* y = asNode(b)) {
        // Two elements compare as trees; a text or attribute by its text.
        bool elements = x->nodeKind == XKind::Element && y->nodeKind == XKind::Element;
        // So the attribute in <a id="1"/> equals the text in <b>1</b>, and an element with simple
        // content equals a text with the same content. Two elements need the same name, attributes
        // and children.
        if (!elements && simpleContent(x) && simpleContent(y)) return nodeToString(vm, x) == nodeToString(vm, y);
        return nodesEqual(vm, x, y, 0);
    }
    // Lets the list branch above do the work. The swapped call has the list as its first value, so
    // this does not go round again.
    if (asList(b)) return xmlEquals(vm, b, a);
    if (b.isNullish()) return false;
    if (simpleContent(x)) {
        // Against a number the text is converted, so <a>1.0</a> equals 1, while against the string
        // "1" it does not.
        if (b.isNumber()) return vm.toNumber(Value::string(vm.newString(nodeToString(vm, x)))) == b.num();
        return nodeToString(vm, x) == vm.toU16(b);
    }
    // An element with child elements is compared by its markup, which depends on the pretty
    // printing settings in force.
    return toXmlString(vm, x) == vm.toU16(b);
}

// Makes a new list with the same nodes. Neither operand is changed, and an operand that is not XML
// adds nothing.
Value xmlConcat(Vm& vm, Value a, Value b) {
    Vm::NativeScope guard(vm);
    std::vector<XmlNode*> items = itemsOf(a), more = itemsOf(b);
    items.insert(items.end(), more.begin(), more.end());
    return listOf(vm, items);
}

// For values placed into an XML literal as content: XML goes in as markup, and anything else is
// escaped so that it stays text.
Str* xmlEscapeElement(Vm& vm, Value v) {
    if (isXmlValue(v)) {
        Vm::NativeScope guard(vm);
        if (XmlNode* n = asNode(v)) return vm.newString(toXmlString(vm, n));
        return vm.newString(listToXmlString(vm, itemsOf(v)));
    }
    return vm.newString(escapeElement(vm.toU16(v)));
}

// For values placed into an attribute of a literal. XML is turned into its string form first and
// then escaped, since markup cannot stand inside an attribute.
Str* xmlEscapeAttribute(Vm& vm, Value v) { return vm.newString(escapeAttribute(vm.toU16(v))); }

std::u16string xmlToString(Vm& vm, Value v) {
    Vm::NativeScope guard(vm);
    return valueToString(vm, v);
}

// Affects parsing, name matching and new elements from now on. Nodes that exist keep their URI. An
// XmlDefaultNamespaceScope around the code limits how long it holds.
void xmlSetDefaultNamespace(Vm& vm, Value ns) {
    XmlState& st = state(vm);
    st.defaultNsSet = true;
    st.defaultNs = ns.tag == Tag::Namespace ? ns.ns->uri->s : vm.toU16(ns);
}

// Just saves the current default namespace and changes nothing, so the code inside still sees the
// outer one until it sets its own.
XmlDefaultNamespaceScope::XmlDefaultNamespaceScope(Vm& vm) : vm(vm) {
    XmlState& st = state(vm);
    saved = st.defaultNs;
    wasSet = st.defaultNsSet;
}

// Puts the saved value back on each way out of the scope, also when an exception passes through.
// Scopes have to end in the reverse order of their start, which block scoping gives.
XmlDefaultNamespaceScope::~XmlDefaultNamespaceScope() {
    XmlState& st = state(vm);
    st.defaultNs = saved;
    st.defaultNsSet = wasSet;
}

// Iteration counts from 1 and 0 means the end. A list of two gives 1 for 0, 2 for 1 and 0 for 2.
uint32_t xmlNextIndex(Object* o, uint32_t index) {
    size_t n = o->kind == ObjKind::Xml ? 1 : static_cast<XmlListObject*>(o)->items.size();
    return index < n ? index + 1 : 0;
}

// Takes the 1-based positions that xmlNextIndex hands out, hence the subtraction. The range is
// tested again because a loop body may have shortened the list.
Value xmlValueAt(Object* o, uint32_t index) {
    if (o->kind == ObjKind::Xml) return index == 1 ? Value::object(o) : Value();
    auto* l = static_cast<XmlListObject*>(o);
    return index >= 1 && index <= l->items.size() ? Value::object(l->items[index - 1]) : Value();
}

void installXml(Vm& vm) {
    Lib lib{vm};
    // Object and QName are looked up here and so have to be defined before this runs.
    ClassObject* object = vm.builtin("Object");
    ClassObject* xml = lib.defClass("", "XML", object, ObjKind::Xml, false, nullptr);
    ClassObject* list = lib.defClass("", "XMLList", object, ObjKind::XmlList, false, nullptr);
    xml->isFinal = list->isFinal = true;
    // XML(v) as a function converts: a node comes back as the same object. new XML(v) below makes
    // a copy in that case.
    xml->callFn = [](Vm& vm, Value, Value* a, int argc) {
        Vm::NativeScope guard(vm);
        return Value::object(toXml(vm, arg(a, argc, 0)));
    };
    xml->constructFn = [](Vm& vm, Value, Value* a, int argc) {
        Vm::NativeScope guard(vm);
        Value v = arg(a, argc, 0);
        if (isXmlValue(v)) {
            // The copy is read again with the settings in force.
            XmlNode* c = deepCopy(vm, toXml(vm, v), nullptr, 0);
            dropIgnored(vm, c, 0);
            return Value::object(c);
        }
        return Value::object(toXml(vm, v));
    };
    list->callFn = [](Vm& vm, Value, Value* a, int argc) {
        Value v = arg(a, argc, 0);
        // A list is handed back as it is, with its target, while new XMLList(v) builds another
        // list around the same nodes.
        if (asList(v)) return v;
        Vm::NativeScope guard(vm);
        return Value::object(toXmlList(vm, v));
    };
    list->constructFn = [](Vm& vm, Value, Value* a, int argc) {
        Vm::NativeScope guard(vm);
        return Value::object(toXmlList(vm, arg(a, argc, 0)));
    };
    ClassObject* qname = vm.builtin("QName");
    qname->callFn = [](Vm& vm, Value self, Value* a, int argc) {
        // QName(q) returns q itself. In other cases the call is the same as new QName, for which
        // self must be the class object.
        if (argc == 1 && a[0].isObject() && a[0].o->kind == ObjKind::QName) return a[0];
        return vm.constructClass(static_cast<ClassObject*>(self.o), a, argc);
    };
    lib.function(
        "", "isXMLName",
        [](Vm& vm, Value, Value* a, int argc) {
            if (argc < 1) return Value::boolean(false);
            std::u16string s = vm.toU16(a[0]);
            // The colon is ruled out here and in the loop because isNameStart and isNameChar allow
            // it, while this asks for a name without a prefix.
            if (s.empty() || !isNameStart(s[0]) || s[0] == u':') return Value::boolean(false);
            for (char16_t c : s)
                if (!isNameChar(c) || c == u':') return Value::boolean(false);
            return Value::boolean(true);
        },
        1);
    // Both classes must exist by now, as the methods are attached to them.
    defineMethods(lib, xml, false);
    defineMethods(lib, list, true);

    staticAccessor(
        vm, xml, "ignoreComments", [](Vm& vm, Value, Value*, int) { return Value::boolean(state(vm).ignoreComments); },
        [](Vm& vm, Value, Value* a, int argc) {
            state(vm).ignoreComments = boolArg(vm, a, argc, 0);
            return Value();
        });
    staticAccessor(
        vm, xml, "ignoreProcessingInstructions",
        [](Vm& vm, Value, Value*, int) { return Value::boolean(state(vm).ignoreProcessingInstructions); },
        [](Vm& vm, Value, Value* a, int argc) {
            state(vm).ignoreProcessingInstructions = boolArg(vm, a, argc, 0);
            return Value();
        });
    staticAccessor(
        vm, xml, "ignoreWhitespace",
        [](Vm& vm, Value, Value*, int) { return Value::boolean(state(vm).ignoreWhitespace); },
        [](Vm& vm, Value, Value* a, int argc) {
            state(vm).ignoreWhitespace = boolArg(vm, a, argc, 0);
            return Value();
        });
    staticAccessor(
        vm, xml, "prettyPrinting", [](Vm& vm, Value, Value*, int) { return Value::boolean(state(vm).prettyPrinting); },
        [](Vm& vm, Value, Value* a, int argc) {
            state(vm).prettyPrinting = boolArg(vm, a, argc, 0);
            return Value();
        });
    staticAccessor(
        vm, xml, "prettyIndent", [](Vm& vm, Value, Value*, int) { return Value::integer(state(vm).prettyIndent); },
        [](Vm& vm, Value, Value* a, int argc) {
            // Indents beyond a line's worth add nothing but memory.
            state(vm).prettyIndent = std::clamp(vm.toInt32(arg(a, argc, 0)), 0, 256);
            return Value();
        });
    lib.staticMethod(xml, "settings", [](Vm& vm, Value, Value*, int) { return settingsObject(vm, state(vm)); });
    // Uses a fresh XmlState, so the defaults stand in one place, the member initialisers.
    lib.staticMethod(xml, "defaultSettings", [](Vm& vm, Value, Value*, int) { return settingsObject(vm, XmlState{}); });
    lib.staticMethod(xml, "setSettings", [](Vm& vm, Value, Value* a, int argc) {
        XmlState& st = state(vm);
        Value o = arg(a, argc, 0);
        // Null or nothing restores the defaults. The default namespace is no setting of this kind,
        // so it is saved and put back around the reset.
        if (o.isNullish()) {
            bool set = st.defaultNsSet;
            std::u16string ns = st.defaultNs;
            // Assigns into the existing object instead of replacing it, so st and other references
            // to the state stay valid.
            st = XmlState{};
            st.defaultNsSet = set;
            st.defaultNs = ns;
            return Value();
        }
        if (!o.isObject()) return Value();
        auto flag = [&](const char* name, bool& out) {
            Value v = vm.getPublic(o, name);
            // Just a real Boolean is taken. A missing property or a value of another type leaves
            // the setting as it is, so an object with a single property changes just that one.
            if (v.tag == Tag::Bool) out = v.b;
        };
        flag("ignoreComments", st.ignoreComments);
        flag("ignoreProcessingInstructions", st.ignoreProcessingInstructions);
        flag("ignoreWhitespace", st.ignoreWhitespace);
        flag("prettyPrinting", st.prettyPrinting);
        Value indent = vm.getPublic(o, "prettyIndent");
        // The same limits as in the prettyIndent setter, so neither way in can set a negative or a
        // huge indent.
        if (indent.isNumber()) st.prettyIndent = std::clamp(vm.toInt32(indent), 0, 256);
        return Value();
    });
}

}  // namespace swf::avm2
