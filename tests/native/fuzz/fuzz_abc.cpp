// libFuzzer target for the ActionScript 3 engine: a movie (FWS, CWS, ZWS) has its ABC blocks
// run by the ActionScript 3 runtime for three frames; any other input is one ABC block, read, checked and run.
// The shared AS3 sample movies seed it.
#include "swfplayer/avm2/runtime.h"
#include "swfplayer/player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::avm2::Vm vm([](const std::string&) {}, nullptr, 10, 0, 1);
    std::string why;
    bool movie = size >= 3 && (data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S';
    if (!movie) {
        vm.loadAbc(data, size, false, &why);
        return 0;
    }
    auto m = swf::loadMovie(data, size, &why);
    if (!m || !m->actionScript3()) return 0;
    // Three frames of the movie's runtime: frame 1 with the document class, then two more.
    swf::Stage stage(m);
    swf::avm2::Runtime runtime(m, stage, [](const std::string&) {});
    runtime.advance();
    runtime.advance();
    return 0;
}
