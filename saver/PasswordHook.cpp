#include "saver/PasswordHook.h"

#include "saver/PlatformFamily.h"
#include "saver/ScreenSaver.h"
#include "winapp/handles.h"
#include "winapp/systemtext.h"

#include <string>
#include <utility>

namespace {

using PwdChangePasswordFunction = DWORD(WINAPI*)(const char* providerKey, HWND parent, DWORD, DWORD);

bool PasswordProtectionOn(HKEY desktop) {
    // The value is read as raw bytes, whatever its type. The buffer is cleared first, so a
    // value shorter than four bytes counts by its own bytes alone; a longer one fails the query.
    DWORD value = 0;
    DWORD size = sizeof value;
    return RegQueryValueExA(desktop, "ScreenSaveUsePassword", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                            &size) == ERROR_SUCCESS &&
           value != 0;
}

}  // namespace

void SetSaverRunning(bool on) {
    UINT previous = 0;  // receives the earlier state, which nobody needs
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, on ? 0xFFFFFFFFu : 0u, &previous, 0);
}

PasswordHook::PasswordHook() {
    if (!IsWin9xFamily()) return;
    winapp::RegistryKey desktop;
    if (RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", desktop.put()) != ERROR_SUCCESS) return;
    if (!PasswordProtectionOn(desktop.get())) return;
    // The plain name, as the 9x family's own screensavers load it: the system's search order.
    winapp::Module module(LoadLibraryA("PASSWORD.CPL"));
    if (!module) return;
    verify_ = winapp::ProcAddress<VerifyFunction>(module.get(), "VerifyScreenSavePwd");
    if (!verify_) return;
    module_ = std::move(module);
    SetSaverRunning(true);
}

PasswordHook::~PasswordHook() {
    if (!module_) return;
    module_.reset();
    SetSaverRunning(false);
}

int PasswordHook::Verify(HWND window) {
    if (!verify_) return -1;
    // Set before the window leaves the topmost band and cleared after it is back, so the
    // window's reactions to both go past the input rules too.
    dialogOpen_ = true;
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const int result = verify_(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    dialogOpen_ = false;
    return result;
}

void ChangeSaverPassword(HWND owner) {
    std::wstring path = winapp::SystemFolder();
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    path += L"MPR.DLL";
    const winapp::Module mpr(LoadLibraryW(path.c_str()));
    if (!mpr) return;
    const auto change = winapp::ProcAddress<PwdChangePasswordFunction>(mpr.get(), "PwdChangePasswordA");
    if (!change) return;
    change("SCRSAVE", owner, 0, 0);
}
