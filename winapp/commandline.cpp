#include "commandline.h"

#include <windows.h>

namespace winapp {

std::vector<std::string> SplitCommandLine(const char* p) {
    const auto separates = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string> arguments;
    for (;;) {
        while (separates(*p)) ++p;
        if (*p == '\0') return arguments;
        std::string argument;
        bool quoted = false;
        for (; *p != '\0' && (quoted || !separates(*p)); ++p) {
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

} // namespace winapp
