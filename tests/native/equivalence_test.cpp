// Drawing only what changed, and drawing in bands on several threads, give the picture a
// whole frame on one thread gives, to the bit, on every shared sample movie, and the damage
// rectangles hold every pixel that changed. Played frame by frame: one renderer draws every
// frame whole on one thread; one draws each frame's changes into the picture it drew
// before; two more do the same on four threads.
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
            // Large enough that the banded renderers use their threads.
            const int w = 643, h = 361;
            swf::Renderer whole, changes, banded, bandedChanges;
            banded.setThreads(4);
            bandedChanges.setThreads(4);
            swf::Surface full(w, h), previous(w, h), drawn(w, h), bands(w, h), bandsDrawn(w, h);
            for (int f = 0; f < frames; ++f) {
                previous = full;
                whole.render(stage, full, q);
                changes.renderChanges(stage, drawn, q);
                banded.render(stage, bands, q);
                bandedChanges.renderChanges(stage, bandsDrawn, q);
                int differ[3] = {}, missed = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t p = full.pixel(x, y);
                        differ[0] += drawn.pixel(x, y) != p;
                        differ[1] += bands.pixel(x, y) != p;
                        differ[2] += bandsDrawn.pixel(x, y) != p;
                        missed += f > 0 && previous.pixel(x, y) != p && !inside(changes.damage(), x, y);
                    }
                if (differ[0] || differ[1] || differ[2] || missed) {
                    failures.push_back(path.parent_path().filename().string() + " frame " + std::to_string(f + 1) +
                                       (q == swf::Quality::kHigh ? " high: " : " low: ") + std::to_string(differ[0]) +
                                       " pixels differ drawing changes, " + std::to_string(differ[1]) + " in bands, " +
                                       std::to_string(differ[2]) + " drawing changes in bands; " +
                                       std::to_string(missed) + " changed outside the damage");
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

TEST(DrawingChangesAndBands, EqualsWholeFramesOnTheSampleMovies) { expectNoFailures(SAMPLES_DIR, 40); }
TEST(DrawingChangesAndBands, EqualsWholeFramesOnTheFilterSamples) { expectNoFailures(FILTER_SAMPLES_DIR, 40); }
TEST(DrawingChangesAndBands, EqualsWholeFramesOnTheScriptSamples) { expectNoFailures(AVM1_SAMPLES_DIR, 30); }
TEST(DrawingChangesAndBands, EqualsWholeFramesOnTheTextSamples) { expectNoFailures(TEXT_SAMPLES_DIR, 30); }

}  // namespace
