// The 9x family's screensaver password through the real program, made to see the 9x family
// by its file name, with a PASSWORD.CPL of our own beside it that asks with a message box.
#include "saver/ScreenSaver.h"
#include "saverprogram.h"

#include <gtest/gtest.h>

using driver::Process;

namespace {

constexpr char kNineName[] = "Saver98.scr";
constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr char kUsePassword[] = "ScreenSaveUsePassword";

const std::vector<uint8_t> kDwordOne{1, 0, 0, 0};

std::vector<uint8_t> textBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end() + 1); }

// The system's screensaver-running state as other programs see it. Wine keeps it in this
// volatile key and each process caches it at its first read, so the key is read directly.
bool systemSaverRunning() {
    char value[8] = "";
    DWORD size = sizeof value - 1;
    RegGetValueA(HKEY_CURRENT_USER, "Software\\Wine\\Temporary System Parameters\\Control Panel\\Desktop",
                 "WINE_ScreenSaverRunning", RRF_RT_REG_SZ, nullptr, value, &size);
    return value[0] == '1';
}

// The protection setting while the object lives.
class Protection {
public:
    Protection(DWORD type, const std::vector<uint8_t>& bytes)
        : value_(HKEY_CURRENT_USER, kDesktopKey, kUsePassword, type, bytes) {}

private:
    driver::RegistryValue value_;
};

// A 9x-family saver with the test PASSWORD.CPL beside it.
class NineSaver : public SaverProgram {
public:
    explicit NineSaver(bool withPasswordModule = true) : SaverProgram(kNineName), nine_(kNineName) {
        if (withPasswordModule) addPasswordCpl();
    }

private:
    driver::Win9xMode nine_;
};

HWND waitForPasswordBox(const Process& process) {
    const HWND box = driver::waitForMessageBox(process.pid());
    if (box) {
        EXPECT_EQ(driver::windowText(box), "Password");
    }
    return box;
}

struct ProtectionCase {
    const char* what;
    bool present;
    DWORD type;
    std::vector<uint8_t> bytes;
    bool on;
};

