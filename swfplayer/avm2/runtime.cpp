/*
 * Runs the script side of a movie and copies its display tree into the timelines that the stage
 * holds. The constructor connects a display world to the VM, loads the blocks of frame 1, builds
 * the stage and root objects and sends a first round of events; advance then runs a longer round
 * per tick. Both end in mirror, which compares the world's version with the last one copied and
 * hands a changed tree to syncTimeline. loadFrame is also installed as a callback in the world, so
 * code outside this class can ask for further blocks.
 */
#include "swfplayer/avm2/runtime.h"

#include "swfplayer/avm2/displaytree.h"
#include "swfplayer/base/limits.h"

#include <cmath>

namespace swf::avm2 {

namespace {

// Updates t in place to match the children of n, then recurses into containers. Entries whose key
// is still in use are overwritten rather than recreated, and the rest are erased on the way.
void syncTimeline(DisplayNode& n, const std::shared_ptr<Timeline>& t, const SpriteCharacter& sprite, int level) {
    t->drawing = n.graphics && !n.graphics->empty() ? n.graphics : nullptr;
    // Keys follow the children's depths where they rise (the mask layers of a timeline
    // name depths), else one above the previous child.
    int32_t key = INT32_MIN;
    for (DispatcherObject* child : n.children) {
        DisplayNode& c = *child->display;
        const int32_t previous = key;
        // Keys must strictly rise, or two children would share an entry: depths 5, 2, 9 give keys
        // 5, 6, 9.
        key = c.depth > key ? c.depth : key + 1;
        // Entries between the previous child and this one are stale.
        auto stale = previous == INT32_MIN ? t->displayList.begin() : t->displayList.upper_bound(previous);
        while (stale != t->displayList.end() && stale->first < key) stale = t->displayList.erase(stale);
        Instance& inst = t->displayList[key];
        inst.clipDepth = c.clipDepth;
        inst.matrix = c.matrix;
        inst.cxform = c.cxform;
        inst.visible = c.visible;
        inst.blendMode = c.blendMode;
        inst.filters = c.filters;
        inst.cacheAsBitmap = c.cacheAsBitmap;
        inst.ratio = c.ratio;
        inst.morph = c.morph;
        inst.morphSource = c.character;
        inst.morphRatio = c.ratio;
        inst.textField = c.textField;
        // A node with a character of its own is a leaf here: the entry drops any sprite left by an
        // earlier occupant of the key, and the node's children are not visited.
        if (c.character) {
            inst.character = c.character;
            inst.sprite.reset();
            continue;
        }
        // Containers and drawn shapes are sprites of the mirror.
        if (!c.mirror || c.mirrorParent != t.get()) {
            // A mirror is built with its parent timeline, so a container that moved under another
            // parent needs a new one; otherwise the same mirror is reused from pass to pass.
            c.mirror = std::make_shared<Timeline>(sprite.timeline, t, level + 1);
            c.mirrorParent = t.get();
        }
        inst.character = &sprite;
        inst.sprite = c.mirror;
        // Set again on each pass, because the child may now sit under another key and so in
        // another entry.
        c.mirror->placed = &inst;
        c.mirror->frame = 1;
        // Stops the recursion at kMaxNesting. A container at the limit keeps its entry but is
        // emptied, so children from an earlier pass do not linger.
        if (level + 1 < kMaxNesting) syncTimeline(c, c.mirror, sprite, level + 1);
        else c.mirror->displayList.clear();
    }
    // Drops what lies beyond the last child. With no children key is still INT32_MIN, and the
    // whole list goes.
    t->displayList.erase(key == INT32_MIN ? t->displayList.begin() : t->displayList.upper_bound(key),
                         t->displayList.end());
}

}  // namespace

Runtime::Runtime(std::shared_ptr<const Movie> movie, Stage& stage, std::function<void(const std::string&)> trace)
    : movie_(std::move(movie)), stage_(stage) {
    mirrorSprite_.timeline.frameStarts.push_back(0);
    vm_ = std::make_unique<Vm>(std::move(trace), &stage.stopFlag(), movie_->version(), movie_->maxRecursion(),
                               movie_->scriptTimeout());
    Vm& vm = *vm_;
    DisplayWorld& w = world(vm);
    // The world and its callbacks hold this object's address, so it has to stay where it was built
    // while the VM is in use.
    w.runtime = this;
    w.movie = movie_.get();
    w.loadFrame = [this](uint32_t f) { loadFrame(f); };
    w.background = [this](Rgba c) { stage_.setBackground(c); };
    w.stageWidth = static_cast<int32_t>(std::lround(movie_->width()));
    w.stageHeight = static_cast<int32_t>(std::lround(movie_->height()));
    w.frameRate = w.movieFrameRate = movie_->frameRate();
    w.movieBytes = movie_->fileLength();
    std::string document;
    for (const Movie::SymbolClass& link : movie_->symbolClasses()) {
        // Id 0 names the document class; other ids are linked in both directions, and those
        // without a character in the movie are skipped.
        if (link.id == 0) document = link.className;
        else if (const Character* c = movie_->character(link.id)) {
            w.linkedClasses[c] = link.className;
            w.symbolOfClass[link.className] = c;
        }
    }
    // Has to come before the lookup of the document class below, which may be defined in a block
    // of the first frame.
    loadFrame(1);
    vm.runTopLevel([&] {
        auto* stageObj = static_cast<DispatcherObject*>(vm.newInstance(vm.builtin("flash.display.Stage")));
        w.stage = stageObj;
        stageObj->display->onStage = true;
        stageObj->display->mirror = stage_.rootTimeline();
        ClassObject* cls = vm.builtin("flash.display.MovieClip");
        ClassObject* other = nullptr;  // a document class that is no display object
        if (!document.empty()) {
            Value c = vm.findDefinition(document);
            if (c.isObject() && c.o->kind == ObjKind::Class) {
                auto* found = static_cast<ClassObject*>(c.o);
                if (derives(found, vm.builtin("flash.display.Sprite"))) cls = found;
                else other = found;
            }
        }
        auto* root = static_cast<DispatcherObject*>(vm.newInstance(cls));
        w.root = root;
        DisplayNode& r = *root->display;
        r.timeline = &movie_->timeline();
        r.name = vm.intern("root1");
        w.instanceNames = 0;  // the root takes no instanceN name
        r.parent = stageObj;
        r.onStage = true;
        stageObj->display->children.push_back(root);
        // The class's init runs only after the root has its timeline, name, parent and place among
        // the stage's children, so script in it already finds them.
        if (cls->init) vm.invoke(cls->init, cls->init->scope, Value::object(root), nullptr, 0);
        // Frame 0 means the playhead has not entered the timeline yet; if init already moved it,
        // entering frame 1 again is skipped.
        if (r.frame == 0) enterTimelineFrame(vm, root, 1);
        // The root is a display object: a document class of any other kind cannot be linked.
        if (other) vm.throwError("TypeError", 2023, {other->qualifiedName + "$"});
    });
    // The constructed root joins the stage.
    if (w.root)
        vm.runTopLevel([&] {
            Str* added = vm.intern("added");
            dispatchEvent(vm, w.root, newEvent(vm, "flash.events.Event", added, true, false));
            dispatchEvent(vm, w.root, newEvent(vm, "flash.events.Event", vm.intern("addedToStage"), false, false));
        });
    broadcast(vm, "frameConstructed");
    runPendingScripts(vm);
    broadcast(vm, "exitFrame");
    mirror();
}

Runtime::~Runtime() = default;

// Reports 1 while there is no root or its playhead is still at 0.
uint32_t Runtime::frame() const {
    DisplayWorld& w = world(*vm_);
    return w.root ? std::max(w.root->display->frame, 1u) : 1;
}

void Runtime::loadFrame(uint32_t frame) {
    // Frames load once, in order, as the playhead first reaches them.
    while (loadedFrames_ < frame && loadedFrames_ < movie_->frameCount()) {
        // Block frames count from 0 and the argument from 1: with one frame loaded, loadFrame(3)
        // takes the blocks marked 1 and then 2. A refused block does not hold up the others.
        for (const Movie::AbcBlock& block : movie_->abcBlocks()) {
            if (block.frame != loadedFrames_) continue;
            std::string why;
            if (!vm_->loadAbc(block.bytes.data(), block.bytes.size(), block.lazy, &why) && refused_.empty())
                refused_ = "an ActionScript 3 block was refused: " + why;
        }
        ++loadedFrames_;
    }
}

void Runtime::advance() {
    Vm& vm = *vm_;
    DisplayWorld& w = world(vm);
    // Counted even when the VM has stopped; in that case only the mirroring below still happens.
    ++ticks_;
    if (!vm.stopped() && w.stage) {
        vm.runTopLevel([&] { forEachClip(vm, w.stage, [&](DispatcherObject* clip) { advanceTimeline(vm, clip); }); });
        broadcast(vm, "enterFrame");
        vm.runTopLevel(
            [&] { forEachClip(vm, w.stage, [&](DispatcherObject* clip) { constructTimelineFrame(vm, clip); }); });
        broadcast(vm, "frameConstructed");
        runPendingScripts(vm);
        broadcast(vm, "exitFrame");
        // Script time follows the tick count, not a wall clock: at 24 frames per second, tick 30
        // is 1250 ms.
        const double now =
            ticks_ * 1000.0 / (movie_->frameRate() > 0 ? movie_->frameRate() : Movie::kFallbackFrameRate);
        vm.advanceClock(now);
        runTimers(vm, now);
        if (w.invalidated) {
            // Cleared before the broadcast, so that an invalidation made by a render handler
            // counts for the next tick.
            w.invalidated = false;
            broadcast(vm, "render");
        }
        vm.collectIfNeeded();
    }
    mirror();
}

void Runtime::mirror() {
    DisplayWorld& w = world(*vm_);
    // An unchanged version skips both the copy and the change mark on the stage.
    if (!w.stage || w.version == mirrored_) return;
    mirrored_ = w.version;
    syncTimeline(*w.stage->display, stage_.rootTimeline(), mirrorSprite_, 0);
    stage_.markChanged();
}

}  // namespace swf::avm2
