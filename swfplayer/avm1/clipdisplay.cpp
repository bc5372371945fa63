// How a clip shows beyond its own properties: setMask, another clip whose shapes it is
// seen through.
#include "swfplayer/avm1/vm.h"

#include "swfplayer/stage/stage.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

void unmask(Timeline& t) {
    if (auto old = t.mask.lock()) old->masking = false;
    t.mask.reset();
}

// setMask(mc): mc is a clip, or a path (a string, or what an object converts to) from the
// clip's parent; null or undefined removes the mask. True when the mask is set or removed,
// false when the path names no clip or a clip would mask itself.
Value setMask(Vm& vm, const Value& self, Args& a) {
    auto t = vm.clipOf(self);
    if (!t || a.empty()) return Value();
    if (a[0].isNullish()) {
        unmask(*t);
        vm.stage().markChanged();
        return Value::boolean(true);
    }
    auto mask = vm.clipOf(a[0]);
    if (!mask) {
        auto from = t->parent.lock();
        // A colon separates path segments here as a dot does.
        std::string path = vm.toString(a[0]);
        std::replace(path.begin(), path.end(), ':', '.');
        mask = vm.resolvePath(from ? from : t, path);
    }
    if (!mask || mask == t) return Value::boolean(false);
    unmask(*t);
    t->mask = mask;
    mask->masking = true;
    vm.stage().markChanged();
    return Value::boolean(true);
}

}  // namespace

void installClipDisplay(Vm& vm) { vm.defineFn(vm.clipProto, "setMask", setMask, kDontEnum | kOnlySwf6); }

}  // namespace swf::avm1
