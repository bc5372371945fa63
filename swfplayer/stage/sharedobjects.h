// Where a movie's shared objects (SharedObject.getLocal) are kept between runs: the host
// gives a store (the screensaver a folder of its own), or they live in memory for one run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace swf {

class SharedObjectStore {
public:
    virtual ~SharedObjectStore() = default;
    // The stored bytes (a .sol file) of a name made of letters, digits, '_', '-', '.' and
    // '/', or none.
    virtual std::optional<std::vector<uint8_t>> load(const std::string& name) = 0;
    // Empty bytes remove the object. False when it could not be kept.
    virtual bool save(const std::string& name, const std::vector<uint8_t>& bytes) = 0;
};

// For runs that must leave nothing behind (render, trace, tests).
class MemorySharedObjects : public SharedObjectStore {
public:
    std::optional<std::vector<uint8_t>> load(const std::string& name) override {
        auto it = objects_.find(name);
        if (it == objects_.end()) return std::nullopt;
        return it->second;
    }
    bool save(const std::string& name, const std::vector<uint8_t>& bytes) override {
        if (bytes.empty()) objects_.erase(name);
        else objects_[name] = bytes;
        return true;
    }

private:
    std::map<std::string, std::vector<uint8_t>> objects_;
};

}  // namespace swf
