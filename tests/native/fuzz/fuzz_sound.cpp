// libFuzzer target: sound decoding. The bytes are the body of a DefineSound tag (its format,
// sample count and coded data: PCM, ADPCM or MP3), decoded as the movie parser decodes it,
// within a budget of samples that keeps each input short.
#include "swfplayer/format/soundtags.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two seconds of 44.1 kHz stereo.
    size_t budget = 2 * 2 * 44100;
    uint8_t codec = 0;
    swf::BitReader r(data, size);
    swf::readDefineSound(r, budget, codec);
    return 0;
}
