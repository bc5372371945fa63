// Conversions between the ANSI code page in effect and UTF-16, with the platform's
// conversion and no flags: a character that the code page lacks becomes its best fit or
// its default character.
#pragma once

#include <string>

namespace winapp {

std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
// UTF-8, for texts of the movie player and of the tool's output; invalid bytes become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// The text in a code page only when every character has its own form there (no default
// character, no best fit); false otherwise. UTF-8 and the other code pages that refuse the
// conversion's flags (Windows may run with UTF-8 as its ANSI code page) are checked by
// converting back instead.
bool WideToCodePageExact(unsigned codePage, const std::wstring& text, std::string& out);
// The same in the ANSI code page in effect.
bool WideToAnsiExact(const std::wstring& text, std::string& out);

}  // namespace winapp
