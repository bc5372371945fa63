// The cost of rendering one frame of the sample movie at 1920 × 1080, as a ratio to filling
// a blank frame of the same size in the same run. Goal: at most 4×.
#include "benchutil.h"
#include "swfplayer/player.h"

int main() {
    const int w = 1920, h = 1080;
    const std::vector<uint8_t> bytes = bench::sampleMovie();
    std::string why;
    auto movie = swf::loadMovie(bytes.data(), bytes.size(), &why);
    if (!movie) {
        std::fprintf(stderr, "the sample movie cannot be played: %s\n", why.c_str());
        return 1;
    }
    swf::Player player(movie);
    swf::Surface surface(w, h);
    std::vector<uint32_t> blank(size_t(w) * h);

    const double fill = bench::timeEach([&] { bench::fillBlank(blank, 0xFF102040u); });
    // A new frame each time, as a playing movie asks for.
    const double render = bench::timeEach([&] {
        player.advance();
        player.render(surface, swf::Quality::kHigh);
    });
    std::printf("render one frame of the sample at %dx%d: %.3f ms; blank fill %.3f ms; ratio %.2f (goal <= 4)\n", w, h,
                render, fill, render / fill);
    return 0;
}