TEST(NinePassword, ProtectionFollowsTheRawBytesOfTheRegistryValue) {
    const ProtectionCase cases[] = {
        {"DWORD 1", true, REG_DWORD, kDwordOne, true},
        {"bytes 01 00 00 00", true, REG_BINARY, {1, 0, 0, 0}, true},
        {"text \"0\"", true, REG_SZ, textBytes("0"), true},
        {"text \"123\" (four bytes)", true, REG_SZ, textBytes("123"), true},
        {"one byte 01", true, REG_BINARY, {1}, true},
        {"bytes 00 00 00 01", true, REG_BINARY, {0, 0, 0, 1}, true},
        {"DWORD 0", true, REG_DWORD, {0, 0, 0, 0}, false},
        {"bytes 00 00 00 00", true, REG_BINARY, {0, 0, 0, 0}, false},
        {"two zero bytes", true, REG_BINARY, {0, 0}, false},
        {"no bytes", true, REG_BINARY, {}, false},
        {"text \"1234\" (five bytes)", true, REG_SZ, textBytes("1234"), false},
        {"five bytes 01 00 00 00 00", true, REG_BINARY, {1, 0, 0, 0, 0}, false},
        {"no value", false, REG_NONE, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Protection> protection;
        if (c.present) protection = std::make_unique<Protection>(c.type, c.bytes);
        NineSaver saver;
        Process run = saver.start("/s");
        const HWND window = saver.waitForFullScreen(run);
        ASSERT_TRUE(window);
        ASSERT_TRUE(saver.waitForRecord("create"));
        EXPECT_EQ(saver.record().of("create").at(0).at(3), c.on ? "1" : "0") << "system told that a saver runs";
        EXPECT_EQ(systemSaverRunning(), c.on);

        PostMessageA(window, WM_CLOSE, 0, 0);
        if (c.on) {
            const HWND box = waitForPasswordBox(run);
            ASSERT_TRUE(box);
            driver::pressBoxButton(box, IDOK);
        }
        EXPECT_EQ(run.wait(), 0);
        EXPECT_EQ(saver.record().events(), (std::vector<std::string>{"create", "destroy", "result"}));
        EXPECT_EQ(saver.record().of("result").at(0).at(2), "0");
        EXPECT_FALSE(systemSaverRunning());
        const auto expected =
            c.on ? std::vector<std::string>{"load", "verify", "answer", "unload"} : std::vector<std::string>{};
        EXPECT_EQ(saver.passwordRecord().events(), expected);
    }
}

TEST(NinePassword, RefusedPasswordKeepsTheSaverAndMovesCountFromTheDialogsEnd) {
    const Protection protection(REG_DWORD, kDwordOne);
    NineSaver saver;
    placePointer(400, 300);
    Process run = saver.start("/s");
    const HWND window = saver.waitForFullScreen(run);
    ASSERT_TRUE(window);
    ASSERT_TRUE(saver.waitForRecord("tick", 2));

    // A closing move asks for the password, with the window out of the topmost band.
    driver::mouseMoveTo(406, 300);
    HWND box = waitForPasswordBox(run);
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::readMessageBox(box).owner, window);
    auto verifies = saver.passwordRecord().of("verify");
    ASSERT_EQ(verifies.size(), 1u);
    EXPECT_EQ(verifies[0], (Record::Line{"verify", windowNumber(window), "0", "1"}));

    // While it asks: no ticks, a WM_CLOSE from another program is dropped, and the user moves
    // the pointer far away.
    const size_t ticksBefore = saver.record().count("tick");
    PostMessageA(window, WM_CLOSE, 0, 0);
    driver::mouseMoveTo(600, 500);
    EXPECT_TRUE(driver::waitUntil([] {
        POINT p;
        return GetCursorPos(&p) && p.x == 600 && p.y == 500;
    }));
    EXPECT_FALSE(saver.waitForRecord("tick", ticksBefore + 1, 600));

    // Refused: the saver stays, on top again, and ticks again.
    driver::pressBoxButton(box, IDCANCEL);
    EXPECT_TRUE(staysAfterInput(window));
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    EXPECT_TRUE(saver.waitForRecord("tick", ticksBefore + 2));
    EXPECT_EQ(saver.passwordRecord().count("verify"), 1u);

    // Moves count from where the pointer was when the dialog ended, not from the start.
    driver::mouseMoveTo(605, 505);
    EXPECT_TRUE(staysAfterInput(window));
    EXPECT_FALSE(driver::findTopWindow("#32770", nullptr, run.pid()));
    driver::mouseMoveTo(611, 505);
    box = waitForPasswordBox(run);
    ASSERT_TRUE(box);
    driver::pressBoxButton(box, IDOK);
    EXPECT_TRUE(driver::waitForWindowGone(window));
    EXPECT_EQ(run.wait(), 0);

    EXPECT_EQ(saver.passwordRecord().events(),
              (std::vector<std::string>{"load", "verify", "answer", "verify", "answer", "unload"}));
    const auto answers = saver.passwordRecord().of("answer");
    EXPECT_EQ(answers.at(0).at(1), "0");
    EXPECT_EQ(answers.at(1).at(1), "1");
    EXPECT_EQ(saver.record().events(), (std::vector<std::string>{"create", "destroy", "result"}));
    EXPECT_FALSE(systemSaverRunning());
}

// A WM_DESTROY that reaches the saver window while the password is asked (the window is
// being destroyed from elsewhere) still ends the run: on-destroy runs once and the quit ends
// the dialog and the loop.
TEST(NinePassword, DestroyWhileThePasswordIsAskedStillEndsTheRun) {
    const Protection protection(REG_DWORD, kDwordOne);
    NineSaver saver;
    Process run = saver.start("/s");
    const HWND window = saver.waitForFullScreen(run);
    ASSERT_TRUE(window);
    ASSERT_TRUE(saver.waitForRecord("create"));
    driver::keyPress("a");
    ASSERT_TRUE(waitForPasswordBox(run));
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_DESTROY, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(saver.record().events(), (std::vector<std::string>{"create", "destroy", "result"}));
    EXPECT_EQ(saver.passwordRecord().events(), (std::vector<std::string>{"load", "verify", "answer", "unload"}));
    EXPECT_FALSE(systemSaverRunning());
}

