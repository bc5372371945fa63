/*
 * Builds the new version under a unique name in the target's folder, where Commit can rename it
 * over the target; the destructor clears away an uncommitted one.
 */
#include "winapp/replacementfile.h"

#include <objbase.h>
#include <windows.h>

namespace winapp {

namespace {

std::wstring NewGuidText() {
    GUID guid{};
    wchar_t text[40] = L"";
    // The GUID's text needs 38 characters and a null; on failure the tick count stands in.
    if (FAILED(CoCreateGuid(&guid)) || !StringFromGUID2(guid, text, 40)) return std::to_wstring(GetTickCount64());
    return text;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::wstring& target)
    : target_(target), path_(target + L"." + NewGuidText() + L".new") {}

ReplacementFile::~ReplacementFile() {
    if (committed_) return;
    // DeleteFileW refuses a read-only file, so the attributes are reset first.
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path_.c_str());
}

bool ReplacementFile::CopyTarget() {
    // TRUE makes the copy fail rather than overwrite an existing file.
    if (!CopyFileW(target_.c_str(), path_.c_str(), TRUE)) return false;
    // The copy takes the target's attributes; a read-only one could be neither written nor
    // removed.
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(path_.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

bool ReplacementFile::Commit() {
    // A failed move leaves committed_ false, so the destructor still deletes the new version.
    committed_ =
        MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    return committed_;
}

}  // namespace winapp
