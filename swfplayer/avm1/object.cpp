/*
 * Keeps properties in creation order in two parallel vectors, props_ and keys_, with one position
 * per property. Keys are interned names, compared by pointer. Adding or removing can move
 * properties, so pointers and references from find and add must not be kept across it.
 */
#include "swfplayer/avm1/object.h"

namespace swf::avm1 {

namespace {
// Objects with few properties are searched directly; larger ones get a hash index.
constexpr size_t kIndexFrom = 12;
}  // namespace

Object::~Object() {
    for (const StringData* k : keys_) k->release();
}

Property* Object::find(const std::string& key) {
    const StringData* name = names_.find(key);
    // A name the table does not know cannot be a key here, since keys_ holds its names.
    return name ? find(name) : nullptr;
}

Property* Object::find(const StringData* key) {
    if (index_.empty()) {
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key) return &props_[i];
        return nullptr;
    }
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &props_[it->second];
}

Property& Object::add(const std::string& key, const std::string& name, Value v, uint32_t flags) {
    const StringData* k = names_.intern(key);
    Property& p = add(k, name, std::move(v), flags);
    // The other add took its own hold, so the one from intern is dropped.
    k->release();
    return p;
}

Property& Object::add(const StringData* key, const std::string& name, Value v, uint32_t flags) {
    Property p;
    p.name = name;
    p.value = std::move(v);
    p.flags = flags;
    props_.push_back(std::move(p));
    key->retain();
    keys_.push_back(key);
    // The 12th property builds the index over all keys; later ones just join it.
    if (!index_.empty() || keys_.size() >= kIndexFrom) {
        if (index_.empty()) reindex();
        else index_.emplace(key, static_cast<uint32_t>(keys_.size() - 1));
    }
    return props_.back();
}

bool Object::remove(const std::string& key) {
    const StringData* name = names_.find(key);
    for (size_t i = 0; name && i < keys_.size(); ++i) {
        if (keys_[i] != name) continue;
        props_.erase(props_.begin() + static_cast<ptrdiff_t>(i));
        keys_.erase(keys_.begin() + static_cast<ptrdiff_t>(i));
        // Positions after i have dropped by one. The index stays in use even below 12 properties.
        if (!index_.empty()) reindex();
        name->release();
        return true;
    }
    return false;
}

void Object::reindex() {
    index_.clear();
    for (size_t i = 0; i < keys_.size(); ++i) index_[keys_[i]] = static_cast<uint32_t>(i);
}

}  // namespace swf::avm1
