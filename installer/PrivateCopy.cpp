#include "installer/PrivateCopy.h"

#include "installer/PasswordUtils.h"

#include <aclapi.h>

#include <vector>

namespace {

// The SID of the account that the process runs under, and whether its token is elevated.
bool ProcessAccount(std::vector<uint8_t>& sid, bool& elevated) {
    winapp::KernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    DWORD size = 0;
    // This first call is expected to fail; it only reports the size needed.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<uint8_t> user(size);
    if (!size || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return false;
    const PSID account = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    // The SID lies inside the local buffer, so its bytes are copied out before that goes.
    sid.assign(static_cast<uint8_t*>(account), static_cast<uint8_t*>(account) + GetLengthSid(account));
    TOKEN_ELEVATION elevation{};
    DWORD got = 0;
    // A failed query counts as not elevated.
    elevated = GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &got) &&
               elevation.TokenIsElevated;
    return true;
}

std::vector<uint8_t> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    std::vector<uint8_t> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = DWORD(sid.size());
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

// The entry only points to the SID's bytes, so the vector must outlive the SetEntriesInAclW call.
// The inheritance flags pass the rights on to the file copied into the folder.
EXPLICIT_ACCESSW Grant(std::vector<uint8_t>& sid, DWORD rights) {
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = rights;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
    return access;
}

}  // namespace

LocalAcl PrivateFolderAcl(PSID account, bool elevated) {
    std::vector<uint8_t> administrators = WellKnownSid(WinBuiltinAdministratorsSid);
    std::vector<uint8_t> system = WellKnownSid(WinLocalSystemSid);
    if (administrators.empty() || system.empty()) return {};
    std::vector<uint8_t> accountSid(static_cast<uint8_t*>(account),
                                    static_cast<uint8_t*>(account) + GetLengthSid(account));
    std::vector<EXPLICIT_ACCESSW> entries;
    if (elevated) {
        entries.push_back(Grant(administrators, GENERIC_ALL));
        entries.push_back(Grant(system, GENERIC_ALL));
        // The account's processes that are not elevated can then read and start the copy but not
        // alter it; writing it relies on the administrators entry.
        entries.push_back(Grant(accountSid, GENERIC_READ | GENERIC_EXECUTE));
    } else {
        entries.push_back(Grant(accountSid, GENERIC_ALL));
    }
    LocalAcl acl;
    if (SetEntriesInAclW(ULONG(entries.size()), entries.data(), nullptr, acl.put()) != ERROR_SUCCESS) return {};
    return acl;
}

bool CreatePrivateFolder(const std::wstring& folder) {
    std::vector<uint8_t> account;
    bool elevated = false;
    if (!ProcessAccount(account, elevated)) return false;
    const LocalAcl acl = PrivateFolderAcl(account.data(), elevated);
    if (!acl) return false;
    SECURITY_DESCRIPTOR descriptor;
    // The descriptor also only points to the list, which must live until the folder exists. The
    // protected flag keeps out entries inherited from the parent directory.
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl.get(), FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    // Fails when the folder already exists, so one with other rights is not taken over.
    return CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

PrivateCopy::PrivateCopy(const std::wstring& folder, const std::wstring& name, const std::wstring& source)
    : folder_(folder), path_(folder + L"\\" + name) {
    if (!CreatePrivateFolder(folder_)) return;
    created_ = true;
    // The copy takes the installer's attributes; a read-only one could not be removed later.
    if (CopyFileW(source.c_str(), path_.c_str(), TRUE) && SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL))
        held_.reset(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held_) Discard();
}

void PrivateCopy::Discard() {
    held_.reset();
    if (!created_) return;  // someone else's folder of that name: not ours to touch
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(folder_.c_str());
}

void RemovePrivateCopy(const std::wstring& copyPath) {
    SetFileAttributesW(copyPath.c_str(), FILE_ATTRIBUTE_NORMAL);  // copies made by older builds kept the flag
    DeleteFileWait(copyPath);
    RemoveDirectoryW(copyPath.substr(0, copyPath.find_last_of(L'\\')).c_str());
}
