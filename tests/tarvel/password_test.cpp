// The password dialog: its stored layout, the check of the typed password, the ways to
// close it, and the panel of the password change.
#include "layoutcheck.h"
#include "tarvel_fixture.h"

#include "winapp/handles.h"
#include "winapp/textconv.h"

#include <algorithm>
#include <map>

namespace {

// A control's place relative to its parent's client area.
RECT placeInParent(HWND control) {
    RECT r = driver::windowRect(control);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HWND focusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

LONG styleOf(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

// The layout's numbers are for 96 dots per inch; the dialog scales them to the system's.
struct Scale {
    int dpi;
    int operator()(int at96) const { return MulDiv(at96, dpi, 96); }
};

void expectPlace(HWND control, const Scale& s, int left, int top, int width, int height, const char* name) {
    SCOPED_TRACE(name);
    const RECT r = placeInParent(control);
    EXPECT_EQ(r.left, s(left));
    EXPECT_EQ(r.top, s(top));
    if (width) {
        EXPECT_EQ(r.right - r.left, s(width));
    }
    if (height) {
        EXPECT_EQ(r.bottom - r.top, s(height));
    }
}

// The form fits its panels again after a panel is shown or hidden; the installer does that
// just after the panel's own change, which the test may see first.
void expectClientHeight(const PasswordDialog& d, int height) {
    EXPECT_TRUE(driver::waitUntil([&] { return driver::clientRect(d.form).bottom == height; }))
        << driver::clientRect(d.form).bottom << " instead of " << height;
}

void expectCheckingState(const PasswordDialog& d, const Scale& s) {
    EXPECT_FALSE(IsWindowVisible(d.pnlNewPin));
    expectClientHeight(d, s(57) + s(52));
    expectPlace(d.Panel3, s, 0, 57, 328, 52, "Panel3 under Panel1");
    EXPECT_EQ(driver::windowText(d.btnModify), "Modify password");
    EXPECT_EQ(driver::windowText(d.lblOld), "Enter password:");
}

// The shipped language tables whose texts this system's ANSI code page holds (the installer
// shows them in it), as the KEY=VALUE lines of each, by file name.
std::map<std::string, std::vector<std::string>> shippedTables() {
    std::map<std::string, std::vector<std::string>> tables;
    WIN32_FIND_DATAA entry;
    const std::string folder = driver::shipDir() + "lang\\";
    HANDLE search = FindFirstFileA((folder + "*.txt").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return tables;
    do {
        const auto bytes = driver::readFile(folder + entry.cFileName);
        std::vector<std::string> lines;
        bool fits = true;
        std::string line;
        for (size_t i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && bytes[i] != '\n') {
                line += char(bytes[i]);
                continue;
            }
            if (!line.empty() && line[0] != '#') {
                const int n = MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0);
                std::wstring wide(size_t(n), L'\0');
                MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(), n);
                std::string ansi;
                fits = fits && winapp::WideToAnsiExact(wide, ansi);
                lines.push_back(line);
            }
            line.clear();
        }
        if (fits) tables[entry.cFileName] = lines;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return tables;
}

// The dialog's font at that many dots per inch, as the installer makes it on this system
// (its font test checks the windows for face and character set).
winapp::GdiObject dialogFont(int dpi, const std::vector<std::string>& table) {
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(11, dpi, 96);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const LANGID language = GetSystemDefaultLangID();
    const bool chineseTable = std::find(table.begin(), table.end(), "LangId=Chinese") != table.end();
    const bool tahoma = language != 0x0409 && (language != 0x0804 || chineseTable);
    lstrcpyA(lf.lfFaceName, tahoma ? "Tahoma" : "MS Sans Serif");
    if (language == 0x0411) lf.lfCharSet = SHIFTJIS_CHARSET;
    if (language == 0x0412) lf.lfCharSet = HANGEUL_CHARSET;
    if (language == 0x0419) lf.lfCharSet = RUSSIAN_CHARSET;
    return winapp::GdiObject(CreateFontIndirectA(&lf));
}

// Every visible text of the dialog fits its control, no control covers another or leaves
// its panel, and the window stands on the screen.
void expectTextsFit(const PasswordDialog& d, HGDIOBJ font, int dpi) {
    for (HWND label : {d.lblOld, d.Label2}) {
        const std::string text = driver::windowText(label);
        SCOPED_TRACE("label \"" + text + "\"");
        const SIZE need = driver::extentOf(font, text);
        const RECT r = placeInParent(label);
        EXPECT_GE(r.right - r.left, need.cx);
        EXPECT_GE(r.bottom - r.top, need.cy);
        EXPECT_LE(r.right, driver::clientRect(GetParent(label)).right - MulDiv(8, dpi, 96));
    }
    std::vector<RECT> row;
    for (HWND button : {d.btnModify, d.Button2, d.Button1}) {
        if (!IsWindowVisible(button)) continue;
        const std::string text = driver::windowText(button);
        SCOPED_TRACE("button \"" + text + "\"");
        const SIZE need = driver::extentOf(font, text);
        const RECT r = placeInParent(button);
        // The caption inside the button's edges and the focus frame.
        EXPECT_GE(r.right - r.left, need.cx + MulDiv(8, dpi, 96));
        EXPECT_GE(r.bottom - r.top, need.cy + MulDiv(4, dpi, 96));
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, driver::clientRect(d.Panel3).right);
        if (!row.empty()) {
            EXPECT_LT(row.back().right, r.left) << "covers the button on its left";
        }
        row.push_back(r);
    }
    const RECT frame = driver::windowRect(d.form);
    EXPECT_GE(frame.left, 0);
    EXPECT_LE(frame.right, GetSystemMetrics(SM_CXSCREEN));
    // The caption in the title bar, beside the close button.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const int ownDpi = driver::ownDpi();
    metrics.lfCaptionFont.lfHeight = MulDiv(metrics.lfCaptionFont.lfHeight, dpi, ownDpi);
    const winapp::GdiObject captionFont(CreateFontIndirectA(&metrics.lfCaptionFont));
    EXPECT_GE(frame.right - frame.left, driver::extentOf(captionFont.get(), driver::windowText(d.form)).cx +
                                            2 * MulDiv(metrics.iCaptionWidth, dpi, ownDpi))
        << "caption \"" << driver::windowText(d.form) << "\"";
}

// Tab runs left to right, top to bottom, and round again.
void expectTabOrder(const PasswordDialog& d) {
    std::vector<HWND> expected{d.edtPin};
    if (IsWindowVisible(d.pnlNewPin)) expected.push_back(d.edtNew);
    for (HWND button : {d.btnModify, d.Button2, d.Button1})
        if (IsWindowVisible(button)) expected.push_back(button);
    HWND at = d.edtPin;
    for (size_t i = 1; i <= expected.size(); ++i) {
        at = GetNextDlgTabItem(d.form, at, FALSE);
        EXPECT_EQ(at, expected[i % expected.size()]) << "step " << i;
    }
}

}  // namespace

