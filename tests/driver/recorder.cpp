// A stand-in for another program (rundll32.exe, say): copied under that name into a
// program's folder, it appends the command line it was started with to "<its path>.log", and
// when its standard input is a pipe, what came through it, on a line "stdin: ..." (waiting up
// to two seconds for the writer to close it).
#include "winapp/handles.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// What the pipe gives until its writer closes it, or for up to two seconds.
std::string PipedInput(HANDLE input) {
    std::string got;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 2000) {
        DWORD available = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) break;  // closed: all there
        if (!available) {
            Sleep(10);
            continue;
        }
        char buffer[512];
        DWORD read = 0;
        if (!ReadFile(input, buffer, sizeof buffer, &read, nullptr) || !read) break;
        got.append(buffer, read);
    }
    return got;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH + 8];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::strcpy(path + n, ".log");
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const bool piped = input && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_PIPE;
    const std::string stdinText = piped ? PipedInput(input) : std::string();
    const winapp::FileHandle log(
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!log) return 1;
    const char* commandLine = GetCommandLineA();
    DWORD written;
    WriteFile(log.get(), commandLine, DWORD(std::strlen(commandLine)), &written, nullptr);
    WriteFile(log.get(), "\n", 1, &written, nullptr);
    if (piped) {
        const std::string line = "stdin: " + stdinText + "\n";
        WriteFile(log.get(), line.data(), DWORD(line.size()), &written, nullptr);
    }
    return 0;
}
