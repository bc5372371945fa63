// An audio device for tests: it keeps every frame it is given, in order, plays the first
// buffers at once and keeps the rest queued, so that a test decides when the output has to
// wait. What it saw outlives it in a Recording that the test holds.
#pragma once

#include "flashcontrol/audiooutput.h"
#include "winapp/handles.h"

#include <climits>
#include <memory>
#include <mutex>
#include <vector>

namespace recording {

struct Recording {
    explicit Recording(int playsAtOnce = INT_MAX) : playsAtOnce(playsAtOnce) {}

    struct State {
        std::vector<int16_t> samples;         // every frame queued, interleaved, in order
        std::vector<size_t> samplesByDevice;  // of each device opened, in order
        int opens = 0, closes = 0;
        int queued = 0;               // buffers the last device opened has not played
        int droppedAtClose = -1;      // buffers still queued when it closed
        int failPlayAfter = INT_MAX;  // Play fails once this many buffers came
    };
    State state() const {
        std::lock_guard<std::mutex> hold(lock);
        return state_;
    }
    void failPlayAfter(int buffers) {
        std::lock_guard<std::mutex> hold(lock);
        state_.failPlayAfter = buffers;
    }

    const int playsAtOnce;  // buffers it plays as they come; the later ones stay queued
    mutable std::mutex lock;
    State state_;
};

class RecordingDevice final : public flashcontrol::AudioDevice {
public:
    RecordingDevice(std::shared_ptr<Recording> recording, const flashcontrol::AudioBuffering& buffering)
        : recording_(std::move(recording)), buffering_(buffering) {
        std::lock_guard<std::mutex> hold(recording_->lock);
        ++recording_->state_.opens;
        recording_->state_.queued = 0;
        index_ = recording_->state_.samplesByDevice.size();
        recording_->state_.samplesByDevice.push_back(0);
    }
    ~RecordingDevice() override {
        std::lock_guard<std::mutex> hold(recording_->lock);
        ++recording_->state_.closes;
        recording_->state_.droppedAtClose = recording_->state_.queued;
    }
    HANDLE BufferPlayed() const override { return played_.get(); }
    int FreeBuffers() override {
        std::lock_guard<std::mutex> hold(recording_->lock);
        return buffering_.buffers - recording_->state_.queued;
    }
    bool Play(const int16_t* samples) override {
        std::lock_guard<std::mutex> hold(recording_->lock);
        Recording::State& s = recording_->state_;
        if (given_ >= s.failPlayAfter) return false;
        const size_t n = buffering_.frames * flashcontrol::kAudioChannels;
        s.samples.insert(s.samples.end(), samples, samples + n);
        s.samplesByDevice[index_] += n;
        if (++given_ <= recording_->playsAtOnce) SetEvent(played_.get());
        else ++s.queued;
        return true;
    }

private:
    std::shared_ptr<Recording> recording_;
    flashcontrol::AudioBuffering buffering_;
    winapp::KernelHandle played_{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    int given_ = 0;
    size_t index_ = 0;
};

inline flashcontrol::AudioDeviceOpener opener(std::shared_ptr<Recording> recording) {
    return [recording](const flashcontrol::AudioBuffering& buffering) {
        return std::make_unique<RecordingDevice>(recording, buffering);
    };
}

}  // namespace recording
