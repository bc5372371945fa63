// The password change by self-copy, end to end through the three processes, and the two
// modes of the change started by hand.
#include "tarvel_fixture.h"

#include "PinChange.h"
#include "qorfunction.h"

namespace {

constexpr char kCaption[] = "Install screen saver";

// The box of the restarted instance: its text, after which it is confirmed and the process
// awaited.
std::string outcomeOfRestart() {
    const HWND box = waitForBoxCaptioned(kCaption, 20000);
    if (!box) return "no message";
    const auto info = driver::readMessageBox(box);
    EXPECT_EQ(info.icon, driver::BoxIcon::Information);
    EXPECT_EQ(info.buttons, std::vector<std::string>{"OK"});
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    driver::pressBoxButton(box, IDOK);
    DWORD code = 99;
    if (process) {
        WaitForSingleObject(process, 10000);
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
    }
    EXPECT_EQ(code, 0u) << "exit code of the restarted instance";
    return info.text;
}

} // namespace

class PinChangeTest : public TarvelTest {
protected:
    // Changes the password through the dialog of a normal start.
    void changeThroughDialog(const std::string& current, const std::string& next) {
        auto p = start();
        const PasswordDialog d = waitForDialog(p.pid());
        ASSERT_TRUE(d.btnModify);
        press(d.btnModify);
        ASSERT_TRUE(driver::waitUntil([&] { return IsWindowVisible(d.pnlNewPin) != FALSE; }));
        type(d.edtPin, current);
        type(d.edtNew, next);
        press(d.Button2);
        EXPECT_EQ(p.wait(15000), 0) << "the first instance ends";
        EXPECT_FALSE(driver::findTopWindow("#32770", nullptr, p.pid()));
    }

    // What a normal start asks first: "dialog" or the question's text.
    std::string firstAsked() {
        auto p = start();
        std::string asked;
        driver::waitUntil([&] {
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
        }, 15000);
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
        const bool question = driver::readMessageBox(box).text == "Install screen saver \"Sunset\"?";
        driver::pressBoxButton(box, question ? IDNO : IDOK);
        if (!question) PostMessageA(d.form, WM_CLOSE, 0, 0);
        EXPECT_EQ(p.wait(15000), 0);
        return question;
    }

    // A temporary copy of the installer as the first instance makes it.
    std::string makeTemporaryCopy() {
        const std::string copy = MakeTempFileName(".exe");
        driver::copyFile(setup, copy);
        return copy;
    }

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
    const auto copiesBefore = temporaryCopies();
    const std::string next = "my \"new\" pass word ";
    changeThroughDialog("old pass", next);
    EXPECT_EQ(outcomeOfRestart(), "Password modified successfully!");
    EXPECT_EQ(temporaryCopies(), copiesBefore) << "the temporary copy is gone";
    EXPECT_FALSE(takesPassword("old pass"));
    EXPECT_TRUE(takesPassword(next));
}

TEST_F(PinChangeTest, EmptyNewPasswordRemovesThePassword) {
    pack({"Sunset", "old pass", true});
    changeThroughDialog("old pass", "");
    EXPECT_EQ(outcomeOfRestart(), "Password modified successfully!");
    EXPECT_EQ(firstAsked(), "Install screen saver \"Sunset\"?");
}

TEST_F(PinChangeTest, ModifyPinStartsWriteOnlyForAWholeRightRequest) {
    struct Case {
        const char* what;
        const char* word;
        bool pipe;
        std::wstring current;
        size_t cut;        // bytes cut off the end of the request
        DWORD holdMs;      // the installer file held open by another process this long
        const char* outcome;
    };
    const Case cases[] = {
        {"no request", "ModifyPin", false, L"", 0, 0, "Password modify failed!"},
        {"a wrong current password", "ModifyPin", true, L"Old pass", 0, 0, "Password modify failed!"},
        {"a request cut short", "ModifyPin", true, L"old pass", 1, 0, "Password modify failed!"},
        {"the file held for longer than 3000 ms", "ModifyPin", true, L"old pass", 0, 4000, "Password modify failed!"},
        {"the file held for a moment", "ModifyPin", true, L"old pass", 0, 1000, "Password modified successfully!"},
        {"the command word in another case", "mODIFYpIN", true, L"old pass", 0, 0, "Password modified successfully!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack({"Sunset", "old pass", true});
        const auto original = driver::readFile(setup);
        const std::string copy = makeTemporaryCopy();

        driver::Process::Options options = request(c.current, L"new pass");
        options.pipeInput = c.pipe;
        options.input.resize(options.input.size() - c.cut);
        // Held as a running program holds its file: others may read and start it, but
        // nobody can open it for writing.
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.holdMs) {
            held = CreateFileA(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        auto p = driver::Process::startWith(copy, std::string(c.word) + " \"" + setup + "\"", options);
        if (held != INVALID_HANDLE_VALUE) {
            Sleep(c.holdMs);
            CloseHandle(held);
        }
        EXPECT_EQ(p.wait(15000), 0) << "the copy ends";
        EXPECT_EQ(outcomeOfRestart(), c.outcome);
        EXPECT_FALSE(driver::fileExists(copy)) << "the restarted instance deletes the copy";
        const bool changed = driver::readFile(setup) != original;
        EXPECT_EQ(changed, std::string(c.outcome) == "Password modified successfully!");
        DeleteFileA(copy.c_str());
    }
}

TEST_F(PinChangeTest, ModifiedPinReportsByItsThirdArgumentAndDeletesOnlyTemporaryCopies) {
    pack({});
    const std::string outside = dir.file(NewGuidString() + ".exe");
    struct Case {
        std::string args;
        const char* outcome;
    };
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
        driver::writeFile(outside, "not a temporary copy", 20);
        auto p = start(c.args);
        EXPECT_EQ(outcomeOfRestart(), c.outcome);
        EXPECT_EQ(p.wait(15000), 0);
        EXPECT_TRUE(driver::fileExists(outside)) << "a file outside the temporary directory stays";
    }
}
