// The running state of a movie: the display lists of the main timeline and of every placed
// sprite, executed frame by frame, with the timeline-control actions.
#pragma once

#include "swfplayer/format/movie.h"
#include "swfplayer/sound/soundmixer.h"
#include "swfplayer/stage/drawing.h"
#include "swfplayer/stage/stagehost.h"
#include "swfplayer/text/textfield.h"
#include "swfplayer/video/videoplayback.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace swf {

namespace avm1 {
class Object;
class Vm;
}  // namespace avm1

class Timeline;

// Returns a unit of the instance allowance when an instance goes away.
struct ReleaseInstance {
    void operator()(size_t* live) const { --*live; }
};
using InstanceLease = std::unique_ptr<size_t, ReleaseInstance>;

// One object on a display list.
struct Instance {
    const Character* character = nullptr;
    Matrix matrix;  // translation in twips
    ColorTransform cxform;
    uint16_t ratio = 0;
    std::string name;
    uint16_t clipDepth = 0;
    uint8_t blendMode = 0;
    bool visible = true;
    bool scripted = false;                      // created by a script: timeline rebuilds leave it alone
    uint32_t placeFrame = 0;                    // the parent's frame (1-based) it was placed on
    std::shared_ptr<const FilterList> filters;  // null or empty: none
    bool cacheAsBitmap = false;
    std::shared_ptr<Timeline> sprite;  // the own timeline of a sprite instance
    // A morph shape's geometry at `ratio`, rebuilt when the ratio or character changes.
    std::shared_ptr<const Shape> morph;
    const Character* morphSource = nullptr;
    uint16_t morphRatio = 0;
    // A text field's own text and layout; made when a field character is placed.
    std::shared_ptr<TextField> textField;
    // A video's decoder and picture; made when a video character is placed. The frame it
    // shows is `ratio`, which the timeline moves on frame by frame.
    std::shared_ptr<VideoPlayback> video;
    InstanceLease lease;
};

// A timeline being played: the main movie's, or a sprite instance's.
class Timeline {
public:
    Timeline(const TimelineDef& def, std::weak_ptr<Timeline> parent, int nesting)
        : def(def), parent(std::move(parent)), nesting(nesting) {}

    const TimelineDef& def;
    const std::weak_ptr<Timeline> parent;
    const int nesting;   // 0 for the main timeline
    uint64_t born = 0;   // when it was made, counted per stage: the main timeline is 0
    uint32_t frame = 0;  // 1-based current frame, 0 before the first
    bool playing = true;
    std::map<int32_t, Instance> displayList;  // by depth, drawn in ascending order
    std::shared_ptr<Drawing> drawing;         // what scripts drew, below the display list
    // setMask: the clip whose shapes this one shows through, and whether this clip is such a
    // mask (then it is not drawn itself). A text field can be the mask instead: maskField,
    // placed on maskFieldParent's display list.
    std::weak_ptr<Timeline> mask;
    std::weak_ptr<TextField> maskField;
    std::weak_ptr<Timeline> maskFieldParent;
    bool masking = false;
    // Set by scripts: the rectangle of its own coordinates (twips) it shows, at its origin
    // and cut to it (scrollRect), and a colour filled under its content (opaqueBackground):
    // over the scroll rectangle, or over the box of what it draws.
    std::optional<Bounds> scrollRect;
    std::optional<Rgba> opaqueBackground;
    // Named children by folded name, lowest depth first, for scripts' lookups: rebuilt
    // when namesVersion (moved on by each placement, removal and swap here) or the stage's
    // renames() have changed since.
    uint32_t namesVersion = 0;
    uint32_t indexedVersion = UINT32_MAX;
    uint64_t indexedRenames = UINT64_MAX;
    std::unordered_map<std::string, std::vector<int32_t>> nameIndex;

    // Script state.
    avm1::Object* script = nullptr;  // its MovieClip object, owned by the interpreter's heap
    // Its entry in the parent's display list; for the root the stage's placement of it
    // (Stage::rootPlacement), which scripts move, in no list.
    Instance* placed = nullptr;
    int32_t depth = 0;
    std::string name;  // instance name, kept after removal for the paths of its functions
    std::shared_ptr<const ClipActions> clipActions;
    bool button = false;   // a button's up state: scripts see it as a Button
    bool loaded = false;   // its load event ran: enterFrame events run from now on
    bool removed = false;  // off the display list; only its unload handlers still run
    bool gone = false;     // removed and its unload handlers ran: references to it look its path up

    // Its stream sound: the frame the stream voice was last matched to (0: none) and the
    // frame it started on.
    uint32_t streamFrame = 0;
    uint32_t streamStartFrame = 0;
};

