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

const int kWidth = 3840, kHeight = 2160;
const int kFramesPerRound = 6;

struct Subject {
    std::string name;
    std::shared_ptr<const swf::Movie> movie;
    std::unique_ptr<swf::Player> player;
    double best = 1e300;  // ms per frame
};

double round(Subject& s, swf::Surface& surface) {
    const double start = threadCpuMs();
    for (int i = 0; i < kFramesPerRound; ++i) {
        s.player->advance();
        s.player->render(surface, swf::Quality::kHigh);
    }
    return (threadCpuMs() - start) / kFramesPerRound;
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
        subjects.push_back({name, movie, std::make_unique<swf::Player>(movie)});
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

    swf::Surface surface(kWidth, kHeight);
    for (int r = 0; r < rounds; ++r)
        for (Subject& s : subjects) s.best = std::min(s.best, round(s, surface));

    const double blank = subjects[0].best;
    std::printf("Rendering at %dx%d, high quality, CPU time, fastest of %d rounds of %d frames\n", kWidth, kHeight,
                rounds, kFramesPerRound);
    int late = 0;
    for (const Subject& s : subjects) {
        const double periodMs = s.player->frameInterval() * 1000.0;
        const bool over = s.best > periodMs;
        late += over;
        std::printf("%-48s %8.2f ms/frame %7.2fx blank %6.1f%% of its frame period%s\n", s.name.c_str(), s.best,
                    s.best / blank, 100.0 * s.best / periodMs, over ? "  (late)" : "");
    }
    std::printf("%d sample(s) slower than their frame rate\n", late);
    return 0;
}
