// libFuzzer target: text fields. The bytes are the body of a DefineEditText tag: the field's
// definition is read, its text (HTML where it says so) parsed and laid out with device fonts,
// then given again as HTML and as plain text, each laid out. Nothing is rendered.
#include "swfplayer/format/edittextdef.h"
#include "swfplayer/text/textfield.h"
#include "swfplayer/text/truetype.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

namespace {

// The Liberation fonts, each read once for the whole run; an unknown family gets Arial's.
const swf::Font* deviceFont(const swf::CharFormat& format) {
    static auto folder = swf::FontFolder::liberation(LIBERATION_DIR);
    static std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<const swf::Font>> cache;
    auto find = [&](const std::string& family) {
        auto key = std::make_tuple(family, format.bold, format.italic);
        auto it = cache.find(key);
        if (it == cache.end()) it = cache.emplace(key, folder->find(family, format.bold, format.italic)).first;
        return it->second.get();
    };
    const swf::Font* font = find(format.face);
    return font ? font : find("Arial");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::BitReader r(data, size);
    swf::EditTextDef def;
    if (!swf::readEditText(
            r, [](uint16_t) -> const swf::Font* { return nullptr; }, def))
        return 0;
    swf::TextField field(def);
    field.layout(deviceFont);
    const std::string text = field.text();
    field.setHtmlText(text);
    field.layout(deviceFont);
    field.setText(text);
    field.layout(deviceFont);
    return 0;
}
