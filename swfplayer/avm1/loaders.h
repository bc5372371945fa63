// Loading from outside the movie, which always fails in a screensaver (loaders.cpp), and
// the XML classes that load the same way (xmlclass.cpp).
#pragma once

#include "swfplayer/avm1/vm.h"

namespace swf::avm1 {

// Calls receiver[method](args...) with the timers of the next frame: when the reference
// player reports a file it cannot read.
void reportLoadFailure(Vm& vm, const Value& receiver, const char* method, Args args);

void installLoaders(Vm& vm);
void installXmlClasses(Vm& vm);

}  // namespace swf::avm1
