// The movies that show what drawing only the changes costs, for the player's own figures
// (native) and the saver's (under Wine).
//   - a movie that is still after its first frame (a full-screen gradient and a shape);
//   - one 100×100 pixel object moving over a still full-screen gradient, and the same
//     object moving on a blank stage;
//   - a full-screen gradient that moves every frame;
//   - a blank stage.
#pragma once

#include "swfwriter/moviewriter.h"

#include <cstdint>
#include <vector>

namespace benchmovies {

// Movies on a 1920×1080 stage (twips), at 30 fps unless told.
inline swfwriter::Movie stageMovie(double framesPerSecond = 30) {
    return swfwriter::Movie(10, swfwriter::Rect{0, 1920 * 20, 0, 1080 * 20}, framesPerSecond);
}

inline swfwriter::Shape gradientScreen() {
    swfwriter::Gradient g;
    g.stops = {{0, {255, 220, 0, 255}}, {128, {200, 40, 90, 255}}, {255, {0, 80, 200, 255}}};
    swfwriter::Shape s({swfwriter::FillStyle::gradientFill(
                           swf::kFillRadialGradient, swfwriter::Matrix::transform(1.4, 1.4, 0, 960 * 20, 540 * 20), g)},
                       {});
    s.fill1(1).rect(0, 0, 1920 * 20, 1080 * 20);
    return s;
}

inline swfwriter::Shape square() {
    swfwriter::Shape s({swfwriter::FillStyle::solid({250, 250, 250, 255})}, {});
    s.fill1(1).rect(0, 0, 100 * 20, 100 * 20);
    return s;
}

// One frame that the timeline loops onto: nothing changes after the first render.
inline std::vector<uint8_t> stillMovie() {
    swfwriter::Movie m = stageMovie();
    m.defineShape(1, gradientScreen());
    m.defineShape(2, square());
    swfwriter::Place bg;
    bg.depth = 1;
    bg.character = 1;
    m.placeObject2(bg);
    swfwriter::Place sq;
    sq.depth = 2;
    sq.character = 2;
    sq.matrix = swfwriter::Matrix::translate(400 * 20, 300 * 20);
    m.placeObject2(sq);
    m.showFrame();
    m.end();  // and loops
    return m.finish();
}

// The square moving 7 pixels a frame across the stage, over the gradient or over nothing.
inline std::vector<uint8_t> movingSquare(bool background) {
    swfwriter::Movie m = stageMovie();
    m.setBackgroundColor({16, 32, 64, 255});
    m.defineShape(1, gradientScreen());
    m.defineShape(2, square());
    if (background) {
        swfwriter::Place bg;
        bg.depth = 1;
        bg.character = 1;
        m.placeObject2(bg);
    }
    for (int f = 0; f < 120; ++f) {
        swfwriter::Place sq;
        sq.depth = 2;
        sq.matrix = swfwriter::Matrix::translate((100 + 7 * f) * 20, (200 + 3 * f) * 20);
        if (f == 0) sq.character = 2;
        else sq.move = true;
        m.placeObject2(sq);
        m.showFrame();
    }
    m.end();  // and loops
    return m.finish();
}

// The full-screen gradient scaled to cover more than the stage, moving 8 pixels a frame
// and always over all of it.
inline std::vector<uint8_t> movingGradient(double framesPerSecond = 30) {
    swfwriter::Movie m = stageMovie(framesPerSecond);
    m.defineShape(1, gradientScreen());
    for (int f = 0; f < 60; ++f) {
        swfwriter::Place bg;
        bg.depth = 1;
        bg.matrix = swfwriter::Matrix::transform(1.3, 1.3, 0, (-490 + f * 8) * 20, (-250 + f * 4) * 20);
        if (f == 0) bg.character = 1;
        else bg.move = true;
        m.placeObject2(bg);
        m.showFrame();
    }
    m.end();  // and loops
    return m.finish();
}

inline std::vector<uint8_t> blankMovie() {
    swfwriter::Movie m = stageMovie();
    m.setBackgroundColor({16, 32, 64, 255});
    m.showFrame();
    m.end();  // and loops
    return m.finish();
}

}  // namespace benchmovies
