// The control's sound latency: from the moment the UI thread starts a sound (as a frame with
// StartSound does) to the moment a device that plays in real time begins to play it, and to
// the moment its first buffer is handed to the device; for the control's buffering and two
// others, each with the UI thread idle and with it rendering the sample movie at 1920 × 1080
// without pause. Goal: under 100 ms. Also counted: the device's turns that found no buffer
// (underruns); on a loaded machine they include turns that the device's own thread, woken
// late, judged after the fact. The device's own delay (the system's mixer, the sound card)
// comes on top and is not measured here: Wine's null device has no clock of its own.
#include "benchutil.h"
#include "flashcontrol/audiooutput.h"
#include "swfplayer/player.h"

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace {

using flashcontrol::AudioBuffering;

// Silence until the UI thread switches the sound on.
class SwitchedSource : public flashcontrol::AudioSource {
public:
    void Mix(int16_t* out, size_t frames) override {
        std::fill_n(out, frames * flashcontrol::kAudioChannels, int16_t(on_ ? 1000 : 0));
    }
    void start() { on_ = true; }

private:
    std::atomic<bool> on_{false};
};

// When the first sound of a run reached the device and began to play, in bench::nowMs(), and
// how often the device ran dry before.
struct Heard {
    double handedMs = 0, playedMs = 0;
    int underruns = 0;
};

// A device that plays in real time on a clock of its own, as a sound card does: from its first
// buffer on, one buffer's time after another. A buffer that was not queued when its turn came
// is late (an underrun: the device plays silence for that turn) and plays in the next one.
class RealTimeDevice final : public flashcontrol::AudioDevice {
public:
    RealTimeDevice(const AudioBuffering& buffering, Heard& heard)
        : buffering_(buffering),
          heard_(heard),
          played_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          thread_([this] { Run(); }) {}
    ~RealTimeDevice() override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HANDLE BufferPlayed() const override { return played_.get(); }
    int FreeBuffers() override {
        std::lock_guard<std::mutex> hold(lock_);
        return buffering_.buffers - int(queue_.size());
    }
    bool Play(const int16_t* samples) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(Buffer{samples[0] != 0, bench::nowMs()});
        }
        changed_.notify_all();
        return true;
    }

private:
    struct Buffer {
        bool sound;
        double queuedMs;
    };

    // Judged by the times the buffers were queued, so that this thread waking late under load
    // does not make the device late.
    void Run() {
        const double bufferMs = 1000.0 * double(buffering_.frames) / flashcontrol::kAudioRate;
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        for (double turnMs = queue_.front().queuedMs; !stop_; turnMs += bufferMs) {
            const bool ready = !queue_.empty() && queue_.front().queuedMs <= turnMs;
            if (ready && queue_.front().sound && !soundHeard_) {
                soundHeard_ = true;
                heard_.handedMs = queue_.front().queuedMs;
                heard_.playedMs = turnMs;
            }
            if (!ready && !soundHeard_) ++heard_.underruns;
            hold.unlock();
            while (bench::nowMs() < turnMs + bufferMs) Sleep(1);
            hold.lock();
            if (ready) {
                queue_.pop_front();
                SetEvent(played_.get());
            }
        }
    }

    AudioBuffering buffering_;
    Heard& heard_;
    winapp::KernelHandle played_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Buffer> queue_;
    bool stop_ = false, soundHeard_ = false;
    std::thread thread_;
};

struct Figures {
    double handedMean = 0, handedMax = 0, playedMean = 0, playedMax = 0;
    int underruns = 0;
};

// One run per trial: the output settles for a while, then the UI thread starts the sound at a
// moment that falls anywhere within a buffer, and waits until it is heard.
Figures measure(const AudioBuffering& buffering, int trials, const std::function<void()>& uiWork) {
    Figures f;
    std::mt19937 random(7);
    for (int i = 0; i < trials; ++i) {
        SwitchedSource source;
        Heard heard;
        flashcontrol::AudioOutput output(
            source, [&](const AudioBuffering& b) { return std::make_unique<RealTimeDevice>(b, heard); }, buffering);
        const double settle = bench::nowMs() + 200 + std::uniform_real_distribution<double>(0, 50)(random);
        while (bench::nowMs() < settle) uiWork();
        const double startedMs = bench::nowMs();
        source.start();
        while (heard.playedMs == 0 && bench::nowMs() - startedMs < 2000) uiWork();
        const double handed = heard.handedMs - startedMs, played = heard.playedMs - startedMs;
        f.handedMean += handed / trials;
        f.playedMean += played / trials;
        f.handedMax = std::max(f.handedMax, handed);
        f.playedMax = std::max(f.playedMax, played);
        f.underruns += heard.underruns;
    }
    return f;
}

}  // namespace

int main() {
    timeBeginPeriod(1);
    const std::vector<uint8_t> bytes = bench::sampleMovie();
    auto movie = swf::loadMovie(bytes.data(), bytes.size());
    if (!movie) return 1;
    swf::Player player(movie);
    swf::Surface surface(1920, 1080);
    const std::function<void()> idle = [] { Sleep(1); };
    const std::function<void()> rendering = [&] {
        player.advance();
        player.render(surface, swf::Quality::kHigh);
    };
    const AudioBuffering control;
    const AudioBuffering others[] = {control, {441, 6}, {882, 3}, {441, 8}};
    std::printf("sound latency, 30 starts each, ms from the start on the UI thread (goal < 100):\n");
    for (const AudioBuffering& b : others) {
        for (const bool busy : {false, true}) {
            const Figures f = measure(b, 30, busy ? rendering : idle);
            std::printf(
                "  %d x %4zu frames (%5.1f ms queued)%s, UI %-9s: handed to the device mean %5.1f max %5.1f; "
                "playing mean %5.1f max %5.1f; underruns %d\n",
                b.buffers, b.frames, 1000.0 * b.buffers * double(b.frames) / flashcontrol::kAudioRate,
                &b == &others[0] ? " [control]" : "          ", busy ? "rendering" : "idle", f.handedMean, f.handedMax,
                f.playedMean, f.playedMax, f.underruns);
        }
    }
    timeEndPeriod(1);
    return 0;
}
