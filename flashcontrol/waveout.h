// The system's audio device through the wave output functions, which every Windows has and
// Wine implements: the default device (the wave mapper converts to what it takes).
#pragma once

#include "flashcontrol/audiooutput.h"

namespace flashcontrol {

// The default device with that buffering; null when the system has no wave output device or
// it cannot be opened for 16-bit stereo at kAudioRate.
std::unique_ptr<AudioDevice> OpenWaveOut(const AudioBuffering& buffering);

}  // namespace flashcontrol
