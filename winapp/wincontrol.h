// A plain windowed control: a child window of our own class that draws nothing itself,
// used to hold other windows (the movie control's window lives in one).
#pragma once

#include <windows.h>

namespace winapp {

class WinControl {
public:
    // Creates the window at once as a visible child of parent (WS_CHILD, WS_CLIPSIBLINGS,
    // no border) with these bounds; raises Error with the system's message when it cannot.
    WinControl(HWND parent, const RECT& bounds);
    ~WinControl();
    WinControl(const WinControl&) = delete;
    WinControl& operator=(const WinControl&) = delete;

    HWND Handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

}  // namespace winapp
