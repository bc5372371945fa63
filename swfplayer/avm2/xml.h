// E4X: the XML and XMLList classes and what the interpreter's property operations do on
// them. Nodes are collected cells like every other object; a parse is bounded in depth
// (kMaxXmlDepth) and every walk over a tree made by script is bounded the same way.
#pragma once

#include "swfplayer/avm2/vm.h"

namespace swf::avm2 {

void installXml(Vm& vm);

// BoxObject::number of a QName that names an attribute.
constexpr double kQNameOfAttribute = 1;

inline bool isXmlObject(const Object* o) { return o->kind == ObjKind::Xml || o->kind == ObjKind::XmlList; }
inline bool isXmlValue(Value v) { return v.isObject() && isXmlObject(v.o); }

// The property operations on an XML or XMLList object `o` (the caller has checked the kind).
Value xmlGetProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns);
void xmlSetProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns, Value v);
bool xmlHasProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns);
bool xmlDeleteProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns);
Value xmlCallProperty(Vm& vm, Object* o, const Multiname* mn, Str* name, Namespace* ns, Value* args, int argc);
// x..name; TypeError #1016 on anything but XML and XMLList.
Value xmlDescendants(Vm& vm, Value obj, const Multiname* mn, Str* name, Namespace* ns);
// String(x) of XML and XMLList.
std::u16string xmlToString(Vm& vm, Value v);
// E4X equality where one side is XML or XMLList.
bool xmlEquals(Vm& vm, Value a, Value b);
// XML + XML: the concatenated list.
Value xmlConcat(Vm& vm, Value a, Value b);
// esc_xelem and esc_xattr of the literals' embedded expressions.
Str* xmlEscapeElement(Vm& vm, Value v);
Str* xmlEscapeAttribute(Vm& vm, Value v);
// The default namespace of the running code (dxns, dxnslate).
void xmlSetDefaultNamespace(Vm& vm, Value ns);
// Saves and restores the default namespace around a method that sets it.
struct XmlDefaultNamespaceScope {
    explicit XmlDefaultNamespaceScope(Vm& vm);
    ~XmlDefaultNamespaceScope();
    Vm& vm;
    std::u16string saved;
    bool wasSet;
};
// Enumeration of a list's (or one node's) items.
uint32_t xmlNextIndex(Object* o, uint32_t index);
Value xmlValueAt(Object* o, uint32_t index);

}  // namespace swf::avm2
