// MovieClip objects: the display properties of a clip's instance, child clips found by
// name, and the MovieClip methods that change the display list and timelines.
#include "swfplayer/avm1/clip.h"

#include "swfplayer/avm1/textfieldclass.h"

#include "swfplayer/format/character.h"
#include "swfplayer/stage/stage.h"

#include <cmath>

namespace swf::avm1 {

namespace {

// The values double as positions in kPropNames and as the index that clipPropertyByIndex and
// setClipPropertyByIndex take, so the order is part of the interface: a new property goes into
// both lists at the same place, ahead of kCount, which ends the search in propIndex.
enum Prop {
    kX,
    kY,
    kXScale,
    kYScale,
    kCurrentFrame,
    kTotalFrames,
    kAlpha,
    kVisible,
    kWidth,
    kHeight,
    kRotation,
    kTarget,
    kFramesLoaded,
    kName,
    kDropTarget,
    kUrl,
    kHighQuality,
    kFocusRect,
    kSoundBufTime,
    kQuality,
    kXMouse,
    kYMouse,
    kParent,
    kRoot,
    kCount
};

// Entry i names Prop i. The array needs kCount entries, since propIndex reads that many without
// asking for the array's size.
const char* const kPropNames[] = {"_x",           "_y",           "_xscale",       "_yscale",       "_currentframe",
                                  "_totalframes", "_alpha",       "_visible",      "_width",        "_height",
                                  "_rotation",    "_target",      "_framesloaded", "_name",         "_droptarget",
                                  "_url",         "_highquality", "_focusrect",    "_soundbuftime", "_quality",
                                  "_xmouse",      "_ymouse",      "_parent",       "_root"};

// Turns a property name into its Prop, or -1. The underscore test rejects ordinary names before
// the linear search, and letter case is ignored whatever the movie's version, so "_X" gives kX.
// The switches below send -1 to their default case, so callers may pass the result on unchecked.
int propIndex(const std::string& name) {
    if (name.size() < 2 || name[0] != '_') return -1;
    for (int i = 0; i < kCount; ++i)
        if (equalsFolded(name, kPropNames[i])) return i;
    return -1;
}

// Rounds pixels to whole twips, 20 to the pixel: 10.03 becomes 200.6, then 201, and reads as
// 10.05.
double roundTwips(double px) { return std::round(px * 20) / 20; }

// Timelines without a placement share one static matrix, so the reference is for reading only. The
// setters work on Instance::matrix and give up first when there is no placement; a write through
// this reference would move every unplaced timeline at once.
Matrix& matrixOf(Timeline& t) {
    static Matrix rootMatrix;  // the root has no placement; its matrix stays the identity
    return t.placed ? t.placed->matrix : rootMatrix;
}

// The length of the transformed x axis, in percent: a = 0, b = 2 gives 200, whatever the rotation.
// Being a root it is never negative, so a mirrored axis shows up in rotation() instead, as a = -1,
// b = 0 reads 100 percent at 180 degrees.
double xscale(const Matrix& m) { return std::sqrt(m.a * m.a + m.b * m.b) * 100; }
double yscale(const Matrix& m) { return std::sqrt(m.c * m.c + m.d * m.d) * 100; }
double rotation(const Matrix& m) { return std::atan2(m.b, m.a) * 180 / kPi; }

// Replaces the linear part and leaves tx and ty alone. Callers changing one component pass the
// present values of the others, read with xscale, yscale and rotation. From the identity, sx 200,
// sy 100 and 90 degrees give a = 0, b = 2, c = -1, d = 0.
void rebuildMatrix(Matrix& m, double sx, double sy, double rotDeg) {
    double r = rotDeg * kPi / 180;
    // Keep the skew between the axes as it was.
    double skew = std::atan2(-m.c, m.d) - std::atan2(m.b, m.a);
    // From here the old axes are overwritten, so the skew must already have been taken from them.
    m.a = sx / 100 * std::cos(r);
    m.b = sx / 100 * std::sin(r);
    m.c = -sy / 100 * std::sin(r + skew);
    m.d = sy / 100 * std::cos(r + skew);
}

// The properties every placed object has, from its placement; false for the others.
bool placementGet(const Matrix& m, const Instance* inst, int index, Value& out) {
    // Any index not listed, -1 included, returns false with out untouched, which lets callers try
    // this first and handle the remaining properties themselves.
    switch (index) {
    case kX:
        out = Value::number(roundTwips(m.tx / 20));
        return true;
    case kY:
        out = Value::number(roundTwips(m.ty / 20));
        return true;
    case kXScale:
        out = Value::number(xscale(m));
        return true;
    case kYScale:
        out = Value::number(yscale(m));
        return true;
    case kAlpha:
        // The multiplier is a fraction and scripts see percent: 0.5 reads as 50. Without an
        // instance, as for the root, the clip counts as opaque.
        out = Value::number(inst ? inst->cxform.mult[3] * 100.0 : 100);
        return true;
    case kVisible:
        out = Value::boolean(inst ? inst->visible : true);
        return true;
    case kRotation:
        out = Value::number(rotation(m));
        return true;
    default:
        return false;
    }
}

// Returns true when the index is a placement property, not when something changed: a value that is
// not a finite number leaves the matrix or alpha as it was and still returns true.
bool placementSet(Vm& vm, Instance& inst, int index, const Value& v) {
    Matrix& m = inst.matrix;
    double d = vm.toNumber(v);
    bool number = std::isfinite(d);
    switch (index) {
    case kX:
        if (number) m.tx = std::round(d * 20);
        break;
    case kY:
        if (number) m.ty = std::round(d * 20);
        break;
    case kXScale:
        if (number) rebuildMatrix(m, d, yscale(m), rotation(m));
        break;
    case kYScale:
        if (number) rebuildMatrix(m, xscale(m), d, rotation(m));
        break;
    case kRotation:
        if (number) {
            // Brings the angle into -180 to 180. fmod keeps the sign, so 450 becomes 90, 270
            // becomes -90 and -270 becomes 90.
            d = std::fmod(d, 360);
            if (d > 180) d -= 360;
            if (d < -180) d += 360;
            rebuildMatrix(m, xscale(m), yscale(m), d);
        }
        break;
    case kAlpha:
        // Stored without clamping: 250 is kept as 2.5 and reads back as 250.
        if (number) inst.cxform.mult[3] = static_cast<float>(d / 100);
        break;
    case kVisible:
        inst.visible = vm.toBoolean(v);
        break;
    default:
        return false;
    }
    // Reached by every handled index, while the default case has already returned, so an unknown
    // property neither flags the instance nor marks the stage as changed.
    inst.scripted = true;
    vm.stage().markChanged();
    return true;
}

// What an instance draws, in the coordinates m maps it to (twips). Text fields count by
// their declared box; masks do not count.
Bounds instanceBounds(const Instance& inst, const Matrix& m) {
    Bounds b;
    if (!inst.character) return b;
    switch (inst.character->kind) {
    case CharacterKind::kShape:
        return static_cast<const ShapeCharacter*>(inst.character)->shape.bounds.transformed(m);
    case CharacterKind::kText:
        return static_cast<const TextCharacter*>(inst.character)->text.bounds.transformed(m);
    case CharacterKind::kEditText: {
        const TwipRect& r = static_cast<const EditTextCharacter*>(inst.character)->def.bounds;
        // Two opposite corners are enough to span the declared box; the mapping by m comes
        // afterwards, on the whole box.
        b.add(Point{double(r.xmin), double(r.ymin)});
        b.add(Point{double(r.xmax), double(r.ymax)});
        return b.transformed(m);
    }
    default:
        break;
    }
    if (inst.morph) return inst.morph->bounds.transformed(m);
    if (inst.sprite) {
        if (inst.sprite->drawing) b.add(inst.sprite->drawing->shape()->bounds.transformed(m));
        // Recurses with the child's matrix applied first and m after it, so each leaf's box is
        // mapped once, straight to the target space. A nonzero clipDepth is what tells a mask from
        // drawn content.
        for (const auto& [depth, child] : inst.sprite->displayList)
            if (child.clipDepth == 0) b.add(instanceBounds(child, m * child.matrix));
    }
    return b;
}

// A clip's content in its own coordinates: what scripts drew and its children.
Bounds contentBounds(const Timeline& t) {
    // The clip's own placement is left out here, unlike in boundsInParent. Setting _width or
    // _height depends on that, because it needs the unscaled extent.
    Bounds b;
    if (t.drawing) b.add(t.drawing->shape()->bounds);
    for (const auto& [depth, child] : t.displayList)
        if (child.clipDepth == 0) b.add(instanceBounds(child, child.matrix));
    return b;
}

// Clip coordinates to the stage's.
Matrix toStage(const std::shared_ptr<Timeline>& t) {
    Matrix m;
    // Each parent's matrix goes on the left, so the innermost placement is applied first: a clip
    // at tx 200 in a parent at tx 100 ends up at 300. The walk stops at the first timeline without
    // a placement, which counts as the identity.
    for (auto at = t; at && at->placed; at = at->parent.lock()) m = at->placed->matrix * m;
    return m;
}

// The clip's content in its parent's coordinates.
Bounds boundsInParent(Timeline& t) { return contentBounds(t).transformed(matrixOf(t)); }

}  // namespace

// Serves any instance, with or without a timeline, so it knows just the name and the placement
// properties. The others, such as _width or _parent, return false and leave out untouched.
bool placedGet(Vm&, const Instance& inst, const std::string& name, Value& out) {
    int i = propIndex(name);
    if (i == kName) {
        out = Value::string(inst.name);
        return true;
    }
    return placementGet(inst.matrix, &inst, i, out);
}

bool placedSet(Vm& vm, Instance& inst, const std::string& name, const Value& v) {
    int i = propIndex(name);
    if (i == kName) {
        inst.name = vm.toString(v);
        // clipChild compares the stage's rename count with the one stored beside its name index;
        // without this call a long display list could go on answering to the old name.
        vm.stage().markRenamed();
        return true;
    }
    return placementSet(vm, inst, i, v);
}

// Placement properties come first, and the switch covers those that need the timeline. The clip
// must not be null; an index outside the enum gives undefined.
Value clipPropertyByIndex(Vm& vm, const std::shared_ptr<Timeline>& t, int index) {
    Value out;
    if (placementGet(matrixOf(*t), t->placed, index, out)) return out;
    switch (index) {
    case kCurrentFrame:
        return Value::number(t->frame);
    case kTotalFrames:
    // Both counts are the timeline's full length, so a script waiting for _framesloaded to reach
    // _totalframes goes on at once.
    case kFramesLoaded:
        return Value::number(t->def.frameCount());
    case kWidth:
    case kHeight: {
        // Measured in the parent's space, so scale and rotation count: content of 100 by 50 pixels
        // turned by 90 degrees reads a _width of 50.
        Bounds b = boundsInParent(*t);
        if (b.empty()) return Value::number(0);
        return Value::number(roundTwips((index == kWidth ? b.x1 - b.x0 : b.y1 - b.y0) / 20));
    }
    case kTarget:
        return Value::string(vm.slashPath(t));
    case kName:
        return Value::string(t->name);
    case kDropTarget:
        return Value::string("");
    case kUrl:
        return Value::string("");
    case kHighQuality:
        return Value::number(1);
    case kFocusRect:
        return Value::boolean(true);
    case kSoundBufTime:
        return Value::number(5);
    case kQuality:
        return Value::string("HIGH");
    case kXMouse:
    case kYMouse:
        return Value::number(0);
    case kParent: {
        auto p = t->parent.lock();
        return p ? Value::object(p->script) : Value();
    }
    case kRoot:
        return Value::object(vm.stage().rootTimeline()->script);
    default:
        return Value();
    }
}

// Without a placement, as for the root, the assignment does nothing, since there is no instance to
// hold the value.
void setClipPropertyByIndex(Vm& vm, const std::shared_ptr<Timeline>& t, int index, const Value& v) {
    if (!t->placed) return;
    Instance& inst = *t->placed;
    if (index == kName) {
        // The name is held twice and both copies must agree: clipChild matches the instance's,
        // while reading _name returns the timeline's.
        inst.name = t->name = vm.toString(v);
        vm.stage().markChanged();
        vm.stage().markRenamed();
        return;
    }
    if (index == kWidth || index == kHeight) {
        // A new size scales the clip along that axis of its own.
        const double d = vm.toNumber(v);
        // Taken in the clip's own coordinates, because the new scale acts on its own axis before
        // rotation; the box in the parent would mix both axes once the clip is turned.
        const Bounds b = contentBounds(*t);
        const double extent = index == kWidth ? b.x1 - b.x0 : b.y1 - b.y0;
        // An empty or flat clip has no extent to divide by, so it keeps its scale, as it does for
        // a negative or non-finite size.
        if (!std::isfinite(d) || d < 0 || b.empty() || extent <= 0) return;
        Matrix& m = inst.matrix;
        // The result is an absolute percentage, not a factor on the present scale: content 2000
        // twips wide with _width set to 50 gives 50 * 20 / 2000 * 100 = 50 percent.
        const double scale = d * 20 / extent * 100;
        if (index == kWidth) rebuildMatrix(m, scale, yscale(m), rotation(m));
        else rebuildMatrix(m, xscale(m), scale, rotation(m));
        inst.scripted = true;
        vm.stage().markChanged();
        return;
    }
    // Properties that cannot be set, such as _currentframe, end in placementSet's default case and
    // change nothing.
    placementSet(vm, inst, index, v);
}

// True means the name was answered here, even with undefined; false means it is not a built-in
// name and out was not written.
bool clipGet(Vm& vm, Object* clip, const std::string& name, Value& out) {
    int i = propIndex(name);
    if (i < 0 && vm.version() >= 6 && vm.isName(name, "_global")) {
        out = Value::object(vm.global);  // every clip reaches the globals as a member too
        return true;
    }
    if (i < 0) return false;
    auto t = vm.liveClip(clip);
    // A clip that is no longer live still claims its property names, and they read as undefined.
    if (!t) {
        out = Value();
        return true;
    }
    out = clipPropertyByIndex(vm, t, i);
    return true;
}

bool clipSet(Vm& vm, Object* clip, const std::string& name, const Value& v) {
    int i = propIndex(name);
    // _parent and _root are reported as not handled. The other built-in names return true even
    // when they are read-only or the clip is gone, so the caller sees those assignments as dealt
    // with.
    if (i < 0 || i == kParent || i == kRoot) return false;
    if (auto t = vm.liveClip(clip)) setClipPropertyByIndex(vm, t, i, v);
    return true;
}

namespace {

// The script object of a named child: a clip's, a text field's or a video's; a named shape
// (or another object without one of its own) stands for the clip that holds it.
Value childObject(Vm& vm, const std::shared_ptr<Timeline>& t, Instance& inst) {
    return Value::object(inst.sprite      ? inst.sprite->script
                         : inst.video     ? videoObject(vm, inst)
                         : inst.textField ? textFieldObject(vm, t, inst)
                                          : t->script);
}

}  // namespace

// Finds a named child by a plain scan for up to 32 entries and through an index for longer lists.
// Both ways must give the same answer, including which of several children with one name wins.
bool clipChild(Vm& vm, Object* clip, const std::string& name, Value& out, bool anyCase) {
    auto t = vm.liveClip(clip);
    if (!t) return false;
    bool fold = anyCase || vm.caseless();
    auto matches = [&](const Instance& inst) { return fold ? equalsFolded(inst.name, name) : inst.name == name; };
    // A short list is scanned faster than an index is kept.
    if (t->displayList.size() <= 32) {
        // The list runs in ascending depth, so among equal names the lowest depth answers.
        for (auto& [depth, inst] : t->displayList) {
            if (inst.name.empty() || !matches(inst)) continue;
            out = childObject(vm, t, inst);
            return true;
        }
        return false;
    }
    // The index is rebuilt on demand when either count differs: the first belongs to this
    // timeline, the second is the stage's count of renames.
    if (t->indexedVersion != t->namesVersion || t->indexedRenames != vm.stage().renames()) {
        t->nameIndex.clear();
        for (auto& [depth, inst] : t->displayList)
            if (!inst.name.empty()) t->nameIndex[foldCase(inst.name)].push_back(depth);
        t->indexedVersion = t->namesVersion;
        t->indexedRenames = vm.stage().renames();
    }
    auto found = t->nameIndex.find(foldCase(name));
    if (found == t->nameIndex.end()) return false;
    for (int32_t depth : found->second) {
        auto it = t->displayList.find(depth);
        // The index holds depths, not instances, so each is looked up again and skipped if nothing
        // is there.
        if (it == t->displayList.end()) continue;
        Instance& inst = it->second;
        // A folded key can match names that differ in case; this test drops them when the
        // comparison is exact.
        if (matches(inst)) {
            out = childObject(vm, t, inst);
            return true;
        }
    }
    return false;
}

// A string is tried as a label first and as a number second, so a frame labelled "5" wins over
// frame 5. The bias is added on both paths.
void gotoFrameValue(Vm& vm, const std::shared_ptr<Timeline>& t, const Value& frame, bool play, uint32_t bias) {
    double n;
    if (frame.isString()) {
        int64_t f = t->def.findLabel(frame.str());
        if (f >= 0) {
            // Labels are found by zero-based frame while scriptGoto counts from 1: a label on the
            // first frame gives f = 0 and goes to 1 + bias.
            vm.stage().scriptGoto(t, static_cast<uint32_t>(f) + 1 + bias, play);
            return;
        }
        n = parseNumber(frame.str(), vm.version());
        if (std::isnan(n)) return;  // an unknown label
    } else {
        n = vm.toNumber(frame);
    }
    if (!std::isfinite(n)) return;
    // Frame 0 and below are frames the timeline does not have, like those past its end.
    const double target = std::floor(n) + bias;
    // The limits are applied as doubles, before the cast, since converting a negative or too large
    // double to uint32_t is undefined. 2.9 goes to frame 2, -3 to 0 and 1e12 to 4294967295.
    vm.stage().scriptGoto(t, target < 1 ? 0 : static_cast<uint32_t>(std::min(target, 4294967295.0)), play);
}

namespace {

// A script's depth that a display depth (the script's plus 16384) holds: NaN, the infinities
// and depths beyond an int's range are none.
bool inDepthRange(double d) { return d >= -2147483648.0 && d <= 2147483647.0 - 16384; }

// A script depth d is display-list depth d + 16384, saturated inside the 32-bit range.
int32_t displayDepth(double d) { return static_cast<int32_t>(clampToInt(d, INT32_MIN, INT32_MAX - 16384) + 16384); }

}  // namespace

void duplicateClip(Vm& vm, const std::shared_ptr<Timeline>& t, const std::string& name, double depth) {
    auto parent = t->parent.lock();
    if (!parent || !t->placed || !inDepthRange(depth)) return;
    // The copy is made in the source's parent, from the same character, with the source's
    // placement as the last argument. Depth 5 becomes display-list depth 16389.
    vm.stage().createClip(parent, t->placed->character, displayDepth(depth), name, t->placed);
}

void removeScriptClip(Vm& vm, const std::shared_ptr<Timeline>& t) {
    // Only script depths 0 to 1048575, display-list depths 16384 to 1064959, can be removed. Clips
    // below that range stay, and so does one moved above it.
    if (t->depth < 16384 || t->depth > 16384 + 1048575) return;
    vm.stage().removeClip(t);
}

namespace {

// Gives the clip a method was called on, or null. The callers test for null, so a method borrowed
// by another kind of object does nothing.
std::shared_ptr<Timeline> self(Vm& vm, const Value& v) { return vm.clipOf(v); }

Value arg(Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

// The deepest depth a script may move a clip to.
constexpr int32_t kMaxScriptDepth = 2130690044;

// A script depth d is display-list depth d + 16384; depths past the 32-bit range name no clip.
Value clipOrUndefined(const std::shared_ptr<Timeline>& t) {
    return t && t->script ? Value::object(t->script) : Value();
}

Value mcPlay(Vm& vm, const Value& s, Args&) {
    if (auto t = self(vm, s)) t->playing = true;
    return Value();
}
Value mcStop(Vm& vm, const Value& s, Args&) {
    if (auto t = self(vm, s)) t->playing = false;
    return Value();
}
Value mcGotoAndPlay(Vm& vm, const Value& s, Args& a) {
    if (auto t = self(vm, s)) gotoFrameValue(vm, t, arg(a, 0), true, 0);
    return Value();
}
Value mcGotoAndStop(Vm& vm, const Value& s, Args& a) {
    if (auto t = self(vm, s)) gotoFrameValue(vm, t, arg(a, 0), false, 0);
    return Value();
}
Value mcNextFrame(Vm& vm, const Value& s, Args&) {
    // No test against the last frame is made here; scriptGoto is handed the number as it is. The
    // false stops playback, as it does for prevFrame.
    if (auto t = self(vm, s)) vm.stage().scriptGoto(t, t->frame + 1, false);
    return Value();
}
Value mcPrevFrame(Vm& vm, const Value& s, Args&) {
    // Frames count from 1, so the first frame is held at 1 instead of passing on 0, which names no
    // frame.
    if (auto t = self(vm, s)) vm.stage().scriptGoto(t, t->frame > 1 ? t->frame - 1 : 1, false);
    return Value();
}

// The initialising object of attachMovie and duplicateMovieClip; a button takes none.
void copyInit(Vm& vm, const std::shared_ptr<Timeline>& clip, const Value& init) {
    // Accepts a null clip, so callers can pass on the result of createClip unchecked. The
    // properties are set only after createClip has returned.
    if (!clip || !clip->script || clip->button || !init.isObject()) return;
    for (const std::string& name : vm.enumerate(init.asObject())) vm.setOf(clip->script, name, vm.get(init, name));
}

Value mcAttachMovie(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.size() < 3) return Value();
    // The export is looked up and the depth checked before anything is created, so an unknown name
    // or unusable depth leaves the display list as it was.
    const Character* c = vm.stage().movie().exported(vm.toString(a[0]));
    double depth = vm.toNumber(a[2]);
    if (!c || !inDepthRange(depth)) return Value();
    auto clip = vm.stage().createClip(t, c, displayDepth(depth), vm.toString(a[1]), nullptr);
    copyInit(vm, clip, arg(a, 3));
    return clipOrUndefined(clip);
}

Value mcCreateEmptyMovieClip(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.size() < 2) return Value();
    double depth = vm.toNumber(a[1]);
    if (!inDepthRange(depth)) return Value();
    // The null character is what makes the clip empty, and the null last argument means there is
    // no placement to copy.
    return clipOrUndefined(vm.stage().createClip(t, nullptr, displayDepth(depth), vm.toString(a[0]), nullptr));
}

Value mcDuplicateMovieClip(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.size() < 2) return Value();
    auto parent = t->parent.lock();
    double depth = vm.toNumber(a[1]);
    if (!parent || !t->placed || !inDepthRange(depth)) return Value();
    auto clip = vm.stage().createClip(parent, t->placed->character, displayDepth(depth), vm.toString(a[0]), t->placed);
    copyInit(vm, clip, arg(a, 2));
    return clipOrUndefined(clip);
}

