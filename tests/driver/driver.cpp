/*
 * Starts programs and works them from outside, then reads back what they showed, wrote or sent. A
 * Process owns a started program and ends it on destruction; windows are found by polling and read
 * with messages, and mouse and keyboard input goes through xdotool to the X display. Screen
 * contents come back as 0x00RRGGBB pixels by way of DibCanvas, whose memory GDI draws into.
 * Windows that a test needs for itself live on a thread of their own with a message loop.
 * Temporary directories and changes to the registry and the environment last as long as the
 * objects that made them.
 */
#include "driver.h"

#include "winapp/dib.h"
#include "winapp/textconv.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace driver {

namespace {

// Callers append file names directly to the result. An empty path stays empty, since a lone
// backslash would mean the root of the current drive.
std::string withBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

std::string lastErrorText(const char* what) {
    return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

// Under load Wine now and then loses a new process while it starts and answers
// ERROR_INTERNAL_ERROR; nothing of that process ran, so starting it again is safe.
template <class Create>
bool createProcessRetried(Create create) {
    // At most three attempts with 250 ms between them. Any other error ends the loop at once, and
    // the last error is left in place for the caller's message.
    for (int attempt = 1;; ++attempt) {
        if (create()) return true;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) return false;
        Sleep(250);
    }
}

// Wide, so that names outside the ANSI code page that a test made go too.
void removeTree(const std::wstring& dir) {
    // dir must end with a backslash, because the pattern and the paths of the entries are made by
    // appending to it. The list is complete before the first deletion, so deleting does not
    // disturb the search.
    for (const WIN32_FIND_DATAW& entry : findEntries(dir + L"*")) {
        const std::wstring name = entry.cFileName;
        // Following these two would lead back into the same directory or up into its parent.
        if (name == L"." || name == L"..") continue;
        const std::wstring full = dir + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            removeTree(full + L"\\");
        } else {
            // DeleteFile refuses a read-only file, so the attributes are cleared first.
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(full.c_str());
        }
    }
    // RemoveDirectory takes an empty directory, so this comes after the loop. Failures are ignored
    // here: an entry that could not be deleted leaves its directory behind without an error.
    RemoveDirectoryW(dir.c_str());
}

}  // namespace

// ---- locations -------------------------------------------------------------------------

std::string shipDir() { return withBackslash(TEST_SHIP_DIR); }
std::string sharedDir() { return withBackslash(TEST_SHARED_DIR); }

// Keeps the last backslash, so "C:\t\a.exe" gives "C:\t\" and a file name can be appended
// directly.
std::string selfDir() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

TempDir::TempDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static unsigned counter = 0;
    // Creating the directory is itself the test that the name is free: if it exists, the next
    // counter value is tried, and any other error throws. The name ends with the backslash
    // removeTree() needs.
    for (;;) {
        path_ = std::string(base) + "drv" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(GetTickCount()) + "_" + std::to_string(++counter) + "\\";
        if (CreateDirectoryA(path_.c_str(), nullptr)) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error(lastErrorText("CreateDirectory"));
    }
}

TempDir::~TempDir() { removeTree(widen(path_)); }

