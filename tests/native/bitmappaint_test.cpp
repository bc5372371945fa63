// Bitmap fills stepped along a span give, pixel for pixel, what sampling each pixel's centre
// through the matrix gives: nearest or bilinear, repeated or with the edges continued, for
// magnified, minified, rotated, mirrored and far-translated bitmaps, on spans that start
// anywhere (left of 0 included).
#include "swfplayer/render/paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A premultiplied bitmap of odd size (no power of two to hide a wrong wrap), every texel
// different.
swf::Bitmap oddBitmap() {
    swf::Bitmap b;
    b.width = 7;
    b.height = 5;
    uint32_t state = 99;
    for (int i = 0; i < b.width * b.height; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t a = 128 + (state >> 25);
        auto ch = [&](int shift) { return (state >> shift & 0xFF) % (a + 1); };
        b.pixels.push_back(a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0));
    }
    return b;
}

uint32_t texelAt(const swf::Bitmap& b, bool repeat, long long x, long long y) {
    if (repeat) {
        x = ((x % b.width) + b.width) % b.width;
        y = ((y % b.height) + b.height) % b.height;
    } else {
        x = x < 0 ? 0 : x >= b.width ? b.width - 1 : x;
        y = y < 0 ? 0 : y >= b.height ? b.height - 1 : y;
    }
    return b.pixels[size_t(y) * size_t(b.width) + size_t(x)];
}

// The colour at bitmap point p: the texel under it, or the four around it mixed by 8-bit
// fractions, rows first, each channel truncated.
uint32_t sampleAt(const swf::Bitmap& b, bool repeat, bool smooth, swf::Point p) {
    if (!smooth) return texelAt(b, repeat, (long long)std::floor(p.x), (long long)std::floor(p.y));
    const double u = p.x - 0.5, v = p.y - 0.5;
    const long long ix = (long long)std::floor(u), iy = (long long)std::floor(v);
    const uint32_t fx = uint32_t((u - std::floor(u)) * 256), fy = uint32_t((v - std::floor(v)) * 256);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto ch = [&](long long x, long long y) { return texelAt(b, repeat, x, y) >> shift & 0xFF; };
        const uint32_t top = (ch(ix, iy) * (256 - fx) + ch(ix + 1, iy) * fx) >> 8;
        const uint32_t bottom = (ch(ix, iy + 1) * (256 - fx) + ch(ix + 1, iy + 1) * fx) >> 8;
        out |= ((top * (256 - fy) + bottom * fy) >> 8) << shift;
    }
    return out;
}

int channelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return d;
}

struct BitmapCase {
    const char* name;
    swf::Matrix toBitmap;  // device pixels → bitmap pixels
};

const double kCos = std::cos(0.5), kSin = std::sin(0.5);
const BitmapCase kCases[] = {
    {"Identity", {1, 0, 0, 1, 0, 0}},
    {"Magnified", {0.23, 0, 0, 0.31, 0.4, -0.7}},
    {"Minified", {3.7, 0, 0, 2.9, 1.1, 0.3}},
    {"Rotated", {0.4 * kCos, 0.4 * kSin, -0.4 * kSin, 0.4 * kCos, 2, 3}},
    {"Skewed", {0.5, 0.2, 0.7, 0.5, -3, 1}},
    {"Mirrored", {-0.6, 0, 0, -0.45, 5, 4}},
    {"FarAway", {0.3, 0, 0, 0.3, 1.0e7 + 0.25, -2.5e6}},
    {"StepOfManyBitmaps", {23.3, 0.1, 0, 1, 0, 0}},
};

}  // namespace

TEST(BitmapPaint, SpansMatchSamplingEachPixelCentre) {
    const swf::Bitmap bitmap = oddBitmap();
    for (const BitmapCase& c : kCases) {
        for (bool repeat : {true, false}) {
            for (bool smooth : {true, false}) {
                const swf::BitmapPaint paint(bitmap, c.toBitmap, swf::ColorTransform{}, repeat, smooth);
                for (int y : {-3, 0, 7}) {
                    const int x0 = -20, len = 90;
                    std::vector<uint32_t> span(len);
                    paint.shade(x0, y, len, span.data());
                    for (int i = 0; i < len; ++i) {
                        const uint32_t expected =
                            sampleAt(bitmap, repeat, smooth, c.toBitmap.apply({x0 + i + 0.5, y + 0.5}));
                        // A fraction that lands on a 1/256 step may round to either side.
                        ASSERT_LE(channelDistance(span[i], expected), 1)
                            << c.name << (repeat ? " repeat" : " clamp") << (smooth ? " smooth" : " nearest")
                            << " pixel " << x0 + i << "," << y << std::hex << ": " << span[i] << " vs " << expected;
                    }
                }
            }
        }
    }
}

// A matrix that sends everything infinitely far (or to NaN) reads some texel of the bitmap,
// never memory outside it.
TEST(BitmapPaint, DegenerateMatrixStaysInsideTheBitmap) {
    const swf::Bitmap bitmap = oddBitmap();
    const double inf = INFINITY;
    for (const swf::Matrix& m : {swf::Matrix{inf, 0, 0, 1, 0, 0}, swf::Matrix{NAN, NAN, NAN, NAN, NAN, NAN},
                                 swf::Matrix{1e300, -1e300, 1e300, 1e300, -1e305, 1e305}}) {
        for (bool repeat : {true, false}) {
            const swf::BitmapPaint paint(bitmap, m, swf::ColorTransform{}, repeat, true);
            std::vector<uint32_t> span(16);
            paint.shade(-8, 2, 16, span.data());
            for (uint32_t px : span) EXPECT_LE(px & 0xFF, px >> 24) << "a premultiplied texel mix";
        }
    }
}
