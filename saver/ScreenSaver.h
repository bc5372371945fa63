// The screensaver host: the screensaver command line and its run modes, the saver window
// with its input rules, and the host timer. The movie knows nothing of these; the program's
// entry hands RunScreenSaver its callbacks, and the host calls them with the window and mode.
#pragma once

#include <windows.h>

#include <exception>

class PasswordHook;

enum SaverMode : unsigned char { smChangePassword = 0, smPreview = 1, smConfigure = 2, smSaver = 3 };

// Host callbacks; any may be null, and a null callback is never called.
using SaverCreateCallback = void (*)(HWND window, SaverMode mode);  // while the window is created
using SaverWindowCallback = void (*)(HWND window);  // timer tick, destroy; configure gets the foreground window

// Runs the program in the mode its command line selects and returns when that run is over. A
// preview or password change without a window to belong to does nothing.
SaverMode RunScreenSaver(SaverCreateCallback onCreate, SaverWindowCallback onTimer, SaverWindowCallback onDestroy,
                         SaverWindowCallback onConfigure, int interval);

// Whether command-line argument 1 selects the switch letter (upper case): the letter alone or
// after "-", "/" or "\", in any ASCII case; a missing argument selects every letter.
bool ParamSwitchIs(char letter);

// The window that a preview or a password change was given: command-line argument 2 in
// decimal ("/p 1234"), or the number after the switch's colon ("/p:1234"); null when it is
// missing, not a number, or no window.
HWND ParamWindow();

// One preview or full-screen run of the saver window: what the run was started with, fixed
// for the run, and what the window procedure keeps between messages. CreateSaverWindow binds
// it to the window it makes; the window procedure and the timer reach it from there.
class SaverWindowState {
public:
    // passOn takes the messages that the window does not handle: DefWindowProcA. A full-screen
    // run asks passwordHook, when there is one, before it closes.
    SaverWindowState(SaverMode mode, SaverCreateCallback onCreate, SaverWindowCallback onTimer,
                     SaverWindowCallback onDestroy, int interval, WNDPROC passOn = DefWindowProcA,
                     PasswordHook* passwordHook = nullptr);
    // A window still bound when the run ends early (an error) is let go: no callback follows.
    ~SaverWindowState();
    SaverWindowState(const SaverWindowState&) = delete;
    SaverWindowState& operator=(const SaverWindowState&) = delete;

    SaverMode Mode() const { return mode_; }
    bool TimerActive() const { return timerActive_; }
    // The reference point of the mouse-move rule, in screen coordinates; (0, 0) until set.
    POINT StartCursorPos() const { return startCursorPos_; }
    // An error that a callback raised inside the window procedure, where it must stop, raised
    // again by the message loop.
    void RaiseCallbackError();

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool StartTimer(HWND window);
    void StopTimer(HWND window);

private:
    friend LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleInput(HWND window, UINT message, WPARAM wParam);
    void SetStartCursorPos();
    bool MovedBeyondSlack() const;
    void Destroy(HWND window);

    const SaverMode mode_;
    const SaverCreateCallback onCreate_;
    const SaverWindowCallback onTimer_;
    const SaverWindowCallback onDestroy_;
    const int interval_;
    const WNDPROC passOn_;
    PasswordHook* const passwordHook_;
    bool timerActive_ = false;
    POINT startCursorPos_{0, 0};
    bool destroyed_ = false;
    HWND window_ = nullptr;  // the window bound to this state, from WM_NCCREATE to WM_NCDESTROY
    std::exception_ptr callbackError_;
};

// The full-screen saver window (parent null) or the preview child filling parent's client
// area, bound to state; null when another full-screen saver window exists or the window
// cannot be made.
HWND CreateSaverWindow(HWND parent, SaverWindowState& state);
LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The host timer (identifier 1) that calls on-timer; StartSaverTimer tells whether it runs.
bool StartSaverTimer(HWND window);
// Stops the timer and removes its pending ticks, so no tick follows.
void StopSaverTimer(HWND window);
