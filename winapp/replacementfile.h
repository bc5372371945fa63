// A new version of a file, written beside it and moved over it in one step once it is
// complete and checked, so that a failure at any point (a full disk, a crash, a locked file)
// leaves the old file exactly as it was and no half-written one in its place.
#pragma once

#include <string>

namespace winapp {

class ReplacementFile {
public:
    // The new version's path: the target's folder and name, a new GUID and ".new". Nothing
    // is made yet.
    explicit ReplacementFile(const std::wstring& target);
    // Deletes the new version unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::wstring& Path() const { return path_; }
    // Starts the new version as a copy of the target, writable; false when it cannot be made.
    bool CopyTarget();
    // Moves the new version over the target (replacing it, written through to the disk);
    // false, with the target untouched, when it cannot.
    bool Commit();

private:
    std::wstring target_, path_;
    bool committed_ = false;
};

}  // namespace winapp
