// The real screensaver, made by saverpack from fixture movies, run full screen and in a
// preview window under Wine with our movie control registered: what the screen shows, what
// happens to the movie file, and how the run ends.
#include "driver.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <functional>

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

TEST_F(OmberlyTest, CorruptMovieShowsTheBlackWindow) {
    const std::string junk = "this is no movie";
    makeSaver(std::vector<uint8_t>(junk.begin(), junk.end()));
    HWND window;
    Process p = startFullScreen(&window);
    expectBlack();
    EXPECT_FALSE(driver::fileExists(movieFile)) << "the movie file is deleted";
    closeWithKey(p);
}

TEST_F(OmberlyTest, UnregisteredControlShowsTheBlackWindow) {
    makeSaver(fixtures::twoFrameMovie());
    ControlUnregistered unregistered;
    HWND window;
    Process p = startFullScreen(&window);
    expectBlack();
    EXPECT_FALSE(driver::fileExists(movieFile)) << "the movie file is deleted";
    closeWithKey(p);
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
