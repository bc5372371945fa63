// The 9x family's screensaver password, which the screensaver takes part in itself: the
// registry says whether protection is on; while it is, the system is told that a screensaver
// runs, and PASSWORD.CPL asks for the password before a full-screen run may close. MPR.DLL
// changes the password. On the NT family none of this does anything.
#pragma once

#include "winapp/handles.h"

#include <windows.h>

// PASSWORD.CPL for one saver run, loaded when protection is on; while loaded, the system is
// told that a screensaver runs, until the hook is destroyed.
class PasswordHook {
public:
    PasswordHook();
    ~PasswordHook();
    PasswordHook(const PasswordHook&) = delete;
    PasswordHook& operator=(const PasswordHook&) = delete;

    // Asks for the password, modal to window: not 0 when the saver may close. -1 without a hook.
    int Verify(HWND window);
    // Whether Verify's dialog is open; the saver window then passes its messages on.
    bool DialogOpen() const { return dialogOpen_; }

private:
    using VerifyFunction = BOOL(WINAPI*)(HWND owner);

    winapp::Module module_;
    VerifyFunction verify_ = nullptr;
    bool dialogOpen_ = false;
};

// Tells the system whether a screensaver runs.
void SetSaverRunning(bool on);
// The change-password run: the system's dialog, modal to owner.
void ChangeSaverPassword(HWND owner);
