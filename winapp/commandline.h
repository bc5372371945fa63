// The running program's command-line arguments, split as the platform's programs have always
// split them: runs of blanks and control characters separate arguments, and a stretch in
// double quotes belongs to one argument and loses its quotes. No escapes.
#pragma once

#include <string>
#include <vector>

namespace winapp {

// The arguments of a command line; the first is the program's name.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Argument index of this program's command line (1 is the first after the program's name),
// or an empty text when there is none.
std::string ParamStr(int index);

} // namespace winapp
