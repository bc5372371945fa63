#include "flashcontrol/waveout.h"

#include <mmsystem.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace flashcontrol {

namespace {

using WaveOut = winapp::Owned<HWAVEOUT, waveOutClose>;

class WaveOutDevice final : public AudioDevice {
public:
    WaveOutDevice(winapp::KernelHandle played, WaveOut out, const AudioBuffering& buffering)
        : played_(std::move(played)), buffers_(size_t(buffering.buffers)), out_(std::move(out)) {
        for (Buffer& b : buffers_) b.samples.resize(buffering.frames * kAudioChannels);
    }

    // Reset returns every queued buffer at once; a header is unprepared only after that, and
    // the device closes (out_ goes first) before its buffers and event.
    ~WaveOutDevice() override {
        waveOutReset(out_.get());
        for (Buffer& b : buffers_)
            if (b.header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out_.get(), &b.header, sizeof b.header);
    }

    HANDLE BufferPlayed() const override { return played_.get(); }

    // The device plays its buffers in the order they were queued, and they come back in
    // that order: the free ones are those from the next one to fill on.
    int FreeBuffers() override {
        int free = 0;
        for (size_t i = 0; i < buffers_.size() && IsFree(buffers_[(next_ + i) % buffers_.size()]); ++i) ++free;
        return free;
    }

    bool Play(const int16_t* samples) override {
        Buffer& b = buffers_[next_];
        std::copy(samples, samples + b.samples.size(), b.samples.begin());
        if (!(b.header.dwFlags & WHDR_PREPARED)) {
            b.header = WAVEHDR{};
            b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
            b.header.dwBufferLength = DWORD(b.samples.size() * sizeof(int16_t));
            if (waveOutPrepareHeader(out_.get(), &b.header, sizeof b.header) != MMSYSERR_NOERROR) return false;
        }
        b.header.dwFlags &= ~DWORD(WHDR_DONE);
        if (waveOutWrite(out_.get(), &b.header, sizeof b.header) != MMSYSERR_NOERROR) return false;
        next_ = (next_ + 1) % buffers_.size();
        return true;
    }

private:
    struct Buffer {
        std::vector<int16_t> samples;
        WAVEHDR header{};
    };

    // The device sets WHDR_DONE from its own thread.
    static bool IsFree(const Buffer& b) {
        const DWORD flags = static_cast<const volatile DWORD&>(b.header.dwFlags);
        return !(flags & WHDR_PREPARED) || (flags & WHDR_DONE);
    }

    winapp::KernelHandle played_;
    std::vector<Buffer> buffers_;
    WaveOut out_;
    size_t next_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenWaveOut(const AudioBuffering& buffering) {
    if (waveOutGetNumDevs() == 0) return nullptr;
    winapp::KernelHandle played(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!played) return nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kAudioChannels;
    format.nSamplesPerSec = kAudioRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(kAudioChannels * sizeof(int16_t));
    format.nAvgBytesPerSec = DWORD(kAudioRate) * format.nBlockAlign;
    WaveOut out;
    if (waveOutOpen(out.put(), WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(played.get()), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR)
        return nullptr;
    return std::make_unique<WaveOutDevice>(std::move(played), std::move(out), buffering);
}

}  // namespace flashcontrol
