// Where an elevated installer may load code from: the private folder of its temporary copy,
// held shut until the copy has started, and DLLs from the system folder only.
#include "PrivateCopy.h"
#include "fixtures.h"
#include "qorfunction.h"
#include "textconv.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

using driver::TempDir;

namespace {

// The SIDs that the folder's own access list names, and whether it keeps inherited rights out.
std::vector<std::wstring> accountsWithAccess(const std::wstring& folder, bool& isProtected) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<std::wstring> sids;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return sids;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(acl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            sids.push_back(L"(not an allowing entry)");
            continue;
        }
        LPWSTR text = nullptr;
        ConvertSidToStringSidW(&ace->SidStart, &text);
        sids.push_back(text ? text : L"?");
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sids;
}

std::wstring processAccountSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    std::vector<uint8_t> user(512);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, user.data(), DWORD(user.size()), &size);
    CloseHandle(token);
    LPWSTR text = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
    std::wstring sid = text ? text : L"";
    LocalFree(text);
    return sid;
}

} // namespace

TEST(PrivateCopy, IsHeldShutInANewFolderOfItsOwnUntilReleased) {
    TempDir dir;
    // A user's folder named outside the ANSI code page.
    const std::wstring folder = driver::widen(dir.path()) + L"\\\\\u65e5\u672c";
    const std::wstring source = driver::widen(fixtures::probeProgram());
    std::wstring copyPath;
    {
        const PrivateCopy copy(folder, L"Setup.exe", source);
        ASSERT_TRUE(copy.ok());
        copyPath = copy.path();
        EXPECT_EQ(copyPath, folder + L"\\Setup.exe");

        bool isProtected = false;
        EXPECT_EQ(accountsWithAccess(folder, isProtected), std::vector<std::wstring>{processAccountSid()})
            << "only the installer's own account (the bench runs it without elevation)";
        EXPECT_TRUE(isProtected) << "the temporary directory's rights are inherited";

        // While it is held, nobody can change, replace or delete the copy.
        HANDLE writer = CreateFileW(copyPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                    FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing";
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(copyPath.c_str())) << "deleted";
        const std::wstring planted = driver::widen(dir.file("planted.exe"));
        driver::copyFile(driver::selfDir() + "..\\driver\\recorder.exe", dir.file("planted.exe"));
        EXPECT_FALSE(MoveFileExW(planted.c_str(), copyPath.c_str(), MOVEFILE_REPLACE_EXISTING)) << "replaced";

        // A folder that already exists is never taken over, nor touched.
        const PrivateCopy second(folder, L"Other.exe", source);
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(GetFileAttributesW(copyPath.c_str()) != INVALID_FILE_ATTRIBUTES, true);
    }
    // Released, the copy stays for its process; the restarted instance removes it and the folder.
    WIN32_FILE_ATTRIBUTE_DATA copied{}, original{};
    ASSERT_TRUE(GetFileAttributesExW(copyPath.c_str(), GetFileExInfoStandard, &copied));
    ASSERT_TRUE(GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &original));
    EXPECT_EQ(copied.nFileSizeLow, original.nFileSizeLow);
    RemovePrivateCopy(copyPath);
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(PrivateCopy, AFolderThatCannotBeMadeLeavesNothing) {
    TempDir dir;
    const std::wstring folder = driver::widen(dir.file("no such folder")) + L"\\copy";
    PrivateCopy copy(folder, L"Setup.exe", driver::widen(fixtures::probeProgram()));
    EXPECT_FALSE(copy.ok());
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A DLL that someone put beside the program under the name it loads runs only with the
// system's default search, never once the program has limited it to the system folder.
TEST(DllSearch, APlantedDllBesideTheProgramNeverRuns) {
    const struct {
        const char* command;
        const char* printed;
        bool ran;
    } cases[] = {{"loaddll-plain", "loaded\n", true}, {"loaddll", "not loaded\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        const std::string probe = dir.file("probe.exe");
        fixtures::makeProbe(probe, {});
        driver::copyFile(driver::selfDir() + "planted.dll", dir.file("omberlyplant.dll"));
        const auto r = fixtures::runProbe(probe, std::string(c.command) + " omberlyplant.dll");
        EXPECT_EQ(r.output, c.printed);
        EXPECT_EQ(driver::fileExists(dir.file("omberlyplant.dll.ran")), c.ran);
    }
}
