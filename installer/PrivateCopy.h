// The temporary copy of the installer that a password change starts elevated. It lives in a
// new folder of its own that other accounts cannot change, and it stays open without write
// or delete sharing until its process has started, so nobody can swap the copy or put a DLL
// beside it between the copy and the start.
#pragma once

#include "winapp/handles.h"

#include <windows.h>

#include <string>

class PrivateCopy {
public:
    // Makes the folder (a new one: an existing folder of that name is refused) and copies
    // source into it as name. Check ok() afterwards; on failure nothing is left behind.
    PrivateCopy(const std::wstring& folder, const std::wstring& name, const std::wstring& source);
    // Closing the copy leaves the folder and the file for the restarted instance to remove.
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    bool ok() const { return bool(held_); }
    const std::wstring& path() const { return path_; }
    // Removes the copy and its folder at once, when it never started.
    void Discard();

private:
    std::wstring folder_, path_;
    winapp::FileHandle held_;
    bool created_ = false;
};

using LocalAcl = winapp::LocalMemory<ACL>;

// Who may change the folder: the installer's own account, and when it runs elevated the
// administrators and SYSTEM instead (an elevated copy must not be writable by the user's
// processes that are not elevated; the account keeps reading and running it). Null when the
// list cannot be put together.
LocalAcl PrivateFolderAcl(PSID account, bool elevated);

// Makes the folder with that list and the inherited rights of the temporary directory cut
// off. False when the folder exists already or cannot be made.
bool CreatePrivateFolder(const std::wstring& folder);

// Deletes the temporary copy, waiting for it to end, and then its folder when it is empty.
void RemovePrivateCopy(const std::wstring& copyPath);
