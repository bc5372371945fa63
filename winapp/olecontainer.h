// A small in-place ActiveX control container: it creates a control by class identifier,
// sizes it, activates it in place inside a window of ours, sets its properties through its
// dispatch interface and has it paint into a device context that we hand it.
//
// The order of the steps is fixed: construct (create), SetWidth/SetHeight (size),
// SetParentWindow (activate), SetProperty (load), PaintTo (paint), destructor (destroy).
// Every failing step raises EOleError with the system's or the control's message and its HRESULT.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <ole2.h>
#include <wrl/client.h>

#include <functional>
#include <string>

namespace winapp {

// Pixels to HIMETRIC (0.01 mm) and back, at the screen's logical pixels per inch along
// x (horizontal) or y.
int PixelsToHimetric(int pixels, bool horizontal);
int HimetricToPixels(int himetric, bool horizontal);

class OleControl {
public:
    // Creates the control (in-process or local server) and takes its natural extent as its
    // first size. eventIid is its event (source) interface; the container connects a sink
    // to it that drops every event.
    OleControl(const CLSID& clsid, const IID& eventIid);
    // Hosts a control object that exists already (the create step without CoCreateInstance).
    OleControl(IOleObject* object, const IID& eventIid);
    ~OleControl();
    OleControl(const OleControl&) = delete;
    OleControl& operator=(const OleControl&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Each passes the new size to the control (IOleObject::SetExtent); a control that
    // refuses it keeps its previous size.
    void SetWidth(int width);
    void SetHeight(int height);

    // The first call activates the control in place as a child of parent, at (0, 0) with
    // the current size; a later call moves its window to another parent.
    void SetParentWindow(HWND parent);
    // The control's own window, or null before activation and after it is gone.
    HWND Handle() const { return window_; }

    // Another interface of the control, for what its dispatch interface does not offer;
    // E_NOINTERFACE as the control answers when it has none.
    HRESULT QueryInterface(REFIID iid, void** out) const { return object_->QueryInterface(iid, out); }

    // Property put through IDispatch::Invoke with the named argument DISPID_PROPERTYPUT.
    void SetProperty(DISPID id, const VARIANT& value);
    void SetProperty(DISPID id, const std::wstring& text);

    // Hands WM_ERASEBKGND, then WM_PAINT with dc in wParam straight to the control's own
    // window procedure. Does nothing before activation.
    void PaintTo(HDC dc);
    // Called whenever the system asks the control's window to paint itself (the control
    // invalidated it, as it does when it has a new picture), just before the control paints
    // it: a container that shows the picture elsewhere copies it then. Any error it raises
    // is discarded.
    void SetPaintListener(std::function<void()> listener) { paintListener_ = std::move(listener); }

private:
    class Site;
    class EventSink;

    void Create(IOleObject* object);
    void Resize(int width, int height);
    void Activate(HWND parent);
    DWORD Connect(const IID& iid, IUnknown* sink);
    void Disconnect(const IID& iid, DWORD& cookie);
    void Subclass(HWND window);
    void Unsubclass();
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    IID eventIid_;
    Microsoft::WRL::ComPtr<IOleObject> object_;
    Microsoft::WRL::ComPtr<IPersistStreamInit> persist_;
    Microsoft::WRL::ComPtr<IOleInPlaceObject> inPlace_;
    Microsoft::WRL::ComPtr<Site> site_;
    DWORD propertyCookie_ = 0, eventCookie_ = 0;
    int width_ = 0, height_ = 0;
    HWND parent_ = nullptr;
    HWND window_ = nullptr;
    WNDPROC originalProc_ = nullptr;
    std::function<void()> paintListener_;
};

}  // namespace winapp
