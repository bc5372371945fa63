// Comparing the player's frames with the expected images of the sample movies: each sample
// folder holds test.swf, test.toml (which frames to capture and the tolerances) and
// NAME.expected.png per capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fidelity {

// A channel differing by more than `tolerance` is an outlier; at most maxOutliers may occur.
struct Check {
    int tolerance = 0;
    long maxOutliers = 0;
};

struct Capture {
    std::string name;  // expected image: name + ".expected.png"
    int tick = 0;      // frames run before the capture (1 = the first frame)
    std::vector<Check> checks;
};

struct SampleCaptures {
    std::vector<Capture> captures;
    bool highQuality = false;
};

// Reads the subset of test.toml the samples use; false if the file cannot be read.
bool readCaptures(const std::string& tomlPath, SampleCaptures& out);

struct CheckResult {
    Check check;
    long outliers = 0;
    bool passed = false;
};

// A pixel where some channel is an outlier of the capture's first check (RGBA, 0xRRGGBBAA).
struct PixelDifference {
    int x = 0, y = 0;
    uint32_t ours = 0, expected = 0;
};

struct CaptureResult {
    std::string name;
    bool passed = false;
    std::string error;  // set when the capture could not be made
    std::vector<CheckResult> checks;
    std::vector<PixelDifference> differences;  // the first few, in reading order
    long maskedPixels = 0;                     // not compared: device-font labels
};

struct SampleResult {
    bool passed = false;
    std::vector<CaptureResult> captures;
};

// Plays folder/test.swf (device fonts as its test.toml configures them, else the Liberation
// fonts) and compares every capture. When dumpDir is not empty,
// each rendered frame is written there as SAMPLE.NAME.png. Up to maxDifferences differing pixels of each capture are
// kept in its result. With maskDeviceText, the pixels around the glyphs of device-font text are not compared: for
// samples whose labels the reference drew with its own built-in font.
SampleResult runSample(const std::string& folder, const std::string& dumpDir = {}, size_t maxDifferences = 0,
                       bool maskDeviceText = false);

// The sample folders below root (sorted by name).
std::vector<std::string> listSamples(const std::string& root);

}  // namespace fidelity
