#include "swfplayer/stage/stage.h"

#include "swfplayer/avm1/sharedobject.h"

#include "swfplayer/avm1/textfieldclass.h"
#include "swfplayer/avm1/vm.h"
#include "swfplayer/base/limits.h"

#include <cmath>
#include <vector>

namespace swf {

namespace {

// Fields a placement sets when present; new instances start from identity values.
void applyFields(Instance& inst, const PlaceCommand& p) {
    if (p.matrix) inst.matrix = *p.matrix;
    if (p.cxform) inst.cxform = *p.cxform;
    if (p.ratio) inst.ratio = *p.ratio;
    if (p.blendMode) inst.blendMode = *p.blendMode;
    if (p.visible) inst.visible = *p.visible;
    if (p.filters) inst.filters = *p.filters;
    if (p.cacheAsBitmap) inst.cacheAsBitmap = *p.cacheAsBitmap;
}

// The accumulated placement at one depth while a frame is rebuilt from frame 1.
struct Placement {
    const Character* character = nullptr;
    PlaceCommand fields;  // the latest value of every field that was ever given
    uint32_t frame = 0;   // 1-based frame of the placement
};

// Depths from here on (script depth 0 and up) are the scripts': going back in a timeline
// leaves them alone.
constexpr int32_t kFirstScriptDepth = 16384;

void merge(PlaceCommand& into, const PlaceCommand& p) {
    if (p.matrix) into.matrix = p.matrix;
    if (p.cxform) into.cxform = p.cxform;
    if (p.ratio) into.ratio = p.ratio;
    if (p.blendMode) into.blendMode = p.blendMode;
    if (p.visible) into.visible = p.visible;
    if (p.filters) into.filters = p.filters;
    if (p.cacheAsBitmap) into.cacheAsBitmap = p.cacheAsBitmap;
}

bool isSprite(const Character* c) { return c && c->kind == CharacterKind::kSprite; }

void updateMorph(Instance& inst) {
    if (!inst.character || inst.character->kind != CharacterKind::kMorphShape) {
        inst.morph.reset();
        return;
    }
    if (inst.morph && inst.morphSource == inst.character && inst.morphRatio == inst.ratio) return;
    const MorphShape& m = static_cast<const MorphShapeCharacter*>(inst.character)->morph;
    inst.morph = std::make_shared<const Shape>(m.at(inst.ratio));
    inst.morphSource = inst.character;
    inst.morphRatio = inst.ratio;
}

void updateTextField(Instance& inst) {
    if (!inst.character || inst.character->kind != CharacterKind::kEditText) {
        inst.textField.reset();
        return;
    }
    const EditTextDef& def = static_cast<const EditTextCharacter*>(inst.character)->def;
    if (!inst.textField || inst.textField->source() != &def) inst.textField = std::make_shared<TextField>(def);
}

void updateVideo(Instance& inst) {
    if (!inst.character || inst.character->kind != CharacterKind::kVideo) {
        inst.video.reset();
        return;
    }
    const VideoStreamDef& stream = static_cast<const VideoCharacter*>(inst.character)->stream;
    if (!inst.video || &inst.video->stream() != &stream) inst.video = std::make_shared<VideoPlayback>(stream);
    inst.video->setFrame(inst.ratio);
}

}  // namespace

Stage::Stage(std::shared_ptr<const Movie> movie, std::function<void(const std::string&)> traceSink,
             std::function<void(const std::string&, const std::string&)> fsCommandSink, StageHost host)
    : movie_(std::move(movie)),
      emptySprite_(std::make_unique<SpriteCharacter>()),
      blankField_(std::make_unique<EditTextCharacter>()),
      traceSink_(std::move(traceSink)),
      fsCommandSink_(std::move(fsCommandSink)),
      host_(std::move(host)),
      soundHeard_(host_.mixes) {
    stopRequested_ = host_.stop ? host_.stop : std::make_shared<std::atomic<bool>>(false);
    if (!host_.clock) host_.clock = systemWallClock();
    if (!host_.sharedObjects) host_.sharedObjects = std::make_shared<MemorySharedObjects>();
    emptySprite_->timeline.frameStarts.push_back(0);
    blankField_->def.format.face = "Times New Roman";
    restart();
}

Stage::~Stage() {
    if (vm_) avm1::flushSharedObjects(*vm_);
    // Instances hold leases on liveInstances_: drop them while it still exists.
    early_.clear();
    queue_.clear();
    rootPlacement_ = Instance();
    root_.reset();
}

void Stage::restart() {
    sounds_.stopAll();
    sounds_.takeEnded();
    unheardMs_ = 0;
    early_.clear();
    queue_.clear();
    rootPlacement_ = Instance();
    root_.reset();
    initDone_.clear();
    ticks_ = 0;
    if (vm_) avm1::flushSharedObjects(*vm_);
    scriptBitmaps_.clear();
    // A movie without ActionScript 1/2 (no scripts at all, or ActionScript 3) has nothing that
    // could ever run in the engine: it gets none, and its clips no script objects.
    vm_.reset();
    if (movie_->hasAvm1Scripts()) {
        vm_ = std::make_unique<avm1::Vm>(*this, movie_->version());
        vm_->setLimits(movie_->maxRecursion(), movie_->scriptTimeout());
        if (traceSink_) vm_->setTraceSink(traceSink_);
        if (fsCommandSink_) vm_->setFsCommandSink(fsCommandSink_);
    }
    root_ = std::make_shared<Timeline>(movie_->actionScript3() ? emptySprite_->timeline : movie_->timeline(),
                                       std::weak_ptr<Timeline>(), 0);
    // _level0 has a placement of its own (identity at first) that scripts can move.
    rootPlacement_.sprite = root_;
    root_->placed = &rootPlacement_;
    if (vm_) vm_->bindClip(root_, "");
    root_->loaded = true;
    background_ = Rgba{255, 255, 255, 255};
    backgroundSet_ = false;
    if (vm_) vm_->beginFrame();
    runFrame(root_, 0, true);
    runActions();
    if (vm_) {
        vm_->endFrame();
        avm1::syncTextVariables(*vm_);
    }
    updateMorphs();
    forEachClip([this](Timeline& t) { syncStream(t); });
    ++changes_;
}

Instance* Stage::create(const std::shared_ptr<Timeline>& t, int32_t depth, const PlaceCommand& p, Instance* inheritFrom,
                        bool byScript, uint32_t frame) {
    if (!p.character || liveInstances_ >= kMaxInstances) return nullptr;
    if (isSprite(p.character) && t->nesting + 1 >= kMaxNesting) return nullptr;
    Instance inst;
    if (inheritFrom) {
        inst.matrix = inheritFrom->matrix;
        inst.cxform = inheritFrom->cxform;
    }
    inst.character = p.character;
    applyFields(inst, p);
    if (p.name) inst.name = *p.name;
    if (p.clipDepth) inst.clipDepth = *p.clipDepth;
    inst.scripted = byScript;
    inst.placeFrame = frame;
    updateMorph(inst);
    updateTextField(inst);
    updateVideo(inst);
    ++liveInstances_;
    inst.lease = InstanceLease(&liveInstances_);
    std::shared_ptr<Timeline> sprite;
    if (isSprite(p.character)) {
        const auto* def = static_cast<const SpriteCharacter*>(p.character);
        sprite = std::make_shared<Timeline>(def->timeline, t, t->nesting + 1);
        sprite->born = ++births_;
        sprite->depth = depth;
        sprite->button = def->button;
        sprite->clipActions = p.clipActions;
        inst.sprite = sprite;
    }
    auto old = t->displayList.find(depth);
    if (old != t->displayList.end()) erase(t, old);
    Instance& placed = t->displayList.emplace(depth, std::move(inst)).first->second;
    ++changes_;
    ++t->namesVersion;
    if (placed.textField && vm_) avm1::bindTextVariable(*vm_, t, *placed.textField);
    if (!sprite) return &placed;
    sprite->placed = &placed;
    if (placed.name.empty() && movie_->version() >= 5) placed.name = "instance" + std::to_string(++instanceNames_);
    sprite->name = placed.name;
    ++t->namesVersion;  // the generated name
    std::string linkage = movie_->exportName(p.character);
    if (vm_) vm_->bindClip(sprite, linkage);
    if (byScript) {
        // attachMovie and friends return a constructed clip.
        runEvent(sprite, kEventInitialize);
        vm_->constructClip(sprite, linkage);
        runEvent(sprite, kEventConstruct);
        queue_.push_back({sprite, nullptr, kEventLoad, nullptr});
    } else {
        // Initialize handlers run as the clip is placed, constructors before the frame's
        // actions, load handlers after them.
        runEvent(sprite, kEventInitialize);
        early_.push_back({sprite, nullptr, kEventConstruct, nullptr});
        queue_.push_back({sprite, nullptr, kEventLoad, nullptr});
    }
    // A new sprite shows its first frame at once.
    runFrame(sprite, 0, true);
    return &placed;
}

bool Stage::hasUnloadHandler(const Timeline& t) {
    if (t.clipActions)
        for (const ClipAction& a : *t.clipActions)
            if (a.events & kEventUnload) return true;
    return t.script && vm_->hasProperty(t.script, "onUnload");
}

void Stage::erase(const std::shared_ptr<Timeline>& t, std::map<int32_t, Instance>::iterator it) {
    std::shared_ptr<Timeline> sprite = it->second.sprite;
    // A clip with an unload handler stays in its parent, at script depth -16385 - depth,
    // until its handlers have run (queued in the order of the frame's tags): until then
    // scripts still find it.
    const int64_t parked = -1 - int64_t(it->first);
    if (sprite && it->first >= 0 && !t->displayList.count(int32_t(parked)) && hasUnloadHandler(*sprite)) {
        Instance inst = std::move(it->second);
        t->displayList.erase(it);
        Instance& kept = t->displayList.emplace(int32_t(parked), std::move(inst)).first->second;
        sprite->depth = int32_t(parked);
        sprite->placed = &kept;
        unload(sprite, true);
    } else {
        if (sprite) unload(sprite, false);
        t->displayList.erase(it);
    }
    ++t->namesVersion;
    ++changes_;
}

void Stage::unload(const std::shared_ptr<Timeline>& t, bool parked) {
    for (auto& [depth, inst] : t->displayList)
        if (inst.sprite) unload(inst.sprite, false);
    t->removed = true;
    if (!parked) t->placed = nullptr;
    sounds_.forget(t.get());
    t->streamFrame = 0;
    // Queued as the clip goes: between the actions of the frame that removes it, or after
    // the actions queued so far when a script removes it.
    if (t->clipActions || t->script) queue_.push_back({t, nullptr, kEventUnload, t});
    t->gone = !hasUnloadHandler(*t);  // else once the handlers ran
}

void Stage::dropParked(const std::shared_ptr<Timeline>& t) {
    if (!t->removed || !t->placed) return;
    t->placed = nullptr;
    auto parent = t->parent.lock();
    if (!parent) return;
    auto it = parent->displayList.find(t->depth);
    if (it == parent->displayList.end() || it->second.sprite != t) return;
    parent->displayList.erase(it);
    ++parent->namesVersion;
    ++changes_;
}

void Stage::place(const std::shared_ptr<Timeline>& t, const PlaceCommand& p, uint32_t frame) {
    auto it = t->displayList.find(p.depth);
    if (!p.move) {
        if (it == t->displayList.end()) create(t, p.depth, p, nullptr, false, frame);
        // Placing over an occupied depth is ignored, with the debug player's warning.
        else if (traceSink_) traceSink_("Warning: Failed to place object at depth " + std::to_string(p.depth) + ".");
        return;
    }
    if (it == t->displayList.end()) {
        if (p.hasCharacter) create(t, p.depth, p, nullptr, false, frame);
        return;  // modifying an empty depth is ignored
    }
    Instance& inst = it->second;
    if (p.hasCharacter && p.character && p.character != inst.character && !inst.sprite) {
        if (isSprite(p.character)) {
            create(t, p.depth, p, &inst, false, frame);  // a fresh sprite that takes over the placement
            return;
        }
        inst.character = p.character;  // shapes swap their character in place
    }
    if (inst.scripted) {
        // A script took over its transform (a property, a Color): the timeline's moves no
        // longer change where it stands or its colour.
        PlaceCommand rest = p;
        rest.matrix.reset();
        rest.cxform.reset();
        applyFields(inst, rest);
    } else {
        applyFields(inst, p);
    }
    // A script's goto moves a morph on to its ratio as the frame is drawn: what the script
    // measures meanwhile (getBounds, hitTest) is the shape as it was.
    if (scriptGoto_) morphsStale_ = true;
    else updateMorph(inst);
    updateTextField(inst);
    updateVideo(inst);
    ++changes_;
}

void Stage::execute(const std::shared_ptr<Timeline>& t, const Command& c, bool live, uint32_t frame) {
    if (const auto* s = std::get_if<StartSoundCommand>(&c)) {
        if (live) startSound(*t, *s);
    } else if (const auto* p = std::get_if<PlaceCommand>(&c)) {
        place(t, *p, frame);
    } else if (const auto* r = std::get_if<RemoveCommand>(&c)) {
        auto it = t->displayList.find(r->depth);
        if (it != t->displayList.end()) erase(t, it);
    } else if (const auto* b = std::get_if<BackgroundCommand>(&c)) {
        if (!backgroundSet_) {
            background_ = b->color;
            backgroundSet_ = true;
            ++changes_;
        }
    }
}

void Stage::queueInitActions(const std::shared_ptr<Timeline>& t, uint32_t frame) {
    if (const ActionList* init = t->def.initActionsOf(frame))
        for (const auto& program : *init)
            if (initDone_.insert(program.get()).second) queue_.push_back({t, program, 0, nullptr});
}

void Stage::queueFrameActions(const std::shared_ptr<Timeline>& t, uint32_t frame) {
    queueInitActions(t, frame);
    if (const ActionList* a = t->def.actionsOf(frame))
        for (const auto& program : *a) queue_.push_back({t, program, 0, nullptr});
}

void Stage::runFrame(const std::shared_ptr<Timeline>& t, uint32_t frame, bool queueActions) {
    // The frame's tags in their order: its actions join the queue among the unload events of
    // the clips it removes and the first frames of the sprites it places.
    const ActionList* actions = queueActions ? t->def.actionsOf(frame) : nullptr;
    const std::vector<size_t>* positions = actions ? t->def.actionPositionsOf(frame) : nullptr;
    size_t next = 0;
    auto queueUpTo = [&](size_t command) {
        for (; actions && next < actions->size() && (*positions)[next] <= command; ++next)
            queue_.push_back({t, (*actions)[next], 0, nullptr});
    };
    if (queueActions) queueInitActions(t, frame);
    auto [begin, end] = t->def.frameCommands(frame);
    for (size_t i = begin; i < end; ++i) {
        queueUpTo(i);
        execute(t, t->def.commands[i], queueActions, frame + 1);
    }
    queueUpTo(SIZE_MAX);
    t->frame = frame + 1;
}

void Stage::startSound(Timeline& t, const StartSoundCommand& s) { sounds_.startEvent(s.sound, s.info, &t); }

void Stage::syncStream(Timeline& t) {
    const SoundStream* s = t.def.stream.get();
    if (!s) return;
    if (!t.playing || t.removed || t.frame == 0 || t.frame > s->hasBlock.size()) {
        // A stopped timeline silences its stream; playing again restarts it there.
        if (t.streamFrame) sounds_.stopStream(&t);
        t.streamFrame = 0;
        return;
    }
    const uint32_t last = t.streamFrame;
    t.streamFrame = t.frame;
    if (last == t.frame) return;
    if (last && t.frame == last + 1) {
        // Plays on, unless nobody has been mixing it and the timeline ran ahead of it.
        std::optional<double> played = sounds_.streamPlayed(&t);
        double behind = played ? s->frameStart[t.frame - 1] - (s->frameStart[t.streamStartFrame - 1] + *played) : 0;
        if (played && behind <= 2 * s->samples.rate / movie_->frameRate()) return;
    }
    // Started, jumped or looped: the stream follows from this frame's block.
    if (s->hasBlock[t.frame - 1]) {
        sounds_.startStream(s, s->frameStart[t.frame - 1], &t);
        t.streamStartFrame = t.frame;
    } else {
        sounds_.stopStream(&t);
    }
}

std::optional<StreamClock> Stage::streamClock() const {
    if (!root_ || !root_->def.stream || !root_->streamFrame) return std::nullopt;
    std::optional<double> played = sounds_.streamPlayed(root_.get());
    if (!played) return std::nullopt;
    return StreamClock{root_->streamStartFrame, *played, root_->def.stream->samples.rate};
}

std::vector<std::shared_ptr<Timeline>> Stage::clipsNewestFirst() const {
    // The reference player keeps its clips in one list that new clips join at the head, and
    // walks it from there: the main timeline comes last.
    std::vector<std::shared_ptr<Timeline>> order;
    std::function<void(const std::shared_ptr<Timeline>&)> walk = [&](const std::shared_ptr<Timeline>& t) {
        order.push_back(t);
        for (auto& [depth, inst] : t->displayList)
            if (inst.sprite) walk(inst.sprite);
    };
    walk(root_);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a->born > b->born; });
    return order;
}

