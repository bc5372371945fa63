// The control's audio thread against a recording device and a source that counts: the frames
// reach the device in the order they were mixed with none lost, a stop drops what is queued
// and returns at once, and without a device (or while one is slow to open) nothing waits.
#include "driver.h"
#include "flashcontrol/audiooutput.h"
#include "recordingdevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using flashcontrol::AudioBuffering;
using flashcontrol::AudioOutput;
using recording::Recording;

namespace {

// Left is a counter of frames, right its negation: a lost, doubled or reordered frame shows.
class RampSource : public flashcontrol::AudioSource {
public:
    void Mix(int16_t* out, size_t frames) override {
        if (throwAfter_ >= 0 && mixes_ >= throwAfter_) throw std::runtime_error("mixer failed");
        for (size_t i = 0; i < frames; ++i, ++next_) {
            out[2 * i] = int16_t(next_);
            out[2 * i + 1] = int16_t(-int16_t(next_));
        }
        ++mixes_;
        frames_ += frames;
    }
    int mixes() const { return mixes_; }
    size_t frames() const { return frames_; }
    void throwAfter(int mixes) { throwAfter_ = mixes; }

private:
    uint16_t next_ = 0;
    std::atomic<int> mixes_{0}, throwAfter_{-1};
    std::atomic<size_t> frames_{0};
};

void expectRamp(const std::vector<int16_t>& samples) {
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        ASSERT_EQ(samples[2 * i], int16_t(uint16_t(i))) << "frame " << i;
        ASSERT_EQ(samples[2 * i + 1], int16_t(-int16_t(uint16_t(i)))) << "frame " << i;
    }
}

class AudioOutputBuffering : public ::testing::TestWithParam<AudioBuffering> {};

TEST_P(AudioOutputBuffering, BuffersArriveInTheOrderTheyWereMixedWithNoneLost) {
    const AudioBuffering buffering = GetParam();
    // It plays 50 buffers as they come, then holds the next ones until it closes.
    auto rec = std::make_shared<Recording>(50);
    RampSource source;
    {
        AudioOutput output(source, recording::opener(rec), buffering);
        ASSERT_TRUE(driver::waitUntil([&] { return rec->state().queued == buffering.buffers; }));
    }
    const Recording::State s = rec->state();
    EXPECT_EQ(s.opens, 1);
    EXPECT_EQ(s.closes, 1);
    ASSERT_EQ(s.samples.size(), (50 + size_t(buffering.buffers)) * buffering.frames * 2);
    EXPECT_EQ(source.frames() * 2, s.samples.size()) << "every frame mixed reached the device";
    expectRamp(s.samples);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AudioOutputBuffering,
                         ::testing::Values(AudioBuffering{}, AudioBuffering{1, 1}, AudioBuffering{1000, 2}),
                         [](const ::testing::TestParamInfo<AudioBuffering>& info) {
                             return std::to_string(info.param.buffers) + "x" + std::to_string(info.param.frames);
                         });

// A device that never plays what it has queued: the stop does not wait for it.
TEST(AudioOutput, StopDropsWhatIsQueuedAndReturnsAtOnce) {
    auto rec = std::make_shared<Recording>(0);
    RampSource source;
    auto output = std::make_unique<AudioOutput>(source, recording::opener(rec));
    ASSERT_TRUE(driver::waitUntil([&] { return rec->state().queued == AudioBuffering{}.buffers; }));
    output.reset();
    const Recording::State s = rec->state();
    EXPECT_EQ(s.closes, 1) << "closed before the stop returned";
    EXPECT_EQ(s.droppedAtClose, AudioBuffering{}.buffers);
    EXPECT_EQ(source.mixes(), AudioBuffering{}.buffers) << "nothing is mixed for a full queue";
}

TEST(AudioOutput, WithoutADeviceNothingIsMixed) {
    RampSource source;
    int asked = 0;
    {
        AudioOutput output(source, [&](const AudioBuffering&) {
            ++asked;
            return std::unique_ptr<flashcontrol::AudioDevice>();
        });
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(source.mixes(), 0);
}

// A system slow to open its device does not hold up the caller: the output is made while the
// opening has not returned.
TEST(AudioOutput, DeviceIsOpenedOnTheAudioThread) {
    const winapp::KernelHandle entered(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> returned{false};
    auto rec = std::make_shared<Recording>(0);
    RampSource source;
    {
        AudioOutput output(source, [&](const AudioBuffering& buffering) {
            SetEvent(entered.get());
            WaitForSingleObject(release.get(), INFINITE);
            returned = true;
            return std::make_unique<recording::RecordingDevice>(rec, buffering);
        });
        ASSERT_EQ(WaitForSingleObject(entered.get(), 10000), WAIT_OBJECT_0);
        EXPECT_FALSE(returned) << "the constructor returned while the device was opening";
        SetEvent(release.get());
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(rec->state().closes, rec->state().opens);
}

// A device that fails, or a mixer that throws, ends the sound quietly: nothing more is mixed
// or queued, and the output still stops as usual.
TEST(AudioOutput, FailureOfTheDeviceOrTheMixerEndsTheSound) {
    for (bool deviceFails : {true, false}) {
        SCOPED_TRACE(deviceFails ? "the device fails" : "the mixer throws");
        auto rec = std::make_shared<Recording>();
        RampSource source;
        if (deviceFails) rec->failPlayAfter(6);
        else source.throwAfter(6);
        {
            AudioOutput output(source, recording::opener(rec));
            ASSERT_TRUE(driver::waitUntil([&] { return rec->state().closes == 1; }));
        }
        const Recording::State s = rec->state();
        EXPECT_EQ(s.samples.size(), 6 * AudioBuffering{}.frames * 2);
        EXPECT_EQ(source.mixes(), deviceFails ? 7 : 6) << "the buffer the device refused was mixed";
        expectRamp(s.samples);
    }
}

}  // namespace
