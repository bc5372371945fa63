// Plays a movie without a window to collect what its scripts print: the frames of the root
// timeline with a clock of 1000/fps ms per frame, every trace() call as one entry, stopping
// after the frame in which the movie calls fscommand("quit").
#pragma once

#include "swfplayer/format/movie.h"
#include "swfplayer/stage/stagehost.h"

#include <memory>
#include <string>
#include <vector>

namespace swf {

struct TraceRun {
    std::vector<std::string> lines;  // one entry per trace() call
    uint32_t framesPlayed = 0;
    bool quit = false;
    std::string scriptsStopped;  // why scripts were switched off, if they were
};

// `host` as for a Player: the C library's clock by default; without device fonts the
// fields' metrics that scripts read are those of no text.
TraceRun traceMovie(std::shared_ptr<const Movie> movie, uint32_t frames, StageHost host = {});

}  // namespace swf
