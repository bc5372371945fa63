// libFuzzer target: any bytes are loaded as a movie, played for a few frames (running its
// scripts) and rendered in both qualities.
#include "swfplayer/player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto movie = swf::Movie::load(data, size);
    if (!movie) return 0;
    swf::Player player(movie);
    swf::Surface surface(40, 30);
    for (int i = 0; i < 4; ++i) {
        player.render(surface, i % 2 ? swf::Quality::kLow : swf::Quality::kHigh);
        player.advance();
    }
    return 0;
}
