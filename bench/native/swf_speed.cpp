// Rendering speed at 1920×1080: milliseconds per frame for our sample movie, the heaviest
// shared sample movies, two text frames (2,000 glyphs of static text; a text field filling
// the stage, in a device font), a full-screen object blurred by a box of radius 4 and of
// radius 64 (redrawn every frame), and 200 sprites that only move, with the cache flag
// against without it; as a ratio to rendering a blank frame (a movie with only a background
// colour) of the same size in the same run. The static text is also timed with its font
// read again every frame, as if glyph outlines were not kept.
//
// The machine is shared, so every subject is timed in several short rounds interleaved
// with the others, and the fastest round counts.
//   swf_speed [--sample FILE] [--samples DIR] [--rounds N]
#include "swfplayer/player.h"
#include "swfplayer/text/truetype.h"
#include "swfwriter/bitwriter.h"
#include "swfwriter/moviewriter.h"
#include "swfwriter/textwriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kWidth = 1920, kHeight = 1080;
const int kFramesPerRound = 30;

std::shared_ptr<const swf::Movie> loadBytes(const std::vector<uint8_t>& bytes) {
    return swf::loadMovie(bytes.data(), bytes.size());
}

std::shared_ptr<const swf::Movie> loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return loadBytes(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
}

struct Subject {
    std::string name;
    std::shared_ptr<const swf::Movie> movie;
    swf::Quality quality;
    std::unique_ptr<swf::Player> player;
    double best = 1e300;                   // ms per frame
    std::vector<uint8_t> reloadEachFrame;  // when set: loaded (fonts decoded) every frame
};

// Plays and renders kFramesPerRound frames (advancing is part of showing a frame).
double round(Subject& s, swf::Surface& surface) {
    auto start = Clock::now();
    for (int i = 0; i < kFramesPerRound; ++i) {
        if (!s.reloadEachFrame.empty()) s.player = std::make_unique<swf::Player>(loadBytes(s.reloadEachFrame));
        s.player->advance();
        s.player->render(surface, s.quality);
    }
    std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return elapsed.count() / kFramesPerRound;
}

// A font of 95 glyphs (codes 32…126), each an ellipse with a bar: curves and lines like a
// real glyph's outline.
swfwriter::FontDesc benchFont() {
    swfwriter::FontDesc f;
    f.name = "Bench";
    f.ascent = 16000;
    f.descent = 4000;
    for (uint16_t code = 32; code < 127; ++code) {
        swfwriter::Shape s({swfwriter::FillStyle::solid({})}, {});
        int w = 4000 + 40 * (code % 32);
        s.fill1(1).ellipse(w, -7000, w, 7000).rect(2 * w - 1500, -14000, 2 * w, 0);
        f.glyphs.push_back({code, s, static_cast<int16_t>(2 * w + 1000)});
    }
    return f;
}

// 2,000 glyphs of static text in 40 lines over the stage.
std::vector<uint8_t> staticTextMovie() {
    swfwriter::Movie m(10, swfwriter::Rect{0, 16000, 0, 12000}, 30);
    m.setBackgroundColor({16, 32, 64, 255});
    m.tag(swf::kTagDefineFont3, swfwriter::defineFont2(1, benchFont()));
    std::vector<swfwriter::TextRecord> records;
    for (int line = 0; line < 40; ++line) {
        swfwriter::TextRecord r;
        r.fontId = 1;
        r.height = 280;
        r.color = swfwriter::Rgba{255, 255, 255, 255};
        r.x = 100;
        r.y = static_cast<int16_t>(280 + 290 * line);
        for (int i = 0; i < 50; ++i) r.glyphs.push_back({static_cast<uint32_t>((line + i) % 95), 310});
        records.push_back(r);
    }
    m.tag(swf::kTagDefineText2, swfwriter::defineText(2, {0, 16000, 0, 12000}, {}, records, 2));
    swfwriter::Place p;
    p.character = 2;
    m.placeObject2(p);
    m.showFrame();
    return m.finish();
}

// A word-wrapped field over the whole stage, 14 px _sans, full of text.
std::vector<uint8_t> textFieldMovie() {
    swfwriter::Movie m(10, swfwriter::Rect{0, 16000, 0, 12000}, 30);
    m.setBackgroundColor({16, 32, 64, 255});
    swfwriter::EditText f;
    f.bounds = {0, 16000, 0, 12000};
    f.flags = swfwriter::kWordWrap | swfwriter::kMultiline | swfwriter::kReadOnly;
    f.color = swfwriter::Rgba{255, 255, 255, 255};
    std::string text;
    while (text.size() < 6000) text += "The quick brown fox jumps over the lazy dog. ";
    f.text = text;
    m.tag(swf::kTagDefineEditText, swfwriter::defineEditText(1, f));
    swfwriter::Place p;
    p.character = 1;
    m.placeObject2(p);
    m.showFrame();
    return m.finish();
}

// A movie of the output's size in pixels (one stage pixel per device pixel).
swfwriter::Movie screenMovie() { return swfwriter::Movie(10, swfwriter::Rect{0, kWidth * 20, 0, kHeight * 20}, 30); }

// FILTERLIST of one blur (a box of 2·radius + 1 pixels, one pass).
swfwriter::Bytes blurList(int radius) {
    swfwriter::BitWriter w;
    w.ui8(1);
    w.ui8(1);
    w.ui32(static_cast<uint32_t>(2 * radius + 1) << 16);
    w.ui32(static_cast<uint32_t>(2 * radius + 1) << 16);
    w.ui8(1 << 3);
    return w.data();
}

