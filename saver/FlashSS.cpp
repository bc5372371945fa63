#include "saver/FlashSS.h"

#include "flashcontrol/createcontrol.h"
#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"
#include "flashcontrol/module.h"
#include "flashcontrol/moviedamage.h"
#include "flashcontrol/moviefit.h"
#include "flashcontrol/movieload.h"
#include "flashcontrol/moviesound.h"
#include "flashcontrol/moviestorage.h"
#include "resources/payload.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/olecontainer.h"
#include "winapp/streams.h"
#include "winapp/systemtext.h"
#include "winapp/textconv.h"
#include "winapp/childwindow.h"

#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// The movie of a saver window: the one-pixel window that holds the control's window at the
// saver window's top-left corner, and the control itself, as large as the saver window. It is
// bound to the saver window (a window property) from a complete on-create to on-destroy. The
// control's window is a child of the host's: the control goes first.
struct Movie {
    std::unique_ptr<winapp::ChildWindow> host;
    std::unique_ptr<winapp::OleControl> control;
    // The control asked to paint a new picture since the last tick, and the window has it.
    bool paintedSinceTick = false;
    // Our control loading the movie from memory, until it tells how that went.
    Microsoft::WRL::ComPtr<flashcontrol::IMovieLoad> loading;
    // Our control tells what changed in its picture: only that is copied, and nothing while
    // the movie is still. Another maker's control is copied whole on every tick.
    Microsoft::WRL::ComPtr<flashcontrol::IMovieDamage> damage;
};
constexpr wchar_t kMovieProperty[] = L"OmberlyMovie";
// The saver window's procedure before ours: we watch its paints (see WatchExposures).
constexpr wchar_t kNextProcProperty[] = L"OmberlyMovieNextProc";

Movie* MovieOf(HWND window) { return static_cast<Movie*>(GetPropW(window, kMovieProperty)); }

// Names tried in each folder before the next one: the usual name and numbered variants.
constexpr int kNamesPerFolder = 10;

// Candidate n of a folder (with its trailing separator) for the usual file name: n 1 is the
// name itself, n 2 and on "<stem>~n.swf".
std::wstring Candidate(const std::wstring& folder, const std::wstring& fileName, int n) {
    if (n == 1) return folder + fileName;
    const std::wstring stem = fileName.substr(0, fileName.size() - 4);  // without ".swf"
    return folder + stem + L"~" + std::to_wstring(n) + L".swf";
}

// A file that did not exist before, created for writing; empty when the name is taken (by a
// file or a folder) or the folder refuses it, with the reason in error. A file opened to be
// deleted on close goes when its last handle closes, whichever way the program ends, a crash
// or a kill included; readers of it must share its deletion.
winapp::FileHandle CreateNewFile(const std::wstring& path, bool deleteOnClose, DWORD& error) {
    winapp::FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE | (deleteOnClose ? DELETE : 0),
                    deleteOnClose ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | (deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0), nullptr));
    error = file ? ERROR_SUCCESS : GetLastError();
    return file;
}

bool NameTaken(const std::wstring& path, DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
           (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// Writes the movie into the first free name of the folder; false when the folder has none or
// refuses to create files, with the last path tried and the reason. A file to be deleted on
// close is held open in held.
bool WriteNewFile(const std::wstring& folder, const std::wstring& fileName, const winapp::ResourceStream& movie,
                  winapp::FileHandle* held, std::wstring& path, DWORD& error) {
    for (int n = 1; n <= kNamesPerFolder; ++n) {
        path = Candidate(folder, fileName, n);
        winapp::FileHandle file = CreateNewFile(path, held != nullptr, error);
        if (!file) {
            if (NameTaken(path, error)) continue;
            return false;
        }
        DWORD written = 0;
        const bool whole = WriteFile(file.get(), movie.Data(), DWORD(movie.Size()), &written, nullptr) &&
                           written == DWORD(movie.Size());
        if (!whole) {
            if (!held) {
                file.reset();
                DeleteFileW(path.c_str());  // ours, and no half movie stays behind
            }
            throw winapp::EWriteError("Stream write error");
        }
        if (held) *held = std::move(file);
        return true;
    }
    return false;
}

// Results of creating a control by its class identifier that mean no server of the class can
// be had: none is registered, or the registered one cannot be loaded.
bool NoServerFor(long hr) {
    constexpr auto win32 = [](DWORD code) { return HRESULT(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_WIN32, code)); };
    static constexpr HRESULT kNoServer[] = {
        REGDB_E_CLASSNOTREG,        // no registration of the class
        CLASS_E_CLASSNOTAVAILABLE,  // a registered server that does not serve it
        CO_E_DLLNOTFOUND,
        CO_E_ERRORINDLL,  // the server file is no loadable module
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
        if (!NoServerFor(e.Code())) throw;
    }
    Microsoft::WRL::ComPtr<IOleObject> object;
    const HRESULT hr = flashcontrol::CreateControl(IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf()));
    if (FAILED(hr)) throw winapp::EOleError(winapp::SystemErrorText(DWORD(hr)), hr);
    return std::make_unique<winapp::OleControl>(object.Get(), DIID__IShockwaveFlashEvents);
}

