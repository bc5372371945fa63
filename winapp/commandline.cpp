#include "commandline.h"

#include <windows.h>

namespace winapp {

namespace {

bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

// Reads one argument at p and returns where the next one may start.
const char* NextArgument(const char* p, std::string& argument) {
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (p[0] == '"' && p[1] == '"') p += 2;
        else break;
    }
    argument.clear();
    while (static_cast<unsigned char>(*p) > ' ') {
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"') {
                const char* next = CharNextA(p);
                argument.append(p, next);
                p = next;
            }
            if (*p != '\0') ++p;
        } else {
            const char* next = CharNextA(p);
            argument.append(p, next);
            p = next;
        }
    }
    return p;
}

} // namespace

std::vector<std::string> SplitCommandLine(const char* p) {
    std::vector<std::string> arguments;
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (*p == '\0') return arguments;
        std::string argument;
        bool quoted = false;
        for (; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
            if (*p == '"') quoted = !quoted;
            else argument += *p;
        }
        arguments.push_back(std::move(argument));
    }
}

std::string ParamStr(int index) {
    const auto arguments = SplitCommandLine(GetCommandLineA());
    return index >= 0 && size_t(index) < arguments.size() ? arguments[size_t(index)] : std::string();
}

std::vector<std::string> CommandLineArguments(const char* commandLine) {
    std::vector<std::string> arguments;
    std::string argument;
    const char* p = NextArgument(commandLine, argument); // the program's name
    for (;;) {
        p = NextArgument(p, argument);
        if (argument.empty()) return arguments;
        arguments.push_back(argument);
    }
}

std::string ProgramPath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

} // namespace winapp
