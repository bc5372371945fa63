// Texts that the system writes into a buffer of the caller's size (folders, the program's
// path), read whole however long they are: a fixed buffer of MAX_PATH cuts long paths.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace winapp {

// Calls get(buffer, size) with a growing buffer until the text fits. get returns what the
// system function does: the text's length when it fit, else a size it needs (or the
// buffer's size when it cut the text, as GetModuleFileNameW does); 0 on failure, which
// gives an empty text.
std::wstring SystemText(const std::function<DWORD(wchar_t* buffer, DWORD size)>& get);

// The full path of a loaded module's file (null: the running program's).
std::wstring ModulePath(HMODULE module);
// The full path of the running program file.
std::wstring ProgramPath();
// The temporary folder, with its trailing backslash; empty when the system gives none.
std::wstring TemporaryFolder();
// The system folder (System32), without a trailing backslash; empty when the system gives none.
std::wstring SystemFolder();

}  // namespace winapp
