// The parsed form of a timeline (the main movie's or a sprite's): per frame the display-list
// commands in file order, the frame's actions and its labels.
#pragma once

#include "swfplayer/format/filterlist.h"
#include "swfplayer/base/geometry.h"
#include "swfplayer/sound/sound.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace swf {

namespace avm1 {
struct Program;
}

struct Character;

// The decoded DoAction tags of one frame, in file order.
using ActionList = std::vector<std::shared_ptr<const avm1::Program>>;

// Clip events that need no input, as read from a little-endian CLIPEVENTFLAGS field.
enum ClipEvent : uint32_t {
    kEventLoad = 0x01,
    kEventEnterFrame = 0x02,
    kEventUnload = 0x04,
    kEventData = 0x100,
    kEventInitialize = 0x200,
    kEventConstruct = 0x40000,
};

struct ClipAction {
    uint32_t events = 0;
    std::shared_ptr<const avm1::Program> program;
};
using ClipActions = std::vector<ClipAction>;

// PlaceObject, PlaceObject2 and PlaceObject3; absent fields keep or default their values.
struct PlaceCommand {
    uint16_t depth = 0;
    bool move = false;
    bool hasCharacter = false;
    // The definition named by the tag, or null when there is none: in the main timeline one
    // defined before the tag, in a sprite one defined anywhere in the file.
    const Character* character = nullptr;
    std::optional<Matrix> matrix;  // translation in twips
    std::optional<ColorTransform> cxform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    std::optional<uint8_t> blendMode;
    std::optional<bool> visible;
    std::shared_ptr<const ClipActions> clipActions;  // onClipEvent handlers of a sprite
    std::optional<std::shared_ptr<const FilterList>> filters;
    std::optional<bool> cacheAsBitmap;
};

struct RemoveCommand {
    uint16_t depth = 0;
};

struct BackgroundCommand {
    Rgba color;
};

using Command = std::variant<PlaceCommand, RemoveCommand, BackgroundCommand, StartSoundCommand>;

struct FrameActions {
    uint32_t frame = 0;  // zero-based
    ActionList actions;
    std::vector<size_t> positions;  // per action: the index in commands of the first command after it
    ActionList initActions;         // DoInitAction: run once, before the frame's actions
};

struct FrameLabel {
    std::string name;    // lower case: labels compare without case
    uint32_t frame = 0;  // zero-based
    std::string shown;   // as the file spells it (ActionScript 3 compares and shows this)
};

struct TimelineDef {
    std::vector<Command> commands;
    std::vector<uint32_t> frameStarts;          // first command of each frame; size = frame count
    std::vector<FrameActions> actions;          // ascending frame
    std::vector<FrameLabel> labels;             // first definition of a name wins
    bool hasEnd = false;                        // an End tag closed the stream: the timeline loops
    std::shared_ptr<const SoundStream> stream;  // its stream sound, if it has one

    uint32_t frameCount() const { return static_cast<uint32_t>(frameStarts.size()); }
    // Commands of a zero-based frame as [begin, end) indices into commands.
    std::pair<size_t, size_t> frameCommands(uint32_t frame) const;
    const ActionList* actionsOf(uint32_t frame) const;
    // The positions of actionsOf(frame) among the commands (see FrameActions).
    const std::vector<size_t>* actionPositionsOf(uint32_t frame) const;
    const ActionList* initActionsOf(uint32_t frame) const;
    // Zero-based frame of a label (any case), or -1.
    int64_t findLabel(const std::string& name) const;
};

std::string lowerAscii(std::string s);

}  // namespace swf