Value mcRemoveMovieClip(Vm& vm, const Value& s, Args&) {
    if (auto t = self(vm, s)) removeScriptClip(vm, t);
    return Value();
}

Value mcGetDepth(Vm& vm, const Value& s, Args&) {
    auto t = self(vm, s);
    // Must come before the placement test, because the root has no placement and would otherwise
    // answer undefined.
    if (t && !t->parent.lock()) return Value::number(-16384);  // the root is level 0
    return t && t->placed ? Value::number(t->depth - 16384) : Value();
}

Value mcGetNextHighestDepth(Vm& vm, const Value& s, Args&) {
    auto t = self(vm, s);
    if (!t) return Value();
    // Already one above the topmost child, in script depths. With only a child at display-list
    // depth 10 this is -16373, which the max below raises to 0; a child at 16389 gives 6.
    int32_t highest = t->displayList.empty() ? 0 : t->displayList.rbegin()->first - 16384 + 1;
    return Value::number(std::max(0, highest));
}

Value mcGetInstanceAtDepth(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.empty()) return Value();
    double d = vm.toNumber(a[0]);
    if (!inDepthRange(d)) return Value();
    auto it = t->displayList.find(displayDepth(d));
    if (it == t->displayList.end()) return Value();
    // An occupant without a timeline of its own, such as a shape, answers with the clip that holds
    // it.
    return it->second.sprite ? clipOrUndefined(it->second.sprite) : Value::object(t->script);
}