// Where the main timeline's stream sound is: its voice started on startFrame and has played
// `played` samples at `rate`.
struct StreamClock {
    uint32_t startFrame = 0;
    double played = 0;
    uint32_t rate = 0;
};

class Stage {
public:
    // Runs frame 1 of the main timeline (and its actions), with these receivers of trace()
    // lines and fscommand() calls in place. An ActionScript 3 movie's root starts empty and
    // is never advanced here: its runtime (avm2/runtime.h) fills it.
    explicit Stage(std::shared_ptr<const Movie> movie, std::function<void(const std::string&)> traceSink = {},
                   std::function<void(const std::string&, const std::string&)> fsCommandSink = {}, StageHost host = {});
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // One frame: every playing timeline advances once (looping at its end), new sprites
    // show their first frame, then the queued actions run.
    void advance();
    // Back to the state after loading.
    void restart();

    const Movie& movie() const { return *movie_; }
    const Timeline& root() const { return *root_; }
    // Where scripts put the main timeline (_root._x, _rotation, its colour): the transform
    // of everything on the stage.
    const Instance& rootPlacement() const { return rootPlacement_; }
    const WallClock& clock() const { return *host_.clock; }
    SharedObjectStore& sharedObjects() { return *host_.sharedObjects; }
    // The pixels of the scripts' BitmapData objects by their ids (premultiplied, as a
    // decoded bitmap's): they stay until disposed or the stage ends.
    std::map<uint64_t, std::shared_ptr<Bitmap>>& scriptBitmaps() { return scriptBitmaps_; }
    // Draws a clip or a bitmap into a bitmap through the host's renderer; false when the
    // host has none.
    bool drawInto(const BitmapDraw& what, Bitmap& into) const {
        if (!host_.drawInto) return false;
        host_.drawInto(*this, what, into);
        return true;
    }
    // Applies filters to a bitmap through the host (see StageHost::filterBitmap): the
    // margin the image grew by, -1 when nothing was done.
    int filterBitmap(const FilterList& filters, Bitmap& image) const {
        return host_.filterBitmap ? host_.filterBitmap(filters, image) : -1;
    }

    // A field's layout as the renderer makes it (see StageHost::layoutText).
    const TextLayout& layoutText(TextField& field) const {
        return host_.layoutText ? host_.layoutText(*this, field) : field.lastLayout();
    }

    // Asks the running script, from any thread, to end at once; scripts stay off from then
    // on. For a host that is ending the movie while a script may be running.
    void requestStop() { stopRequested_->store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stopRequested_->load(std::memory_order_relaxed); }
    // The same request as a flag, for an engine that polls it without knowing the stage.
    const std::atomic<bool>& stopFlag() const { return *stopRequested_; }

    // For scripts: the ActionScript 1/2 engine, null for a movie that has no such scripts.
    avm1::Vm* vm() { return vm_.get(); }
    std::shared_ptr<Timeline> rootTimeline() const { return root_; }
    void forEachClip(const std::function<void(Timeline&)>& f);
    // A goto from a script: immediate; the destination frame's actions are queued.
    void scriptGoto(const std::shared_ptr<Timeline>& t, uint32_t frame, bool play);
    // A clip created by a script (attachMovie, duplicateMovieClip, createEmptyMovieClip);
    // null for a character that is not a sprite. A null character makes an empty clip.
    std::shared_ptr<Timeline> createClip(const std::shared_ptr<Timeline>& parent, const Character* c, int32_t depth,
                                         const std::string& name, const Instance* copyFrom);
    void removeClip(const std::shared_ptr<Timeline>& t);
    // An empty device-font text field made by a script (createTextField), its top left
    // corner at the parent's (x, y) twips; null when the depth or instance budget refuses.
    Instance* createTextField(const std::shared_ptr<Timeline>& parent, int32_t depth, const std::string& name,
                              const TwipRect& box);
    // Moves a clip to another depth of its parent, swapping with what is there.
    void moveClip(const std::shared_ptr<Timeline>& t, int32_t depth);
    void markChanged() { ++changes_; }
    // An instance was renamed by a script: every timeline's name index is stale.
    void markRenamed() { ++renames_; }
    uint64_t renames() const { return renames_; }

    // The sounds playing; the mixer is safe to call from another thread.
    SoundMixer& sounds() { return sounds_; }
    // Whether someone mixes the sounds (StageHost::mixes at first). While nobody does, each
    // frame moves the voices on by its time, so that sounds end (and scripts hear of it)
    // as if they were heard.
    void setSoundHeard(bool heard) { soundHeard_ = heard; }
    std::optional<StreamClock> streamClock() const;