// A directory of that name does not count as a file.
bool fileExists(const std::string& path) {
    const DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<uint8_t> readFile(const std::string& path) {
    // Sharing for reading and writing lets a test read a file that another program still holds
    // open for writing, provided that program shares it for reading.
    const winapp::FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    if (!file) throw std::runtime_error(lastErrorText(("open " + path).c_str()));
    LARGE_INTEGER size;
    GetFileSizeEx(file.get(), &size);
    std::vector<uint8_t> bytes(size_t(size.QuadPart));
    DWORD got = 0;
    // An empty file skips the read, as an empty vector may have no buffer to give. A read shorter
    // than the size throws too, so the caller does not get half a file.
    if (!bytes.empty() &&
        (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()))
        throw std::runtime_error(lastErrorText(("read " + path).c_str()));
    return bytes;
}

void writeFile(const std::string& path, const void* data, size_t size) {
    // An existing file is replaced, and no one else can open it while it is being written. With
    // size 0 the result is an empty file and data is not touched.
    const winapp::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw std::runtime_error(lastErrorText(("create " + path).c_str()));
    DWORD written = 0;
    if (size && (!WriteFile(file.get(), data, DWORD(size), &written, nullptr) || written != size))
        throw std::runtime_error(lastErrorText(("write " + path).c_str()));
}

void copyFile(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        throw std::runtime_error(lastErrorText(("copy " + from + " to " + to).c_str()));
}

std::string systemRundllStandIn() {
    char system[MAX_PATH];
    const UINT n = GetSystemDirectoryA(system, MAX_PATH);
    const std::string rundll = std::string(system, n) + "\\rundll32.exe";
    const std::string recorder = selfDir() + "..\\driver\\recorder.exe";
    // The copy is made when the contents differ, so repeated calls leave the file alone. Any log
    // already there is then deleted, so what is found at the returned path was written after this
    // call.
    if (readFile(rundll) != readFile(recorder)) copyFile(recorder, rundll);
    DeleteFileA((rundll + ".log").c_str());
    return rundll + ".log";
}

// ---- processes -------------------------------------------------------------------------

Process Process::start(const std::string& exe, const std::string& args, const std::string& workDir) {
    // The program's path is quoted so that spaces do not split it. The arguments go in as they
    // stand, so the caller quotes those that need it.
    std::string commandLine = "\"" + exe + "\"";
    if (!args.empty()) commandLine += " " + args;
    return startCommandLine(commandLine, workDir);
}

Process Process::startCommandLine(const std::string& commandLine, const std::string& workDir) {
    return startCommandLine(widen(commandLine), widen(workDir));
}

Process Process::startCommandLine(const std::wstring& commandLine, const std::wstring& workDir) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, so it gets a modifiable copy with its own
    // terminator. An empty workDir passes null, and the program then starts in this process's
    // current directory.
    std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(L'\0');
    if (!createProcessRetried([&] {
            return CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  workDir.empty() ? nullptr : workDir.c_str(), &si, &pi);
        }))
        throw std::runtime_error(lastErrorText("start a program"));
    const winapp::KernelHandle thread(pi.hThread);
    Process p;
    p.process_.reset(pi.hProcess);
    p.pid_ = pi.dwProcessId;
    return p;
}

namespace {

// This process's environment with some variables set, as a block for CreateProcess.
std::vector<char> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries;
    const winapp::Owned<char*, FreeEnvironmentStringsA> block(GetEnvironmentStringsA());
    // The block is a row of null-terminated strings ended by an empty one, so the step is the
    // length plus one.
    for (const char* p = block.get(); p && *p; p += std::strlen(p) + 1) {
        const std::string entry = p;
        bool replaced = false;
        // Names are compared without regard to case, as Windows does. The search for '=' starts at
        // index 1 because entries for the current directory of a drive begin with one:
        // "=C:=C:\dir" has the name "=C:".
        for (const auto& change : changes)
            if (lstrcmpiA(entry.substr(0, entry.find('=', 1)).c_str(), change.first.c_str()) == 0) replaced = true;
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& change : changes) entries.push_back(change.first + "=" + change.second);
    std::vector<char> result;
    // Each entry is copied with its terminator and one more null ends the block: A=1 and B=2
    // become "A=1\0B=2\0\0".
    for (const std::string& entry : entries)
        result.insert(result.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    result.push_back('\0');
    return result;
}

}  // namespace

Process Process::startWith(const std::string& exe, const std::string& args, const Options& options) {
    std::string commandLine = "\"" + exe + "\"";
    if (!args.empty()) commandLine += " " + args;
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    std::vector<char> environment;
    if (!options.environment.empty()) environment = environmentWith(options.environment);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    winapp::KernelHandle readEnd, writeEnd;
    if (options.pipeInput) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        if (!CreatePipe(readEnd.put(), writeEnd.put(), &inheritable, 0))
            throw std::runtime_error(lastErrorText("make a pipe"));
        // The child must not inherit the writing end. Holding a writer of its own input, it would
        // wait for more after the last byte and not see the end.
        SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, 0);
        si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
        si.hStdInput = readEnd.get();
    }
    PROCESS_INFORMATION pi{};
    // Handles are inherited when there is a pipe to hand over and not otherwise. A null
    // environment gives the child a copy of this process's own.
    if (!createProcessRetried([&] {
            return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, options.pipeInput, 0,
                                  environment.empty() ? nullptr : environment.data(), nullptr, &si, &pi);
        }))
        throw std::runtime_error(lastErrorText(("start " + commandLine).c_str()));
    const winapp::KernelHandle thread(pi.hThread);
    Process p;
    p.process_.reset(pi.hProcess);
    p.pid_ = pi.dwProcessId;
    if (options.pipeInput) {
        // After this the child alone holds the reading end, so writing to a child that has already
        // exited fails instead of waiting. The writing end closes when the function returns, which
        // gives the child its end of input. Input larger than the pipe's buffer holds this call
        // until the child has read enough of it.
        readEnd.reset();
        DWORD written = 0;
        if (!options.input.empty())
            WriteFile(writeEnd.get(), options.input.data(), DWORD(options.input.size()), &written, nullptr);
    }
    return p;
}

