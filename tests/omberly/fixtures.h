// Fixture movies of our SWF writer, and where their shapes land on a window of a given size.
#pragma once

#include "swfplayer/avm1/program.h"
#include "swfplayer/format/videostream.h"
#include "swfwriter/abcwriter.h"
#include "swfwriter/moviewriter.h"
#include "swfwriter/videopackets.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fixtures {

// A 400 × 300 pixel stage on a blue background. A red 100 × 100 square stands at (50, 100)
// in frame 1 and at (250, 100) in frame 2; the movie loops at 4 frames per second.
constexpr uint32_t kBackground = 0x204080;  // 0x00RRGGBB
constexpr uint32_t kSquare = 0xE02020;
constexpr int kStageWidth = 400, kStageHeight = 300;

inline std::vector<uint8_t> twoFrameMovie(swfwriter::Compression compression = swfwriter::Compression::kZlib) {
    using namespace swfwriter;
    Movie movie(8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 4.0);
    movie.setBackgroundColor(Rgba{0x20, 0x40, 0x80, 255});
    Shape square({FillStyle::solid(Rgba{0xE0, 0x20, 0x20, 255})}, {});
    square.fill1(1).rect(50 * 20, 100 * 20, 150 * 20, 200 * 20);
    movie.defineShape(1, square, 1);
    Place first;
    first.depth = 1;
    first.character = 1;
    first.matrix = Matrix::translate(0, 0);
    movie.placeObject2(first);
    movie.showFrame();
    Place moved;
    moved.depth = 1;
    moved.move = true;
    moved.matrix = Matrix::translate(200 * 20, 0);
    movie.placeObject2(moved);
    movie.showFrame();
    movie.end();
    return movie.finish(compression);
}

