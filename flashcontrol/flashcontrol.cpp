/*
 * Runs a movie inside a container's window as an in-place COM control. Calls enter through the COM
 * methods on the window's thread; DoVerb makes the child window, property puts and LoadFromMemory
 * hand movies to player_, and UpdatePlaying passes the window, the Playing property and the sound
 * permission on to it. News comes back as a window message, upon which OnPlayerNews fires events
 * and invalidates the changed pixels, and WM_PAINT draws the finished pictures. The state shared
 * by these paths is window_, properties_ and hostDamage_. Whatever changes window_, Playing or
 * soundAllowed_ has to be followed by UpdatePlaying, or the player goes on with the old values.
 */
#include "flashcontrol/flashcontrol.h"

#include "flashcontrol/comboundary.h"
#include "flashcontrol/createcontrol.h"
#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"
#include "flashcontrol/module.h"
#include "flashcontrol/monitorareas.h"
#include "flashcontrol/waveout.h"
#include "swfplayer/base/limits.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/textconv.h"
#include "winapp/wholefile.h"
#include "winapp/windowclass.h"

#include <olectl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

using Microsoft::WRL::ComPtr;
using namespace ShockwaveFlashObjects;

namespace flashcontrol {

namespace {

const char kWindowClass[] = "OmberlyFlashPlayer";
// A newly placed control's size before its container sets one: 320 × 240 at 96 dpi.
const SIZEL kNaturalExtent{8467, 6350};

// Registers the ANSI form of the class, which the A functions used for this window go with. False
// leaves the reason in GetLastError, which ActivateInPlace reads straight away.
bool RegisterControlWindowClass(WNDPROC proc) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = Module();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return winapp::RegisterClassIfAbsent(wc);
}

// The failure of a call, told to the caller the way dispatch interfaces tell it.
HRESULT RaiseDispatchError(EXCEPINFO* exception, const std::wstring& description) {
    // A caller may pass null when it wants no details; the return value alone then tells of the
    // failure. The strings allocated here belong to the caller, who frees them.
    if (exception) {
        *exception = EXCEPINFO{};
        exception->bstrSource = SysAllocString(L"OmberlyFlash");
        exception->bstrDescription = SysAllocString(description.c_str());
        exception->scode = E_FAIL;
    }
    return DISP_E_EXCEPTION;
}

// The rectangles of a region; none for an empty one.
std::vector<RECT> RegionRects(HRGN region) {
    // Asked with a null buffer, GetRegionData returns the bytes it needs, or 0 on failure.
    // Anything shorter than the header cannot hold a rectangle count, so it gives an empty list.
    const DWORD bytes = GetRegionData(region, 0, nullptr);
    if (bytes < sizeof(RGNDATAHEADER)) return {};
    std::vector<uint8_t> buffer(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, bytes, data) != bytes) return {};
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

// The rectangles that dc's own clip region leaves (in its device coordinates), or null when
// it has none and the whole window may be painted.
std::unique_ptr<std::vector<RECT>> ClipRects(HDC dc) {
    // GetClipRgn copies into a region that must already exist, hence the empty one. It returns 1
    // only when the context has a clip region; 0 (none) and -1 (error) both become null. An empty
    // clip region gives an empty list instead, which means paint nothing, whereas null means paint
    // everything.
    const winapp::Owned<HRGN, DeleteObject> region(CreateRectRgn(0, 0, 0, 0));
    if (!region || GetClipRgn(dc, region.get()) != 1) return nullptr;
    return std::make_unique<std::vector<RECT>>(RegionRects(region.get()));
}

// What of the window awaits its paint; null when it cannot be told (all of it, then).
std::unique_ptr<std::vector<RECT>> UpdateRects(HWND window) {
    const winapp::Owned<HRGN, DeleteObject> region(CreateRectRgn(0, 0, 0, 0));
    // FALSE keeps this query from sending WM_ERASEBKGND. A window with nothing to update yields an
    // empty list, not null.
    if (!region || GetUpdateRgn(window, region.get(), FALSE) == ERROR) return nullptr;
    return std::make_unique<std::vector<RECT>>(RegionRects(region.get()));
}

}  // namespace

