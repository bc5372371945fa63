// The module that holds the control's code (our DLL, or a program that links the control
// in) and the count of live objects and server locks that the DLL's unloading asks about.
#pragma once

#include <windows.h>

namespace flashcontrol {

// The module of the control's window class.
HMODULE Module();
// Objects and IClassFactory::LockServer hold the module in memory while they live.
void LockModule();
void UnlockModule();
bool ModuleInUse();

}  // namespace flashcontrol
