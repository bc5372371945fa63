/*
 * Splits a command line into arguments, with the same templates serving narrow and wide text.
 * Split calls NextArgument once for the program's name, whose text is thrown away, and then again
 * from each place it returned until an argument comes back empty.
 */
#include "winapp/commandline.h"

#include "winapp/systemtext.h"
#include "winapp/textconv.h"

#include <windows.h>

namespace winapp {

namespace {

template <class Char>
bool IsBlank(Char c) {
    // A negative char turns into a large unsigned value, so bytes from 128 up do not count as
    // blank.
    return c != 0 && unsigned(c) <= ' ';
}

const char* NextChar(const char* p) { return CharNextA(p); }
const wchar_t* NextChar(const wchar_t* p) { return p + 1; }

// Reads one argument at p and returns where the next one may start.
template <class Char>
const Char* NextArgument(const Char* p, std::basic_string<Char>& argument) {
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (p[0] == '"' && p[1] == '"') p += 2;
        else break;
    }
    argument.clear();
    // Quotes may open in the middle of an argument: a"b c"d comes out as ab cd.
    while (*p != 0 && !IsBlank(*p)) {
        if (*p == '"') {
            ++p;
            while (*p != 0 && *p != '"') {
                const Char* next = NextChar(p);
                argument.append(p, next);
                p = next;
            }
            if (*p != 0) ++p;
        } else {
            const Char* next = NextChar(p);
            argument.append(p, next);
            p = next;
        }
    }
    return p;
}

template <class Char>
std::vector<std::basic_string<Char>> Split(const Char* commandLine) {
    std::vector<std::basic_string<Char>> arguments;
    std::basic_string<Char> argument;
    const Char* p = NextArgument(commandLine, argument);  // the program's name
    for (;;) {
        p = NextArgument(p, argument);
        // Pairs of quotes were skipped before, so an empty result means the end of the text or a
        // lone quote there.
        if (argument.empty()) return arguments;
        arguments.push_back(argument);
    }
}

}  // namespace

std::vector<std::string> CommandLineArguments(const char* commandLine) { return Split(commandLine); }
std::vector<std::wstring> CommandLineArguments(const wchar_t* commandLine) { return Split(commandLine); }

std::string ParamStr(int index) {
    if (index == 0) return WideToAnsi(ProgramPath());
    const auto arguments = CommandLineArguments(GetCommandLineA());
    return index >= 1 && size_t(index) <= arguments.size() ? arguments[size_t(index) - 1] : std::string();
}

}  // namespace winapp