Value mcSwapDepths(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.empty() || a[0].isUndefined()) return Value();
    int32_t depth;
    // A clip, or a path to one, names a sibling to swap with.
    auto other = vm.clipOf(a[0]);
    if (!other && a[0].isString()) other = vm.resolvePath(t, a[0].str());
    if (other) {
        // Depths only compare within one display list, so a clip under another parent is refused.
        if (other->parent.lock() != t->parent.lock()) return Value();
        // Already a display-list depth, so the 16384 offset is added in the numeric branch alone.
        depth = other->depth;
    } else {
        // Depths wrap to 32 bits as integers do (NaN is 0); those outside the range scripts
        // may use leave the clip where it is.
        int32_t d = toInt32(vm.toNumber(a[0]));
        if (d < -16384 || d > kMaxScriptDepth) return Value();
        // Cannot overflow: the largest depth let through gives 2130690044 + 16384 = 2130706428,
        // still inside int32_t.
        depth = d + 16384;
    }
    vm.stage().moveClip(t, depth);
    return Value();
}

Value mcToString(Vm& vm, const Value& s, Args&) { return Value::string(vm.dotPath(self(vm, s))); }

// Serves both getBytesLoaded and getBytesTotal, so their ratio is 1 and a preloader's test passes
// at once.
Value mcGetBytes(Vm& vm, const Value& s, Args&) { return self(vm, s) ? Value::number(1) : Value(); }