Process::Process(Process&& other) noexcept : process_(std::move(other.process_)), pid_(std::exchange(other.pid_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The program held so far is ended before its handle is replaced; otherwise it would run
        // on with no object to end it. The test for self-assignment keeps an object from killing
        // its own program.
        kill();
        process_ = std::move(other.process_);
        pid_ = std::exchange(other.pid_, 0);
    }
    return *this;
}

Process::~Process() { kill(); }

// A wait of 0 ms is a poll: WAIT_TIMEOUT means the process has not ended. An object without a
// process is not running.
bool Process::running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

// Returns -1 without a process or on timeout, and a timeout leaves the program running. An exit
// code of 0xFFFFFFFF also comes out as -1, so running() is what tells the two apart.
long Process::wait(DWORD timeoutMs) {
    if (!process_) return -1;
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return long(code);
}

void Process::kill() {
    if (running()) {
        TerminateProcess(process_.get(), 255);
        // TerminateProcess returns before the process is gone. The wait gives it up to 5 seconds
        // to release its files and windows, which a test may want to delete or look for next.
        WaitForSingleObject(process_.get(), 5000);
    }
}

long runAndWait(const std::string& exe, const std::string& args, DWORD timeoutMs) {
    Process p = Process::start(exe, args);
    // On a timeout this gives -1, and the destructor of p then ends the program.
    return p.wait(timeoutMs);
}

std::wstring widen(const std::string& text) { return winapp::AnsiToWide(text); }

namespace {

// What Wine's path conversions return: allocated on the process heap.
void FreeOnProcessHeap(void* block) { HeapFree(GetProcessHeap(), 0, block); }
template <class T>
using WineAllocated = winapp::Owned<T*, FreeOnProcessHeap>;

// A conversion function of Wine's kernel32, the only Wine-only calls of the tests.
template <class Function>
Function wineFunction(const char* name) {
    // The step through a plain void function pointer keeps compilers quiet about casting between
    // unlike function types. The result is null where kernel32 does not export the name.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

std::string unixPathOf(const std::wstring& path) {
    // Outside Wine the function does not exist and the result is an empty string, the same as for
    // a path that Wine cannot convert.
    const auto convert = wineFunction<char*(CDECL*)(const wchar_t*)>("wine_get_unix_file_name");
    const WineAllocated<char> converted(convert ? convert(path.c_str()) : nullptr);
    return converted ? std::string(converted.get()) : std::string();
}

std::wstring windowsPathOf(const std::string& unixPath) {
    const auto convert = wineFunction<wchar_t*(CDECL*)(const char*)>("wine_get_dos_file_name");
    const WineAllocated<wchar_t> converted(convert ? convert(unixPath.c_str()) : nullptr);
    return converted ? std::wstring(converted.get()) : std::wstring();
}

std::vector<WIN32_FIND_DATAW> findEntries(const std::wstring& pattern) {
    WIN32_FIND_DATAW entry;
    const winapp::FindHandle find(FindFirstFileW(pattern.c_str(), &entry));
    std::vector<WIN32_FIND_DATAW> entries;
    if (!find) return entries;
    // FindFirstFile has already filled in the first entry, so it is stored before the next is
    // asked for. The entries "." and ".." are in the list when the pattern matches them.
    do entries.push_back(entry);
    while (FindNextFileW(find.get(), &entry));
    return entries;
}

// Standard output and error share one pipe, so their text comes back in the order it was written.
// On a timeout the program is ended and the result holds the output read so far, with exitCode
// left at its initial value.
RunResult runCaptured(const std::wstring& commandLine, DWORD timeoutMs, const std::optional<std::string>& input) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    winapp::KernelHandle reader, writer;
    if (!CreatePipe(reader.put(), writer.put(), &inherit, 0)) throw std::runtime_error(lastErrorText("CreatePipe"));
    const HANDLE readEnd = reader.get();
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The input waits whole in a pipe of its size; the program sees its end once it is read.
    winapp::KernelHandle inputReader, inputWriter;
    if (input) {
        // Nobody reads from this pipe until the program runs, so a write larger than the buffer
        // would wait forever. That is why the size asked for covers the whole input.
        if (!CreatePipe(inputReader.put(), inputWriter.put(), &inherit, DWORD(input->size() + 1)))
            throw std::runtime_error(lastErrorText("CreatePipe"));
        // If the child inherited this end, closing it below would not end the input, because the
        // child would still hold a writer.
        SetHandleInformation(inputWriter.get(), HANDLE_FLAG_INHERIT, 0);
        DWORD written = 0;
        if (!input->empty() && !WriteFile(inputWriter.get(), input->data(), DWORD(input->size()), &written, nullptr))
            throw std::runtime_error(lastErrorText("WriteFile"));
        inputWriter.reset();
    }

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    // Without input the program gets this process's own standard input.
    si.hStdInput = input ? inputReader.get() : GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writer.get();
    si.hStdError = writer.get();
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(L'\0');
    if (!createProcessRetried([&] {
            return CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                                  &pi);
        }))
        throw std::runtime_error(lastErrorText("start a program"));
    const winapp::ProcessHandles process(pi);
    // Only the child holds the writing end now, so the pipe ends when the child does.
    writer.reset();
    inputReader.reset();

