#include "winapp/childwindow.h"

#include "winapp/errors.h"
#include "winapp/windowclass.h"

namespace winapp {

namespace {

const char kClassName[] = "TWinControl";

void RegisterControlClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassIfAbsent(wc)) throw Error(SystemErrorText(GetLastError()));
}

}  // namespace

ChildWindow::ChildWindow(HWND parent, const RECT& bounds) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterControlClass(instance);
    window_ =
        CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left, bounds.top,
                        bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr, instance, nullptr);
    if (!window_) throw Error(SystemErrorText(GetLastError()));
}

ChildWindow::~ChildWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

}  // namespace winapp