// Moves a point object's x and y, in pixels, through m, which maps twips. A point without
// both as numbers of its own (missing, inherited, a string, null) stays as it is.
void movePointObject(Vm& vm, const Value& point, const Matrix& m) {
    if (!point.isObject() || !vm.hasOwn(point.asObject(), "x") || !vm.hasOwn(point.asObject(), "y")) return;
    // Both coordinates are read before either is written, since under rotation each result needs
    // both: with a 90 degree turn, (10, 0) becomes (0, 10).
    const Value x = vm.get(point, "x"), y = vm.get(point, "y");
    if (!x.isNumber() || !y.isNumber()) return;
    // The point lands on whole twips, as positions do.
    Point q = m.apply(Point{vm.toNumber(x) * 20, vm.toNumber(y) * 20});
    vm.set(point, "x", Value::number(std::round(q.x) / 20));
    vm.set(point, "y", Value::number(std::round(q.y) / 20));
}

Value mcLocalToGlobal(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.empty() || !a[0].isObject()) return Value();
    movePointObject(vm, a[0], toStage(t));
    return Value();
}

Value mcGlobalToLocal(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.empty() || !a[0].isObject()) return Value();
    Matrix inverse;
    // A clip scaled to nothing along an axis has no inverse, and the point then stays as it was.
    if (toStage(t).invert(inverse)) movePointObject(vm, a[0], inverse);
    return Value();
}