    RunResult result;
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD available = 0;
        // ReadFile waits on an empty pipe and would defeat the timeout, so it is called when the
        // peek finds bytes. Emptying the pipe on every turn also keeps a program with much output
        // from stalling on a full buffer.
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || !got) break;
            result.output.append(buffer, got);
        }
        // The wait of 20 ms also sets the pace of the loop. Leaving on the end of the process
        // rather than of the pipe means that a program it started, which may still hold the
        // writing end, does not keep the call waiting.
        if (WaitForSingleObject(process.process(), 20) == WAIT_OBJECT_0) {
            DWORD got = 0;
            char buffer[4096];
            // The program may have written between the last peek and its exit, so what is left is
            // fetched before returning.
            while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available &&
                   ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got)
                result.output.append(buffer, got);
            DWORD code = 0;
            GetExitCodeProcess(process.process(), &code);
            result.exitCode = long(code);
            return result;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms.
        if (GetTickCount() - start >= timeoutMs) {
            TerminateProcess(process.process(), 255);
            WaitForSingleObject(process.process(), 5000);
            return result;
        }
    }
}

// ---- windows ---------------------------------------------------------------------------

namespace {

struct FindTop {
    const char* cls;
    const char* title;
    DWORD pid;
    HWND found;
};

// A null cls or title and a pid of 0 match anything. The title is tested last because reading it
// sends messages to the window, and by then the pid and class have ruled out windows that might
// not answer. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK findTopProc(HWND window, LPARAM param) {
    auto* f = reinterpret_cast<FindTop*>(param);
    if (f->pid) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != f->pid) return TRUE;
    }
    if (f->cls && className(window) != f->cls) return TRUE;
    if (f->title && windowText(window) != f->title) return TRUE;
    f->found = window;
    return FALSE;
}

struct ChildSearch {
    const char* cls;
    int id;
    std::vector<HWND> found;
};

BOOL CALLBACK childProc(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<ChildSearch*>(param);
    // A given class decides alone; the id counts when cls is null.
    if (s->cls ? className(window) == s->cls : GetDlgCtrlID(window) == s->id) s->found.push_back(window);
    // Going on after a match collects them all, including windows nested deeper, since
    // EnumChildWindows also visits the children of children.
    return TRUE;
}

}  // namespace

