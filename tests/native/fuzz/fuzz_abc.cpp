// libFuzzer target for the ActionScript 3 engine: a movie (FWS, CWS, ZWS) has its ABC blocks
// run in order as a trace run would; any other input is one ABC block, read, checked and run.
// The shared AS3 sample movies seed it. Scripts that run past 10 ms are stopped: the samples
// are test programs that loop for long, and the engine's own time limit is a second.
#include "watchdog.h"

#include "swfplayer/avm2/vm.h"
#include "swfplayer/player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptWatchdog dog(std::chrono::milliseconds(10));
    std::atomic<bool> stop{false};
    swf::avm2::Vm vm([](const std::string&) {}, &stop, 10, 0, 1);
    dog.watch([&stop] { stop = true; });
    struct LetGo {
        ~LetGo() { dog.watch({}); }
    } letGo;
    std::string why;
    bool movie = size >= 3 && (data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S';
    if (!movie) {
        vm.loadAbc(data, size, false, &why);
        return 0;
    }
    auto m = swf::loadMovie(data, size, &why);
    if (!m) return 0;
    for (const swf::Movie::AbcBlock& block : m->abcBlocks())
        vm.loadAbc(block.bytes.data(), block.bytes.size(), block.lazy, &why);
    for (const swf::Movie::SymbolClass& link : m->symbolClasses())
        if (link.id == 0) vm.constructDocument(link.className);
    for (uint32_t frame = 0; frame < 3; ++frame) vm.runFrameScript(frame);
    return 0;
}
