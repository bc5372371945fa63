// The stored password: reading the two resources, rewriting SWFPIN in a real program file
// (and removing it), and the waits on files that other processes hold.
#include "fixtures.h"
#include "installer/PasswordUtils.h"
#include "installer/qorfunction.h"
#include "winapp/errors.h"
#include "winapp/textconv.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using driver::TempDir;
using fixtures::bytesOf;

namespace {

constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

StoredPin storedPinOf(const std::string& path) {
    const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
    return ReadStoredPin(image.get());
}

// The probe's argument for a typed password: its UTF-16 units in hex.
std::string hexUnits(const std::wstring& text) {
    std::string out;
    char unit[8];
    for (wchar_t c : text) {
        std::snprintf(unit, sizeof unit, "%04x", unsigned(c));
        out += unit;
    }
    return out;
}

// Whether the bytes occur anywhere in the file.
bool fileHolds(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> file = driver::readFile(path);
    return std::search(file.begin(), file.end(), bytes.begin(), bytes.end()) != file.end();
}

// A failed read is recorded as a test failure but does not stop the caller, which goes on with
// whatever the vector holds.
std::vector<winapp::ProgramResource> resourcesOf(const std::string& path) {
    std::vector<winapp::ProgramResource> resources;
    EXPECT_TRUE(winapp::ReadProgramResources(driver::widen(path), resources)) << path;
    return resources;
}

// The language takes part because one name can occur in several languages, as NOTES does in the
// probe; without it two such entries could be confused.
bool sameResource(const winapp::ProgramResource& a, const winapp::ProgramResource& b) {
    return a.type == b.type && a.name == b.name && a.language == b.language && a.bytes == b.bytes;
}

// 10 is the numeric value of RT_RCDATA, written out here because the comparison is with a
// wide-character resource id.
bool isPinResource(const winapp::ProgramResource& r) {
    return r.type == winapp::ResourceId(MAKEINTRESOURCEW(10)) && r.name == winapp::ResourceId(L"SWFPIN");
}

// An installer-like program file: the probe with its own resources and a payload.
std::string makeInstaller(const TempDir& dir, const std::vector<fixtures::RawResource>& extra = {}) {
    // SWFMODIFYPIN is stored as 1, which is why the probe prints "allow:1" for files made here. No
    // SWFPIN is added unless the caller passes one in extra.
    const std::string path = dir.file("Setup.exe");
    std::vector<fixtures::RawResource> resources = {
        {"TITLE", bytesOf(std::wstring(L"My Saver"))}, {"SCR", {'M', 'Z', 0, 1, 2}}, {"SWFMODIFYPIN", {1}}};
    resources.insert(resources.end(), extra.begin(), extra.end());
    fixtures::makeProbe(path, resources);
    return path;
}

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it gives
// 0x20, that is 32 ms.
DWORD elapsedSince(DWORD start) { return GetTickCount() - start; }

}  // namespace

// ---- the readers -----------------------------------------------------------------------

// Builds made before the hash stored the password substituted: they keep opening with it.
TEST(ReadStoredPin, TheOlderSubstitutedFormMatchesItsPassword) {
    const struct {
        const char* what;
        std::vector<fixtures::RawResource> resources;
        std::wstring password;  // empty: no password
    } cases[] = {
        {"no resource", {}, L""},
        {"one byte", {{"SWFPIN", {0x41}}}, L""},
        {"odd size", {{"SWFPIN", {0x41, 0x00, 0x42}}}, ScramblePin(L"A")},
        {"whole units", {{"SWFPIN", {0x41, 0x00, 0x3B, 0x4E}}}, ScramblePin(L"A\u4E3B")},
        {"a password", {{"SWFPIN", bytesOf(ScramblePin(L"open sesame"))}}, L"open sesame"},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("p" + std::to_string(++n) + ".exe");
        fixtures::makeProbe(path, c.resources);
        const StoredPin stored = storedPinOf(path);
        EXPECT_EQ(stored.Present(), !c.password.empty());
        if (!stored.Present()) continue;
        EXPECT_TRUE(stored.Matches(c.password));
        EXPECT_FALSE(stored.Matches(c.password + L" "));
        EXPECT_FALSE(stored.Matches(L""));
    }
}

