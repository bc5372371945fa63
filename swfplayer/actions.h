// The timeline-control subset of DoAction: stop, play, next/previous frame, go to a frame
// or label, set the target timeline. Every other action record is skipped by its length.
#pragma once

#include "swfplayer/bitreader.h"

#include <string>
#include <vector>

namespace swf {

enum class ActionOp : uint8_t {
    kNextFrame,
    kPreviousFrame,
    kPlay,
    kStop,
    kGotoFrame,  // frame: zero-based
    kGotoLabel,  // text: label
    kSetTarget,  // text: slash path, empty = the timeline that owns the actions
};

struct Action {
    ActionOp op;
    uint32_t frame = 0;
    std::string text;
};

using ActionList = std::vector<Action>;

// Reads ACTIONRECORDs up to the end marker or the end of the data; each kept action uses
// one unit of budget, and reading stops when it runs out.
ActionList readActions(BitReader& r, size_t& budget);

}  // namespace swf
