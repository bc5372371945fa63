// Holds a file open with no sharing for a while, as another program that uses the file
// would: holdfile.exe PATH MILLISECONDS. Exit code 100 + the system's error when the file
// cannot be opened within 5 seconds (a moment's use by someone else is waited out).
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
        file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION) break;
        if (file == INVALID_HANDLE_VALUE) Sleep(50);
    }
    if (file == INVALID_HANDLE_VALUE) return int(100 + GetLastError());
    Sleep(DWORD(std::strtoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
