// OmberlyMaker, driven as its user would: a movie typed in is checked and previewed, the
// choices go to saverpack, and what saverpack made is read back.
#include "driver.h"
#include "fixtures.h"
#include "installer/StoredPin.h"
#include "layoutcheck.h"
#include "winapp/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The window's controls, found by class in the order the window makes them (its tab order).
struct MakerWindow {
    HWND form = nullptr;
    HWND pnlMain = nullptr, pnlPreview = nullptr;
    HWND edtMovie = nullptr, memNotes = nullptr, edtTitle = nullptr, edtPassword = nullptr, edtLangFile = nullptr,
         edtIcon = nullptr, edtProduct = nullptr, edtVersion = nullptr, edtAuthor = nullptr, edtCopyright = nullptr,
         edtDescription = nullptr, edtSaverOut = nullptr, edtSetupOut = nullptr, memResult = nullptr;
    HWND btnMovie = nullptr, chkAllowChange = nullptr, btnLangFile = nullptr, btnIcon = nullptr, btnSaverOut = nullptr,
         btnSetupOut = nullptr, btnMake = nullptr, btnTest = nullptr, btnClose = nullptr;
    HWND cmbLang = nullptr;
};

MakerWindow waitForMaker(DWORD pid) {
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
    EXPECT_EQ(edits.size(), 14u);
    EXPECT_EQ(buttons.size(), 9u);
    EXPECT_EQ(combos.size(), 1u);
    if (panels.size() != 2 || edits.size() != 14 || buttons.size() != 9 || combos.size() != 1) return w;
    w.pnlMain = panels[0];
    w.pnlPreview = panels[1];
    size_t next = 0;
    for (HWND* e : {&w.edtMovie, &w.memNotes, &w.edtTitle, &w.edtPassword, &w.edtLangFile, &w.edtIcon, &w.edtProduct,
                    &w.edtVersion, &w.edtAuthor, &w.edtCopyright, &w.edtDescription, &w.edtSaverOut, &w.edtSetupOut,
                    &w.memResult})
        *e = edits[next++];
    next = 0;
    for (HWND* b : {&w.btnMovie, &w.chkAllowChange, &w.btnLangFile, &w.btnIcon, &w.btnSaverOut, &w.btnSetupOut,
                    &w.btnMake, &w.btnTest, &w.btnClose})
        *b = buttons[next++];
    w.cmbLang = combos[0];
    return w;
}

// Presses without waiting for what the press shows.
void press(HWND button) { SendNotifyMessageA(button, BM_CLICK, 0, 0); }

bool waitForText(HWND window, const std::string& part, DWORD timeoutMs = 20000) {
    return driver::waitUntil([&] { return driver::windowText(window).find(part) != std::string::npos; }, timeoutMs);
}

// A raw-data resource of a program file, empty when it has none.
std::vector<uint8_t> resourceOf(const std::string& path, const wchar_t* name) {
    const winapp::Module image = winapp::LoadResourceImage(driver::widen(path));
    if (!image) return {};
    HRSRC info = FindResourceW(image.get(), name, MAKEINTRESOURCEW(10));
    if (!info) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(image.get(), info)));
    return std::vector<uint8_t>(data, data + SizeofResource(image.get(), info));
}

// A movie whose scripts are ActionScript 3: FileAttributes with the flag, and a DoABC tag.
std::vector<uint8_t> as3Movie() {
    std::vector<uint8_t> m{'F', 'W', 'S', 10, 0, 0, 0, 0, 0x00, 0, 12, 1, 0};
    const auto put = [&](std::initializer_list<uint8_t> bytes) { m.insert(m.end(), bytes); };
    put({0x44, 0x11, 0x08, 0, 0, 0});        // FileAttributes (69), ActionScript 3
    put({0x86, 0x14, 1, 0, 0, 0, 0, 0x10});  // DoABC2 (82), 6 bytes: flags, empty name, a byte
    put({0x40, 0x00, 0x00, 0x00});           // ShowFrame, End
    for (int i = 0; i < 4; ++i) m[4 + i] = uint8_t(m.size() >> (8 * i));
    return m;
}

}  // namespace

