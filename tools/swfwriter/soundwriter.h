// Sound records for fixtures: the format byte of DefineSound and stream heads, SOUNDINFO,
// and MPEG audio files cut into their frames (stream blocks carry whole frames).
#pragma once

#include "swfplayer/base/swfcodes.h"
#include "swfwriter/bitwriter.h"

#include <optional>

namespace swfwriter {

uint8_t soundFormat(swf::SoundCodec codec, swf::SoundRate rate, bool sixteenBit, bool stereo);

struct SoundStyle {
    bool stop = false, noMultiple = false;
    std::optional<uint32_t> inPoint, outPoint;
    std::optional<uint16_t> loops;
    struct Point {
        uint32_t pos44;
        uint16_t left, right;
    };
    std::vector<Point> envelope;
};
Bytes soundInfo(const SoundStyle& s);

// The frames of an MPEG audio file, each with its header, and its samples per frame.
struct Mp3Frames {
    std::vector<Bytes> frames;
    uint32_t samplesPerFrame = 0;
    uint32_t rate = 0;
    bool stereo = false;
};
Mp3Frames splitMp3(const Bytes& file);

}  // namespace swfwriter
