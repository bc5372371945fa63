// The screensaver host with recording callbacks, for the tests: it runs RunScreenSaver on its
// command line and appends what happened to "<its own path>.log", one line per event:
//   create WINDOW MODE RUNNING   on-create; RUNNING is the system's screensaver-running state
//   tick WINDOW                  on-timer
//   destroy WINDOW               on-destroy
//   configure WINDOW             on-configure
//   result MODE RUNNING          RunScreenSaver returned
// Windows are written as decimal numbers. The environment can change the run:
// HOSTPROG_INTERVAL (the timer interval, default 50), HOSTPROG_NO_CALLBACKS (all null) and
// HOSTPROG_FAIL_IN ("create", "tick" or "destroy": that callback records its line, then raises
// an error).
#include "recordline.h"
#include "saver/ScreenSaver.h"
#include "winapp/errorreport.h"
#include "winapp/errors.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

void Record(const std::string& line) { AppendRecordLine(nullptr, line); }

std::string Number(HWND window) { return std::to_string(uintptr_t(window)); }

int SaverRunning() {
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running ? 1 : 0;
}

std::string Environment(const char* name) {
    char value[64];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void FailIf(const char* callback) {
    if (Environment("HOSTPROG_FAIL_IN") == callback) throw winapp::Error(std::string("failed in ") + callback);
}

void OnCreate(HWND window, SaverMode mode) {
    Record("create " + Number(window) + " " + std::to_string(int(mode)) + " " + std::to_string(SaverRunning()));
    FailIf("create");
}

void OnTimer(HWND window) {
    Record("tick " + Number(window));
    FailIf("tick");
}

void OnDestroy(HWND window) {
    Record("destroy " + Number(window));
    FailIf("destroy");
    // Like the movie's on-destroy, which frees controls that pump messages: a tick that still
    // came would be recorded after this line.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 200) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(int(message.wParam));
                return;
            }
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

void OnConfigure(HWND window) { Record("configure " + Number(window)); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return winapp::RunGuarded([] {
        const std::string interval = Environment("HOSTPROG_INTERVAL");
        const bool none = !Environment("HOSTPROG_NO_CALLBACKS").empty();
        const SaverMode mode =
            RunScreenSaver(none ? nullptr : OnCreate, none ? nullptr : OnTimer, none ? nullptr : OnDestroy,
                           none ? nullptr : OnConfigure, interval.empty() ? 50 : winapp::StrToInt(interval));
        Record("result " + std::to_string(int(mode)) + " " + std::to_string(SaverRunning()));
        return 0;
    });
}
