// Runs one installer helper in a process of its own, for what a helper does to or with its
// own program: its resources, its folder, its application window. Prints the outcome.
//   probe title | extract PATH | install PATH | pin [TYPED] | msgbox TITLE TEXT BUTTONS ICON DEFAULT
//         | loaddll NAME (as the programs start: DLLs from the system folder only)
//         | loaddll-plain NAME (with the system's default search)
#include "installer/ExtractUtils.h"
#include "installer/PasswordUtils.h"
#include "installer/qorfunction.h"
#include "winapp/application.h"
#include "winapp/dllsearch.h"
#include "winapp/errors.h"
#include "winapp/textconv.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void printUnits(const char* label, const std::wstring& text) {
    std::printf("%s:", label);
    for (size_t i = 0; i < text.size(); ++i) std::printf(i ? " %04x" : "%04x", unsigned(text[i]));
    std::printf("\n");
}

std::wstring unitsOf(const char* hex) {
    std::wstring units;
    for (const char* p = hex; std::strlen(p) >= 4; p += 4)
        units += wchar_t(std::strtoul(std::string(p, 4).c_str(), nullptr, 16));
    return units;
}

int run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "title" && argc == 2) {
        printUnits("title", ReadTitle());
    } else if (command == "extract" && argc == 3) {
        ExtractScreenSaver(winapp::AnsiToWide(argv[2]));
        std::printf("extracted\n");
    } else if (command == "install" && argc == 3) {
        InstallScreenSaverFile(winapp::AnsiToWide(argv[2]));
    } else if (command == "pin" && (argc == 2 || argc == 3)) {
        // Whether there is a password, and whether TYPED (UTF-16 units, 4 hex digits each) is it.
        const StoredPin stored = ReadStoredPin(GetModuleHandleA(nullptr));
        std::printf("present:%d\n", stored.Present() ? 1 : 0);
        if (argc == 3) std::printf("matches:%d\n", stored.Matches(unitsOf(argv[2])) ? 1 : 0);
        std::printf("allow:%d\n", ReadModifyAllowed(GetModuleHandleA(nullptr)) ? 1 : 0);
    } else if ((command == "loaddll" || command == "loaddll-plain") && argc == 3) {
        if (command == "loaddll") winapp::LoadDllsFromSystemFolderOnly();
        std::printf(LoadLibraryA(argv[2]) ? "loaded\n" : "not loaded\n");
    } else if (command == "msgbox" && argc == 7) {
        winapp::Application::Instance().SetTitle(argv[2]);
        return AppMessageBox(argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    } else {
        std::printf("usage: probe title | extract PATH | install PATH | pin [TYPED] | msgbox TITLE TEXT B I D\n");
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in "\n" alone
    try {
        return run(argc, argv);
    } catch (const winapp::Error& error) {
        std::printf("error:%s:%s\n", error.Kind(), error.what());
        return 1;
    }
}
