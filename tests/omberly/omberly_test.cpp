// The real screensaver, made by saverpack from fixture movies, run full screen and in a
// preview window under Wine: what the screen shows, which movie control plays (the registered
// one, or else the screensaver's own), what happens to the movie file, and how the run ends.
// The bench leaves our control's DLL registered; tests that need another registration make it
// and restore the bench's.
#include "driver.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using driver::Process;
using driver::TempDir;

namespace {

constexpr int kTolerance = 24;

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// A name of its own for each saver, so that movie files in the shared temporary folder
// never meet.
std::string uniqueName() {
    static int counter = 0;
    return "Saver" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

// Registration of our control, taken away while the object lives.
class ControlUnregistered {
public:
    ControlUnregistered() { EXPECT_EQ(regsvr32("/u /s"), 0); }
    ~ControlUnregistered() { EXPECT_EQ(regsvr32("/s"), 0); }

private:
    static long regsvr32(const std::string& options) {
        return driver::runAndWait("regsvr32.exe", options + " " + inQuotes(driver::shipDir() + "OmberlyFlash.dll"), 30000);
    }
};

// The movie control's class registered to a server file of the test's choosing in place of
// ours, while the object lives. Wine finds servers only in the machine's classes.
class ClassRegisteredTo {
public:
    explicit ClassRegisteredTo(const std::string& server) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (kClassKey + "\\InprocServer32").c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                                 DWORD(server.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    ~ClassRegisteredTo() { EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey.c_str()), ERROR_SUCCESS); }

private:
    const std::string kClassKey = "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
    ControlUnregistered ours_; // constructed first, so ours is gone before this one is made
};

std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

bool looksLike(uint32_t actual, uint32_t expected) { return driver::colorDistance(actual, expected) <= kTolerance; }

class OmberlyTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string name = uniqueName();
    std::string saver = dir.file(name + ".scr");
    std::string movieFile = dir.file(name + ".swf");
    std::string tempMovieFile = [this] {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        return std::string(temp) + name + ".swf";
    }();

    void makeSaver(const std::vector<uint8_t>& movie) {
        driver::writeFile(dir.file("movie.bin"), movie);
        const long code = driver::runAndWait(driver::shipDir() + "saverpack.exe",
                                             "saver --movie " + inQuotes(dir.file("movie.bin")) + " --out " + inQuotes(saver),
                                             30000);
        ASSERT_EQ(code, 0);
        DeleteFileA(dir.file("movie.bin").c_str());
    }

    // A full-screen run whose window is up.
    Process startFullScreen(HWND* window) {
        Process p = Process::start(saver, "/s");
        *window = driver::waitForWindow("WindowsScreenSaverClass", "Screen Saver", p.pid());
        EXPECT_NE(*window, nullptr);
        return p;
    }

    // Input closes a full-screen run, which then ends with exit code 0.
    void closeWithKey(Process& p) {
        driver::keyPress("space");
        EXPECT_EQ(p.wait(15000), 0);
    }

    // Polls the screen until check holds for the capture of area.
    static bool screenShows(const RECT& area, const std::function<bool(const driver::Capture&)>& check,
                            DWORD timeoutMs = 10000) {
        return driver::waitUntil([&] { return check(driver::captureScreen(area)); }, timeoutMs);
    }

    // The two frames of the fixture on a window of w × h at (x, y) on the screen: each shows
    // the background and the square where the frame puts it.
    static void expectBothFrames(int x, int y, int w, int h) {
        const RECT area{x, y, x + w, y + h};
        const POINT bg = fixtures::background(w, h), left = fixtures::leftSquare(w, h),
                    right = fixtures::rightSquare(w, h);
        auto frame = [&](bool first) {
            return [=](const driver::Capture& c) {
                return looksLike(c.at(bg.x, bg.y), fixtures::kBackground) &&
                       looksLike(c.at(left.x, left.y), first ? fixtures::kSquare : fixtures::kBackground) &&
                       looksLike(c.at(right.x, right.y), first ? fixtures::kBackground : fixtures::kSquare);
            };
        };
        EXPECT_TRUE(screenShows(area, frame(true))) << "frame 1: the square on the left";
        EXPECT_TRUE(screenShows(area, frame(false))) << "frame 2: the square on the right";
        EXPECT_TRUE(screenShows(area, frame(true))) << "the movie loops";
    }

