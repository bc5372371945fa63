// The display tree of ActionScript 3: adding and removing children with their events, the
// objects timelines place (with the classes SymbolClass links to them), and MovieClip
// timelines played forwards and rebuilt for gotos backwards.
#include "swfplayer/avm2/displaytree.h"

#include "swfplayer/avm2/library.h"
#include "swfplayer/base/limits.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace swf::avm2 {

// Call this after any change to children, placement or look: the version is the sign that the tree
// shows something new.
void changed(Vm& vm) { ++world(vm).version; }

namespace {

// The event can't be cancelled, so the result of dispatchEvent carries nothing and is dropped.
void sendSimple(Vm& vm, DispatcherObject* target, const char* type, bool bubbles) {
    EventObject* e = newEvent(vm, "flash.events.Event", vm.intern(type), bubbles, false);
    dispatchEvent(vm, target, e);
}

// Sends addedToStage or removedFromStage to o and its descendants, parents first.
void stageEvents(Vm& vm, DispatcherObject* o, bool added) {
    // An explicit stack replaces recursion, and listeners run only once the walk is over, so they
    // may add or remove children without upsetting it.
    std::vector<std::pair<DispatcherObject*, int>> work{{o, 0}};
    std::vector<DispatcherObject*> order;
    while (!work.empty()) {
        auto [d, level] = work.back();
        work.pop_back();
        // A node already in the wanted state is skipped with its whole subtree, which keeps an
        // object from hearing the same change twice.
        if (d->display->onStage == added) continue;
        d->display->onStage = added;
        order.push_back(d);
        if (level >= kMaxNesting) continue;
        auto& kids = d->display->children;
        // Pushed last to first so that the first child is popped first: for children A, B the
        // order is parent, A, A's descendants, B.
        for (size_t i = kids.size(); i-- > 0;) work.push_back({kids[i], level + 1});
    }
    for (DispatcherObject* d : order) {
        Value keep = Value::object(d);
        vm.pinned().push_back(keep);
        sendSimple(vm, d, added ? "addedToStage" : "removedFromStage", false);
        vm.pinned().pop_back();
    }
}

// Gives children.size() when the child is not there, so a caller that can't be sure must test the
// result before erasing.
size_t indexOf(const DisplayNode& parent, const DispatcherObject* child) {
    auto it = std::find(parent.children.begin(), parent.children.end(), child);
    return static_cast<size_t>(it - parent.children.begin());
}

}  // namespace

bool isContainer(const DisplayNode& n) {
    return n.type == DisplayType::kSprite || n.type == DisplayType::kMovieClip || n.type == DisplayType::kStage;
}

// Listeners hear of the removal while the child is still linked: "removed" can bubble through the
// old parent, and only then is the link cut. Does nothing for an object without a parent.
void detach(Vm& vm, DispatcherObject* child, bool events) {
    DisplayNode& c = *child->display;
    DispatcherObject* parent = c.parent;
    if (!parent) return;
    Value keep[] = {Value::object(child), Value::object(parent)};
    // Both stay pinned while listeners run, since a listener may drop the last other reference to
    // either one.
    vm.pinned().push_back(keep[0]);
    vm.pinned().push_back(keep[1]);
    if (events) {
        sendSimple(vm, child, "removed", true);
        if (c.onStage) stageEvents(vm, child, false);
    }
    // A listener may have moved it already.
    if (c.parent == parent) {
        auto& kids = parent->display->children;
        size_t i = indexOf(*parent->display, child);
        if (i < kids.size()) kids.erase(kids.begin() + static_cast<ptrdiff_t>(i));
        c.parent = nullptr;
        c.onStage = false;
    }
    // Takes off exactly the two pins pushed above, which relies on all code called in between
    // leaving the pin stack as it found it.
    vm.pinned().resize(vm.pinned().size() - 2);
    changed(vm);
}

