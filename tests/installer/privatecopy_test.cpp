// Where an elevated installer may load code from: the private folder of its temporary copy,
// held shut until the copy has started, and DLLs from the system folder only.
#include "fixtures.h"
#include "installer/PrivateCopy.h"
#include "installer/qorfunction.h"
#include "winapp/handles.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

using driver::TempDir;

namespace {

struct Entry {
    std::wstring sid;
    ACCESS_MASK rights;
    BYTE flags;
    bool operator==(const Entry& other) const {
        return sid == other.sid && rights == other.rights && flags == other.flags;
    }
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << winapp::WideToAnsi(e.sid) << " rights " << std::hex << e.rights << " flags " << int(e.flags);
}

// The allowing entries of an access list, in order.
std::vector<Entry> entriesOf(const ACL* acl) {
    std::vector<Entry> entries;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(acl), i, reinterpret_cast<void**>(&ace)) ||
            ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            entries.push_back({L"(not an allowing entry)", 0, 0});
            continue;
        }
        winapp::LocalMemory<wchar_t> text;
        ConvertSidToStringSidW(&ace->SidStart, text.put());
        entries.push_back({text ? text.get() : L"?", ace->Mask, ace->Header.AceFlags});
    }
    return entries;
}

}  // namespace

// Wine keeps no access list that a folder is made with (it answers one made from the Unix
// rights), so the list is checked as the installer builds it.
TEST(PrivateCopy, FolderRightsGoToTheAccountOrWhenElevatedToAdministratorsAndSystem) {
    const std::wstring account = L"S-1-5-21-1-2-3-1001";
    winapp::LocalMemory<void> sid;
    ASSERT_TRUE(ConvertStringSidToSidW(account.c_str(), sid.put()));
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    const struct {
        bool elevated;
        std::vector<Entry> expected;
    } cases[] = {
        {false, {{account, GENERIC_ALL, inherited}}},
        {true,
         {{L"S-1-5-32-544", GENERIC_ALL, inherited},
          {L"S-1-5-18", GENERIC_ALL, inherited},
          {account, GENERIC_READ | GENERIC_EXECUTE, inherited}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elevated ? "elevated" : "not elevated");
        const LocalAcl acl = PrivateFolderAcl(sid.get(), c.elevated);
        ASSERT_TRUE(acl);
        EXPECT_EQ(entriesOf(acl.get()), c.expected);
    }
}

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

        // While it is held, nobody can change, replace or delete the copy.
        const winapp::FileHandle writer(CreateFileW(copyPath.c_str(), GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(writer) << "opened for writing";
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