// A movie whose whole stage is a video of two pictures: the first kVideoFirst, the second
// kVideoSecond (Screen video, one key frame each), at 4 fps.
constexpr uint32_t kVideoFirst = 0xE02020, kVideoSecond = 0x20C040;
inline std::vector<uint8_t> videoMovie() {
    using namespace swfwriter;
    Movie movie(8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 4.0);
    movie.setBackgroundColor(Rgba{0x20, 0x40, 0x80, 255});
    movie.defineVideoStream(1, 2, kStageWidth, kStageHeight, 0, swf::kVideoScreen);
    for (uint16_t i = 0; i < 2; ++i) {
        const uint32_t c = i == 0 ? kVideoFirst : kVideoSecond;
        movie.videoFrame(1, i,
                         screenVideoFrame(kStageWidth, kStageHeight, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
        Place p;
        p.depth = 1;
        p.move = i > 0;
        if (i == 0) p.character = 1;
        p.ratio = i;
        movie.placeObject2(p);
        movie.showFrame();
    }
    movie.end();
    return movie.finish();
}

// A video stream over the stage whose first picture is as large as the player decodes
// (kMaxVideoFramePixels, 4096 × 4096) and whose second is one column larger; then an H.264
// stream, which the player does not decode, placed in front of it.
inline std::vector<uint8_t> videoLimitMovie() {
    using namespace swfwriter;
    Movie movie(8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 4.0);
    movie.setBackgroundColor(Rgba{0x20, 0x40, 0x80, 255});
    movie.defineVideoStream(1, 2, kStageWidth, kStageHeight, 0, swf::kVideoH263);
    movie.defineVideoStream(2, 1, kStageWidth, kStageHeight, 0, swf::kVideoAvc);
    movie.videoFrame(2, 0, {0, 0, 0, 1, 0x67});
    for (uint16_t i = 0; i < 2; ++i) {
        movie.videoFrame(1, i, h263IntraHeader(uint16_t(4096 + i), 4096));
        Place p;
        p.depth = 1;
        p.move = i > 0;
        if (i == 0) p.character = 1;
        p.ratio = i;
        movie.placeObject2(p);
        if (i == 0) {
            Place avc;
            avc.depth = 2;
            avc.character = 2;
            movie.placeObject2(avc);
        }
        movie.showFrame();
    }
    movie.end();
    return movie.finish();
}

// The two-frame movie whose first frame traces kTraceText (UTF-8 in the file) once per loop.
constexpr char kTraceTextUtf8[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e from the movie";
constexpr wchar_t kTraceText[] = L"Gr\u00fc\u00dfe from the movie";

inline std::vector<uint8_t> tracingMovie() {
    using namespace swfwriter;
    Movie movie(8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 4.0);
    const std::string push = std::string(1, '\0') + kTraceTextUtf8 + '\0';                 // Push: one string
    movie.doAction(Actions().record(0x96, Bytes(push.begin(), push.end())).record(0x26));  // Trace
    movie.showFrame();
    movie.showFrame();
    movie.end();
    return movie.finish(Compression::kZlib);
}

// How a script moves the square of scriptedMotionMovie: an ActionScript 1 clip event or
// interval, or an ActionScript 3 document class listening for enterFrame.
enum class Mover { kEnterFrame, kInterval, kAs3EnterFrame };

// The ABC of the ActionScript 3 mover: class Main extends MovieClip, whose constructor adds
// function (e) { var box = e.currentTarget.box; box.x = 200 - box.x; } for enterFrame.
inline std::vector<uint8_t> as3MoverAbc() {
    using swfwriter::AbcWriter;
    AbcWriter abc;
    auto op = [](AbcWriter::Bytes& c, uint8_t code, std::initializer_list<uint32_t> args) {
        c.push_back(code);
        for (uint32_t a : args) AbcWriter::u30(c, a);
    };
    const uint32_t currentTarget = abc.qname("currentTarget"), box = abc.qname("box"), x = abc.qname("x");
    AbcWriter::Bytes swap;
    op(swap, 0xD1, {});               // getlocal1 (the event)
    op(swap, 0x66, {currentTarget});  // getproperty
    op(swap, 0x66, {box});            // getproperty
    op(swap, 0xD6, {});               // setlocal2
    op(swap, 0xD2, {});               // getlocal2
    op(swap, 0x25, {200});            // pushshort 200
    op(swap, 0xD2, {});               // getlocal2
    op(swap, 0x66, {x});              // getproperty x
    op(swap, 0xA1, {});               // subtract
    op(swap, 0x61, {x});              // setproperty x
    op(swap, 0x47, {});               // returnvoid
    const uint32_t listener = abc.method(1, swap);
    const uint32_t addEventListener = abc.qname("addEventListener");
    AbcWriter::Bytes init;
    op(init, 0xD0, {});  // getlocal0
    op(init, 0x30, {});  // pushscope
    op(init, 0xD0, {});
    op(init, 0x49, {0});  // constructsuper 0
    op(init, 0xD0, {});
    op(init, 0x2C, {abc.string("enterFrame")});  // pushstring
    op(init, 0x40, {listener});                  // newfunction
    op(init, 0x4F, {addEventListener, 2});       // callpropvoid
    op(init, 0x47, {});
    const uint32_t ctor = abc.method(0, init), classInit = abc.method(0, {0x47});
    const uint32_t main = abc.qname("Main"), clip = abc.qname("MovieClip", "flash.display");
    const uint32_t cls = abc.defineClass(main, clip, ctor, classInit);
    AbcWriter::Bytes script;
    op(script, 0xD0, {});
    op(script, 0x30, {});
    op(script, 0x65, {0});     // getscopeobject 0
    op(script, 0x60, {clip});  // getlex flash.display::MovieClip
    op(script, 0x58, {cls});   // newclass
    op(script, 0x68, {main});  // initproperty Main
    op(script, 0x47, {});
    abc.script(abc.method(0, script), cls);
    return abc.bytes();
}

// One frame, so that only a script can move anything: the square of twoFrameMovie inside a
// sprite named "box", which a script moves between the left (x 0) and the right (x 200)
// place on every onEnterFrame, or every 250 ms by setInterval.
inline std::vector<uint8_t> scriptedMotionMovie(Mover mover) {
    using namespace swfwriter;
    namespace op = swf::avm1;
    Movie movie(mover == Mover::kAs3EnterFrame ? 10 : 8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 4.0);
    if (mover == Mover::kAs3EnterFrame) movie.fileAttributes(0x08);
    movie.setBackgroundColor(Rgba{0x20, 0x40, 0x80, 255});
    Shape square({FillStyle::solid(Rgba{0xE0, 0x20, 0x20, 255})}, {});
    square.fill1(1).rect(50 * 20, 100 * 20, 150 * 20, 200 * 20);
    movie.defineShape(1, square, 1);
    TagStream sprite;
    sprite.placeObject(1, 1, Matrix::translate(0, 0));
    sprite.showFrame();
    sprite.end();
    movie.defineSprite(2, sprite);
    Place box;
    box.depth = 1;
    box.character = 2;
    box.matrix = Matrix::translate(0, 0);
    box.name = "box";
    if (mover == Mover::kAs3EnterFrame) {
        // An ActionScript 3 movie (made version 10 by its file attributes): its document
        // class, linked to the main timeline, moves the box.
        std::vector<uint8_t> doAbc{0, 0, 0, 0, 0};
        const std::vector<uint8_t> abc = as3MoverAbc();
        doAbc.insert(doAbc.end(), abc.begin(), abc.end());
        movie.tag(82, doAbc);
        movie.tag(76, {1, 0, 0, 0, 'M', 'a', 'i', 'n', 0});
        movie.placeObject2(box);
        movie.showFrame();
        movie.end();
        return movie.finish(Compression::kZlib);
    }
    movie.placeObject2(box);
    // clip._x = 200 - clip._x, the clip being `this` or `box`.
    const char* clip = mover == Mover::kEnterFrame ? "this" : "box";
    Actions swap;
    swap.push({clip}).record(op::kGetVariable).push({"_x", 200, clip}).record(op::kGetVariable);
    swap.push({"_x"}).record(op::kGetMember).record(op::kSubtract).record(op::kSetMember);
    Actions script;
    if (mover == Mover::kEnterFrame) {
        // box.onEnterFrame = function () { ... };
        script.push({"box"}).record(op::kGetVariable).push({"onEnterFrame"});
        script.defineFunction("", {}, swap).record(op::kSetMember);
    } else {
        // setInterval(function () { ... }, 250);
        script.push({250}).defineFunction("", {}, swap).push({2, "setInterval"});
        script.record(op::kCallFunction).record(op::kPop);
    }
    movie.doAction(script);
    movie.showFrame();
    movie.end();
    return movie.finish(Compression::kZlib);
}

// A movie whose every frame fills the stage with a colour of its own, so that a screen that
// changes colour shows a new frame: frame i (from 0) is frameColour(i), 0x00RRGGBB.
inline uint32_t frameColour(int i) { return uint32_t(0x10 + 7 * i) << 16 | uint32_t(0xF0 - 7 * i) << 8 | 0x40; }

inline std::vector<uint8_t> colourFramesMovie(double framesPerSecond, int frames) {
    using namespace swfwriter;
    Movie movie(8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, framesPerSecond);
    for (int i = 0; i < frames; ++i) {
        const uint32_t c = frameColour(i);
        Shape fill({FillStyle::solid(Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255})}, {});
        fill.fill1(1).rect(0, 0, kStageWidth * 20, kStageHeight * 20);
        movie.defineShape(uint16_t(i + 1), fill, 1);
        Place place;
        place.depth = 1;
        place.move = i > 0;
        place.character = uint16_t(i + 1);
        movie.placeObject2(place);
        movie.showFrame();
    }
    movie.end();
    return movie.finish(Compression::kZlib);
}

// A square stage of 256 × 256 pixels in the background colour, the square in its top-left
// quarter (0 to 128) and a green strip beyond its left edge (-40 to 0), all of its height:
// on a screen of another shape each scale mode places it in its own way.
constexpr int kSquareStageSide = 256;
constexpr uint32_t kStrip = 0x20E020;
inline std::vector<uint8_t> squareStageMovie() {
    using namespace swfwriter;
    Movie movie(8, Rect{0, kSquareStageSide * 20, 0, kSquareStageSide * 20}, 4.0);
    movie.setBackgroundColor(Rgba{0x20, 0x40, 0x80, 255});
    Shape square({FillStyle::solid(Rgba{0xE0, 0x20, 0x20, 255})}, {});
    square.fill1(1).rect(0, 0, 128 * 20, 128 * 20);
    movie.defineShape(1, square, 1);
    Shape strip({FillStyle::solid(Rgba{0x20, 0xE0, 0x20, 255})}, {});
    strip.fill1(1).rect(-40 * 20, 0, 0, kSquareStageSide * 20);
    movie.defineShape(2, strip, 1);
    movie.placeObject(1, 1, Matrix::translate(0, 0));
    movie.placeObject(2, 2, Matrix::translate(0, 0));
    movie.showFrame();
    movie.end();
    return movie.finish(Compression::kZlib);
}

// Where a stage point lands in a window of that size under "show all".
inline POINT onWindow(int width, int height, double stageX, double stageY) {
    const double scale = std::min(double(width) / kStageWidth, double(height) / kStageHeight);
    const double left = (width - kStageWidth * scale) / 2, top = (height - kStageHeight * scale) / 2;
    return POINT{LONG(left + stageX * scale), LONG(top + stageY * scale)};
}

// The centres of the square in frames 1 and 2, and a point of plain background.
inline POINT leftSquare(int w, int h) { return onWindow(w, h, 100, 150); }
inline POINT rightSquare(int w, int h) { return onWindow(w, h, 300, 150); }
inline POINT background(int w, int h) { return onWindow(w, h, 200, 40); }

// ---- movies that keep their scripts busy -------------------------------------------------

// A script that runs for ms milliseconds of the movie's clock: t = getTimer(); while
// (getTimer() - t < ms) {}.
inline swfwriter::Actions busyLoop(int ms) {
    using namespace swfwriter;
    namespace op = swf::avm1;
    Actions a;
    a.push({"t"}).record(op::kGetTime).record(op::kSetVariable);
    a.label("again");
    a.record(op::kGetTime).push({"t"}).record(op::kGetVariable).record(op::kSubtract);
    a.push({ms}).record(op::kLess2).ifTrue("again");
    return a;
}

// The two-frame movie's stage and square, with scripts: build adds them to the movie after
// its ScriptLimits (a time limit per script of timeoutSeconds, or the default for 0).
template <class Build>
std::vector<uint8_t> busyMovie(int timeoutSeconds, Build build) {
    using namespace swfwriter;
    Movie movie(8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 4.0);
    if (timeoutSeconds) movie.tag(65, {0, 1, uint8_t(timeoutSeconds), 0});  // ScriptLimits: depth 256
    movie.setBackgroundColor(Rgba{0x20, 0x40, 0x80, 255});
    Shape square({FillStyle::solid(Rgba{0xE0, 0x20, 0x20, 255})}, {});
    square.fill1(1).rect(50 * 20, 100 * 20, 150 * 20, 200 * 20);
    movie.defineShape(1, square, 1);
    movie.placeObject(1, 1, Matrix::translate(0, 0));
    build(movie);
    movie.end();
    return movie.finish(Compression::kZlib);
}

// Every frame's script runs for ms (below the default time limit of 2 s), frame after frame.
inline std::vector<uint8_t> busyFramesMovie(int ms) {
    return busyMovie(0, [ms](swfwriter::Movie& movie) {
        for (int frame = 0; frame < 2; ++frame) {
            movie.doAction(busyLoop(ms));
            movie.showFrame();
        }
    });
}

// Frame 1 starts count intervals of 100 ms, each of which runs for ms whenever it is called.
inline std::vector<uint8_t> busyIntervalsMovie(int count, int ms) {
    return busyMovie(0, [count, ms](swfwriter::Movie& movie) {
        namespace op = swf::avm1;
        swfwriter::Actions script;
        for (int i = 0; i < count; ++i) {
            script.push({100}).defineFunction("", {}, busyLoop(ms)).push({2, "setInterval"});
            script.record(op::kCallFunction).record(op::kPop);
        }
        movie.doAction(script);
        movie.showFrame();
    });
}

// Frame 1, which the player runs as it starts the movie, holds blocks scripts of ms each: the
// movie takes blocks × ms to load.
inline std::vector<uint8_t> slowLoadingMovie(int blocks, int ms) {
    return busyMovie(0, [blocks, ms](swfwriter::Movie& movie) {
        for (int i = 0; i < blocks; ++i) movie.doAction(busyLoop(ms));
        movie.showFrame();
        movie.showFrame();
    });
}

// A script that loops with no end, allowed the longest time limit a movie may ask for.
inline std::vector<uint8_t> endlessScriptMovie() {
    return busyMovie(60, [](swfwriter::Movie& movie) {
        swfwriter::Actions forever;
        forever.label("again").jump("again");
        movie.showFrame();
        movie.doAction(forever);
        movie.showFrame();
    });
}

// Frame 1 traces f(depth) for function f(n) { return n > 0 ? f(n - 1) + 1 : 0; }, with the
// deepest recursion a movie may ask for (ScriptLimits: 1024 calls).
inline std::vector<uint8_t> deepRecursionMovie(int depth) {
    using namespace swfwriter;
    namespace op = swf::avm1;
    Movie movie(8, Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 4.0);
    movie.tag(65, {0x00, 0x04, 5, 0});  // ScriptLimits: 1024 calls deep, 5 s
    Actions f;
    f.push({"n"}).record(op::kGetVariable).push({0}).record(op::kGreater).ifTrue("deeper");
    f.push({0}).record(op::kReturn);
    f.label("deeper").push({"n"}).record(op::kGetVariable).push({1}).record(op::kSubtract);
    f.push({1, "f"}).record(op::kCallFunction).push({1}).record(op::kAdd2).record(op::kReturn);
    Actions script;
    script.defineFunction("f", {"n"}, f);
    script.push({depth, 1, "f"}).record(op::kCallFunction).record(op::kTrace);
    movie.doAction(script);
    movie.showFrame();
    movie.showFrame();
    movie.end();
    return movie.finish(Compression::kZlib);
}

}  // namespace fixtures