void Stage::advanceTimelines() {
    // Sprites that these frames create have just shown their first frame and start advancing
    // on the next tick.
    for (const auto& t : clipsNewestFirst()) advanceTimeline(t);
}

void Stage::advanceTimeline(const std::shared_ptr<Timeline>& t) {
    if (!t->playing || t->removed) return;
    uint32_t count = t->def.frameCount();
    if (t->frame < count) runFrame(t, t->frame, true);
    else if (count > 1 && t->def.hasEnd) gotoFrame(t, 1);
}

void Stage::gotoFrame(const std::shared_ptr<Timeline>& t, uint32_t frame) {
    // A frame the timeline does not have (0, or past its end) leaves the playhead where it is.
    if (frame < 1 || frame > t->def.frameCount() || frame == t->frame) return;
    if (frame > t->frame) {
        // Forward: the frames in between change the display list, their actions do not run.
        while (t->frame < frame) runFrame(t, t->frame, t->frame + 1 == frame);
        return;
    }
    rebuild(t, frame);
}

void Stage::scriptGoto(const std::shared_ptr<Timeline>& t, uint32_t frame, bool play) {
    if (t->removed) return;
    // A goto replays display-list commands (all of them up to the frame when it goes back):
    // that work counts against the scripts' time budget, before anything changes.
    uint32_t count = t->def.frameCount();
    uint32_t to = std::max<uint32_t>(1, std::min(frame, count));
    size_t last = t->def.frameCommands(to - 1).second;
    if (to < t->frame) vm_->charge(last + to);
    else if (to > t->frame) vm_->charge(last - t->def.frameCommands(t->frame - 1).second + (to - t->frame));
    scriptGoto_ = true;
    gotoFrame(t, frame);
    scriptGoto_ = false;
    t->playing = play;
}

