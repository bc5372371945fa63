// Script conformance against the avm1 sample movies: each folder holds test.swf, test.toml
// (frames or ticks to play, number approximations) and output.txt (the expected trace lines).
#pragma once

#include <string>
#include <vector>

namespace conformance {

struct SampleResult {
    bool passed = false;
    std::string error;  // the movie could not be played or read
    size_t expectedLines = 0, actualLines = 0;
    size_t firstDifference = 0;    // 1-based line of the first mismatch
    std::string expected, actual;  // that line on each side
    std::string scriptsStopped;
    std::vector<std::string> lines;  // what the movie printed
};

SampleResult runSample(const std::string& folder);

// The tag column of the samples' INDEX.md: folder name -> tag.
std::vector<std::pair<std::string, std::string>> readIndex(const std::string& indexPath);

}  // namespace conformance
