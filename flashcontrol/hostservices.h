// What our control gives the player of its movie from Windows: the system's clock and time
// zone for the movie's dates, and a folder for its shared objects.
#pragma once

#include "swfplayer/stage/stagehost.h"

#include <string>

namespace flashcontrol {

// The clock and zone of the system, summer time included (from the zone's rules for each
// year, as the system applies them).
class SystemWallClock : public swf::WallClock {
public:
    double nowMs() const override;
    double localOffsetMs(double utcMs) const override;
};

// Each shared object as NAME.sol in the folder (subfolders for the '/' of its name); the
// folder is made on the first write. A file is replaced whole or not at all.
class FolderSharedObjects : public swf::SharedObjectStore {
public:
    explicit FolderSharedObjects(std::wstring folder) : folder_(std::move(folder)) {}
    std::optional<std::vector<uint8_t>> load(const std::string& name) override;
    bool save(const std::string& name, const std::vector<uint8_t>& bytes) override;

private:
    std::wstring pathOf(const std::string& name) const;
    std::wstring folder_;
};

// The host of a movie played from Windows: the system's clock, and shared objects in
// `dataFolder` (in memory when it is empty).
swf::StageHost WindowsHost(const std::wstring& dataFolder);

}  // namespace flashcontrol
