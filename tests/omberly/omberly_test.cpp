// The real screensaver, made by saverpack from fixture movies, run full screen and in a
// preview window under Wine: what the screen shows, which movie control plays (the registered
// one, or else the screensaver's own), what happens to the movie file, and how the run ends.
// The bench leaves our control's DLL registered; tests that need another registration make it
// and restore the bench's.
#include "driver.h"
#include "failalloc.h"
#include "fixtures.h"
#include "winapp/handles.h"
#include "swfwriter/scriptcompiler.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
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
        return driver::runAndWait("regsvr32.exe", options + " " + inQuotes(driver::shipDir() + "OmberlyFlash.dll"),
                                  30000);
    }
};

// The movie control's class registered to a server file of the test's choosing in place of
// ours, while the object lives. Wine finds servers only in the machine's classes.
class ClassRegisteredTo {
public:
    explicit ClassRegisteredTo(const std::string& server) {
        winapp::RegistryKey key;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (kClassKey + "\\InprocServer32").c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                                 DWORD(server.size() + 1)),
                  ERROR_SUCCESS);
    }
    ~ClassRegisteredTo() { EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey.c_str()), ERROR_SUCCESS); }

private:
    const std::string kClassKey = "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
    ControlUnregistered ours_;  // constructed first, so ours is gone before this one is made
};

// Our control's registration made from another file of ours (a test build of the DLL) in place
// of the shipped one, while the object lives.
class ControlRegisteredFrom {
public:
    explicit ControlRegisteredFrom(const std::string& dll) : dll_(dll) { EXPECT_EQ(regsvr32("/s", dll_), 0); }
    ~ControlRegisteredFrom() { EXPECT_EQ(regsvr32("/u /s", dll_), 0); }

private:
    static long regsvr32(const std::string& options, const std::string& dll) {
        return driver::runAndWait("regsvr32.exe", options + " " + inQuotes(dll), 30000);
    }
    ControlUnregistered shipped_;  // constructed first: ours from the ship folder goes first
    std::string dll_;
};

// A variable of this process's environment (and so of the programs it starts) set to a text
// that the ANSI code page may not hold, while the object lives.
class WideEnvironmentVariable {
public:
    WideEnvironmentVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(name, old, 32768);
        existed_ = n > 0 && n < 32768;
        if (existed_) old_.assign(old, n);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~WideEnvironmentVariable() { SetEnvironmentVariableW(name_.c_str(), existed_ ? old_.c_str() : nullptr); }
    WideEnvironmentVariable(const WideEnvironmentVariable&) = delete;
    WideEnvironmentVariable& operator=(const WideEnvironmentVariable&) = delete;

private:
    std::wstring name_, old_;
    bool existed_ = false;
};

