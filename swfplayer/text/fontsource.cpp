#include "swfplayer/text/fontsource.h"

namespace swf {

std::vector<std::string> deviceFamilies(const std::string& name) {
    // Each generic name: the usual Windows family, then the metric-compatible free one that
    // systems without it (Wine's own prefix among them) often have.
    if (name == "_sans") return {"Arial", "Liberation Sans", "Tahoma"};
    if (name == "_typewriter") return {"Courier New", "Liberation Mono"};
    std::vector<std::string> out;
    if (!name.empty() && name != "_serif") out.push_back(name);
    // The default of text fields, for _serif and for families the system lacks.
    for (const char* family : {"Times New Roman", "Liberation Serif", "Arial", "Tahoma"}) out.push_back(family);
    return out;
}

const Font* DeviceFonts::lookup(const std::string& family, bool bold, bool italic) {
    auto key = std::make_tuple(family, bold, italic);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, source_ ? source_->find(family, bold, italic) : nullptr).first;
    return it->second.get();
}

const Font* DeviceFonts::find(const std::string& name, bool bold, bool italic) {
    for (const std::string& family : source_ ? source_->families(name) : deviceFamilies(name))
        if (const Font* f = lookup(family, bold, italic)) return f;
    return nullptr;
}

}  // namespace swf
