// The cost of sound as a share of one core: a 44.1 kHz stereo MP3 stream sound (30 s, the
// test tone repeated) plus four event sounds (MP3, 22 kHz PCM, 11 kHz stereo PCM, 5.5 kHz
// 8-bit PCM, each looping) mixed as the saver mixes them, in buffers of 1024 frames. Decoding
// happens when the movie loads, mixing as it plays; both are given as a ratio to the 30 s of
// sound they produce. Times are the process's CPU time, so that other work on a shared
// machine does not count; the fastest of several rounds counts.
//   swf_sound_cost [--rounds N]
#include "swfplayer/player.h"
#include "swfwriter/moviewriter.h"

#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Milliseconds of CPU time this process has used.
double cpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }
using namespace swfwriter;

constexpr int kSeconds = 30;
constexpr double kFps = 24;

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes sine(size_t samples, int channels, bool sixteen, double hz, uint32_t rate) {
    Bytes b;
    for (size_t i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c) {
            int v = int(9000 * std::sin(2 * M_PI * hz * (c + 1) * double(i) / rate));
            if (sixteen) {
                b.push_back(uint8_t(v));
                b.push_back(uint8_t(uint16_t(v) >> 8));
            } else {
                b.push_back(uint8_t(128 + v / 256));
            }
        }
    return b;
}

Bytes movieBytes(const Mp3Frames& mp3) {
    Movie w(10, Rect{0, 2000, 0, 2000}, kFps);
    Bytes eventMp3{0, 0};  // SeekSamples
    for (const Bytes& f : mp3.frames) eventMp3.insert(eventMp3.end(), f.begin(), f.end());
    w.defineSound(1, soundFormat(swf::kCodecMp3, swf::kRate44k, true, true),
                  uint32_t(mp3.frames.size() * mp3.samplesPerFrame), eventMp3);
    w.defineSound(2, soundFormat(swf::kCodecPcmLittle, swf::kRate22k, true, false), 22050,
                  sine(22050, 1, true, 300, 22050));
    w.defineSound(3, soundFormat(swf::kCodecPcmLittle, swf::kRate11k, true, true), 11025,
                  sine(11025, 2, true, 200, 11025));
    w.defineSound(4, soundFormat(swf::kCodecPcmNative, swf::kRate5k, false, false), 5512,
                  sine(5512, 1, false, 100, 5512));
    w.soundStreamHead2(soundFormat(swf::kCodecMp3, swf::kRate44k, true, true), uint16_t(44100 / kFps));
    SoundStyle looping;
    looping.loops = 1000;
    // MP3 frames spread over the SWF frames so that the running total follows the ideal.
    const size_t frames = size_t(kSeconds * kFps);
    size_t sent = 0;
    for (size_t f = 0; f < frames; ++f) {
        size_t ideal = size_t(double(f + 1) * 44100 / kFps);
        Bytes block(4, 0);
        uint16_t count = 0;
        while (size_t(sent + 1) * mp3.samplesPerFrame <= ideal) {
            const Bytes& frame = mp3.frames[sent % mp3.frames.size()];
            block.insert(block.end(), frame.begin(), frame.end());
            ++sent;
            count = uint16_t(count + mp3.samplesPerFrame);
        }
        block[0] = uint8_t(count);
        block[1] = uint8_t(count >> 8);
        w.soundStreamBlock(block);
        if (f == 0)
            for (uint16_t id = 1; id <= 4; ++id) w.startSound(id, looping);
        w.showFrame();
    }
    w.end();
    return w.finish();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    Mp3Frames mp3 = splitMp3(readFile(TONE_MP3));
    if (mp3.frames.empty() || mp3.rate != 44100 || !mp3.stereo) {
        std::fprintf(stderr, "swf_sound_cost: %s is not the 44.1 kHz stereo test tone\n", TONE_MP3);
        return 1;
    }
    const Bytes file = movieBytes(mp3);
    double bestLoad = 1e300, bestMix = 1e300;
    std::vector<int16_t> buffer(1024 * 2);
    for (int r = 0; r < rounds; ++r) {
        const double t0 = cpuMs();
        auto movie = swf::loadMovie(file.data(), file.size());
        const double loadMs = cpuMs() - t0;
        if (!movie) return 1;
        swf::Player player(movie);
        // The timeline is advanced as the saver does (its part is the renderer's cost), but
        // only the mixing is timed.
        double mixMs = 0, heardMs = 0;
        player.advanceTo(0);
        for (size_t done = 0; done < size_t(kSeconds) * swf::kAudioRate; done += 1024) {
            const double m0 = cpuMs();
            player.mixAudio(buffer.data(), 1024);
            mixMs += cpuMs() - m0;
            heardMs += 1024 * 1000.0 / swf::kAudioRate;
            player.advanceTo(heardMs);
        }
        bestLoad = std::min(bestLoad, loadMs);
        bestMix = std::min(bestMix, mixMs);
    }
    const double realMs = kSeconds * 1000.0;
    std::printf("sound cost for %d s of a 44.1 kHz stereo MP3 stream and four looping event sounds:\n", kSeconds);
    std::printf("  decoding (at load): %.1f ms = %.3f%% of one core over the sound's length\n", bestLoad,
                100 * bestLoad / realMs);
    std::printf("  mixing (as it plays): %.1f ms = %.3f%% of one core\n", bestMix, 100 * bestMix / realMs);
    std::printf("  together: %.3f%% of one core (goal: under 2%%)\n", 100 * (bestLoad + bestMix) / realMs);
    return 0;
}
