// What a stage needs from the program that plays it, beyond the movie: the wall clock of
// its scripts' dates and the store of their shared objects. And what the player tells
// movies about itself.
#pragma once

#include "swfplayer/base/wallclock.h"
#include "swfplayer/stage/sharedobjects.h"

#include <memory>

namespace swf {

// The player version movies are told ($version, System.capabilities.version): the newest
// version whose rules the player follows.
struct PlayerVersion {
    int major, minor, build, internal;
};
constexpr PlayerVersion kPlayerVersion = {11, 2, 202, 0};

struct StageHost {
    std::shared_ptr<const WallClock> clock;            // null: the C library's
    std::shared_ptr<SharedObjectStore> sharedObjects;  // null: in memory for this stage only
};

}  // namespace swf
