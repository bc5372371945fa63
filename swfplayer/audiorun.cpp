/*
 * Renders a movie's sound offline and packs samples as a WAVE file. recordAudio() alternates
 * between mixing a buffer and moving the player's clock to the time mixed so far; encodeWav()
 * writes a 44-byte header and the samples, low byte first.
 */
#include "swfplayer/audiorun.h"

#include "swfplayer/player.h"

#include <algorithm>
#include <cmath>

namespace swf {

std::vector<int16_t> recordAudio(std::shared_ptr<const Movie> movie, double seconds) {
    const size_t total = static_cast<size_t>(std::llround(std::max(0.0, seconds) * kAudioRate));
    std::vector<int16_t> out(total * 2);
    Player player(std::move(movie));
    player.advanceTo(0);
    for (size_t done = 0; done < total;) {
        size_t n = std::min(kAudioRunBufferFrames, total - done);
        player.mixAudio(out.data() + 2 * done, n);
        done += n;
        // The time comes from the total count, so rounding does not add up from buffer to buffer.
        player.advanceTo(1000.0 * static_cast<double>(done) / kAudioRate);
    }
    return out;
}

std::vector<uint8_t> encodeWav(const std::vector<int16_t>& stereo) {
    std::vector<uint8_t> wav;
    auto u32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&wav](uint16_t v) {
        wav.push_back(static_cast<uint8_t>(v));
        wav.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&wav](const char* t) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
    wav.reserve(44 + dataBytes);
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(kAudioRate);
    // Bytes per second: two channels of two bytes.
    u32(kAudioRate * 4);
    u16(4);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (int16_t s : stereo) u16(static_cast<uint16_t>(s));
    return wav;
}

}  // namespace swf
