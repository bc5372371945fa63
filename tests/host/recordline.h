// How the test programs of this folder keep their record: one line appended to
// "<the module's own path>.log" per event. The file is opened and closed per line, so a test
// can read the record while the program runs.
#pragma once

#include "winapp/handles.h"

#include <windows.h>

#include <string>

inline void AppendRecordLine(HMODULE module, const std::string& line) {
    char path[MAX_PATH + 8];
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    lstrcpyA(path + n, ".log");
    const winapp::FileHandle log(
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!log) return;
    const std::string text = line + "\n";
    DWORD written;
    WriteFile(log.get(), text.data(), DWORD(text.size()), &written, nullptr);
}
