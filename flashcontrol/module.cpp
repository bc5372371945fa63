#include "module.h"

// The linker's symbol for the image this code is linked into: the DLL or the program.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace flashcontrol {

namespace {

LONG gLocks = 0;

} // namespace

HMODULE Module() { return reinterpret_cast<HMODULE>(&__ImageBase); }

std::wstring ModuleFileName(HMODULE module) {
    // The answer is cut to the buffer without saying how long the path is: grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 0x8000) return {}; // longer than any path the system takes
        path.resize(path.size() * 2);
    }
}
void LockModule() { InterlockedIncrement(&gLocks); }
void UnlockModule() { InterlockedDecrement(&gLocks); }
bool ModuleInUse() { return InterlockedCompareExchange(&gLocks, 0, 0) != 0; }

} // namespace flashcontrol
