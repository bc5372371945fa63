// Registering a window class once per module: a second control or form of the same class, or
// a second copy of our code in the process, finds it there.
#pragma once

#include <windows.h>

namespace winapp {

// Registers the class unless its module has one of that name already; false when neither.
bool RegisterClassIfAbsent(const WNDCLASSA& windowClass);
// The same for a class of Unicode windows.
bool RegisterClassIfAbsent(const WNDCLASSW& windowClass);

}  // namespace winapp
