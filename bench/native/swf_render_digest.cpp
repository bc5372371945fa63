// A digest of every frame of every shared sample movie at both qualities and two sizes, one
// line per sample: a change to the renderer meant to leave its pictures as they were is
// checked by comparing this program's output before and after it.
//   swf_render_digest [--samples DIR] [--frames N]
#include "swfplayer/player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// FNV-1a over the pixels.
uint64_t digest(const swf::Surface& s, uint64_t h) {
    const uint32_t* p = s.data();
    for (size_t i = 0, n = static_cast<size_t>(s.width()) * s.height(); i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    std::string samples = SAMPLES_DIR;
    int frames = 12;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--samples")) samples = argv[i + 1];
        if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
    }
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(samples))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "test.swf")) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        std::ifstream in(folder / "test.swf", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::shared_ptr<const swf::Movie> movie = swf::loadMovie(bytes.data(), bytes.size());
        std::printf("%-48s", folder.filename().string().c_str());
        if (!movie) {
            std::printf(" cannot be loaded\n");
            continue;
        }
        for (swf::Quality q : {swf::Quality::kHigh, swf::Quality::kLow})
            for (int width : {640, 1283}) {
                swf::Player player(movie);
                swf::Surface surface(width, width * 9 / 16);
                uint64_t h = 0xCBF29CE484222325ull;
                for (int f = 0; f < frames; ++f) {
                    player.render(surface, q);
                    h = digest(surface, h);
                    player.advance();
                }
                std::printf(" %016llx", static_cast<unsigned long long>(h));
            }
        std::printf("\n");
    }
    return 0;
}
