// Device fonts for the player from the system's fonts: the font file GDI chooses for a
// family and style, read with GetFontData and turned into glyph outlines by the player's
// TrueType reader, so that text looks the same wherever our programs draw it.
#pragma once

#include "swfplayer/text/fontsource.h"

namespace winapp {

class GdiFonts : public swf::FontSource {
public:
    // Null when the system has no font of that family (GDI would substitute another).
    std::shared_ptr<const swf::Font> find(const std::string& family, bool bold, bool italic) override;
};

}  // namespace winapp