HWND findTopWindow(const char* cls, const char* title, DWORD pid) {
    FindTop f{cls, title, pid, nullptr};
    EnumWindows(findTopProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

HWND waitForWindow(const char* cls, const char* title, DWORD pid, DWORD timeoutMs) {
    HWND found = nullptr;
    // The assignment inside the condition keeps the handle of the latest try, so found is null
    // exactly when no try succeeded.
    waitUntil([&] { return (found = findTopWindow(cls, title, pid)) != nullptr; }, timeoutMs);
    return found;
}

bool waitForWindowGone(HWND window, DWORD timeoutMs) {
    return waitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

std::string windowText(HWND window) {
    // WM_GETTEXT works across processes, also for controls of a busy program's dialog.
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // The length leaves out the terminator, hence the extra character. It may also be larger than
    // the text, so the string is cut to the number of characters WM_GETTEXT copied.
    std::string text(size_t(length) + 1, '\0');
    const LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(got));
    return text;
}

std::string className(HWND window) {
    char name[256];
    const int n = GetClassNameA(window, name, sizeof name);
    // A window that has gone gives a count of 0 and thus an empty name.
    return std::string(name, n > 0 ? n : 0);
}

std::string windowModule(HWND window) {
    // The instance handle is an address in the window's own process, so its file name has to be
    // asked of that process. The result is empty when the process cannot be opened or the window
    // has no instance.
    const auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    const winapp::KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return {};
    char path[MAX_PATH];
    const DWORD n = instance ? GetModuleFileNameExA(process.get(), instance, path, MAX_PATH) : 0;
    return std::string(path, n);
}

void setWindowText(HWND window, const std::string& text) {
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HWND childById(HWND parent, int id) {
    ChildSearch s{nullptr, id, {}};
    EnumChildWindows(parent, childProc, reinterpret_cast<LPARAM>(&s));
    // The first match at any depth, where GetDlgItem would look at direct children alone.
    return s.found.empty() ? nullptr : s.found.front();
}

std::vector<HWND> childrenOfClass(HWND parent, const char* cls) {
    ChildSearch s{cls, 0, {}};
    EnumChildWindows(parent, childProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The message is sent, so this returns after the click has been handled. A handler that opens a
// modal box therefore holds the caller until that box closes.
void clickButton(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }

RECT clientRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

WindowThread::WindowThread(std::function<HWND()> make) : make_(std::move(make)) {
    // The event has to exist before the thread, which signals it. It is a manual-reset event, set
    // once and left so.
    ready_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(CreateThread(nullptr, 0, threadMain, this, 0, nullptr));
    WaitForSingleObject(ready_.get(), 10000);
    if (!window_) {
        // The thread works on this object, so it gets time to finish before the exception destroys
        // the members.
        WaitForSingleObject(thread_.get(), 10000);
        throw std::runtime_error("window of a test thread not created");
    }
}

WindowThread::~WindowThread() {
    close();
    // The thread still uses this object until its loop has ended, so the members must outlast it.
    WaitForSingleObject(thread_.get(), 10000);
}

void WindowThread::close() {
    // Sent, so the window and its children are gone when this returns.
    if (IsWindow(window_)) SendMessageA(window_, WM_CLOSE, 0, 0);
}

DWORD WINAPI WindowThread::threadMain(void* param) {
    auto* self = static_cast<WindowThread*>(param);
    // Windows delivers a window's messages to the thread that created it, so the window is made
    // here and not by the constructor's caller.
    self->window_ = self->make_();
    // Signalled after window_ is stored, and also when no window was made, so the constructor
    // learns of a failure without waiting out its timeout.
    SetEvent(self->ready_.get());
    if (!self->window_) return 1;
    MSG msg;
    // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

// Closing runs in a chain: WM_CLOSE destroys the window, WM_DESTROY posts the quit message, and
// that ends the loop in threadMain(). A window procedure that handles these messages itself has to
// keep the chain, or the destructor waits its full 10 seconds.
LRESULT CALLBACK WindowThread::defaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TestWindow::TestWindow(const Options& options)
    : thread_([options] {
          WNDCLASSA wc{};
          wc.lpfnWndProc = WindowThread::defaultProc;
          wc.hInstance = GetModuleHandleA(nullptr);
          wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
          wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
          wc.lpszClassName = options.className;
          RegisterClassA(&wc);  // fails harmlessly when an earlier test window registered it
          const RECT& r = options.rect;
          return CreateWindowExA(0, options.className, options.title, options.style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
      }) {}

// ---- message boxes ---------------------------------------------------------------------

HWND waitForMessageBox(DWORD pid, DWORD timeoutMs) { return waitForWindow("#32770", nullptr, pid, timeoutMs); }

namespace {

// Draws an icon of the standard size on a background colour (0x00RRGGBB) and returns its
// pixels in the same form, top row first.
std::vector<uint32_t> iconPixels(HICON icon, uint32_t background) {
    const int size = 32;
    const DibCanvas canvas(size, size, background);
    // DI_NORMAL applies the icon's mask, so the background shows through where the icon is
    // transparent, as it does on the control.
    DrawIconEx(canvas.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    return canvas.pixels();
}

// Which standard icon a box's icon control shows. An icon handle cannot be drawn by another
// process under Wine, so the icon is read from the screen (once the box has painted it) and
// compared with the standard icons drawn here on the control's own background.
BoxIcon identifyIcon(HWND control) {
    // A control with no icon set is answered here, without the wait of up to 2 seconds below.
    if (!SendMessageA(control, STM_GETICON, 0, 0)) return BoxIcon::None;
    const struct {
        LPCSTR id;
        BoxIcon kind;
    } standard[] = {{IDI_INFORMATION, BoxIcon::Information},
                    {IDI_QUESTION, BoxIcon::Question},
                    {IDI_WARNING, BoxIcon::Warning},
                    {IDI_ERROR, BoxIcon::Error}};
    const RECT area = windowRect(control);
    // The comparison needs a full 32 by 32 square, so a smaller control is reported as Other.
    if (area.right - area.left < 32 || area.bottom - area.top < 32) return BoxIcon::Other;
    BoxIcon found = BoxIcon::Other;
    waitUntil(
        [&] {
            const Capture shown = captureScreen(RECT{area.left, area.top, area.left + 32, area.top + 32});
            for (const auto& s : standard) {
                // The top left pixel stands for the control's background, which relies on the icon
                // being transparent in that corner.
                const auto drawn = iconPixels(LoadIconA(nullptr, s.id), shown.at(0, 0));
                size_t differing = 0;
                for (size_t i = 0; i < drawn.size(); ++i) differing += colorDistance(drawn[i], shown.pixels[i]) > 24;
                // Small drawing differences are allowed for: of the 1024 pixels, up to 20 may be
                // more than 24 away in some channel. When no icon fits, the screen is read again,
                // since the box may not have painted yet.
                if (differing <= drawn.size() / 50) {
                    found = s.kind;
                    return true;
                }
            }
            return false;
        },
        2000);
    return found;
}

}  // namespace

MessageBoxInfo readMessageBox(HWND box) {
    MessageBoxInfo info;
    info.window = box;
    info.owner = GetWindow(box, GW_OWNER);
    info.caption = windowText(box);
    // Walks the direct children in their sibling order, which is also the order of the buttons in
    // the result.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string cls = className(child);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (cls == "Static" || cls == "STATIC") {
            // The type is a number in the low style bits and not a flag, so it is masked and
            // compared as a whole.
            if ((style & SS_TYPEMASK) == SS_ICON) info.icon = identifyIcon(child);
            else if (GetDlgCtrlID(child) == 0xFFFF) info.text = windowText(child);
        } else if ((cls == "Button" || cls == "BUTTON") && (style & WS_VISIBLE)) {
            // The label and id are added together, so the same index in both lists means the same
            // button. Hidden buttons are in neither.
            info.buttons.push_back(windowText(child));
            info.buttonIds.push_back(GetDlgCtrlID(child));
            if ((style & 0x0F) == BS_DEFPUSHBUTTON) info.defaultButton = GetDlgCtrlID(child);
        }
    }
    return info;
}

void pressBoxButton(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    // Throwing here names the missing button at once, where a click sent to no window would leave
    // the test waiting for a box that stays open.
    if (!button) throw std::runtime_error("message box has no button " + std::to_string(id));
    clickButton(button);
}

// ---- input -----------------------------------------------------------------------------

namespace {

// The host's path of a file of ours, for a host command line.
std::wstring unixPath(const std::wstring& path) {
    // The host path comes as UTF-8 while the command line it goes into is wide.
    const std::string utf8 = unixPathOf(path);
    if (utf8.empty()) throw std::runtime_error("no host path for a status file");
    return winapp::Utf8ToWide(utf8);
}

// The whole of a small file; wide, since a test may have set TEMP to a name outside the ANSI
// code page. Empty when it cannot be read.
std::string readSmallFile(const std::wstring& path) {
    const winapp::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    // 64 bytes are enough for an exit status with its newline; a longer file would be cut off
    // there.
    char buffer[64];
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) read = 0;
    return std::string(buffer, read);
}

}  // namespace

bool xdotool(const std::string& args) {
    // Wine starts host programs by their Unix path; xdotool reaches the same X display. Wine
    // tells no exit code of a host program, so a shell writes xdotool's into a file.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    // The process id and a counter give every call its own file, so parallel test programs do not
    // read each other's status.
    const std::wstring statusFile =
        temp + widen("xdotool" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter) + ".status");
    // A file left by an earlier process with the same id would otherwise be taken for the status
    // of this call.
    DeleteFileW(statusFile.c_str());
    // args becomes part of a shell command inside double quotes, so it must hold no double quote
    // itself. For "click 1" the shell runs xdotool with those words and then writes its exit code
    // to the file.
    const std::wstring commandLine =
        L"/bin/sh -c \"/usr/bin/xdotool " + widen(args) + L"; echo $? >'" + unixPath(statusFile) + L"'\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(L'\0');
    if (!createProcessRetried([&] {
            return CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        })) {
        ADD_FAILURE() << "xdotool " << args << ": cannot start it";
        return false;
    }
    const winapp::ProcessHandles shell(pi);
    WaitForSingleObject(shell.process(), 10000);
    // The status is there once the shell has written its whole line.
    std::string status;
    waitUntil([&] {
        status = readSmallFile(statusFile);
        return !status.empty() && status.back() == '\n';
    });
    DeleteFileW(statusFile.c_str());
    // Input that never reached the display would let a test that expects no reaction pass.
    if (status != "0\n") {
        ADD_FAILURE() << "xdotool " << args << " failed: " << (status.empty() ? "no exit status" : status);
        return false;
    }
    Sleep(100);  // the X events reach Wine's message queues shortly after xdotool exits
    return true;
}

// These five drop the result, because xdotool() has already recorded a failure in the running
// test.
void mouseMoveTo(int x, int y) { xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
void mouseClick(int button) { xdotool("click " + std::to_string(button)); }
void keyPress(const std::string& keyName) { xdotool("key " + keyName); }
void keyDown(const std::string& keyName) { xdotool("keydown " + keyName); }
void keyUp(const std::string& keyName) { xdotool("keyup " + keyName); }

// ---- pixels ----------------------------------------------------------------------------

Capture captureScreen(const RECT& area) {
    // right and bottom lie just outside the area, as usual for a RECT, so {0, 0, 32, 32} gives 32
    // by 32 pixels. They are stored row by row from the top.
    Capture c;
    c.width = area.right - area.left;
    c.height = area.bottom - area.top;
    const winapp::WindowDc screen(nullptr);
    const DibCanvas canvas(c.width, c.height);
    BitBlt(canvas.dc(), 0, 0, c.width, c.height, screen.get(), area.left, area.top, SRCCOPY);
    c.pixels = canvas.pixels();
    return c;
}

// Members are initialised in the order the class declares them: dc_ must come before bitmap_,
// which uses it and fills in bits_, and both before selected_.
DibCanvas::DibCanvas(int width, int height, uint32_t colour)
    : width_(width),
      height_(height),
      dc_(CreateCompatibleDC(nullptr)),
      bitmap_([&] {
          const BITMAPINFO info = winapp::TopDownDib(width, height);
          return CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
      }()),
      selected_(dc_.get(), bitmap_.get()) {
    if (!bits_) throw std::runtime_error(lastErrorText("CreateDIBSection"));
    std::fill(bits_, bits_ + size_t(width) * height, colour);
}

uint32_t DibCanvas::at(int x, int y) const {
    // GDI may hold drawing calls back in a batch. They have to be carried out before the memory is
    // read directly, or the pixel could be an old one.
    GdiFlush();
    return bits_[size_t(y) * width_ + x] & 0x00FFFFFF;
}

std::vector<uint32_t> DibCanvas::pixels() const {
    GdiFlush();
    std::vector<uint32_t> result(bits_, bits_ + size_t(width_) * height_);
    // The top byte is not part of the colour and GDI may leave anything in it, so it is cleared to
    // let pixels be compared with 0x00RRGGBB values.
    for (auto& px : result) px &= 0x00FFFFFF;
    return result;
}

Capture captureScreen() {
    return captureScreen(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

uint32_t screenPixel(int x, int y) { return captureScreen(RECT{x, y, x + 1, y + 1}).at(0, 0); }

// Samples one pixel over and over and stores a colour when it differs from the one before: a pixel
// going red, white, red gives three entries. A change that comes and goes between two samples is
// missed, and a duration of 0 gives an empty list.
std::vector<uint32_t> pixelColours(int x, int y, DWORD durationMs) {
    std::vector<uint32_t> colours;
    const ULONGLONG end = GetTickCount64() + durationMs;
    while (GetTickCount64() < end) {
        const uint32_t c = screenPixel(x, y);
        if (colours.empty() || colours.back() != c) colours.push_back(c);
    }
    return colours;
}

// The largest difference in a single channel, not the sum: 0x102030 and 0x152028 differ by 5, 0
// and 8, which gives 8. The top byte is ignored.
int colorDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

void savePng(const Capture& capture, const std::string& path) {
    std::vector<uint8_t> rgb;
    rgb.reserve(capture.pixels.size() * 3);
    for (uint32_t px : capture.pixels) {
        // The PNG writer takes bytes in the order red, green, blue, with no padding between rows,
        // hence the row length of width * 3.
        rgb.push_back(uint8_t(px >> 16));
        rgb.push_back(uint8_t(px >> 8));
        rgb.push_back(uint8_t(px));
    }
    if (!stbi_write_png(path.c_str(), capture.width, capture.height, 3, rgb.data(), capture.width * 3))
        throw std::runtime_error("cannot write " + path);
}

// ---- trace viewer ----------------------------------------------------------------------

std::wstring TraceViewer::Record::text() const {
    // Reads the bytes as UTF-16 units; an odd last byte is dropped. A terminator that the sender
    // counted in its size stays in the text, and waitForText() compares it too.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// Messages can arrive as soon as the window exists, while this constructor still runs. The members
// wndProc() uses therefore have to be declared before thread_.
TraceViewer::TraceViewer(DWORD replyDelayMs)
    : replyDelayMs_(replyDelayMs), thread_([this] {
          WNDCLASSA wc{};
          wc.lpfnWndProc = wndProc;
          wc.hInstance = GetModuleHandleA(nullptr);
          wc.lpszClassName = "TTraceForm";
          RegisterClassA(&wc);
          return CreateWindowExA(0, "TTraceForm", "Trace", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 wc.hInstance, this);
      }) {}

LRESULT CALLBACK TraceViewer::wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer given to CreateWindowEx arrives with this message and is stored for later ones.
    // The message then goes on to the default handling, which must accept it for the window to be
    // created.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    if (message != WM_COPYDATA) return WindowThread::defaultProc(window, message, wParam, lParam);
    auto* self = reinterpret_cast<TraceViewer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    Record r{cds->dwData, cds->cbData, {}};
    const auto* p = static_cast<const uint8_t*>(cds->lpData);
    // The sender's data is valid only while the message is handled, so it is copied. Without data
    // the record keeps the stated size and has no bytes.
    if (p) r.bytes.assign(p, p + cds->cbData);
    // The sender is held for this time, as its call returns with the reply. The lock is taken
    // afterwards, so a test can read the records meanwhile, and the new one appears after the
    // delay.
    if (self->replyDelayMs_) Sleep(self->replyDelayMs_);
    const std::lock_guard<std::mutex> hold(self->lock_);
    self->records_.push_back(std::move(r));
    return TRUE;
}

std::vector<TraceViewer::Record> TraceViewer::records() const {
    // Returns a copy made under the lock, because the window's thread may add a record at any
    // moment.
    const std::lock_guard<std::mutex> hold(lock_);
    return records_;
}

bool TraceViewer::waitForCount(size_t count, DWORD timeoutMs) const {
    return waitUntil([&] { return records().size() >= count; }, timeoutMs);
}

bool TraceViewer::waitForText(const std::wstring& text, DWORD timeoutMs) const {
    return waitUntil(
        [&] {
            // Each poll takes one copy, so begin and end belong to the same list.
            const std::vector<Record> all = records();
            return std::any_of(all.begin(), all.end(), [&](const Record& r) { return r.text() == text; });
        },
        timeoutMs);
}

// ---- registry --------------------------------------------------------------------------

Win9xMode::Win9xMode(const std::string& exeFileName) : key_("Software\\Wine\\AppDefaults\\" + exeFileName) {
    winapp::RegistryKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create " + key_);
    const char version[] = "win98";
    // The size of 6 bytes covers "win98" and its terminator, which a REG_SZ value should include.
    RegSetValueExA(key.get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version);
}

// Removes the whole key of that program, along with any other values in it.
Win9xMode::~Win9xMode() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }

RegistryValue::RegistryValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                             const std::vector<uint8_t>& bytes)
    : root_(root), key_(key), name_(name) {
    winapp::RegistryKey k;
    if (RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, k.put(),
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open " + key_);
    DWORD size = 0;
    // The first query passes no buffer and learns the type and size, and the second fetches the
    // bytes. When it fails, existed_ is left as it was and the destructor deletes the value
    // instead of restoring it.
    if (RegQueryValueExA(k.get(), name_.c_str(), nullptr, &oldType_, nullptr, &size) == ERROR_SUCCESS) {
        existed_ = true;
        oldBytes_.resize(size);
        RegQueryValueExA(k.get(), name_.c_str(), nullptr, &oldType_, oldBytes_.data(), &size);
    }
    const LONG set = RegSetValueExA(k.get(), name_.c_str(), 0, type, bytes.data(), DWORD(bytes.size()));
    if (set != ERROR_SUCCESS) throw std::runtime_error("cannot set " + key_ + "\\" + name_);
}

RegistryValue::~RegistryValue() {
    winapp::RegistryKey k;
    // When the key can no longer be opened there is nothing to put back. A key made by the
    // constructor stays, without the value. Two objects for the same value must go in reverse
    // order, or the older setting is not the one restored.
    if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_SET_VALUE, k.put()) != ERROR_SUCCESS) return;
    if (existed_) RegSetValueExA(k.get(), name_.c_str(), 0, oldType_, oldBytes_.data(), DWORD(oldBytes_.size()));
    else RegDeleteValueA(k.get(), name_.c_str());
}

// ---- environment -----------------------------------------------------------------------

EnvironmentVariable::EnvironmentVariable(const std::string& name, const std::string& value) : name_(name) {
    char old[32768];
    const DWORD n = GetEnvironmentVariableA(name_.c_str(), old, sizeof old);
    // A length of 0 counts as no variable, and a result as large as the buffer means the value did
    // not fit and old holds no usable text.
    existed_ = n > 0 && n < sizeof old;
    if (existed_) oldValue_.assign(old, n);
    // Programs started while this object lives inherit the value, because a start without an
    // environment of its own copies this process's.
    SetEnvironmentVariableA(name_.c_str(), value.c_str());
}

EnvironmentVariable::~EnvironmentVariable() {
    // A null value removes the variable.
    SetEnvironmentVariableA(name_.c_str(), existed_ ? oldValue_.c_str() : nullptr);
}

}  // namespace driver
