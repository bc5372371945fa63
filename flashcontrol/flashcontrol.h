// The movie control: an ActiveX control that is activated in place, makes its own child
// window, takes the property Movie as a file path (read whole and parsed before the put
// returns) or the movie's bytes through IMovieLoad (parsed after the call returns), plays the
// movie by itself at its frame rate on a player thread of its own, and draws its current
// picture over its whole size into the device context that comes with WM_ERASEBKGND /
// WM_PAINT. Its window's thread never runs the movie: it shows the pictures that the player
// thread finishes. While the movie plays in its window it plays the movie's sound, unless its
// host said not to, and places it as its host says (IMovieFit; the whole stage by default).
#pragma once

#include "flashcontrol/connectionpoint.h"
#include "flashcontrol/moviedamage.h"
#include "flashcontrol/moviefit.h"
#include "flashcontrol/movieload.h"
#include "flashcontrol/moviesound.h"
#include "flashcontrol/moviestorage.h"
#include "flashcontrol/playerthread.h"
#include "flashcontrol/properties.h"

#include <windows.h>
#include <ocidl.h>
#include <ole2.h>
#include <wrl/client.h>

namespace flashcontrol {

class FlashControl : public IOleObject,
                     public IOleInPlaceObject,
                     public IOleControl,
                     public IPersistStreamInit,
                     public IDispatch,
                     public IConnectionPointContainer,
                     public IMovieSound,
                     public IMovieLoad,
                     public IMovieStorage,
                     public IMovieFit,
                     public IMovieDamage {
public:
    explicit FlashControl(AudioDeviceOpener openAudio);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override;
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT position) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return OLE_S_USEREG; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) override;
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP Unadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

    // IPersist, IPersistStreamInit: a new control starts from the defaults; nothing of it is
    // saved or loaded from a stream.
    STDMETHODIMP GetClassID(CLSID* clsid) override { return GetUserClassID(clsid); }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override;

    // IDispatch: the properties of IShockwaveFlash.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                        UINT* argumentError) override;

    // IConnectionPointContainer: the event interface and property-change notifications.
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

    // IMovieSound
    STDMETHODIMP AllowSound(BOOL allowed) override;

    // IMovieLoad
    STDMETHODIMP LoadFromMemory(const BYTE* data, DWORD size) override;
    STDMETHODIMP MovieState() override;

    // IMovieStorage
    STDMETHODIMP SetDataFolder(LPCWSTR folder) override;

    // IMovieFit
    STDMETHODIMP SetStageFit(DWORD scaleMode, COLORREF barColor) override;

    // IMovieDamage
    STDMETHODIMP TakeDamage(RECT* rects, UINT capacity, UINT* count) override;

private:
    virtual ~FlashControl();

    HRESULT ActivateInPlace(HWND parent, LPCRECT position);
    HRESULT Dispatch(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                     UINT* argumentError);
    HRESULT GetProperty(DISPID id, VARIANT* result);
    HRESULT PutProperty(DISPID id, const VARIANT& value, EXCEPINFO* exception);
    HRESULT LoadMovie(const std::wstring& path, EXCEPINFO* exception);
    void UpdatePlaying();
    void OnPlayerNews();
    // The parts of the client area that each show the movie whole (monitorareas.h).
    std::vector<RECT> Areas() const;
    // Paints the rectangles only of the client area, when given.
    void Paint(HDC dc, const std::vector<RECT>* only);

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    LONG refs_ = 1;
    Microsoft::WRL::ComPtr<IOleClientSite> site_;
    Microsoft::WRL::ComPtr<IOleInPlaceSite> inPlaceSite_;
    SIZEL extent_;
    HWND window_ = nullptr;
    Properties properties_;
    bool soundAllowed_ = true;
    // What changed in the client area since a host last took it (IMovieDamage).
    std::vector<swf::IntRect> hostDamage_;
    ConnectionPoint events_;
    ConnectionPoint propertyNotify_;
    PlayerThread player_;  // last: it stops first
};

}  // namespace flashcontrol
