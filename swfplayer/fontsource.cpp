/*
 * Turns a requested font name into a device font, replacing generic names with real families and
 * falling back to the default family in the same style.
 */
#include "swfplayer/fontsource.h"

namespace swf {

namespace {
const char kDefaultFamily[] = "Times New Roman";
}

std::string deviceFamily(const std::string& name) {
    if (name == "_sans") return "Arial";
    if (name == "_serif") return "Times New Roman";
    if (name == "_typewriter") return "Courier New";
    if (name.empty()) return kDefaultFamily;
    return name;
}

const Font* DeviceFonts::lookup(const std::string& family, bool bold, bool italic) {
    auto key = std::make_tuple(family, bold, italic);
    auto it = cache_.find(key);
    // A stored null counts as found, so a missing family is asked for only once.
    if (it == cache_.end())
        it = cache_.emplace(key, source_ ? source_->find(family, bold, italic) : nullptr).first;
    return it->second.get();
}

const Font* DeviceFonts::find(const std::string& name, bool bold, bool italic) {
    std::string family = deviceFamily(name);
    if (const Font* f = lookup(family, bold, italic)) return f;
    return lookup(kDefaultFamily, bold, italic);
}

}  // namespace swf
