#include "ScreenSaver.h"

#include "PasswordHook.h"
#include "PlatformFamily.h"
#include "commandline.h"
#include "errors.h"
#include "qorLog.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

constexpr char kSaverClass[] = "WindowsScreenSaverClass";
constexpr char kFullScreenName[] = "Screen Saver";
constexpr UINT_PTR kTimerId = 1;
constexpr int kMouseSlack = 5; // pixels the pointer may wander on each axis before the saver closes

// The host state; it lives as long as the process.
SaverMode CurrentMode = smChangePassword;
SaverCreateCallback OnSaverCreate = nullptr;
SaverWindowCallback OnSaverTimer = nullptr;
SaverWindowCallback OnSaverDestroy = nullptr;
int TimerInterval = 0;
bool TimerActive = false;
POINT StartCursorPos{0, 0};
bool SaverDestroyed = false;
// An error of a callback: stopped at the window procedure, since it must not pass through the
// system's code, and raised again by the message loop.
std::exception_ptr CallbackError;

void RaiseCallbackError() {
    if (CallbackError) std::rethrow_exception(std::exchange(CallbackError, nullptr));
}

SaverMode ModeFromCommandLine() {
    if (ParamSwitchIs('C')) return smConfigure;
    if (ParamSwitchIs('A')) return smChangePassword;
    if (ParamSwitchIs('P')) return smPreview;
    return smSaver;
}

// Unloads the password hook however the saver window's run ends.
struct PasswordHookGuard {
    PasswordHookGuard() = default;
    ~PasswordHookGuard() { UnloadPasswordHook(); }
    PasswordHookGuard(const PasswordHookGuard&) = delete;
    PasswordHookGuard& operator=(const PasswordHookGuard&) = delete;
};

// A preview or full-screen run: the saver window, its timer and the program's only message loop.
void RunSaverWindow() {
    const HWND parent = CurrentMode == smPreview ? ParamWindow(2) : nullptr;
    const HWND window = CreateSaverWindow(parent);
    RaiseCallbackError();
    if (!window) return;
    StartSaverTimer(window);
    if (CurrentMode != smPreview) SetForegroundWindow(window);
    // Serves every window of the thread, the movie control's included.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        RaiseCallbackError();
    }
    RaiseCallbackError();
}

void SetStartCursorPos() {
    POINT now;
    if (GetCursorPos(&now)) StartCursorPos = now;
}

bool MovedBeyondSlack() {
    POINT now;
    if (!GetCursorPos(&now)) return false;
    return std::abs(now.x - StartCursorPos.x) > kMouseSlack || std::abs(now.y - StartCursorPos.y) > kMouseSlack;
}