void Stage::updateMorphs() {
    if (!morphsStale_) return;
    morphsStale_ = false;
    forEachClip([](Timeline& t) {
        for (auto& [depth, inst] : t.displayList) updateMorph(inst);
    });
}

void Stage::rebuild(const std::shared_ptr<Timeline>& t, uint32_t frame) {
    // Timelines store changes only: replay frames 1..frame into placements per depth.
    std::map<int32_t, Placement> target;
    for (uint32_t f = 0; f < frame; ++f) {
        auto [begin, end] = t->def.frameCommands(f);
        for (size_t i = begin; i < end; ++i) {
            const Command& c = t->def.commands[i];
            if (const auto* p = std::get_if<PlaceCommand>(&c)) {
                auto it = target.find(p->depth);
                if (it == target.end()) {
                    if (p->character && (!p->move || p->hasCharacter))
                        target[p->depth] = Placement{p->character, *p, f + 1};
                    continue;
                }
                if (!p->move) continue;
                if (p->hasCharacter && p->character && !isSprite(it->second.character))
                    it->second.character = p->character;
                merge(it->second.fields, *p);
            } else if (const auto* r = std::get_if<RemoveCommand>(&c)) {
                target.erase(r->depth);
            }
        }
    }
    // The timeline's depths (below 16384) become what the frame has. An instance the frame
    // places at its depth with the same ratio (the authoring tool's instance id) is kept, and
    // sprites keep playing; the rest go, clips that scripts made there later too, and the
    // frame's placements that are missing are made as new instances. Clips that scripts made
    // earlier or moved by swapDepths stay, and so does everything at the scripts' depths.
    for (auto it = t->displayList.begin(); it != t->displayList.end();) {
        Instance& inst = it->second;
        if (it->first >= kFirstScriptDepth || (inst.scripted && inst.placeFrame <= frame)) {
            ++it;
            continue;
        }
        auto found = target.find(it->first);
        // (A shape, text or video keeps its place only with the same character.)
        if (inst.scripted || found == target.end() || found->second.fields.ratio.value_or(0) != inst.ratio ||
            isSprite(found->second.character) != isSprite(inst.character) ||
            (!inst.sprite && found->second.character != inst.character)) {
            auto next = std::next(it);
            erase(t, it);
            it = next;
            continue;
        }
        const PlaceCommand& f = found->second.fields;
        inst.matrix = f.matrix.value_or(Matrix());
        inst.cxform = f.cxform.value_or(ColorTransform());
        inst.ratio = f.ratio.value_or(0);
        inst.blendMode = f.blendMode.value_or(0);
        inst.visible = f.visible.value_or(true);
        inst.filters = f.filters.value_or(nullptr);
        inst.cacheAsBitmap = f.cacheAsBitmap.value_or(false);
        updateMorph(inst);
        updateTextField(inst);
        updateVideo(inst);
        target.erase(found);
        ++it;
    }
    for (auto& [depth, placement] : target) {
        if (t->displayList.count(depth)) continue;
        PlaceCommand p = placement.fields;
        p.character = placement.character;
        create(t, depth, p, nullptr, false, placement.frame);
    }
    t->frame = frame;
    queueFrameActions(t, frame - 1);
    ++changes_;
}

