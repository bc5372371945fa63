// Script heap: the peak memory of a frame that calls a function making an object 1,000,000
// times, against the same movie with an empty frame, and whether its scripts kept running.
// The collector runs inside the frame, so the peak stays near what the frame keeps.
//   swf_script_heap [CALLS]
#include "swfplayer/avm1/program.h"
#include "swfplayer/avm1/vm.h"
#include "swfplayer/player.h"
#include "swfplayer/stage/stage.h"
#include "swfwriter/moviewriter.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using swfwriter::Actions;
using namespace swf::avm1;

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// Frame 2: function make() { return {}; } for (i = 0; i < calls; i++) make();
std::shared_ptr<const swf::Movie> movie(double calls) {
    swfwriter::Movie m(8, swfwriter::Rect{0, 8000, 0, 6000}, 30);
    m.showFrame();
    Actions make;
    make.push({0}).record(kInitObject).record(kReturn);
    Actions a;
    a.defineFunction("make", {}, make);
    a.push({0}).storeRegister(1).record(kPop).label("top");
    a.push({0, "make"}).record(kCallFunction).record(kPop);
    a.push({swfwriter::PushValue::reg(1)}).record(kIncrement).storeRegister(1);
    a.push({calls}).record(kLess2).ifTrue("top");
    a.push({"done"}).record(kTrace);
    m.doAction(a);
    m.showFrame();
    m.end();
    auto bytes = m.finish();
    return swf::loadMovie(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    double calls = argc > 1 ? std::atof(argv[1]) : 1e6;
    {
        swf::Stage empty(movie(0));
        empty.advance();
    }
    double base = peakMegabytes();
    swf::Stage stage(movie(calls));
    auto start = std::chrono::steady_clock::now();
    stage.advance();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double peak = peakMegabytes();
    std::printf(
        "%.0f calls in one frame: %.2f s, peak %.1f MB against %.1f MB for an empty frame (+%.1f MB), "
        "%zu objects live after the frame, scripts %s\n",
        calls, seconds, peak, base, peak - base, stage.vm()->heapObjects(),
        stage.vm()->enabled() ? "still on" : ("switched off: " + stage.vm()->stopReason()).c_str());
    return stage.vm()->enabled() ? 0 : 1;
}
