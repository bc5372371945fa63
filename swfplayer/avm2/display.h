// The native state of flash.events and flash.display objects: the listeners of every event
// dispatcher, events in flight, and the display tree that scripts and timelines build. The
// tree is the engine's own; the runtime (runtime.h) mirrors it into the stage's timelines
// for the renderer.
#pragma once

#include "swfplayer/avm2/vm.h"
#include "swfplayer/stage/stage.h"

#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

namespace swf::avm2 {

class Runtime;

struct Listener {
    Str* type = nullptr;
    Value fn;
    int32_t priority = 0;
    bool capture = false;
};

enum class DisplayType : uint8_t { kOther, kShape, kSprite, kMovieClip, kStage, kTextField, kStaticText, kMorphShape };

class DispatcherObject;

struct DisplayNode {
    DisplayType type = DisplayType::kOther;
    DispatcherObject* parent = nullptr;
    std::vector<DispatcherObject*> children;  // containers, bottom first
    // Placement in the parent, translation in twips; scale and rotation are also kept as
    // scripts set them, because the matrix alone cannot give them back exactly.
    Matrix matrix;
    double scaleX = 1, scaleY = 1, rotation = 0;
    ColorTransform cxform;
    bool visible = true;
    Str* name = nullptr;
    uint8_t blendMode = 0;
    std::shared_ptr<const FilterList> filters;
    bool cacheAsBitmap = false;
    // What a timeline placed: a shape, morph shape, text or field definition.
    const Character* character = nullptr;
    uint16_t ratio = 0;
    std::shared_ptr<const Shape> morph;
    std::shared_ptr<TextField> textField;
    std::shared_ptr<Drawing> graphics;  // Shape, Sprite: what scripts drew
    Object* graphicsObject = nullptr;   // its flash.display.Graphics, made on first use
    // Timeline of a MovieClip (null for a plain Sprite).
    const TimelineDef* timeline = nullptr;
    uint32_t frame = 0;  // 1-based, 0 before its first frame
    bool playing = true;
    std::map<uint32_t, Value> frameScripts;  // by 0-based frame
    bool scriptPending = false;              // its frame script has yet to run this frame
    bool constructPending = false;           // its frame's placements have yet to run
    // Depth on its parent's timeline; children added by scripts get depths above it.
    int32_t depth = 0;
    bool placedByTimeline = false;
    uint32_t placedFrame = 0;          // the frame of its parent's timeline that placed it
    uint16_t clipDepth = 0;            // a timeline mask layer: it masks the depths up to this one
    bool transformedByScript = false;  // the timeline no longer moves it
    bool onStage = false;
    // Switches scripts set and read back (the player sends no input to act on them).
    enum Flag : uint16_t {
        kMouseEnabled = 1,
        kDoubleClickEnabled = 2,
        kTabEnabled = 4,
        kMouseChildren = 8,
        kTabChildren = 16,
        kButtonMode = 32,
        kUseHandCursor = 64,
        kEnabled = 128,
    };
    uint16_t flags = kMouseEnabled | kMouseChildren | kTabChildren | kUseHandCursor | kEnabled;
    int nesting = 0;  // containers above it on its timeline's tree (the main timeline: 0)
    uint16_t morphRatio = 0;
    // The renderer's mirror: containers and drawn objects are timelines of the stage.
    std::shared_ptr<Timeline> mirror;
    const Timeline* mirrorParent = nullptr;
};

// flash.utils.Timer.
struct TimerState {
    double delay = 0, due = 0;  // ms
    int32_t repeatCount = 0, currentCount = 0;
    bool running = false;
};

class DispatcherObject : public Object {
public:
    using Object::Object;
    void trace(Gc& gc) override;
    std::vector<Listener> listeners;
    Value target;                          // EventDispatcher(target): events name it as their target
    std::unique_ptr<DisplayNode> display;  // display objects only
    std::unique_ptr<TimerState> timer;     // timers only
};

class EventObject : public Object {
public:
    using Object::Object;
    void trace(Gc& gc) override;
    Str* type = nullptr;
    bool bubbles = false, cancelable = false;
    bool stopped = false, stoppedNow = false, prevented = false;
    uint8_t phase = 2;  // EventPhase: 1 capture, 2 at target (also before it is sent), 3 bubble
    Value target, currentTarget;
    bool dispatched = false;  // a listener has had it: sending it again sends a clone
};

// What the display library keeps per engine: its roots for the collector.
struct DisplayWorld {
    std::vector<DispatcherObject*> broadcasters;  // listeners of enterFrame and the like, first first
    std::vector<DispatcherObject*> timers;        // running Timers
    DispatcherObject* stage = nullptr;
    DispatcherObject* root = nullptr;                                 // the main timeline's MovieClip (the document)
    Runtime* runtime = nullptr;                                       // null when the engine runs without a player
    const Movie* movie = nullptr;                                     // the movie played, for its scenes
    std::vector<DispatcherObject*> pendingScripts;                    // clips whose frame script is due
    bool runningScripts = false;                                      // frame scripts are running: gotos queue theirs
    std::unordered_map<const Character*, std::string> linkedClasses;  // SymbolClass
    std::unordered_map<std::string, const Character*> symbolOfClass;  // its inverse
    uint64_t version = 0;                                             // grows with every change of what the tree shows
    size_t liveObjects = 0;
    uint64_t instanceNames = 0;  // unnamed timeline objects are "instanceN"
    // The runtime's: the main timeline reached a frame (its scripts load), set the background.
    std::function<void(uint32_t)> loadFrame = [](uint32_t) {};
    std::function<void(Rgba)> background = [](Rgba) {};
    // flash.display.Stage's properties.
    int32_t stageWidth = 0, stageHeight = 0;
    double frameRate = 24;
    std::string scaleMode = "showAll", align, quality = "HIGH";
    bool invalidated = false;  // stage.invalidate(): a render event before the next picture
    // LoaderInfo: the movie's size in bytes and the frame rate of its header.
    DispatcherObject* loaderInfo = nullptr;
    size_t movieBytes = 0;
    double movieFrameRate = 0;
};
DisplayWorld& world(Vm& vm);

// An instance of a class whose objects keep native state (ObjKind Dispatcher or Event).
Object* newNativeInstance(Vm& vm, ClassObject* cls);

// Events.
EventObject* newEvent(Vm& vm, const char* className, Str* type, bool bubbles, bool cancelable);
// Sends an event through its target's display ancestors (capture, target, bubble); false if
// a listener prevented its default.
bool dispatchEvent(Vm& vm, DispatcherObject* target, EventObject* event);
// An event of a type that goes to every listener of any object (enterFrame, exitFrame,
// frameConstructed, render), in the order those objects first listened.
void broadcast(Vm& vm, const char* type);
bool hasListener(const DispatcherObject* o, Str* type);

DispatcherObject* dispatcherOf(Vm& vm, Value v);
DisplayNode* displayOf(Vm& vm, Value v);  // throws #1009 for null, #1034 for other objects
bool isDisplay(Value v);
// Sets an object's matrix (translation in twips) as scripts do, scale and rotation following.
void setDisplayMatrix(Vm& vm, Value v, const Matrix& m);
// Whether cls is base or derives from it.
bool derives(const ClassObject* cls, const ClassObject* base);

// The running Timers whose time has come by `nowMs`: timer (and timerComplete) events.
void runTimers(Vm& vm, double nowMs);

void installEvents(Vm& vm);
void installDisplay(Vm& vm);
void installGeom(Vm& vm);

}  // namespace swf::avm2
