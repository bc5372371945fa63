// A parsed SWF movie: header, dictionary of definitions and main timeline. Immutable once
// loaded, so one Movie can serve several players (and threads).
//
//   std::string why;
//   std::shared_ptr<const swf::Movie> movie = swf::Movie::load(bytes, size, scripts, &why);
//   if (!movie) { /* cannot play: why says what is wrong */ }
//
// Loading never throws and never reads outside the given buffer: malformed tags are skipped
// as the format's robustness rules say, and limits.h bounds what a file can make us allocate.
// Only files that cannot be played at all are refused: a signature other than FWS, CWS
// (zlib) or ZWS (LZMA), version 0, FileLength below 8, or a header cut short.
#pragma once

#include "swfplayer/format/character.h"
#include "swfplayer/format/records.h"
#include "swfplayer/format/scriptdecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace swf {

class Movie {
public:
    // Script blocks are decoded by `scripts` (swf::loadMovie in player.h passes the engines
    // the player runs).
    static std::shared_ptr<const Movie> load(const uint8_t* data, size_t size, const ScriptDecoder& scripts,
                                             std::string* error = nullptr);

    int version() const { return version_; }
    // The length its header declares, in bytes (of the uncompressed file).
    uint32_t fileLength() const { return fileLength_; }
    // Frames per second from the header; a rate of 0 plays at kFallbackFrameRate.
    double frameRate() const { return frameRate_; }
    static constexpr double kFallbackFrameRate = 12.0;
    // Frames of the main timeline, counted from its ShowFrame tags (at least 1).
    uint32_t frameCount() const { return timeline_.frameCount(); }
    // Stage rectangle in twips, and its size in pixels.
    const TwipRect& stage() const { return stage_; }
    double width() const { return (static_cast<double>(stage_.xmax) - stage_.xmin) / 20.0; }
    double height() const { return (static_cast<double>(stage_.ymax) - stage_.ymin) / 20.0; }
    bool actionScript3() const { return as3_; }
    // Whether any timeline or placement of the file holds ActionScript 1/2 (frame, init or clip
    // actions).
    bool hasAvm1Scripts() const { return avm1Scripts_; }
    // The ActionScript 3 code of the file (DoABC tags of the main timeline, in file order)
    // and the classes SymbolClass links to characters (id 0: the document class). The
    // bytes are kept as read; the AS3 engine parses and checks them.
    struct AbcBlock {
        uint32_t frame = 0;  // 0-based frame of the main timeline that holds the tag
        bool lazy = false;   // kDoAbcLazyInitializeFlag: parse now, run on first use
        std::string name;
        std::vector<uint8_t> bytes;
    };
    struct SymbolClass {
        uint32_t frame = 0;
        uint16_t id = 0;
        std::string className;  // dotted: pkg.sub.Name
    };
    const std::vector<AbcBlock>& abcBlocks() const { return abc_; }
    const std::vector<SymbolClass>& symbolClasses() const { return symbolClasses_; }
    // The scenes of the main timeline (DefineSceneAndFrameLabelData), in file order: each
    // starts at a zero-based frame. Empty when the file names none.
    struct Scene {
        uint32_t frame = 0;
        std::string name;
    };
    const std::vector<Scene>& scenes() const { return scenes_; }
    // One line per kind of content the file holds that this player does not play (scripts
    // of ActionScript 3, video of codecs it does not decode, GIF bitmaps), for authors; empty when it plays everything.
    const std::vector<std::string>& unsupported() const { return unsupported_; }

    // For the player: the main timeline and the definitions by id (null if undefined).
    const TimelineDef& timeline() const { return timeline_; }
    const Character* character(uint16_t id) const;
    // Exported symbols (ExportAssets) by name, any case; the export name of a definition.
    const Character* exported(const std::string& name) const;
    std::string exportName(const Character* c) const;
    // ScriptLimits: maximum call depth and script time-out in seconds, 0 when not given.
    unsigned maxRecursion() const { return maxRecursion_; }
    unsigned scriptTimeout() const { return scriptTimeout_; }
    // The embedded font of that name (and style, when one of that style exists), or null.
    const Font* font(const std::string& name, bool bold, bool italic) const;

private:
    friend class MovieParser;
    Movie() = default;

    int version_ = 0;
    double frameRate_ = kFallbackFrameRate;
    TwipRect stage_;
    uint32_t fileLength_ = 0;
    bool as3_ = false;
    bool avm1Scripts_ = false;
    std::vector<AbcBlock> abc_;
    std::vector<SymbolClass> symbolClasses_;
    std::vector<Scene> scenes_;
    std::vector<std::string> unsupported_;
    TimelineDef timeline_;
    std::unordered_map<std::string, uint16_t> exports_;  // folded name -> id
    std::unordered_map<uint16_t, std::string> exportNames_;
    std::unordered_map<const Character*, std::string> exportsByCharacter_;  // the first name of each
    unsigned maxRecursion_ = 0, scriptTimeout_ = 0;
    std::unordered_map<uint16_t, std::unique_ptr<Character>> dictionary_;
    std::vector<const Font*> fonts_;  // in definition order
};

}  // namespace swf
