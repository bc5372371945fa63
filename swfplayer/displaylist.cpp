/*
 * Plays a movie's timelines by applying each frame's place, remove and background commands to
 * display lists keyed by depth. On a tick, advanceTimeline steps child sprites before their
 * parent, runFrame executes commands and queues the frame's actions, and runActions drains that
 * queue once the timelines have moved. Going forward runs the frames in between; going backward
 * needs rebuild, because commands record only changes. One instance count shared by all timelines
 * limits how many objects can exist.
 */
#include "swfplayer/displaylist.h"

#include "swfplayer/limits.h"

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
    // A filter list that is present but null clears the filters; an absent one leaves them alone.
    if (p.filters) inst.filters = *p.filters;
    if (p.cacheAsBitmap) inst.cacheAsBitmap = *p.cacheAsBitmap;
}

// The accumulated placement at one depth while a frame is rebuilt from frame 1.
struct Placement {
    const Character* character = nullptr;
    PlaceCommand fields;  // the latest value of every field that was ever given
};

// Later values win and absent ones keep the earlier value, so replayed moves add up as on a live
// instance. Name and clip depth are left out because a live instance, too, takes them only in
// create.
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

// Call this after character and ratio are set, since both choose the geometry.
void updateMorph(Instance& inst) {
    if (!inst.character || inst.character->kind != CharacterKind::kMorphShape) {
        inst.morph.reset();
        return;
    }
    // The test for a shape comes first because morphSource and morphRatio keep their old values
    // after a reset.
    if (inst.morph && inst.morphSource == inst.character && inst.morphRatio == inst.ratio) return;
    const MorphShape& m = static_cast<const MorphShapeCharacter*>(inst.character)->morph;
    inst.morph = std::make_shared<const Shape>(m.at(inst.ratio));
    inst.morphSource = inst.character;
    inst.morphRatio = inst.ratio;
}

}  // namespace

Stage::Stage(std::shared_ptr<const Movie> movie) : movie_(std::move(movie)) { restart(); }

Stage::~Stage() {
    // Instances hold leases on liveInstances_: drop them while it still exists.
    queue_.clear();
    root_.reset();
}

void Stage::restart() {
    queue_.clear();
    root_.reset();
    root_ = std::make_shared<Timeline>(movie_->timeline(), std::weak_ptr<Timeline>(), 0);
    background_ = Rgba{255, 255, 255, 255};
    backgroundSet_ = false;
    runFrame(root_, 0, true);
    runActions();
    // The counter goes on instead of starting over, so a caller holding an earlier value sees a
    // change.
    ++changes_;
}

// Whatever can refuse the placement is checked before the list is touched, so on false the depth
// keeps its old occupant.
bool Stage::create(const std::shared_ptr<Timeline>& t, uint16_t depth, const PlaceCommand& p,
                   Instance* inheritFrom) {
    if (!p.character || liveInstances_ >= kMaxInstances) return false;
    // The main timeline has nesting 0, so the deepest sprite gets kMaxNesting - 1.
    if (isSprite(p.character) && t->nesting + 1 >= kMaxNesting) return false;
    Instance inst;
    // Copied now, because inheritFrom points at the occupant that the erase below destroys. Fields
    // given in p still override these.
    if (inheritFrom) {
        inst.matrix = inheritFrom->matrix;
        inst.cxform = inheritFrom->cxform;
    }
    inst.character = p.character;
    applyFields(inst, p);
    if (p.name) inst.name = *p.name;
    if (p.clipDepth) inst.clipDepth = *p.clipDepth;
    updateMorph(inst);
    // The lease lowers the count again when the instance is destroyed, so the two lines belong
    // together.
    ++liveInstances_;
    inst.lease = InstanceLease(&liveInstances_);
    std::shared_ptr<Timeline> sprite;
    if (isSprite(p.character)) {
        const auto* def = static_cast<const SpriteCharacter*>(p.character);
        sprite = std::make_shared<Timeline>(def->timeline, t, t->nesting + 1);
        inst.sprite = sprite;
    }
    // emplace does not overwrite an existing key, so the old occupant has to go first.
    t->displayList.erase(depth);
    t->displayList.emplace(depth, std::move(inst));
    // A new sprite shows its first frame at once.
    if (sprite) runFrame(sprite, 0, true);
    ++changes_;
    return true;
}

