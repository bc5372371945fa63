// Drawing only what changed gives the picture a whole frame gives, to the bit, on every
// shared sample movie, and the damage rectangles hold every pixel that changed: played
// frame by frame, one renderer draws each frame's changes into the picture it drew before,
// another draws every frame whole.
#include "swfplayer/player.h"
#include "swfplayer/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> moviesIn(const std::string& dir) {
    std::vector<std::filesystem::path> movies;
    if (!std::filesystem::exists(dir)) return movies;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (std::filesystem::exists(entry.path() / "test.swf")) movies.push_back(entry.path() / "test.swf");
    std::sort(movies.begin(), movies.end());
    return movies;
}

std::shared_ptr<const swf::Movie> load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return swf::loadMovie(bytes.data(), bytes.size());
}

bool inside(const std::vector<swf::IntRect>& rects, int x, int y) {
    for (const swf::IntRect& r : rects)
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
    return false;
}

// Plays each movie of dir for `frames` frames; returns the failures, one line each.
std::vector<std::string> sweep(const std::string& dir, int frames) {
    std::vector<std::string> failures;
    const auto movies = moviesIn(dir);
    if (movies.empty()) return failures;
    for (const auto& path : movies) {
        auto movie = load(path);
        if (!movie) continue;
        for (swf::Quality q : {swf::Quality::kHigh, swf::Quality::kLow}) {
            swf::Stage stage(movie);
            swf::Renderer changes, whole;
            swf::Surface drawn(331, 197), full(331, 197), previous(331, 197);
            for (int f = 0; f < frames; ++f) {
                changes.renderChanges(stage, drawn, q);
                previous = full;
                whole.render(stage, full, q);
                int differ = 0, missed = 0;
                for (int y = 0; y < full.height(); ++y)
                    for (int x = 0; x < full.width(); ++x) {
                        differ += drawn.pixel(x, y) != full.pixel(x, y);
                        missed += f > 0 && previous.pixel(x, y) != full.pixel(x, y) && !inside(changes.damage(), x, y);
                    }
                if (differ || missed) {
                    failures.push_back(path.parent_path().filename().string() + " frame " + std::to_string(f + 1) +
                                       (q == swf::Quality::kHigh ? " high: " : " low: ") + std::to_string(differ) +
                                       " pixels differ, " + std::to_string(missed) + " changed outside the damage");
                    break;
                }
                stage.advance();
            }
        }
    }
    return failures;
}

void expectNoFailures(const std::string& dir, int frames) {
    if (moviesIn(dir).empty()) GTEST_SKIP() << "no samples in " << dir;
    for (const std::string& f : sweep(dir, frames)) ADD_FAILURE() << f;
}

TEST(DrawingChanges, EqualsWholeFramesOnTheSampleMovies) { expectNoFailures(SAMPLES_DIR, 40); }
TEST(DrawingChanges, EqualsWholeFramesOnTheFilterSamples) { expectNoFailures(FILTER_SAMPLES_DIR, 40); }
TEST(DrawingChanges, EqualsWholeFramesOnTheScriptSamples) { expectNoFailures(AVM1_SAMPLES_DIR, 30); }
TEST(DrawingChanges, EqualsWholeFramesOnTheTextSamples) { expectNoFailures(TEXT_SAMPLES_DIR, 30); }

}  // namespace
