// Holds a file open with no sharing for a while, as another program that uses the file
// would: holdfile.exe PATH MILLISECONDS. Exit code 100 + the system's error when the file
// cannot be opened within 5 seconds (a moment's use by someone else is waited out).
#include "winapp/handles.h"

#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    winapp::FileHandle file;
    for (int tries = 0; tries < 100 && !file; ++tries) {
        file.reset(CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file && GetLastError() != ERROR_SHARING_VIOLATION) break;
        if (!file) Sleep(50);
    }
    if (!file) return int(100 + GetLastError());
    Sleep(DWORD(std::strtoul(argv[2], nullptr, 10)));
    return 0;
}
