// libFuzzer target for the ActionScript 3 engine: a movie (FWS, CWS, ZWS) has its ABC blocks
// run by the ActionScript 3 runtime for three frames; any other input is one ABC block, read,
// checked and run. The shared AS3 sample movies seed it. Scripts that run past 10 ms are
// stopped: the samples are test programs that loop for long, and the engine's own time limit
// is a second.
#include "watchdog.h"

#include "swfplayer/avm2/runtime.h"
#include "swfplayer/avm2/vm.h"
#include "swfplayer/player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptWatchdog dog(std::chrono::milliseconds(10));
    std::string why;
    bool movie = size >= 3 && (data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S';
    if (!movie) {
        std::atomic<bool> stop{false};
        swf::avm2::Vm vm([](const std::string&) {}, &stop, 10, 0, 1);
        const Watching watching(dog, [&stop] { stop = true; });
        vm.loadAbc(data, size, false, &why);
        return 0;
    }
    auto m = swf::loadMovie(data, size, &why);
    if (!m || !m->actionScript3()) return 0;
    // Three frames of the movie's runtime: frame 1 with the document class, then two more.
    swf::Stage stage(m);
    const Watching watching(dog, [&stage] { stage.requestStop(); });
    swf::avm2::Runtime runtime(m, stage, [](const std::string&) {});
    runtime.advance();
    runtime.advance();
    return 0;
}