TEST(Maker, MakesTheScreensaverAndTheInstallerThroughSaverpack) {
    driver::TempDir dir;
    const auto movie = fixtures::twoFrameMovie();
    driver::writeFile(dir.file("Sunset.swf"), movie);
    driver::writeFile(dir.file("Scripted.swf"), as3Movie());
    driver::writeFile(dir.file("Half.swf"), std::vector<uint8_t>(movie.begin(), movie.begin() + movie.size() / 2));
    const std::string partial = "LangId=German\nRUI_SS_Instal=Bildschirmschoner installieren\n";
    driver::writeFile(dir.file("partial.txt"), partial.data(), partial.size());

    auto p = driver::Process::start(driver::shipDir() + "OmberlyMaker.exe");
    const MakerWindow w = waitForMaker(p.pid());
    ASSERT_TRUE(w.cmbLang);
    EXPECT_FALSE(IsWindowEnabled(w.btnMake)) << "nothing to make without a movie";

    // What the player does not play, at once; a movie it cannot play is refused.
    driver::setWindowText(w.edtMovie, dir.file("Scripted.swf"));
    EXPECT_TRUE(waitForText(w.memNotes, "not played: ActionScript 3")) << driver::windowText(w.memNotes);
    EXPECT_TRUE(waitForText(w.memNotes, "leaves out what those classes"));
    driver::setWindowText(w.edtMovie, dir.file("Half.swf"));
    EXPECT_TRUE(waitForText(w.memNotes, "is not a playable SWF movie")) << driver::windowText(w.memNotes);
    EXPECT_TRUE(driver::waitUntil([&] { return !IsWindowEnabled(w.btnMake); }));

    // A good movie: its names proposed, and its preview playing in the window.
    driver::setWindowText(w.edtMovie, dir.file("Sunset.swf"));
    EXPECT_TRUE(waitForText(w.memNotes, "plays everything")) << driver::windowText(w.memNotes);
    EXPECT_TRUE(driver::waitUntil([&] { return IsWindowEnabled(w.btnMake) != FALSE; }));
    EXPECT_EQ(driver::windowText(w.edtTitle), "Sunset");
    EXPECT_EQ(driver::windowText(w.edtSaverOut), dir.file("Sunset.scr"));
    EXPECT_EQ(driver::windowText(w.edtSetupOut), dir.file("Sunset-Setup.exe"));
    RECT preview = driver::windowRect(w.pnlPreview);
    const POINT background = fixtures::background(preview.right - preview.left, preview.bottom - preview.top);
    EXPECT_TRUE(driver::waitUntil(
        [&] {
            return driver::screenPixel(preview.left + background.x, preview.top + background.y) ==
                   fixtures::kBackground;
        },
        15000))
        << std::hex << driver::screenPixel(preview.left + background.x, preview.top + background.y);

    // A table that lacks keys is named for them and keeps the button off.
    driver::setWindowText(w.edtLangFile, dir.file("partial.txt"));
    EXPECT_TRUE(waitForText(w.memNotes, "did you mean RUI_SS_Install?")) << driver::windowText(w.memNotes);
    EXPECT_TRUE(waitForText(w.memNotes, "lacks keys"));
    EXPECT_TRUE(driver::waitUntil([&] { return !IsWindowEnabled(w.btnMake); }));
    driver::setWindowText(w.edtLangFile, "");

    // The choices: title, password that may be changed, the German table beside the program.
    // An icon of one PNG picture (only its signature matters to the resources).
    std::vector<uint8_t> icon{0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0};
    icon.insert(icon.end(), {0x89, 'P', 'N', 'G', 13, 10, 26, 10});
    icon.resize(22 + 40, 0x33);
    driver::writeFile(dir.file("own.ico"), icon);
    driver::setWindowText(w.edtIcon, dir.file("own.ico"));
    driver::setWindowText(w.edtTitle, "Sunset Deluxe");
    driver::setWindowText(w.edtProduct, "Sunset Dreams");
    driver::setWindowText(w.edtVersion, "3.1");
    driver::setWindowText(w.edtDescription, "Sunset over the sea");
    driver::setWindowText(w.edtPassword, "open sesame");
    SendMessageA(w.chkAllowChange, BM_CLICK, 0, 0);
    const LRESULT german = SendMessageA(w.cmbLang, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("german"));
    ASSERT_GE(german, 1);
    SendMessageA(w.cmbLang, CB_SETCURSEL, WPARAM(german), 0);
    SendMessageA(w.pnlMain, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w.cmbLang), CBN_SELCHANGE), LPARAM(w.cmbLang));
    EXPECT_TRUE(driver::waitUntil([&] { return IsWindowEnabled(w.btnMake) != FALSE; }));

    press(w.btnMake);
    EXPECT_TRUE(waitForText(w.memResult, "wrote " + dir.file("Sunset-Setup.exe"))) << driver::windowText(w.memResult);
    EXPECT_NE(driver::windowText(w.memResult).find("wrote " + dir.file("Sunset.scr")), std::string::npos);
    EXPECT_EQ(resourceOf(dir.file("Sunset.scr"), L"SWF"), movie);
    const std::string setup = dir.file("Sunset-Setup.exe");
    EXPECT_EQ(resourceOf(setup, L"SCR"), driver::readFile(dir.file("Sunset.scr")));
    const auto title = resourceOf(setup, L"TITLE");
    ASSERT_EQ(title.size(), 512u);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(title.data())), L"Sunset Deluxe");
    EXPECT_TRUE(StoredPin::FromResource(resourceOf(setup, L"SWFPIN")).Matches(L"open sesame"));
    EXPECT_EQ(resourceOf(setup, L"SWFMODIFYPIN"), std::vector<uint8_t>{1});
    const auto table = resourceOf(setup, L"MULTILANG");
    EXPECT_NE(std::string(table.begin(), table.end()).find("Kennwort"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(w.btnTest));
    for (const std::string& made : {dir.file("Sunset.scr"), setup}) {
        SCOPED_TRACE(made);
        const winapp::Module image = winapp::LoadResourceImage(driver::widen(made));
        HRSRC group = FindResourceW(image.get(), L"MAINICON", MAKEINTRESOURCEW(14));
        ASSERT_TRUE(group);
        EXPECT_EQ(SizeofResource(image.get(), group), 6u + 14);
        HRSRC picture = FindResourceW(image.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(3));
        ASSERT_TRUE(picture);
        EXPECT_EQ(SizeofResource(image.get(), picture), 40u);
        // The version fields, as the file's properties show them.
        DWORD ignored = 0;
        std::vector<uint8_t> info(GetFileVersionInfoSizeA(made.c_str(), &ignored));
        ASSERT_TRUE(GetFileVersionInfoA(made.c_str(), 0, DWORD(info.size()), info.data()));
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"ProductName", "Sunset Dreams"},
                                         {"ProductVersion", "3.1"},
                                         {"FileDescription", "Sunset over the sea"}}) {
            void* found = nullptr;
            UINT length = 0;
            ASSERT_TRUE(VerQueryValueA(info.data(), (std::string("\\StringFileInfo\\040904b0\\") + key).c_str(), &found,
                                       &length))
                << key;
            EXPECT_STREQ(static_cast<const char*>(found), value);
        }
    }

    // The screensaver made, full screen, then ended.
    press(w.btnTest);
    const HWND running = driver::waitForWindow("WindowsScreenSaverClass", nullptr, 0, 15000);
    ASSERT_TRUE(running) << "no screensaver window";
    DWORD saverPid = 0;
    GetWindowThreadProcessId(running, &saverPid);
    {
        const winapp::KernelHandle saverProcess(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, saverPid));
        ASSERT_TRUE(saverProcess);
        TerminateProcess(saverProcess.get(), 0);
        EXPECT_EQ(WaitForSingleObject(saverProcess.get(), 15000), WAIT_OBJECT_0);
    }

    // Made again: an existing file is replaced only when the user says so.
    const auto before = driver::readFile(dir.file("Sunset.scr"));
    driver::setWindowText(w.memResult, "");
    press(w.btnMake);
    HWND box = driver::waitForMessageBox(p.pid(), 15000);
    ASSERT_TRUE(box);
    EXPECT_NE(driver::readMessageBox(box).text.find("Sunset.scr exists already. Replace it?"), std::string::npos);
    driver::pressBoxButton(box, IDNO);
    ASSERT_TRUE(driver::waitForWindowGone(box));
    EXPECT_EQ(driver::readFile(dir.file("Sunset.scr")), before);
    EXPECT_EQ(driver::windowText(w.memResult), "");

    // The keyboard: Tab runs through the controls in their order, and Alt with a marked
    // letter goes to the field of that label.
    const HWND order[] = {w.edtMovie,       w.btnMovie,    w.memNotes,    w.edtTitle,    w.edtPassword,
                          w.chkAllowChange, w.cmbLang,     w.edtLangFile, w.btnLangFile, w.edtIcon,
                          w.btnIcon,        w.edtProduct,  w.edtVersion,  w.edtAuthor,   w.edtCopyright,
                          w.edtDescription, w.edtSaverOut, w.btnSaverOut, w.edtSetupOut, w.btnSetupOut,
                          w.btnMake,        w.btnTest,     w.btnClose,    w.memResult};
    HWND at = w.edtMovie;
    for (size_t i = 1; i < std::size(order); ++i) {
        at = GetNextDlgTabItem(w.form, at, FALSE);
        EXPECT_EQ(at, order[i]) << "step " << i;
    }
    PostMessageA(w.edtMovie, WM_SYSKEYDOWN, 'T', 1 << 29);
    EXPECT_TRUE(driver::waitUntil([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(w.form, nullptr), &info);
        return info.hwndFocus == w.edtTitle;
    }));

    press(w.btnClose);
    EXPECT_EQ(p.wait(15000), 0);
}

