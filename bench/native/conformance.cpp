/*
 * Plays one sample folder and judges what its movie traces. runSample() reads the files, turns
 * test.toml into Settings, traces the movie for that many frames and splits both texts into lines
 * with the same function. linesMatch() then compares them pair by pair, exactly or within the
 * number tolerances, and the first mismatch ends the run. readIndex() is separate: it gives
 * callers the folder names and tags to go through.
 */
#include "conformance.h"

#include "swfplayer/player.h"
#include "swfplayer/tracerun.h"

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

namespace conformance {

namespace {

struct Settings {
    uint32_t frames = 1;
    bool approximate = false, bareNumbers = false;
    // The absolute and relative tolerance; either one is enough to accept a number. With both at 0
    // only equal numbers pass.
    double epsilon = 0, maxRelative = 0;
    std::vector<std::regex> patterns;
};

// ok tells whether the file opened. A file that didn't open gives an empty string, so callers may
// carry on without checking.
std::string readFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The few test.toml keys the samples use; TOML string escapes are undone for the patterns.
Settings readSettings(const std::string& toml) {
    Settings s;
    std::istringstream in(toml);
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Kept with its brackets, which is why the comparison below includes them.
            section = line;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // A comment is cut only where a space precedes the #, so a pattern such as a#b stays
        // whole.
        size_t hash = value.find(" #");
        if (hash != std::string::npos) value = trim(value.substr(0, hash));
        // Counts only above the first table header; if both keys are there, the later one wins.
        // stoul throws on a value that doesn't start with a number.
        if (section.empty() && (key == "num_frames" || key == "num_ticks"))
            s.frames = static_cast<uint32_t>(std::stoul(value));
        if (section != "[approximations]") continue;
        // Set by any key in this table, even one that isn't read below.
        s.approximate = true;
        if (key == "epsilon") s.epsilon = std::stod(value);
        if (key == "max_relative") s.maxRelative = std::stod(value);
        if (key == "bare_numbers") s.bareNumbers = value == "true";
        if (key == "number_patterns") {
            std::regex quoted("\"((?:[^\"\\\\]|\\\\.)*)\"");
            for (std::sregex_iterator it(value.begin(), value.end(), quoted), end; it != end; ++it) {
                std::string p = (*it)[1], unescaped;
                // Drops the backslash and keeps the character after it, so \\d+ in the file
                // becomes the regex \d+.
                for (size_t i = 0; i < p.size(); ++i) {
                    if (p[i] == '\\' && i + 1 < p.size()) ++i;
                    unescaped += p[i];
                }
                s.patterns.emplace_back(unescaped);
            }
        }
    }
    return s;
}

// A final newline adds no empty line, but empty lines in between count: "a\n\nb\n" gives a, an
// empty line and b.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;  // files written with CR LF
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool close(const Settings& s, double a, double b) {
    // The equality test also accepts equal infinities, whose difference would be NaN. Two NaNs
    // match; a NaN against a number fails both comparisons below.
    if (a == b || (std::isnan(a) && std::isnan(b))) return true;
    double diff = std::fabs(a - b);
    return diff <= s.epsilon || diff <= s.maxRelative * std::max(std::fabs(a), std::fabs(b));
}

bool isNumber(const std::string& s, double* out) {
    // strtod would stop at the terminator of an empty string, which would then pass as a number.
    if (s.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    // The whole text has to be used up: 12 is a number, 12px isn't.
    return end && *end == 0;
}

// Two bare numbers are settled by their closeness alone, without trying the patterns. Otherwise
// one pattern by itself has to explain all the differences in the line.
bool linesMatch(const Settings& s, const std::string& expected, const std::string& actual) {
    if (expected == actual) return true;
    if (!s.approximate) return false;
    double a, b;
    if (s.bareNumbers && isNumber(expected, &a) && isNumber(actual, &b)) return close(s, a, b);
    for (const std::regex& pattern : s.patterns) {
        // Equal after cutting out the numbers, and the numbers close.
        std::vector<double> ea, aa;
        auto strip = [&](const std::string& text, std::vector<double>& numbers) {
            std::string out;
            size_t last = 0;
            for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
                const std::smatch& m = *it;
                // Cuts out group 1 if the pattern has one, otherwise the whole match. With x=(\d+)
                // the text "x=10 y" leaves "x= y" and the number 10.
                size_t group = m.size() > 1 ? 1 : 0;
                out += text.substr(last, m.position(group) - last);
                numbers.push_back(std::stod(m.str(group)));
                last = m.position(group) + m.length(group);
            }
            return out + text.substr(last);
        };
        // Equal counts also keep the index into aa in range in the loop below.
        if (strip(expected, ea) != strip(actual, aa) || ea.size() != aa.size()) continue;
        bool all = true;
        for (size_t i = 0; i < ea.size(); ++i) all = all && close(s, ea[i], aa[i]);
        if (all) return true;
    }
    return false;
}

}  // namespace

SampleResult runSample(const std::string& folder) {
    SampleResult r;
    bool ok;
    // A missing test.toml is no error: the next read overwrites ok, and empty text leaves the
    // default settings of one frame and exact comparison.
    std::string toml = readFile(folder + "/test.toml", &ok);
    std::string expectedText = readFile(folder + "/output.txt", &ok);
    if (!ok) {
        r.error = "no output.txt";
        return r;
    }
    std::string swf = readFile(folder + "/test.swf", &ok);
    if (!ok) {
        r.error = "no test.swf";
        return r;
    }
    Settings settings = readSettings(toml);
    std::string why;
    auto movie = swf::loadMovie(reinterpret_cast<const uint8_t*>(swf.data()), swf.size(), &why);
    if (!movie) {
        r.error = why;
        return r;
    }
    swf::TraceRun run = swf::traceMovie(movie, settings.frames);
    std::string actualText;
    for (const std::string& line : run.lines) {
        // Each traced text is a line; the CRs it holds (alone or before an LF) break it.
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '\r') actualText += i + 1 < line.size() && line[i + 1] == '\n' ? "" : "\n";
            else actualText += line[i];
        actualText += "\n";
    }
    std::vector<std::string> expected = splitLines(expectedText), actual = splitLines(actualText);
    r.expectedLines = expected.size();
    r.actualLines = actual.size();
    r.scriptsStopped = run.scriptsStopped;
    r.lines = run.lines;
    size_t n = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i) {
        std::string e = i < expected.size() ? expected[i] : "<none>";
        std::string a = i < actual.size() ? actual[i] : "<none>";
        if (i < expected.size() && i < actual.size() && linesMatch(settings, e, a)) continue;
        r.firstDifference = i + 1;
        r.expected = e;
        r.actual = a;
        return r;
    }
    r.passed = true;
    return r;
}

std::vector<std::pair<std::string, std::string>> readIndex(const std::string& indexPath) {
    bool ok;
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(readFile(indexPath, &ok));
    std::string line;
    while (std::getline(in, line)) {
        // Skips everything but table rows whose first cell starts with a backquote, such as the
        // heading and the ruler.
        if (line.rfind("| `", 0) != 0) continue;
        // The name starts at 3, after the bar, space and backquote. In "| `foo` | bar |" the
        // closing quote is at 6, the tag cell starts at 9 and ends at 14, and trimming leaves bar.
        size_t nameEnd = line.find('`', 3);
        size_t tagStart = line.find('|', nameEnd) + 1;
        size_t tagEnd = line.find('|', tagStart);
        out.emplace_back(line.substr(3, nameEnd - 3), trim(line.substr(tagStart, tagEnd - tagStart)));
    }
    return out;
}

}  // namespace conformance
