// libFuzzer target: the file format alone. Any bytes are loaded as a movie (its tags, shapes,
// fonts, texts, bitmaps and sounds parsed and decoded), and nothing is played or rendered.
#include "swfplayer/player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    swf::loadMovie(data, size, &why);
    return 0;
}
