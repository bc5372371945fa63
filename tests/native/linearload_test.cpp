// Loading and parsing take time in proportion to the input: inputs whose reading once went
// over the whole input again at each step (a sound stream of many blocks, text with many '&'
// and no ';', many closing tags that close nothing). Each must finish far inside its bound,
// which linear code meets many times over (0.15 s for the stream here) and the old quadratic
// reading missed (10.6 s for the stream, minutes for the text).
#include "swfplayer/format/textformat.h"
#include "swfplayer/player.h"
#include "swfwriter/moviewriter.h"
#include "swfwriter/soundwriter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds allowed for each input: linear reading takes well under a tenth of it, even in the
// sanitizer build.
constexpr double kBoundSeconds = 5;

TEST(LinearLoad, SoundStreamOfManyBlocks) {
    using namespace swfwriter;
    constexpr int kBlocks = 20000, kSamplesPerBlock = 735;  // 44.1 kHz at 60 fps, mono
    Movie w(10, Rect{0, 2000, 0, 2000}, 60);
    w.soundStreamHead2(soundFormat(swf::kCodecPcmLittle, swf::kRate44k, true, false), kSamplesPerBlock);
    const Bytes block(2 * kSamplesPerBlock, 0x10);
    for (int i = 0; i < kBlocks; ++i) {
        w.soundStreamBlock(block);
        w.showFrame();
    }
    w.end();
    const Bytes bytes = w.finish();
    const auto start = Clock::now();
    std::string why;
    const auto movie = swf::loadMovie(bytes.data(), bytes.size(), &why);
    const double seconds = secondsSince(start);
    ASSERT_TRUE(movie) << why;
    EXPECT_EQ(movie->frameCount(), uint32_t(kBlocks));
    EXPECT_LT(seconds, kBoundSeconds);
}

struct HtmlCase {
    const char* what;
    std::string html;
    size_t textLength;  // characters of text it holds
};

class LinearHtml : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(LinearHtml, ReadsInLinearTime) {
    const HtmlCase& c = GetParam();
    swf::CharFormat chars;
    chars.face = "Box";
    const auto start = Clock::now();
    const auto paragraphs = swf::parseHtml(c.html, chars, swf::ParagraphFormat{}, SIZE_MAX);
    const double seconds = secondsSince(start);
    size_t length = 0;
    for (const auto& p : paragraphs)
        for (const auto& run : p.runs) length += run.text.size();
    EXPECT_EQ(length, c.textLength);
    EXPECT_LT(seconds, kBoundSeconds);
}

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LinearHtml,
    ::testing::Values(HtmlCase{"AmpersandsWithoutSemicolon", std::string(1000000, '&'), 1000000},
                      // An entity far away at the end: each '&' before it is text.
                      HtmlCase{"AmpersandsBeforeOneEntity", std::string(400000, '&') + "&amp;", 400001},
                      // Closing tags that match no open element, with many elements open.
                      HtmlCase{"UnmatchedClosingTags", repeat("<b>", 50000) + "x" + repeat("</i>", 100000), 1},
                      // Closing tags that each close the innermost element.
                      HtmlCase{"NestedElementsClosedInTurn", repeat("<i>", 100000) + "x" + repeat("</i>", 100000), 1}),
    [](const ::testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.what); });

}  // namespace
