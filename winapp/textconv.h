// Conversions between the ANSI code page in effect and UTF-16, with the platform's
// conversion and no flags: a character that the code page lacks becomes its best fit or
// its default character.
#pragma once

#include <string>

namespace winapp {

std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);

} // namespace winapp
