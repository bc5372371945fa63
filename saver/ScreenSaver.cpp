#include "saver/ScreenSaver.h"

#include "saver/PasswordHook.h"
#include "saver/PlatformFamily.h"
#include "saver/qorLog.h"
#include "winapp/commandline.h"
#include "winapp/errors.h"
#include "winapp/windowclass.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

constexpr char kSaverClass[] = "WindowsScreenSaverClass";
constexpr char kFullScreenName[] = "Screen Saver";
constexpr UINT_PTR kTimerId = 1;
constexpr int kMouseSlack = 5;  // pixels the pointer may wander on each axis before the saver closes

SaverMode ModeFromCommandLine() {
    if (ParamSwitchIs('C')) return smConfigure;
    if (ParamSwitchIs('A')) return smChangePassword;
    if (ParamSwitchIs('P')) return smPreview;
    return smSaver;
}

SaverWindowState* StateOf(HWND window) {
    return reinterpret_cast<SaverWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// A window handle written in decimal, as the system writes one (unsigned, or signed where a
// program prints it so); null when the text is no such number. Handles have 32 significant
// bits on every Windows, sign-extended in a 64-bit program.
HWND WindowNumber(const std::string& text) {
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (i == text.size() || text.size() - i > 10) return nullptr;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return nullptr;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-') value = -value;
    if (value < INT32_MIN || value > int64_t(UINT32_MAX)) return nullptr;
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(value))));
}

// A preview or full-screen run: the saver window, its timer and the program's only message loop.
void RunSaverWindow(SaverWindowState& state, HWND parent) {
    const HWND window = CreateSaverWindow(parent, state);
    state.RaiseCallbackError();
    if (!window) return;
    StartSaverTimer(window);
    if (state.Mode() != smPreview) SetForegroundWindow(window);
    // Serves every window of the thread, the movie control's included.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        state.RaiseCallbackError();
    }
    state.RaiseCallbackError();
}

}  // namespace

SaverWindowState::SaverWindowState(SaverMode mode, SaverCreateCallback onCreate, SaverWindowCallback onTimer,
                                   SaverWindowCallback onDestroy, int interval, WNDPROC passOn,
                                   PasswordHook* passwordHook)
    : mode_(mode),
      onCreate_(onCreate),
      onTimer_(onTimer),
      onDestroy_(onDestroy),
      interval_(interval),
      passOn_(passOn),
      passwordHook_(passwordHook) {}

SaverWindowState::~SaverWindowState() {
    if (!window_) return;
    StopTimer(window_);
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
}

void SaverWindowState::RaiseCallbackError() {
    if (callbackError_) std::rethrow_exception(std::exchange(callbackError_, nullptr));
}

void SaverWindowState::SetStartCursorPos() {
    POINT now;
    if (GetCursorPos(&now)) startCursorPos_ = now;
}

bool SaverWindowState::MovedBeyondSlack() const {
    POINT now;
    if (!GetCursorPos(&now)) return false;
    return std::abs(now.x - startCursorPos_.x) > kMouseSlack || std::abs(now.y - startCursorPos_.y) > kMouseSlack;
}

// The input rules of a full-screen run; true when the message is handled. Input never closes
// the window directly: the posted WM_CLOSE comes back through the loop to the WM_CLOSE rule.
bool SaverWindowState::HandleInput(HWND window, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_ACTIVATE:
        if (wParam == 0) return false;
        SetStartCursorPos();
        return true;
    case WM_CLOSE:
        if (passwordHook_ && passwordHook_->Verify(window) == 0) {
            // Refused: the user may have moved the pointer to type; measure from here.
            SetStartCursorPos();
            return true;
        }
        return false;  // DefWindowProc destroys the window
    case WM_SHOWWINDOW:
        if (wParam != 0) SetCursor(nullptr);
        return false;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return true;
    case WM_NCACTIVATE:
        return wParam == 0;  // keeps the active look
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

void SaverWindowState::Destroy(HWND window) {
    // A preview whose parent another program destroys can get a second WM_DESTROY while
    // on-destroy pumps messages; on-destroy runs once all the same.
    if (destroyed_) return;
    destroyed_ = true;
    StopTimer(window);
    if (onDestroy_) onDestroy_(window);
    PostQuitMessage(0);
}

LRESULT SaverWindowState::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (passwordHook_ && passwordHook_->DialogOpen()) {
        switch (message) {
        case WM_CLOSE:
            // Queued or sent by another program while the password is asked: dropped, since
            // the window closes only after a successful verification, which is being asked for.
            return 0;
        case WM_DESTROY:
            // Whatever destroys the window now, the run must still end.
            Destroy(window);
            return 0;
        default:
            return passOn_(window, message, wParam, lParam);
        }
    }
    switch (message) {
    case WM_CREATE:
        if (onCreate_) onCreate_(window, mode_);
        return 0;
    case WM_DESTROY:
        Destroy(window);
        return 0;
    case WM_TIMER:
        if (wParam == kTimerId && onTimer_) {
            onTimer_(window);
            return 0;
        }
        break;
    default:
        if (mode_ == smSaver && HandleInput(window, message, wParam)) return 0;
        break;
    }
    return passOn_(window, message, wParam, lParam);
}

