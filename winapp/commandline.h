// The running program's command-line arguments.
#pragma once

#include <string>
#include <vector>

namespace winapp {

// ---- the screensaver's split -----------------------------------------------------------------
// Runs of blanks and control characters separate arguments, and a stretch in double quotes
// belongs to one argument and loses its quotes. No escapes.

// The arguments of a command line; the first is the program's name.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Argument index of this program's command line (1 is the first after the program's name),
// or an empty text when there is none.
std::string ParamStr(int index);

// ---- the installer's split -------------------------------------------------------------------
// The class library's rules, which the installer's command words and the paths it passes to
// itself rely on.

// The arguments after the program's name, up to the first empty one; the count of
// arguments is the size. Before each argument, characters 1 to 32 and pairs of double
// quotes standing right there are skipped. An argument runs to the next character of code
// 32 or less outside double quotes; a quote opens a stretch that runs to the next quote or
// the end, and the quotes are dropped. Double-byte characters are stepped over whole.
std::vector<std::string> CommandLineArguments(const char* commandLine);

// Argument 0: the full path of the running program file.
std::string ProgramPath();

} // namespace winapp
