// The password change by self-copy, end to end through the three processes, and the two
// modes of the change started by hand.
#include "tarvel_fixture.h"

#include "installer/PasswordUtils.h"
#include "installer/PinChange.h"
#include "installer/PrivateCopy.h"
#include "installer/qorfunction.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"
#include "winapp/textconv.h"

namespace {

// The wrong-password warning and the outcome of a change share this caption, so a test that
// expects both must see the first one gone before it waits for the other.
constexpr char kCaption[] = "Install screen saver";

// The box of the restarted instance: its text, after which it is confirmed and the process
// awaited.
std::string outcomeOfRestart() {
    // The restarted instance is started by another process and its id is not known here, so the
    // box is found by caption in whatever process shows it.
    const HWND box = waitForBoxCaptioned(kCaption, 20000);
    // This text matches no expected outcome, so the caller's comparison fails instead of the test
    // going on with a null window.
    if (!box) return "no message";
    const auto info = driver::readMessageBox(box);
    EXPECT_EQ(info.icon, driver::BoxIcon::Information);
    EXPECT_EQ(info.buttons, std::vector<std::string>{"OK"});
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);
    // The handle is opened while the box still keeps the process alive. After the box is confirmed
    // the process may end at once, and its id could no longer be opened.
    const winapp::KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid));
    driver::pressBoxButton(box, IDOK);
    // If the process could not be opened, 99 stays and the check for 0 fails.
    DWORD code = 99;
    if (process) {
        WaitForSingleObject(process.get(), 10000);
        GetExitCodeProcess(process.get(), &code);
    }
    EXPECT_EQ(code, 0u) << "exit code of the restarted instance";
    return info.text;
}

}  // namespace

// The helpers cover both ways into a change: askForChange and changeThroughDialog go through the
// dialog of the first instance, while makeTemporaryCopy and request prepare a copy that a test
// starts itself. firstAsked and takesPassword then start the installer anew to see what it has
// stored, and both answer No or close the dialog, so nothing gets installed.
class PinChangeTest : public TarvelTest {
protected:
    // Opens the new-password panel of a started installer's dialog, types both passwords
    // and presses OK; the dialog's controls, or none when it did not come.
    static PasswordDialog askForChange(const driver::Process& p, const std::string& current, const std::string& next) {
        const PasswordDialog d = waitForDialog(p.pid());
        // waitForDialog fills in the controls only when it found all of them, so one missing
        // button stands for an incomplete dialog.
        if (!d.btnModify) return {};
        press(d.btnModify);
        // The new password is typed only once its panel is shown, so that OK is pressed in the
        // state that asks for a change.
        if (!driver::waitUntil([&] { return IsWindowVisible(d.pnlNewPin) != FALSE; })) return {};
        type(d.edtPin, current);
        type(d.edtNew, next);
        press(d.Button2);
        return d;
    }

    // Changes the password through the dialog of a normal start.
    void changeThroughDialog(const std::string& current, const std::string& next,
                             const driver::Process::Options& options = {}) {
        // This returns when the first instance has ended, while the change goes on in other
        // processes. A caller that expects a change has to call outcomeOfRestart before it looks
        // at the installer file.
        auto p = start("", options);
        ASSERT_TRUE(askForChange(p, current, next).form);
        EXPECT_EQ(p.wait(15000), 0) << "the first instance ends";
        EXPECT_FALSE(driver::findTopWindow("#32770", nullptr, p.pid()));
    }

    // What a normal start asks first: "dialog" or the question's text.
    std::string firstAsked() {
        auto p = start();
        std::string asked;
        // Either window may come first, so one loop looks for both and closes the one it finds. If
        // neither comes within 15 seconds, asked stays empty and matches no expected answer.
        driver::waitUntil(
            [&] {
                if (HWND form = driver::findTopWindow("TUserPasswordForm", nullptr, p.pid())) {
                    asked = "dialog";
                    PostMessageA(form, WM_CLOSE, 0, 0);
                    return true;
                }
                if (HWND box = driver::findTopWindow("#32770", nullptr, p.pid())) {
                    asked = driver::readMessageBox(box).text;
                    driver::pressBoxButton(box, IDNO);
                    return true;
                }
                return false;
            },
            15000);
        EXPECT_EQ(p.wait(15000), 0);
        return asked;
    }

