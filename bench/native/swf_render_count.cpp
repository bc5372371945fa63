// Renders the capture frames of every sample movie under a folder once at 1920×1080, at the
// quality its test asks for, and nothing else: a deterministic workload for counting
// instructions, e.g. before and after a change of the renderer:
//   valgrind --tool=callgrind --callgrind-out-file=OUT swf_render_count --samples DIR [--only S]
// then callgrind_annotate OUT (the functions of the paths changed, summed over the samples).
#include "fidelity.h"

#include "swfplayer/player.h"
#include "swfplayer/text/truetype.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string samples, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--samples")) samples = argv[i + 1];
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    }
    if (samples.empty()) {
        std::fprintf(stderr, "usage: swf_render_count --samples DIR [--only SUBSTRING]\n");
        return 2;
    }
    auto fonts = swf::FontFolder::liberation(LIBERATION_DIR);
    int frames = 0;
    for (const std::string& folder : fidelity::listSamples(samples)) {
        if (!only.empty() && folder.find(only) == std::string::npos) continue;
        fidelity::SampleCaptures plan;
        if (!fidelity::readCaptures(folder + "/test.toml", plan)) continue;
        std::ifstream in(folder + "/test.swf", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        auto movie = swf::loadMovie(bytes.data(), bytes.size());
        if (!movie) continue;
        swf::Player player(movie);
        player.setDeviceFonts(fonts);
        std::vector<int> ticks;
        for (const fidelity::Capture& c : plan.captures) ticks.push_back(c.tick);
        std::sort(ticks.begin(), ticks.end());
        int tick = 1;
        swf::Surface frame(1920, 1080);
        for (int target : ticks) {
            for (; tick < target; ++tick) player.advance();
            player.render(frame, plan.highQuality ? swf::Quality::kHigh : swf::Quality::kLow);
            ++frames;
        }
    }
    std::printf("%d frames rendered\n", frames);
    return 0;
}