HRESULT CreateControl(REFIID riid, void** out) { return CreateControl(riid, out, OpenWaveOut); }

HRESULT CreateControl(REFIID riid, void** out, const AudioDeviceOpener& openAudio) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The constructor allocates as well.
    return Guarded([&] {
        // The object starts with one reference, QueryInterface adds the caller's and Release drops
        // the first, so 1, 2, 1 on success. When the interface is refused the count goes from 1 to
        // 0 and Release deletes the control.
        auto* control = new FlashControl(openAudio);
        const HRESULT hr = control->QueryInterface(riid, out);
        control->Release();
        return hr;
    });
}

FlashControl::FlashControl(AudioDeviceOpener openAudio)
    : extent_(kNaturalExtent),
      events_(this, DIID__IShockwaveFlashEvents, true),
      propertyNotify_(this, IID_IPropertyNotifySink, false),
      player_(std::move(openAudio)) {
    // Taken last, once every member exists: if a member's constructor throws, the destructor does
    // not run and there is no lock to give back.
    LockModule();
}

FlashControl::~FlashControl() {
    // DestroyWindow sends WM_NCDESTROY to WindowProc, which calls UpdatePlaying on this object.
    // That works because the members, player_ among them, are destroyed only after this body ends.
    if (window_) DestroyWindow(window_);
    UnlockModule();
}

STDMETHODIMP FlashControl::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    // Several bases derive from IUnknown, so a bare cast would be ambiguous. COM compares objects
    // by their IUnknown pointer, so this must stay the same base on every call.
    if (riid == IID_IUnknown || riid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IOleControl) *out = static_cast<IOleControl*>(this);
    else if (riid == IID_IPersist || riid == IID_IPersistStreamInit) *out = static_cast<IPersistStreamInit*>(this);
    else if (riid == IID_IDispatch || riid == IID_IShockwaveFlash) *out = static_cast<IDispatch*>(this);
    else if (riid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IMovieSound) *out = static_cast<IMovieSound*>(this);
    else if (riid == IID_IMovieLoad) *out = static_cast<IMovieLoad*>(this);
    else if (riid == IID_IMovieStorage) *out = static_cast<IMovieStorage*>(this);
    else if (riid == IID_IMovieFit) *out = static_cast<IMovieFit*>(this);
    else if (riid == IID_IMovieDamage) *out = static_cast<IMovieDamage*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FlashControl::AddRef() { return InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) FlashControl::Release() {
    // The count is kept in a local because no member may be read after delete this.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
}

// ---- IOleObject ------------------------------------------------------------------------

STDMETHODIMP FlashControl::SetClientSite(IOleClientSite* site) {
    // The smart pointer takes a reference on the new site and drops the one on the old; null just
    // lets go of the site.
    site_ = site;
    return S_OK;
}

STDMETHODIMP FlashControl::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    *site = site_.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
}