// A full-screen square, blurred; it alternates with a square of another colour each frame,
// so the filter runs on every frame instead of coming from the cache (a colour transform
// would not do: it applies to the cached image).
std::vector<uint8_t> blurredMovie(int radius) {
    swfwriter::Movie m = screenMovie();
    const swfwriter::Rgba colours[] = {{200, 40, 40, 255}, {40, 40, 200, 255}};
    for (uint16_t id : {1, 2}) {
        swfwriter::Shape s({swfwriter::FillStyle::solid(colours[id - 1])}, {});
        s.fill1(1).rect(0, 0, kWidth * 20, kHeight * 20);
        m.defineShape(id, s);
    }
    swfwriter::Place p;
    p.depth = 1;
    p.character = 1;
    p.filters = blurList(radius);
    m.placeObject3(p);
    m.showFrame();
    swfwriter::Place swap;
    swap.depth = 1;
    swap.move = true;
    swap.character = 2;
    m.placeObject2(swap);
    m.showFrame();
    return m.finish();
}

// 200 sprites of a gradient-filled, stroked ellipse, each moving one pixel per frame.
std::vector<uint8_t> movingSprites(bool cached) {
    swfwriter::Movie m = screenMovie();
    swfwriter::Gradient g;
    g.stops = {{0, {255, 220, 0, 255}}, {255, {0, 80, 200, 255}}};
    swfwriter::LineStyle line;
    line.width = 60;
    line.color = {0, 0, 0, 255};
    swfwriter::Shape s({swfwriter::FillStyle::gradientFill(swf::kFillRadialGradient,
                                                           swfwriter::Matrix::transform(0.06, 0.06, 0, 1200, 1200), g)},
                       {line});
    s.fill1(1).line(1).ellipse(1200, 1200, 1100, 900);
    m.defineShape(1, s);
    swfwriter::TagStream inner;
    swfwriter::Place shape;
    shape.depth = 1;
    shape.character = 1;
    inner.placeObject2(shape);
    inner.showFrame();
    inner.end();
    m.defineSprite(2, inner);
    const int kSprites = 200, kFrames = 30;
    auto at = [&](int i, int frame) {
        return swfwriter::Matrix::translate((i % 20) * 1900 + frame * 20, (i / 20) * 2100);
    };
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < kSprites; ++i) {
            swfwriter::Place p;
            p.depth = static_cast<uint16_t>(i + 1);
            p.matrix = at(i, frame);
            if (frame == 0) {
                p.character = 2;
                if (cached) p.bitmapCache = 1;
                m.placeObject3(p);
            } else {
                p.move = true;
                m.placeObject2(p);
            }
        }
        m.showFrame();
    }
    return m.finish();
}

}  // namespace

int main(int argc, char** argv) {
    std::string sample = SAMPLE_SWF, samples = SAMPLES_DIR;
    int rounds = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sample")) sample = argv[i + 1];
        if (!std::strcmp(argv[i], "--samples")) samples = argv[i + 1];
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    swfwriter::Movie blank(10, swfwriter::Rect{0, 16000, 0, 12000}, 30);
    blank.setBackgroundColor({16, 32, 64, 255});
    blank.showFrame();

    std::vector<Subject> subjects;
    auto add = [&](const std::string& name, std::shared_ptr<const swf::Movie> movie) {
        if (!movie) {
            std::printf("%-34s cannot be loaded\n", name.c_str());
            return;
        }
        for (swf::Quality q : {swf::Quality::kHigh, swf::Quality::kLow})
            subjects.push_back({name, movie, q, std::make_unique<swf::Player>(movie), 1e300, {}});
    };
    add("blank frame", loadBytes(blank.finish()));
    add("Sample.swf (ours)", loadFile(sample));
    std::vector<uint8_t> glyphs = staticTextMovie();
    add("2,000 static-text glyphs", loadBytes(glyphs));
    add("2,000 glyphs, fonts read each frame", loadBytes(glyphs));
    for (size_t i = subjects.size() - 2; i < subjects.size(); ++i) subjects[i].reloadEachFrame = glyphs;
    add("full-stage text field (device font)", loadBytes(textFieldMovie()));
    auto deviceFonts = swf::FontFolder::liberation(LIBERATION_DIR);
    for (size_t i = subjects.size() - 2; i < subjects.size(); ++i) subjects[i].player->setDeviceFonts(deviceFonts);
    for (const char* heavy : {"shumway.acid.acid-video", "visual.blend_modes.add", "shumway.acid.acid-gradient-0",
                              "visual.simple_shapes.layers", "shumway.acid.acid-bitmap-fill"})
        add(heavy, loadFile(samples + "/" + heavy + "/test.swf"));
    add("blur radius 4, full screen", loadBytes(blurredMovie(4)));
    add("blur radius 64, full screen", loadBytes(blurredMovie(64)));
    add("200 moving sprites, cached", loadBytes(movingSprites(true)));
    add("200 moving sprites, not cached", loadBytes(movingSprites(false)));

    swf::Surface surface(kWidth, kHeight);
    for (int r = 0; r < rounds; ++r)
        for (Subject& s : subjects) s.best = std::min(s.best, round(s, surface));

    double blankHigh = subjects[0].best, blankLow = subjects[1].best;
    std::printf("Rendering at %dx%d, fastest of %d rounds of %d frames\n", kWidth, kHeight, rounds, kFramesPerRound);
    for (const Subject& s : subjects) {
        bool high = s.quality == swf::Quality::kHigh;
        std::printf("%-34s %-4s %8.3f ms/frame  %6.2fx blank\n", s.name.c_str(), high ? "high" : "low", s.best,
                    s.best / (high ? blankHigh : blankLow));
    }
    return 0;
}
