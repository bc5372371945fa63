// The run blenders (four pixels at a time, and pixel by pixel at the ends of a run) give
// exactly what the one-pixel source-over gives, for every run length they split up.
#include "swfplayer/base/pixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A premultiplied pixel: no channel above its alpha.
uint32_t premultiplied(uint32_t seed) {
    uint32_t a = seed >> 24 & 0xFF;
    auto ch = [&](int shift) { return a ? (seed >> shift & 0xFF) % (a + 1) : 0; };
    return a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

// A fixed sequence of varied values (a linear congruential generator).
struct Values {
    uint32_t state;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

}  // namespace

TEST(PixelRuns, MatchOnePixelSourceOverForEveryLength) {
    // Lengths below, at and around the four-pixel blocks; colours from transparent to opaque.
    const int lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13};
    const uint32_t colors[] = {0x00000000u, 0x40201008u, 0x80800000u, 0xBF7F3F1Fu, 0xFF102040u, 0xFFFFFFFFu};
    Values values{12345};
    for (int len : lengths) {
        for (uint32_t color : colors) {
            std::vector<uint32_t> dst(static_cast<size_t>(len));
            std::vector<uint8_t> covers(static_cast<size_t>(len));
            for (int i = 0; i < len; ++i) {
                dst[i] = premultiplied(values.next());
                // Empty, full and partial coverage all occur.
                uint32_t c = values.next() >> 24;
                covers[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : c);
            }
            std::vector<uint32_t> covered(dst), run(dst);
            swf::overCoveredRun(covered.data(), len, color, covers.data());
            swf::overRun(run.data(), len, color);
            for (int i = 0; i < len; ++i) {
                EXPECT_EQ(covered[i], swf::over(swf::scalePixel(color, covers[i]), dst[i]))
                    << "covered run of " << len << ", pixel " << i << ", colour " << std::hex << color;
                EXPECT_EQ(run[i], swf::over(color, dst[i]))
                    << "run of " << len << ", pixel " << i << ", colour " << std::hex << color;
            }
        }
    }
}
