// The user's start without a password: the question, the installation and its hand-over to
// the Display control panel, and the errors that end the installer with its error report.
#include "tarvel_fixture.h"

#include "winapp/programresources.h"

namespace {

constexpr char kCaption[] = "Install screen saver";

std::string shortPath(const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return std::string(buffer, n < MAX_PATH ? n : 0);
}

// Whether the folder lists an entry of the path's name. A device's name (NUL, COM1) has
// attributes wherever it is asked for, so only the listing shows whether a file was made.
bool listedInItsFolder(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    const std::string name = path.substr(slash + 1);
    const std::wstring wideName = driver::widen(name);
    for (const WIN32_FIND_DATAW& entry : driver::findEntries(driver::widen(path.substr(0, slash + 1) + "*")))
        if (_wcsicmp(entry.cFileName, wideName.c_str()) == 0) return true;
    return false;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(TarvelTest, QuestionThenInstallOnYesAndNothingOnNo) {
    struct Case {
        const char* title;
        int answer;
        bool fileThere;  // an older file of the same name stands in the Windows directory
    };
    const Case cases[] = {
        {"Sunset", IDYES, false},
        {"Sunset", IDYES, true},
        {"Sunset", IDNO, false},
        {"", IDYES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("title \"") + c.title + "\", answer " + std::to_string(c.answer));
        pack({c.title});
        const std::string target = installedFile(c.title);
        DeleteFileA(target.c_str());
        DeleteFileA(systemRundllLog.c_str());
        if (c.fileThere) driver::writeFile(target, "an older screensaver", 20);

        auto p = start();
        const HWND box = driver::waitForMessageBox(p.pid(), 15000);
        ASSERT_TRUE(box);
        const auto info = driver::readMessageBox(box);
        EXPECT_EQ(info.caption, kCaption);
        EXPECT_EQ(info.text, std::string("Install screen saver \"") + c.title + "\"?");
        EXPECT_EQ(info.buttons, (std::vector<std::string>{"&Yes", "&No"}));
        EXPECT_EQ(info.defaultButton, IDYES);
        EXPECT_EQ(info.icon, driver::BoxIcon::Information);
        EXPECT_EQ(info.owner, driver::findTopWindow("TApplication", kCaption, p.pid()));
        driver::pressBoxButton(box, c.answer);
        EXPECT_EQ(p.wait(15000), 0);

        if (c.answer == IDYES) {
            EXPECT_EQ(driver::readFile(target), saverBytes);
            ASSERT_TRUE(driver::waitUntil([&] { return !rundllLog().empty(); }));
            EXPECT_EQ(rundllLog(), "rundll32.exe desk.cpl,InstallScreenSaver \"" + shortPath(target) + "\"\n");
            EXPECT_EQ(plantedRundllLog(), "") << "the rundll32.exe beside the installer ran";
        } else {
            EXPECT_FALSE(driver::fileExists(target));
            Sleep(500);
            EXPECT_EQ(rundllLog(), "");
        }
    }
}

TEST_F(TarvelTest, EscapingErrorsEndWithTheErrorReportAndExitCodeOne) {
    // Each is made by changing a packed build, since saverpack refuses to make them.
    struct Case {
        const char* what;
        Build build;
        const wchar_t* removed;  // a resource taken out of the build, or null
        const char* stretched;   // a resource whose size is made to reach past the program
        std::wstring title;      // a title put into the build after packing, or none
        const char* question;    // a language table with this question put in, or null
        bool answerYes;          // the question comes and is answered Yes first
        std::string message;     // the report's message, at its end
    };
    const auto cannotCreate = [](const char* title) { return "Cannot create file \"" + installedFile(title) + "\". "; };
    const Case cases[] = {
        {"no TITLE, after the password dialog",
         {"Sunset", "pw"},
         L"TITLE",
         nullptr,
         L"",
         nullptr,
         false,
         "Resource TITLE not found"},
        {"no SCR after Yes", {"Sunset"}, L"SCR", nullptr, L"", nullptr, true, "Resource SCR not found"},
        {"a target that cannot be created",
         {"Sunset"},
         nullptr,
         nullptr,
         L"Sun*set",
         nullptr,
         true,
         cannotCreate("Sun*set")},
        {"a device's name", {"Sunset"}, nullptr, nullptr, L"NUL", nullptr, true, cannotCreate("NUL")},
        {"a device's name in small letters with blanks",
         {"Sunset"},
         nullptr,
         nullptr,
         L"com1  ",
         nullptr,
         true,
         cannotCreate("com1  ")},
        {"a device's name with dots", {"Sunset"}, nullptr, nullptr, L"Lpt9..", nullptr, true, cannotCreate("Lpt9..")},
        {"a device's name with an extension",
         {"Sunset"},
         nullptr,
         nullptr,
         L"con.txt",
         nullptr,
         true,
         cannotCreate("con.txt")},
        {"a question that is no format with one string",
         {"Sunset"},
         nullptr,
         nullptr,
         L"",
         "Install %s %d?",
         false,
         "Format 'Install %s %d?' invalid or incompatible with argument"},
        {"an SCR resource larger than the program",
         {"Sunset"},
         nullptr,
         "SCR",
         L"",
         nullptr,
         true,
         "Resource SCR is damaged"},
        {"a password resource larger than the program",
         {"Sunset", "pw"},
         nullptr,
         "SWFPIN",
         L"",
         nullptr,
         false,
         "Resource SWFPIN is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack(c.build);
        const std::string title = c.title.empty() ? c.build.title : std::string(c.title.begin(), c.title.end());
        installed.push_back(installedFile(title));
        DeleteFileA(installedFile(title).c_str());
        DeleteFileA(systemRundllLog.c_str());
        if (c.removed) {
            ASSERT_TRUE(winapp::RemoveProgramResource(driver::widen(setup), MAKEINTRESOURCEW(10), c.removed, 0));
        }
        if (!c.title.empty()) setTitle(c.title);
        if (c.question)
            setResource(L"MULTILANG", languageTable({{"RUI_SS_Install", kCaption}, {"RUI_SS_AskInstall", c.question}}));
        if (c.stretched) stretchResource(c.stretched);

        auto p = start();
        // The stored password is read before the dialog is made: a damaged one ends the run first.
        const bool asked = !c.build.password.empty() && !(c.stretched && std::string(c.stretched) == "SWFPIN");
        if (asked) {
            const PasswordDialog d = waitForDialog(p.pid());
            type(d.edtPin, c.build.password);
            press(d.Button2);
        }
        if (c.answerYes) {
            const HWND question = driver::waitForMessageBox(p.pid(), 15000);
            ASSERT_TRUE(question);
            ASSERT_EQ(driver::readMessageBox(question).caption, kCaption);
            driver::pressBoxButton(question, IDYES);
        }
        const HWND box = waitForBoxCaptioned("Application Error");
        ASSERT_TRUE(box);
        const auto info = driver::readMessageBox(box);
        EXPECT_EQ(info.icon, driver::BoxIcon::Error);
        if (c.message.back() == ' ') {  // the system's reason follows
            EXPECT_NE(info.text.find(c.message), std::string::npos) << info.text;
        } else {
            EXPECT_TRUE(endsWith(info.text, c.message)) << info.text;
        }
        driver::pressBoxButton(box, IDOK);
        EXPECT_EQ(p.wait(15000), 1);
        EXPECT_FALSE(listedInItsFolder(installedFile(title)));
        EXPECT_EQ(rundllLog(), "");
    }
}

TEST_F(TarvelTest, CommandLinesOfNoModeRunTheNormalMode) {
    // Only "ModifyPin" with one argument and "ModifiedPin" with two are modes; anything
    // else, also a longer word or the wrong count, is a user's start.
    pack({});
    const char* commandLines[] = {"ModifyPin", "ModifiedPin \"x\"", "ModifyPinX \"x\"", "ModifiedPin a b c",
                                  "ModifiedPin \"x\" \""};
    for (const char* args : commandLines) {
        SCOPED_TRACE(args);
        auto p = start(args);
        const HWND box = driver::waitForMessageBox(p.pid(), 15000);
        ASSERT_TRUE(box);
        EXPECT_EQ(driver::readMessageBox(box).text, "Install screen saver \"Sunset\"?");
        driver::pressBoxButton(box, IDNO);
        EXPECT_EQ(p.wait(15000), 0);
    }
}
