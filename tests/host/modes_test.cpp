// The run modes through the real program: each command line selects a mode, and each mode
// makes what it should (a configure call, a window, an error report, nothing).
#include "saver/ScreenSaver.h"
#include "saverprogram.h"

#include <gtest/gtest.h>

using driver::Process;

namespace {

// Configuring opens no window of the saver's own: the record holds a configure and a result line
// and no create or destroy. Each command line gets a fresh SaverProgram, so at(0) is the line of
// this run.
TEST(RunModes, ConfigureRunsCallOnConfigureWithTheForegroundWindow) {
    driver::TestWindow foreground;
    SetForegroundWindow(foreground.window());
    // Windows may refuse SetForegroundWindow. Stopping here keeps such a refusal from looking like
    // a wrong window number in the configure line below.
    ASSERT_EQ(GetForegroundWindow(), foreground.window());
    // One leading '/', '-' or '\' may stand before the letter, and quotes, blanks and case don't
    // matter. After a switch character further text is ignored, so "/cx" configures, while the
    // bare word "cx" is among the full-screen cases.
    const char* const configureArgs[] = {"",       "/c",     "-c",   "C",       "c",   "/C:1234",     "\\c",
                                         "\"/c\"", "\"-C\"", "  /c", "/c 1234", "/cx", "\\C anything"};
    for (const char* args : configureArgs) {
        SCOPED_TRACE(std::string("arguments: ") + args);
        SaverProgram saver;
        Process run = saver.start(args);
        EXPECT_EQ(run.wait(), 0);
        const Record record = saver.record();
        EXPECT_EQ(record.events(), (std::vector<std::string>{"configure", "result"}));
        // at(0) is the first configure line and at(1) the word after its kind: "configure 1234" is
        // held as {"configure", "1234"}.
        EXPECT_EQ(record.of("configure").at(0).at(1), windowNumber(foreground.window()));
        EXPECT_EQ(record.of("result").at(0).at(1), std::to_string(smConfigure));
    }
}

struct WindowModeCase {
    const char* args;
    // The SaverMode as a number, the form in which the host writes it in its create and result
    // lines.
    int mode;
};

const WindowModeCase kFullScreenCases[] = {
    {"/s", smSaver},  {"S", smSaver}, {"s", smSaver},      {"-s", smSaver},      {"/x", smSaver},  {"cx", smSaver},
    {"--c", smSaver}, {"/", smSaver}, {"\"/s\"", smSaver}, {"/s 1234", smSaver}, {"xyz", smSaver},
};

// Anything that selects no other mode runs the saver, even "/" alone or "--c", where the second
// '-' stands in the letter's place. The record is compared after the process has ended, when the
// destroy and result lines are written, and both window lines must name the window found on the
// screen.
TEST(RunModes, FullScreenRunsMakeOneWindowAndEndWhenItCloses) {
    for (const auto& c : kFullScreenCases) {
        SCOPED_TRACE(std::string("arguments: ") + c.args);
        SaverProgram saver;
        Process run = saver.start(c.args);
        const HWND window = saver.waitForFullScreen(run);
        ASSERT_TRUE(window);
        ASSERT_TRUE(saver.waitForRecord("create"));
        EXPECT_EQ(closeAndWait(window, run), 0);
        const Record record = saver.record();
        EXPECT_EQ(record.events(), (std::vector<std::string>{"create", "destroy", "result"}));
        EXPECT_EQ(record.of("create").at(0).at(1), windowNumber(window));
        EXPECT_EQ(record.of("create").at(0).at(2), std::to_string(c.mode));
        EXPECT_EQ(record.of("destroy").at(0).at(1), windowNumber(window));
        EXPECT_EQ(record.of("result").at(0).at(1), std::to_string(c.mode));
    }
}

// The exit code is 0 even for "/a abc": this path never converts the second argument, unlike the
// 9x family's, where text that is no number ends in the error report.
TEST(RunModes, ChangePasswordOnTheNtFamilyEndsAtOnceWithoutAWindow) {
    for (const char* args : {"/a", "-A", "a", "/a 1234", "/a abc"}) {
        SCOPED_TRACE(std::string("arguments: ") + args);
        SaverProgram saver;
        Process run = saver.start(args);
        EXPECT_EQ(run.wait(), 0);
        const Record record = saver.record();
        EXPECT_EQ(record.events(), std::vector<std::string>{"result"});
        EXPECT_EQ(record.of("result").at(0).at(1), std::to_string(smChangePassword));
    }
}

TEST(RunModes, PreviewFillsTheParentWithAChildThatNoInputClosesAndEndsWithTheParent) {
    // The parent goes as the Display control panel's box goes, or closed by a key on it.
    // Pointer input is tried in the run whose parent a key then closes: input reached the
    // preview's windows, and the preview stayed by its rules.
    const struct {
        const char* how;
        bool tryPointerInput;
        // A plain function pointer is enough, since neither lambda captures anything.
        void (*destroy)(driver::TestWindow& parent);
    } endings[] = {
        {"destroyed by its program", false, [](driver::TestWindow& parent) { parent.destroy(); }},
        {"closed by Alt+F4", true,
         [](driver::TestWindow& parent) {
             // Keys go to the foreground window, so the parent has to be in front before Alt+F4 is
             // sent.
             SetForegroundWindow(parent.window());
             driver::keyPress("alt+F4");
             EXPECT_TRUE(driver::waitForWindowGone(parent.window()));
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(std::string("parent ") + ending.how);
        // Made anew for each ending, because each ending destroys its parent.
        driver::TestWindow parent;
        const RECT parentClient = driver::clientRect(parent.window());
        SaverProgram saver;
        Process run = saver.start("/p " + windowNumber(parent.window()));
        HWND preview = nullptr;
        // The child is looked up directly under the parent and must also be visible. The lambda
        // stores the handle in preview, which the checks below use once the wait has succeeded.
        ASSERT_TRUE(driver::waitUntil([&] {
            preview = FindWindowExA(parent.window(), nullptr, "WindowsScreenSaverClass", "Preview");
            return preview && IsWindowVisible(preview);
        }));
        ASSERT_TRUE(saver.waitForRecord("create"));
        EXPECT_EQ(saver.record().of("create").at(0).at(1), windowNumber(preview));
        EXPECT_EQ(saver.record().of("create").at(0).at(2), std::to_string(smPreview));
        // The style is compared as a whole, so one extra bit, such as a border or WS_DISABLED,
        // fails as much as a missing one.
        EXPECT_EQ(GetWindowLongA(preview, GWL_STYLE), LONG(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
        EXPECT_EQ(GetWindowLongA(preview, GWL_EXSTYLE), 0);
        const RECT client = driver::clientRect(preview);
        // A client rectangle starts at 0,0, so equal right and bottom values mean equal width and
        // height.
        EXPECT_EQ(client.right, parentClient.right);
        EXPECT_EQ(client.bottom, parentClient.bottom);
        // Three ticks show a timer that repeats, not a single call.
        EXPECT_TRUE(saver.waitForRecord("tick", 3));

        // No pointer input closes a preview. (Under Wine a child window of another program is
        // not drawn on the screen, and the pointer over it shows its thread's cursor, which no
        // one set: its black background and the pointer are checked on the full-screen window.)
        if (ending.tryPointerInput) {
            // Taken in screen coordinates, which the pointer moves need. The second move, 50 by 40
            // pixels, is far more than the 6 pixels that make a full-screen saver ask for its
            // password in password_test.cpp.
            const RECT area = driver::windowRect(preview);
            const int x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
            driver::mouseMoveTo(x, y);
            driver::mouseMoveTo(x + 50, y + 40);
            driver::mouseClick(1);
            driver::mouseClick(3);
            driver::mouseClick(2);
            EXPECT_TRUE(staysAfterInput(preview));
        }

        // The preview goes with its parent, and so does the run; on-destroy runs once.
        ending.destroy(parent);
        EXPECT_EQ(run.wait(), 0);
        const Record record = saver.record();
        EXPECT_EQ(record.events(), (std::vector<std::string>{"create", "destroy", "result"}));
        EXPECT_EQ(record.of("result").at(0).at(1), std::to_string(smPreview));
    }
}

// An error that a callback raises stops at the window procedure, since it must not pass
// through the system's code, and ends the run through the one error report, exit code 1.
TEST(RunModes, CallbackErrorEndsTheRunThroughTheErrorReport) {
    for (const char* callback : {"create", "tick", "destroy"}) {
        SCOPED_TRACE(callback);
        // Set before the start, because a new process gets its copy of the environment when it is
        // created.
        const driver::EnvironmentVariable fail("HOSTPROG_FAIL_IN", callback);
        SaverProgram saver;
        Process run = saver.start("/s");
        // The create and tick callbacks fail without help, but on-destroy runs only once the
        // window is closed. The std::string makes this a comparison of text; two char pointers
        // would compare addresses.
        if (std::string(callback) == "destroy") {
            const HWND window = saver.waitForFullScreen(run);
            ASSERT_TRUE(window);
            // Only posted, without closeAndWait: the process stays until its error box is answered
            // below, so waiting for its end here would never return.
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        const HWND box = driver::waitForMessageBox(run.pid());
        ASSERT_TRUE(box);
        const auto info = driver::readMessageBox(box);
        EXPECT_EQ(info.caption, "Application Error");
        EXPECT_NE(info.text.find(std::string("failed in ") + callback), std::string::npos) << info.text;
        driver::pressBoxButton(box, IDOK);
        EXPECT_EQ(run.wait(), 1);
    }
}

// A preview needs a window to show in. Without one (missing, zero, not a number, too large
// for a handle, or no window) the run makes nothing, shows no error and ends at once with exit
// code 0, the run traced from start to end.
TEST(RunModes, PreviewWithoutAParentWindowEndsAtOnceWithoutAWindow) {
    const char* const cases[] = {"/p",      "/p 0",  "-P 0",          "\"/p\" \"0\"", "/p:0",
                                 "/p:1234", "/p:",   "/p abc",        "-p 12x",       "/p 99999999999",
                                 "/p 1",    "/p -1", "/p 4294967296", "/p 0x10",      "/p \"\""};
    for (const char* args : cases) {
        SCOPED_TRACE(std::string("arguments: ") + args);
        SaverProgram saver;
        driver::TraceViewer viewer;
        Process run = saver.start(args);
        EXPECT_EQ(run.wait(), 0);
        EXPECT_EQ(driver::findTopWindow("#32770", nullptr, run.pid()), nullptr) << "no error report";
        const Record record = saver.record();
        EXPECT_EQ(record.events(), std::vector<std::string>{"result"});
        EXPECT_EQ(record.of("result").at(0).at(1), std::to_string(smPreview));
        ASSERT_TRUE(viewer.waitForCount(2));
        EXPECT_EQ(viewer.records()[1].text(), L"end screen saver");
    }
}

// The handle may also follow the switch after a colon, as some programs write it.
TEST(RunModes, PreviewParentAfterAColonIsTheParent) {
    driver::TestWindow parent;
    SaverProgram saver;
    Process run = saver.start("/p:" + windowNumber(parent.window()));
    HWND preview = nullptr;
    ASSERT_TRUE(driver::waitUntil([&] {
        preview = FindWindowExA(parent.window(), nullptr, "WindowsScreenSaverClass", "Preview");
        return preview != nullptr;
    }));
    parent.destroy();
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(saver.record().of("create").at(0).at(2), std::to_string(smPreview));
}

// The two runs are separate copies of the program with separate records, so the second must find
// the first by its window, not by its file.
TEST(RunModes, SecondFullScreenRunBringsTheFirstForwardAndEnds) {
    SaverProgram first;
    Process firstRun = first.start("/s");
    const HWND firstWindow = first.waitForFullScreen(firstRun);
    ASSERT_TRUE(firstWindow);
    // Takes the foreground away from the first saver. Without it the final check would pass even
    // if the second run did nothing.
    driver::TestWindow other;
    SetForegroundWindow(other.window());
    ASSERT_EQ(GetForegroundWindow(), other.window());

    SaverProgram second;
    Process secondRun = second.start("/s");
    EXPECT_EQ(secondRun.wait(), 0);
    EXPECT_EQ(second.record().events(), std::vector<std::string>{"result"});
    EXPECT_EQ(GetForegroundWindow(), firstWindow);
    EXPECT_TRUE(IsWindow(firstWindow));
    EXPECT_EQ(first.record().count("create"), 1u);
    EXPECT_EQ(closeAndWait(firstWindow, firstRun), 0);
}

// A window with the saver's class and title is enough to end the run, whichever program owns it;
// here it belongs to the test itself.
TEST(RunModes, AnotherProgramsSaverWindowCountsForTheSingleInstanceRule) {
    driver::TestWindow::Options options;
    options.className = "WindowsScreenSaverClass";
    options.title = "Screen Saver";
    driver::TestWindow foreign(options);
    driver::TestWindow other;
    SetForegroundWindow(other.window());
    SaverProgram saver;
    Process run = saver.start("/s");
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(saver.record().events(), std::vector<std::string>{"result"});
    EXPECT_EQ(GetForegroundWindow(), foreign.window());
}

TEST(RunModes, NullCallbacksAreNeverCalled) {
    driver::EnvironmentVariable none("HOSTPROG_NO_CALLBACKS", "1");
    for (const char* args : {"/s", "/c"}) {
        SCOPED_TRACE(std::string("arguments: ") + args);
        SaverProgram saver;
        Process run = saver.start(args);
        if (std::string(args) == "/s") {
            const HWND window = saver.waitForFullScreen(run);
            ASSERT_TRUE(window);
            // No input is sent here. The 600 ms it waits are time for about twelve ticks of a 50
            // ms timer, and the window has to survive them.
            EXPECT_TRUE(staysAfterInput(window));
            EXPECT_EQ(closeAndWait(window, run), 0);
        } else {
            EXPECT_EQ(run.wait(), 0);
        }
        EXPECT_EQ(saver.record().events(), std::vector<std::string>{"result"});
    }
}

TEST(RunModes, NoTimerWithoutAPositiveInterval) {
    for (const char* interval : {"0", "-50"}) {
        SCOPED_TRACE(std::string("interval: ") + interval);
        driver::EnvironmentVariable setting("HOSTPROG_INTERVAL", interval);
        SaverProgram saver;
        Process run = saver.start("/s");
        const HWND window = saver.waitForFullScreen(run);
        ASSERT_TRUE(window);
        // This waits out its full 500 ms when it succeeds; a 50 ms timer would have written about
        // ten ticks by then.
        EXPECT_FALSE(saver.waitForRecord("tick", 1, 500));
        EXPECT_EQ(closeAndWait(window, run), 0);
        EXPECT_EQ(saver.record().events(), (std::vector<std::string>{"create", "destroy", "result"}));
        // Checked apart from the events, since events() leaves ticks out.
        EXPECT_EQ(saver.record().count("tick"), 0u);
    }
}

}  // namespace