// Our control keeps the movie silent when told before the movie loads; another maker's has
// no such switch and is left as it is.
void Silence(const winapp::OleControl& control) {
    Microsoft::WRL::ComPtr<flashcontrol::IMovieSound> sound;
    if (SUCCEEDED(
            control.QueryInterface(flashcontrol::IID_IMovieSound, reinterpret_cast<void**>(sound.GetAddressOf()))))
        sound->AllowSound(FALSE);
}

// Our control keeps the movie's shared objects in the user's application data, in a folder
// of the screensaver's title (its file name), so that two screensavers never see each
// other's; another maker's control keeps them where it always does.
void KeepSharedObjects(const winapp::OleControl& control) {
    Microsoft::WRL::ComPtr<flashcontrol::IMovieStorage> storage;
    if (FAILED(
            control.QueryInterface(flashcontrol::IID_IMovieStorage, reinterpret_cast<void**>(storage.GetAddressOf()))))
        return;
    wchar_t appData[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return;
    const std::wstring program = winapp::ProgramPath();
    std::wstring title = program.substr(program.find_last_of(L"\\:") + 1);
    const size_t dot = title.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) title.resize(dot);
    storage->SetDataFolder((std::wstring(appData) + L"\\" + title).c_str());
}

// A build made with "saverpack saver --scale ... --bars ..." carries how its movie is placed;
// our control places it so. A resource of another length is none that saverpack writes and
// is left, as is another maker's control, which places the movie as it always does.
void PlaceAsBuilt(const winapp::OleControl& control) {
    Microsoft::WRL::ComPtr<flashcontrol::IMovieFit> fit;
    if (FAILED(control.QueryInterface(flashcontrol::IID_IMovieFit, reinterpret_cast<void**>(fit.GetAddressOf()))))
        return;
    std::unique_ptr<winapp::ResourceStream> stored;
    try {
        stored = std::make_unique<winapp::ResourceStream>(GetModuleHandleA(nullptr), payload::kFit);
    } catch (const winapp::EResNotFound&) {
        return;
    }
    const uint8_t* bytes = stored->Data();
    if (stored->Size() == 1) fit->SetStageFit(bytes[0], CLR_INVALID);
    else if (stored->Size() == 4) fit->SetStageFit(bytes[0], RGB(bytes[1], bytes[2], bytes[3]));
}

// The control's picture, copied into the saver window: within `only` when it is given.
void PaintMovie(HWND window, const Movie& movie, HRGN only = nullptr) {
    const winapp::WindowDc dc(window);  // its own (the class has CS_OWNDC), released on every path
    if (!dc.get()) return;
    // Whatever the control changes in the window's own context is undone.
    const int saved = SaveDC(dc.get());
    if (only) ExtSelectClipRgn(dc.get(), only, RGN_AND);
    IntersectClipRect(dc.get(), 0, 0, movie.control->Width(), movie.control->Height());
    movie.control->PaintTo(dc.get());  // an error of the control's paint is discarded there
    RestoreDC(dc.get(), saved);
}

