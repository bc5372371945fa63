/*
 * Supplies what a movie takes from Windows: the time, the zone's offset and a store for its shared
 * objects. WindowsHost bundles them, and Playback::Load calls it for each movie, then adds fonts
 * and the stop request. Times cross between the movie's milliseconds since 1970 and FILETIME ticks
 * through two helpers. Loading and saving derive the file's path from the same function, so a name
 * finds what was saved under it.
 */
#include "flashcontrol/hostservices.h"

#include "winapp/handles.h"
#include "winapp/replacementfile.h"
#include "winapp/textconv.h"
#include "winapp/wholefile.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace flashcontrol {

namespace {

// 100-ns units from 1601 to 1970.
constexpr double kEpochTicks = 116444736000000000.0;

double ticksOf(const FILETIME& f) {
    return static_cast<double>(static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime);
}

FILETIME fileTimeOf(double ticks) {
    const uint64_t t = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Files of shared objects are small; a larger one is not one of ours.
constexpr uint64_t kMaxSolBytes = 1u << 20;

}  // namespace

double SystemWallClock::nowMs() const {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return std::floor((ticksOf(now) - kEpochTicks) / 10000);
}

// Converts the instant to local time and subtracts, so the offset is positive where local time is
// ahead of UTC. A non-finite time or a failed conversion gives 0.
double SystemWallClock::localOffsetMs(double utcMs) const {
    if (!std::isfinite(utcMs)) return 0;
    // The zone's rules are known from 1970 to 3000; other instants take the nearest year's.
    const double ms = std::clamp(utcMs, 0.0, 32503680000000.0 - 1);
    SYSTEMTIME utc, local;
    const FILETIME utcFile = fileTimeOf(ms * 10000 + kEpochTicks);
    FILETIME localFile;
    if (!FileTimeToSystemTime(&utcFile, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !SystemTimeToFileTime(&local, &localFile))
        return 0;
    // Rounding to whole minutes absorbs what SYSTEMTIME drops below a millisecond: two hours ahead
    // is 72000000000 ticks, 7200000 ms, 120 minutes, and so 7200000.
    return std::round((ticksOf(localFile) - ticksOf(utcFile)) / 10000 / 60000) * 60000;
}

std::wstring FolderSharedObjects::pathOf(const std::string& name) const {
    std::wstring path = folder_ + L"\\" + winapp::Utf8ToWide(name) + L".sol";
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::optional<std::vector<uint8_t>> FolderSharedObjects::load(const std::string& name) {
    std::vector<uint8_t> bytes;
    DWORD error = 0;
    if (winapp::ReadWholeFile(pathOf(name), kMaxSolBytes, bytes, error) != winapp::FileRead::kRead) return std::nullopt;
    return bytes;
}

bool FolderSharedObjects::save(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::wstring path = pathOf(name);
    // Empty bytes mean deletion, and a file that is already gone counts as success.
    if (bytes.empty()) return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    // Every folder on the way, from the data folder down.
    for (size_t at = folder_.size(); (at = path.find(L'\\', at + 1)) != std::wstring::npos;)
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder_.c_str(), nullptr);
    winapp::ReplacementFile replacement(path);
    {
        // Opened without sharing, so the block must close the handle before Commit. A failed or
        // short write returns before Commit is reached.
        winapp::FileHandle file(CreateFileW(replacement.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size())
            return false;
    }
    return replacement.Commit();
}

swf::StageHost WindowsHost(const std::wstring& dataFolder) {
    swf::StageHost host;
    host.clock = std::make_shared<SystemWallClock>();
    if (!dataFolder.empty()) host.sharedObjects = std::make_shared<FolderSharedObjects>(dataFolder);
    return host;
}

}  // namespace flashcontrol