// The index counts positions after the child has left its old place. An index past the end
// appends.
void attach(Vm& vm, DispatcherObject* parent, DispatcherObject* child, size_t index) {
    DisplayNode& p = *parent->display;
    // Moving within the same parent detaches without events; coming from another parent sends the
    // removal events first.
    if (child->display->parent) detach(vm, child, child->display->parent != parent);
    // Clamped only after the detach, because that step and its listeners can shorten the list.
    index = std::min(index, p.children.size());
    if (p.children.size() >= kMaxScriptChildren) vm.throwError("RangeError", 2006);
    p.children.insert(p.children.begin() + static_cast<ptrdiff_t>(index), child);
    child->display->parent = parent;
    changed(vm);
    // Sent once the child is linked, so the event bubbles through the new parent.
    sendSimple(vm, child, "added", true);
    // A listener of "added" may already have moved the child elsewhere, so the parent is compared
    // again before the subtree is told it is on stage.
    if (p.onStage && child->display->parent == parent) stageEvents(vm, child, true);
}

// Makes all its checks before touching the tree, so a rejected argument or index leaves both
// parents as they were.
void addChildChecked(Vm& vm, DispatcherObject* parent, Value childV, int64_t index) {
    if (childV.isNullish()) vm.throwError("TypeError", 2007, {"child"});
    // Throws for anything but a display object, which is what makes the cast below valid.
    DisplayNode* c = displayOf(vm, childV);
    auto* child = static_cast<DispatcherObject*>(childV.o);
    if (child == parent) vm.throwError("ArgumentError", 2024);
    // Adding an ancestor to its own descendant would close a loop, and walks up the parent chain
    // like this one would never end.
    for (DispatcherObject* a = parent->display->parent; a; a = a->display->parent)
        if (a == child) vm.throwError("ArgumentError", 2150);
    // A child already here is taken out before it goes back in, so it doesn't count. With three
    // children, a new one may go to 0 to 3, but one of the three only to 0 to 2.
    size_t n = parent->display->children.size();
    if (c->parent == parent) --n;
    if (index < 0 || static_cast<uint64_t>(index) > n) vm.throwError("RangeError", 2006);
    // Children added by scripts sit above the timeline's.
    if (!c->placedByTimeline) {
        // With children at depths 1 and 5 a new one gets 6, so what the timeline later places at
        // depth 5 or less still goes below it. A child that merely changes position keeps its
        // depth.
        int32_t top = 0;
        for (DispatcherObject* k : parent->display->children) top = std::max(top, k->display->depth);
        if (c->parent != parent) c->depth = top + 1;
    }
    if (c->parent == parent) {
        // Reordering within one parent sends no events. The index applies to the list without the
        // child: moving A to 2 in A, B, C gives B, C and then B, C, A.
        auto& kids = parent->display->children;
        kids.erase(kids.begin() + static_cast<ptrdiff_t>(indexOf(*parent->display, child)));
        kids.insert(kids.begin() + index, child);
        changed(vm);
        return;
    }
    attach(vm, parent, child, static_cast<size_t>(index));
}

// --- Objects a timeline places ---