// The input rules of a full-screen run; true when the message is handled. Input never closes
// the window directly: the posted WM_CLOSE comes back through the loop to the WM_CLOSE rule.
bool HandleSaverInput(HWND window, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_ACTIVATE:
        if (wParam == 0) return false;
        SetStartCursorPos();
        return true;
    case WM_CLOSE:
        if (IsWin9xFamily() && VerifySaverPassword(window) == 0) {
            // Refused: the user may have moved the pointer to type; measure from here.
            SetStartCursorPos();
            return true;
        }
        return false; // DefWindowProc destroys the window
    case WM_SHOWWINDOW:
        if (wParam != 0) SetCursor(nullptr);
        return false;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return true;
    case WM_NCACTIVATE:
        return wParam == 0; // keeps the active look
    case WM_SYSCOMMAND:
        return wParam == SC_SCREENSAVE || wParam == SC_CLOSE;
    case WM_MOUSEMOVE:
        if (!MovedBeyondSlack()) return false;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        PostMessageA(window, WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

void DestroySaver(HWND window) {
    // A preview whose parent another program destroys can get a second WM_DESTROY while
    // on-destroy pumps messages; on-destroy runs once all the same.
    if (SaverDestroyed) return;
    SaverDestroyed = true;
    StopSaverTimer(window);
    if (OnSaverDestroy) OnSaverDestroy(window);
    PostQuitMessage(0);
}

LRESULT HandleSaverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (InPasswordDialog()) {
        switch (message) {
        case WM_CLOSE:
            // Queued or sent by another program while the password is asked: dropped, since
            // the window closes only after a successful verification, which is being asked for.
            return 0;
        case WM_DESTROY:
            // Whatever destroys the window now, the run must still end.
            DestroySaver(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
        }
    }
    switch (message) {
    case WM_CREATE:
        if (OnSaverCreate) OnSaverCreate(window, CurrentMode);
        return 0;
    case WM_DESTROY:
        DestroySaver(window);
        return 0;
    case WM_TIMER:
        if (wParam == kTimerId && OnSaverTimer) {
            OnSaverTimer(window);
            return 0;
        }
        break;
    default:
        if (CurrentMode == smSaver && HandleSaverInput(window, message, wParam)) return 0;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

bool ParamSwitchIs(char letter) {
    std::string argument = winapp::ParamStr(1);
    for (char& c : argument)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (argument.empty()) return true;
    if (argument.size() == 1) return argument[0] == letter;
    return (argument[0] == '-' || argument[0] == '/' || argument[0] == '\\') && argument[1] == letter;
}

HWND ParamWindow(int index) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(winapp::StrToInt(winapp::ParamStr(index))));
}

SaverMode RunScreenSaver(SaverCreateCallback onCreate, SaverWindowCallback onTimer, SaverWindowCallback onDestroy,
                         SaverWindowCallback onConfigure, int interval) {
    Trace(L"run screen saver");
    CurrentMode = ModeFromCommandLine();
    if (CurrentMode == smChangePassword) {
        // Only the 9x family has a screensaver password to change. On the NT family the run
        // ends here: a full-screen window without input rules could never be closed.
        if (IsWin9xFamily()) ChangeSaverPassword();
    } else if (CurrentMode == smConfigure) {
        if (onConfigure) onConfigure(GetForegroundWindow());
    } else {
        OnSaverCreate = onCreate;
        OnSaverTimer = onTimer;
        OnSaverDestroy = onDestroy;
        TimerInterval = interval;
        LoadPasswordHook();
        const PasswordHookGuard unloadHook;
        RunSaverWindow();
    }
    Trace(L"end screen saver");
    return CurrentMode;
}

HWND CreateSaverWindow(HWND parent) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = SaverWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(100));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kSaverClass;

    DWORD exStyle, style;
    const char* name;
    int left = 0, top = 0, width, height;
    if (parent) {
        RECT client{};
        GetClientRect(parent, &client);
        exStyle = 0;
        style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
        name = "Preview";
        width = client.right;
        height = client.bottom;
    } else {
        // Only one full-screen saver at a time, whichever program shows it.
        const HWND existing = FindWindowA(kSaverClass, kFullScreenName);
        if (existing && IsWindow(existing)) {
            SetForegroundWindow(existing);
            return nullptr;
        }
        exStyle = WS_EX_TOPMOST;
        style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        name = kFullScreenName;
        // Every monitor is covered: the virtual screen may begin left of or above the primary.
        left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    if (!RegisterClassA(&windowClass)) return nullptr;
    return CreateWindowExA(exStyle, kSaverClass, name, style, left, top, width, height, parent, nullptr, instance,
                           nullptr);
}

LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleSaverMessage(window, message, wParam, lParam);
    } catch (...) {
        if (!CallbackError) CallbackError = std::current_exception();
        return 0;
    }
}

bool StartSaverTimer(HWND window) {
    TimerActive = OnSaverTimer && TimerInterval > 0 && SetTimer(window, kTimerId, UINT(TimerInterval), nullptr) != 0;
    return TimerActive;
}

void StopSaverTimer(HWND window) {
    if (!TimerActive) return;
    KillTimer(window, kTimerId);
    // Ticks already queued would otherwise reach on-timer after on-destroy.
    MSG pending;
    while (PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
    TimerActive = false;
}