// The window lays out every shipped language at every common setting of the dots per inch:
// labels and buttons take the size of their texts, the buttons of the row keep clear of each
// other, and the window grows with them.
TEST_F(TarvelTest, PasswordDialogFitsEveryShippedLanguageAtEveryDpi) {
    auto tables = shippedTables();
    ASSERT_FALSE(tables.empty()) << "no table in " << driver::shipDir() << "lang";
    tables["(no table)"] = {};
    for (const auto& [name, lines] : tables) {
        pack({"Sunset", "Secret 1", true, lines});
        for (const int dpi : {96, 120, 144, 192}) {
            SCOPED_TRACE(name + " at " + std::to_string(dpi) + " dpi");
            const driver::SystemDpi systemDpi{DWORD(dpi)};
            const winapp::GdiObject font = dialogFont(dpi, lines);
            auto p = start();
            const PasswordDialog d = waitForDialog(p.pid());
            ASSERT_TRUE(d.btnModify);
            expectTextsFit(d, font.get(), dpi);
            expectTabOrder(d);
            const RECT before = driver::windowRect(d.form);
            press(d.btnModify);
            ASSERT_TRUE(driver::waitUntil([&] { return IsWindowVisible(d.pnlNewPin) != FALSE; }));
            EXPECT_TRUE(driver::waitUntil([&] { return driver::windowRect(d.form).bottom > before.bottom; }));
            expectTextsFit(d, font.get(), dpi);
            expectTabOrder(d);
            PostMessageA(d.form, WM_CLOSE, 0, 0);
            EXPECT_EQ(p.wait(15000), 0);
        }
    }
}

