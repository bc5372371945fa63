/*
 * Answers lookups on a parsed timeline: a frame's range of commands, its action lists and the
 * frame of a label. The action lookups share one binary search, and null covers both a frame
 * without an entry and an empty list.
 */
#include "swfplayer/format/timelinedef.h"

#include <algorithm>

namespace swf {

std::pair<size_t, size_t> TimelineDef::frameCommands(uint32_t frame) const {
    if (frame >= frameStarts.size()) return {0, 0};
    // With starts {0, 3, 3} and 5 commands, the frames span [0, 3), [3, 3) and [3, 5).
    size_t end = frame + 1 < frameStarts.size() ? frameStarts[frame + 1] : commands.size();
    return {frameStarts[frame], end};
}

namespace {

// Needs the entries in ascending frame order.
const FrameActions* frameActions(const std::vector<FrameActions>& all, uint32_t frame) {
    auto it =
        std::lower_bound(all.begin(), all.end(), frame, [](const FrameActions& a, uint32_t f) { return a.frame < f; });
    return it != all.end() && it->frame == frame ? &*it : nullptr;
}

}  // namespace

const ActionList* TimelineDef::actionsOf(uint32_t frame) const {
    const FrameActions* a = frameActions(actions, frame);
    return a && !a->actions.empty() ? &a->actions : nullptr;
}

const std::vector<size_t>* TimelineDef::actionPositionsOf(uint32_t frame) const {
    const FrameActions* a = frameActions(actions, frame);
    // Tests actions, not positions, so it is null exactly when actionsOf() is.
    return a && !a->actions.empty() ? &a->positions : nullptr;
}

const ActionList* TimelineDef::initActionsOf(uint32_t frame) const {
    const FrameActions* a = frameActions(actions, frame);
    return a && !a->initActions.empty() ? &a->initActions : nullptr;
}

int64_t TimelineDef::findLabel(const std::string& name) const {
    std::string key = lowerAscii(name);
    for (const FrameLabel& l : labels)
        if (l.name == key) return l.frame;
    return -1;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace swf
