// The full-screen saver window through the real program: what it looks like to other
// programs, its ticks, and which real input closes it.
#include "saver/ScreenSaver.h"
#include "saverprogram.h"

#include <gtest/gtest.h>

#include <algorithm>

using driver::Process;

namespace {

// Compared as a whole list, so a second create, a missing result or a changed order fails too.
// Ticks are left out by events(), because their number varies with timing.
const std::vector<std::string> kWholeRun{"create", "destroy", "result"};

// A full-screen run started with the pointer resting at (x, y).
class FullScreenRun {
public:
    // The pointer is placed before the start because the window takes its position at activation
    // as the reference for the move rule. A constructor cannot hold an ASSERT, which returns a
    // value-less exit, so each test checks window again before using it.
    explicit FullScreenRun(int x = 400, int y = 300) {
        placePointer(x, y);
        process = saver.start("/s");
        window = saver.waitForFullScreen(process);
        EXPECT_TRUE(window);
        // The window can be found before its create line is written, so this wait lets tests read
        // the record straight away.
        EXPECT_TRUE(saver.waitForRecord("create"));
    }
    // The run ended by itself, whole, with exit code 0.
    void expectClosed() {
        // The record is read only after the process has ended, since its last line, result, comes
        // after the window is gone.
        EXPECT_TRUE(driver::waitForWindowGone(window));
        EXPECT_EQ(process.wait(), 0);
        EXPECT_EQ(saver.record().events(), kWholeRun);
    }

    // Members are destroyed in reverse order, so process goes before saver and its temporary
    // folder.
    SaverProgram saver;
    Process process;
    HWND window = nullptr;
};

TEST(FullScreenWindow, IsABlackTopmostScreenThatHidesThePointerAndTicks) {
    driver::TestWindow below;  // shows the arrow pointer until the saver covers it
    const RECT belowRect = driver::windowRect(below.window());
    const int x = belowRect.left + 50, y = belowRect.top + 50;
    driver::mouseMoveTo(x, y);
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    // A pointer must be showing first, otherwise the later check for a null hCursor would hold
    // without the saver having hidden anything.
    ASSERT_TRUE(driver::waitUntil([&] { return GetCursorInfo(&cursor) && cursor.hCursor; }));

    FullScreenRun run(x, y);
    ASSERT_TRUE(run.window);
    EXPECT_EQ(driver::className(run.window), "WindowsScreenSaverClass");
    EXPECT_EQ(driver::windowText(run.window), "Screen Saver");
    // Styles are compared for equality, not bit by bit, so an added border or caption fails as
    // well.
    EXPECT_EQ(GetWindowLongA(run.window, GWL_STYLE), LONG(WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(GetWindowLongA(run.window, GWL_EXSTYLE), WS_EX_TOPMOST);
    EXPECT_EQ(GetClassLongA(run.window, GCL_STYLE), LONG(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC));
    const RECT r = driver::windowRect(run.window);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(GetForegroundWindow(), run.window);
    // In a create line word 0 is the kind, word 1 the window and word 2 the number of the mode.
    EXPECT_EQ(run.saver.record().of("create").at(0).at(1), windowNumber(run.window));
    EXPECT_EQ(run.saver.record().of("create").at(0).at(2), std::to_string(smSaver));

    // Painting may lag behind the window's appearance, so a new capture is taken until every pixel
    // is 0.
    EXPECT_TRUE(driver::waitUntil([] {
        const auto screen = driver::captureScreen();
        return std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint32_t px) { return px == 0; });
    })) << "the whole screen turns black";
    EXPECT_TRUE(driver::waitUntil([&] { return GetCursorInfo(&cursor) && !cursor.hCursor; })) << "the pointer hides";

    // Five ticks are awaited so that the tick checks at the end have lines to work on.
    ASSERT_TRUE(run.saver.waitForRecord("tick", 5));
    EXPECT_EQ(closeAndWait(run.window, run.process), 0);
    const Record record = run.saver.record();
    EXPECT_EQ(record.events(), kWholeRun);
    // Every tick came for the saver window, and none after on-destroy, although on-destroy
    // dispatched messages for a while.
    const auto& lines = record.lines();
    // Without a destroy line the search gives end() and the tick check below passes on an empty
    // range; the comparison with kWholeRun above is what reports that case.
    const auto destroy = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l[0] == "destroy"; });
    EXPECT_TRUE(std::none_of(destroy, lines.end(), [](const auto& l) { return l[0] == "tick"; }));
    for (const auto& tick : record.of("tick")) EXPECT_EQ(tick.at(1), windowNumber(run.window));
}

