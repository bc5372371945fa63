// A plain windowed control outside any form: a child window of the class "TWinControl"
// that draws nothing itself, used to hold other windows (the movie control's window lives
// in one). The containers of forms are WinControl (forms.h).
#pragma once

#include <windows.h>

namespace winapp {

class ChildWindow {
public:
    // Creates the window at once as a visible child of parent (WS_CHILD, WS_CLIPSIBLINGS,
    // no border) with these bounds; raises Error with the system's message when it cannot.
    ChildWindow(HWND parent, const RECT& bounds);
    ~ChildWindow();
    ChildWindow(const ChildWindow&) = delete;
    ChildWindow& operator=(const ChildWindow&) = delete;

    HWND Handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

}  // namespace winapp
