// Text helpers: comparison without regard to ASCII case, a format with one string argument,
// and wiping secrets from memory.
#pragma once

#include <string>
#include <vector>

namespace winapp {

// Equal when the two differ at most in the case of the ASCII letters a to z.
bool SameText(const std::string& a, const std::string& b);
bool SameText(const std::wstring& a, const std::wstring& b);

// Overwrites a string's characters before it is emptied, for passwords.
void Wipe(std::string& text);
void Wipe(std::wstring& text);

// The lines of a text broken at "\n", each without a "\r" at its end; line n is element n - 1.
// A last line break ends the last line and starts none.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace winapp

namespace winapp {

// A pattern used as a format with exactly one string argument: each "%s" (at most one)
// takes the argument and "%%" gives "%". Any other directive, a second "%s" or a lone "%"
// raises EConvertError "Format '%s' invalid or incompatible with argument"; the pattern
// never reaches a C format function.
std::string FormatOneString(const std::string& pattern, const std::string& argument);

}  // namespace winapp
