// What the DLL as a whole keeps: its module handle and the count of live objects and
// server locks that DllCanUnloadNow asks about.
#pragma once

#include <windows.h>

namespace flashcontrol {

HMODULE Module();
// Objects and IClassFactory::LockServer hold the DLL in memory while they live.
void LockModule();
void UnlockModule();

} // namespace flashcontrol