    // The movie control's own window in a full-screen run: the child of the one-pixel host.
    static HWND controlWindow(HWND saverWindow) {
        HWND control = nullptr;
        driver::waitUntil([&] {
            const HWND host = GetWindow(saverWindow, GW_CHILD);
            control = host ? GetWindow(host, GW_CHILD) : nullptr;
            return control != nullptr;
        });
        return control;
    }

    // The saver window stays black wherever the movie would show.
    static void expectBlack() {
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        Sleep(1500); // several ticks and movie frames
        const driver::Capture c = driver::captureScreen();
        for (POINT p : {fixtures::background(w, h), fixtures::leftSquare(w, h), fixtures::rightSquare(w, h),
                        POINT{w - 1, h - 1}})
            EXPECT_EQ(c.at(p.x, p.y), 0u) << p.x << "," << p.y;
    }
};

TEST_F(OmberlyTest, FullScreenRunPlaysTheMovieWithoutItsFile) {
    makeSaver(fixtures::twoFrameMovie());
    HWND window;
    Process p = startFullScreen(&window);
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(driver::fileExists(movieFile)) << "the movie file is gone while the movie plays";
    EXPECT_FALSE(driver::fileExists(tempMovieFile));
    closeWithKey(p);
}

// A registered control plays the movie; where none can be had, because no server of its
// class is registered or the registered server file cannot be loaded, the control linked
// into the screensaver plays it through the same container. Which one played shows in the
// module that made the control's window.
struct ControlSource {
    const char* what;
    bool ourDllRegistered;   // as the bench leaves it
    const char* serverFile;  // otherwise the class is registered to this file, or to none (null)
    const char* serverBytes; // the file's content; null: it does not exist
};

class OmberlyControlSource : public OmberlyTest, public ::testing::WithParamInterface<ControlSource> {};

TEST_P(OmberlyControlSource, PlaysTheMovieWithTheRegisteredControlOrElseItsOwn) {
    const ControlSource& c = GetParam();
    makeSaver(fixtures::twoFrameMovie());
    std::unique_ptr<ControlUnregistered> unregistered;
    std::unique_ptr<ClassRegisteredTo> otherServer;
    if (c.serverFile) {
        if (c.serverBytes) driver::writeFile(dir.file(c.serverFile), c.serverBytes, strlen(c.serverBytes));
        otherServer = std::make_unique<ClassRegisteredTo>(dir.file(c.serverFile));
    } else if (!c.ourDllRegistered) {
        unregistered = std::make_unique<ControlUnregistered>();
    }
    HWND window;
    Process p = startFullScreen(&window);
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    const HWND control = controlWindow(window);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(driver::className(control), "OmberlyFlashPlayer");
    const std::string module = fileNameOf(driver::windowModule(control));
    EXPECT_EQ(_stricmp(module.c_str(), c.ourDllRegistered ? "OmberlyFlash.dll" : fileNameOf(saver).c_str()), 0)
        << "the control's window comes from " << module;
    EXPECT_FALSE(driver::fileExists(movieFile)) << "the movie file is gone while the movie plays";
    closeWithKey(p);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OmberlyControlSource,
    ::testing::Values(ControlSource{"RegisteredControl", true, nullptr, nullptr},
                      ControlSource{"NoControlRegistered", false, nullptr, nullptr},
                      ControlSource{"ServerFileMissing", false, "missing.dll", nullptr},
                      ControlSource{"ServerFileNoModule", false, "junk.dll", "this is no program"}),
    [](const ::testing::TestParamInfo<ControlSource>& info) { return std::string(info.param.what); });

TEST_F(OmberlyTest, LeftoverMovieFileIsReplacedThenDeleted) {
    makeSaver(fixtures::twoFrameMovie(swfwriter::Compression::kNone));
    driver::writeFile(movieFile, std::vector<uint8_t>{'o', 'l', 'd'});
    HWND window;
    Process p = startFullScreen(&window);
    // The old bytes are no movie: that the fixture plays shows they were replaced.
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(driver::fileExists(movieFile));
    closeWithKey(p);
}