namespace {

// Kinds outside the switch give null, and so does a name with no builtin class; instantiate then
// makes no object.
ClassObject* defaultClass(Vm& vm, const Character* c) {
    const char* name = nullptr;
    switch (c->kind) {
    case CharacterKind::kShape:
        name = "flash.display.Shape";
        break;
    case CharacterKind::kMorphShape:
        name = "flash.display.MorphShape";
        break;
    case CharacterKind::kSprite:
        name = "flash.display.MovieClip";
        break;
    case CharacterKind::kText:
        name = "flash.text.StaticText";
        break;
    case CharacterKind::kEditText:
        name = "flash.text.TextField";
        break;
    default:
        return nullptr;
    }
    auto it = vm.builtins_.find(name);
    return it == vm.builtins_.end() ? nullptr : it->second;
}

void updateMorph(DisplayNode& n) {
    if (!n.character || n.character->kind != CharacterKind::kMorphShape) return;
    // The ratio alone can't tell whether the shape is current: both ratios start at 0, so a new
    // node would match without ever having had a shape built.
    if (n.morph && n.morphRatio == n.ratio) return;
    n.morph = std::make_shared<const Shape>(static_cast<const MorphShapeCharacter*>(n.character)->morph.at(n.ratio));
    n.morphRatio = n.ratio;
}

// Scale and rotation as the matrix gives them, when a timeline sets it.
void takeMatrix(DisplayNode& n, const Matrix& m) {
    n.matrix = m;
    // The lengths of the matrix's two axis vectors. For a=0, b=2, c=-2, d=0 both scales are 2 and
    // the rotation is 90 degrees.
    n.scaleX = std::sqrt(m.a * m.a + m.b * m.b);
    n.scaleY = std::sqrt(m.c * m.c + m.d * m.d);
    // Lengths can't show a mirroring, so it is put on scaleY. A horizontal flip (a=-1, d=1) thus
    // reads as scaleX 1, scaleY -1 and rotation 180.
    if (m.determinant() < 0) n.scaleY = -n.scaleY;
    n.rotation = std::atan2(m.b, m.a) * 180 / kPi;
}

// A place command carries only what it changes; fields it lacks keep their present value.
void applyPlace(Vm& vm, DispatcherObject* o, const PlaceCommand& p) {
    DisplayNode& n = *o->display;
    // Once a script has moved the object, the timeline's matrix and colour are ignored, while
    // ratio, blend mode, visibility and filters still follow it.
    if (!n.transformedByScript) {
        if (p.matrix) takeMatrix(n, *p.matrix);
        if (p.cxform) n.cxform = *p.cxform;
    }
    if (p.ratio) n.ratio = *p.ratio;
    if (p.blendMode) n.blendMode = *p.blendMode;
    if (p.visible) n.visible = *p.visible;
    if (p.filters) n.filters = *p.filters;
    if (p.cacheAsBitmap) n.cacheAsBitmap = *p.cacheAsBitmap;
    // Must come after the ratio is taken over, since the morphed shape is built from it.
    updateMorph(n);
    changed(vm);
}

}  // namespace

void showCharacter(DisplayNode& n, const Character* character) {
    if (character->kind == CharacterKind::kSprite) {
        // A sprite sets the timeline and leaves character null. Code that compares characters must
        // therefore compare timelines for sprites, as removeUnwanted does.
        n.timeline = &static_cast<const SpriteCharacter*>(character)->timeline;
        return;
    }
    n.character = character;
    if (character->kind == CharacterKind::kEditText)
        n.textField = std::make_shared<TextField>(static_cast<const EditTextCharacter*>(character)->def);
    updateMorph(n);
}

// The class is the one passed in, else the one linked to the character, else the default for its
// kind. Null means no object could be made, and callers must expect it.
DispatcherObject* instantiate(Vm& vm, const Character* character, ClassObject* cls, bool construct) {
    DisplayWorld& w = world(vm);
    if (!cls) {
        auto linked = w.linkedClasses.find(character);
        if (linked != w.linkedClasses.end()) {
            Value c = vm.findDefinition(linked->second);
            // A linked name that is not found as a class is passed over, and the default class
            // serves instead.
            if (c.isObject() && c.o->kind == ObjKind::Class) cls = static_cast<ClassObject*>(c.o);
        }
    }
    if (!cls) cls = defaultClass(vm, character);
    // Only classes of this instance kind make a DispatcherObject, so the cast below depends on
    // this test.
    if (!cls || cls->instanceKind != ObjKind::Dispatcher) return nullptr;
    // The count is only read here; placeNew raises it and removeTimelineChild lowers it.
    if (w.liveObjects >= kMaxInstances) return nullptr;
    Object* made = vm.newInstance(cls);
    auto* o = static_cast<DispatcherObject*>(made);
    if (!o->display) return nullptr;
    // Nothing else refers to the new object yet, so the pin keeps it from being collected while
    // its constructor runs.
    Value keep = Value::object(o);
    vm.pinned().push_back(keep);
    showCharacter(*o->display, character);
    if (construct && cls->init) vm.invoke(cls->init, cls->init->scope, keep, nullptr, 0);
    vm.pinned().pop_back();
    return o;
}

