// Renders every sample movie at the frames its expected images show, at their size, and
// compares under the sample's tolerances. Prints pass/fail per sample and per feature group
// (the "Tags:" of each sample in the folder's INDEX.md, or the tag column of its table).
//   swf_fidelity [--samples DIR] [--dump DIR] [--only SUBSTRING] [--pixels N] [--mask-labels 1]
// The text samples: swf_fidelity --samples ../shared/text-samples
// --pixels lists the first N differing pixels of each capture (ours, then expected).
// --mask-labels 1 leaves the pixels around device-font glyphs out (the filter samples' labels
// are in the reference player's own font): swf_fidelity --samples ../shared/filter-samples
// --mask-labels 1
#include "fidelity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Sample name → feature tags, from the rows of INDEX.md.
std::map<std::string, std::set<std::string>> readFeatureTags(const std::string& indexPath) {
    std::map<std::string, std::set<std::string>> tags;
    std::ifstream in(indexPath);
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find("| `"), close = line.find("` |");
        size_t mark = line.find("Tags:");
        if (open != 0 || close == std::string::npos) continue;
        std::string name = line.substr(3, close - 3);
        std::set<std::string>& set = tags[name];
        if (mark == std::string::npos) {
            // | `name` | tag | ...: the second column names the tag.
            size_t from = line.find('|', close + 2);
            size_t to = from == std::string::npos ? from : line.find('|', from + 1);
            if (to == std::string::npos) continue;
            std::string tag = line.substr(from + 1, to - from - 1);
            size_t a = tag.find_first_not_of(' '), b = tag.find_last_not_of(' ');
            if (a != std::string::npos) set.insert(tag.substr(a, b - a + 1));
            continue;
        }
        std::string list = line.substr(mark + 5, line.find('|', mark) - mark - 5);
        std::stringstream ss(list);
        std::string tag;
        while (std::getline(ss, tag, ',')) {
            size_t a = tag.find_first_not_of(' '), b = tag.find_last_not_of(' ');
            if (a != std::string::npos) set.insert(tag.substr(a, b - a + 1));
        }
    }
    return tags;
}

}  // namespace

int main(int argc, char** argv) {
    std::string samples = SAMPLES_DIR, dump, only;
    size_t pixels = 0;
    bool maskLabels = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--samples")) samples = argv[i + 1];
        if (!std::strcmp(argv[i], "--dump")) dump = argv[i + 1];
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
        if (!std::strcmp(argv[i], "--pixels")) pixels = std::strtoul(argv[i + 1], nullptr, 10);
        if (!std::strcmp(argv[i], "--mask-labels")) maskLabels = std::strcmp(argv[i + 1], "0") != 0;
    }
    if (!dump.empty()) std::filesystem::create_directories(dump);
    auto tags = readFeatureTags(samples + "/INDEX.md");
    std::map<std::string, std::pair<int, int>> groups;  // tag → passed, total
    int passed = 0, total = 0;
    for (const std::string& folder : fidelity::listSamples(samples)) {
        std::string name = std::filesystem::path(folder).filename().string();
        if (!only.empty() && name.find(only) == std::string::npos) continue;
        fidelity::SampleResult r = fidelity::runSample(folder, dump, pixels, maskLabels);
        ++total;
        passed += r.passed;
        std::printf("%-48s %s\n", name.c_str(), r.passed ? "PASS" : "FAIL");
        for (const auto& c : r.captures) {
            std::printf("    %-18s", c.name.c_str());
            if (!c.error.empty()) std::printf(" %s", c.error.c_str());
            if (c.maskedPixels) std::printf(" (%ld label pixels not compared)", c.maskedPixels);
            for (const auto& ch : c.checks)
                std::printf("  tol %3d: %7ld/%ld%s", ch.check.tolerance, ch.outliers, ch.check.maxOutliers,
                            ch.passed ? "" : " X");
            std::printf("\n");
            for (const auto& d : c.differences)
                std::printf("      (%d,%d) ours %08X expected %08X\n", d.x, d.y, d.ours, d.expected);
        }
        for (const std::string& tag : tags[name]) {
            groups[tag].first += r.passed;
            groups[tag].second += 1;
        }
    }
    std::printf("\nBy feature group:\n");
    for (const auto& [tag, count] : groups) std::printf("  %-28s %2d/%d\n", tag.c_str(), count.first, count.second);
    std::printf("\nSamples passing: %d/%d\n", passed, total);
    return 0;
}