TEST_F(OmberlyTest, MovieFileGoesToTheTemporaryFolderWhenTheProgramsFolderRefusesIt) {
    makeSaver(fixtures::twoFrameMovie());
    // A folder of the movie file's name: the file cannot be created there.
    ASSERT_TRUE(CreateDirectoryA(movieFile.c_str(), nullptr));
    HWND window;
    Process p = startFullScreen(&window);
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(driver::fileExists(tempMovieFile)) << "deleted after loading there too";
    EXPECT_EQ(GetFileAttributesA(movieFile.c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    closeWithKey(p);
    RemoveDirectoryA(movieFile.c_str());
}

// Wine does not show on the screen what a process draws into a child of another process's
// window, so the preview is checked by its windows: the one-pixel host in the preview's
// corner holds the control's window, which is as large as the parent's client area. How the
// control paints a picture of that shape is checked with the control itself.
TEST_F(OmberlyTest, PreviewSizesTheControlToTheParentsClientArea) {
    makeSaver(fixtures::twoFrameMovie());
    const int w = 400, h = 240;
    HWND parent = CreateWindowExA(0, "STATIC", "Display", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 80, w, h,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    Process p = Process::start(saver, "/p " + std::to_string(reinterpret_cast<uintptr_t>(parent)));
    HWND preview = nullptr, host = nullptr, control = nullptr;
    ASSERT_TRUE(driver::waitUntil([&] {
        preview = FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", "Preview");
        host = preview ? GetWindow(preview, GW_CHILD) : nullptr;
        control = host ? GetWindow(host, GW_CHILD) : nullptr;
        return control != nullptr;
    }));
    EXPECT_EQ(driver::className(control), "OmberlyFlashPlayer");
    const RECT hostBounds = driver::windowRect(host), previewBounds = driver::windowRect(preview);
    EXPECT_EQ(hostBounds.left - previewBounds.left, 0);
    EXPECT_EQ(hostBounds.top - previewBounds.top, 0);
    EXPECT_EQ(hostBounds.right - hostBounds.left, 1);
    EXPECT_EQ(hostBounds.bottom - hostBounds.top, 1);
    const RECT c = driver::clientRect(control);
    EXPECT_EQ(c.right, w);
    EXPECT_EQ(c.bottom, h);
    // The control's window comes before the movie is loaded and its file deleted.
    EXPECT_TRUE(driver::waitUntil([&] { return !driver::fileExists(movieFile); }));
    DestroyWindow(parent);
    EXPECT_EQ(p.wait(15000), 0);
}

// Runs that cannot show a movie go on with the black window, leave no movie file and end
// with exit code 0 on input.
TEST_F(OmberlyTest, SaverWithoutMovieShowsTheBlackWindow) {
    driver::copyFile(driver::shipDir() + "Omberly.scr", saver);
    HWND window;
    Process p = startFullScreen(&window);
    expectBlack();
    EXPECT_FALSE(driver::fileExists(movieFile));
    EXPECT_FALSE(driver::fileExists(tempMovieFile));
    closeWithKey(p);
}

// Neither the registered control nor the screensaver's own plays a corrupt movie.
TEST_F(OmberlyTest, CorruptMovieShowsTheBlackWindow) {
    const std::string junk = "this is no movie";
    makeSaver(std::vector<uint8_t>(junk.begin(), junk.end()));
    for (bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "our control registered" : "no control registered");
        std::unique_ptr<ControlUnregistered> unregistered;
        if (!registered) unregistered = std::make_unique<ControlUnregistered>();
        HWND window;
        Process p = startFullScreen(&window);
        expectBlack();
        EXPECT_FALSE(driver::fileExists(movieFile)) << "the movie file is deleted";
        closeWithKey(p);
    }
}


TEST_F(OmberlyTest, MovieFileWritableNowhereShowsTheBlackWindow) {
    makeSaver(fixtures::twoFrameMovie());
    ASSERT_TRUE(CreateDirectoryA(movieFile.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(tempMovieFile.c_str(), nullptr));
    HWND window;
    Process p = startFullScreen(&window);
    expectBlack();
    closeWithKey(p);
    RemoveDirectoryA(tempMovieFile.c_str());
    RemoveDirectoryA(movieFile.c_str());
}

} // namespace
