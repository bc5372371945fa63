// The 9x family's screensaver password, which the screensaver takes part in itself: the
// registry says whether protection is on; while it is, the system is told that a screensaver
// runs, and PASSWORD.CPL asks for the password before a full-screen run may close. MPR.DLL
// changes the password. On the NT family every function here does nothing.
#pragma once

#include <windows.h>

// Loads PASSWORD.CPL when protection is on (a loaded hook is released first).
void LoadPasswordHook();
// Frees PASSWORD.CPL and tells the system that no screensaver runs, if it was loaded.
void UnloadPasswordHook();
// Asks for the password, modal to window: not 0 when the saver may close. -1 without a hook.
int VerifySaverPassword(HWND window);
// Whether VerifySaverPassword's dialog is open; the saver window then passes its messages on.
bool InPasswordDialog();
// Tells the system whether a screensaver runs.
void SetSaverRunning(bool on);
// The change-password run: the system's dialog, modal to the window in argument 2.
void ChangeSaverPassword();
