// Checks of a window's layout at a setting of the dots per inch: the setting itself, which a
// program takes when it starts, and texts measured as the system's controls draw them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace driver {

// Sets the system's dots per inch (which Wine reads when a program starts) and puts back
// what was there.
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi) {
        DWORD size = sizeof before_;
        had_ = RegGetValueA(HKEY_CURRENT_USER, kKey, "LogPixels", RRF_RT_REG_DWORD, nullptr, &before_, &size) ==
               ERROR_SUCCESS;
        set(dpi);
    }
    ~SystemDpi() {
        if (had_) set(before_);
        else RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels");
    }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

private:
    static void set(DWORD dpi) {
        EXPECT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "LogPixels", REG_DWORD, &dpi, sizeof dpi), ERROR_SUCCESS);
    }
    static constexpr const char* kKey = "Control Panel\\Desktop";
    DWORD before_ = 0;
    bool had_ = false;
};

// The size of a text on one line in a font, as a label or a button draws it.
inline SIZE extentOf(HGDIOBJ font, const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT box{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), int(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return {box.right - box.left, box.bottom - box.top};
}

// The dots per inch of this test program, which it took when it started.
inline int ownDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace driver
