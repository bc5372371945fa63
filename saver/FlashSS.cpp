#include "FlashSS.h"

#include "ShockwaveFlashObjects_TLB.h"
#include "createcontrol.h"
#include "errors.h"
#include "olecontainer.h"
#include "streams.h"
#include "textconv.h"
#include "wincontrol.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The one-pixel window that holds the control's window at the saver window's top-left
// corner, and the control itself, as large as the saver window. Both exist only between a
// complete on-create and on-destroy.
std::unique_ptr<winapp::WinControl> MovieHost;
std::unique_ptr<winapp::OleControl> MovieControl;

std::string ProgramPath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempFolder() {
    char folder[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, folder);
    return std::string(folder, n);
}

void WriteFileFrom(const std::string& path, const winapp::ResourceStream& movie) {
    try {
        winapp::FileStream file(path, winapp::FileStream::Create);
        file.WriteBuffer(movie.Data(), size_t(movie.Size()));
    } catch (const winapp::EWriteError&) {
        DeleteFileA(path.c_str()); // no half movie stays behind
        throw;
    }
}

// The saver window's own device context (its class has CS_OWNDC), released on every path.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Results of creating a control by its class identifier that mean no server of the class can
// be had: none is registered, or the registered one cannot be loaded.
bool NoServerFor(long hr) {
    constexpr auto win32 = [](DWORD code) { return HRESULT(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_WIN32, code)); };
    static constexpr HRESULT kNoServer[] = {
        REGDB_E_CLASSNOTREG,       // no registration of the class
        CLASS_E_CLASSNOTAVAILABLE, // a registered server that does not serve it
        CO_E_DLLNOTFOUND,
        CO_E_ERRORINDLL,           // the server file is no loadable module
        CO_E_APPNOTFOUND,
        CO_E_SERVER_EXEC_FAILURE,  // a local server that does not start
        E_ACCESSDENIED,            // a server file that this user may not load
        win32(ERROR_MOD_NOT_FOUND),
        win32(ERROR_FILE_NOT_FOUND),
        win32(ERROR_PATH_NOT_FOUND),
        win32(ERROR_BAD_EXE_FORMAT),
        win32(ERROR_PROC_NOT_FOUND),
        win32(ERROR_DLL_INIT_FAILED),
    };
    return std::find(std::begin(kNoServer), std::end(kNoServer), hr) != std::end(kNoServer);
}

// The movie control: the registered one, or, when no server of its class can be had (none is
// registered, or the registered one cannot be loaded), our own control linked into this
// program, hosted the same way.
std::unique_ptr<winapp::OleControl> CreateMovieControl() {
    using namespace ShockwaveFlashObjects;
    try {
        return std::make_unique<winapp::OleControl>(CLSID_ShockwaveFlash, DIID__IShockwaveFlashEvents);
    } catch (const winapp::EOleError& e) {
        if (!NoServerFor(e.code())) throw;
    }
    Microsoft::WRL::ComPtr<IOleObject> object;
    const HRESULT hr = flashcontrol::CreateControl(IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf()));
    if (FAILED(hr)) throw winapp::EOleError(winapp::systemErrorText(DWORD(hr)), hr);
    return std::make_unique<winapp::OleControl>(object.Get(), DIID__IShockwaveFlashEvents);
}

} // namespace

std::string MovieFilePath(const std::string& programPath) {
    const size_t separator = programPath.find_last_of("\\:");
    const size_t dot = programPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    return (hasExtension ? programPath.substr(0, dot) : programPath) + ".swf";
}

bool ExtractMovie(std::string& path) {
    std::unique_ptr<winapp::ResourceStream> movie;
    try {
        movie = std::make_unique<winapp::ResourceStream>(GetModuleHandleA(nullptr), "SWF");
    } catch (const winapp::EResNotFound&) {
        return false;
    }
    path = MovieFilePath(ProgramPath());
    try {
        WriteFileFrom(path, *movie);
    } catch (const winapp::Error&) {
        path = TempFolder() + FileName(path);
        WriteFileFrom(path, *movie);
    }
    return true;
}

void FlashOnCreate(HWND window, SaverMode mode) {
    CoInitialize(nullptr);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (mode != smPreview && mode != smSaver) return;

    std::string movieFile;
    try {
        if (!ExtractMovie(movieFile)) return;
        MovieHost = std::make_unique<winapp::WinControl>(window, RECT{0, 0, 1, 1});
        MovieControl = CreateMovieControl();
        MovieControl->SetWidth(width);
        MovieControl->SetHeight(height);
        MovieControl->SetParentWindow(MovieHost->Handle());
        MovieControl->SetProperty(ShockwaveFlashObjects::DISPID_Movie, winapp::AnsiToWide(movieFile));
    } catch (const std::exception&) {
        // No movie can be shown: the run goes on with the black window, as without a movie.
        MovieControl.reset();
        MovieHost.reset();
    }
    if (!movieFile.empty()) DeleteFileA(movieFile.c_str());
}

void FlashOnTimer(HWND window) {
    if (!MovieControl) return;
    WindowDC dc(window);
    if (!dc.get()) return;
    // Whatever the control changes in the window's own context is undone.
    const int saved = SaveDC(dc.get());
    IntersectClipRect(dc.get(), 0, 0, MovieControl->Width(), MovieControl->Height());
    MovieControl->PaintTo(dc.get());
    RestoreDC(dc.get(), saved);
}

void FlashOnDestroy(HWND) {
    // The control's window is a child of the host's: the control goes first, and COM is
    // left only after both are gone.
    MovieControl.reset();
    MovieHost.reset();
    CoUninitialize();
}

void FlashOnConfigure(HWND) {}
