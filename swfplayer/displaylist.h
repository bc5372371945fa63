// The running state of a movie: the display lists of the main timeline and of every placed
// sprite, executed frame by frame, with the timeline-control actions.
#pragma once

#include "swfplayer/movie.h"

#include <deque>
#include <map>
#include <memory>

namespace swf {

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
    std::shared_ptr<const FilterList> filters;  // null or empty: none
    bool cacheAsBitmap = false;
    std::shared_ptr<Timeline> sprite;  // the own timeline of a sprite instance
    // A morph shape's geometry at `ratio`, rebuilt when the ratio or character changes.
    std::shared_ptr<const Shape> morph;
    const Character* morphSource = nullptr;
    uint16_t morphRatio = 0;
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
    uint32_t frame = 0;  // 1-based current frame, 0 before the first
    bool playing = true;
    std::map<uint16_t, Instance> displayList;  // by depth, drawn in ascending order
};

class Stage {
public:
    // Runs frame 1 of the main timeline (and its actions).
    explicit Stage(std::shared_ptr<const Movie> movie);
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
    Rgba background() const { return background_; }
    // Grows whenever the display may have changed; equal values mean an identical picture.
    uint64_t changes() const { return changes_; }

private:
    struct QueuedActions {
        std::weak_ptr<Timeline> owner;
        const ActionList* actions;
    };

    void runFrame(const std::shared_ptr<Timeline>& t, uint32_t frame, bool queueActions);
    void execute(const std::shared_ptr<Timeline>& t, const Command& c);
    void place(const std::shared_ptr<Timeline>& t, const PlaceCommand& p);
    bool create(const std::shared_ptr<Timeline>& t, uint16_t depth, const PlaceCommand& p,
                Instance* inheritFrom);
    void advanceTimeline(const std::shared_ptr<Timeline>& t);
    void gotoFrame(const std::shared_ptr<Timeline>& t, uint32_t frame);
    void rebuild(const std::shared_ptr<Timeline>& t, uint32_t frame);
    void runActions();
    std::shared_ptr<Timeline> resolveTarget(const std::shared_ptr<Timeline>& owner,
                                            const std::string& path);

    std::shared_ptr<const Movie> movie_;
    size_t liveInstances_ = 0;  // outlives every instance lease below
    std::shared_ptr<Timeline> root_;
    std::deque<QueuedActions> queue_;
    Rgba background_{255, 255, 255, 255};
    bool backgroundSet_ = false;
    uint64_t changes_ = 1;
};

}  // namespace swf