STDMETHODIMP FlashControl::Close(DWORD) {
    return Guarded([&] {
        // Only the window and the sinks go here. site_ stays until the container replaces it
        // through SetClientSite, and the loaded movie stays too.
        InPlaceDeactivate();
        // A container that closes us and forgets to disconnect would otherwise be kept alive
        // by its own sinks.
        events_.Clear();
        propertyNotify_.Clear();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::GetMoniker(DWORD, DWORD, IMoniker** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetClipboardData(DWORD, IDataObject** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT position) {
    return Guarded([&] {
        // The verb's site is only a fallback for a container that set none; one given through
        // SetClientSite wins.
        if (site && !site_) site_ = site;
        switch (verb) {
        // The control has no separate UI-active state, so all four verbs do the same.
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
        case OLEIVERB_UIACTIVATE:
            return ActivateInPlace(parent, position);
        case OLEIVERB_HIDE:
            if (window_) ShowWindow(window_, SW_HIDE);
            return S_OK;
        default:
            return OLEOBJ_S_INVALIDVERB;
        }
    });
}

// Makes the child window, or moves and shows the one that exists. The parent comes from the caller
// or else from the site, and without either the call fails with E_INVALIDARG. A failure leaves
// window_ null, so activation can be tried again.
HRESULT FlashControl::ActivateInPlace(HWND parent, LPCRECT position) {
    // The site was told of the activation when the window was made, so it is not told twice.
    // SW_SHOWNA shows the window without taking the focus.
    if (window_) {
        if (position) SetObjectRects(position, position);
        ShowWindow(window_, SW_SHOWNA);
        return S_OK;
    }
    // A site without IOleInPlaceSite leaves inPlaceSite_ null; activation then still works if the
    // caller names a parent.
    if (site_) site_.As(&inPlaceSite_);
    // S_FALSE is a refusal as well, so the test is against S_OK and not FAILED.
    if (inPlaceSite_ && inPlaceSite_->CanInPlaceActivate() != S_OK) return E_FAIL;
    if (!parent && inPlaceSite_) inPlaceSite_->GetWindow(&parent);
    if (!parent) return E_INVALIDARG;
    // Extents are in hundredths of a millimetre, 2540 to the inch. The natural width gives 8467 ×
    // 96 / 2540 = 320.01, which MulDiv rounds to 320, and the height 6350 × 96 / 2540 = 240. A
    // position from the container replaces this.
    RECT area{0, 0, MulDiv(extent_.cx, 96, 2540), MulDiv(extent_.cy, 96, 2540)};
    if (position) area = *position;
    if (!RegisterControlWindowClass(&FlashControl::WindowProc)) return HRESULT_FROM_WIN32(GetLastError());
    // Told before the window exists, so a failed creation below has to take it back with
    // OnInPlaceDeactivate.
    if (inPlaceSite_) inPlaceSite_->OnInPlaceActivate();
    // The last argument hands this to WindowProc, which stores it at WM_NCCREATE. WM_CREATE then
    // sets window_ before this call returns.
    window_ = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, area.left, area.top,
                              area.right - area.left, area.bottom - area.top, parent, nullptr, Module(), this);
    if (!window_) {
        // Read before the site is called, since that call may change the thread's last error.
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
        inPlaceSite_.Reset();
        // A last error of 0 would turn into S_OK, so E_FAIL stands in for it and the caller still
        // sees a failure.
        return FAILED(hr) ? hr : E_FAIL;
    }
    UpdatePlaying();
    return S_OK;
}

STDMETHODIMP FlashControl::GetUserClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShockwaveFlash;
    return S_OK;
}

STDMETHODIMP FlashControl::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    if (size->cx < 0 || size->cy < 0) return E_INVALIDARG;
    // Used for a window made without a position; a window that already exists is resized through
    // SetObjectRects, not here.
    extent_ = *size;
    return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
}

STDMETHODIMP FlashControl::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) return E_POINTER;
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
              OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

// ---- IOleInPlaceObject -----------------------------------------------------------------

STDMETHODIMP FlashControl::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = window_;
    return window_ ? S_OK : E_FAIL;
}