void Stage::place(const std::shared_ptr<Timeline>& t, const PlaceCommand& p) {
    auto it = t->displayList.find(p.depth);
    if (!p.move) {
        if (it == t->displayList.end()) create(t, p.depth, p, nullptr);
        return;  // placing over an occupied depth is ignored
    }
    if (it == t->displayList.end()) {
        if (p.hasCharacter) create(t, p.depth, p, nullptr);
        return;  // modifying an empty depth is ignored
    }
    Instance& inst = it->second;
    // A sprite keeps its character while it holds the depth: a move naming another one changes
    // only the remaining fields.
    if (p.hasCharacter && p.character && p.character != inst.character && !inst.sprite) {
        if (isSprite(p.character)) {
            create(t, p.depth, p, &inst);  // a fresh sprite that takes over the placement
            // After a successful create, inst refers to an erased entry and must not be used.
            return;
        }
        inst.character = p.character;  // shapes swap their character in place
    }
    applyFields(inst, p);
    updateMorph(inst);
    ++changes_;
}

void Stage::execute(const std::shared_ptr<Timeline>& t, const Command& c) {
    if (const auto* p = std::get_if<PlaceCommand>(&c)) {
        place(t, *p);
    } else if (const auto* r = std::get_if<RemoveCommand>(&c)) {
        if (t->displayList.erase(r->depth)) ++changes_;
    } else if (const auto* b = std::get_if<BackgroundCommand>(&c)) {
        // The first background command wins until restart; later ones are ignored.
        if (!backgroundSet_) {
            background_ = b->color;
            backgroundSet_ = true;
            ++changes_;
        }
    }
}

// frame is 0-based while t->frame is 1-based: running frame 4 leaves t->frame at 5. Sprites
// created here queue their first-frame actions before this timeline queues its own.
void Stage::runFrame(const std::shared_ptr<Timeline>& t, uint32_t frame, bool queueActions) {
    auto [begin, end] = t->def.frameCommands(frame);
    for (size_t i = begin; i < end; ++i) execute(t, t->def.commands[i]);
    t->frame = frame + 1;
    if (queueActions)
        if (const ActionList* a = t->def.actionsOf(frame)) queue_.push_back({t, a});
}

void Stage::advanceTimeline(const std::shared_ptr<Timeline>& t) {
    // Children that exist now advance first; sprites the parent's frame creates below have
    // just shown their first frame and start advancing on the next tick.
    std::vector<std::shared_ptr<Timeline>> children;
    for (auto& [depth, inst] : t->displayList)
        if (inst.sprite) children.push_back(inst.sprite);
    for (const auto& child : children) advanceTimeline(child);

    // Tested after the children, so a stopped timeline does not hold up the sprites inside it.
    if (!t->playing) return;
    uint32_t count = t->def.frameCount();
    // The 1-based current frame is also the 0-based index of the next one.
    if (t->frame < count)
        runFrame(t, t->frame, true);
    else if (count > 1 && t->def.hasEnd)
        gotoFrame(t, 1);
}

// Out-of-range requests are clamped: with 10 frames, 0 becomes 1 and 12 becomes 10. Going to the
// current frame does nothing and does not queue its actions again.
void Stage::gotoFrame(const std::shared_ptr<Timeline>& t, uint32_t frame) {
    uint32_t count = t->def.frameCount();
    frame = std::max<uint32_t>(1, std::min(frame, count));
    if (frame == t->frame) return;
    if (frame > t->frame) {
        // Forward: the frames in between change the display list, their actions do not run.
        while (t->frame < frame) runFrame(t, t->frame, t->frame + 1 == frame);
        return;
    }
    rebuild(t, frame);
}