    Rgba background() const { return background_; }
    // For an ActionScript 3 movie, whose runtime plays the timelines (see avm2/runtime.h).
    void setBackground(Rgba c) {
        background_ = c;
        ++changes_;
    }
    // Grows whenever the display may have changed; equal values mean an identical picture.
    uint64_t changes() const { return changes_; }

private:
    struct QueuedActions {
        std::weak_ptr<Timeline> owner;
        std::shared_ptr<const avm1::Program> program;  // null: the clip's event handlers
        uint32_t event = 0;
        std::shared_ptr<Timeline> keep;  // unload: the removed clip lives until it ran
    };

    void runFrame(const std::shared_ptr<Timeline>& t, uint32_t frame, bool queueActions);
    void queueInitActions(const std::shared_ptr<Timeline>& t, uint32_t frame);
    void queueFrameActions(const std::shared_ptr<Timeline>& t, uint32_t frame);
    // live: the frame is played, not passed on the way to a goto's destination (whose
    // sounds do not start).
    void execute(const std::shared_ptr<Timeline>& t, const Command& c, bool live, uint32_t frame);
    void startSound(Timeline& t, const StartSoundCommand& s);
    void syncStream(Timeline& t);
    // frame: the 1-based frame of t that the placement belongs to.
    void place(const std::shared_ptr<Timeline>& t, const PlaceCommand& p, uint32_t frame);
    Instance* create(const std::shared_ptr<Timeline>& t, int32_t depth, const PlaceCommand& p, Instance* inheritFrom,
                     bool byScript, uint32_t frame);
    void erase(const std::shared_ptr<Timeline>& t, std::map<int32_t, Instance>::iterator it);
    // parked: the clip stays in its parent until its unload handlers ran (see erase()).
    void unload(const std::shared_ptr<Timeline>& t, bool parked);
    bool hasUnloadHandler(const Timeline& t);
    // Takes a clip that waited for its unload handlers off its parent's display list.
    void dropParked(const std::shared_ptr<Timeline>& t);
    void runEvent(const std::shared_ptr<Timeline>& t, uint32_t event);
    void runEnterFrames();
    std::vector<std::shared_ptr<Timeline>> clipsNewestFirst() const;
    void advanceTimelines();
    void advanceTimeline(const std::shared_ptr<Timeline>& t);
    void gotoFrame(const std::shared_ptr<Timeline>& t, uint32_t frame);
    void rebuild(const std::shared_ptr<Timeline>& t, uint32_t frame);
    void runActions();
    // While nobody mixes the sounds, moves their voices on by a frame's time.
    void passUnheardSound();
    // Morph shapes that a script's goto moved to another ratio take it (at the frame's end).
    void updateMorphs();

    std::shared_ptr<const Movie> movie_;
    // Declared before the timelines, whose voices it holds, so that it outlives them.
    SoundMixer sounds_;
    size_t liveInstances_ = 0;  // outlives every instance lease below
    std::shared_ptr<Timeline> root_;
    Instance rootPlacement_;  // the main timeline's own transform (its `placed`)
    std::deque<QueuedActions> queue_;
    std::deque<QueuedActions> early_;  // construct events: ahead of frame actions
    std::unique_ptr<avm1::Vm> vm_;
    uint64_t renames_ = 0;
    std::shared_ptr<std::atomic<bool>> stopRequested_;  // the host's (StageHost::stop) or its own
    std::set<const avm1::Program*> initDone_;           // init actions run once
    std::unique_ptr<SpriteCharacter> emptySprite_;      // createEmptyMovieClip
    std::unique_ptr<EditTextCharacter> blankField_;     // createTextField
    uint64_t ticks_ = 0;
    uint64_t instanceNames_ = 0;  // unnamed clips get "instanceN" as in the reference player
    uint64_t births_ = 0;
    std::function<void(const std::string&)> traceSink_;
    std::function<void(const std::string&, const std::string&)> fsCommandSink_;
    StageHost host_;
    std::map<uint64_t, std::shared_ptr<Bitmap>> scriptBitmaps_;
    Rgba background_{255, 255, 255, 255};
    bool backgroundSet_ = false;
    uint64_t changes_ = 1;
    bool soundHeard_;           // someone mixes the sounds (see setSoundHeard)
    bool scriptGoto_ = false;   // a script's goto is being carried out
    bool morphsStale_ = false;  // and it changed a morph's ratio
    double unheardMs_ = 0;      // of the frames' time, what the voices have not moved on by yet
};

}  // namespace swf