std::shared_ptr<Timeline> Stage::createClip(const std::shared_ptr<Timeline>& parent, const Character* c, int32_t depth,
                                            const std::string& name, const Instance* copyFrom) {
    if (!c) c = emptySprite_.get();
    if (!isSprite(c) || parent->removed) return nullptr;
    PlaceCommand p;
    p.character = c;
    p.name = name;
    if (copyFrom) {
        p.matrix = copyFrom->matrix;
        p.cxform = copyFrom->cxform;
        if (copyFrom->sprite) p.clipActions = copyFrom->sprite->clipActions;
    }
    Instance* inst = create(parent, depth, p, nullptr, true, parent->frame);
    return inst ? inst->sprite : nullptr;
}

Instance* Stage::createTextField(const std::shared_ptr<Timeline>& parent, int32_t depth, const std::string& name,
                                 const TwipRect& box) {
    if (parent->removed) return nullptr;
    PlaceCommand p;
    p.character = blankField_.get();
    p.name = name;
    p.matrix = Matrix{1, 0, 0, 1, double(box.xmin), double(box.ymin)};
    Instance* inst = create(parent, depth, p, nullptr, true, parent->frame);
    if (inst) inst->textField->edit().bounds = TwipRect{0, box.xmax - box.xmin, 0, box.ymax - box.ymin};
    return inst;
}

