// Rendering speed at 1920×1080: milliseconds per frame for our sample movie and the
// heaviest shared sample movies, as a ratio to rendering a blank frame (a movie with only a
// background colour) of the same size in the same run.
//
// The machine is shared, so every subject is timed in several short rounds interleaved
// with the others, and the fastest round counts.
//   swf_speed [--sample FILE] [--samples DIR] [--rounds N]
#include "swfplayer/player.h"
#include "swfwriter/moviewriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kWidth = 1920, kHeight = 1080;
const int kFramesPerRound = 30;

std::shared_ptr<const swf::Movie> loadBytes(const std::vector<uint8_t>& bytes) {
    return swf::Movie::load(bytes.data(), bytes.size());
}

std::shared_ptr<const swf::Movie> loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return loadBytes(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
}

struct Subject {
    std::string name;
    std::shared_ptr<const swf::Movie> movie;
    swf::Quality quality;
    std::unique_ptr<swf::Player> player;
    double best = 1e300;  // ms per frame
};

// Plays and renders kFramesPerRound frames (advancing is part of showing a frame).
double round(Subject& s, swf::Surface& surface) {
    auto start = Clock::now();
    for (int i = 0; i < kFramesPerRound; ++i) {
        s.player->advance();
        s.player->render(surface, s.quality);
    }
    std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return elapsed.count() / kFramesPerRound;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sample = SAMPLE_SWF, samples = SAMPLES_DIR;
    int rounds = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sample")) sample = argv[i + 1];
        if (!std::strcmp(argv[i], "--samples")) samples = argv[i + 1];
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    swfwriter::Movie blank(10, swfwriter::Rect{0, 16000, 0, 12000}, 30);
    blank.setBackgroundColor({16, 32, 64, 255});
    blank.showFrame();

    std::vector<Subject> subjects;
    auto add = [&](const std::string& name, std::shared_ptr<const swf::Movie> movie) {
        if (!movie) {
            std::printf("%-34s cannot be loaded\n", name.c_str());
            return;
        }
        for (swf::Quality q : {swf::Quality::kHigh, swf::Quality::kLow})
            subjects.push_back({name, movie, q, std::make_unique<swf::Player>(movie)});
    };
    add("blank frame", loadBytes(blank.finish()));
    add("Sample.swf (ours)", loadFile(sample));
    for (const char* heavy : {"shumway.acid.acid-video", "visual.blend_modes.add",
                              "shumway.acid.acid-gradient-0", "visual.simple_shapes.layers",
                              "shumway.acid.acid-bitmap-fill"})
        add(heavy, loadFile(samples + "/" + heavy + "/test.swf"));

    swf::Surface surface(kWidth, kHeight);
    for (int r = 0; r < rounds; ++r)
        for (Subject& s : subjects) s.best = std::min(s.best, round(s, surface));

    double blankHigh = subjects[0].best, blankLow = subjects[1].best;
    std::printf("Rendering at %dx%d, fastest of %d rounds of %d frames\n", kWidth, kHeight,
                rounds, kFramesPerRound);
    for (const Subject& s : subjects) {
        bool high = s.quality == swf::Quality::kHigh;
        std::printf("%-34s %-4s %8.3f ms/frame  %6.2fx blank\n", s.name.c_str(),
                    high ? "high" : "low", s.best, s.best / (high ? blankHigh : blankLow));
    }
    return 0;
}