TEST(NinePassword, WithoutPasswordModuleTheSaverClosesWithoutAsking) {
    const Protection protection(REG_DWORD, kDwordOne);
    NineSaver saver(false);
    Process run = saver.start("/s");
    const HWND window = saver.waitForFullScreen(run);
    ASSERT_TRUE(window);
    ASSERT_TRUE(saver.waitForRecord("create"));
    EXPECT_EQ(saver.record().of("create").at(0).at(3), "0");
    driver::keyPress("a");
    EXPECT_TRUE(driver::waitForWindowGone(window));
    EXPECT_EQ(run.wait(), 0);
}

TEST(NinePassword, TheNtFamilyNeverLoadsThePasswordModule) {
    const Protection protection(REG_DWORD, kDwordOne);
    SaverProgram saver;  // a file name that sees the NT family
    saver.addPasswordCpl();
    const struct {
        const char* args;
        bool window;
    } runs[] = {{"/s", true}, {"/p 0", false}, {"/a 1234", false}, {"/c", false}};
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string("arguments: ") + r.args);
        Process run = saver.start(r.args);
        if (r.window) {
            const HWND window = saver.waitForFullScreen(run);
            ASSERT_TRUE(window);
            ASSERT_TRUE(saver.waitForRecord("create"));
            EXPECT_FALSE(systemSaverRunning());
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(run.wait(), 0);
    }
    EXPECT_TRUE(saver.passwordRecord().lines().empty());
    for (const auto& line : saver.record().of("create")) EXPECT_EQ(line.at(3), "0");
}

TEST(NinePassword, PreviewTellsTheSystemButNeverAsks) {
    const Protection protection(REG_DWORD, kDwordOne);
    NineSaver saver;
    driver::TestWindow parent;
    Process run = saver.start("/p " + windowNumber(parent.window()));
    ASSERT_TRUE(saver.waitForRecord("create"));
    EXPECT_EQ(saver.record().of("create").at(0).at(3), "1");
    parent.destroy();
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(saver.passwordRecord().events(), (std::vector<std::string>{"load", "unload"}));
    EXPECT_EQ(saver.record().of("result").at(0).at(2), "0");
    EXPECT_FALSE(systemSaverRunning());
}

// A preview without a window to show in ends before the hook is loaded.
TEST(NinePassword, PreviewWithoutAParentNeverLoadsTheHook) {
    const Protection protection(REG_DWORD, kDwordOne);
    NineSaver saver;
    for (const char* args : {"/p abc", "/p 0", "/p"}) {
        SCOPED_TRACE(std::string("arguments: ") + args);
        Process run = saver.start(args);
        EXPECT_EQ(run.wait(), 0);
        EXPECT_EQ(driver::findTopWindow("#32770", nullptr, run.pid()), nullptr);
    }
    EXPECT_TRUE(saver.passwordRecord().lines().empty());
    EXPECT_FALSE(systemSaverRunning());
}

TEST(NinePassword, ChangePasswordRunsTheSystemsChangeOnlyWithAWindowToOwnIt) {
    const Protection protection(REG_DWORD, kDwordOne);
    NineSaver saver;
    // Wine's MPR.DLL has the export and shows nothing: every run ends at once with exit code 0
    // and no error report, a window given or not.
    driver::TestWindow owner;
    for (const std::string args : {"/a " + windowNumber(owner.window()), std::string("/a"), std::string("-a xyz"),
                                   std::string("/a 0"), std::string("/a 1234")}) {
        SCOPED_TRACE("arguments: " + args);
        Process run = saver.start(args);
        EXPECT_EQ(run.wait(), 0);
        EXPECT_EQ(driver::findTopWindow("#32770", nullptr, run.pid()), nullptr);
        EXPECT_EQ(saver.record().of("result").back().at(1), std::to_string(smChangePassword));
    }
    // The password hook belongs to window runs only.
    EXPECT_TRUE(saver.passwordRecord().lines().empty());
}

}  // namespace
