/*
 * Renders sample movies and compares the frames with their expected PNG images. readCaptures()
 * turns test.toml into a plan of captures, each with a tick and at least one check. runSample()
 * plays the movie forward once through the captures in tick order, renders each at its PNG's size
 * and counts the channels beyond tolerance. SampleFonts supplies the device fonts; on request a
 * second player without them runs in step, and where the two frames differ the comparison is
 * masked. listSamples() finds the folders to run.
 */
#include "fidelity.h"

#include "swfplayer/text/truetype.h"

#include "swfplayer/player.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace fidelity {

namespace {

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string unquote(std::string s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// A file that can't be opened gives an empty vector; for the movie, the failure then shows up in
// loadMovie.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Gathers the settings of a capture by name, whether they come from its own table, from a checks
// array or from dotted keys. Returns false only if the file can't be opened.
bool readCaptures(const std::string& tomlPath, SampleCaptures& out) {
    std::ifstream in(tomlPath);
    if (!in) return false;
    std::map<std::string, Capture> captures;
    // The map sorts by name, so this keeps the order in which the captures first appear.
    std::vector<std::string> order;
    int lastTick = 1;
    // Points into the map, whose elements don't move when others are added.
    Capture* current = nullptr;
    Check* check = nullptr;  // the check being filled, or null for the capture's defaults
    // Tolerances written on the capture itself, outside a checks array. They apply only if the
    // capture has no checks of its own.
    std::map<std::string, Check> defaults;
    std::string line;
    const std::string section = "image_comparisons.";
    while (std::getline(in, line)) {
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        if (line[0] == '[') {
            bool array = line.rfind("[[", 0) == 0;
            std::string name = trim(line.substr(array ? 2 : 1, line.find(']') - (array ? 2 : 1)));
            // Cleared before the name is tested, so that keys in unrelated tables don't change the
            // previous capture.
            current = nullptr;
            check = nullptr;
            if (name.rfind(section, 0) != 0) continue;
            name = name.substr(section.size());
            if (array) {
                // Searches from the end because a quoted name may hold dots: "a.b".checks gives
                // a.b.
                size_t dot = name.rfind(".checks");
                name = unquote(name.substr(0, dot));
            } else {
                name = unquote(name);
            }
            if (!captures.count(name)) {
                order.push_back(name);
                captures[name].name = name;
            }
            current = &captures[name];
            if (array) {
                current->checks.push_back(Check());
                // Stays valid until the next push_back on this vector, and a new header replaces
                // it before that can happen.
                check = &current->checks.back();
            }
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // The prefix is 18 characters including its dot, so a further dot has to follow the name.
        // In image_comparisons.out.tolerance it is at 21, which gives the name out and the key
        // tolerance.
        if (key.rfind(section, 0) == 0 && key.rfind('.') > section.size()) {
            // A dotted key outside a table: image_comparisons."NAME".KEY = VALUE.
            size_t dot = key.rfind('.');
            std::string name = unquote(key.substr(section.size(), dot - section.size()));
            if (!captures.count(name)) {
                order.push_back(name);
                captures[name].name = name;
            }
            current = &captures[name];
            check = nullptr;
            key = key.substr(dot + 1);
        }
        if (key == "num_frames" || key == "num_ticks") {
            // Read in whatever table it stands; the last value in the file wins.
            lastTick = std::atoi(value.c_str());
        } else if (key == "with_renderer") {
            out.highQuality =
                value.find("\"high\"") != std::string::npos || value.find("\"best\"") != std::string::npos;
        } else if (current && key == "trigger") {
            // atoi gives 0 for a quoted word, and the loop at the end takes 0 to mean the last
            // tick.
            current->tick = std::atoi(value.c_str());
        } else if (current && (key == "tolerance" || key == "max_outliers")) {
            Check& c = check ? *check : defaults[current->name];
            if (key == "tolerance") c.tolerance = std::atoi(value.c_str());
            else c.maxOutliers = std::atol(value.c_str());
        }
    }
    // Resolved only after the whole file is read, since the tick count and the defaults may come
    // after the captures that use them.
    for (const std::string& name : order) {
        Capture c = captures[name];
        if (c.tick == 0) c.tick = lastTick;
        // Gives a plain Check if no default was set, so checks is never empty; runSample() relies
        // on this when it reads checks[0].
        if (c.checks.empty()) c.checks.push_back(defaults[name]);
        out.captures.push_back(c);
    }
    return true;
}

namespace {

// The device fonts a sample's test.toml configures: its [fonts.NAME] tables (family, path of
// a file in the sample's folder) and [default_fonts] (sans, serif, typewriter = ["Family"]),
// which stand for the generic names as the suite's fonts.conf maps them; other families and
// samples without settings get the Liberation fonts.
class SampleFonts : public swf::FontSource {
public:
    SampleFonts(const std::string& folder, std::shared_ptr<swf::FontSource> fallback) : fallback_(std::move(fallback)) {
        std::ifstream in(folder + "/test.toml");
        std::string line, table, family, path;
        std::map<std::string, swf::FontFolder::Files> files;
        // Stores the table that has just ended, if it is a font table with both a family and a
        // path, and clears both for the next one. It has to run before table is overwritten, and
        // once more after the last line.
        auto endTable = [&]() {
            if (table.rfind("fonts.", 0) == 0 && !family.empty() && !path.empty())
                files[family] = swf::FontFolder::Files{path, path, path, path};
            family.clear();
            path.clear();
        };
        while (std::getline(in, line)) {
            line = trim(line.substr(0, line.find('#')));
            if (line.empty()) continue;
            if (line[0] == '[') {
                endTable();
                table = trim(line.substr(1, line.find(']') - 1));
                continue;
            }
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
            if (table == "default_fonts") {
                // A list of quoted family names.
                std::vector<std::string>& list = generic_["_" + key];
                // Takes the text between each pair of quotes. Moving a to the closing quote makes
                // the next search start after it, so that quote isn't taken for an opening one.
                for (size_t a = value.find('"'); a != std::string::npos; a = value.find('"', a + 1)) {
                    size_t b = value.find('"', a + 1);
                    if (b == std::string::npos) break;
                    list.push_back(value.substr(a + 1, b - a - 1));
                    a = b;
                }
            } else if (key == "family") {
                family = unquote(value);
            } else if (key == "path") {
                path = unquote(value);
            }
        }
        endTable();
        own_ = std::make_shared<swf::FontFolder>(folder, files);
    }

    // The sample's own fonts win; the fallback is asked only when they have no match.
    std::shared_ptr<const swf::Font> find(const std::string& family, bool bold, bool italic) override {
        if (auto f = own_->find(family, bold, italic)) return f;
        return fallback_->find(family, bold, italic);
    }

    // The configured families go in front of the usual ones, so they are tried first and the usual
    // ones remain as a fallback. The keys of generic_ carry a leading underscore, as in _sans.
    std::vector<std::string> families(const std::string& name) override {
        std::vector<std::string> out = swf::deviceFamilies(name);
        auto it = generic_.find(name);
        if (it != generic_.end()) out.insert(out.begin(), it->second.begin(), it->second.end());
        return out;
    }

private:
    std::shared_ptr<swf::FontSource> fallback_;
    std::shared_ptr<swf::FontFolder> own_;
    std::map<std::string, std::vector<std::string>> generic_;
};

// Pixels within kLabelMargin of where our device-font glyphs differ from no glyphs at all:
// the reference draws its labels with its own font, of other shapes and advances.
constexpr int kLabelMargin = 5;

// Both surfaces must have the same size. Each differing pixel marks a square of 11 by 11 around
// it, clipped at the edges: (2, 10) marks x from 0 to 7 and y from 5 to 15. Marks are 0 or 1, so
// their sum is the number of masked pixels.
std::vector<uint8_t> labelMask(const swf::Surface& withText, const swf::Surface& bare) {
    int w = withText.width(), h = withText.height();
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (withText.pixel(x, y) == bare.pixel(x, y)) continue;
            for (int my = std::max(0, y - kLabelMargin); my <= std::min(h - 1, y + kLabelMargin); ++my)
                for (int mx = std::max(0, x - kLabelMargin); mx <= std::min(w - 1, x + kLabelMargin); ++mx)
                    mask[static_cast<size_t>(my) * w + mx] = 1;
        }
    return mask;
}

}  // namespace

SampleResult runSample(const std::string& folder, const std::string& dumpDir, size_t maxDifferences,
                       bool maskDeviceText) {
    SampleResult result;
    SampleCaptures plan;
    if (!readCaptures(folder + "/test.toml", plan)) {
        result.captures.push_back({"(test.toml)", false, "cannot read test.toml", {}, {}});
        return result;
    }
    std::vector<uint8_t> swfBytes = readFile(folder + "/test.swf");
    std::string why;
    auto movie = swf::loadMovie(swfBytes.data(), swfBytes.size(), &why);
    // The player only moves forward, so the captures have to be taken in order of tick; the
    // results come out in that order too.
    std::sort(plan.captures.begin(), plan.captures.end(),
              [](const Capture& a, const Capture& b) { return a.tick < b.tick; });
    std::unique_ptr<swf::Player> player, bare;  // bare: the same movie without device fonts
    if (movie) {
        player = std::make_unique<swf::Player>(movie);
        player->setDeviceFonts(std::make_shared<SampleFonts>(folder, swf::FontFolder::liberation(LIBERATION_DIR)));
        if (maskDeviceText) bare = std::make_unique<swf::Player>(movie);
    }
    // Shared by all captures. Tick 1 is rendered without an advance, tick 3 after two, and a
    // capture at tick 5 then needs only two more.
    int tick = 1;
    // Stays true for a sample that has no captures.
    result.passed = true;
    for (const Capture& cap : plan.captures) {
        CaptureResult cr;
        cr.name = cap.name;
        int w = 0, h = 0, n = 0;
        std::string pngPath = folder + "/" + cap.name + ".expected.png";
        // The 4 asks for RGBA whatever the file holds, which the byte-by-byte comparison below
        // needs. The image's size also sets the size of the rendering.
        std::unique_ptr<uint8_t, void (*)(void*)> expected(stbi_load(pngPath.c_str(), &w, &h, &n, 4), stbi_image_free);
        if (!player) {
            cr.error = "cannot play: " + why;
        } else if (!expected) {
            // The players aren't advanced here; the next readable capture catches up, because tick
            // hasn't moved either.
            cr.error = "cannot read " + pngPath;
        } else {
            for (; tick < cap.tick; ++tick) {
                player->advance();
                // Kept at the same tick as the main player, or moving content would differ as well
                // and be masked along with the text.
                if (bare) bare->advance();
            }
            swf::Quality quality = plan.highQuality ? swf::Quality::kHigh : swf::Quality::kLow;
            swf::Surface frame(w, h);
            player->render(frame, quality);
            std::vector<uint8_t> mask;
            if (bare) {
                swf::Surface withoutText(w, h);
                bare->render(withoutText, quality);
                mask = labelMask(frame, withoutText);
                for (uint8_t m : mask) cr.maskedPixels += m;
            }
            // Takes a byte index into rgba, four to a pixel. Without a mask nothing is skipped.
            auto masked = [&](size_t channel) { return !mask.empty() && mask[channel / 4]; };
            std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t p = frame.pixel(x, y);
                    uint8_t* o = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                    // The surface's pixel holds alpha in the top byte, then red, green and blue,
                    // while the PNG data is in RGBA order: 0xFF102030 becomes 10 20 30 FF.
                    o[0] = p >> 16 & 0xFF;
                    o[1] = p >> 8 & 0xFF;
                    o[2] = p & 0xFF;
                    o[3] = p >> 24;
                }
            if (!dumpDir.empty()) {
                std::string base = std::filesystem::path(folder).filename().string();
                std::string out = dumpDir + "/" + base + "." + cap.name + ".png";
                stbi_write_png(out.c_str(), w, h, 4, rgba.data(), w * 4);
            }
            cr.passed = true;
            for (const Check& c : cap.checks) {
                // Outliers are channels, not pixels: a pixel wrong in red, green and blue counts
                // three times. With a tolerance of 2, 100 against 102 passes and 100 against 103
                // counts. All checks have to pass for the capture to pass.
                CheckResult r{c, 0, false};
                for (size_t i = 0; i < rgba.size(); ++i)
                    if (!masked(i) && std::abs(int(rgba[i]) - int(expected.get()[i])) > c.tolerance) ++r.outliers;
                r.passed = r.outliers <= c.maxOutliers;
                cr.passed = cr.passed && r.passed;
                cr.checks.push_back(r);
            }
            const uint8_t* want = expected.get();
            // Lists the first differing pixels in row order, up to the limit, by the first check's
            // tolerance alone. The list can therefore have entries even when the capture passes
            // within its allowed outliers.
            for (size_t i = 0; i < rgba.size() && cr.differences.size() < maxDifferences; i += 4) {
                bool differs = false;
                for (size_t c = 0; c < 4 && !masked(i); ++c)
                    differs |= std::abs(int(rgba[i + c]) - int(want[i + c])) > cap.checks[0].tolerance;
                if (!differs) continue;
                auto pack = [](const uint8_t* p) {
                    // Packs as RGBA with red in the top byte, unlike the surface's own pixel
                    // order.
                    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
                };
                int pixel = static_cast<int>(i / 4);
                // A pixel number splits by the width: in an image 550 wide, pixel 1203 is x 103, y
                // 2.
                cr.differences.push_back({pixel % w, pixel / w, pack(&rgba[i]), pack(want + i)});
            }
        }
        result.passed = result.passed && cr.passed;
        result.captures.push_back(cr);
    }
    return result;
}

std::vector<std::string> listSamples(const std::string& root) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a root that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "test.swf"))
            out.push_back(entry.path().string());
    // Directory order is unspecified, so sorting keeps the runs comparable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace fidelity
