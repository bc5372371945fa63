// Holds a file open with no sharing for a while, as another program that uses the file
// would: holdfile.exe PATH MILLISECONDS. Exit code 1 when the file cannot be opened.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    Sleep(DWORD(std::strtoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