void Stage::removeClip(const std::shared_ptr<Timeline>& t) {
    auto parent = t->parent.lock();
    if (!parent || t->removed) return;
    auto it = parent->displayList.find(t->depth);
    if (it != parent->displayList.end() && it->second.sprite == t) erase(parent, it);
}

void Stage::moveClip(const std::shared_ptr<Timeline>& t, int32_t depth) {
    auto parent = t->parent.lock();
    if (!parent || t->removed || depth == t->depth) return;
    auto from = parent->displayList.find(t->depth);
    if (from == parent->displayList.end() || from->second.sprite != t) return;
    Instance moving = std::move(from->second);
    parent->displayList.erase(from);
    ++parent->namesVersion;
    auto to = parent->displayList.find(depth);
    if (to != parent->displayList.end()) {
        Instance other = std::move(to->second);
        parent->displayList.erase(to);
        Instance& placed = parent->displayList.emplace(t->depth, std::move(other)).first->second;
        if (placed.sprite) {
            placed.sprite->depth = t->depth;
            placed.sprite->placed = &placed;
        }
    }
    moving.scripted = true;  // swapped clips leave timeline control
    moving.placeFrame = 0;   // and stay when the timeline goes back
    Instance& placed = parent->displayList.emplace(depth, std::move(moving)).first->second;
    t->depth = depth;
    t->placed = &placed;
    ++changes_;
}

