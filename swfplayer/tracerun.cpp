#include "swfplayer/tracerun.h"

#include "swfplayer/avm1/vm.h"
#include "swfplayer/avm2/vm.h"
#include "swfplayer/player.h"
#include "swfplayer/avm2/runtime.h"
#include "swfplayer/stage/stage.h"

namespace swf {

namespace {

// An ActionScript 3 movie, played by its runtime as the player plays it.
TraceRun traceAs3(std::shared_ptr<const Movie> movie, uint32_t frames) {
    TraceRun run;
    auto sink = [&](const std::string& line) { run.lines.push_back(line); };
    Stage stage(movie, sink);
    avm2::Runtime runtime(movie, stage, sink);
    run.framesPlayed = 1;
    while (!runtime.quitRequested() && run.framesPlayed < frames) {
        runtime.advance();
        ++run.framesPlayed;
    }
    run.quit = runtime.quitRequested();
    run.scriptsStopped = runtime.refused().empty() ? runtime.vm().stopReason() : runtime.refused();
    return run;
}

}  // namespace

TraceRun traceMovie(std::shared_ptr<const Movie> movie, uint32_t frames, StageHost host) {
    TraceRun run;
    if (frames == 0) return run;
    if (movie->actionScript3()) return traceAs3(std::move(movie), frames);
    host.mixes = false;  // nobody hears it: sounds end by the movie's time
    // Bitmaps are drawn and fields laid out (in the host's device fonts) as by a player.
    Renderer renderer;
    if (host.deviceFonts) renderer.setDeviceFonts(host.deviceFonts);
    host = withRenderer(std::move(host), renderer);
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
    if (const avm1::Vm* vm = stage.vm()) run.scriptsStopped = vm->stopReason();
    return run;
}

}  // namespace swf
