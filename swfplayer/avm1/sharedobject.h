// SharedObject (sharedobject.cpp).
#pragma once

#include "swfplayer/avm1/vm.h"

namespace swf::avm1 {

void installSharedObject(Vm& vm);
// Writes every shared object that holds data to the stage's store, as the reference player
// does when a movie ends. Throws nothing.
void flushSharedObjects(Vm& vm);

}  // namespace swf::avm1
