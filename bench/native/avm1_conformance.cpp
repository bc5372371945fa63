// Plays every sample movie of one engine and compares its trace output with the expected
// lines; prints pass/total by tag, with -v the first difference of each failing sample, and
// with -o what each sample printed. Built twice: avm1_conformance and avm2_conformance (which
// leaves out the tags of the display API, SKIP_TAGS).
//   avm1_conformance [-v] [-o] [NAME-SUBSTRING]
#include "conformance.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string shorten(const std::string& s) { return s.size() > 160 ? s.substr(0, 160) + "..." : s; }

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false, output = false;
    const char* filter = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) verbose = true;
        else if (std::strcmp(argv[i], "-o") == 0) output = true;
        else filter = argv[i];
    }
    std::string dir = SAMPLES_DIR;
    auto index = conformance::readIndex(dir + "/INDEX.md");
    if (index.empty()) {
        std::fprintf(stderr, "conformance: no samples listed in %s/INDEX.md\n", dir.c_str());
        return 1;
    }
    std::set<std::string> skip;
#ifdef SKIP_TAGS
    std::istringstream tags(SKIP_TAGS);
    for (std::string t; tags >> t;) skip.insert(t);
#endif
    std::map<std::string, std::pair<int, int>> byTag;
    int passed = 0, total = 0;
    for (const auto& [name, tag] : index) {
        if (filter && name.find(filter) == std::string::npos) continue;
        if (skip.count(tag)) continue;
        conformance::SampleResult r = conformance::runSample(dir + "/" + name);
        ++total;
        auto& t = byTag[tag];
        ++t.second;
        if (r.passed) {
            ++passed;
            ++t.first;
        }
        std::printf("%s %s\n", r.passed ? "PASS" : "FAIL", name.c_str());
        if (output)
            for (const std::string& line : r.lines) std::printf("  | %s\n", line.c_str());
        if (verbose && !r.passed) {
            if (!r.error.empty()) std::printf("    error: %s\n", r.error.c_str());
            else
                std::printf("    line %zu (of %zu, got %zu)\n    expected: %s\n    actual:   %s\n", r.firstDifference,
                            r.expectedLines, r.actualLines, shorten(r.expected).c_str(), shorten(r.actual).c_str());
            if (!r.scriptsStopped.empty()) std::printf("    scripts stopped: %s\n", r.scriptsStopped.c_str());
        }
    }
    std::printf("\n%-20s %s\n", "tag", "pass/total");
    for (const auto& [tag, counts] : byTag) std::printf("%-20s %d/%d\n", tag.c_str(), counts.first, counts.second);
    std::printf("%-20s %d/%d\n", "all", passed, total);
    return 0;
}