namespace {

// Children added by scripts are passed over even if their depth matches, so timeline commands
// never move, replace or remove them.
DispatcherObject* childAtDepth(DisplayNode& clip, int32_t depth) {
    for (DispatcherObject* c : clip.children)
        if (c->display->placedByTimeline && c->display->depth == depth) return c;
    return nullptr;
}

// Where a timeline child of that depth goes among the children: below the first deeper one.
size_t slotForDepth(const DisplayNode& clip, int32_t depth) {
    // Among depths 1, 4, 7 a child of depth 5 gets index 2. Equal depths count as passed, so the
    // new child goes above them.
    size_t i = 0;
    while (i < clip.children.size() && clip.children[i]->display->depth <= depth) ++i;
    return i;
}

void setNameOnParent(Vm& vm, DispatcherObject* parent, DispatcherObject* child, bool clear) {
    Str* name = child->display->name;
    if (!name || name->s.empty()) return;
    Value parentV = Value::object(parent);
    // A declared variable of the parent's class, or a dynamic one; sealed classes without it are left.
    try {
        // A declared variable comes first and is set as a script would set it, which may throw on
        // its type; a dynamic property is written straight into the table.
        if (parent->traits && parent->traits->find(name, nullptr, vm.publicNs()) >= 0) {
            vm.setProperty(parentV, nullptr, name, vm.publicNs(), clear ? Value::null() : Value::object(child));
        } else if (!parent->sealed) {
            if (clear) parent->props().remove(name);
            else parent->props().set(name, Value::object(child));
        }
    } catch (ScriptThrow&) {
        // A typed variable of another class: the reference leaves it too.
    }
}

void placeNew(Vm& vm, DispatcherObject* clip, const PlaceCommand& p) {
    DisplayNode& n = *clip->display;
    // An occupied depth keeps its object. This is how clips placed in frame 1 survive a loop:
    // their place commands run again and end here.
    if (!p.character || childAtDepth(n, p.depth)) return;
    // Placing a clip enters its first frame, which places further clips, so this bound also ends
    // the recursion for deeply nested timelines.
    if (n.nesting + 1 >= kMaxNesting) return;
    // The constructor is held back until the child has its placement, name and parent, which it
    // may read.
    DispatcherObject* child = instantiate(vm, p.character, nullptr, false);
    if (!child) return;
    Value keep = Value::object(child);
    vm.pinned().push_back(keep);
    DisplayNode& c = *child->display;
    c.placedByTimeline = true;
    // Takes the clip's current frame, so callers must set that before they run a frame's commands.
    // removeUnwanted compares it to tell one placement from another.
    c.placedFrame = n.frame;
    if (p.clipDepth) c.clipDepth = *p.clipDepth;
    c.depth = p.depth;
    c.nesting = n.nesting + 1;
    if (p.name) c.name = vm.intern(p.name->c_str());
    applyPlace(vm, child, p);
    ++world(vm).liveObjects;
    // It joins the parent, then its constructor runs (and shows its first frame).
    setNameOnParent(vm, clip, child, false);
    // The name was set on the parent just before, so listeners of "added" can already reach the
    // child through it.
    attach(vm, clip, child, slotForDepth(n, p.depth));
    ClassObject* cls = child->cls;
    if (cls->init) vm.invoke(cls->init, cls->init->scope, keep, nullptr, 0);
    // A constructor that called a goto has already chosen a frame, and then frame 1 must not be
    // entered over it.
    if (c.timeline && c.frame == 0) enterTimelineFrame(vm, child, 1);
    vm.pinned().pop_back();
}

void removeTimelineChild(Vm& vm, DispatcherObject* clip, DispatcherObject* child) {
    setNameOnParent(vm, clip, child, true);
    // Guards the unsigned count, which would wrap to a huge value below zero and block every later
    // instantiation.
    if (world(vm).liveObjects) --world(vm).liveObjects;
    detach(vm, child, true);
}

void execute(Vm& vm, DispatcherObject* clip, const Command& cmd) {
    DisplayNode& n = *clip->display;
    if (const auto* p = std::get_if<PlaceCommand>(&cmd)) {
        // A move updates the object at its depth. With nothing there, a move that brings a
        // character places it, and one without a character does nothing.
        DispatcherObject* at = childAtDepth(n, p->depth);
        if (p->move && at) {
            // A new character at an occupied depth replaces the object there.
            if (p->hasCharacter && p->character && at->display->character != p->character &&
                p->character->kind != CharacterKind::kSprite && at->display->character) {
                at->display->character = p->character;
                // Dropped because updateMorph would otherwise keep the old character's shape when
                // the ratio is unchanged.
                at->display->morph.reset();
                updateMorph(*at->display);
            }
            applyPlace(vm, at, *p);
        } else if (!p->move || (p->hasCharacter && !at)) {
            placeNew(vm, clip, *p);
        }
    } else if (const auto* r = std::get_if<RemoveCommand>(&cmd)) {
        if (DispatcherObject* at = childAtDepth(n, r->depth)) removeTimelineChild(vm, clip, at);
    } else if (const auto* b = std::get_if<BackgroundCommand>(&cmd)) {
        // Only a clip at nesting 0 may set the background; the command is ignored inside nested
        // clips.
        if (world(vm).runtime && n.nesting == 0) world(vm).background(b->color);
    }
}

void queueScript(Vm& vm, DispatcherObject* clip) {
    // A clip is queued once however often it changes frame before scripts run, and the script that
    // runs is that of the frame it stands on by then.
    DisplayNode& n = *clip->display;
    // Its script is looked up when scripts run: a constructor may add it meanwhile.
    if (n.scriptPending || world(vm).pendingScripts.size() >= kMaxInstances) return;
    n.scriptPending = true;
    world(vm).pendingScripts.push_back(clip);
}

// The placement expected at one depth: the latest character, the merged fields of its commands,
// and the frame where it was first placed.
struct Want {
    const Character* character = nullptr;
    PlaceCommand fields;
    uint32_t placedAt = 0;
};

// What frames 1 to `frame` of a clip's timeline leave at each depth; its timeline children
// that are not those (another character, or placed at another frame) are removed.
std::map<int32_t, Want> removeUnwanted(Vm& vm, DispatcherObject* clip, uint32_t frame) {
    DisplayNode& n = *clip->display;
    std::map<int32_t, Want> want;
    // Replays the commands on paper only, without creating objects or running any script.
    for (uint32_t f = 1; f <= frame; ++f) {
        auto [begin, end] = n.timeline->frameCommands(f - 1);
        for (size_t i = begin; i < end; ++i) {
            const Command& cmd = n.timeline->commands[i];
            if (const auto* p = std::get_if<PlaceCommand>(&cmd)) {
                auto it = want.find(p->depth);
                if (!p->move || it == want.end()) {
                    if (!p->character) continue;
                    Want w;
                    w.character = p->character;
                    w.fields = *p;
                    w.placedAt = f;
                    want[p->depth] = w;
                } else {
                    // Later fields win and the rest stay. Placed in frame 1 with a matrix, moved
                    // in frame 3 and given a new ratio in frame 5, the entry ends with frame 3's
                    // matrix, frame 5's ratio and placedAt 1.
                    PlaceCommand& into = it->second.fields;
                    if (p->matrix) into.matrix = p->matrix;
                    if (p->cxform) into.cxform = p->cxform;
                    if (p->ratio) into.ratio = p->ratio;
                    if (p->blendMode) into.blendMode = p->blendMode;
                    if (p->visible) into.visible = p->visible;
                    if (p->filters) into.filters = p->filters;
                    if (p->hasCharacter && p->character && p->character != it->second.character &&
                        p->character->kind != CharacterKind::kSprite)
                        it->second.character = p->character;
                }
            } else if (const auto* r = std::get_if<RemoveCommand>(&cmd)) {
                want.erase(r->depth);
            }
        }
    }
    // Copied first, because removing a child changes n.children and runs listeners that may change
    // it too.
    std::vector<DispatcherObject*> current;
    for (DispatcherObject* c : n.children)
        if (c->display->placedByTimeline) current.push_back(c);
    for (DispatcherObject* c : current) {
        auto it = want.find(c->display->depth);
        // The same character at the same depth is not enough: if it was removed and placed again
        // in between, the placing frames differ and it counts as another object.
        bool keep = it != want.end() && c->display->placedFrame == it->second.placedAt &&
                    (c->display->character == it->second.character ||
                     (c->display->timeline && it->second.character->kind == CharacterKind::kSprite &&
                      c->display->timeline == &static_cast<const SpriteCharacter*>(it->second.character)->timeline));
        if (!keep) removeTimelineChild(vm, clip, c);
    }
    return want;
}

}  // namespace

