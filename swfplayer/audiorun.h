// What a movie sounds like, without a window or an audio device: the player runs by its
// clock in steps of one audio buffer, each buffer mixed before the frames its time brings,
// as the screensaver's audio thread and frame timer do (scripts included).
#pragma once

#include "swfplayer/format/movie.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swf {

constexpr size_t kAudioRunBufferFrames = 512;

// Interleaved stereo at kAudioRate for the first `seconds` of playback.
std::vector<int16_t> recordAudio(std::shared_ptr<const Movie> movie, double seconds);

// A RIFF WAVE file of 16-bit stereo samples at kAudioRate.
std::vector<uint8_t> encodeWav(const std::vector<int16_t>& stereo);

}  // namespace swf