    // Whether a normal start takes this password (and then asks the question).
    bool takesPassword(const std::string& password) {
        auto p = start();
        const PasswordDialog d = waitForDialog(p.pid());
        if (!d.Button2) return false;
        type(d.edtPin, password);
        press(d.Button2);
        const HWND box = driver::waitForMessageBox(p.pid(), 15000);
        if (!box) return false;
        // The title is fixed here, so this works only for installers packed as "Sunset".
        const bool question = driver::readMessageBox(box).text == "Install screen saver \"Sunset\"?";
        driver::pressBoxButton(box, question ? IDNO : IDOK);
        // After a wrong password the dialog stays open for another try, and the process would not
        // end without this close.
        if (!question) PostMessageA(d.form, WM_CLOSE, 0, 0);
        EXPECT_EQ(p.wait(15000), 0);
        return question;
    }

    // A temporary copy of the installer as the first instance makes it.
    std::string makeTemporaryCopy() {
        // The path holds a folder of its own and a file name. It is split at the last backslash
        // because PrivateCopy takes the two apart. The copy is started after made has gone out of
        // scope, so it must outlive that object.
        const std::wstring copy = NewTemporaryCopyPath();
        const size_t slash = copy.find_last_of(L'\\');
        const PrivateCopy made(copy.substr(0, slash), copy.substr(slash + 1), driver::widen(setup));
        EXPECT_TRUE(made.ok());
        return winapp::WideToAnsi(copy);
    }

    // The passwords reach the copy through its input pipe and not on its command line, which holds
    // just the command word and the installer's path.
    static driver::Process::Options request(const std::wstring& current, const std::wstring& next) {
        driver::Process::Options o;
        o.pipeInput = true;
        ChangeRequest r{current, next};
        o.input = EncodeChangeRequest(r);
        return o;
    }
};

TEST_F(PinChangeTest, NewPasswordWithBlanksAndQuotesTakesEffect) {
    pack({"Sunset", "old pass", true});
    // Copies that were there before are part of the comparison, so leftovers of another run do not
    // fail the test.
    const auto copiesBefore = temporaryCopies();
    // Inner quotes and a blank at the end are what would get lost if the password were passed on
    // as a command-line argument without care.
    const std::string next = "my \"new\" pass word ";
    changeThroughDialog("old pass", next);
    EXPECT_EQ(outcomeOfRestart(), "Password modified successfully!");
    // outcomeOfRestart has awaited the end of the restarted instance, which deletes the copy, so
    // the folder can be compared without a further wait.
    EXPECT_EQ(temporaryCopies(), copiesBefore) << "the temporary copy is gone";
    // Both are needed: the new password working does not by itself show that the old one was
    // replaced.
    EXPECT_FALSE(takesPassword("old pass"));
    EXPECT_TRUE(takesPassword(next));
}

