// The stored password: reading the two resources, rewriting SWFPIN in a real program file
// (and removing it), and the waits on files that other processes hold.
#include "fixtures.h"
#include "installer/PasswordUtils.h"
#include "installer/qorfunction.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"

#include <gtest/gtest.h>

using driver::TempDir;
using fixtures::bytesOf;

namespace {

constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// Gives the units as they are stored, still scrambled; callers pass them through ScramblePin to
// get the password.
std::wstring storedPinOf(const std::string& path) {
    const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
    return ReadStoredPin(image.get());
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

TEST(ReadStoredPin, GivesTheResourcesWholeUnits) {
    // The byte size is halved and rounded down, so 1 byte gives no unit and 3 bytes give one.
    // Units are little-endian: 3B 4E reads as 0x4E3B.
    const struct {
        const char* what;
        std::vector<fixtures::RawResource> resources;
        std::wstring expected;
    } cases[] = {
        {"no resource", {}, L""},
        {"one byte", {{"SWFPIN", {0x41}}}, L""},
        {"odd size", {{"SWFPIN", {0x41, 0x00, 0x42}}}, L"A"},
        {"whole units", {{"SWFPIN", {0x41, 0x00, 0x3B, 0x4E}}}, L"A\u4E3B"},
    };
    TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("p" + std::to_string(++n) + ".exe");
        fixtures::makeProbe(path, c.resources);
        EXPECT_EQ(storedPinOf(path), c.expected);
    }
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
    // With no units to print, the label stands alone on its line. Comparing the whole output also
    // shows that neither reader raised an error, which the probe would have printed.
    EXPECT_EQ(r.output, "pin:\nallow:0\n");
}

// ---- WriteStoredPin --------------------------------------------------------------------

TEST(WriteStoredPin, StoresTheScrambledPasswordThatTheProgramReadsBack) {
    // All four go into the same file in turn, so each write must replace the value before it.
    // Going from 11 units to 1 would reveal leftovers of a longer password, and going from 10 to
    // 25 needs the resource to grow.
    const std::wstring passwords[] = {L"open sesame", L"x", L"p\u00E4ssw\u00F6rd \u4E2D", L"replaced by a shorter one"};
    TempDir dir;
    const std::string path = makeInstaller(dir, {{"SWFPIN", bytesOf(ScramblePin(L"the old password"))}});
    for (const auto& password : passwords) {
        SCOPED_TRACE(password);
        EXPECT_EQ(WriteStoredPin(driver::widen(path), password), 1);
        // ScramblePin is its own inverse here: the function that scrambled the password on the way
        // in brings it back.
        EXPECT_EQ(ScramblePin(storedPinOf(path)), password);
        // Stored scrambled, under the neutral language, and the program still runs.
        const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
        HRSRC info = FindResourceExA(image.get(), RT_RCDATA, "SWFPIN", kNeutral);
        ASSERT_TRUE(info);
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(image.get(), info)));
        // The vector takes the resource's full size, so a stray terminator or leftover bytes
        // behind the password would make the comparison fail.
        EXPECT_EQ(std::vector<uint8_t>(data, data + SizeofResource(image.get(), info)), bytesOf(ScramblePin(password)));
        // The probe reads SWFPIN from its own module and unscrambles it before printing, hence the
        // plain password is expected and not the stored form.
        const auto r = fixtures::runProbe(path, "pin");
        EXPECT_EQ(fixtures::printedUnits(r.output, "pin"), password);
    }
}

TEST(WriteStoredPin, AnEmptyPasswordRemovesSwfpinAndKeepsEveryOtherResource) {
    TempDir dir;
    const std::string path = makeInstaller(dir, {{"SWFPIN", bytesOf(ScramblePin(L"secret"))}});
    const auto before = resourcesOf(path);
    // With exactly one SWFPIN present at the start, the removal has something to do and the
    // expected list is one entry shorter than this one.
    ASSERT_EQ(std::count_if(before.begin(), before.end(), isPinResource), 1);

    EXPECT_EQ(WriteStoredPin(driver::widen(path), L""), 1);

    EXPECT_EQ(storedPinOf(path), L"");
    const auto after = resourcesOf(path);
    std::vector<winapp::ProgramResource> expected;
    for (const auto& r : before)
        if (!isPinResource(r)) expected.push_back(r);
    ASSERT_EQ(after.size(), expected.size());
    // Entries are matched by content and not by position, so this test allows the rewritten file
    // to list its resources in another order. Equal sizes together with one match for each
    // expected entry leave no room for an extra one.
    for (const auto& r : expected)
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const auto& a) { return sameResource(a, r); }), 1)
            << "a resource changed or went missing";
    // Resources looked up as the program does, and the program still runs.
    const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
    // NOTES, the entry with number 7 and MAINICON come from the probe's own resources, not from
    // makeInstaller. They cover a name in two languages, a numeric name and another resource type,
    // which a rewrite could lose separately.
    EXPECT_TRUE(FindResourceExA(image.get(), RT_RCDATA, "NOTES", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
    EXPECT_TRUE(FindResourceExA(image.get(), RT_RCDATA, "NOTES", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
    EXPECT_TRUE(FindResourceA(image.get(), MAKEINTRESOURCEA(7), RT_RCDATA));
    EXPECT_TRUE(FindResourceA(image.get(), "MAINICON", RT_GROUP_ICON));
    const auto r = fixtures::runProbe(path, "pin");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "pin:\nallow:1\n");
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
    // The hold of 1000 ms is shorter than the 3000 ms limit, so early tries fail and a later one
    // succeeds.
    fixtures::HeldFile held(path, 1000);
    EXPECT_EQ(WriteStoredPin(driver::widen(path), L"new"), 1);
    EXPECT_EQ(ScramblePin(storedPinOf(path)), L"new");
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