// The clip must have a timeline. A frame outside 1 to frameCount is ignored and leaves the clip as
// it is.
void enterTimelineFrame(Vm& vm, DispatcherObject* clip, uint32_t frame) {
    DisplayNode& n = *clip->display;
    const TimelineDef& def = *n.timeline;
    if (frame == 0 || frame > def.frameCount()) return;
    // Set before the commands run, since placeNew stamps each new child with it.
    n.frame = frame;
    auto [begin, end] = def.frameCommands(frame - 1);
    for (size_t i = begin; i < end; ++i) execute(vm, clip, def.commands[i]);
    queueScript(vm, clip);
    // Only frame 1 is announced here; advanceTimeline and gotoTimelineFrame announce the later
    // ones before they enter them.
    if (frame == 1 && n.nesting == 0 && world(vm).runtime) world(vm).loadFrame(frame);
}

// The first half of a step: it moves the playhead and removes. constructTimelineFrame must follow
// before the next call, or this frame's placements are skipped.
void advanceTimeline(Vm& vm, DispatcherObject* clip) {
    DisplayNode& n = *clip->display;
    if (!n.timeline || !n.playing) return;
    uint32_t count = n.timeline->frameCount();
    // A single frame has nowhere to go, so its script isn't queued again on each step.
    if (count <= 1) return;
    uint32_t next = n.frame + 1;
    if (next > count) {
        // Looping: what frame 1 did not place goes now, frame 1's placements come when the
        // frame is constructed.
        n.frame = 1;
        // Objects from frame 1 that are still there are kept with their state. In a clip of 10
        // frames, stepping on from frame 10 removes what frames 2 to 10 added.
        removeUnwanted(vm, clip, 1);
        n.constructPending = true;
        return;
    }
    if (n.nesting == 0) world(vm).loadFrame(next);
    // The frame's removals happen and the playhead moves now; its placements come when the
    // frame is constructed, after enterFrame.
    auto [begin, end] = n.timeline->frameCommands(next - 1);
    for (size_t i = begin; i < end; ++i)
        if (std::holds_alternative<RemoveCommand>(n.timeline->commands[i])) execute(vm, clip, n.timeline->commands[i]);
    n.frame = next;
    n.constructPending = true;
}

