// Running saverpack.exe, which stands beside this program: the window does nothing that the
// command line cannot, it only puts the command together and shows what saverpack says.
#pragma once

#include <string>
#include <vector>

namespace maker {

struct PackRun {
    unsigned long exitCode = 1;
    std::vector<std::string> lines;  // what it printed, as UTF-8, without "saverpack: "
};

// saverpack with these arguments, waited for, with input on its standard input (a password
// for --password-stdin, which no other program can read there, unlike a command line). A
// saverpack that cannot be started gives exit code 1 and one line that says why.
PackRun RunSaverpack(const std::vector<std::wstring>& arguments, const std::string& input = {});

// One argument as the command line of a program takes it back (CommandLineToArgvW's rules).
std::wstring QuoteArgument(const std::wstring& argument);

}  // namespace maker
