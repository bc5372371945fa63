// What the movie benchmarks share: a clock, the sample movie's bytes and a blank frame's
// fill, the baseline the figures are measured against.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace bench {

inline double nowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

// The mean time of one call of fn, in milliseconds, over at least minMs and 5 calls.
template <class Fn>
double timeEach(Fn fn, double minMs = 1000) {
    fn(); // warm caches and lazy set-up
    int calls = 0;
    const double start = nowMs();
    double elapsed = 0;
    do {
        fn();
        ++calls;
        elapsed = nowMs() - start;
    } while (elapsed < minMs || calls < 5);
    return elapsed / calls;
}

// The bundled sample movie, built natively beside this build.
inline std::vector<uint8_t> sampleMovie() {
    std::ifstream in(SAMPLE_MOVIE, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "the sample movie %s is missing: build the native tree first\n", SAMPLE_MOVIE);
        std::exit(1);
    }
    return bytes;
}

// Fills a frame with one colour, as a renderer's background pass does.
inline void fillBlank(std::vector<uint32_t>& frame, uint32_t colour) { std::fill(frame.begin(), frame.end(), colour); }

} // namespace bench