// A hash whose fields are out of range is a damaged resource, never a password that nothing
// matches (the build would be locked) nor one that costs hours to check.
TEST(ReadStoredPin, AHashOutOfRangeIsDamaged) {
    const std::vector<uint8_t> good = StoredPin::Hash(L"x").Bytes();
    ASSERT_EQ(good.size(), 60u);
    auto withIterations = [&](uint32_t n) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(n >> (8 * i));
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"a byte too many",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }()},
        {"no iterations", withIterations(0)},
        {"past the limit", withIterations(StoredPin::kMaxIterations + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(StoredPin::FromResource(c.bytes), winapp::EReadError);
    }
    EXPECT_TRUE(StoredPin::FromResource(withIterations(1)).Present());
}

TEST(ReadModifyAllowed, LooksAtTheFirstByteOnly) {
    const struct {
        const char* what;
        std::vector<fixtures::RawResource> resources;
        bool expected;
    } cases[] = {
        {"no resource", {}, false},
        {"zero", {{"SWFMODIFYPIN", {0}}}, false},
        {"one", {{"SWFMODIFYPIN", {1}}}, true},
        {"any nonzero", {{"SWFMODIFYPIN", {0x80}}}, true},
        {"later bytes are not read", {{"SWFMODIFYPIN", {0, 1, 1}}}, false},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("p" + std::to_string(++n) + ".exe");
        fixtures::makeProbe(path, c.resources);
        // The image has to stay loaded while the reader runs, because the resource bytes lie
        // inside it.
        const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
        EXPECT_EQ(ReadModifyAllowed(image.get()), c.expected);
    }
}

TEST(PasswordResources, EmptyOnesMeanNoPasswordAndNoChange) {
    const auto r = fixtures::runProbe(fixtures::probeProgram("probe_empty.exe"), "pin");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "present:0\nallow:0\n");
}

// ---- WriteStoredPin --------------------------------------------------------------------

// The file keeps a salted hash: the program checks a typed password against it, and neither
// the password nor its older substituted form is anywhere in the file.
TEST(WriteStoredPin, StoresAHashThatOnlyThePasswordMatches) {
    const std::wstring passwords[] = {L"open sesame", L"x", L"p\u00E4ssw\u00F6rd \u4E2D", L"replaced by a shorter one"};
    TempDir dir;
    const std::string path = makeInstaller(dir, {{"SWFPIN", bytesOf(ScramblePin(L"the old password"))}});
    std::vector<uint8_t> previous;
    for (const auto& password : passwords) {
        SCOPED_TRACE(password);
        EXPECT_EQ(WriteStoredPin(driver::widen(path), password), 1);
        // Stored under the neutral language, and the program still runs and checks it.
        const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
        HRSRC info = FindResourceExA(image.get(), RT_RCDATA, "SWFPIN", kNeutral);
        ASSERT_TRUE(info);
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(image.get(), info)));
        const std::vector<uint8_t> stored(data, data + SizeofResource(image.get(), info));
        EXPECT_NE(stored, previous);
        previous = stored;
        EXPECT_EQ(fixtures::runProbe(path, "pin " + hexUnits(password)).output, "present:1\nmatches:1\nallow:1\n");
        EXPECT_EQ(fixtures::runProbe(path, "pin " + hexUnits(password + L"!")).output,
                  "present:1\nmatches:0\nallow:1\n");
        // (A one-letter password's bytes occur in any program.)
        for (const std::wstring& form : {password, ScramblePin(password)}) {
            if (form.size() < 4) continue;
            EXPECT_FALSE(fileHolds(path, bytesOf(form))) << "UTF-16 text of the password is in the file";
            EXPECT_FALSE(fileHolds(path, bytesOf(winapp::WideToUtf8(form))))
                << "UTF-8 text of the password is in the file";
        }
    }
    // The same password twice: a new salt each time.
    EXPECT_EQ(WriteStoredPin(driver::widen(path), passwords[0]), 1);
    const std::vector<uint8_t> first = StoredPin::Hash(passwords[0]).Bytes(),
                               second = StoredPin::Hash(passwords[0]).Bytes();
    EXPECT_NE(first, second);
}

