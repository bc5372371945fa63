// The saver window procedure in this process: one message at a time to a fresh window, and
// what it must do, as an ordered log of the callbacks, the messages passed on, the posted
// close and the posted quit. The real program's end-to-end tests prove the whole input path.
#include "driver.h"
#include "saver/ScreenSaver.h"
#include "winapp/handles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;
bool gRecording = false;  // messages passed on are logged, and kept from DefWindowProc, only then

void OnCreate(HWND, SaverMode mode) { gLog.push_back("create " + std::to_string(int(mode))); }
void OnTimer(HWND) { gLog.push_back("tick"); }
void OnDestroy(HWND) { gLog.push_back("destroy"); }

LRESULT CALLBACK PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!gRecording) return DefWindowProcA(window, message, wParam, lParam);
    gLog.push_back("pass " + std::to_string(message));
    return 0;
}

std::string Pass(UINT message) { return "pass " + std::to_string(message); }

// What the window posted to itself and to the thread while the message was handled. The
// queue is emptied: the ticks of the real timer are not dispatched, the tests send their own.
void LogPosted(HWND window) {
    MSG posted;
    while (PeekMessageA(&posted, nullptr, 0, 0, PM_REMOVE)) {
        if (posted.message == WM_CLOSE && posted.hwnd == window) gLog.push_back("close posted");
        if (posted.message == WM_QUIT) gLog.push_back("quit posted");
    }
}

void PutPointer(POINT at) {
    driver::mouseMoveTo(at.x, at.y);
    POINT now{};
    ASSERT_TRUE(driver::waitUntil([&] { return GetCursorPos(&now) && now.x == at.x && now.y == at.y; }));
}

constexpr POINT kStart{400, 300};

// A saver window of the mode, a child of a hidden window so that no real input reaches it,
// with its timer started and, in a full-screen run, its reference point at kStart.
class SaverWindow {
public:
    explicit SaverWindow(SaverMode mode, int interval = 50, SaverWindowCallback onTimer = OnTimer)
        : state(mode, OnCreate, onTimer, OnDestroy, interval, PassOn) {
        gLog.clear();
        parent_.reset(
            CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr));
        window = CreateSaverWindow(parent_.get(), state);
        timerStarted = StartSaverTimer(window);
        if (mode == smSaver) {
            PutPointer(kStart);
            SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
        }
        LogPosted(window);
    }
    ~SaverWindow() {
        parent_.reset();  // the saver window with it, before what it posted is read
        LogPosted(nullptr);
        gLog.clear();
    }

    // Sends the message and gives what it caused, in order, and its answer.
    std::vector<std::string> Send(UINT message, WPARAM wParam, LRESULT& answer) {
        gLog.clear();
        gRecording = true;
        answer = SendMessageA(window, message, wParam, 0);
        gRecording = false;
        LogPosted(window);
        return gLog;
    }

    SaverWindowState state;
    HWND window = nullptr;
    bool timerStarted = false;

private:
    winapp::Window parent_;
};

TEST(SaverWndProc, CreationCallsOnCreateWithTheModeAndStartsTheTimer) {
    for (SaverMode mode : {smPreview, smSaver}) {
        SCOPED_TRACE(int(mode));
        gLog.clear();
        SaverWindowState state(mode, OnCreate, OnTimer, OnDestroy, 50, PassOn);
        winapp::Window parent(
            CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr));
        const HWND window = CreateSaverWindow(parent.get(), state);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(gLog, std::vector<std::string>{"create " + std::to_string(int(mode))});
        EXPECT_TRUE(StartSaverTimer(window));
        EXPECT_TRUE(state.TimerActive());
        DestroyWindow(parent.release());
        EXPECT_FALSE(state.TimerActive()) << "destroying the window stopped the timer";
        LogPosted(nullptr);
        EXPECT_EQ(gLog.back(), "quit posted");
    }
}