void Stage::forEachClip(const std::function<void(Timeline&)>& f) {
    std::function<void(Timeline&)> walk = [&](Timeline& t) {
        f(t);
        for (auto& [depth, inst] : t.displayList)
            if (inst.sprite) walk(*inst.sprite);
    };
    if (root_) walk(*root_);
    // Removed clips whose unload handlers are still to run (the collector may run inside a
    // frame, before they do).
    for (const auto* queue : {&early_, &queue_})
        for (const QueuedActions& q : *queue)
            if (q.keep) f(*q.keep);
}

void Stage::runEvent(const std::shared_ptr<Timeline>& t, uint32_t event) {
    if (!vm_) return;
    if (t->clipActions)
        for (const ClipAction& a : *t->clipActions)
            if (a.events & event) vm_->runTimelineScript(a.program, t);
    const char* method = event == kEventLoad         ? "onLoad"
                         : event == kEventEnterFrame ? "onEnterFrame"
                         : event == kEventUnload     ? "onUnload"
                                                     : nullptr;
    if (method) vm_->callClipMethod(t, method);
}

void Stage::runEnterFrames() {
    for (const auto& t : clipsNewestFirst())
        if (t->loaded && !t->removed) runEvent(t, kEventEnterFrame);
}

void Stage::runActions() {
    size_t budget = kMaxActionsPerFrame;
    while ((!early_.empty() || !queue_.empty()) && budget > 0) {
        --budget;
        std::deque<QueuedActions>& from = early_.empty() ? queue_ : early_;
        QueuedActions q = std::move(from.front());
        from.pop_front();
        std::shared_ptr<Timeline> owner = q.owner.lock();
        if (!owner) continue;
        if (q.program) {
            if (!owner->removed && vm_) vm_->runTimelineScript(q.program, owner);
            continue;
        }
        if (owner->removed && q.event != kEventUnload) continue;
        if (q.event == kEventLoad) owner->loaded = true;
        if (q.event == kEventConstruct && vm_)
            vm_->constructClip(owner, movie_->exportName(owner->placed ? owner->placed->character : nullptr));
        runEvent(owner, q.event);
        if (q.event == kEventUnload) {
            dropParked(owner);
            owner->gone = true;
        }
    }
    for (const auto* queue : {&early_, &queue_})
        for (const QueuedActions& q : *queue)
            if (q.keep) {
                dropParked(q.keep);
                q.keep->gone = true;
            }
    early_.clear();
    queue_.clear();
}

