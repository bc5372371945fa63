// A stand-in for another program (rundll32.exe, say): copied under that name into a
// program's folder, it appends the command line it was started with to "<its path>.log".
#include "winapp/handles.h"

#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH + 8];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::strcpy(path + n, ".log");
    const winapp::FileHandle log(
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!log) return 1;
    const char* commandLine = GetCommandLineA();
    DWORD written;
    WriteFile(log.get(), commandLine, DWORD(std::strlen(commandLine)), &written, nullptr);
    WriteFile(log.get(), "\n", 1, &written, nullptr);
    return 0;
}
