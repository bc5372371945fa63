// Text fields as script objects (the TextField class, TextFormat, createTextField) and the
// variables text fields are bound to.
#pragma once

#include "swfplayer/avm1/vm.h"

namespace swf {
struct Instance;
class TextField;
}  // namespace swf

namespace swf::avm1 {

// The script object of a text field on `parent`'s display list, made on first use.
Object* textFieldObject(Vm& vm, const std::shared_ptr<Timeline>& parent, Instance& inst);

// A field bound to a variable (its VariableName, seen from the timeline it is placed on)
// shows the variable's value; a field whose variable does not exist yet creates it with its
// own text. Run as a field is placed and after each frame's scripts for every field.
void bindTextVariable(Vm& vm, const std::shared_ptr<Timeline>& parent, TextField& field);
void syncTextVariables(Vm& vm);

}  // namespace swf::avm1
