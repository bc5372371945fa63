// The header of a 32-bit top-down device-independent bitmap: rows from the top, four bytes
// per pixel (B, G, R, then alpha or unused), the layout of the player's frames and of
// screen captures.
#pragma once

#include <windows.h>

namespace winapp {

inline BITMAPINFO TopDownDib(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace winapp