// What changed in our control's picture since the last copy, copied into the saver window;
// nothing when nothing changed.
void CopyChanges(HWND window, const Movie& movie) {
    RECT rects[flashcontrol::kMaxMovieDamageRects];
    UINT count = 0;
    if (movie.damage->TakeDamage(rects, UINT(std::size(rects)), &count) != S_OK || count == 0) return;
    const winapp::Owned<HRGN, DeleteObject> region(CreateRectRgnIndirect(&rects[0]));
    if (!region) return PaintMovie(window, movie);
    for (UINT i = 1; i < count; ++i) {
        const winapp::Owned<HRGN, DeleteObject> more(CreateRectRgnIndirect(&rects[i]));
        if (!more || CombineRgn(region.get(), region.get(), more.get(), RGN_OR) == ERROR)
            return PaintMovie(window, movie);
    }
    PaintMovie(window, movie, region.get());
}

// With a control that tells its changes, the ticks no longer copy the picture over what
// covered the saver window: its paints do, where it was uncovered, after its own erase.
LRESULT CALLBACK ExposureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto next = reinterpret_cast<WNDPROC>(GetPropW(window, kNextProcProperty));
    if (!next) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) RemovePropW(window, kNextProcProperty);
    const Movie* movie = message == WM_PAINT ? MovieOf(window) : nullptr;
    if (!movie) return CallWindowProcA(next, window, message, wParam, lParam);
    const winapp::Owned<HRGN, DeleteObject> uncovered(CreateRectRgn(0, 0, 0, 0));
    const bool known = uncovered && GetUpdateRgn(window, uncovered.get(), FALSE) != ERROR;
    const LRESULT result = CallWindowProcA(next, window, message, wParam, lParam);
    try {
        PaintMovie(window, *movie, known ? uncovered.get() : nullptr);
    } catch (...) {
        // Dropped, as a tick's paint is: the next change paints again.
    }
    return result;
}

// Puts ExposureProc in front of the saver window's procedure for the rest of the window's
// life; it passes every message on, and paints only while the window has its movie.
void WatchExposures(HWND window) {
    if (GetPropW(window, kNextProcProperty)) return;
    const LONG_PTR next = GetWindowLongPtrA(window, GWLP_WNDPROC);
    if (!next || !SetPropW(window, kNextProcProperty, reinterpret_cast<HANDLE>(next))) return;
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ExposureProc));
}

}  // namespace

std::wstring MovieFilePath(const std::wstring& programPath) {
    const size_t separator = programPath.find_last_of(L"\\:");
    const size_t dot = programPath.find_last_of(L'.');
    const bool hasExtension = dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator);
    return (hasExtension ? programPath.substr(0, dot) : programPath) + L".swf";
}

namespace {

// The movie resource; null when the program has none.
std::unique_ptr<winapp::ResourceStream> MovieResource() {
    try {
        return std::make_unique<winapp::ResourceStream>(GetModuleHandleA(nullptr), payload::kMovie);
    } catch (const winapp::EResNotFound&) {
        return nullptr;
    }
}

// Writes the movie resource to a new movie file and puts its path in path. A file that
// exists is never opened, so nothing of the user's is overwritten: the file gets the usual
// name beside the program, or when that is taken a numbered variant of it ("Sunset~2.swf");
// where the program's folder refuses them, the same names in the temporary folder. A file
// that can be created nowhere raises EFCreateError; a failed write raises EWriteError and
// leaves no file behind. When held is given the file is held open there, to be deleted on
// close.
void WriteMovieFile(const winapp::ResourceStream& movie, winapp::FileHandle* held, std::wstring& path) {
    const std::wstring usual = MovieFilePath(winapp::ProgramPath());
    const size_t slash = usual.find_last_of(L"\\:");
    const std::wstring programFolder = usual.substr(0, slash + 1), fileName = usual.substr(slash + 1);
    DWORD error = ERROR_SUCCESS;
    for (const std::wstring& folder : {programFolder, winapp::TemporaryFolder()})
        if (!folder.empty() && WriteNewFile(folder, fileName, movie, held, path, error)) return;
    const std::string shown = winapp::WideToAnsi(path);
    path.clear();
    throw winapp::EFCreateError(
        winapp::Format("Cannot create file \"%s\". %s", shown.c_str(), winapp::SystemErrorText(error).c_str()));
}

// A control that takes no bytes gets a file. First one that the system deletes when the
// program lets it go, however the program ends; a control that cannot share its deletion
// refuses it, and then gets a plain file, deleted once the control has read it.
void LoadFromFile(winapp::OleControl& control, const winapp::ResourceStream& resource) {
    std::wstring path;
    {
        winapp::FileHandle held;
        WriteMovieFile(resource, &held, path);
        try {
            control.SetProperty(ShockwaveFlashObjects::DISPID_Movie, path);
            return;
        } catch (const winapp::EOleError&) {
        }
    }
    path.clear();
    WriteMovieFile(resource, nullptr, path);
    try {
        control.SetProperty(ShockwaveFlashObjects::DISPID_Movie, path);
    } catch (...) {
        DeleteFileW(path.c_str());
        throw;
    }
    DeleteFileW(path.c_str());
}

}  // namespace