TEST(FullScreenWindow, KeysAndTheMainMouseButtonsClose) {
    const struct {
        const char* what;
        void (*press)();
    } inputs[] = {
        {"key a", [] { driver::keyPress("a"); }},
        {"Escape", [] { driver::keyPress("Escape"); }},
        {"space", [] { driver::keyPress("space"); }},
        {"F1", [] { driver::keyPress("F1"); }},
        {"Shift alone", [] { driver::keyPress("shift"); }},
        {"Alt+F4", [] { driver::keyPress("alt+F4"); }},
        {"left button", [] { driver::mouseClick(1); }},
        {"middle button", [] { driver::mouseClick(2); }},
        {"right button", [] { driver::mouseClick(3); }},
        {"double click", [] { driver::xdotool("click --repeat 2 --delay 50 1"); }},
    };
    // Every input ends its run, so each gets a new one. For the double click the first press is
    // already enough, and the second, 50 ms later, must not disturb the ending.
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        FullScreenRun run;
        ASSERT_TRUE(run.window);
        input.press();
        run.expectClosed();
    }
}

TEST(FullScreenWindow, WheelSideButtonsAndKeyReleasesDoNotClose) {
    const struct {
        const char* what;
        void (*press)();
    } inputs[] = {
        {"wheel up", [] { driver::mouseClick(4); }},      {"wheel down", [] { driver::mouseClick(5); }},
        {"wheel left", [] { driver::mouseClick(6); }},    {"wheel right", [] { driver::mouseClick(7); }},
        {"back button", [] { driver::mouseClick(8); }},   {"forward button", [] { driver::mouseClick(9); }},
        {"release of a key", [] { driver::keyUp("a"); }},
    };
    // One run serves all inputs because none may end it. The key release is sent without a press,
    // which would itself close the window.
    FullScreenRun run;
    ASSERT_TRUE(run.window);
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        input.press();
        ASSERT_TRUE(staysAfterInput(run.window));
    }
    // Input still reaches the window: the saver stayed by its rules, not for want of input.
    driver::keyPress("a");
    run.expectClosed();
}

TEST(FullScreenWindow, MovesOfFivePixelsStayAndSixClose) {
    const POINT start{400, 300};
    // Distance is measured from the start, per axis, not from the previous point: (405,305) to
    // (395,295) is a step of 10 in both axes, yet each point is only 5 from (400,300).
    const POINT staying[] = {{405, 305}, {395, 295}, {405, 295}, {395, 305}, {400, 300}, {405, 300}, {400, 295}};
    const POINT closing[] = {{406, 300}, {394, 300}, {400, 306}, {400, 294}, {406, 306}};
    // The last staying point is (400,295), so the closing move to (400,294) is a single pixel, but
    // it is 6 from the start and must close.
    for (const POINT& last : closing) {
        SCOPED_TRACE("closing move to " + std::to_string(last.x) + "," + std::to_string(last.y));
        FullScreenRun run(start.x, start.y);
        ASSERT_TRUE(run.window);
        for (const POINT& p : staying) {
            driver::mouseMoveTo(p.x, p.y);
            ASSERT_TRUE(staysAfterInput(run.window)) << "after a move to " << p.x << "," << p.y;
        }
        driver::mouseMoveTo(last.x, last.y);
        run.expectClosed();
    }
}

TEST(FullScreenWindow, DropsTheCloseAndScreensaveCommandsOnly) {
    FullScreenRun run;
    ASSERT_TRUE(run.window);
    // Answers of the window procedure itself: 0 for a handled message.
    EXPECT_EQ(SendMessageA(run.window, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(SendMessageA(run.window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    // DefWindowProc answers nonzero to this message, so the 0 shows that it was not passed on.
    EXPECT_EQ(SendMessageA(run.window, WM_NCACTIVATE, FALSE, 0), 0);
    // The saver closes through a posted message, which could still be waiting when SendMessage
    // returns, so the window is given time to go.
    EXPECT_TRUE(staysAfterInput(run.window));
    // The whole command is compared: SC_CLOSE with low bits set reaches DefWindowProc, which
    // closes the window.
    SendMessageA(run.window, WM_SYSCOMMAND, SC_CLOSE | 2, 0);
    run.expectClosed();
}

}  // namespace
