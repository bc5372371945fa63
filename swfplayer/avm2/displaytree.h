// Operations on the display tree shared by the display classes and the runtime.
#pragma once

#include "swfplayer/avm2/display.h"

namespace swf::avm2 {

// What the tree shows changed: the runtime mirrors it again before the next picture.
void changed(Vm& vm);
bool isContainer(const DisplayNode& n);
// Takes a child off its parent (with removed and removedFromStage when events is set).
void detach(Vm& vm, DispatcherObject* child, bool events);
// Puts a child at index of parent (taking it off where it was), with added and addedToStage.
void attach(Vm& vm, DispatcherObject* parent, DispatcherObject* child, size_t index);
// addChildAt with the checks and errors of the reference.
void addChildChecked(Vm& vm, DispatcherObject* parent, Value child, int64_t index);
// What a display object shows of a character: a sprite's timeline, or the character itself.
void showCharacter(DisplayNode& n, const Character* character);
// The object of a placed character: its linked class (SymbolClass), else the class of its
// kind; with construct, its first frame and constructor run. Null when nothing displays it.
DispatcherObject* instantiate(Vm& vm, const Character* character, ClassObject* cls, bool construct);
// A MovieClip's timeline: show a 1-based frame reached by playing, play on by one frame
// (its removals now, its placements when constructed), or go to a frame (backwards rebuilding its timeline children
// from frame 1).
void enterTimelineFrame(Vm& vm, DispatcherObject* clip, uint32_t frame);
void advanceTimeline(Vm& vm, DispatcherObject* clip);
// The placements of the frame advanceTimeline moved to, after enterFrame.
void constructTimelineFrame(Vm& vm, DispatcherObject* clip);
void gotoTimelineFrame(Vm& vm, DispatcherObject* clip, uint32_t frame);
// Calls f for top and every container below it, parents first (kMaxNesting levels).
void forEachClip(Vm& vm, DispatcherObject* top, const std::function<void(DispatcherObject*)>& f);
// The frame scripts (addFrameScript) of the frames clips have reached.
void runPendingScripts(Vm& vm);

}  // namespace swf::avm2
