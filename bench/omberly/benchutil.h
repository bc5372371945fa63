// What the movie benchmarks share: the sample movie's bytes and a blank frame's
// fill, the baseline the figures are measured against.
#pragma once

#include "benchclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace bench {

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

}  // namespace bench
