// The program's command line split into arguments by the class library's rules, which the
// installer's command words and the paths it passes to itself rely on.
#pragma once

#include <string>
#include <vector>

namespace winapp {

// The arguments after the program's name, up to the first empty one; the count of
// arguments is the size. Before each argument, characters 1 to 32 and pairs of double
// quotes standing right there are skipped. An argument runs to the next character of code
// 32 or less outside double quotes; a quote opens a stretch that runs to the next quote or
// the end, and the quotes are dropped. Double-byte characters are stepped over whole.
std::vector<std::string> CommandLineArguments(const char* commandLine);

// Argument 0: the full path of the running program file.
std::string ProgramPath();

} // namespace winapp
