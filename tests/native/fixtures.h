// Helpers for tests: small movies written with the SWF writer and loaded by the player.
#pragma once

#include "swfplayer/player.h"
#include "swfplayer/tracerun.h"
#include "swfwriter/moviewriter.h"
#include "swfwriter/scriptcompiler.h"

#include <gtest/gtest.h>

#include <functional>

namespace fixtures {

using swfwriter::Bytes;

// A 100×100 pixel stage (2000×2000 twips) at 10 fps.
inline swfwriter::Movie newMovie(uint8_t version = 10) {
    return swfwriter::Movie(version, swfwriter::Rect{0, 2000, 0, 2000}, 10.0);
}

inline std::shared_ptr<const swf::Movie> load(const Bytes& file, std::string* error = nullptr) {
    return swf::loadMovie(file.data(), file.size(), error);
}

// A movie written by `build` (which adds tags to a 100×100 stage), loaded.
inline std::shared_ptr<const swf::Movie> movieOf(const std::function<void(swfwriter::Movie&)>& build,
                                                 uint8_t version = 10) {
    swfwriter::Movie m = newMovie(version);
    build(m);
    return load(m.finish());
}

// A rectangle shape in pixels, filled with one solid colour (fill1, clockwise).
inline swfwriter::Shape rectShape(int x0, int y0, int x1, int y1, swfwriter::Rgba color) {
    swfwriter::Shape s({swfwriter::FillStyle::solid(color)}, {});
    s.fill1(1).rect(x0 * 20, y0 * 20, x1 * 20, y1 * 20);
    return s;
}

inline swfwriter::Place placeNew(uint16_t depth, uint16_t character, const swfwriter::Matrix& m = swfwriter::Matrix()) {
    swfwriter::Place p;
    p.depth = depth;
    p.character = character;
    p.matrix = m;
    return p;
}

inline swfwriter::Place moveTo(uint16_t depth, const swfwriter::Matrix& m) {
    swfwriter::Place p;
    p.depth = depth;
    p.move = true;
    p.matrix = m;
    return p;
}

// Frame `frame` of a movie rendered on a w×h surface.
inline swf::Surface render(const std::shared_ptr<const swf::Movie>& m, int w, int h,
                           swf::Quality q = swf::Quality::kHigh, int frame = 1) {
    swf::Player p(m);
    for (int i = 1; i < frame; ++i) p.advance();
    swf::Surface s(w, h);
    p.render(s, q);
    return s;
}

// The lines a script (in the subset swfwriter::compileScript reads) traces when it runs in
// frame 1 of a movie of that version; `frames` frames are played.
inline std::vector<std::string> traceScript(const std::string& source, uint8_t version = 8, swf::StageHost host = {},
                                            uint32_t frames = 1) {
    auto movie = movieOf(
        [&](swfwriter::Movie& w) {
            w.doAction(swfwriter::compileScript(source));
            w.showFrame();
            w.end();
        },
        version);
    EXPECT_TRUE(movie);
    if (!movie) return {};
    return swf::traceMovie(movie, frames, std::move(host)).lines;
}

// One 8-bit channel of a 0xRRGGBB colour.
inline int channel(uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

// Colour of a rendered pixel as 0xRRGGBB (the frame is opaque).
inline uint32_t rgb(const swf::Surface& s, int x, int y) { return s.pixel(x, y) & 0xFFFFFF; }

}  // namespace fixtures