// getBounds(targetSpace): the content's box in the target clip's coordinates (the clip's
// own without one), in pixels; an empty clip answers the reference player's sentinel.
Value mcGetBounds(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t) return Value();
    Matrix m;
    if (!a.empty()) {
        auto space = vm.clipOf(a[0]);
        // An argument that is not a clip gives undefined rather than falling back to the clip's
        // own space.
        if (!space) return Value();
        Matrix inverse;
        if (!toStage(space).invert(inverse)) return Value();
        // Goes from the clip to the stage and back down into the target: with the clip at 300
        // twips and the target at 100, the box shifts by 200 twips, or 10 pixels.
        m = inverse * toStage(t);
    }
    Bounds b = contentBounds(*t).transformed(m);
    Object* o = vm.newObject();
    const char* names[4] = {"xMin", "xMax", "yMin", "yMax"};
    double values[4] = {b.x0, b.x1, b.y0, b.y1};
    for (int i = 0; i < 4; ++i)
        vm.setOf(o, names[i], Value::number(b.empty() ? 6710886.4 : roundTwips(values[i] / 20)));
    return Value::object(o);
}

// hitTest(x, y[, shapeFlag]) with a point of the root, or hitTest(target) (a clip or a path
// from this one) by overlapping boxes on the stage; shapes count by their boxes.
Value mcHitTest(Vm& vm, const Value& s, Args& a) {
    auto t = self(vm, s);
    if (!t || a.empty()) return Value::boolean(false);
    Bounds mine = contentBounds(*t).transformed(toStage(t));
    if (mine.empty()) return Value::boolean(false);
    if (a.size() >= 2) {
        Point p{vm.toNumber(a[0]) * 20, vm.toNumber(a[1]) * 20};
        const Timeline& root = *vm.stage().rootTimeline();
        // The point is given in the root's coordinates while the box is on the stage, so any
        // placement of the root has to be applied to it as well.
        if (root.placed) p = root.placed->matrix.apply(p);
        return Value::boolean(p.x >= mine.x0 && p.x <= mine.x1 && p.y >= mine.y0 && p.y <= mine.y1);
    }
    auto other = vm.clipOf(a[0]);
    if (!other && a[0].isString() && !a[0].str().empty()) other = vm.resolvePath(t, a[0].str());
    if (!other) return Value::boolean(false);
    Bounds theirs = contentBounds(*other).transformed(toStage(other));
    // The comparisons include the edges, so boxes that merely touch count as a hit.
    return Value::boolean(!theirs.empty() && mine.x0 <= theirs.x1 && theirs.x0 <= mine.x1 && mine.y0 <= theirs.y1 &&
                          theirs.y0 <= mine.y1);
}

