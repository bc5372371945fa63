// Device fonts: where text fields without embedded outlines get their glyphs. The player
// asks a FontSource by name; the Windows programs answer from the system's fonts, the
// portable player from TrueType files in a folder (see truetype.h).
#pragma once

#include "swfplayer/font.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace swf {

class FontSource {
public:
    virtual ~FontSource() = default;
    // A font of that family and style, or null when the system has none of that name.
    virtual std::shared_ptr<const Font> find(const std::string& family, bool bold,
                                             bool italic) = 0;
};

// The families device text is drawn with: the generic names map to the usual Windows
// families, and names the system lacks fall back to the default (Times New Roman).
std::string deviceFamily(const std::string& name);

// Caches the fonts a FontSource makes (each is converted once), including misses.
class DeviceFonts {
public:
    explicit DeviceFonts(std::shared_ptr<FontSource> source) : source_(std::move(source)) {}
    // Null only when not even the default family can be had.
    const Font* find(const std::string& name, bool bold, bool italic);

private:
    const Font* lookup(const std::string& family, bool bold, bool italic);

    std::shared_ptr<FontSource> source_;
    std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<const Font>> cache_;
};

}  // namespace swf
