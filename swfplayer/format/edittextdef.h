// Text fields (DefineEditText) as the file defines them: bounds, flags, the initial text
// and its formats, before any instance shows them (text/textfield.h lays them out).
#pragma once

#include "swfplayer/base/bitreader.h"
#include "swfplayer/format/records.h"
#include "swfplayer/format/statictext.h"
#include "swfplayer/format/textformat.h"

#include <optional>
#include <string>

namespace swf {

// Which edge of a field stays put when it takes the size of its text.
enum class AutoSize : uint8_t { kNone, kLeft, kCenter, kRight };

struct EditTextDef {
    TwipRect bounds;
    bool wordWrap = false, multiline = false, password = false, readOnly = false;
    bool noSelect = false, html = false, useOutlines = false;
    AutoSize autoSize = AutoSize::kNone;
    // The file's Border flag sets both; scripts change them apart.
    bool border = false, background = false;
    Rgba borderColor{0, 0, 0, 255}, backgroundColor{255, 255, 255, 255};
    const Font* font = nullptr;  // the embedded font named by FontID, if any
    CharFormat format;           // face, size and colour of the text (defaults when absent)
    ParagraphFormat paragraph;
    std::optional<uint16_t> maxLength;
    std::string variable;
    std::string initialText;  // UTF-8, HTML when html is set
};

// DefineEditText body after the character id; false when its fixed part cannot be read.
bool readEditText(BitReader& r, const FontLookup& fonts, EditTextDef& out);

}  // namespace swf
