// General helpers of the installer.
#pragma once

#include <string>

// Turns a plain password into its stored form and back: the same routine serves both ways.
// Each code unit below 128 is put through a fixed byte substitution that is its own
// inverse; every other code unit stays as it is.
std::wstring ScramblePin(const std::wstring& text);