TEST(WriteStoredPin, AnEmptyPasswordRemovesSwfpinAndKeepsEveryOtherResource) {
    TempDir dir;
    const std::string path = makeInstaller(dir, {{"SWFPIN", bytesOf(ScramblePin(L"secret"))}});
    const auto before = resourcesOf(path);
    ASSERT_EQ(std::count_if(before.begin(), before.end(), isPinResource), 1);

    EXPECT_EQ(WriteStoredPin(driver::widen(path), L""), 1);

    EXPECT_FALSE(storedPinOf(path).Present());
    const auto after = resourcesOf(path);
    std::vector<winapp::ProgramResource> expected;
    for (const auto& r : before)
        if (!isPinResource(r)) expected.push_back(r);
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& r : expected)
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const auto& a) { return sameResource(a, r); }), 1)
            << "a resource changed or went missing";
    // Resources looked up as the program does, and the program still runs.
    const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
    EXPECT_TRUE(FindResourceExA(image.get(), RT_RCDATA, "NOTES", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
    EXPECT_TRUE(FindResourceExA(image.get(), RT_RCDATA, "NOTES", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
    EXPECT_TRUE(FindResourceA(image.get(), MAKEINTRESOURCEA(7), RT_RCDATA));
    EXPECT_TRUE(FindResourceA(image.get(), "MAINICON", RT_GROUP_ICON));
    const auto r = fixtures::runProbe(path, "pin");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "present:0\nallow:1\n");
}

TEST(WriteStoredPin, RemovingAMissingPasswordChangesNoResource) {
    TempDir dir;
    const std::string path = makeInstaller(dir);
    const auto before = resourcesOf(path);
    EXPECT_EQ(WriteStoredPin(driver::widen(path), L""), 1);
    const auto after = resourcesOf(path);
    ASSERT_EQ(after.size(), before.size());
    // Stricter than the test above: with nothing to remove, even the order of the resources has to
    // stay the same.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(sameResource(after[i], before[i])) << i;
}

TEST(WriteStoredPin, GivesZeroForAFileWithoutResourceSection) {
    TempDir dir;
    const std::string path = dir.file("notes.txt");
    driver::writeFile(path, "not a program", 13);
    // Storing and removing are both tried, since each has to report 0 by itself and leave the 13
    // bytes alone.
    EXPECT_EQ(WriteStoredPin(driver::widen(path), L"pin"), 0);
    EXPECT_EQ(WriteStoredPin(driver::widen(path), L""), 0);
    EXPECT_EQ(driver::readFile(path), bytesOf(std::string("not a program")));
}

TEST(WriteStoredPin, GivesZeroAfterTheLimitWhenAnotherProcessHoldsTheFile) {
    TempDir dir;
    const std::string path = makeInstaller(dir, {{"SWFPIN", bytesOf(ScramblePin(L"old"))}});
    // Read before the file is taken, because the holder shares it with nobody and a read would
    // fail afterwards.
    const auto bytes = driver::readFile(path);
    // A hold of 60 seconds far outlasts the 3000 ms limit, so it is the limit that ends the wait
    // and not the holder.
    fixtures::HeldFile held(path, 60000);
    const DWORD start = GetTickCount();
    EXPECT_EQ(WriteStoredPin(driver::widen(path), L"new"), 0);
    const DWORD elapsed = elapsedSince(start);
    // Strictly greater, because the rule for write access gives up past 3000 ms and not at it. The
    // 2000 ms on top leave room for a slow machine.
    EXPECT_GT(elapsed, 3000u);
    EXPECT_LT(elapsed, 3000u + 2000u) << "gave up long after the limit";
    // The holder has to end before the file can be read back for the comparison.
    held.holder.kill();
    EXPECT_EQ(driver::readFile(path), bytes) << "the file was touched";
}

TEST(WriteStoredPin, WritesOnceAnotherProcessLetsTheFileGoWithinTheLimit) {
    TempDir dir;
    const std::string path = makeInstaller(dir);
    fixtures::HeldFile held(path, 1000);
    EXPECT_EQ(WriteStoredPin(driver::widen(path), L"new"), 1);
    EXPECT_TRUE(storedPinOf(path).Matches(L"new"));
}

// No room for the new file: the old one stays byte for byte, and nothing is left beside it.
TEST(WriteStoredPin, OnAFullDiskLeavesTheFileAsItWas) {
    const char* smallDisk = std::getenv("WINEBENCH_SMALL_DISK");
    if (!smallDisk) GTEST_SKIP() << "no small disk (the bench makes one when it runs as root)";
    const std::string folder = std::string(smallDisk) + "/full";
    TempDir source;
    const std::string built = makeInstaller(source, {{"SWFPIN", bytesOf(ScramblePin(L"old"))}});
    const std::wstring dirPath = driver::windowsPathOf(folder);
    ASSERT_TRUE(CreateDirectoryW(dirPath.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring installer = dirPath + L"\\Setup.exe", filler = dirPath + L"\\filler.bin";
    ASSERT_TRUE(CopyFileW(driver::widen(built).c_str(), installer.c_str(), FALSE));
    {
        winapp::FileHandle fill(
            CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(fill);
        const std::vector<uint8_t> block(64 * 1024, 0xAA);
        DWORD written = 0;
        for (int i = 0; i < 4096 && WriteFile(fill.get(), block.data(), DWORD(block.size()), &written, nullptr) &&
                        written == block.size();
             ++i) {
        }
        // Whatever room the last block left is taken byte by byte.
        uint8_t one = 0xAA;
        while (WriteFile(fill.get(), &one, 1, &written, nullptr) && written == 1) {
        }
    }
    const std::string installerPath = winapp::WideToAnsi(installer);
    const auto before = driver::readFile(installerPath);
    EXPECT_EQ(WriteStoredPin(installer, L"new"), 0);
    EXPECT_EQ(driver::readFile(installerPath), before);
    EXPECT_TRUE(storedPinOf(installerPath).Matches(L"old"));
    std::vector<std::wstring> left;
    for (const auto& entry : driver::findEntries(dirPath + L"\\*"))
        if (entry.cFileName[0] != L'.') left.push_back(entry.cFileName);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L"Setup.exe", L"filler.bin"}));
    DeleteFileW(filler.c_str());
    DeleteFileW(installer.c_str());
    RemoveDirectoryW(dirPath.c_str());
}

// ---- file waits ------------------------------------------------------------------------

TEST(CanOpenReadWrite, IsTrueOnlyForAnExistingFileNobodyHolds) {
    TempDir dir;
    const std::string free = dir.file("free.bin"), held = dir.file("held.bin");
    // Both files are made alike, so the holder alone accounts for the different answers.
    for (const auto& p : {free, held}) driver::writeFile(p, "x", 1);
    fixtures::HeldFile holder(held, 60000);
    const struct {
        std::string path;
        bool expected;
    } cases[] = {{free, true}, {held, false}, {dir.file("missing.bin"), false}, {dir.path(), false}};
    for (const auto& c : cases) EXPECT_EQ(CanOpenReadWrite(driver::widen(c.path)), c.expected) << c.path;
    EXPECT_TRUE(driver::fileExists(free)) << "the check must not create or remove the file";
}

TEST(DeleteFileWait, DeletesAFileAndLeavesWhatIsNoFileAtOnce) {
    TempDir dir;
    const std::string file = dir.file("copy.exe");
    driver::writeFile(file, "x", 1);
    DeleteFileWait(driver::widen(file));
    EXPECT_FALSE(driver::fileExists(file));

    const std::string folder = dir.file("folder");
    CreateDirectoryA(folder.c_str(), nullptr);
    // One measurement spans both calls. A single wait up to the 5000 ms limit would already break
    // the bound of 1000 ms.
    DWORD start = GetTickCount();
    DeleteFileWait(driver::widen(folder));
    DeleteFileWait(driver::widen(dir.file("missing.exe")));
    EXPECT_LT(elapsedSince(start), 1000u) << "nothing to wait for";
    EXPECT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DeleteFileWait, DeletesAFileOnceItsHolderLetsGo) {
    TempDir dir;
    const std::string file = dir.file("copy.exe");
    driver::writeFile(file, "x", 1);
    fixtures::HeldFile held(file, 1000);
    DeleteFileWait(driver::widen(file));
    EXPECT_FALSE(driver::fileExists(file));
}

TEST(DeleteFileWait, GivesUpAtTheLimitOnAFileThatStaysLocked) {
    TempDir dir;
    const std::string file = dir.file("copy.exe");
    driver::writeFile(file, "x", 1);
    fixtures::HeldFile held(file, 60000);
    const DWORD start = GetTickCount();
    // The call returns nothing, so giving up shows only in the time it took and in the file still
    // being there.
    DeleteFileWait(driver::widen(file));
    const DWORD elapsed = elapsedSince(start);
    // The delete rule stops at 5000 ms itself, hence "at least" here where the write test asks for
    // more than its limit.
    EXPECT_GE(elapsed, 5000u);
    EXPECT_LT(elapsed, 5000u + 2000u);
    EXPECT_TRUE(driver::fileExists(file));
}

// ---- the rhythm of the waits, on a clock that only moves when the wait sleeps -----------

namespace {

struct FakeClock {
    explicit FakeClock(DWORD start) : now(start) {}
    DWORD now;
    std::vector<DWORD> tries;  // the time of each try, from the start
    std::vector<DWORD> sleeps;
    // Both functions capture this, so the FakeClock must outlive the clock it hands out and stay
    // at its address. Time moves by the slept amount and by nothing else, which makes the tries
    // exactly predictable.
    WaitClock clock() {
        return {[this] { return now; },
                [this](DWORD ms) {
                    sleeps.push_back(ms);
                    now += ms;
                }};
    }
};

// The last value is included: 3200 gives 17 times from 0 to 3200, and 5000 gives 26.
std::vector<DWORD> everyPauseUpTo(DWORD last) {
    std::vector<DWORD> times;
    for (DWORD t = 0; t <= last; t += 200) times.push_back(t);
    return times;
}

}  // namespace

TEST(RetryWithin, TriesAtOnceThenEvery200MsUntilTheLimitRule) {
    const struct {
        const char* what;
        DWORD limit;
        WaitLimit rule;
        // Starting at 0xFFFFFF00 the counter wraps after 256 ms, between the tries at 200 and 400.
        // Starting at 0xFFFFF000 it wraps after 4096 ms, between those at 4000 and 4200.
        DWORD start;
        std::vector<DWORD> tries;
    } cases[] = {
        // At exactly 3000 ms one more try follows after the pause.
        {"write access", 3000, WaitLimit::MoreThan, 1000, everyPauseUpTo(3200)},
        {"delete", 5000, WaitLimit::AtLeast, 1000, everyPauseUpTo(5000)},
        // A wrap of the tick counter during the wait does not stretch it.
        {"write access across a wrap", 3000, WaitLimit::MoreThan, 0xFFFFFF00u, everyPauseUpTo(3200)},
        {"delete across a wrap", 5000, WaitLimit::AtLeast, 0xFFFFF000u, everyPauseUpTo(5000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock fake(c.start);
        const bool ok = RetryWithin(
            [&] {
                // The difference is unsigned, so the recorded times keep rising across a wrap and
                // can be compared with the plain list.
                fake.tries.push_back(fake.now - c.start);
                return false;
            },
            c.limit, c.rule, fake.clock());
        EXPECT_FALSE(ok);
        EXPECT_EQ(fake.tries, c.tries);
        // One pause fewer than tries: after the last failure the wait returns without sleeping
        // again. For write access that is 17 tries and 16 pauses.
        EXPECT_EQ(fake.sleeps, std::vector<DWORD>(c.tries.size() - 1, 200));
    }
}

TEST(RetryWithin, StopsAtTheFirstSuccess) {
    FakeClock fake(0);
    int tries = 0;
    // The tries come at 0, 200 and 400 ms on the fake clock. Success at the third ends the wait,
    // so two pauses are recorded.
    EXPECT_TRUE(RetryWithin([&] { return ++tries == 3; }, 3000, WaitLimit::MoreThan, fake.clock()));
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(fake.sleeps, std::vector<DWORD>(2, 200));

    FakeClock atOnce(0);
    EXPECT_TRUE(RetryWithin([] { return true; }, 5000, WaitLimit::AtLeast, atOnce.clock()));
    EXPECT_TRUE(atOnce.sleeps.empty()) << "the first try comes without delay";
}