// The change finds the installer by its own path, whole, also where the ANSI code page has
// no form for the folder's name.
TEST_F(PinChangeTest, AnInstallerInAFolderNamedOutsideTheCodePageChangesItsOwnPassword) {
    pack({"Sunset", "old pass", true});
    const std::wstring folder = driver::widen(dir.path()) + L"\\\u65E5\u672C";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring moved = folder + L"\\Setup.exe";
    ASSERT_TRUE(CopyFileW(driver::widen(setup).c_str(), moved.c_str(), TRUE));
    auto p = driver::Process::startCommandLine(L"\"" + moved + L"\"");
    ASSERT_TRUE(askForChange(p, "old pass", "new pass").form);
    EXPECT_EQ(p.wait(15000), 0) << "the first instance ends";
    EXPECT_EQ(outcomeOfRestart(), "Password modified successfully!");
    const winapp::Module changed(LoadLibraryExW(moved.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(changed);
    EXPECT_TRUE(ReadStoredPin(changed.get()).Matches(L"new pass"));
}

TEST_F(PinChangeTest, AWrongPasswordWithTheNewPasswordPanelShownChangesNothing) {
    pack({"Sunset", "old pass", true});
    const auto original = driver::readFile(setup);
    auto p = start();
    // The typed password differs from the stored one only in the case of its first letter.
    const PasswordDialog d = askForChange(p, "Old pass", "new pass");
    ASSERT_TRUE(d.form);
    const HWND box = waitForBoxCaptioned(kCaption);
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::readMessageBox(box).text, "Invalid password!");
    driver::pressBoxButton(box, IDOK);
    ASSERT_TRUE(driver::waitForWindowGone(box));
    EXPECT_TRUE(IsWindow(d.form)) << "the dialog stays for another try";
    EXPECT_TRUE(IsWindowVisible(d.pnlNewPin));
    press(d.Button1);
    EXPECT_EQ(p.wait(15000), 0);
    // A change that was started by mistake would need time to restart the installer and show its
    // box, so the test waits before it concludes that there is none.
    Sleep(1000);
    EXPECT_FALSE(waitForBoxCaptioned(kCaption, 1000)) << "a change was started";
    EXPECT_EQ(driver::readFile(setup), original);
}

TEST_F(PinChangeTest, ACopyThatCannotBeMadeIsReportedAndChangesNothing) {
    pack({"Sunset", "old pass", true});
    const auto original = driver::readFile(setup);
    const auto copiesBefore = temporaryCopies();
    // A temporary directory that does not exist: neither the folder nor the copy can be made.
    driver::Process::Options options;
    options.environment = {{"TMP", dir.file("no such folder")}, {"TEMP", dir.file("no such folder")}};
    auto p = start("", options);
    ASSERT_TRUE(askForChange(p, "old pass", "new pass").form);
    EXPECT_EQ(outcomeOfRestart(), "Password modify failed!") << "the first instance says so before it ends";
    EXPECT_EQ(p.wait(15000), 0);
    EXPECT_EQ(driver::readFile(setup), original);
    EXPECT_EQ(temporaryCopies(), copiesBefore);
    EXPECT_TRUE(takesPassword("old pass"));
}

// An installer built before the hash keeps its password in the substituted form: it still
// opens with that password, and a change stores the new one as a hash.
TEST_F(PinChangeTest, AnOlderBuildOpensWithItsPasswordAndAChangeStoresTheHash) {
    pack({"Sunset", "another", true});
    const std::wstring substituted = ScramblePin(L"old pass");
    const auto* units = reinterpret_cast<const uint8_t*>(substituted.data());
    setResource(L"SWFPIN", std::vector<uint8_t>(units, units + substituted.size() * 2));
    EXPECT_FALSE(takesPassword("Old pass"));
    EXPECT_TRUE(takesPassword("old pass"));
    changeThroughDialog("old pass", "new pass");
    EXPECT_EQ(outcomeOfRestart(), "Password modified successfully!");
    EXPECT_TRUE(takesPassword("new pass"));
    const winapp::Module changed(LoadLibraryExA(setup.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(changed);
    HRSRC info = FindResourceA(changed.get(), "SWFPIN", RT_RCDATA);
    ASSERT_TRUE(info);
    const auto* data = static_cast<const char*>(LockResource(LoadResource(changed.get(), info)));
    EXPECT_EQ(std::string(data, 6), "PBKDF2");
}

TEST_F(PinChangeTest, EmptyNewPasswordRemovesThePassword) {
    pack({"Sunset", "old pass", true});
    changeThroughDialog("old pass", "");
    EXPECT_EQ(outcomeOfRestart(), "Password modified successfully!");
    // With the password removed no dialog comes up, so firstAsked is used here: takesPassword
    // would wait for the dialog in vain.
    EXPECT_EQ(firstAsked(), "Install screen saver \"Sunset\"?");
}

TEST_F(PinChangeTest, ModifyPinStartsWriteOnlyForAWholeRightRequest) {
    enum Change { Nothing, NoFlag, FlagZero, NoPassword, DamagedPassword, ReadOnly };
    struct Case {
        const char* what;
        const char* word;
        bool pipe;
        std::wstring current;
        size_t cut;     // bytes cut off the end of the request
        DWORD holdMs;   // the installer file held open by another process this long
        Change change;  // what the installer file holds in place of password and flag
        const char* outcome;
    };
    const Case cases[] = {
        {"no request", "ModifyPin", false, L"", 0, 0, Nothing, "Password modify failed!"},
        {"a wrong current password", "ModifyPin", true, L"Old pass", 0, 0, Nothing, "Password modify failed!"},
        {"a request cut short", "ModifyPin", true, L"old pass", 1, 0, Nothing, "Password modify failed!"},
        {"the file held for longer than 3000 ms", "ModifyPin", true, L"old pass", 0, 4000, Nothing,
         "Password modify failed!"},
        {"the file held for a moment", "ModifyPin", true, L"old pass", 0, 1000, Nothing,
         "Password modified successfully!"},
        {"the command word in another case", "mODIFYpIN", true, L"old pass", 0, 0, Nothing,
         "Password modified successfully!"},
        // Started by hand, the copy meets only its own checks of the installer file.
        {"no change flag", "ModifyPin", true, L"old pass", 0, 0, NoFlag, "Password modify failed!"},
        {"a change flag of 0", "ModifyPin", true, L"old pass", 0, 0, FlagZero, "Password modify failed!"},
        {"no stored password, asked with none", "ModifyPin", true, L"", 0, 0, NoPassword, "Password modify failed!"},
        {"a damaged password resource", "ModifyPin", true, L"old pass", 0, 0, DamagedPassword,
         "Password modify failed!"},
        {"a read-only installer file", "ModifyPin", true, L"old pass", 0, 0, ReadOnly, "Password modify failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack({"Sunset", "old pass", c.change != NoFlag});
        if (c.change == FlagZero) setResource(L"SWFMODIFYPIN", {0});
        if (c.change == NoPassword) {
            ASSERT_TRUE(winapp::RemoveProgramResource(driver::widen(setup), MAKEINTRESOURCEW(10), L"SWFPIN", 0));
        }
        if (c.change == DamagedPassword) stretchResource("SWFPIN");
        if (c.change == ReadOnly) ASSERT_TRUE(SetFileAttributesA(setup.c_str(), FILE_ATTRIBUTE_READONLY));
        const auto original = driver::readFile(setup);
        const std::string copy = makeTemporaryCopy();

        driver::Process::Options options = request(c.current, L"new pass");
        options.pipeInput = c.pipe;
        options.input.resize(options.input.size() - c.cut);
        // Held as a running program holds its file: others may read and start it, but
        // nobody can open it for writing.
        winapp::FileHandle held;
        if (c.holdMs) {
            held.reset(CreateFileA(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }
        auto p = driver::Process::startWith(copy, std::string(c.word) + " \"" + setup + "\"", options);
        if (held) {
            Sleep(c.holdMs);
            held.reset();
        }
        EXPECT_EQ(p.wait(15000), 0) << "the copy ends";
        EXPECT_EQ(outcomeOfRestart(), c.outcome);
        EXPECT_FALSE(driver::fileExists(copy)) << "the restarted instance deletes the copy";
        EXPECT_FALSE(driver::fileExists(copy.substr(0, copy.find_last_of('\\')))) << "and its folder";
        const bool changed = driver::readFile(setup) != original;
        EXPECT_EQ(changed, std::string(c.outcome) == "Password modified successfully!");
        RemovePrivateCopy(driver::widen(copy));
        SetFileAttributesA(setup.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The installer file cannot be started again (gone, or held by another program): the copy
// reports the outcome itself instead of ending without a word.
TEST_F(PinChangeTest, ACopyThatCannotRestartTheInstallerReportsItself) {
    pack({"Sunset", "old pass", true});
    const std::string copy = makeTemporaryCopy();
    const std::string gone = dir.file("moved away.exe");
    auto p = driver::Process::startWith(copy, "ModifyPin \"" + gone + "\"", request(L"old pass", L"new pass"));
    EXPECT_EQ(outcomeOfRestart(), "Password modify failed!");
    EXPECT_EQ(p.wait(15000), 0) << "the copy ends";
    RemovePrivateCopy(driver::widen(copy));
}

TEST_F(PinChangeTest, ModifiedPinReportsByItsThirdArgumentAndDeletesOnlyTemporaryCopies) {
    pack({});
    // The name is a fresh GUID, so it is the file's place and not an ordinary name that has to
    // keep it from being deleted.
    const std::string outside = dir.file(NewGuidString() + ".exe");
    struct Case {
        std::string args;
        const char* outcome;
    };
    // Only an argument that is exactly "1" reports success. "01", "true" and a "1" with a blank,
    // which the quotes keep in the argument, all count as failure.
    const Case cases[] = {
        {"ModifiedPin \"" + outside + "\" 1", "Password modified successfully!"},
        {"modifiedpin \"" + outside + "\" 1", "Password modified successfully!"},
        {"ModifiedPin \"" + outside + "\" 0", "Password modify failed!"},
        {"ModifiedPin \"" + outside + "\" 01", "Password modify failed!"},
        {"ModifiedPin \"" + outside + "\" \"1 \"", "Password modify failed!"},
        {"ModifiedPin \"" + outside + "\" true", "Password modify failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The file is written anew for each case, so a deletion in one case cannot hide behind
        // another. The 20 bytes are the text without its closing zero.
        driver::writeFile(outside, "not a temporary copy", 20);
        auto p = start(c.args);
        EXPECT_EQ(outcomeOfRestart(), c.outcome);
        EXPECT_EQ(p.wait(15000), 0);
        // This is checked after the process has ended, when a deletion would already have
        // happened.
        EXPECT_TRUE(driver::fileExists(outside)) << "a file outside the temporary directory stays";
    }
}
