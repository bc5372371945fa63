#include "swfplayer/tracerun.h"

#include "swfplayer/avm1/vm.h"
#include "swfplayer/avm2/vm.h"
#include "swfplayer/player.h"
#include "swfplayer/stage/stage.h"

namespace swf {

namespace {

// An ActionScript 3 movie: its DoABC blocks run as their frames are reached, the document
// class is constructed at the end of frame 1, then the root's frame scripts run as the
// root timeline plays them.
TraceRun traceAs3(std::shared_ptr<const Movie> movie, uint32_t frames) {
    TraceRun run;
    auto sink = [&](const std::string& line) { run.lines.push_back(line); };
    Stage stage(movie, sink);
    avm2::Vm vm(sink, &stage.stopFlag(), movie->version(), movie->maxRecursion(), movie->scriptTimeout());
    vm.rootFrames = movie->frameCount();
    const double period = 1000.0 / (movie->frameRate() > 0 ? movie->frameRate() : Movie::kFallbackFrameRate);
    std::string document;
    for (const Movie::SymbolClass& link : movie->symbolClasses())
        if (link.id == 0) document = link.className;
    uint32_t loadedFrames = 0;
    bool constructed = false;
    uint32_t lastScriptFrame = UINT32_MAX;
    for (uint32_t played = 0; played < frames && !vm.quitRequested(); ++played) {
        if (played > 0) {
            stage.advance();
            vm.advanceClock(played * period);
            if (vm.rootGoto >= 0) {
                vm.rootFrame = static_cast<uint32_t>(vm.rootGoto) % vm.rootFrames;
                vm.rootGoto = -1;
            } else if (vm.rootPlaying) {
                vm.rootFrame = (vm.rootFrame + 1) % vm.rootFrames;
            }
        }
        // Frames load once, in order, as the playhead first reaches them.
        while (loadedFrames <= vm.rootFrame) {
            for (const Movie::AbcBlock& block : movie->abcBlocks()) {
                if (block.frame != loadedFrames) continue;
                std::string why;
                if (!vm.loadAbc(block.bytes.data(), block.bytes.size(), block.lazy, &why) && run.scriptsStopped.empty())
                    run.scriptsStopped = "an ActionScript 3 block was refused: " + why;
            }
            ++loadedFrames;
        }
        if (!constructed) {
            constructed = true;
            if (!document.empty()) vm.constructDocument(document);
        }
        if (vm.rootFrame != lastScriptFrame || played == 0) vm.runFrameScript(vm.rootFrame);
        lastScriptFrame = vm.rootPlaying || vm.rootGoto >= 0 ? UINT32_MAX : vm.rootFrame;
        run.framesPlayed = played + 1;
    }
    run.quit = vm.quitRequested();
    if (run.scriptsStopped.empty()) run.scriptsStopped = vm.stopReason();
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
