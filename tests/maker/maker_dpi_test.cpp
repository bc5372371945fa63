// OmberlyMaker at the settings of dots per inch that Windows offers, on a screen that holds
// its window at each (the bench's large screen, label large-screen).
#include "driver.h"
#include "layoutcheck.h"
#include "makerwindow.h"
#include "winapp/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace maker_test;

// At the system's dots per inch the window scales, and every label, button and check box
// shows its whole text inside the window, which stands on the screen.
TEST(MakerDpi, TextsFitAtTheSystemsDpi) {
    // At 192 dpi the window is over 1100 pixels high: this test runs on a screen of its own.
    ASSERT_GE(GetSystemMetrics(SM_CYSCREEN), 1300)
        << "the test needs a screen of at least 1300 pixels' height: BENCH_SCREEN=2560x1600x24 "
           "tests/winebench.sh build/win64 ctest -L large-screen (./run test runs it so)";
    for (const int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const driver::SystemDpi systemDpi{DWORD(dpi)};
        LOGFONTA lf{};
        lf.lfHeight = -MulDiv(11, dpi, 96);
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpyA(lf.lfFaceName, "Tahoma");
        const winapp::GdiObject font(CreateFontIndirectA(&lf));
        auto p = driver::Process::start(driver::shipDir() + "OmberlyMaker.exe");
        const MakerWindow w = waitForMaker(p.pid());
        ASSERT_TRUE(w.cmbLang);
        EXPECT_GE(driver::clientRect(w.form).right, MulDiv(520, dpi, 96));
        const RECT client = driver::clientRect(w.pnlMain);
        const auto check = [&](HWND control, int padding) {
            std::string text = driver::windowText(control);
            text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
            SCOPED_TRACE(text);
            RECT r = driver::windowRect(control);
            MapWindowPoints(nullptr, w.pnlMain, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_GE(r.right - r.left, driver::extentOf(font.get(), text).cx + padding);
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, client.right);
        };
        for (HWND label : driver::childrenOfClass(w.form, "Static")) check(label, 0);
        for (HWND button :
             {w.btnMovie, w.btnLangFile, w.btnIcon, w.btnSaverOut, w.btnSetupOut, w.btnMake, w.btnTest, w.btnClose})
            check(button, MulDiv(8, dpi, 96));
        check(w.chkAllowChange, MulDiv(13 + 6, dpi, 96));  // the box and its gap
        const RECT frame = driver::windowRect(w.form);
        EXPECT_GE(frame.left, 0);
        EXPECT_GE(frame.top, 0);
        EXPECT_LE(frame.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(frame.bottom, GetSystemMetrics(SM_CYSCREEN));
        press(w.btnClose);
        EXPECT_EQ(p.wait(15000), 0);
    }
}