TEST_F(TarvelTest, PasswordDialogHasItsStoredLayoutAtTheSystemsDpi) {
    pack({"Sunset", "Secret 1", true});
    std::map<int, LONG> labelHeight;
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const driver::SystemDpi systemDpi{DWORD(dpi)};
        const Scale s{dpi};
        auto p = start();
        const PasswordDialog d = waitForDialog(p.pid());
        ASSERT_TRUE(d.btnModify);

        EXPECT_EQ(driver::windowText(d.form), "Enter password");
        EXPECT_EQ(driver::clientRect(d.form).right, s(328));
        // In the middle of the screen.
        const RECT frame = driver::windowRect(d.form);
        EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
        EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

        expectPlace(d.Panel1, s, 0, 0, 328, 57, "Panel1");
        expectPlace(d.lblOld, s, 16, 14, 0, 0, "lblOld");  // a label takes the size of its text
        expectPlace(d.edtPin, s, 15, 34, 298, 21, "edtPin");
        expectPlace(d.pnlNewPin, s, 0, 57, 328, 48, "pnlNewPin");
        expectPlace(d.Label2, s, 16, 6, 0, 0, "Label2");
        expectPlace(d.edtNew, s, 15, 26, 298, 21, "edtNew");
        expectPlace(d.Button1, s, 237, 16, 75, 25, "Button1");
        expectPlace(d.Button2, s, 155, 16, 75, 25, "Button2");
        expectPlace(d.btnModify, s, 16, 16, 0, 25, "btnModify");  // at least its layout width, see below
        EXPECT_GE(placeInParent(d.btnModify).right - placeInParent(d.btnModify).left, s(97));
        expectCheckingState(d, s);
        const RECT label = placeInParent(d.lblOld);
        labelHeight[dpi] = label.bottom - label.top;

        EXPECT_EQ(driver::windowText(d.Label2), "New password:");
        EXPECT_EQ(driver::windowText(d.Button1), "Cancel");
        EXPECT_EQ(driver::windowText(d.Button2), "OK");
        for (HWND edit : {d.edtPin, d.edtNew}) {
            EXPECT_TRUE(styleOf(edit) & ES_PASSWORD);
            EXPECT_EQ(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
        }
        EXPECT_EQ(styleOf(d.Button2) & 0x0F, BS_DEFPUSHBUTTON);
        EXPECT_EQ(styleOf(d.Button1) & 0x0F, BS_PUSHBUTTON);
        EXPECT_EQ(styleOf(d.btnModify) & 0x0F, BS_PUSHBUTTON);
        EXPECT_EQ(focusOf(d.form), d.edtPin);

        // btnModify shows the new-password panel between the rows and hides it again; what
        // stands in edtNew stays.
        press(d.btnModify);
        ASSERT_TRUE(driver::waitUntil([&] { return IsWindowVisible(d.pnlNewPin) != FALSE; }));
        expectClientHeight(d, s(57) + s(48) + s(52));
        expectPlace(d.pnlNewPin, s, 0, 57, 328, 48, "pnlNewPin shown");
        expectPlace(d.Panel3, s, 0, 105, 328, 52, "Panel3 under pnlNewPin");
        EXPECT_EQ(driver::windowText(d.btnModify), "Return");
        EXPECT_EQ(driver::windowText(d.lblOld), "Old password:");
        type(d.edtNew, "kept");
        press(d.btnModify);
        ASSERT_TRUE(driver::waitUntil([&] { return !IsWindowVisible(d.pnlNewPin); }));
        expectCheckingState(d, s);
        press(d.btnModify);
        ASSERT_TRUE(driver::waitUntil([&] { return IsWindowVisible(d.pnlNewPin) != FALSE; }));
        EXPECT_EQ(driver::windowText(d.edtNew), "kept");
        PostMessageA(d.form, WM_CLOSE, 0, 0);
        EXPECT_EQ(p.wait(15000), 0);
    }
    // The font grows with the dots per inch, and the label that takes the size of its text.
    EXPECT_GE(labelHeight[192], labelHeight[96] * 3 / 2);
}

