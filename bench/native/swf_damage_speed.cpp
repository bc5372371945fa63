// What a frame costs when only what changed is drawn (Player::renderChanges), and what the
// bands on threads give, at 3840×2160 and 1920×1080, high quality: milliseconds per frame
// (advancing included) as a ratio to drawing a blank frame whole in the same run, beside
// the physical floor (filling and copying a 4K frame).
//   - the demo's sample movie, drawn by changes;
//   - a movie that is still after its first frame (a full-screen gradient and a shape);
//   - one 100×100 pixel object moving over a still full-screen gradient, and the same
//     object moving on a blank stage;
//   - a full-screen gradient that moves every frame, on one thread and on all of them
//     (at most 4, and at most the machine's cores): its share of the frame period.
// Single-thread subjects count this thread's CPU time; banded ones the wall-clock time.
// Every subject is timed in several short rounds interleaved with the others, the fastest
// counting (the machine is shared).
// --only TEXT keeps the subjects whose name holds TEXT (and the blank frame), to profile one.
//   swf_damage_speed [--sample FILE] [--rounds N] [--threads N] [--only TEXT]
#include "swfplayer/player.h"
#include "bench/benchmovies.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace benchmovies;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const int kFramesPerRound = 10;
struct Size {
    int width, height;
};
const Size kSizes[] = {{3840, 2160}, {1920, 1080}};

struct Subject {
    std::string name;
    std::shared_ptr<const swf::Movie> movie;
    bool changesOnly;
    int threads;
    std::unique_ptr<swf::Player> player[2];
    swf::Surface surface[2];
    double best[2] = {1e300, 1e300};
};

double round(Subject& s, int size) {
    swf::Player& p = *s.player[size];
    const bool wall = s.threads > 1;
    const double start = wall ? wallMs() : threadCpuMs();
    for (int i = 0; i < kFramesPerRound; ++i) {
        p.advance();
        if (s.changesOnly) p.renderChanges(s.surface[size], swf::Quality::kHigh);
        else p.render(s.surface[size], swf::Quality::kHigh);
    }
    return ((wall ? wallMs() : threadCpuMs()) - start) / kFramesPerRound;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sample = SAMPLE_SWF;
    int rounds = 5;
    std::string only;
    int threads = std::min(4, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sample")) sample = argv[i + 1];
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--threads")) threads = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    }
    std::ifstream in(sample, std::ios::binary);
    const std::vector<uint8_t> sampleBytes((std::istreambuf_iterator<char>(in)), {});

    std::vector<Subject> subjects;
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes, bool changesOnly, int n) {
        if (!subjects.empty() && name.find(only) == std::string::npos) return;
        auto movie = swf::loadMovie(bytes.data(), bytes.size());
        if (!movie) {
            std::printf("%-56s cannot be loaded\n", name.c_str());
            return;
        }
        Subject s{name, movie, changesOnly, n, {}, {}};
        for (int size = 0; size < 2; ++size) {
            s.player[size] = std::make_unique<swf::Player>(movie);
            s.player[size]->setRenderThreads(n);
            s.surface[size].resize(kSizes[size].width, kSizes[size].height);
            s.player[size]->render(s.surface[size], swf::Quality::kHigh);  // the first frame, whole
        }
        subjects.push_back(std::move(s));
    };
    add("blank frame, whole", blankMovie(), false, 1);
    add("Sample.swf (ours), changes", sampleBytes, true, 1);
    add("Sample.swf (ours), whole", sampleBytes, false, 1);
    add("still after its first frame, changes", stillMovie(), true, 1);
    add("100x100 moving over a still gradient, changes", movingSquare(true), true, 1);
    add("100x100 moving on a blank stage, changes", movingSquare(false), true, 1);
    add("full-screen moving gradient, 1 thread", movingGradient(), true, 1);
    add("full-screen moving gradient, " + std::to_string(threads) + " threads (wall)", movingGradient(), true, threads);

    swf::Surface a(kSizes[0].width, kSizes[0].height), b(kSizes[0].width, kSizes[0].height);
    double fill = 1e300, copy = 1e300;
    const size_t bytes = static_cast<size_t>(a.width()) * a.height() * 4;
    for (int r = 0; r < rounds; ++r) {
        double start = threadCpuMs();
        for (int i = 0; i < kFramesPerRound; ++i) a.fill(0xFF102040u + static_cast<uint32_t>(i));
        fill = std::min(fill, (threadCpuMs() - start) / kFramesPerRound);
        start = threadCpuMs();
        for (int i = 0; i < kFramesPerRound; ++i)
            std::memcpy(i % 2 ? a.data() : b.data(), i % 2 ? b.data() : a.data(), bytes);
        copy = std::min(copy, (threadCpuMs() - start) / kFramesPerRound);
        for (Subject& s : subjects)
            for (int size = 0; size < 2; ++size) s.best[size] = std::min(s.best[size], round(s, size));
    }

    std::printf("High quality, fastest of %d rounds of %d frames; %u cores\n", rounds, kFramesPerRound,
                std::thread::hardware_concurrency());
    std::printf("Floor at 3840x2160: fill %.2f ms, copy %.2f ms\n", fill, copy);
    std::printf("%-56s %28s %28s\n", "", "3840x2160 ms, x blank, % period", "1920x1080 ms, x blank, % period");
    for (const Subject& s : subjects) {
        const double period = s.player[0]->frameInterval() * 1000.0;
        std::printf("%-56s", s.name.c_str());
        for (int size = 0; size < 2; ++size)
            std::printf("   %8.3f %8.2fx %6.1f%%", s.best[size], s.best[size] / subjects[0].best[size],
                        100.0 * s.best[size] / period);
        std::printf("\n");
    }
    return 0;
}
