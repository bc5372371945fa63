// A PASSWORD.CPL of our own for the 9x family's password tests, copied into the saver's
// folder. VerifyScreenSavePwd asks with a message box (OK accepts, Cancel refuses), so a
// test answers it like a user. It appends to "<its own path>.log":
//   load / unload                      the module was loaded / freed
//   verify OWNER TOPMOST RUNNING       a call; TOPMOST: the owner had WS_EX_TOPMOST;
//                                      RUNNING: the system's screensaver-running state
//   answer ACCEPTED                    its result, 1 or 0
#include "recordline.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

HMODULE Self = nullptr;

void Record(const std::string& line) { AppendRecordLine(Self, line); }

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND owner) {
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    const bool topmost = (GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    Record("verify " + std::to_string(uintptr_t(owner)) + " " + (topmost ? "1" : "0") + " " + (running ? "1" : "0"));
    const BOOL accepted = MessageBoxA(owner, "Type the screen saver password.", "Password", MB_OKCANCEL) == IDOK;
    Record(std::string("answer ") + (accepted ? "1" : "0"));
    return accepted;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Self = instance;
        Record("load");
    } else if (reason == DLL_PROCESS_DETACH) {
        Record("unload");
    }
    return TRUE;
}