bool SaverWindowState::StartTimer(HWND window) {
    timerActive_ = onTimer_ && interval_ > 0 && SetTimer(window, kTimerId, UINT(interval_), nullptr) != 0;
    return timerActive_;
}

void SaverWindowState::StopTimer(HWND window) {
    if (!timerActive_) return;
    KillTimer(window, kTimerId);
    // Ticks already queued would otherwise reach on-timer after on-destroy.
    MSG pending;
    while (PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
    timerActive_ = false;
}

bool ParamSwitchIs(char letter) {
    std::string argument = winapp::ParamStr(1);
    for (char& c : argument)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (argument.empty()) return true;
    if (argument.size() == 1) return argument[0] == letter;
    return (argument[0] == '-' || argument[0] == '/' || argument[0] == '\\') && argument[1] == letter;
}

HWND ParamWindow() {
    // "/p 1234", or "/p:1234" as some programs write it.
    const std::string first = winapp::ParamStr(1);
    const size_t colon = first.find(':');
    const HWND window = WindowNumber(colon != std::string::npos ? first.substr(colon + 1) : winapp::ParamStr(2));
    return window && IsWindow(window) ? window : nullptr;
}

SaverMode RunScreenSaver(SaverCreateCallback onCreate, SaverWindowCallback onTimer, SaverWindowCallback onDestroy,
                         SaverWindowCallback onConfigure, int interval) {
    Trace(L"run screen saver");
    const SaverMode mode = ModeFromCommandLine();
    if (mode == smChangePassword) {
        // Only the 9x family has a screensaver password to change. On the NT family the run
        // ends here: a full-screen window without input rules could never be closed.
        if (IsWin9xFamily()) {
            if (const HWND owner = ParamWindow()) ChangeSaverPassword(owner);
        }
    } else if (mode == smConfigure) {
        if (onConfigure) onConfigure(GetForegroundWindow());
    } else {
        // A preview belongs inside the window it was given: without one there is nothing to
        // show, and a full-screen window would follow none of the input rules.
        const HWND parent = mode == smPreview ? ParamWindow() : nullptr;
        if (mode != smPreview || parent) {
            PasswordHook passwordHook;
            SaverWindowState state(mode, onCreate, onTimer, onDestroy, interval, DefWindowProcA, &passwordHook);
            RunSaverWindow(state, parent);
        }
    }
    Trace(L"end screen saver");
    return mode;
}

HWND CreateSaverWindow(HWND parent, SaverWindowState& state) {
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
    if (!winapp::RegisterClassIfAbsent(windowClass)) return nullptr;
    return CreateWindowExA(exStyle, kSaverClass, name, style, left, top, width, height, parent, nullptr, instance,
                           &state);
}

LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // A window of this class made by anyone but SaverWindowState::Create has no state: it
        // stays a plain window.
        auto* created = static_cast<SaverWindowState*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (created) {
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
            created->window_ = window;
        }
    }
    SaverWindowState* state = StateOf(window);
    if (!state) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        state->window_ = nullptr;
    }
    // An error of a callback must not pass through the system's code: the loop raises it again.
    try {
        return state->HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        if (!state->callbackError_) state->callbackError_ = std::current_exception();
        return 0;
    }
}

bool StartSaverTimer(HWND window) {
    SaverWindowState* state = StateOf(window);
    return state && state->StartTimer(window);
}

void StopSaverTimer(HWND window) {
    if (SaverWindowState* state = StateOf(window)) state->StopTimer(window);
}
