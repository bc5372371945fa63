// Device fonts: where text fields without embedded outlines get their glyphs. The player
// asks a FontSource by name; the Windows programs answer from the system's fonts, the
// portable player from TrueType files in a folder (see truetype.h).
#pragma once

#include "swfplayer/format/font.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace swf {

// The families to try, in order, for a device font name: the generic names map to the
// usual Windows families (then their free equivalents), other names to themselves, and
// both fall back to the default of text fields (Times New Roman) and common families.
std::vector<std::string> deviceFamilies(const std::string& name);

class FontSource {
public:
    virtual ~FontSource() = default;
    // A font of that family and style, or null when the system has none of that name.
    virtual std::shared_ptr<const Font> find(const std::string& family, bool bold, bool italic) = 0;
    // The families to try for a device font name. A source with its own configuration of
    // the generic names (_sans, _serif, _typewriter), as fontconfig's rules are on other
    // systems, answers with it; by default deviceFamilies.
    virtual std::vector<std::string> families(const std::string& name) { return deviceFamilies(name); }
};

// Caches the fonts a FontSource makes (each is converted once), including misses.
class DeviceFonts {
public:
    explicit DeviceFonts(std::shared_ptr<FontSource> source) : source_(std::move(source)) {}
    // The first family of deviceFamilies(name) the source has, or null.
    const Font* find(const std::string& name, bool bold, bool italic);

private:
    const Font* lookup(const std::string& family, bool bold, bool italic);

    std::shared_ptr<FontSource> source_;
    std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<const Font>> cache_;
};

}  // namespace swf
