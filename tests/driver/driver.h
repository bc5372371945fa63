// The test driver: what a test needs to run our real programs under Wine and watch them.
// Everything here is plain Win32 and works on Windows as well; xdotool input is the one
// Wine-only piece (it moves the X pointer that Wine follows).
#pragma once

#include "winapp/handles.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace driver {

// ---- locations -------------------------------------------------------------------------

// Folder of the programs users take away (out/win64), with a trailing backslash.
std::string shipDir();
// Reference data beside the repository (SWF samples), with a trailing backslash.
std::string sharedDir();
// Folder of the running test program, with a trailing backslash.
std::string selfDir();

// A new empty folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // with a trailing backslash
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

bool fileExists(const std::string& path);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const void* data, size_t size);
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, bytes.data(), bytes.size());
}
void copyFile(const std::string& from, const std::string& to);
// Puts the recording stand-in (recorder.exe) in the place of the system's rundll32.exe, where
// the installer starts it from, with an empty log; returns the log's path. The Wine prefix is
// the bench's own, made afresh for every run, so the stand-in stays for the run.
std::string systemRundllStandIn();

// ---- processes -------------------------------------------------------------------------

constexpr DWORD kDefaultTimeout = 10000;

// A started program. The destructor ends it if it still runs, so no test leaves one behind.
class Process {
public:
    Process() = default;
    // Starts exe with the given argument text; the command line is "\"exe\" args".
    // Throws std::runtime_error when the start fails.
    static Process start(const std::string& exe, const std::string& args = "", const std::string& workDir = "");
    // Starts a command line as it stands (nothing quoted or added); the UTF-16 form takes
    // paths outside the ANSI code page.
    static Process startCommandLine(const std::string& commandLine, const std::string& workDir = "");
    static Process startCommandLine(const std::wstring& commandLine, const std::wstring& workDir = L"");
    // How startWith starts a program beyond its command line.
    struct Options {
        // Variables added to (or replacing those of) this process's environment, such as
        // LC_ALL, which sets a Wine program's system language.
        std::vector<std::pair<std::string, std::string>> environment;
        // When set, the program's standard input is a pipe that holds these bytes and then
        // ends; the program starts hidden, as a program started with a redirected input.
        bool pipeInput = false;
        std::vector<uint8_t> input;
    };
    static Process startWith(const std::string& exe, const std::string& args, const Options& options);
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_.get(); }
    bool running() const;
    // The exit code, or -1 when the process has not ended within the time limit.
    long wait(DWORD timeoutMs = kDefaultTimeout);
    void kill();

private:
    winapp::KernelHandle process_;
    DWORD pid_ = 0;
};

// Runs a program to its end and returns its exit code (-1 on time-out, the program is ended).
long runAndWait(const std::string& exe, const std::string& args = "", DWORD timeoutMs = kDefaultTimeout);

// Runs a console program to its end with a UTF-16 command line as it stands, and collects
// what it writes to its standard output and error. Given input, its standard input is a pipe
// that holds those bytes and then ends; else it has this process's standard input.
struct RunResult {
    long exitCode = -1;  // -1: it did not end in time and was ended
    std::string output;
};
RunResult runCaptured(const std::wstring& commandLine, DWORD timeoutMs = kDefaultTimeout,
                      const std::optional<std::string>& input = std::nullopt);

std::wstring widen(const std::string& text);  // from the ANSI code page

// Wine's own conversions between a path of ours and the host's (UTF-8 bytes there); empty
// when Wine has none.
std::string unixPathOf(const std::wstring& path);
std::wstring windowsPathOf(const std::string& unixPath);

// What a FindFirstFile pattern ("C:\\dir\\*") matches, "." and ".." included; wide, so that
// every name shows. Empty when nothing matches or the folder cannot be read.
std::vector<WIN32_FIND_DATAW> findEntries(const std::wstring& pattern);

// ---- windows ---------------------------------------------------------------------------

// Polls until fn() is true or the time is up; pumps this thread's messages meanwhile.
template <class Fn>
bool waitUntil(Fn fn, DWORD timeoutMs = kDefaultTimeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (fn()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    }
}

// A visible or hidden top-level window of that class and/or title (null matches any),
// owned by process pid when pid is not 0.
HWND findTopWindow(const char* className, const char* title, DWORD pid = 0);
HWND waitForWindow(const char* className, const char* title, DWORD pid = 0, DWORD timeoutMs = kDefaultTimeout);
bool waitForWindowGone(HWND window, DWORD timeoutMs = kDefaultTimeout);

std::string windowText(HWND window);
std::string className(HWND window);
// The file of the module that the window was created with (its instance handle), looked up
// in the window's own process: the program itself or one of its DLLs. Empty when unknown.
std::string windowModule(HWND window);
void setWindowText(HWND window, const std::string& text);
// A child (at any depth) with this control id, or null.
HWND childById(HWND parent, int id);
// The children (at any depth) of that class, in z order.
std::vector<HWND> childrenOfClass(HWND parent, const char* className);
// Presses a button at once (BM_CLICK sent, not posted).
void clickButton(HWND button);
RECT clientRect(HWND window);
RECT windowRect(HWND window);

// A window made and served on a thread of its own, so it answers other programs while the
// test waits. make runs on that thread and returns the window (null when it failed).
class WindowThread {
public:
    explicit WindowThread(std::function<HWND()> make);
    ~WindowThread();  // closes the window and ends the thread
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    HWND window() const { return window_; }
    // Destroys the window (and so its children, whichever program made them) on its thread.
    void close();
    // What such a window does by default: WM_CLOSE destroys it, WM_DESTROY ends the thread.
    static LRESULT CALLBACK defaultProc(HWND, UINT, WPARAM, LPARAM);

private:
    static DWORD WINAPI threadMain(void* self);