void Stage::passUnheardSound() {
    if (soundHeard_) return;
    unheardMs_ += 1000.0 / movie_->frameRate();
    const double frames = std::floor(unheardMs_ * kAudioRate / 1000);
    sounds_.skip(static_cast<size_t>(frames));
    unheardMs_ -= frames * 1000 / kAudioRate;
}

void Stage::advance() {
    ++ticks_;
    passUnheardSound();
    if (vm_) {
        vm_->setClock(ticks_ * 1000.0 / movie_->frameRate());
        avm1::deliverSoundCompletions(*vm_);  // with this frame's timers
        vm_->beginFrame();                    // all the scripts of this frame share one time budget
    }
    // The timelines move first, so that a clip removed by this frame gets no enterFrame; the
    // enterFrame handlers of the clips still there run before the frame scripts this queued.
    advanceTimelines();
    runEnterFrames();
    runActions();
    if (vm_) {
        vm_->runIntervals();
        runActions();
        vm_->endFrame();
        avm1::syncTextVariables(*vm_);
    }
    updateMorphs();
    forEachClip([this](Timeline& t) {
        syncStream(t);
        // A video still decoding its way to its frame needs more draws, though nothing moved.
        for (auto& [depth, inst] : t.displayList)
            if (inst.video && inst.video->catchingUp()) ++changes_;
    });
    if (vm_ && vm_->wantsCollect()) vm_->collect();
}

}  // namespace swf