void constructTimelineFrame(Vm& vm, DispatcherObject* clip) {
    DisplayNode& n = *clip->display;
    if (!n.constructPending) return;
    // Cleared before the commands run: a constructor they start may call a goto on this clip,
    // which would otherwise construct the same frame again.
    n.constructPending = false;
    auto [begin, end] = n.timeline->frameCommands(n.frame - 1);
    for (size_t i = begin; i < end; ++i)
        if (!std::holds_alternative<RemoveCommand>(n.timeline->commands[i])) execute(vm, clip, n.timeline->commands[i]);
    queueScript(vm, clip);
}

// Going forwards plays the frames between; going backwards works out the target's contents and
// adjusts what is there. In both cases only the target frame's script is queued.
void gotoTimelineFrame(Vm& vm, DispatcherObject* clip, uint32_t frame) {
    DisplayNode& n = *clip->display;
    if (!n.timeline) return;
    uint32_t count = n.timeline->frameCount();
    // Frame 50 of 7 becomes 7. The inner max keeps the upper bound from falling below 1 on an
    // empty timeline, which clamp doesn't allow.
    frame = std::clamp<uint32_t>(frame, 1, std::max<uint32_t>(count, 1));
    // Placements still owed to the current frame are made first, so that the frames to come build
    // on a complete one.
    if (n.constructPending) constructTimelineFrame(vm, clip);
    // A goto to the current frame changes nothing and doesn't queue its script again.
    if (frame == n.frame) return;
    if (n.nesting == 0)
        for (uint32_t f = n.frame + 1; f <= frame; ++f) world(vm).loadFrame(f);
    if (frame > n.frame) {
        // The frames passed place and remove as they would when played.
        for (uint32_t f = n.frame + 1; f < frame; ++f) {
            // From frame 3 to 6 this runs the commands of 4 and 5, each with its own frame number
            // for the children it places; frame 6 is then entered in full.
            n.frame = f;
            auto [begin, end] = n.timeline->frameCommands(f - 1);
            for (size_t i = begin; i < end; ++i) execute(vm, clip, n.timeline->commands[i]);
        }
        enterTimelineFrame(vm, clip, frame);
        return;
    }
    // Backwards: what frame 1 to `frame` leave at each depth, against what is there.
    n.frame = frame;
    // Only matching children remain after this, so an object found below at a wanted depth can be
    // updated in place.
    std::map<int32_t, Want> want = removeUnwanted(vm, clip, frame);
    for (auto& [depth, w] : want) {
        PlaceCommand p = w.fields;
        p.character = w.character;
        p.depth = static_cast<uint16_t>(depth);
        if (DispatcherObject* at = childAtDepth(n, depth)) {
            applyPlace(vm, at, p);
        } else {
            p.move = false;
            placeNew(vm, clip, p);
        }
    }
    queueScript(vm, clip);
}