Value mcGetSwfVersion(Vm& vm, const Value& s, Args&) { return self(vm, s) ? Value::number(vm.version()) : Value(); }

// Creates no timeline: it gives scripts the MovieClip function and its prototype, while clips
// themselves come from the stage's createClip.
Value mcConstructor(Vm&, const Value&, Args&) { return Value(); }

}  // namespace

// Must run before installButtonClass, which copies properties out of vm.clipProto and would find a
// null or stale prototype there.
void installClip(Vm& vm) {
    vm.clipProto = vm.newObject();
    Object* ctor = vm.newFunction(mcConstructor, vm.clipProto);
    vm.define(vm.global, "MovieClip", Value::object(ctor));
    struct Method {
        const char* name;
        Native fn;
    };
    const Method methods[] = {
        {"play", mcPlay},
        {"stop", mcStop},
        {"gotoAndPlay", mcGotoAndPlay},
        {"gotoAndStop", mcGotoAndStop},
        {"nextFrame", mcNextFrame},
        {"prevFrame", mcPrevFrame},
        {"attachMovie", mcAttachMovie},
        {"createEmptyMovieClip", mcCreateEmptyMovieClip},
        {"duplicateMovieClip", mcDuplicateMovieClip},
        {"removeMovieClip", mcRemoveMovieClip},
        {"getDepth", mcGetDepth},
        {"getNextHighestDepth", mcGetNextHighestDepth},
        {"getInstanceAtDepth", mcGetInstanceAtDepth},
        {"swapDepths", mcSwapDepths},
        {"toString", mcToString},
        {"getBytesLoaded", mcGetBytes},
        {"getBytesTotal", mcGetBytes},
        {"localToGlobal", mcLocalToGlobal},
        {"globalToLocal", mcGlobalToLocal},
        {"getBounds", mcGetBounds},
        {"getRect", mcGetBounds},
        {"hitTest", mcHitTest},
        {"getSWFVersion", mcGetSwfVersion},
    };
    for (const Method& m : methods) vm.defineFn(vm.clipProto, m.name, m.fn);
}

}  // namespace swf::avm1