// At the system's dots per inch the window scales, and every label, button and check box
// shows its whole text inside the window, which stands on the screen. (Larger settings need
// a larger screen than the test bench's 1024 x 768.)
TEST(Maker, TextsFitAtTheSystemsDpi) {
    for (const int dpi : {96, 120}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const driver::SystemDpi systemDpi{DWORD(dpi)};
        LOGFONTA lf{};
        lf.lfHeight = -MulDiv(11, dpi, 96);
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpyA(lf.lfFaceName, "MS Sans Serif");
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

// A table in the program (resource MULTILANG, as in the installer) gives the window its
// texts; a key the table lacks keeps the English one.
TEST(Maker, TakesItsTextsFromItsLanguageTable) {
    driver::TempDir dir;
    const std::string maker = dir.file("OmberlyMaker.exe");
    driver::copyFile(driver::shipDir() + "OmberlyMaker.exe", maker);
    std::vector<uint8_t> table;
    for (const char* s : {"LangId", "German", "MAK_MakerForm", "Bildschirmschoner erstellen", "MAK_lblTitle",
                          "&Titel:", "MAK_btnMake", "Bildschirmschoner und Installer &erstellen"}) {
        const size_t n = strlen(s);
        table.push_back(uint8_t(n));
        table.push_back(uint8_t(n >> 8));
        table.insert(table.end(), s, s + n);
    }
    {
        winapp::ResourceUpdate update(driver::widen(maker));
        ASSERT_TRUE(update);
        ASSERT_TRUE(
            UpdateResourceW(update.get(), MAKEINTRESOURCEW(10), L"MULTILANG", 0, table.data(), DWORD(table.size())));
        ASSERT_TRUE(update.Commit());
    }
    auto p = driver::Process::start(maker);
    const MakerWindow w = waitForMaker(p.pid());
    ASSERT_TRUE(w.btnMake);
    EXPECT_EQ(driver::windowText(w.form), "Bildschirmschoner erstellen");
    EXPECT_EQ(driver::windowText(w.btnMake), "Bildschirmschoner und Installer &erstellen");
    const auto labels = driver::childrenOfClass(w.form, "Static");
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(driver::windowText(labels[0]), "&Movie:");
    EXPECT_EQ(driver::windowText(labels[1]), "&Titel:");
    EXPECT_EQ(driver::windowText(w.btnClose), "Close");
    // The button grew to its longer text.
    const RECT make = driver::windowRect(w.btnMake), test = driver::windowRect(w.btnTest);
    EXPECT_LT(make.right, test.left);
    press(w.btnClose);
    EXPECT_EQ(p.wait(15000), 0);
}