// Visits top, then the containers below it, parents first. The list is fixed before the first
// call, so f may change the tree; a clip it removes is still visited.
void forEachClip(Vm& vm, DispatcherObject* top, const std::function<void(DispatcherObject*)>& f) {
    std::vector<std::pair<DispatcherObject*, int>> work{{top, 0}};
    std::vector<DispatcherObject*> order;
    while (!work.empty()) {
        auto [d, level] = work.back();
        work.pop_back();
        order.push_back(d);
        if (level >= kMaxNesting) continue;
        auto& kids = d->display->children;
        for (size_t i = kids.size(); i-- > 0;)
            if (isContainer(*kids[i]->display)) work.push_back({kids[i], level + 1});
    }
    for (DispatcherObject* d : order) {
        Value keep = Value::object(d);
        vm.pinned().push_back(keep);
        f(d);
        vm.pinned().pop_back();
    }
}

void runPendingScripts(Vm& vm) {
    DisplayWorld& w = world(vm);
    // A goto inside a frame script leaves its frame's script to the round after this one,
    // so that a later goto of the same script replaces it.
    if (w.runningScripts) return;
    w.runningScripts = true;
    // Scripts may goto and queue more; each clip runs at most once per round, parents
    // before their children, clips off the display list last.
    for (size_t round = 0; round < 16 && !w.pendingScripts.empty(); ++round) {
        std::vector<DispatcherObject*> pending;
        // The swap leaves an empty queue, so whatever these scripts add waits for the next round.
        pending.swap(w.pendingScripts);
        if (w.stage && pending.size() > 1) {
            std::unordered_map<const DispatcherObject*, size_t> order;
            // Each clip's rank is its position in the walk: the stage gets 0, and a parent always
            // comes before its children.
            forEachClip(vm, w.stage, [&](DispatcherObject* d) { order.emplace(d, order.size()); });
            auto rank = [&](const DispatcherObject* d) {
                auto it = order.find(d);
                return it == order.end() ? SIZE_MAX : it->second;
            };
            // Clips not under the stage all share the highest rank, and the stable sort keeps them
            // in the order they were queued.
            std::stable_sort(pending.begin(), pending.end(),
                             [&](const DispatcherObject* a, const DispatcherObject* b) { return rank(a) < rank(b); });
        }
        for (DispatcherObject* clip : pending) {
            DisplayNode& n = *clip->display;
            // Cleared before the script runs, so that a goto in it can queue the clip again.
            n.scriptPending = false;
            // Frames count from 1 and scripts from 0: on frame 5 the script under key 4 runs.
            auto it = n.frameScripts.find(n.frame - 1);
            if (it == n.frameScripts.end()) continue;
            // Copied because the running script may replace or remove its own entry in the map.
            Value fn = it->second;
            Value self = Value::object(clip);
            vm.pinned().push_back(self);
            vm.runTopLevel([&] { vm.call(fn, self, nullptr, 0); });
            vm.pinned().pop_back();
        }
    }
    // What is still queued after the last round is dropped and not carried over to the next call.
    w.pendingScripts.clear();
    w.runningScripts = false;
}

}  // namespace swf::avm2
