// Helpers of the built-in classes outside the core: package objects (flash.geom, ...) and
// properties read and written through native functions.
#pragma once

#include "swfplayer/avm1/vm.h"

namespace swf::avm1 {

// The package object parent.name, made if it does not exist (another part of the library
// may have made it).
Value packageOf(Vm& vm, Object* parent, const char* name);
// A property of `o` whose reads call `getter` and whose writes call `setter` (may be null:
// then writes are ignored).
void defineAccessor(Vm& vm, Object* o, const char* name, Native getter, Native setter,
                    uint32_t flags = kDontEnum | kDontDelete | kOnlySwf8);
// A blend mode as scripts give one: a number 1 to 14 or a mode's name; anything else is
// normal (0).
uint8_t blendModeOf(Vm& vm, const Value& v);
// A new flash.geom.Rectangle.
Value makeRectangle(Vm& vm, double x, double y, double w, double h);
// The argument i, undefined when there are fewer.
inline Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

}  // namespace swf::avm1