    std::function<HWND()> make_;
    winapp::KernelHandle ready_;
    winapp::KernelHandle thread_;
    HWND window_ = nullptr;
};

// A plain top-level window (arrow cursor, white background) on a thread of its own: a preview
// parent, a window to put in the foreground, a stand-in for another program's window.
class TestWindow {
public:
    struct Options {
        const char* className = "DriverTestWindow";
        const char* title = "Test window";
        DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        RECT rect{100, 100, 420, 300};  // screen coordinates of the whole window
    };
    TestWindow() : TestWindow(Options{}) {}
    explicit TestWindow(const Options& options);

    HWND window() const { return thread_.window(); }
    void destroy() { thread_.close(); }

private:
    WindowThread thread_;
};

// ---- message boxes ---------------------------------------------------------------------

enum class BoxIcon { None, Information, Question, Warning, Error, Other };

struct MessageBoxInfo {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;  // texts of the push buttons in tab order, as shown
    std::vector<int> buttonIds;
    int defaultButton = 0;  // id of the BS_DEFPUSHBUTTON button, 0 if none
    BoxIcon icon = BoxIcon::None;
};

// A message box (dialog class "#32770") of process pid, waited for.
HWND waitForMessageBox(DWORD pid, DWORD timeoutMs = kDefaultTimeout);
MessageBoxInfo readMessageBox(HWND box);
// Presses the box's button with that id (IDOK, IDYES...).
void pressBoxButton(HWND box, int id);

// ---- input (real X events through xdotool) ---------------------------------------------

// Runs xdotool with the arguments and waits for it; a start that fails or an exit code other
// than 0 fails the running test and gives false.
bool xdotool(const std::string& args);
void mouseMoveTo(int x, int y);
void mouseClick(int button);                // 1 left, 2 middle, 3 right, 4/5 wheel, 8/9 side buttons
void keyPress(const std::string& keyName);  // an X key name: "a", "Escape", "alt+F4"
void keyDown(const std::string& keyName);
void keyUp(const std::string& keyName);

// ---- pixels ----------------------------------------------------------------------------

// A top-down 32-bit bitmap filled with one colour (0x00RRGGBB) and selected into a memory
// device context of its own; both are freed with it.
class DibCanvas {
public:
    DibCanvas(int width, int height, uint32_t colour = 0);
    HDC dc() const { return dc_.get(); }
    // 0x00RRGGBB, once GDI has finished drawing; pixels() is every row, top first.
    uint32_t at(int x, int y) const;
    std::vector<uint32_t> pixels() const;

private:
    int width_, height_;
    winapp::MemoryDc dc_;
    uint32_t* bits_ = nullptr;  // before bitmap_, which sets it
    winapp::GdiObject bitmap_;
    winapp::SelectedObject selected_;  // last, so the bitmap is deselected before it goes
};

// A copy of part of the screen, 0x00RRGGBB per pixel, top row first.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
Capture captureScreen(const RECT& area);
Capture captureScreen();
uint32_t screenPixel(int x, int y);
// The colours one screen pixel shows over durationMs, read as fast as the screen allows: the
// first, then each different one as it appears (each new frame of a movie that gives every
// frame a colour of its own).
std::vector<uint32_t> pixelColours(int x, int y, DWORD durationMs);
// Per-channel distance of two 0x00RRGGBB colours: the largest channel difference.
int colorDistance(uint32_t a, uint32_t b);
// Writes a capture as a PNG file.
void savePng(const Capture& capture, const std::string& path);

// ---- trace viewer ----------------------------------------------------------------------

// A window of class "TTraceForm" on a thread of its own that records every WM_COPYDATA.
class TraceViewer {
public:
    struct Record {
        ULONG_PTR dwData;
        DWORD cbData;
        std::vector<uint8_t> bytes;
        std::wstring text() const;
    };
    explicit TraceViewer(DWORD replyDelayMs = 0);

    HWND window() const { return thread_.window(); }
    std::vector<Record> records() const;
    bool waitForCount(size_t count, DWORD timeoutMs = kDefaultTimeout) const;
    // Whether a record with this text arrives (or came) within the time.
    bool waitForText(const std::wstring& text, DWORD timeoutMs = kDefaultTimeout) const;

private:
    static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM);

    DWORD replyDelayMs_;
    mutable std::mutex lock_;
    std::vector<Record> records_;
    WindowThread thread_;  // last, so its window goes before what the window uses
};

// ---- registry --------------------------------------------------------------------------

// Makes a program file name see the Windows 9x family (Wine's per-program version) while
// the object lives.
class Win9xMode {
public:
    explicit Win9xMode(const std::string& exeFileName);
    ~Win9xMode();
    Win9xMode(const Win9xMode&) = delete;
    Win9xMode& operator=(const Win9xMode&) = delete;

private:
    std::string key_;
};

// Sets a registry value while the object lives; the value it replaced (or its absence) comes back.
class RegistryValue {
public:
    RegistryValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                  const std::vector<uint8_t>& bytes);
    ~RegistryValue();
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;

private:
    HKEY root_;
    std::string key_, name_;
    bool existed_ = false;
    DWORD oldType_ = 0;
    std::vector<uint8_t> oldBytes_;
};

// ---- environment -----------------------------------------------------------------------

// Sets an environment variable of this process, which the programs it starts inherit, while
// the object lives.
class EnvironmentVariable {
public:
    EnvironmentVariable(const std::string& name, const std::string& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string name_;
    bool existed_ = false;
    std::string oldValue_;
};

}  // namespace driver
