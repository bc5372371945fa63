// What the interpreter asks of movie clips: display properties by name or GetProperty
// index, children by instance name, gotos with a frame number or label, and the clips that
// scripts create and remove.
#pragma once

#include "swfplayer/avm1/vm.h"

namespace swf {
struct Instance;
}

namespace swf::avm1 {

// Display properties (_x, _alpha, ...) of a clip object; false when `name` is none of them.
bool clipGet(Vm& vm, Object* clip, const std::string& name, Value& out);
bool clipSet(Vm& vm, Object* clip, const std::string& name, const Value& v);
// A child clip by instance name (by the movie's case rule, or ignoring case).
bool clipChild(Vm& vm, Object* clip, const std::string& name, Value& out, bool anyCase = false);
// The display properties of any placed object (_x, _y, _xscale, _yscale, _rotation, _alpha,
// _visible, _name) by name; false when `name` is none of them.
bool placedGet(Vm& vm, const Instance& inst, const std::string& name, Value& out);
bool placedSet(Vm& vm, Instance& inst, const std::string& name, const Value& v);
Value clipPropertyByIndex(Vm& vm, const std::shared_ptr<Timeline>& t, int index);
void setClipPropertyByIndex(Vm& vm, const std::shared_ptr<Timeline>& t, int index, const Value& v);
// A frame number (1-based) or label; `bias` is added to numbers (scene offsets).
void gotoFrameValue(Vm& vm, const std::shared_ptr<Timeline>& t, const Value& frame, bool play, uint32_t bias);
// duplicateMovieClip at a script depth; removeMovieClip of a script-created clip.
void duplicateClip(Vm& vm, const std::shared_ptr<Timeline>& t, const std::string& name, double depth);
void removeScriptClip(Vm& vm, const std::shared_ptr<Timeline>& t);

}  // namespace swf::avm1