TEST_F(TarvelTest, OnlyTheExactPasswordLeadsToTheQuestion) {
    pack({"Sunset", "Secret 1"});
    auto p = start();
    const PasswordDialog d = waitForDialog(p.pid());
    ASSERT_TRUE(d.Button2);
    EXPECT_FALSE(IsWindowVisible(d.btnModify)) << "no change flag, no modify button";

    for (const char* wrong : {"secret 1", "SECRET 1", " Secret 1", "Secret 1 ", "Secret1", ""}) {
        SCOPED_TRACE(std::string("typed \"") + wrong + "\"");
        type(d.edtPin, wrong);
        press(d.Button2);
        const HWND box = waitForBoxCaptioned("Install screen saver");
        ASSERT_TRUE(box);
        const auto info = driver::readMessageBox(box);
        EXPECT_EQ(info.text, "Invalid password!");
        EXPECT_EQ(info.icon, driver::BoxIcon::Warning);
        EXPECT_EQ(info.buttons, std::vector<std::string>{"OK"});
        driver::pressBoxButton(box, IDOK);
        ASSERT_TRUE(driver::waitForWindowGone(box));
        EXPECT_TRUE(IsWindow(d.form)) << "the dialog stays for another try";
        EXPECT_EQ(driver::windowText(d.edtPin), wrong);
        // The wrong entry is selected, so that the next try replaces it.
        const auto selection = [&] { return SendMessageA(d.edtPin, EM_GETSEL, 0, 0); };
        EXPECT_TRUE(driver::waitUntil([&] { return selection() == MAKELRESULT(0, strlen(wrong)); }))
            << "selected " << LOWORD(selection()) << " to " << HIWORD(selection());
    }

    // Enter in the password field presses OK, the default button.
    type(d.edtPin, "Secret 1");
    SetForegroundWindow(d.form);
    driver::keyPress("Return");
    const HWND question = driver::waitForMessageBox(p.pid(), 15000);
    ASSERT_TRUE(question);
    EXPECT_EQ(driver::readMessageBox(question).text, "Install screen saver \"Sunset\"?");
    EXPECT_FALSE(IsWindow(d.form));
    driver::pressBoxButton(question, IDNO);
    EXPECT_EQ(p.wait(15000), 0);
}

TEST_F(TarvelTest, CancelAndTheCloseButtonEndTheInstallerButEscDoesNothing) {
    pack({"Sunset", "Secret 1", true});
    struct Case {
        const char* how;
        void (*close)(const PasswordDialog&);
    };
    const Case cases[] = {
        {"Cancel", [](const PasswordDialog& d) { press(d.Button1); }},
        {"Cancel with the new-password panel shown",
         [](const PasswordDialog& d) {
             press(d.btnModify);
             type(d.edtPin, "Secret 1");
             press(d.Button1);
         }},
        {"the close button", [](const PasswordDialog& d) { PostMessageA(d.form, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto p = start();
        const PasswordDialog d = waitForDialog(p.pid());
        ASSERT_TRUE(d.Button1);
        type(d.edtPin, "Secret 1");
        SetForegroundWindow(d.form);
        driver::keyPress("Escape");
        Sleep(300);
        EXPECT_TRUE(IsWindow(d.form)) << "Esc closed the dialog";
        c.close(d);
        EXPECT_EQ(p.wait(15000), 0);
        EXPECT_FALSE(driver::findTopWindow("#32770", nullptr, p.pid()));
        EXPECT_FALSE(driver::fileExists(installedFile("Sunset")));
    }
}