void Stage::rebuild(const std::shared_ptr<Timeline>& t, uint32_t frame) {
    // Timelines store changes only: replay frames 1..frame into placements per depth.
    std::map<uint16_t, Placement> target;
    size_t end = t->def.frameCommands(frame - 1).second;
    for (size_t i = 0; i < end; ++i) {
        const Command& c = t->def.commands[i];
        if (const auto* p = std::get_if<PlaceCommand>(&c)) {
            auto it = target.find(p->depth);
            if (it == target.end()) {
                // Same rule as place: an empty depth accepts a new placement, or a move that
                // brings a character.
                if (p->character && (!p->move || p->hasCharacter))
                    target[p->depth] = Placement{p->character, *p};
                continue;
            }
            if (!p->move) continue;
            // As in place, a sprite cannot be swapped for another character by a move.
            if (p->hasCharacter && p->character && !isSprite(it->second.character))
                it->second.character = p->character;
            merge(it->second.fields, *p);
        } else if (const auto* r = std::get_if<RemoveCommand>(&c)) {
            target.erase(r->depth);
        }
    }
    // Objects that are still there (same depth, same character) are kept, sprites keep
    // playing; the rest go, and missing ones are created.
    for (auto it = t->displayList.begin(); it != t->displayList.end();) {
        auto found = target.find(it->first);
        if (found == target.end() || found->second.character != it->second.character) {
            it = t->displayList.erase(it);
            continue;
        }
        Instance& inst = it->second;
        const PlaceCommand& f = found->second.fields;
        // Fields never given by frame 1..frame must fall back to their defaults, or values set by
        // later frames would stay behind.
        inst.matrix = f.matrix.value_or(Matrix());
        inst.cxform = f.cxform.value_or(ColorTransform());
        inst.ratio = f.ratio.value_or(0);
        inst.blendMode = f.blendMode.value_or(0);
        inst.visible = f.visible.value_or(true);
        inst.filters = f.filters.value_or(nullptr);
        inst.cacheAsBitmap = f.cacheAsBitmap.value_or(false);
        updateMorph(inst);
        // What is left in target afterwards is exactly what has to be created.
        target.erase(found);
        ++it;
    }
    for (auto& [depth, placement] : target) {
        PlaceCommand p = placement.fields;
        p.character = placement.character;
        create(t, depth, p, nullptr);
    }
    t->frame = frame;
    // Queued after the creations above, so new sprites' first-frame actions run before these.
    if (const ActionList* a = t->def.actionsOf(frame - 1)) queue_.push_back({t, a});
    ++changes_;
}

// Walks a slash-separated path, from the root if it starts with a slash, otherwise from owner.
// Names match without regard to ASCII case, and the lowest depth wins among equals. Returns null
// when a name is not found or ".." leaves the main timeline.
std::shared_ptr<Timeline> Stage::resolveTarget(const std::shared_ptr<Timeline>& owner,
                                               const std::string& path) {
    std::shared_ptr<Timeline> at = owner;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        at = root_;
        pos = 1;
    }
    while (at && pos < path.size()) {
        size_t slash = path.find('/', pos);
        std::string part =
            path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() : slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->parent.lock();
            continue;
        }
        std::shared_ptr<Timeline> next;
        std::string key = lowerAscii(part);
        for (auto& [depth, inst] : at->displayList)
            if (inst.sprite && lowerAscii(inst.name) == key) {
                next = inst.sprite;
                break;
            }
        at = next;
    }
    return at;
}

void Stage::runActions() {
    // Actions can queue more actions by changing frames, so two frames jumping to each other would
    // never finish without this budget.
    size_t budget = kMaxActionsPerFrame;
    while (!queue_.empty() && budget > 0) {
        QueuedActions q = queue_.front();
        queue_.pop_front();
        // Holding the owner keeps its timeline alive even if one of its own actions makes a parent
        // remove it.
        std::shared_ptr<Timeline> owner = q.owner.lock();
        if (!owner) continue;  // removed before its actions ran
        std::shared_ptr<Timeline> target = owner;
        for (const Action& a : *q.actions) {
            if (budget == 0) break;
            --budget;
            if (a.op == ActionOp::kSetTarget) {
                // Paths are resolved from the owner, not from the previously selected target.
                target = a.text.empty() ? owner : resolveTarget(owner, a.text);
                continue;
            }
            if (!target) continue;  // an unknown target ignores actions until the next one
            switch (a.op) {
            case ActionOp::kPlay:
                target->playing = true;
                break;
            case ActionOp::kStop:
                target->playing = false;
                break;
            case ActionOp::kNextFrame:
                gotoFrame(target, target->frame + 1);
                target->playing = false;
                break;
            case ActionOp::kPreviousFrame:
                // On an unsigned frame of 0 the subtraction would wrap and be clamped to the last
                // frame.
                if (target->frame > 1) gotoFrame(target, target->frame - 1);
                target->playing = false;
                break;
            case ActionOp::kGotoFrame:
                gotoFrame(target, a.frame + 1);
                target->playing = false;
                break;
            case ActionOp::kGotoLabel: {
                int64_t f = target->def.findLabel(a.text);
                // An unknown label changes nothing, not even whether the target plays.
                if (f >= 0) {
                    gotoFrame(target, static_cast<uint32_t>(f) + 1);
                    target->playing = false;
                }
                break;
            }
            case ActionOp::kSetTarget:
                break;
            }
        }
    }
    // Actions left when the budget runs out are dropped, not carried into the next tick.
    queue_.clear();
}

void Stage::advance() {
    advanceTimeline(root_);
    runActions();
}

}  // namespace swf
