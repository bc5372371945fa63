// Device fonts from TrueType data: the outlines of a font file turned into glyph shapes
// (with stb_truetype), and a FontSource over a folder of such files for the portable player.
#pragma once

#include "swfplayer/text/fontsource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace swf {

// A font with the glyphs of the characters text fields commonly show (Latin-1, Latin
// Extended-A, general punctuation, the euro sign), in DefineFont3 units. Null when the data
// is not a TrueType font. The data comes from the system, never from a movie.
std::shared_ptr<Font> fontFromTrueType(const std::vector<uint8_t>& data, const std::string& family, bool bold,
                                       bool italic);

// Reads fonts from files in one folder: family → file per style (regular, bold, italic,
// bold italic), e.g. Debian's Liberation fonts for Arial, Times New Roman and Courier New.
class FontFolder : public FontSource {
public:
    struct Files {
        std::string regular, bold, italic, boldItalic;
    };
    FontFolder(std::string folder, std::map<std::string, Files> families);
    // Liberation Sans, Serif and Mono standing in for Arial, Times New Roman, Courier New.
    static std::shared_ptr<FontFolder> liberation(const std::string& folder);

    std::shared_ptr<const Font> find(const std::string& family, bool bold, bool italic) override;

private:
    std::string folder_;
    std::map<std::string, Files> families_;
};

}  // namespace swf
