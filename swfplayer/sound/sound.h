// Sounds as the movie stores them, decoded once at load: event sounds (DefineSound) with
// the SOUNDINFO records that start or stop them, and a timeline's stream sound
// (SoundStreamHead and its SoundStreamBlocks) with where each frame's samples begin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace swf {

class BitReader;

// 16-bit samples at their own rate; left and right interleaved when stereo.
struct SoundSamples {
    uint32_t rate = 0;
    bool stereo = false;
    std::vector<int16_t> pcm;

    size_t frames() const { return stereo ? pcm.size() / 2 : pcm.size(); }
    double durationMs() const { return rate ? 1000.0 * frames() / rate : 0; }
};

// A volume point; pos44 counts samples at 44.1 kHz from the start of playback.
struct EnvelopePoint {
    uint32_t pos44 = 0;
    uint16_t left = 32768, right = 32768;  // 32768 = full
};

struct SoundInfo {
    bool stop = false;                          // stop every instance of the sound instead of starting it
    bool noMultiple = false;                    // do not start while an instance plays
    std::optional<uint32_t> inPoint, outPoint;  // in samples of the sound's own rate
    uint16_t loops = 1;                         // plays in total (0 reads as 1)
    std::vector<EnvelopePoint> envelope;
};

// False when the record is cut short.
bool readSoundInfo(BitReader& r, SoundInfo& info);

// StartSound: a null sound (not defined, or not decodable) starts nothing.
struct StartSoundCommand {
    const SoundSamples* sound = nullptr;
    SoundInfo info;
};

// A timeline's stream, all blocks decoded in order into one run of samples.
struct SoundStream {
    SoundSamples samples;
    // Per zero-based frame: the sample frame where that frame's sound begins, and whether the
    // frame has a block (a stream is started or restarted only on such a frame).
    std::vector<uint32_t> frameStart;
    std::vector<bool> hasBlock;
};

}  // namespace swf
