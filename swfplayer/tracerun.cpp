#include "swfplayer/tracerun.h"

#include "swfplayer/avm1/vm.h"
#include "swfplayer/stage/stage.h"

namespace swf {

TraceRun traceMovie(std::shared_ptr<const Movie> movie, uint32_t frames, StageHost host) {
    TraceRun run;
    if (frames == 0) return run;
    Stage stage(
        std::move(movie), [&](const std::string& line) { run.lines.push_back(line); },
        [&](const std::string& command, const std::string&) {
            if (avm1::foldCase(command) == "quit") run.quit = true;
        },
        std::move(host));
    run.framesPlayed = 1;
    while (!run.quit && run.framesPlayed < frames) {
        stage.advance();
        ++run.framesPlayed;
    }
    run.scriptsStopped = stage.vm().stopReason();
    return run;
}

}  // namespace swf
