#include "winapp/windowclass.h"

namespace winapp {

bool RegisterClassIfAbsent(const WNDCLASSA& windowClass) {
    WNDCLASSA existing{};
    if (GetClassInfoA(windowClass.hInstance, windowClass.lpszClassName, &existing)) return true;
    return RegisterClassA(&windowClass) != 0;
}

bool RegisterClassIfAbsent(const WNDCLASSW& windowClass) {
    WNDCLASSW existing{};
    if (GetClassInfoW(windowClass.hInstance, windowClass.lpszClassName, &existing)) return true;
    return RegisterClassW(&windowClass) != 0;
}

}  // namespace winapp
