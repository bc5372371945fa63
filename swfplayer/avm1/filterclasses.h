// The flash.filters classes of scripts (BlurFilter, DropShadowFilter, GlowFilter,
// BevelFilter, GradientGlowFilter, GradientBevelFilter, ConvolutionFilter,
// ColorMatrixFilter) and the MovieClip properties `filters` and `cacheAsBitmap`.
//
// A filter object is a plain script object whose properties a script may change at will;
// only assigning a list to a clip's `filters` reads them (clamped to their valid ranges) into
// the renderer's filter list. Reading `filters` makes fresh objects from that list, so a
// script changing them changes nothing on screen until it assigns them again.
#pragma once

#include "swfplayer/avm1/vm.h"
#include "swfplayer/format/filterlist.h"

namespace swf::avm1 {

void installFilterClasses(Vm& vm);

// The filter a script object stands for; false when it is not one of the classes above.
bool filterFromObject(Vm& vm, const Value& object, Filter& out);
// A new script object of the filter's class with its properties.
Value objectFromFilter(Vm& vm, const Filter& f);

}  // namespace swf::avm1