void FlashOnCreate(HWND window, SaverMode mode) {
    CoInitialize(nullptr);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (mode != smPreview && mode != smSaver) return;

    try {
        const std::unique_ptr<winapp::ResourceStream> resource = MovieResource();
        if (!resource) return;
        auto movie = std::make_unique<Movie>();
        movie->host = std::make_unique<winapp::ChildWindow>(window, RECT{0, 0, 1, 1});
        movie->control = CreateMovieControl();
        // The preview in the Display control panel is always silent.
        // A build made with "saverpack saver --mute" carries that flag beside its movie.
        if (mode == smPreview || winapp::ResourceFlag(GetModuleHandleA(nullptr), payload::kMute))
            Silence(*movie->control);
        KeepSharedObjects(*movie->control);
        PlaceAsBuilt(*movie->control);
        movie->control->SetWidth(width);
        movie->control->SetHeight(height);
        movie->control->SetParentWindow(movie->host->Handle());
        // The control's own window shows one pixel: each new picture it paints there is
        // copied into the saver window at once, at the movie's frame rate. The listener lives
        // in the control, which the movie owns.
        Movie* const bound = movie.get();
        if (SUCCEEDED(movie->control->QueryInterface(flashcontrol::IID_IMovieDamage,
                                                     reinterpret_cast<void**>(movie->damage.GetAddressOf()))))
            WatchExposures(window);
        bound->control->SetPaintListener([window, bound] {
            if (bound->damage) return CopyChanges(window, *bound);
            PaintMovie(window, *bound);
            bound->paintedSinceTick = true;
        });
        // Our control takes the bytes themselves and parses them on its own thread, so that
        // the window answers its input from the start and no movie file is ever written.
        if (SUCCEEDED(movie->control->QueryInterface(flashcontrol::IID_IMovieLoad,
                                                     reinterpret_cast<void**>(movie->loading.GetAddressOf())))) {
            const HRESULT hr = movie->loading->LoadFromMemory(resource->Data(), DWORD(resource->Size()));
            if (FAILED(hr)) return;
        } else {
            LoadFromFile(*movie->control, *resource);
        }
        if (SetPropW(window, kMovieProperty, movie.get())) movie.release();
    } catch (...) {
        // No movie can be shown (out of memory included): the run goes on with the black
        // window, as without a movie.
    }
}

void FlashOnTimer(HWND window) {
    Movie* movie = MovieOf(window);
    if (!movie) return;
    if (movie->loading) {
        const HRESULT state = movie->loading->MovieState();
        if (FAILED(state)) {
            // A movie that cannot be played leaves the black window, as without a movie.
            { const std::unique_ptr<Movie> failed(static_cast<Movie*>(RemovePropW(window, kMovieProperty))); }
            InvalidateRect(window, nullptr, TRUE);
            return;
        }
        if (state == S_OK) movie->loading.Reset();
    }
    // Our control's changes usually reach the window as it paints them; a tick copies
    // those whose paint the system did not ask for, and nothing while the movie is still.
    if (movie->damage) return CopyChanges(window, *movie);
    // A moving movie reached the window with its last frame; a still one (or a control
    // that never asks to paint) is copied on each tick, which also restores the picture
    // over whatever covered the window.
    if (std::exchange(movie->paintedSinceTick, false)) return;
    PaintMovie(window, *movie);
}

void FlashOnDestroy(HWND window) {
    { const std::unique_ptr<Movie> movie(static_cast<Movie*>(RemovePropW(window, kMovieProperty))); }
    // COM is left only after the control and its host are gone.
    CoUninitialize();
}

void FlashOnConfigure(HWND) {}
