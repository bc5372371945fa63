// The control's class registration under a Classes key (HKEY_CLASSES_ROOT for the machine,
// HKEY_CURRENT_USER\Software\Classes for one user). Ours is marked by a value that names
// our DLL and counts as ours only while InprocServer32 names that DLL too, so another
// server's registration of the same class identifier, even one that took ours over, is
// never overwritten and never removed.
#pragma once

#include <windows.h>

#include <string>

namespace flashcontrol {

// Writes the registration for the DLL at path. SELFREG_E_CLASS when the class is registered
// to another server; the system's error when the registry refuses.
HRESULT RegisterControl(HKEY classes, const std::wstring& path);
// Removes the registration when it is ours for the DLL at path. S_OK when there is none;
// SELFREG_E_CLASS when it belongs to another server (it stays).
HRESULT UnregisterControl(HKEY classes, const std::wstring& path);

}  // namespace flashcontrol