TEST(SaverWndProc, MessagesAreHandledOrPassedOnByMode) {
    const std::vector<std::string> handled, closes{"close posted"};
    const struct Case {
        const char* what;
        SaverMode mode;
        UINT message;
        WPARAM wParam;
        POINT pointer;  // where the pointer is when the message comes
        std::vector<std::string> log;
        bool timerAfter;
    } cases[] = {
        {"tick", smSaver, WM_TIMER, 1, kStart, {"tick"}, true},
        {"another timer", smSaver, WM_TIMER, 2, kStart, {Pass(WM_TIMER)}, true},
        {"destroy", smSaver, WM_DESTROY, 0, kStart, {"destroy", "quit posted"}, false},
        {"activation", smSaver, WM_ACTIVATE, WA_ACTIVE, kStart, handled, true},
        {"deactivation", smSaver, WM_ACTIVATE, WA_INACTIVE, kStart, {Pass(WM_ACTIVATE)}, true},
        {"close on the NT family", smSaver, WM_CLOSE, 0, kStart, {Pass(WM_CLOSE)}, true},
        {"showing hides the cursor", smSaver, WM_SHOWWINDOW, TRUE, kStart, {Pass(WM_SHOWWINDOW)}, true},
        {"cursor", smSaver, WM_SETCURSOR, 0, kStart, handled, true},
        {"inactive look", smSaver, WM_NCACTIVATE, FALSE, kStart, handled, true},
        {"active look", smSaver, WM_NCACTIVATE, TRUE, kStart, {Pass(WM_NCACTIVATE)}, true},
        {"SC_CLOSE", smSaver, WM_SYSCOMMAND, SC_CLOSE, kStart, handled, true},
        {"SC_SCREENSAVE", smSaver, WM_SYSCOMMAND, SC_SCREENSAVE, kStart, handled, true},
        {"SC_CLOSE with low bits", smSaver, WM_SYSCOMMAND, SC_CLOSE | 2, kStart, {Pass(WM_SYSCOMMAND)}, true},
        {"SC_MINIMIZE", smSaver, WM_SYSCOMMAND, SC_MINIMIZE, kStart, {Pass(WM_SYSCOMMAND)}, true},
        {"move of 5 pixels", smSaver, WM_MOUSEMOVE, 0, {405, 295}, {Pass(WM_MOUSEMOVE)}, true},
        {"move of 6 pixels in x", smSaver, WM_MOUSEMOVE, 0, {394, 300}, closes, true},
        {"move of 6 pixels in y", smSaver, WM_MOUSEMOVE, 0, {400, 306}, closes, true},
        {"key", smSaver, WM_KEYDOWN, 'A', kStart, closes, true},
        {"system key", smSaver, WM_SYSKEYDOWN, VK_MENU, kStart, closes, true},
        {"left button", smSaver, WM_LBUTTONDOWN, 0, kStart, closes, true},
        {"right button", smSaver, WM_RBUTTONDOWN, 0, kStart, closes, true},
        {"middle button", smSaver, WM_MBUTTONDOWN, 0, kStart, closes, true},
        {"key release", smSaver, WM_KEYUP, 'A', kStart, {Pass(WM_KEYUP)}, true},
        {"wheel", smSaver, WM_MOUSEWHEEL, 0, kStart, {Pass(WM_MOUSEWHEEL)}, true},
        {"side button", smSaver, WM_XBUTTONDOWN, 0, kStart, {Pass(WM_XBUTTONDOWN)}, true},
        {"double click", smSaver, WM_LBUTTONDBLCLK, 0, kStart, {Pass(WM_LBUTTONDBLCLK)}, true},
        {"preview tick", smPreview, WM_TIMER, 1, kStart, {"tick"}, true},
        {"preview destroy", smPreview, WM_DESTROY, 0, kStart, {"destroy", "quit posted"}, false},
        {"preview key", smPreview, WM_KEYDOWN, 'A', kStart, {Pass(WM_KEYDOWN)}, true},
        {"preview button", smPreview, WM_LBUTTONDOWN, 0, kStart, {Pass(WM_LBUTTONDOWN)}, true},
        {"preview move", smPreview, WM_MOUSEMOVE, 0, {450, 350}, {Pass(WM_MOUSEMOVE)}, true},
        {"preview cursor", smPreview, WM_SETCURSOR, 0, kStart, {Pass(WM_SETCURSOR)}, true},
        {"preview SC_CLOSE", smPreview, WM_SYSCOMMAND, SC_CLOSE, kStart, {Pass(WM_SYSCOMMAND)}, true},
        {"preview close", smPreview, WM_CLOSE, 0, kStart, {Pass(WM_CLOSE)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaverWindow saver(c.mode);
        ASSERT_NE(saver.window, nullptr);
        ASSERT_TRUE(saver.timerStarted);
        PutPointer(c.pointer);
        LRESULT answer = -1;
        EXPECT_EQ(saver.Send(c.message, c.wParam, answer), c.log);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(saver.state.TimerActive(), c.timerAfter);
    }
}

// The reference point of the mouse-move rule is where the pointer was at the last activation.
TEST(SaverWndProc, ActivationMovesTheReferencePoint) {
    SaverWindow saver(smSaver);
    EXPECT_EQ(saver.state.StartCursorPos().x, kStart.x);
    EXPECT_EQ(saver.state.StartCursorPos().y, kStart.y);
    const POINT moved{500, 200};
    PutPointer(moved);
    LRESULT answer = -1;
    saver.Send(WM_ACTIVATE, WA_ACTIVE, answer);
    EXPECT_EQ(saver.state.StartCursorPos().x, moved.x);
    EXPECT_EQ(saver.state.StartCursorPos().y, moved.y);
    EXPECT_EQ(saver.Send(WM_MOUSEMOVE, 0, answer), std::vector<std::string>{Pass(WM_MOUSEMOVE)});
}

// The timer runs only with an on-timer and an interval above 0; without on-timer a tick is
// passed on.
TEST(SaverWndProc, TimerRunsOnlyWithOnTimerAndAnInterval) {
    const struct {
        int interval;
        SaverWindowCallback onTimer;
        bool runs;
    } cases[] = {
        {50, OnTimer, true}, {1, OnTimer, true}, {0, OnTimer, false}, {-1, OnTimer, false}, {50, nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.interval) + (c.onTimer ? " with on-timer" : " without on-timer"));
        SaverWindow saver(smPreview, c.interval, c.onTimer);
        EXPECT_EQ(saver.timerStarted, c.runs);
        EXPECT_EQ(saver.state.TimerActive(), c.runs);
        LRESULT answer = -1;
        const std::vector<std::string> tick = saver.Send(WM_TIMER, 1, answer);
        EXPECT_EQ(tick, c.onTimer ? std::vector<std::string>{"tick"} : std::vector<std::string>{Pass(WM_TIMER)});
    }
}

}  // namespace

// A window of the saver's class made without a state (another registration of the class,
// or a stray CreateWindow) is a plain window: nothing is read from its missing state.
TEST(SaverWndProc, WindowWithoutStateIsPlain) {
    SaverWindow saver(smPreview);  // registers the class
    gLog.clear();
    winapp::Window plain(CreateWindowExA(0, "WindowsScreenSaverClass", "plain", WS_POPUP, 0, 0, 64, 64, nullptr,
                                         nullptr, GetModuleHandleA(nullptr), nullptr));
    ASSERT_NE(plain.get(), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(plain.get(), GWLP_USERDATA), 0);
    EXPECT_EQ(SendMessageA(plain.get(), WM_TIMER, 1, 0), 0);
    EXPECT_TRUE(gLog.empty());
}
