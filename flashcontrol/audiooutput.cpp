#include "flashcontrol/audiooutput.h"

#include <system_error>
#include <utility>
#include <vector>

namespace flashcontrol {

AudioOutput::AudioOutput(AudioSource& source, AudioDeviceOpener open, AudioBuffering buffering)
    : source_(source),
      open_(std::move(open)),
      buffering_(buffering),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (!stop_) throw std::system_error(int(GetLastError()), std::system_category(), "audio stop event");
    thread_ = std::thread([this] { Run(); });
}

AudioOutput::~AudioOutput() {
    SetEvent(stop_.get());
    thread_.join();
}

void AudioOutput::Run() noexcept {
    // A sound that falls behind is heard at once, a late picture hardly: the mix goes first.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    // Whatever fails here (no memory for the mix, a device that cannot be opened) ends the
    // sound, never the movie.
    try {
        std::unique_ptr<AudioDevice> device = open_(buffering_);
        if (device) Feed(*device);
    } catch (...) {
    }
}

void AudioOutput::Feed(AudioDevice& device) {
    std::vector<int16_t> block(buffering_.frames * kAudioChannels);
    const HANDLE events[] = {stop_.get(), device.BufferPlayed()};
    for (;;) {
        for (int free = device.FreeBuffers(); free > 0; --free) {
            if (WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) return;
            source_.Mix(block.data(), buffering_.frames);
            if (!device.Play(block.data())) return;
        }
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    }
}

}  // namespace flashcontrol
