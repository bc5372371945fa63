// OmberlyMaker, driven as its user would: a movie typed in is checked and previewed, the
// choices go to saverpack, and what saverpack made is read back.
#include "driver.h"
#include "fixtures.h"
#include "installer/StoredPin.h"
#include "makerwindow.h"
#include "winapp/handles.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace maker_test;

namespace {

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
    // At its own size the stage's middle shows in the preview: the square reaches its left.
    SendMessageA(w.cmbScale, CB_SETCURSEL, 3, 0);
    SendMessageA(w.pnlMain, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w.cmbScale), CBN_SELCHANGE), LPARAM(w.cmbScale));
    driver::setWindowText(w.edtBarColor, "102030");
    preview = driver::windowRect(w.pnlPreview);
    const POINT square{preview.left + 20, preview.top + (preview.bottom - preview.top) / 2};
    EXPECT_TRUE(driver::waitUntil([&] { return driver::screenPixel(square.x, square.y) == fixtures::kSquare; }, 15000))
        << std::hex << driver::screenPixel(square.x, square.y);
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
    EXPECT_EQ(resourceOf(dir.file("Sunset.scr"), L"SWFFIT"), (std::vector<uint8_t>{3, 0x10, 0x20, 0x30}));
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
    const HWND order[] = {
        w.edtMovie,     w.btnMovie,       w.memNotes, w.edtTitle,    w.edtPassword, w.chkAllowChange, w.cmbLang,
        w.edtLangFile,  w.btnLangFile,    w.edtIcon,  w.btnIcon,     w.edtProduct,  w.edtVersion,     w.edtAuthor,
        w.edtCopyright, w.edtDescription, w.cmbScale, w.edtBarColor, w.btnBarColor, w.edtSaverOut,    w.btnSaverOut,
        w.edtSetupOut,  w.btnSetupOut,    w.btnMake,  w.btnTest,     w.btnClose,    w.memResult};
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

// A movie whose path the system's ANSI code page lacks is checked, previewed and made into a
// screensaver beside it: the window's texts are Unicode.
TEST(Maker, TakesPathsThatTheCodePageLacks) {
    driver::TempDir dir;
    const std::wstring folder = driver::widen(dir.path()) + L"\u0417\u0430\u043a\u0430\u0442 \u5915\u9633\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring movie = folder + L"\u5915\u9633.swf";
    {
        const winapp::FileHandle file(
            CreateFileW(movie.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        const auto bytes = fixtures::twoFrameMovie();
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr));
    }
    auto p = driver::Process::start(driver::shipDir() + "OmberlyMaker.exe");
    const MakerWindow w = waitForMaker(p.pid());
    ASSERT_TRUE(w.cmbLang);
    EXPECT_TRUE(IsWindowUnicode(w.edtMovie));
    setWideText(w.edtMovie, movie);
    EXPECT_TRUE(waitForText(w.memNotes, "plays everything")) << driver::windowText(w.memNotes);
    EXPECT_TRUE(driver::waitUntil([&] { return wideText(w.edtTitle) == L"\u5915\u9633"; }))
        << winapp::WideToUtf8(wideText(w.edtTitle));
    EXPECT_EQ(wideText(w.edtSaverOut), folder + L"\u5915\u9633.scr");
    // The installer's title must be one the code page has; the files keep their names.
    driver::setWindowText(w.edtTitle, "Sunset");
    press(w.btnMake);
    EXPECT_TRUE(waitForText(w.memResult, "-Setup.exe")) << driver::windowText(w.memResult);
    EXPECT_NE(GetFileAttributesW((folder + L"\u5915\u9633.scr").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((folder + L"\u5915\u9633-Setup.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    press(w.btnClose);
    EXPECT_EQ(p.wait(15000), 0);
}

// The password never stands on a command line, which the user's other programs can read:
// a stand-in saverpack beside a copy of the window records how it is started and what comes
// on its standard input.
TEST(Maker, GivesThePasswordToSaverpackOnItsInputOnly) {
    driver::TempDir dir;
    driver::copyFile(driver::shipDir() + "OmberlyMaker.exe", dir.file("OmberlyMaker.exe"));
    driver::copyFile(driver::selfDir() + "..\\driver\\recorder.exe", dir.file("saverpack.exe"));
    driver::writeFile(dir.file("Sunset.swf"), fixtures::twoFrameMovie());
    auto p = driver::Process::start(dir.file("OmberlyMaker.exe"));
    const MakerWindow w = waitForMaker(p.pid());
    ASSERT_TRUE(w.cmbLang);
    driver::setWindowText(w.edtMovie, dir.file("Sunset.swf"));
    EXPECT_TRUE(driver::waitUntil([&] { return IsWindowEnabled(w.btnMake) != FALSE; }));
    driver::setWindowText(w.edtPassword, "open \"sesame\" \xE4");  // a quote and an a-umlaut of code page 1252
    SendMessageA(w.chkAllowChange, BM_CLICK, 0, 0);
    press(w.btnMake);
    const std::string log = dir.file("saverpack.exe.log");
    const auto logText = [&] {
        const std::vector<uint8_t> bytes = driver::fileExists(log) ? driver::readFile(log) : std::vector<uint8_t>();
        return std::string(bytes.begin(), bytes.end());
    };
    ASSERT_TRUE(driver::waitUntil([&] { return logText().find("installer") != std::string::npos; }, 20000));
    ASSERT_TRUE(driver::waitUntil([&] { return logText().find("stdin: open") != std::string::npos; }));
    const std::string recorded = logText();
    const size_t installer = recorded.find("installer");
    const std::string commandLine = recorded.substr(installer, recorded.find('\n', installer) - installer);
    EXPECT_NE(commandLine.find("--password-stdin"), std::string::npos) << commandLine;
    EXPECT_NE(commandLine.find("--allow-change"), std::string::npos) << commandLine;
    EXPECT_EQ(recorded.find("sesame"), recorded.find("stdin: open \"sesame\" ") + 13) << recorded;
    // UTF-8 on the input, as saverpack reads it.
    EXPECT_NE(recorded.find("stdin: open \"sesame\" \xC3\xA4\n"), std::string::npos) << recorded;
    press(w.btnClose);
    EXPECT_EQ(p.wait(15000), 0);
}
