// The installer's general helpers: the message box's flags and real boxes, the string and
// path helpers, and the two process starters caught by a recording program.
#include "fixtures.h"
#include "installer/qorfunction.h"
#include "winapp/textconv.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

using driver::TempDir;

namespace {

// The same value as MB_TOPMOST. The table below leaves this bit out of its rows, and the
// comparison adds it to each expected value.
constexpr UINT kTopmost = 0x40000;

// The log that a recorder copy writes: one command line per start.
std::string waitForLog(const std::string& recorderCopy) {
    // A recorder copy logs beside itself under its full name plus ".log", so "a.exe" writes
    // "a.exe.log". Callers pass the program's path, not the log's.
    const std::string log = recorderCopy + ".log";
    std::string text;
    // The file can exist before its line is complete, so only a final newline counts as done. Each
    // poll replaces the text, so a partial read is not kept. The outcome of the wait is not
    // reported: callers see a failed start as empty text.
    driver::waitUntil([&] {
        if (!driver::fileExists(log)) return false;
        const auto bytes = driver::readFile(log);
        text.assign(bytes.begin(), bytes.end());
        return !text.empty() && text.back() == '\n';
    });
    return text;
}

}  // namespace

// ---- AppMessageBox ---------------------------------------------------------------------

TEST(AppMessageBoxFlags, MapsEachCodeToItsGroupAndAddsTopmost) {
    // Rows with three equal codes would still pass if two parameters were swapped; the mixed rows
    // catch that. For example 4, 3, 2 gives 3 | 0x10 | 0x100, and with the topmost bit 0x40113.
    const struct {
        int buttons, icon, defaultButton;
        UINT flags;
    } cases[] = {
        {1, 1, 1, MB_OK | MB_ICONINFORMATION | MB_DEFBUTTON1},
        {2, 2, 2, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2},
        {3, 3, 3, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON3},          // code 3 is MB_YESNO, whose value is 4
        {4, 4, 4, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON4},  // code 4 is MB_YESNOCANCEL, value 3
        {3, 1, 1, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON1},    // the install question
        {1, 4, 1, MB_OK | MB_ICONWARNING | MB_DEFBUTTON1},           // a wrong password
        {4, 3, 2, MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON2},
        // 0, negative and above 4 behave like 1.
        {0, 0, 0, MB_OK | MB_ICONINFORMATION | MB_DEFBUTTON1},
        {-1, -3, -4, MB_OK | MB_ICONINFORMATION | MB_DEFBUTTON1},
        {5, 9, 9, MB_OK | MB_ICONINFORMATION | MB_DEFBUTTON1},
        {INT_MIN, INT_MAX, 0x100, MB_OK | MB_ICONINFORMATION | MB_DEFBUTTON1},
        {2, 0, 4, MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppMessageBoxFlags(c.buttons, c.icon, c.defaultButton), c.flags | kTopmost)
            << "codes " << c.buttons << ", " << c.icon << ", " << c.defaultButton;
}

// Real boxes of a probe process: its application window gives caption and owner.
TEST(AppMessageBox, ShowsTheBoxOfTheCodesOwnedAndCaptionedByTheApplicationWindow) {
    // Where a box has more than one button, the pressed one differs from the default one, so a
    // result that merely echoed the default would fail.
    const struct {
        const char* codes;
        std::vector<int> buttonIds;
        driver::BoxIcon icon;
        int defaultButton;
        int press;
    } cases[] = {
        {"3 1 1", {IDYES, IDNO}, driver::BoxIcon::Information, IDYES, IDNO},
        {"4 3 2", {IDYES, IDNO, IDCANCEL}, driver::BoxIcon::Error, IDNO, IDCANCEL},
        {"2 2 2", {IDOK, IDCANCEL}, driver::BoxIcon::Question, IDCANCEL, IDOK},
        {"1 4 1", {IDOK}, driver::BoxIcon::Warning, IDOK, IDOK},
        {"0 0 0", {IDOK}, driver::BoxIcon::Information, IDOK, IDOK},
        {"9 9 9", {IDOK}, driver::BoxIcon::Information, IDOK, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        // A message box blocks the thread that shows it until it is answered, so the box runs in
        // another process and the test drives it from outside.
        auto probe = driver::Process::start(fixtures::probeProgram(),
                                            std::string("msgbox \"Install screen saver\" \"Install it?\" ") + c.codes);
        const HWND box = driver::waitForMessageBox(probe.pid());
        ASSERT_TRUE(box);
        const auto info = driver::readMessageBox(box);
        // Searched by class and process only; the title is left open because it is checked
        // separately below.
        const HWND application = driver::findTopWindow("TApplication", nullptr, probe.pid());
        ASSERT_TRUE(application);
        EXPECT_EQ(info.owner, application);
        EXPECT_EQ(driver::windowText(application), "Install screen saver");
        EXPECT_FALSE(IsWindowVisible(application));
        EXPECT_FALSE(IsWindowEnabled(application)) << "the owner is disabled while the box is up";
        EXPECT_EQ(info.caption, "Install screen saver");
        EXPECT_EQ(info.text, "Install it?");
        // Compared as sets, because the order in which the buttons are found does not matter.
        EXPECT_EQ(std::set<int>(info.buttonIds.begin(), info.buttonIds.end()),
                  std::set<int>(c.buttonIds.begin(), c.buttonIds.end()));
        EXPECT_EQ(info.icon, c.icon);
        EXPECT_EQ(info.defaultButton, c.defaultButton);
        // The press ends the box and with it the probe, so everything about the box and its owner
        // has to be read before this point.
        driver::pressBoxButton(box, c.press);
        EXPECT_EQ(probe.wait(), c.press) << "the box's answer is the result";
    }
}

// An empty caption must reach the system as an empty string: MessageBox given a null caption shows
// its own default title instead.
TEST(AppMessageBox, CaptionIsEmptyWhenTheApplicationWindowHasNoText) {
    auto probe = driver::Process::start(fixtures::probeProgram(), "msgbox \"\" \"Text\" 1 1 1");
    const HWND box = driver::waitForMessageBox(probe.pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::readMessageBox(box).caption, "");
    driver::pressBoxButton(box, IDOK);
    EXPECT_EQ(probe.wait(), IDOK);
}

// ---- string and path helpers -----------------------------------------------------------

TEST(AddTrailingBackslash, AddsOneBackslashUnlessTheLastByteIsOne) {
    // An empty path stays empty, since a lone backslash would mean the root of the current drive.
    // A forward slash does not count as a trailing separator, so "a/" still gets a backslash.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\Temp", "C:\\Temp\\"},
        {"C:\\Temp\\", "C:\\Temp\\"},
        {"", ""},
        {"C:", "C:\\"},
        {"a/", "a/\\"},
        // Only the last byte is looked at: a double-byte character ending in 0x5C counts.
        {"dir\x83\x5C", "dir\x83\x5C"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddTrailingBackslash(c.path), c.expected) << '"' << c.path << '"';
}

// A count equal to the length empties the string, while a larger one changes nothing at all rather
// than removing what is there: with "abc", 3 gives "" but 4 leaves "abc".
TEST(DropLastChars, RemovesOnlyACountFromOneToTheLength) {
    const struct {
        int count;
        const char* expected;
    } cases[] = {{1, "ab"}, {2, "a"}, {3, ""}, {4, "abc"}, {0, "abc"}, {-1, "abc"}, {INT_MIN, "abc"}, {INT_MAX, "abc"}};
    for (const auto& c : cases) {
        std::string text = "abc";
        DropLastChars(text, c.count);
        EXPECT_EQ(text, c.expected) << "N = " << c.count;
    }
    // Here even 1 is more than the length, so the string is left alone.
    std::string empty;
    DropLastChars(empty, 1);
    EXPECT_EQ(empty, "");
}

TEST(SystemFolders, AreTheSystemsWithoutTheirNulAndWithABackslash) {
    wchar_t expected[MAX_PATH];
    GetTempPathW(MAX_PATH, expected);
    const std::wstring temp = GetTempDir();
    EXPECT_EQ(temp, expected);
    // A std::wstring can hold a counted NUL at its end; anything appended after it would be lost
    // as soon as the path is passed on as a C string.
    EXPECT_EQ(temp.find(L'\0'), std::wstring::npos);
    EXPECT_EQ(temp.back(), L'\\');

    GetWindowsDirectoryW(expected, MAX_PATH);
    const std::wstring windows = GetWindowsDir();
    // GetWindowsDirectoryW gives the folder without a final backslash, unlike GetTempPathW, so the
    // expected value adds one here only.
    EXPECT_EQ(windows, std::wstring(expected) + L"\\");
    EXPECT_EQ(windows.find(L'\0'), std::wstring::npos);
}

// Temporary folders named outside the ANSI code page come back whole, and one longer than
// MAX_PATH comes back exactly as the system answers a buffer of any size (which no fixed
// buffer may cut or read past).
TEST(SystemFolders, TemporaryFoldersOutsideTheCodePageComeBackAsTheSystemGivesThem) {
    // One length on each side of MAX_PATH (260). The folder grows by 61 characters at a time, so a
    // base shorter than 150 ends at 150 to 210 in the first round and at 300 to 360 in the second.
    for (size_t length : {size_t(150), size_t(300)}) {
        SCOPED_TRACE(length);
        TempDir dir;
        std::wstring folder = driver::widen(dir.path()) + L"\u65E5\u672C";
        while (folder.size() < length) folder += L"\\" + std::wstring(60, L'x');
        ASSERT_EQ(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
        wchar_t before[32768];
        // GetTempPathW looks at TMP before the other variables, so changing it redirects this
        // process. The old value is kept for the restore; a length of 0 makes the restore remove
        // the variable.
        const DWORD n = GetEnvironmentVariableW(L"TMP", before, 32768);
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        std::vector<wchar_t> system(32768);
        const DWORD systemLength = GetTempPathW(DWORD(system.size()), system.data());
        const std::wstring temp = GetTempDir();
        const std::wstring name = MakeTempFileName(L".exe");
        // Put back before the checks; all values that depend on the changed folder have been taken
        // by now.
        SetEnvironmentVariableW(L"TMP", n ? before : nullptr);
        EXPECT_EQ(temp, std::wstring(system.data(), systemLength));
        // Only the short folder has an answer that can be written down in advance; for the long
        // one the system's own answer is the sole reference.
        if (folder.size() < MAX_PATH) {
            EXPECT_EQ(temp, folder + L"\\");
        }
        EXPECT_EQ(name.substr(0, temp.size()), temp);
    }
}

TEST(GetShortPath, GivesTheShortFormOfAnExistingPathAndNothingForAMissingOne) {
    TempDir dir;
    const std::wstring path = driver::widen(dir.file("My Screen Saver Name.SCR"));
    driver::writeFile(dir.file("My Screen Saver Name.SCR"), "x", 1);
    const std::wstring shortPath = GetShortPath(path);
    ASSERT_FALSE(shortPath.empty());
    EXPECT_EQ(shortPath.find(L' '), std::wstring::npos);
    // Short names differ between systems: check that it names the same file.
    wchar_t longPath[MAX_PATH];
    // On success the returned length excludes the NUL, so it serves as the count for the
    // comparison, which ignores case as file names do.
    const DWORD n = GetLongPathNameW(shortPath.c_str(), longPath, MAX_PATH);
    EXPECT_EQ(CompareStringOrdinal(longPath, int(n), path.c_str(), int(path.size()), TRUE), CSTR_EQUAL);

    // Failure is reported as an empty string, which the InstallScreenSaverFile test below relies
    // on for its missing file.
    EXPECT_EQ(GetShortPath(driver::widen(dir.file("missing.scr"))), L"");
    EXPECT_EQ(GetShortPath(L""), L"");
}

namespace {

// 38 characters are two braces, 32 hex digits and four hyphens. With the brace at index 0, groups
// of 8, 4, 4, 4 and 12 digits put the hyphens at 9, 14, 19 and 24. Lower-case digits are refused.
bool isGuidText(const std::string& s) {
    if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        const char ch = s[i];
        if (hyphen ? ch != '-' : !((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'))) return false;
    }
    return true;
}

}  // namespace

TEST(NewGuidString, GivesANewGuidInRegistryFormEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string guid = NewGuidString();
        EXPECT_TRUE(isGuidText(guid)) << guid;
        seen.insert(guid);
    }
    // The set drops duplicates, so 20 entries mean that no two calls gave the same text.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(MakeTempFileName, JoinsTheTemporaryFolderANewGuidAndTheExtension) {
    const std::string temp = winapp::WideToAnsi(GetTempDir());
    // The extension is appended as given: "tmp" gets no dot, and an empty one leaves the name
    // ending in the closing brace.
    const struct { const char* extension; } cases[] = {{".exe"}, {""}, {"tmp"}};
    for (const auto& c : cases) {
        const std::string name = winapp::WideToAnsi(MakeTempFileName(driver::widen(c.extension)));
        const std::string extension = c.extension;
        // Must stop the test on failure, because substr below throws when its start lies beyond
        // the end of a shorter name.
        ASSERT_EQ(name.size(), temp.size() + 38 + extension.size()) << name;
        EXPECT_EQ(name.substr(0, temp.size()), temp);
        EXPECT_TRUE(isGuidText(name.substr(temp.size(), 38))) << name;
        EXPECT_EQ(name.substr(temp.size() + 38), extension);
    }
    EXPECT_NE(MakeTempFileName(L".exe"), MakeTempFileName(L".exe"));
}

// ---- process starters ------------------------------------------------------------------

TEST(ShellOpen, StartsTheQuotedFileWithItsParametersAndDoesNotWait) {
    const struct {
        const char* parameters;
        const char* expectedTail;  // what follows the program in its command line
    } cases[] = {{"one \"two three\"", " one \"two three\""}, {"", ""}};
    for (const auto& c : cases) {
        // A new folder for each case keeps the log of an earlier start from being taken for this
        // one.
        TempDir dir;
        const std::string program = dir.file("started program.exe");
        driver::copyFile(fixtures::driverProgram("recorder.exe"), program);
        ShellOpen(driver::widen(program), driver::widen(c.parameters), SW_SHOWNORMAL);
        const std::string line = waitForLog(program);
        ASSERT_FALSE(line.empty()) << "the program was not started";
        // Cuts off the newline that waitForLog waited for.
        const std::string commandLine = line.substr(0, line.size() - 1);
        const std::string quoted = "\"" + program + "\"";
        EXPECT_EQ(commandLine.substr(0, quoted.size()), quoted) << commandLine;
        // The min keeps the start within the string, so a command line that is too short fails the
        // comparison instead of throwing.
        EXPECT_EQ(commandLine.substr(std::min(commandLine.size(), quoted.size())), c.expectedTail) << commandLine;
    }
}

// InstallScreenSaverFile starts the rundll32.exe of the system folder, where a recorder
// takes its place; one planted beside the calling program, where the system would look
// first for a program started by name, must never run.
TEST(InstallScreenSaverFile, RunsTheSystemsRundll32WithTheQuotedShortPath) {
    TempDir dir;
    const std::string probe = dir.file("probe.exe");
    const std::string planted = dir.file("rundll32.exe");
    fixtures::makeProbe(probe, {});
    driver::copyFile(fixtures::driverProgram("recorder.exe"), planted);
    const std::string saver = dir.file("My Saver.SCR");
    // The file only has to exist to have a short path; a recorder stands in for rundll32.exe, so
    // these two bytes are not run as a screen saver.
    driver::writeFile(saver, "MZ", 2);

    struct Case {
        std::string path;
        std::string quoted;  // what stands between the quotes
    };
    const Case cases[] = {
        {saver, winapp::WideToAnsi(GetShortPath(driver::widen(saver)))},
        {dir.file("Missing.SCR"), ""},  // no short form: the quotes stay empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string log = driver::systemRundllStandIn();
        const auto r = fixtures::runProbe(probe, "install \"" + c.path + "\"");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // The last four characters, ".log", are removed because waitForLog adds them again.
        EXPECT_EQ(waitForLog(log.substr(0, log.size() - 4)),
                  "rundll32.exe desk.cpl,InstallScreenSaver \"" + c.quoted + "\"\n");
        // The planted program is a recorder too, so a run of it would show as a log beside it.
        EXPECT_FALSE(driver::fileExists(planted + ".log")) << "the planted rundll32.exe ran";
    }
}
