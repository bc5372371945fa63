// The control's sound: an audio thread that pulls what the movie plays from a source and
// keeps a device fed with a few short buffers. The device is an interface so that a test can
// record what the system's device would receive.
#pragma once

#include "winapp/handles.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace flashcontrol {

// Frames per second of everything the control plays: interleaved stereo, 16-bit.
constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;

// What plays. Called on the audio thread only, while the UI thread goes on with the movie.
class AudioSource {
public:
    // Overwrites out with the next frames stereo frames; silence when nothing plays.
    virtual void Mix(int16_t* out, size_t frames) = 0;

protected:
    ~AudioSource() = default;
};

// The queue in front of the device. A change of what plays reaches the device after at most
// buffers × frames (what is queued ahead of it) plus one buffer (the mix that was under way):
// 4 × 441 frames are 40 ms, with at most 50 ms between a sound's frame and the device.
struct AudioBuffering {
    size_t frames = 441;
    int buffers = 4;
};

// Where the frames go: the system's device, or a test's recording.
class AudioDevice {
public:
    // Stops at once: what is queued and not yet played is dropped.
    virtual ~AudioDevice() = default;
    // Signalled whenever a queued buffer has been played.
    virtual HANDLE BufferPlayed() const = 0;
    // How many more buffers it takes now.
    virtual int FreeBuffers() = 0;
    // Queues a copy of one buffer (AudioBuffering::frames frames); false when the device has
    // failed and takes nothing more.
    virtual bool Play(const int16_t* samples) = 0;
};

// Opens a device for that buffering; null when there is none or it cannot be opened.
using AudioDeviceOpener = std::function<std::unique_ptr<AudioDevice>(const AudioBuffering&)>;

// Plays source through a device while it lives. The device is opened on the audio thread, so
// that a system slow to open one or without one never holds up the caller: without a device
// the thread ends and the movie plays silently.
class AudioOutput {
public:
    // Throws only when the thread or its event cannot be made.
    AudioOutput(AudioSource& source, AudioDeviceOpener open, AudioBuffering buffering = {});
    // Stops at once: the device drops what it has queued and closes before this returns.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

private:
    void Run() noexcept;
    void Feed(AudioDevice& device);

    AudioSource& source_;
    AudioDeviceOpener open_;
    AudioBuffering buffering_;
    winapp::KernelHandle stop_;
    std::thread thread_;
};

}  // namespace flashcontrol
