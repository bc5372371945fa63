// Every shared sample movie rendered at 3840×2160, high quality: milliseconds per frame
// (playing from frame 1, advancing is part of showing a frame), as a ratio to a blank
// frame of the same size in the same run, and as a share of the sample's own frame period
// (above 100% it cannot keep its frame rate on one core).
//
// The machine is shared, so the time is this thread's CPU time, and every subject is timed
// in several short rounds interleaved with the others, the fastest round counting.
//   swf_samples_4k [--samples DIR] [--rounds N] [--only NAME]
#include "swfplayer/player.h"
#include "swfwriter/moviewriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Milliseconds of CPU this thread has used.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const int kFramesPerRound = 6;

struct Size {
    int width, height;
};
const Size kSizes[] = {{3840, 2160}, {1920, 1080}};

struct Subject {
    std::string name;
    std::shared_ptr<const swf::Movie> movie;
    std::unique_ptr<swf::Player> player[2];  // one per size
    double best[2] = {1e300, 1e300};         // ms per frame
};

double round(Subject& s, int size, swf::Surface& surface) {
    const double start = threadCpuMs();
    for (int i = 0; i < kFramesPerRound; ++i) {
        s.player[size]->advance();
        s.player[size]->render(surface, swf::Quality::kHigh);
    }
    return (threadCpuMs() - start) / kFramesPerRound;
}

// The floor: ms to fill a 4K frame with one colour, and to copy one 4K frame to another.
struct Floor {
    double fill = 1e300, copy = 1e300;
};

void floorRound(Floor& f, swf::Surface& a, swf::Surface& b) {
    double start = threadCpuMs();
    for (int i = 0; i < kFramesPerRound; ++i) a.fill(0xFF102040u + static_cast<uint32_t>(i));
    f.fill = std::min(f.fill, (threadCpuMs() - start) / kFramesPerRound);
    const size_t bytes = static_cast<size_t>(a.width()) * a.height() * 4;
    start = threadCpuMs();
    for (int i = 0; i < kFramesPerRound; ++i)
        std::memcpy(i % 2 ? a.data() : b.data(), i % 2 ? b.data() : a.data(), bytes);
    f.copy = std::min(f.copy, (threadCpuMs() - start) / kFramesPerRound);
}

std::shared_ptr<const swf::Movie> loadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return swf::loadMovie(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::string samples = SAMPLES_DIR, only;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--samples")) samples = argv[i + 1];
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    }
    swfwriter::Movie blankWriter(10, swfwriter::Rect{0, 16000, 0, 12000}, 30);
    blankWriter.setBackgroundColor({16, 32, 64, 255});
    blankWriter.showFrame();
    const std::vector<uint8_t> blankBytes = blankWriter.finish();

    std::vector<Subject> subjects;
    auto add = [&](const std::string& name, std::shared_ptr<const swf::Movie> movie) {
        if (!movie) {
            std::printf("%-48s cannot be loaded\n", name.c_str());
            return;
        }
        Subject s{name, movie, {std::make_unique<swf::Player>(movie), std::make_unique<swf::Player>(movie)}};
        subjects.push_back(std::move(s));
    };
    add("blank frame", swf::loadMovie(blankBytes.data(), blankBytes.size()));
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(samples))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "test.swf")) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        const std::string name = folder.filename().string();
        if (only.empty() || name.find(only) != std::string::npos) add(name, loadFile(folder / "test.swf"));
    }

    swf::Surface surfaces[2] = {{kSizes[0].width, kSizes[0].height}, {kSizes[1].width, kSizes[1].height}};
    swf::Surface spare(kSizes[0].width, kSizes[0].height);
    Floor floor;
    for (int r = 0; r < rounds; ++r) {
        floorRound(floor, surfaces[0], spare);
        for (Subject& s : subjects)
            for (int size = 0; size < 2; ++size) s.best[size] = std::min(s.best[size], round(s, size, surfaces[size]));
    }

    std::printf("High quality, CPU time of one thread, fastest of %d rounds of %d frames\n", rounds, kFramesPerRound);
    std::printf("Floor at %dx%d: fill %.2f ms, copy %.2f ms; blank frame %.2f ms (%.2fx the fill)\n", kSizes[0].width,
                kSizes[0].height, floor.fill, floor.copy, subjects[0].best[0], subjects[0].best[0] / floor.fill);
    std::printf("%-48s %26s %26s\n", "", "3840x2160 ms, x blank, % period", "1920x1080 ms, x blank, % period");
    int late[2] = {0, 0};
    for (const Subject& s : subjects) {
        const double periodMs = s.player[0]->frameInterval() * 1000.0;
        std::printf("%-48s", s.name.c_str());
        for (int size = 0; size < 2; ++size) {
            // At 4K the goal is the frame period, at 1080p a third of it.
            const bool over = s.best[size] > periodMs / (size == 0 ? 1 : 3);
            late[size] += over;
            std::printf(" %8.2f %7.2fx %6.1f%%%s", s.best[size], s.best[size] / subjects[0].best[size],
                        100.0 * s.best[size] / periodMs, over ? "*" : " ");
        }
        std::printf("\n");
    }
    std::printf("* over the goal: %d sample(s) slower than their frame rate at 4K, %d above a third of it at 1080p\n",
                late[0], late[1]);
    return 0;
}
