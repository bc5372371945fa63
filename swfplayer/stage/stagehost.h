// What a stage needs from the program that plays it, beyond the movie: the wall clock of
// its scripts' dates and the store of their shared objects. And what the player tells
// movies about itself.
#pragma once

#include "swfplayer/base/geometry.h"
#include "swfplayer/base/wallclock.h"
#include "swfplayer/stage/sharedobjects.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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
struct Filter;
using FilterList = std::vector<Filter>;
class FontSource;
class TextField;
struct TextLayout;

// What BitmapData.draw draws into a bitmap: a clip's content (not its own transform) or
// another bitmap, mapped by toPixels (a clip's twips, or the source's pixels, to the
// bitmap's pixels), coloured by cx and blended by blendMode (the file's numbers), inside
// `area` of the bitmap's pixels alone.
struct BitmapDraw {
    const Timeline* clip = nullptr;
    std::shared_ptr<const Bitmap> source;  // when there is no clip
    Matrix toPixels;
    ColorTransform cx;
    uint8_t blendMode = 0;
    IntRect area;
    bool smooth = false;  // a bitmap source is sampled between its pixels
};

struct StageHost {
    std::shared_ptr<const WallClock> clock;            // null: the C library's
    std::shared_ptr<SharedObjectStore> sharedObjects;  // null: in memory for this stage only
    // Where a Player's fields without embedded fonts get their glyphs from frame 1 on, the
    // metrics its scripts read included (Player::setDeviceFonts changes it later).
    std::shared_ptr<FontSource> deviceFonts;
    // False for a host that never mixes the movie's sound (a trace run): its voices move on
    // by the movie's time (see Stage::setSoundHeard).
    bool mixes = true;
    // Drawing into a bitmap (BitmapData.draw) needs the renderer, which lies above the
    // stage: the player gives it here. Without it nothing is drawn.
    std::function<void(const Stage& stage, const BitmapDraw& what, Bitmap& into)> drawInto;
    // BitmapData.applyFilter: the filters lie in the renderer too. `image` grows on each side
    // by the margin the filters spread, which is returned, and gets them applied; -1 (the
    // image as it was) past the filter work a frame allows. Without it nothing is filtered.
    std::function<int(const FilterList& filters, Bitmap& image)> filterBitmap;
    // A field's layout in the fonts the renderer draws it with (device fonts come from the
    // renderer): scripts read its size and lines (textWidth, maxscroll). Without it they read
    // the layout last drawn.
    std::function<const TextLayout&(const Stage& stage, TextField& field)> layoutText;
    // The stop request of the stage (Stage::requestStop) made beforehand, so that a host can
    // end scripts while frame 1 runs, inside the making of the stage; null: a flag of its own.
    std::shared_ptr<std::atomic<bool>> stop;
};

}  // namespace swf
