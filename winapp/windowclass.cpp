/*
 * Looks the class up before registering it, since registering the same name twice fails.
 */
#include "winapp/windowclass.h"

namespace winapp {

bool RegisterClassIfAbsent(const WNDCLASSA& windowClass) {
    WNDCLASSA existing{};
    if (GetClassInfoA(windowClass.hInstance, windowClass.lpszClassName, &existing)) return true;
    return RegisterClassA(&windowClass) != 0;
}

}  // namespace winapp
