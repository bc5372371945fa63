// OmberlyMaker's window as its tests find it: its controls by class in the order the window
// makes them, and the ways of driving it.
#pragma once

#include "driver.h"

#include <gtest/gtest.h>

#include <string>

namespace maker_test {

// The window's controls, found by class in the order the window makes them (its tab order).
struct MakerWindow {
    HWND form = nullptr;
    HWND pnlMain = nullptr, pnlPreview = nullptr;
    HWND edtMovie = nullptr, memNotes = nullptr, edtTitle = nullptr, edtPassword = nullptr, edtLangFile = nullptr,
         edtIcon = nullptr, edtProduct = nullptr, edtVersion = nullptr, edtAuthor = nullptr, edtCopyright = nullptr,
         edtDescription = nullptr, edtBarColor = nullptr, edtSaverOut = nullptr, edtSetupOut = nullptr,
         memResult = nullptr;
    HWND btnMovie = nullptr, chkAllowChange = nullptr, btnLangFile = nullptr, btnIcon = nullptr, btnBarColor = nullptr,
         btnSaverOut = nullptr, btnSetupOut = nullptr, btnMake = nullptr, btnTest = nullptr, btnClose = nullptr;
    HWND cmbLang = nullptr, cmbScale = nullptr;
};

inline MakerWindow waitForMaker(DWORD pid) {
    MakerWindow w;
    w.form = driver::waitForWindow("TMakerForm", nullptr, pid, 15000);
    EXPECT_TRUE(w.form) << "no window";
    if (!w.form) return w;
    EXPECT_TRUE(driver::waitUntil([&] { return IsWindowVisible(w.form) != FALSE; }));
    const auto panels = driver::childrenOfClass(w.form, "TPanel");
    const auto edits = driver::childrenOfClass(w.form, "Edit");
    const auto buttons = driver::childrenOfClass(w.form, "Button");
    const auto combos = driver::childrenOfClass(w.form, "ComboBox");
    EXPECT_EQ(panels.size(), 2u);
    EXPECT_EQ(edits.size(), 15u);
    EXPECT_EQ(buttons.size(), 10u);
    EXPECT_EQ(combos.size(), 2u);
    if (panels.size() != 2 || edits.size() != 15 || buttons.size() != 10 || combos.size() != 2) return w;
    w.pnlMain = panels[0];
    w.pnlPreview = panels[1];
    size_t next = 0;
    for (HWND* e : {&w.edtMovie, &w.memNotes, &w.edtTitle, &w.edtPassword, &w.edtLangFile, &w.edtIcon, &w.edtProduct,
                    &w.edtVersion, &w.edtAuthor, &w.edtCopyright, &w.edtDescription, &w.edtBarColor, &w.edtSaverOut,
                    &w.edtSetupOut, &w.memResult})
        *e = edits[next++];
    next = 0;
    for (HWND* b : {&w.btnMovie, &w.chkAllowChange, &w.btnLangFile, &w.btnIcon, &w.btnBarColor, &w.btnSaverOut,
                    &w.btnSetupOut, &w.btnMake, &w.btnTest, &w.btnClose})
        *b = buttons[next++];
    w.cmbLang = combos[0];
    w.cmbScale = combos[1];
    return w;
}

// Presses without waiting for what the press shows.
inline void press(HWND button) { SendNotifyMessageA(button, BM_CLICK, 0, 0); }

// A window's text as it stands, whatever the code page holds of it (asked of the window, as
// the text of another program's control must be).
inline std::wstring wideText(HWND window) {
    std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()))));
    return text;
}

inline void setWideText(HWND window, const std::wstring& text) {
    SendMessageW(window, WM_SETTEXT, 0, LPARAM(text.c_str()));
}

inline bool waitForText(HWND window, const std::string& part, DWORD timeoutMs = 20000) {
    return driver::waitUntil([&] { return driver::windowText(window).find(part) != std::string::npos; }, timeoutMs);
}

}  // namespace maker_test
