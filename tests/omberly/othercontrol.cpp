// Another maker's movie control, as the screensaver meets one when it is registered for the
// published class: it knows none of our private interfaces and takes the movie only as a path,
// which it reads when the path is put. It opens the file the way the environment variable
// OTHERCONTROL_SHARE says ("delete": sharing deletion, as a control must to read a file opened
// for deletion on close; anything else: read sharing only), appends one line per put to the
// file OTHERCONTROL_REPORT ("read N SIG" with the byte count and the first three bytes, or
// "refused ERROR"), and paints its whole window in kPicture.
#include "winapp/handles.h"

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}: the published movie control's class.
const CLSID kControlClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DISPID kDispidMovie = 0x66;
constexpr COLORREF kPicture = RGB(0x20, 0xC0, 0x40);
constexpr char kWindowClass[] = "OtherMakersControlWindow";

HMODULE gModule = nullptr;
// Counts live Control objects, up in the constructor and down in the destructor. The factory is
// not counted, so DllCanUnloadNow depends on controls alone.
LONG gObjects = 0;

// Gives an empty string both for a missing variable and for one that does not fit. On success the
// call returns the length without the terminator, on a short buffer the size it needs with it, so
// n below the buffer size means a complete value: 259 characters fit, while 260 make n 261 and
// yield empty.
std::string environment(const char* name) {
    char value[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Reporting is best effort: without a path, or when the report file cannot be opened, the line is
// dropped and the caller carries on unchanged.
void report(const std::string& line) {
    const std::string path = environment("OTHERCONTROL_REPORT");
    if (path.empty()) return;
    // Append access without general write access puts each write at the end of the file, so
    // earlier lines survive. The file is created on first use, and others may read it while it is
    // open here.
    const winapp::FileHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr);
}

// Reads the movie at path as the control would load it; false when it cannot be opened.
bool readMovie(const wchar_t* path) {
    // A file held open for deletion on close can only be opened again by someone who shares
    // deletion. With read sharing only, the open fails with a sharing violation, reported as
    // "refused 32".
    const DWORD share = environment("OTHERCONTROL_SHARE") == "delete"
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                            : FILE_SHARE_READ;
    const winapp::FileHandle file(
        CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // The error code is fetched while the argument is being built, before report makes system
        // calls of its own that could overwrite it.
        report("refused " + std::to_string(GetLastError()));
        return false;
    }
    std::vector<char> bytes;
    char block[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes, which ends the loop. A file of
    // 10000 bytes arrives as 4096, 4096 and 1808, then 0.
    while (ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), block, block + got);
    // The minimum keeps the range inside short files: two bytes "FW" give "read 2 FW", and an
    // empty file gives "read 0 " with nothing after the space.
    report("read " + std::to_string(bytes.size()) + " " +
           std::string(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 3)));
    return true;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Claims the background is already erased, since painting covers the whole client area anyway;
    // this avoids a flash of another colour.
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
        RECT area;
        GetClientRect(window, &area);
        const winapp::GdiObject brush(CreateSolidBrush(kPicture));
        const auto fill = static_cast<HBRUSH>(brush.get());
        // A sender may pass its own device context in wParam, for instance to draw the window into
        // a bitmap. The picture then goes there, without a paint session on the window.
        if (wParam) {
            FillRect(reinterpret_cast<HDC>(wParam), &area, fill);
        } else {
            const winapp::PaintScope paint(window);
            FillRect(paint.get(), &area, fill);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each of the three bases carries its own IUnknown, and the overrides here serve them all with one
// reference count.
class Control final : public IOleObject, public IOleInPlaceObject, public IDispatch {
public:
    Control() { InterlockedIncrement(&gObjects); }

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        // IUnknown is answered through the IOleObject base every time, because COM compares
        // IUnknown pointers to decide whether two interfaces belong to the same object.
        if (riid == IID_IUnknown || riid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
        else if (riid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because refs_ no longer exists once the object has deleted
        // itself.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return left;
    }

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override {
        // The smart pointer takes a reference on the new site and drops the old one, so passing
        // null lets the container go.
        site_ = site;
        return S_OK;
    }
    STDMETHODIMP GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD) override {
        InPlaceDeactivate();
        return S_OK;
    }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    // The verb number is ignored: whichever arrives first creates the visible child window, and
    // later ones succeed without moving it. The rectangle holds edges, so left 10 and right 330
    // make a width of 320.
    STDMETHODIMP DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT r) override {
        if (!window_)
            window_.reset(CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, r->left, r->top,
                                          r->right - r->left, r->bottom - r->top, parent, nullptr, gModule, nullptr));
        return window_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) override {
        *clsid = kControlClass;
        return S_OK;
    }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD, SIZEL* size) override {
        extent_ = *size;
        return S_OK;
    }
    STDMETHODIMP GetExtent(DWORD, SIZEL* size) override {
        *size = extent_;
        return S_OK;
    }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // No flags are set, so the container is not told, for example, that it must set the client
    // site first.
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
        *status = 0;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = window_.get();
        return window_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override {
        // Leaves window_ empty, so GetWindow fails from here on and a later DoVerb creates a fresh
        // window.
        window_.reset();
        return S_OK;
    }
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT r, LPCRECT) override {
        if (window_) MoveWindow(window_.get(), r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
        return S_OK;
    }
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

    // IDispatch: only the movie's path can be put.
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names are never resolved, so a caller has to use the movie's dispatch number directly.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO* exception,
                        UINT*) override {
        // The flags are a bit mask, so the put bit is tested rather than compared for equality.
        if (id != kDispidMovie || !(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
        // Only a plain string passes; a by-reference string or another type is turned away before
        // the file is touched, and nothing is reported.
        if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        if (readMovie(params->rgvarg[0].bstrVal)) return S_OK;
        // The caller may pass no exception record. When there is one, it is cleared first so that
        // unused fields hold no leftovers, and the caller then owns the description string.
        if (exception) {
            *exception = EXCEPINFO{};
            exception->bstrDescription = SysAllocString(L"The movie cannot be opened");
            exception->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
    }

private:
    // Private, so a control can only live on the heap and end through Release.
    ~Control() { InterlockedDecrement(&gObjects); }

    // Starts at one, the creator's own reference, which CreateInstance gives up.
    LONG refs_ = 1;
    Microsoft::WRL::ComPtr<IOleClientSite> site_;
    winapp::Window window_;
    // Only stored and handed back; the window's size comes from the rectangles given to DoVerb and
    // SetObjectRects.
    SIZEL extent_{5080, 2540};
};

class Factory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object that is never deleted, so the counts are fixed and
    // QueryInterface need not add a reference.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The non-throwing form turns lack of memory into a result code instead of an exception
        // crossing the COM boundary.
        Control* control = new (std::nothrow) Control;
        if (!control) return E_OUTOFMEMORY;
        const HRESULT hr = control->QueryInterface(riid, out);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1, held
        // by the caller; after a failed one it reaches 0 and the control is destroyed.
        control->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory gFactory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // DoVerb creates its window with this same module handle, which must match the one the
        // class is registered under.
        gModule = module;
        WNDCLASSA wc{};
        wc.lpfnWndProc = windowProc;
        wc.hInstance = module;
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, kControlClass)) return CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(riid, out);
}

// While a control lives, its methods and window procedure are code in this DLL, so unloading has
// to wait for the last one.
STDAPI DllCanUnloadNow() { return gObjects == 0 ? S_OK : S_FALSE; }