STDMETHODIMP FlashControl::InPlaceDeactivate() {
    return Guarded([&] {
        // Also reached when nothing is active, or when the host has already destroyed the window
        // and WM_NCDESTROY cleared window_; both count as success.
        if (!window_) return S_OK;
        // WM_NCDESTROY arrives inside this call and stops the playing and the sound before the
        // site hears of the deactivation.
        DestroyWindow(window_);
        window_ = nullptr;
        if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
        // The next activation asks site_ for its in-place interface again, so a site changed in
        // between is picked up.
        inPlaceSite_.Reset();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::SetObjectRects(LPCRECT position, LPCRECT) {
    if (!position) return E_POINTER;
    // The position is in the parent's client coordinates, and the clip rectangle is ignored.
    // Without a window the position is not kept; the next activation brings its own or uses the
    // extent.
    if (window_)
        MoveWindow(window_, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
}

// ---- IOleControl, IPersistStreamInit ---------------------------------------------------

STDMETHODIMP FlashControl::GetControlInfo(CONTROLINFO* info) {
    if (!info) return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP FlashControl::InitNew() {
    return Guarded([&] {
        // The reset comes before UpdatePlaying, which reads Playing from these properties. The
        // host's sound permission is not a property and survives.
        properties_.Reset();
        player_.Unload();
        UpdatePlaying();
        return S_OK;
    });
}

// ---- IDispatch -------------------------------------------------------------------------

STDMETHODIMP FlashControl::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP FlashControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        // Only the first name is a member; any further ones would name arguments, and properties
        // have none. Asked for a known property plus one argument name, this fills ids[0] with its
        // id and ids[1] with DISPID_UNKNOWN, and returns DISP_E_UNKNOWNNAME.
        const PropertyInfo* p = i == 0 ? FindProperty(names[i]) : nullptr;
        ids[i] = p ? p->id : DISPID_UNKNOWN;
        if (!p) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP FlashControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* exception, UINT* argumentError) {
    return Guarded([&] { return Dispatch(id, flags, params, result, exception, argumentError); });
}

// Sorts a call into a put or a get. A put needs exactly one argument, a get none and a place for
// its result. The put flags are tested first, so a call that carries both kinds is a put.
HRESULT FlashControl::Dispatch(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               UINT* argumentError) {
    if (!params) return E_POINTER;
    if (!FindProperty(id)) return DISP_E_MEMBERNOTFOUND;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        // By the rules of IDispatch the new value is a named argument whose id is
        // DISPID_PROPERTYPUT. The count is tested first, so the array is read only when it has an
        // element.
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        VARIANT value;
        VariantInit(&value);
        // By-reference arguments (VT_BYREF) come out as their values.
        if (FAILED(VariantCopyInd(&value, &params->rgvarg[0]))) {
            if (argumentError) *argumentError = 0;
            return DISP_E_TYPEMISMATCH;
        }
        HRESULT hr;
        // value is a copy of our own that may hold a string or a reference, and VARIANT has no
        // destructor. It must be cleared on the way out of an exception too.
        try {
            hr = PutProperty(id, value, exception);
        } catch (...) {
            VariantClear(&value);
            throw;
        }
        VariantClear(&value);
        // The value is the only argument, so the one at fault has index 0.
        if (hr == DISP_E_TYPEMISMATCH && argumentError) *argumentError = 0;
        return hr;
    }
    // Callers that cannot tell reading a property from calling a method set DISPATCH_METHOD, alone
    // or with the get flag; both are read as a get.
    if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (!result) return E_POINTER;
        return GetProperty(id, result);
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT FlashControl::GetProperty(DISPID id, VARIANT* result) {
    // The movie moves on by itself, so the frame is asked of the player; properties_ holds only
    // the last frame that was put.
    if (id == DISPID_FrameNum) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = player_.CurrentFrame();
        return S_OK;
    }
    return properties_.Get(id, result);
}

HRESULT FlashControl::PutProperty(DISPID id, const VARIANT& value, EXCEPINFO* exception) {
    // The value is stored first and the effects below read it back from properties_. If storing
    // fails, nothing else happens and no sink is told.
    const HRESULT hr = properties_.Put(id, value);
    if (FAILED(hr)) return hr;
    switch (id) {
    case DISPID_Movie: {
        // A movie that is not loaded, for whatever reason, leaves the property empty.
        HRESULT loaded;
        try {
            loaded = LoadMovie(properties_.String(DISPID_Movie), exception);
        } catch (...) {
            properties_.Put(DISPID_Movie, VARIANT{});
            throw;
        }
        if (FAILED(loaded)) {
            // The put of a failed movie returns before the notification at the end, so sinks hear
            // only of successful changes.
            properties_.Put(DISPID_Movie, VARIANT{});
            return loaded;
        }
        break;
    }
    case DISPID_Playing:
        UpdatePlaying();
        break;
    case DISPID_FrameNum:
        player_.GoToFrame(int(properties_.Long(DISPID_FrameNum)));
        break;
    case DISPID_Quality:
        // Only 0 selects low quality; every other number, negative ones included, is high.
        player_.SetQuality(properties_.Long(DISPID_Quality) == 0 ? swf::Quality::kLow : swf::Quality::kHigh);
        break;
    default:
        break;
    }
    // Fired after the effect, so a sink that reads the property back sees the control already
    // changed.
    propertyNotify_.Fire(id, nullptr, 0);
    return S_OK;
}

// The movie is read whole and parsed before the put returns: its file may be deleted right
// after, and the caller learns whether it plays.
HRESULT FlashControl::LoadMovie(const std::wstring& path, EXCEPINFO* exception) {
    // An empty path is how a caller takes the movie out; it succeeds.
    if (path.empty()) {
        player_.Unload();
        UpdatePlaying();
        return S_OK;
    }
    std::vector<uint8_t> bytes;
    DWORD error = 0;
    switch (winapp::ReadWholeFile(path, swf::kMaxMovieBytes, bytes, error)) {
    case winapp::FileRead::kFailed:
        return RaiseDispatchError(exception, L"Cannot open the movie \"" + path + L"\". " +
                                                 winapp::AnsiToWide(winapp::SystemErrorText(error)));
    case winapp::FileRead::kTooLarge:
        // The shift turns bytes into megabytes: a limit of 67108864 bytes would read 64 MB.
        return RaiseDispatchError(exception, L"The movie \"" + path + L"\" cannot be played: the file is larger than " +
                                                 std::to_wstring(swf::kMaxMovieBytes >> 20) + L" MB.");
    case winapp::FileRead::kRead:
        break;
    }
    // The bytes are moved to the player, so the vector must not be used after this. WaitParsed
    // then blocks this thread until the outcome is known, which LoadFromMemory does not do.
    player_.Load(std::move(bytes));
    std::string why;
    if (!player_.WaitParsed(&why))
        return RaiseDispatchError(exception,
                                  L"The movie \"" + path + L"\" cannot be played: " + winapp::AnsiToWide(why));
    UpdatePlaying();
    return S_OK;
}

// ---- IConnectionPointContainer ---------------------------------------------------------

STDMETHODIMP FlashControl::EnumConnectionPoints(IEnumConnectionPoints** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    // Just two interfaces can be connected to: the event interface and IPropertyNotifySink. Any
    // other gives a null pointer and CONNECT_E_NOCONNECTION.
    ConnectionPoint* point = iid == events_.Iid()           ? &events_
                             : iid == propertyNotify_.Iid() ? &propertyNotify_
                                                            : nullptr;
    *out = point;
    if (!point) return CONNECT_E_NOCONNECTION;
    point->AddRef();
    return S_OK;
}

// ---- IMovieSound -----------------------------------------------------------------------

STDMETHODIMP FlashControl::AllowSound(BOOL allowed) {
    return Guarded([&] {
        soundAllowed_ = allowed != FALSE;
        // Takes effect at once on a movie that is already playing, with no need to load it again.
        UpdatePlaying();
        return S_OK;
    });
}

// ---- IMovieLoad ------------------------------------------------------------------------

STDMETHODIMP FlashControl::LoadFromMemory(const BYTE* data, DWORD size) {
    // Null is accepted with a size of 0, where there are no bytes to read.
    if (!data && size) return E_POINTER;
    return Guarded([&] {
        // Tested before the copy, so an oversized movie costs no memory.
        if (size > swf::kMaxMovieBytes) return E_INVALIDARG;
        // The bytes are copied, so the caller may free its buffer once this returns. The outcome
        // of the parsing is not waited for: a host polls MovieState or connects to the ready-state
        // event. The Movie property keeps its value.
        player_.Load(std::vector<uint8_t>(data, data + size));
        UpdatePlaying();
        return S_OK;
    });
}

// ---- IMovieStorage ---------------------------------------------------------------------

STDMETHODIMP FlashControl::SetDataFolder(LPCWSTR folder) {
    return Guarded([&] {
        player_.SetDataFolder(folder ? folder : L"");
        return S_OK;
    });
}

// ---- IMovieFit -------------------------------------------------------------------------

STDMETHODIMP FlashControl::SetStageFit(DWORD scaleMode, COLORREF barColor) {
    // kScaleNoScale is the highest mode accepted. CLR_INVALID means no bar colour is given;
    // otherwise the top byte must be 0, since a COLORREF is 0x00BBGGRR. So 0x000000FF is accepted
    // as red, while 0x01000005, a palette index, is refused.
    if (scaleMode > kScaleNoScale || (barColor != CLR_INVALID && (barColor >> 24) != 0)) return E_INVALIDARG;
    return Guarded([&] {
        swf::StageFit fit{swf::ScaleMode(scaleMode), std::nullopt};
        if (barColor != CLR_INVALID)
            fit.bars = swf::Rgba{GetRValue(barColor), GetGValue(barColor), GetBValue(barColor), 255};
        player_.SetFit(fit);
        return S_OK;
    });
}

STDMETHODIMP FlashControl::MovieState() {
    return Guarded([&] {
        switch (player_.State()) {
        case LoadState::kLoaded:
            return S_OK;
        case LoadState::kFailed:
            return E_FAIL;
        default:
            // S_FALSE is a success code, so a host has to compare with S_OK to know that the movie
            // is loaded.
            return S_FALSE;
        }
    });
}

// ---- IMovieDamage ----------------------------------------------------------------------

STDMETHODIMP FlashControl::TakeDamage(RECT* rects, UINT capacity, UINT* count) {
    if (!rects || !count) return E_POINTER;
    *count = 0;
    // Refused before hostDamage_ is emptied, so a call with no room loses no damage.
    if (capacity == 0) return E_INVALIDARG;
    return Guarded([&] {
        // Joins the collected rectangles until they fit the caller's array. With room for 3, most
        // is at most 3, and addDamage has to keep merged within it because the loop that fills
        // rects does no check of its own. The exchange empties hostDamage_, so each change is
        // handed out once.
        std::vector<swf::IntRect> merged;
        const size_t most = std::min<size_t>(capacity, kMaxMovieDamageRects);
        for (const swf::IntRect& rect : std::exchange(hostDamage_, {})) swf::addDamage(merged, rect, most);
        for (const swf::IntRect& rect : merged) rects[(*count)++] = RECT{rect.x0, rect.y0, rect.x1, rect.y1};
        return *count ? S_OK : S_FALSE;
    });
}

// ---- the window ------------------------------------------------------------------------

// The movie moves on with the clock on the player thread while the control has a window and
// is playing. Its sound plays over the same time, when allowed.
void FlashControl::UpdatePlaying() {
    // A control without a window does not play, whatever the property says; making the window
    // later starts it through this same method.
    const bool playing = window_ && properties_.Bool(DISPID_Playing);
    player_.SetWindow(window_);
    player_.SetPlaying(playing);
    // Sound needs the window, the Playing property and the host's permission together.
    player_.SetSound(playing && soundAllowed_);
}

// A new picture, or a load's outcome: the window shows the picture as soon as it can.
void FlashControl::OnPlayerNews() {
    if (player_.TakeNews() && player_.State() == LoadState::kLoaded) {
        UpdatePlaying();
        VARIANT state;
        VariantInit(&state);
        state.vt = VT_I4;
        state.lVal = 4;  // complete
        events_.Fire(DISPID_OnReadyStateChange, &state, 1);
    }
    // Only what changed is painted again: in each area that shows a picture of a changed size.
    const std::vector<PictureDamage> damage = player_.TakeDamage();
    // window_ is tested only after the event was fired, since a sink may close the control from
    // inside it. Damage taken without a window is dropped.
    if (!window_ || damage.empty()) return;
    for (const RECT& area : Areas()) {
        const SIZE size = PictureSize(area);
        for (const PictureDamage& changed : damage) {
            // Damage belongs to a picture of one size, so only areas of that size are touched.
            // With two equal areas starting at x 0 and 1920, a change from x 10 to 20 invalidates
            // 10 to 20 and 1930 to 1940.
            if (changed.size.cx != size.cx || changed.size.cy != size.cy) continue;
            for (const swf::IntRect& rect : changed.rects) {
                const RECT inWindow{area.left + rect.x0, area.top + rect.y0, area.left + rect.x1, area.top + rect.y1};
                InvalidateRect(window_, &inWindow, FALSE);
                swf::addDamage(hostDamage_, swf::IntRect{inWindow.left, inWindow.top, inWindow.right, inWindow.bottom},
                               kMaxMovieDamageRects);
            }
        }
    }
    // A paint comes even when no changed pixel shows in the window itself (the saver shows
    // one pixel of it), so that a host that copies the picture elsewhere learns of it at once.
    RedrawWindow(window_, nullptr, nullptr, RDW_INTERNALPAINT);
}

// Monitors are known in screen coordinates, so the client area is moved there before it is split:
// 800 × 600 at (100, 50) becomes (100, 50) to (900, 650). Callers use the resulting areas as
// client coordinates.
std::vector<RECT> FlashControl::Areas() const {
    RECT client{};
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    RECT onScreen = client;
    OffsetRect(&onScreen, origin.x, origin.y);
    return MonitorAreas(onScreen, DisplayMonitors());
}

// The window's areas tell the player thread which pictures to render; each shows the last
// finished picture of its size.
void FlashControl::Paint(HDC dc, const std::vector<RECT>* only) {
    RECT client{};
    GetClientRect(window_, &client);
    const std::vector<RECT> areas = Areas();
    std::vector<SIZE> sizes;
    for (const RECT& area : areas) sizes.push_back(PictureSize(area));
    // Sizes are set on every paint, so a resized window or one moved to other monitors needs no
    // handling of its own: the next paint asks for the new pictures.
    player_.SetSizes(sizes);
    PaintPictures(dc, client.right, client.bottom, areas, player_.Pictures(), only);
}

LRESULT CALLBACK FlashControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // WM_NCCREATE is the first message to carry the pointer given to CreateWindowExA. Stored
        // with the window, it lets this static function find its control on every later message.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<FlashControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no control is known
    // yet.
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    // No error may pass through the system's code, and a control has nobody to tell it to: a
    // frame or a picture that could not be made is dropped, and the next tick tries again.
    try {
        switch (message) {
        case WM_CREATE:
            // Set here because messages can arrive before CreateWindowExA returns its handle to
            // ActivateInPlace.
            self->window_ = window;
            return 0;
        case kPlayerNews:
            self->OnPlayerNews();
            return 0;
        case WM_ERASEBKGND:
            // The picture is opaque and covers the whole window: WM_PAINT draws everything.
            return 1;
        case WM_PAINT:
            // A host's context is painted where its clip region allows, the window where it
            // awaits its paint: a change costs its own pixels only.
            if (wParam) {
                // A host may send WM_PAINT with its own device context in wParam. BeginPaint is
                // not called then, so the window's own update region stays as it was.
                const HDC dc = reinterpret_cast<HDC>(wParam);
                // The temporary list lives until the end of this statement, so the pointer holds
                // for the whole of Paint.
                self->Paint(dc, ClipRects(dc).get());
            } else {
                // Must be read before the PaintScope is made: beginning a paint validates the
                // window, and the update region would then be empty.
                const std::unique_ptr<std::vector<RECT>> waiting = UpdateRects(window);
                const winapp::PaintScope paint(window);
                self->Paint(paint.get(), waiting.get());
            }
            return 0;
        case WM_NCDESTROY:
            // The control may outlive its window, so the link is cut and anything that still
            // arrives goes to the default procedure.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            // Clearing window_ first makes UpdatePlaying pass a null window and stop the player.
            // InPlaceDeactivate and the destructor then find nothing left to destroy.
            if (self->window_ == window) {
                // Also when a host destroys its window before the control: the sound ends with it.
                self->window_ = nullptr;
                self->UpdatePlaying();
            }
            break;
        default:
            break;
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace flashcontrol
