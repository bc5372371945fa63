#include "flashcontrol/module.h"

// The linker's symbol for the image this code is linked into: the DLL or the program.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace flashcontrol {

namespace {

LONG gLocks = 0;

}  // namespace

HMODULE Module() { return reinterpret_cast<HMODULE>(&__ImageBase); }

void LockModule() { InterlockedIncrement(&gLocks); }
void UnlockModule() { InterlockedDecrement(&gLocks); }
bool ModuleInUse() { return InterlockedCompareExchange(&gLocks, 0, 0) != 0; }

}  // namespace flashcontrol
