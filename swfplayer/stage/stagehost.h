// What a stage needs from the program that plays it, beyond the movie: the wall clock of
// its scripts' dates and the store of their shared objects. And what the player tells
// movies about itself.
#pragma once

#include "swfplayer/base/wallclock.h"
#include "swfplayer/stage/sharedobjects.h"

#include <functional>
#include <memory>

namespace swf {

// The player version movies are told ($version, System.capabilities.version): the newest
// version whose rules the player follows.
struct PlayerVersion {
    int major, minor, build, internal;
};
constexpr PlayerVersion kPlayerVersion = {11, 2, 202, 0};

class Stage;
class Timeline;
struct Bitmap;
struct ColorTransform;
struct Matrix;
class FontSource;
class TextField;
struct TextLayout;

struct StageHost {
    std::shared_ptr<const WallClock> clock;            // null: the C library's
    std::shared_ptr<SharedObjectStore> sharedObjects;  // null: in memory for this stage only
    // Where a Player's fields without embedded fonts get their glyphs from frame 1 on, the
    // metrics its scripts read included (Player::setDeviceFonts changes it later).
    std::shared_ptr<FontSource> deviceFonts;
    // False for a host that never mixes the movie's sound (a trace run): its voices move on
    // by the movie's time (see Stage::setSoundHeard).
    bool mixes = true;
    // Drawing a clip into a bitmap (BitmapData.draw) needs the renderer, which lies above
    // the stage: the player gives it here. toPixels maps the clip's twips to the bitmap's
    // pixels. Without it nothing is drawn.
    std::function<void(const Stage& stage, const Timeline& clip, const Matrix& toPixels, const ColorTransform& cx,
                       Bitmap& into)>
        drawClip;
    // A field's layout in the fonts the renderer draws it with (device fonts come from the
    // renderer): scripts read its size and lines (textWidth, maxscroll). Without it they read
    // the layout last drawn.
    std::function<const TextLayout&(const Stage& stage, TextField& field)> layoutText;
};

}  // namespace swf
