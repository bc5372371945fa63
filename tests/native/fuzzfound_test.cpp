// What the fuzz targets found, each as the smallest script that shows it, run in a movie (the
// sanitizer copies of these tests fail on the undefined conversions they once made).
#include "swfplayer/avm1/program.h"
#include "swfplayer/player.h"
#include "swfwriter/moviewriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace op = swf::avm1;

// The script, then trace("done").
std::vector<std::string> run(const swfwriter::Actions& script) {
    swfwriter::Movie movie(8, swfwriter::Rect{0, 2000, 0, 2000}, 12);
    movie.doAction(script);
    movie.doAction(swfwriter::Actions().push({"done"}).record(op::kTrace));
    movie.showFrame();
    movie.end();
    const swfwriter::Bytes bytes = movie.finish();
    auto loaded = swf::loadMovie(bytes.data(), bytes.size());
    std::vector<std::string> lines;
    if (!loaded) return lines;
    swf::Player player(loaded, [&](const std::string& line) { lines.push_back(line); });
    player.advance();
    return lines;
}

TEST(FuzzFound, NumbersThatNoIntHoldsWhereScriptsPassAnInt) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    swfwriter::Actions clearNan, clearHuge, parseNan, toStringInf, clipBelow, clipAbove, randomHuge;
    randomHuge.push({-2.5e96}).record(op::kRandomNumber).record(op::kTrace);  // random(-2.5e96)
    clearNan.push({nan, 1, "clearInterval"}).record(op::kCallFunction).record(op::kPop);
    clearHuge.push({1e300, 1, "clearInterval"}).record(op::kCallFunction).record(op::kPop);
    // parseInt("10", NaN) reads base 10; (255).toString(Infinity) writes base 10.
    parseNan.push({nan, "10", 2, "parseInt"}).record(op::kCallFunction).record(op::kTrace);
    toStringInf.push({inf, 1, 255, "toString"}).record(op::kCallMethod).record(op::kTrace);
    // _root.createEmptyMovieClip("c", depth) at depths no display depth holds: no clip.
    for (auto [script, depth] : {std::pair<swfwriter::Actions*, double>{&clipBelow, -7.5e9}, {&clipAbove, 2e301}}) {
        script->push({depth, "c", 2, "_root"}).record(op::kGetVariable).push({"createEmptyMovieClip"});
        script->record(op::kCallMethod).record(op::kTrace);
    }
    const struct {
        const char* what;
        const swfwriter::Actions& script;
        std::vector<std::string> lines;
    } cases[] = {
        {"clearInterval(NaN)", clearNan, {"done"}},
        {"clearInterval(1e300)", clearHuge, {"done"}},
        {"parseInt with a radix of NaN", parseNan, {"10", "done"}},
        {"toString with a radix of Infinity", toStringInf, {"255", "done"}},
        {"a clip at depth -7.5e9", clipBelow, {"undefined", "done"}},
        {"a clip at depth 2e301", clipAbove, {"undefined", "done"}},
        {"random(-2.5e96)", randomHuge, {"0", "done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.script), c.lines);
    }
}

// for (k in a) over an array of 60,000 elements (the operand stack holds 65,536 values): the
// names listed are kept in a set, where a list searched for each name took 1.9 s here. The
// bound is far above the 0.05 s the set takes in the sanitizer build.
TEST(FuzzFound, ListingTheNamesOfALargeArrayIsLinear) {
    swfwriter::Actions script;
    script.push({"a", 60000, 1, "Array"}).record(op::kNewObject).record(op::kSetVariable);
    script.push({"a"}).record(op::kGetVariable).record(op::kEnumerate2);
    script.label("next").storeRegister(0).record(0x96, {0x02}).record(op::kEquals2).ifTrue("end");  // push null
    script.jump("next").label("end");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(script), std::vector<std::string>{"done"});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

}  // namespace

namespace {

std::vector<uint8_t> readData(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Blur filters of 15 passes over images grown by the largest margin, on many objects: each
// image and pass is bounded, and the frame's bound on all its filter work keeps a render of
// the movie to a moment (it took 110 s under the sanitizers before); past the bound objects
// are drawn without their filters.
TEST(FuzzFound, AFramesFilterWorkIsBounded) {
    const std::vector<uint8_t> bytes = readData("fuzz-blur-work.swf");
    ASSERT_FALSE(bytes.empty());
    auto movie = swf::loadMovie(bytes.data(), bytes.size());
    ASSERT_TRUE(movie);
    swf::Player player(movie);
    swf::Surface surface(40, 30);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) {
        player.render(surface, i % 2 ? swf::Quality::kLow : swf::Quality::kHigh);
        player.advance();
    }
    // Far above what the bounded work takes, even under the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
