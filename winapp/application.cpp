#include "winapp/application.h"

#include "winapp/systemtext.h"
#include "winapp/textconv.h"
#include "winapp/windowclass.h"

#include <vector>

namespace winapp {

namespace {

constexpr char kWindowClass[] = "TApplication";

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window lives as long as the process: nothing closes it from outside.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The default title: the program's file name up to its first dot.
std::string ProgramName() {
    std::string name = WideToAnsi(ProgramPath());
    name = name.substr(name.find_last_of("\\/:") + 1);
    return name.substr(0, name.find('.'));
}

// The visible, enabled top-level windows of this thread apart from the application window,
// which a modal box must disable and give back afterwards.
struct DisabledWindows {
    explicit DisabledWindows(HWND except) : except_(except) {
        EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(this));
        for (HWND w : windows_) EnableWindow(w, FALSE);
    }
    ~DisabledWindows() {
        for (HWND w : windows_)
            if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    DisabledWindows(const DisabledWindows&) = delete;
    DisabledWindows& operator=(const DisabledWindows&) = delete;

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM self) {
        auto* me = reinterpret_cast<DisabledWindows*>(self);
        if (window != me->except_ && IsWindowVisible(window) && IsWindowEnabled(window)) me->windows_.push_back(window);
        return TRUE;
    }
    HWND except_;
    std::vector<HWND> windows_;
};

// Moves the application window to the centre of another monitor for as long as it lives.
struct MovedToMonitor {
    MovedToMonitor(HWND window, HWND active) : window_(window) {
        HMONITOR target = MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST);
        if (!active || target == MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)) return;
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetWindowRect(window, &original_) || !GetMonitorInfoA(target, &info)) return;
        const RECT& area = info.rcMonitor;
        const int width = original_.right - original_.left, height = original_.bottom - original_.top;
        SetWindowPos(window, nullptr, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, 0, 0,
                     SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
        moved_ = true;
    }
    ~MovedToMonitor() {
        if (moved_)
            SetWindowPos(window_, nullptr, original_.left, original_.top, 0, 0,
                         SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
    }
    MovedToMonitor(const MovedToMonitor&) = delete;
    MovedToMonitor& operator=(const MovedToMonitor&) = delete;

private:
    HWND window_;
    RECT original_{};
    bool moved_ = false;
};

// Made during static initialisation, so that the window exists when the program's entry runs.
[[maybe_unused]] const Application& startUp = Application::Instance();

}  // namespace

Application& Application::Instance() {
    static Application application;
    return application;
}

Application::Application() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ApplicationWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "MAINICON");
    if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassIfAbsent(wc);
    // A caption and a system menu so that the title shows where the system shows it; no size
    // and never shown.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    window_ = CreateWindowExA(0, kWindowClass, ProgramName().c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                              nullptr, nullptr, instance, nullptr);
}

Application::~Application() {
    if (window_) DestroyWindow(window_);
}

std::string Application::Title() const {
    char text[256];
    const int n = GetWindowTextA(window_, text, sizeof text);
    return std::string(text, n > 0 ? size_t(n) : 0);
}

void Application::SetTitle(const std::string& title) { SetWindowTextA(window_, title.c_str()); }

int Application::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) {
    const HWND active = GetActiveWindow();
    const HWND focus = GetFocus();
    int result;
    {
        const MovedToMonitor moved(window_, active);
        const DisabledWindows disabled(window_);
        result = ::MessageBoxA(window_, text.c_str(), caption.c_str(), flags);
    }
    if (active) SetActiveWindow(active);
    if (focus && IsWindow(focus)) SetFocus(focus);
    return result;
}

}  // namespace winapp
