#include "winapp/dllsearch.h"

#include "winapp/handles.h"

#include <windows.h>

namespace winapp {

void LoadDllsFromSystemFolderOnly() {
    // Windows 7 has the function only with an update: look it up instead of importing it.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    const auto setDefault =
        ProcAddress<SetDefaultDllDirectoriesFunction>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    if (setDefault) setDefault(kSearchSystem32);
    SetDllDirectoryW(L"");
}

}  // namespace winapp
