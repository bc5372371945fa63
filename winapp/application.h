// The application object of our Win32 layer: one per process, with a hidden top-level
// window made at program start. Its window text is the application's title; it owns the
// program's message boxes, the password dialog and the screensaver's controls.
#pragma once

#include <windows.h>

#include <string>

namespace winapp {

class Application {
public:
    // The process's application object; its window exists from program start on.
    static Application& Instance();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    HWND Handle() const { return window_; }
    // The window's text, at most 255 characters.
    std::string Title() const;
    void SetTitle(const std::string& title);

    // MessageBoxA owned by the application window. While the box is up the thread's other
    // windows are disabled; afterwards the window that was active gets activation and focus
    // back. When that window is on another monitor, the box is shown on that monitor.
    int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags);

private:
    Application();
    ~Application();

    HWND window_ = nullptr;
};

}  // namespace winapp
