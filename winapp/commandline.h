// The running program's command-line arguments, split alike for both programs: the class
// library's rules, which the installer's command words and the paths it passes to itself
// rely on, and which the screensaver's switches follow.
#pragma once

#include <string>
#include <vector>

namespace winapp {

// The arguments after the program's name, up to the first empty one; the count of
// arguments is the size. Before each argument, characters 1 to 32 and pairs of double
// quotes standing right there are skipped. An argument runs to the next character of code
// 32 or less outside double quotes; a quote opens a stretch that runs to the next quote or
// the end, and the quotes are dropped. Double-byte characters are stepped over whole. The
// wide form serves paths that the ANSI code page cannot hold.
std::vector<std::string> CommandLineArguments(const char* commandLine);
std::vector<std::wstring> CommandLineArguments(const wchar_t* commandLine);

// Argument index of this program's command line: 0 is the program file's full path, 1 the
// first argument after its name; an empty text when there is none.
std::string ParamStr(int index);

}  // namespace winapp