// The names of the files (not folders) in a folder, wide, so that every name shows.
std::vector<std::wstring> filesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const WIN32_FIND_DATAW& entry : driver::findEntries(folder + L"*"))
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    std::sort(names.begin(), names.end());
    return names;
}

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

    // The saver with that movie, made from the shipped screensaver or from another build.
    void makeSaver(const std::vector<uint8_t>& movie, const std::string& from = driver::shipDir() + "Omberly.scr",
                   const std::string& options = "") {
        driver::writeFile(dir.file("movie.bin"), movie);
        const long code = driver::runAndWait(driver::shipDir() + "saverpack.exe",
                                             "saver --movie " + inQuotes(dir.file("movie.bin")) + " --out " +
                                                 inQuotes(saver) + " --force --from " + inQuotes(from) + options,
                                             30000);
        ASSERT_EQ(code, 0);
        DeleteFileA(dir.file("movie.bin").c_str());
    }

    // The shipped saver carrying a movie as saverpack stores it, for movies saverpack refuses.
    void storeMovie(const std::vector<uint8_t>& movie) {
        driver::copyFile(driver::shipDir() + "Omberly.scr", saver);
        winapp::ResourceUpdate update(driver::widen(saver));
        ASSERT_TRUE(update);
        ASSERT_TRUE(UpdateResourceW(update.get(), MAKEINTRESOURCEW(10), L"SWF",
                                    MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<uint8_t*>(movie.data()),
                                    DWORD(movie.size())));
        ASSERT_TRUE(update.Commit());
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

    // A one-frame movie of 200 x 150 pixels that runs `script` (stopped, or going on by its
    // handlers).
    static std::vector<uint8_t> scriptMovie(const std::string& script) {
        swfwriter::Movie movie(10, swfwriter::Rect{0, 4000, 0, 3000}, 12.0);
        movie.doAction(swfwriter::compileScript(script));
        movie.showFrame();
        movie.end();
        return movie.finish();
    }

    // The saver with that movie, run full screen until the trace viewer gets `traced`, then
    // closed with a key.
    void expectTraces(const std::vector<uint8_t>& movie, const std::wstring& traced) {
        makeSaver(movie);
        driver::TraceViewer viewer;
        HWND window;
        Process p = startFullScreen(&window);
        EXPECT_TRUE(viewer.waitForText(traced, 30000));
        closeWithKey(p);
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

    // The movie files (*.swf) beside the saver and in the temporary folder.
    std::vector<std::wstring> movieFiles() const {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        std::vector<std::wstring> found;
        for (const std::wstring& folder : {driver::widen(dir.path()), driver::widen(temp)})
            for (const std::wstring& f : filesIn(folder))
                if (f.size() > 4 && _wcsicmp(f.c_str() + f.size() - 4, L".swf") == 0) found.push_back(f);
        return found;
    }

    // The saver window stays black wherever the movie would show.
    static void expectBlack() {
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        Sleep(1500);  // several ticks and movie frames
        const driver::Capture c = driver::captureScreen();
        for (POINT p :
             {fixtures::background(w, h), fixtures::leftSquare(w, h), fixtures::rightSquare(w, h), POINT{w - 1, h - 1}})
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

// Each scale mode that saverpack stores places the square stage on the wider screen in its
// own way, and the bars show their own colour over what reaches beyond the stage, or else
// the movie's background and the strip beyond the stage.
enum class Scaled { kFit, kStretch, kCover, kOwnSize };

struct FitCase {
    const char* what;
    const char* options;
    Scaled scaled;
    uint32_t bars;                  // what the screen shows beside the stage
    std::vector<uint8_t> stored{};  // when given, the saver's SWFFIT resource is replaced by it
};

class OmberlyFit : public OmberlyTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(OmberlyFit, PlacesTheStageAsTheBuildSays) {
    const FitCase& c = GetParam();
    makeSaver(fixtures::squareStageMovie(), driver::shipDir() + "Omberly.scr", c.options);
    if (!c.stored.empty()) {
        winapp::ResourceUpdate update(driver::widen(saver));
        ASSERT_TRUE(update);
        ASSERT_TRUE(UpdateResourceW(update.get(), MAKEINTRESOURCEW(10), L"SWFFIT",
                                    MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<uint8_t*>(c.stored.data()),
                                    DWORD(c.stored.size())));
        ASSERT_TRUE(update.Commit());
    }
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(w, h) << "the test needs a screen wider than high";
    // Screen pixels per stage pixel across and down, and where the stage's corner lands.
    const double side = fixtures::kSquareStageSide;
    const double sx = c.scaled == Scaled::kStretch ? w / side
                      : c.scaled == Scaled::kFit   ? h / side
                      : c.scaled == Scaled::kCover ? w / side
                                                   : 1;
    const double sy = c.scaled == Scaled::kStretch ? h / side : sx;
    const double left = (w - side * sx) / 2, top = (h - side * sy) / 2;
    const auto at = [&](double x, double y) { return POINT{LONG(left + x * sx), LONG(top + y * sy)}; };
    struct Expected {
        POINT where;
        uint32_t colour;
    };
    std::vector<Expected> expected{{at(64, 64), fixtures::kSquare},         // inside the square
                                   {at(192, 192), fixtures::kBackground},   // the stage's background
                                   {at(250, 128), fixtures::kBackground}};  // near its right edge
    // Beside the stage where the screen has room: the screen's left edge, and the strip.
    if (left > 10) expected.push_back({POINT{2, h / 2}, c.bars});
    if (left - 20 * sx > 1)
        expected.push_back({at(-20, 128), c.bars == fixtures::kBackground ? fixtures::kStrip : c.bars});
    // Without room the screen's corner shows the stage's top-left corner: the square.
    if (left <= 0 && top <= 0) expected.push_back({POINT{1, 1}, fixtures::kSquare});
    HWND window;
    Process p = startFullScreen(&window);
    const RECT screen{0, 0, w, h};
    EXPECT_TRUE(screenShows(screen, [&](const driver::Capture& capture) {
        return std::all_of(expected.begin(), expected.end(),
                           [&](const Expected& e) { return looksLike(capture.at(e.where.x, e.where.y), e.colour); });
    }));
    const driver::Capture shown = driver::captureScreen(screen);
    for (const Expected& e : expected)
        EXPECT_TRUE(looksLike(shown.at(e.where.x, e.where.y), e.colour))
            << e.where.x << "," << e.where.y << ": " << std::hex << shown.at(e.where.x, e.where.y) << " for "
            << e.colour;
    closeWithKey(p);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OmberlyFit,
    ::testing::Values(FitCase{"ShowAllByDefault", "", Scaled::kFit, fixtures::kBackground},
                      FitCase{"ShowAllWithBars", " --bar-color 00FF80", Scaled::kFit, 0x00FF80},
                      FitCase{"ExactFit", " --scale exact-fit --bar-color 00FF80", Scaled::kStretch, 0x00FF80},
                      FitCase{"NoBorder", " --scale no-border --bar-color 00FF80", Scaled::kCover, 0x00FF80},
                      FitCase{"NoScale", " --scale no-scale", Scaled::kOwnSize, fixtures::kBackground},
                      FitCase{"NoScaleWithBars", " --scale no-scale --bar-color #FFFF00", Scaled::kOwnSize, 0xFFFF00},
                      // What saverpack never writes places the stage as without it.
                      FitCase{"ModePastNoScale", "", Scaled::kFit, fixtures::kBackground, {9}},
                      FitCase{"ModePastNoScaleWithBars", "", Scaled::kFit, fixtures::kBackground, {7, 0xFF, 0, 0}},
                      FitCase{"CutShort", "", Scaled::kFit, fixtures::kBackground, {3, 0xFF, 0}},
                      FitCase{"TooLong", "", Scaled::kFit, fixtures::kBackground, {3, 0xFF, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.what); });

// A still movie is copied to the screen once, and its ticks copy nothing: a window over the
// square and gone again still leaves the square showing, not the black of the saver window's
// erase (Wine keeps a window's pixels; a system that asks the saver to paint them again gets
// them from the saver's paint).
TEST_F(OmberlyTest, AStillMovieShowsAgainWhereAWindowCoveredIt) {
    swfwriter::Movie movie(8, swfwriter::Rect{0, fixtures::kStageWidth * 20, 0, fixtures::kStageHeight * 20}, 8.0);
    movie.setBackgroundColor(swfwriter::Rgba{0x20, 0x40, 0x80, 255});
    swfwriter::Shape square({swfwriter::FillStyle::solid(swfwriter::Rgba{0xE0, 0x20, 0x20, 255})}, {});
    square.fill1(1).rect(50 * 20, 100 * 20, 150 * 20, 200 * 20);
    movie.defineShape(1, square, 1);
    swfwriter::Place place;
    place.depth = 1;
    place.character = 1;
    movie.placeObject2(place);
    movie.doAction(swfwriter::compileScript("stop();"));
    movie.showFrame();
    movie.end();
    makeSaver(movie.finish());
    HWND window;
    Process p = startFullScreen(&window);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    const POINT left = fixtures::leftSquare(w, h);
    auto squareShows = [&] { return looksLike(driver::screenPixel(left.x, left.y), fixtures::kSquare); };
    ASSERT_TRUE(driver::waitUntil(squareShows, 10000));
    {
        const winapp::Window cover(CreateWindowExA(WS_EX_TOPMOST, "STATIC", "cover", WS_POPUP | WS_VISIBLE, left.x - 20,
                                                   left.y - 20, 40, 40, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(cover);
        EXPECT_TRUE(driver::waitUntil([&] { return !squareShows(); }, 5000)) << "the cover is on the screen";
    }
    EXPECT_TRUE(driver::waitUntil(squareShows, 5000)) << "the square shows again";
    closeWithKey(p);
}

// A movie whose picture is a video: the screen shows its first picture, then its second,
// then the first again as the movie loops.
TEST_F(OmberlyTest, EmbeddedVideoPlaysItsPicturesInTurn) {
    makeSaver(fixtures::videoMovie());
    HWND window;
    Process p = startFullScreen(&window);
    const POINT centre = fixtures::onWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 200, 150);
    auto shows = [&](uint32_t colour) {
        return driver::waitUntil([&] { return looksLike(driver::screenPixel(centre.x, centre.y), colour); }, 10000);
    };
    EXPECT_TRUE(shows(fixtures::kVideoFirst)) << "the first picture";
    EXPECT_TRUE(shows(fixtures::kVideoSecond)) << "the second picture";
    EXPECT_TRUE(shows(fixtures::kVideoFirst)) << "the movie loops";
    closeWithKey(p);
}

// The screen follows a 30 fps movie frame by frame, not only on the saver's 50 ms tick (at
// most 20 pictures a second): every frame fills the stage with a colour of its own, and the
// screen's colours over 3 s must be frames in the movie's order, more than 22 a second.
TEST_F(OmberlyTest, MovieReachesTheScreenAtItsFrameRate) {
    constexpr int kFrames = 30;
    makeSaver(fixtures::colourFramesMovie(30, kFrames));
    HWND window;
    Process p = startFullScreen(&window);
    const POINT centre = fixtures::onWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 200, 150);
    auto frameOf = [](uint32_t colour) {
        for (int i = 0; i < kFrames; ++i)
            if (fixtures::frameColour(i) == colour) return i;
        return -1;
    };
    ASSERT_TRUE(driver::waitUntil([&] { return frameOf(driver::screenPixel(centre.x, centre.y)) >= 0; }, 10000));
    const std::vector<uint32_t> seen = driver::pixelColours(centre.x, centre.y, 3000);
    for (size_t i = 1; i < seen.size(); ++i) {
        const int from = frameOf(seen[i - 1]), to = frameOf(seen[i]);
        ASSERT_GE(to, 0) << std::hex << "a colour of no frame: " << seen[i];
        // A slow machine may drop a frame now and then; the picture never goes back.
        const int step = (to - from + kFrames) % kFrames;
        EXPECT_TRUE(step >= 1 && step <= 3) << "frame " << from << " then " << to;
    }
    EXPECT_GT(seen.size() - 1, 66u) << "new pictures on the screen in 3 s";
    closeWithKey(p);
}

// The movie's trace() lines reach the trace viewer beside the saver's own texts.
TEST_F(OmberlyTest, MovieTracesGoToTheTraceViewer) {
    makeSaver(fixtures::tracingMovie());
    driver::TraceViewer viewer;
    HWND window;
    Process p = startFullScreen(&window);
    auto traced = [&] {
        const auto records = viewer.records();
        return std::count_if(records.begin(), records.end(),
                             [](const driver::TraceViewer::Record& r) { return r.text() == fixtures::kTraceText; });
    };
    // The first frame runs again each time the movie loops.
    EXPECT_TRUE(driver::waitUntil([&] { return traced() >= 2; }, 10000));
    closeWithKey(p);
    EXPECT_EQ(viewer.records().front().text(), L"run screen saver");
}

// The player thread's stack holds the deepest recursion a movie may ask for: f calls itself
// 1000 times (ScriptLimits allows 1024); the movie traces the result, or the engine's own
// bound on native stack switches its scripts off first, and either way the saver runs on.
TEST_F(OmberlyTest, DeepestScriptRecursionFitsThePlayerThreadsStack) {
    makeSaver(fixtures::deepRecursionMovie(1000));
    driver::TraceViewer viewer;
    HWND window;
    Process p = startFullScreen(&window);
    auto traced = [&] {
        for (const auto& r : viewer.records())
            if (r.text() == L"1000" || r.text().rfind(L"Scripts switched off: ", 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(driver::waitUntil(traced, 10000));
    EXPECT_TRUE(p.running()) << "the saver still runs";
    closeWithKey(p);
}

// A clock drawn by script from the system's time: the square of twoFrameMovie, drawn with
// the drawing API on the left in even seconds and on the right in odd ones, redrawn every
// frame. Both places show, in turn, as the seconds pass.
TEST_F(OmberlyTest, AClockDrawnFromTheSystemsTimeMovesOnTheScreen) {
    swfwriter::Movie movie(8, swfwriter::Rect{0, fixtures::kStageWidth * 20, 0, fixtures::kStageHeight * 20}, 8.0);
    movie.setBackgroundColor(swfwriter::Rgba{0x20, 0x40, 0x80, 255});
    movie.doAction(swfwriter::compileScript(
        "stop(); onEnterFrame = function() { var x = 50 + 200 * (new Date().getSeconds() % 2); clear();"
        "beginFill(0xE02020); moveTo(x, 100); lineTo(x + 100, 100); lineTo(x + 100, 200); lineTo(x, 200);"
        "endFill(); };"));
    movie.showFrame();
    movie.end();
    makeSaver(movie.finish());
    HWND window;
    Process p = startFullScreen(&window);
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    closeWithKey(p);
}

// A hostile movie runs into the bounds of the script library (drawn edges and coordinates,
// XML depth, bitmap pixels, the shared-object allowance) over a few frames and plays on: it
// traces that it got through, and the saver still closes on a key.
TEST_F(OmberlyTest, AMovieAtTheLibrarysBoundsPlaysOn) {
    expectTraces(
        scriptMovie(
            "stop(); lineStyle(1); var n = 0; var step = 0;"
            "onEnterFrame = function() { step++;"
            "  if (step <= 4) { for (var i = 0; i < 300000; i++) { lineTo(1e12 * (n % 2), -1e12); n++; } return; }"
            "  var deep = ''; for (var d = 0; d < 300; d++) { deep = deep + '<a>'; }"
            "  var x = new XML(deep); var a = new flash.display.BitmapData(4000, 4000);"
            "  var b = new flash.display.BitmapData(4000, 4000); var so = SharedObject.getLocal('big');"
            "  var s = 'xxxxxxxxxx'; for (var k = 0; k < 14; k++) { s = s + s; } so.data.s = s;"
            "  trace('survived ' + getBounds().xMax + ' ' + x.status + ' ' + a.width + ' ' + b.width + ' ' + "
            "so.flush());"
            "  delete onEnterFrame; };"),
        L"survived 6710886.9 -6 4000 -1 false");
}

// The bounds of what scripts ask of the display and text (a scroll rectangle at the largest
// size taken and one past it, a filter past the work a frame allows, a field scrolled past
// its end, a text measured at an immense width): the movie draws them, plays on and traces.
TEST_F(OmberlyTest, AMovieAtTheDisplaysBoundsPlaysOn) {
    expectTraces(
        scriptMovie("stop(); var R = flash.geom.Rectangle; var c = createEmptyMovieClip('c', 1);"
                    "c.beginFill(0xFF0000); c.moveTo(0, 0); c.lineTo(100, 0); c.lineTo(100, 100); c.endFill();"
                    "c.scrollRect = new R(-10000000, 0, 10000000, 10000000); c.opaqueBackground = 0x00FF00;"
                    "var d = createEmptyMovieClip('d', 2); d.scrollRect = new R(0, 0, 10000001, 5);"
                    "var b = new flash.display.BitmapData(2880, 2880, true, 0);"
                    "var f = b.applyFilter(b, b.rectangle, new flash.geom.Point(0, 0), new "
                    "flash.filters.BlurFilter(255, 255, 15));"
                    "var tf = createTextField('tf', 3, 0, 0, 100, 20); tf.multiline = true; tf.text = 'a\\rb\\rc';"
                    "tf.scroll = 2147483647; var e = new TextFormat().getTextExtent('abc', 1e9);"
                    "var frames = 0; onEnterFrame = function() { frames++; if (frames == 3) {"
                    "  trace('survived ' + c.scrollRect.width + ' ' + d.scrollRect + ' ' + f + ' ' +"
                    "  (tf.scroll == tf.maxscroll) + ' ' + e.textFieldWidth); delete onEnterFrame; } };"),
        L"survived 10000000 undefined -2 true 100000");
}

// A movie's shared object outlives the run, in the user's application data under the
// screensaver's title; another screensaver starts without it.
TEST_F(OmberlyTest, SharedObjectsStayWithTheirScreensaverBetweenRuns) {
    makeSaver(scriptMovie(
        "stop(); var so = SharedObject.getLocal('state'); if (so.data.runs == undefined) { so.data.runs = 0; }"
        "so.data.runs = so.data.runs + 1; trace('runs ' + so.data.runs); so.flush();"));
    wchar_t appData[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData), S_OK);
    const std::string other = dir.file(name + "-other.scr");
    driver::copyFile(saver, other);
    const std::string first = saver;
    for (const auto& [program, traced] :
         {std::pair<std::string, const wchar_t*>{first, L"runs 1"}, {first, L"runs 2"}, {other, L"runs 1"}}) {
        SCOPED_TRACE(program);
        saver = program;
        driver::TraceViewer viewer;
        HWND window;
        Process p = startFullScreen(&window);
        EXPECT_TRUE(viewer.waitForText(traced, 10000));
        closeWithKey(p);
    }
    const std::wstring folder = std::wstring(appData) + L"\\" + driver::widen(name);
    EXPECT_EQ(filesIn(folder + L"\\"), std::vector<std::wstring>{L"state.sol"});
    for (const std::wstring& f : {folder, folder + L"-other"}) {
        DeleteFileW((f + L"\\state.sol").c_str());
        RemoveDirectoryW(f.c_str());
    }
}

// A movie that moves its clip by script shows it in both places: the frame never changes,
// so the square only moves when the saver runs the movie's scripts.
class OmberlyScriptedMotion : public OmberlyTest, public ::testing::WithParamInterface<fixtures::Mover> {};

TEST_P(OmberlyScriptedMotion, ScriptsMoveTheClipsOnTheScreen) {
    makeSaver(fixtures::scriptedMotionMovie(GetParam()));
    HWND window;
    Process p = startFullScreen(&window);
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    closeWithKey(p);
}

INSTANTIATE_TEST_SUITE_P(Movers, OmberlyScriptedMotion,
                         ::testing::Values(fixtures::Mover::kEnterFrame, fixtures::Mover::kInterval,
                                           fixtures::Mover::kAs3EnterFrame),
                         [](const ::testing::TestParamInfo<fixtures::Mover>& info) {
                             return std::string(info.param == fixtures::Mover::kEnterFrame ? "OnEnterFrame"
                                                : info.param == fixtures::Mover::kInterval ? "SetInterval"
                                                                                           : "As3EnterFrameListener");
                         });

// A registered control plays the movie; where none can be had, because no server of its
// class is registered or the registered server file cannot be loaded, the control linked
// into the screensaver plays it through the same container. Which one played shows in the
// module that made the control's window.
struct ControlSource {
    const char* what;
    bool ourDllRegistered;    // as the bench leaves it
    const char* serverFile;   // otherwise the class is registered to this file, or to none (null)
    const char* serverBytes;  // the file's content; null: it does not exist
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

// The movie file's usual name, and more, may belong to the user (an author keeps Sunset.swf
// beside Sunset.scr): such files are neither overwritten nor deleted, the movie goes to a
// name of its own, and nothing of the run's stays behind.
TEST_F(OmberlyTest, FilesThatExistAreNeverTouched) {
    makeSaver(fixtures::twoFrameMovie(swfwriter::Compression::kNone));
    const std::vector<uint8_t> mine{'m', 'i', 'n', 'e'};
    driver::writeFile(movieFile, mine);
    driver::writeFile(dir.file(name + "~2.swf"), mine);
    const std::vector<std::wstring> before = filesIn(driver::widen(dir.path()));
    HWND window;
    Process p = startFullScreen(&window);
    // The user's bytes are no movie: that the fixture plays shows it came from elsewhere.
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    closeWithKey(p);
    EXPECT_EQ(driver::readFile(movieFile), mine);
    EXPECT_EQ(driver::readFile(dir.file(name + "~2.swf")), mine);
    EXPECT_EQ(filesIn(driver::widen(dir.path())), before) << "the run's own movie file is gone";
}

// Our control takes the movie's bytes: no movie file is written at all, so a run plays where
// no name for one is free in the program's folder or in the temporary folder.
TEST_F(OmberlyTest, OurControlPlaysWithoutAnyMovieFile) {
    makeSaver(fixtures::twoFrameMovie());
    std::vector<std::string> taken{movieFile, tempMovieFile};
    for (int n = 2; n <= 10; ++n) {
        taken.push_back(dir.file(name + "~" + std::to_string(n) + ".swf"));
        taken.push_back(tempMovieFile.substr(0, tempMovieFile.size() - 4) + "~" + std::to_string(n) + ".swf");
    }
    for (const std::string& folder : taken) ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    HWND window;
    Process p = startFullScreen(&window);
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    closeWithKey(p);
    for (const std::string& folder : taken) EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << "untouched: " << folder;
}

// A run that is killed, while its movie loads or while it plays, leaves no movie file behind:
// none was ever written beside the program or in the temporary folder.
TEST_F(OmberlyTest, KilledRunLeavesNoMovieFile) {
    const std::vector<std::wstring> before = movieFiles();
    for (bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "killed while the movie loads" : "killed while it plays");
        makeSaver(loading ? fixtures::slowLoadingMovie(6, 1700) : fixtures::twoFrameMovie());
        HWND window;
        Process p = startFullScreen(&window);
        ASSERT_NE(window, nullptr);
        if (!loading) expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        else Sleep(500);
        EXPECT_EQ(movieFiles(), before) << "no movie file while it runs";
        p.kill();
        EXPECT_TRUE(driver::waitForWindowGone(window));
        EXPECT_EQ(movieFiles(), before) << "none after the kill";
    }
}

// Another maker's control, registered for the published class, knows none of our interfaces
// and takes the movie as a path, which it reads when the path is put. The run gives it a file
// that the system deletes with the run's last handle, however the run ends; a control that
// cannot share that deletion is refused the file and gets a plain one, deleted as soon as the
// control has read it. Either way the control reads the whole movie and no file outlives the
// run, closed or killed.
struct OtherControl {
    const char* what;
    const wchar_t* share;  // how the control opens the file (othercontrol.cpp)
    bool refusedFirst;     // it cannot open the delete-on-close file
};

class OmberlyOtherControl : public OmberlyTest, public ::testing::WithParamInterface<OtherControl> {};

TEST_P(OmberlyOtherControl, ReadsTheMovieFromAFileThatNoEndOfTheRunLeaves) {
    const OtherControl& c = GetParam();
    const std::vector<uint8_t> movie = fixtures::twoFrameMovie();
    makeSaver(movie);
    const std::string report = dir.file("control-report.txt");
    const WideEnvironmentVariable share(L"OTHERCONTROL_SHARE", c.share);
    const WideEnvironmentVariable reportTo(L"OTHERCONTROL_REPORT", driver::widen(report));
    const ClassRegisteredTo other(driver::selfDir() + "OtherMakersControl.dll");
    const std::vector<std::wstring> before = movieFiles();
    const std::string read =
        "read " + std::to_string(movie.size()) + " " + std::string(movie.begin(), movie.begin() + 3);
    const std::string expected = (c.refusedFirst ? "refused 32\n" : "") + read + "\n";
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "closed with a key");
        DeleteFileA(report.c_str());
        HWND window;
        Process p = startFullScreen(&window);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(driver::waitUntil([&] { return looksLike(driver::screenPixel(w / 2, h / 2), 0x20C040); }, 10000))
            << "the other control's picture fills the screen";
        EXPECT_TRUE(driver::waitUntil([&] { return driver::fileExists(report); }, 10000));
        const std::vector<uint8_t> lines = driver::readFile(report);
        EXPECT_EQ(std::string(lines.begin(), lines.end()), expected);
        if (kill) {
            p.kill();
            EXPECT_TRUE(driver::waitForWindowGone(window));
        } else {
            closeWithKey(p);
        }
        EXPECT_EQ(movieFiles(), before) << "no movie file outlives the run";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OmberlyOtherControl,
                         ::testing::Values(OtherControl{"SharingDeletion", L"delete", false},
                                           OtherControl{"ReadSharingOnly", L"read", true}),
                         [](const ::testing::TestParamInfo<OtherControl>& info) {
                             return std::string(info.param.what);
                         });

// A saver copied under a name outside the ANSI code page, into such a folder, and a temporary
// folder named so (a user name in another script) play all the same.
TEST_F(OmberlyTest, PathsOutsideTheAnsiCodePagePlay) {
    makeSaver(fixtures::twoFrameMovie());
    const std::wstring nihon = L"\u65e5\u672c";
    const std::wstring folder = driver::widen(dir.path()) + nihon + L"\\";
    const std::wstring temp = driver::widen(dir.path()) + L"\u0422\u0435\u043c\u043f\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    const std::wstring program = folder + nihon + L".scr";
    ASSERT_TRUE(CopyFileW(driver::widen(saver).c_str(), program.c_str(), FALSE));
    const WideEnvironmentVariable tmp(L"TMP", temp), tempVariable(L"TEMP", temp);
    for (bool programsFolderFull : {false, true}) {
        SCOPED_TRACE(programsFolderFull ? "the movie goes to the temporary folder"
                                        : "the movie goes beside the program");
        std::vector<std::wstring> taken;
        if (programsFolderFull) {
            taken.push_back(folder + nihon + L".swf");
            for (int n = 2; n <= 10; ++n) taken.push_back(folder + nihon + L"~" + std::to_wstring(n) + L".swf");
            for (const std::wstring& f : taken) ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
        }
        Process p = Process::startCommandLine(L"\"" + program + L"\" /s");
        HWND window = driver::waitForWindow("WindowsScreenSaverClass", "Screen Saver", p.pid());
        ASSERT_NE(window, nullptr);
        expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        closeWithKey(p);
        EXPECT_EQ(filesIn(folder), std::vector<std::wstring>{nihon + L".scr"});
        EXPECT_TRUE(filesIn(temp).empty());
        for (const std::wstring& f : taken) RemoveDirectoryW(f.c_str());
    }
}

// ---- sound ---------------------------------------------------------------------------------

// Wine plays through the audio driver named in its settings. With "alsa", the saver's ALSA
// gets its default device from the file that the bench names last in ALSA_CONFIG_PATH, which
// we write: a device that writes every frame it gets into a file of the test's and discards
// it. With "" Wine has no audio device at all. Both hold while the object lives.
class SoundDevice {
public:
    SoundDevice(const TempDir& dir, const char* driver)
        : recordingFile_(dir.file("sound.raw")),
          driver_(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", "Audio", REG_SZ,
                  std::vector<uint8_t>(driver, driver + strlen(driver) + 1)) {
        char paths[4096] = {};
        const DWORD n = GetEnvironmentVariableA("ALSA_CONFIG_PATH", paths, sizeof paths);
        const std::string list(paths, n < sizeof paths ? n : 0);
        config_ = winapp::WideToAnsi(driver::windowsPathOf(list.substr(list.find_last_of(':') + 1)));
        EXPECT_FALSE(config_.empty()) << "the bench names the configuration in ALSA_CONFIG_PATH";
        const std::string text = "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" +
                                 driver::unixPathOf(driver::widen(recordingFile_)) + "\"\n  format \"raw\"\n}\n";
        if (!config_.empty()) driver::writeFile(config_, text.data(), text.size());
    }
    ~SoundDevice() {
        if (!config_.empty()) DeleteFileA(config_.c_str());
    }
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Bytes of 16-bit stereo the device has received so far.
    uint64_t recorded() const {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(recordingFile_.c_str(), GetFileExInfoStandard, &data)) return 0;
        return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

private:
    std::string recordingFile_;
    driver::RegistryValue driver_;
    std::string config_;
};

// The movie's sound reaches the audio device in a full-screen run only: not in the preview, not
// in a build made with --mute; and a machine without any device plays the movie all the same.
struct SoundRun {
    const char* what;
    bool preview;
    bool muted;
    const char* driver;
    bool heard;
};

class OmberlySound : public OmberlyTest, public ::testing::WithParamInterface<SoundRun> {};

TEST_P(OmberlySound, ReachesTheDeviceInAFullScreenRunOnly) {
    const SoundRun& c = GetParam();
    makeSaver(fixtures::twoFrameMovie(), driver::shipDir() + "Omberly.scr", c.muted ? " --mute" : "");
    const SoundDevice device(dir, c.driver);
    // A quarter of a second of 16-bit stereo at 44.1 kHz.
    constexpr uint64_t kQuarterSecond = 44100 * 4 / 4;
    if (c.preview) {
        winapp::Window parent(CreateWindowExA(0, "STATIC", "Display", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 80,
                                              400, 240, nullptr, nullptr, nullptr, nullptr));
        ASSERT_NE(parent.get(), nullptr);
        Process p = Process::start(saver, "/p " + std::to_string(reinterpret_cast<uintptr_t>(parent.get())));
        ASSERT_TRUE(driver::waitUntil([&] {
            const HWND preview = FindWindowExA(parent.get(), nullptr, "WindowsScreenSaverClass", "Preview");
            return preview && !driver::fileExists(movieFile);  // the movie is loaded
        }));
        Sleep(1500);  // six frames of the movie
        EXPECT_EQ(device.recorded(), 0u);
        DestroyWindow(parent.release());
        EXPECT_EQ(p.wait(15000), 0);
        return;
    }
    HWND window;
    Process p = startFullScreen(&window);
    expectBothFrames(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (c.heard) EXPECT_TRUE(driver::waitUntil([&] { return device.recorded() >= kQuarterSecond; }));
    else EXPECT_EQ(device.recorded(), 0u);
    closeWithKey(p);
}

INSTANTIATE_TEST_SUITE_P(Cases, OmberlySound,
                         ::testing::Values(SoundRun{"FullScreen", false, false, "alsa", true},
                                           SoundRun{"Preview", true, false, "alsa", false},
                                           SoundRun{"MutedBuild", false, true, "alsa", false},
                                           SoundRun{"NoAudioDevice", false, false, "", false}),
                         [](const ::testing::TestParamInfo<SoundRun>& info) { return std::string(info.param.what); });

// Wine does not show on the screen what a process draws into a child of another process's
// window, so the preview is checked by its windows: the one-pixel host in the preview's
// corner holds the control's window, which is as large as the parent's client area. How the
// control paints a picture of that shape is checked with the control itself.
TEST_F(OmberlyTest, PreviewSizesTheControlToTheParentsClientArea) {
    makeSaver(fixtures::twoFrameMovie());
    const int w = 400, h = 240;
    winapp::Window parent(CreateWindowExA(0, "STATIC", "Display", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 80, w,
                                          h, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(parent.get(), nullptr);
    Process p = Process::start(saver, "/p " + std::to_string(reinterpret_cast<uintptr_t>(parent.get())));
    HWND preview = nullptr, host = nullptr, control = nullptr;
    ASSERT_TRUE(driver::waitUntil([&] {
        preview = FindWindowExA(parent.get(), nullptr, "WindowsScreenSaverClass", "Preview");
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
    DestroyWindow(parent.release());
    EXPECT_EQ(p.wait(15000), 0);
}

// Runs that cannot show a movie go on with the black window: neither the one-pixel host nor
// the control's window stays (the host's pixel at (0, 0) is black too), no movie file stays,
// and input ends the run with exit code 0.
struct BlackRun {
    const char* what;
    enum Movie { kNone, kCorrupt, kPlayable } movie;
    enum Control { kOurs, kUnregistered, kFailsToCreate } control;
};

class OmberlyBlackRun : public OmberlyTest, public ::testing::WithParamInterface<BlackRun> {};

TEST_P(OmberlyBlackRun, ShowsTheBlackWindowWithoutControlUntilInput) {
    const BlackRun& c = GetParam();
    if (c.movie == BlackRun::kNone) driver::copyFile(driver::shipDir() + "Omberly.scr", saver);
    else if (c.movie == BlackRun::kCorrupt)
        storeMovie({'t', 'h', 'i', 's', ' ', 'i', 's', ' ', 'n', 'o', ' ', 'm', 'o', 'v', 'i', 'e'});
    else makeSaver(fixtures::twoFrameMovie());
    std::unique_ptr<ControlUnregistered> unregistered;
    std::unique_ptr<ControlRegisteredFrom> failing;
    std::unique_ptr<AllocationsFailFrom> noMemory;
    if (c.control == BlackRun::kUnregistered) unregistered = std::make_unique<ControlUnregistered>();
    if (c.control == BlackRun::kFailsToCreate) {
        // Registered before its allocations fail: registering allocates too.
        failing = std::make_unique<ControlRegisteredFrom>(driver::selfDir() + "OmberlyFlashFailAlloc.dll");
        noMemory = std::make_unique<AllocationsFailFrom>(1);
    }
    HWND window;
    Process p = startFullScreen(&window);
    ASSERT_NE(window, nullptr);
    expectBlack();
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr) << "no movie host and no control window";
    EXPECT_EQ(driver::screenPixel(0, 0), 0u);
    EXPECT_FALSE(driver::fileExists(movieFile));
    EXPECT_FALSE(driver::fileExists(tempMovieFile));
    closeWithKey(p);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OmberlyBlackRun,
    ::testing::Values(BlackRun{"NoMovie", BlackRun::kNone, BlackRun::kOurs},
                      BlackRun{"CorruptMovieRegisteredControl", BlackRun::kCorrupt, BlackRun::kOurs},
                      BlackRun{"CorruptMovieOwnControl", BlackRun::kCorrupt, BlackRun::kUnregistered},
                      BlackRun{"ControlFailsToCreate", BlackRun::kPlayable, BlackRun::kFailsToCreate}),
    [](const ::testing::TestParamInfo<BlackRun>& info) { return std::string(info.param.what); });

// Memory that runs out while the movie plays (every picture of the screen's size fails) costs
// the picture, never the run: in the control linked into the screensaver and in the
// registered DLL, no error passes the control's window procedure, its methods or the
// container, so the saver keeps its window, shows no error and ends on input with exit code 0.
TEST_F(OmberlyTest, OutOfMemoryWhilePlayingKeepsTheSaverUntilInput) {
    for (bool inDll : {false, true}) {
        SCOPED_TRACE(inDll ? "the registered DLL" : "the control linked into the screensaver");
        std::unique_ptr<ControlUnregistered> unregistered;
        std::unique_ptr<ControlRegisteredFrom> failingDll;
        if (inDll) {
            makeSaver(fixtures::twoFrameMovie());
            failingDll = std::make_unique<ControlRegisteredFrom>(driver::selfDir() + "OmberlyFlashFailAlloc.dll");
        } else {
            makeSaver(fixtures::twoFrameMovie(), driver::selfDir() + "OmberlyFailAlloc.scr");
            unregistered = std::make_unique<ControlUnregistered>();
        }
        const AllocationsFailFrom noMemory(1u << 20);
        HWND window;
        Process p = startFullScreen(&window);
        ASSERT_NE(window, nullptr);
        EXPECT_NE(controlWindow(window), nullptr) << "the control was made and loaded";
        expectBlack();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(driver::findTopWindow("#32770", nullptr, p.pid()), nullptr) << "no error report";
        closeWithKey(p);
    }
}

// ---- closing whatever the movie does -------------------------------------------------------

// The movie runs on a thread of its own: however busy its scripts keep it, loading included,
// a key closes the saver within 100 ms and the process ends within 500 ms (each bound with 300
// ms to spare for a loaded machine). The key is sent with SendInput, which reaches the saver
// at once, so the times count from the key itself. While frame 1 runs, as the movie loads,
// the player thread cannot be reached by the stop request: the process ends without waiting
// for it.
struct BusyRun {
    const char* what;
    std::vector<uint8_t> (*movie)();
    DWORD keyAfterMs;  // after the window is up
};

class OmberlyCloses : public OmberlyTest, public ::testing::WithParamInterface<BusyRun> {};

void pressSpace() {
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_SPACE;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    EXPECT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
}

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

TEST_P(OmberlyCloses, WithinATenthOfASecondOfAKeyWhateverTheMovieDoes) {
    const BusyRun& c = GetParam();
    makeSaver(c.movie());
    HWND window;
    Process p = startFullScreen(&window);
    ASSERT_NE(window, nullptr);
    Sleep(c.keyAfterMs);
    ASSERT_TRUE(IsWindowVisible(window)) << "the saver still runs when the key comes";
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    pressSpace();
    double closedMs = -1;
    while (millisecondsSince(start) < 10000) {
        if (!IsWindow(window) || !IsWindowVisible(window)) {
            closedMs = millisecondsSince(start);
            break;
        }
        Sleep(1);
    }
    const long code = p.wait(10000);
    const double endedMs = millisecondsSince(start);
    std::printf("%s: closed %.1f ms, process ended %.1f ms after the key\n", c.what, closedMs, endedMs);
    RecordProperty("closedMs", int(closedMs));
    RecordProperty("endedMs", int(endedMs));
    EXPECT_GE(closedMs, 0) << "the saver never closed";
    EXPECT_LT(closedMs, 100 + 300);
    EXPECT_LT(endedMs, 500 + 300);
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Movies, OmberlyCloses,
    ::testing::Values(BusyRun{"FrameScriptsOf1900Ms", [] { return fixtures::busyFramesMovie(1900); }, 2500},
                      BusyRun{"TwentyIntervalsOf600Ms", [] { return fixtures::busyIntervalsMovie(20, 600); }, 3000},
                      BusyRun{"LoadingFor10s", [] { return fixtures::slowLoadingMovie(6, 1700); }, 300},
                      BusyRun{"EndlessScript", [] { return fixtures::endlessScriptMovie(); }, 1500}),
    [](const ::testing::TestParamInfo<BusyRun>& info) { return std::string(info.param.what); });

}  // namespace
