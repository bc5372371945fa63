/*
 * Hosts an ActiveX control inside a window of the program. OleControl holds the control's
 * interfaces and one Site, the object through which the control calls back; Site answers from its
 * owner's parent_, width_ and height_, so these must be set before the control is activated.
 * Activation ends by subclassing the control's window. From then on its messages run through
 * SubclassProc, which may call the paint listener, to the previous procedure, while PaintTo calls
 * that procedure directly. Teardown detaches Site from its owner, because the control may still
 * hold references to it.
 */
#include "winapp/olecontainer.h"

#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/textconv.h"

#include <ocidl.h>
#include <olectl.h>

using Microsoft::WRL::ComPtr;

namespace winapp {

namespace {

const char kSubclassProperty[] = "winapp.OleControl";       // the container that subclassed the window
const char kNextProcProperty[] = "winapp.OleControl.next";  // the procedure that ours passes messages to

[[noreturn]] void raise(const std::string& message, HRESULT code = E_FAIL) { throw EOleError(message, code); }

// Falls back to the bare code when the system has no text for it: E_FAIL would give "OLE error
// 80004005".
std::string HresultText(HRESULT hr) {
    std::string text = SystemErrorText(static_cast<unsigned long>(hr));
    return text.empty() ? Format("OLE error %08lX", static_cast<unsigned long>(hr)) : text;
}

void Check(HRESULT hr) {
    if (FAILED(hr)) raise(HresultText(hr), hr);
}

int LogicalPixelsPerInch(bool horizontal) {
    const WindowDc screen(nullptr);
    const int ppi = GetDeviceCaps(screen.get(), horizontal ? LOGPIXELSX : LOGPIXELSY);
    // PixelsToHimetric divides by this result, so a zero from the device must not get through.
    return ppi > 0 ? ppi : 96;
}

}  // namespace

// An inch is 2540 HIMETRIC units, and MulDiv rounds to the nearest one: at 96 pixels per inch, 100
// pixels give 254000 / 96 = 2645.8, thus 2646, and HimetricToPixels turns 2646 back into 100.
int PixelsToHimetric(int pixels, bool horizontal) { return MulDiv(pixels, 2540, LogicalPixelsPerInch(horizontal)); }

int HimetricToPixels(int himetric, bool horizontal) { return MulDiv(himetric, LogicalPixelsPerInch(horizontal), 2540); }

// The event sink: an object of its own (its IDispatch is not the site's ambient one), whose
// lifetime is the site's. The program handles no event of the control, so each is dropped.
class OleControl::EventSink : public IDispatch {
public:
    // Stores the pointer without AddRef: the sink is a member of Site, and a counted reference to
    // its own holder would keep both alive for good.
    EventSink(IUnknown* site, const IID& iid) : site_(site), iid_(iid) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        // The event interface is answered with the plain IDispatch pointer, which is enough for a
        // dispatch interface, as its events arrive through Invoke.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == iid_) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counting on the site means that a control that still holds the sink keeps the whole Site in
    // memory, this member included.
    STDMETHODIMP_(ULONG) AddRef() override { return site_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return site_->Release(); }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }

private:
    IUnknown* site_;
    IID iid_;
};

// The container's side of the control: one object, one reference count, every site
// interface of it, plus the event sink above.
class OleControl::Site : public IOleClientSite,
                         public IOleInPlaceSite,
                         public IOleInPlaceFrame,
                         public IOleControlSite,
                         public IDispatch,
                         public IPropertyNotifySink {
public:
    Site(OleControl* owner, const IID& eventIid)
        : owner_(owner), events_(static_cast<IOleClientSite*>(this), eventIid) {}

    // After this the site may outlive its owner; GetWindow and GetWindowContext test owner_ for
    // that reason.
    void Detach() { owner_ = nullptr; }
    IDispatch* Events() { return &events_; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        // IUnknown must come from the same base on each request, since COM compares these pointers
        // to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
        else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else if (riid == IID_IOleControlSite) *out = static_cast<IOleControlSite*>(this);
        else if (riid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else if (riid == IID_IPropertyNotifySink) *out = static_cast<IPropertyNotifySink*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        // The destructor is private, so a Site ends by its count alone. The count is returned from
        // a local, as refs_ is gone after the delete.
        if (left == 0) delete this;
        return left;
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return S_OK; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, shared by the in-place site and the frame: both are our host window.
    STDMETHODIMP GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = owner_ ? owner_->parent_ : nullptr;
        return *window ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        if (!frame || !document || !position || !clip || !info) return E_POINTER;
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *document = nullptr;
        // The control sits at the parent's origin and is not clipped: at 320 by 240 both
        // rectangles are {0, 0, 320, 240}. After Detach they are empty.
        const RECT area = owner_ ? RECT{0, 0, owner_->width_, owner_->height_} : RECT{};
        *position = area;
        *clip = area;
        info->fMDIApp = FALSE;
        info->hwndFrame = owner_ ? owner_->parent_ : nullptr;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow, IOleInPlaceFrame: no tool space, menus or status line to share.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
    STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
    STDMETHODIMP GetExtendedControl(IDispatch** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(LPMSG, DWORD) override { return S_FALSE; }
    STDMETHODIMP OnFocus(BOOL) override { return S_OK; }
    STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties. The control runs in user mode with a live UI;
    // everything else (colours, font, ...) is left to the control's defaults.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        // Tested as a bit, because callers may combine a property get with DISPATCH_METHOD.
        if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        if (id != DISPID_AMBIENT_USERMODE && id != DISPID_AMBIENT_UIDEAD) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = id == DISPID_AMBIENT_USERMODE ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPropertyNotifySink: nothing of ours mirrors the control's properties.
    STDMETHODIMP OnChanged(DISPID) override { return S_OK; }
    STDMETHODIMP OnRequestEdit(DISPID) override { return S_OK; }

private:
    virtual ~Site() = default;

    LONG refs_ = 1;
    OleControl* owner_;
    EventSink events_;
};

OleControl::OleControl(const CLSID& clsid, const IID& eventIid) : eventIid_(eventIid) {
    ComPtr<IOleObject> object;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IOleObject,
                           reinterpret_cast<void**>(object.GetAddressOf())));
    Create(object.Get());
}

OleControl::OleControl(IOleObject* object, const IID& eventIid) : eventIid_(eventIid) {
    if (!object) raise(HresultText(E_POINTER), E_POINTER);
    Create(object);
}

void OleControl::Create(IOleObject* object) {
    object_ = object;
    // Optional: without this interface persist_ stays null and Activate skips InitNew.
    object_.As(&persist_);
    SIZEL extent{};
    // A control that reports no extent starts at 0 by 0. An extent of 5080 by 2540 becomes 192 by
    // 96 pixels at 96 pixels per inch.
    if (SUCCEEDED(object_->GetExtent(DVASPECT_CONTENT, &extent))) {
        width_ = HimetricToPixels(extent.cx, true);
        height_ = HimetricToPixels(extent.cy, false);
    }
    site_.Attach(new Site(this, eventIid_));  // made with the one reference that we hold
}

// The order counts. Deactivation and Close come while the subclass is still in place, so a window
// that the control destroys here passes WM_NCDESTROY through SubclassProc, which clears window_.
// The connections are cut while object_ is still held, as Disconnect needs it. Unsubclass then
// deals with a window that still exists, and Detach must come before site_ is released.
OleControl::~OleControl() {
    if (inPlace_) inPlace_->InPlaceDeactivate();
    object_->Close(OLECLOSE_NOSAVE);
    Disconnect(IID_IPropertyNotifySink, propertyCookie_);
    Disconnect(eventIid_, eventCookie_);
    object_->SetClientSite(nullptr);
    inPlace_.Reset();
    persist_.Reset();
    object_.Reset();
    Unsubclass();
    site_->Detach();
    site_.Reset();
}

void OleControl::SetWidth(int width) { Resize(width, height_); }

void OleControl::SetHeight(int height) { Resize(width_, height); }

// SetExtent comes first, so a refusal leaves the stored size and the window as they were. An
// active control also needs its rectangle in pixels: 192 by 96 at 96 pixels per inch is sent as
// the extent 5080 by 2540, then as the area {0, 0, 192, 96}.
void OleControl::Resize(int width, int height) {
    SIZEL extent{PixelsToHimetric(width, true), PixelsToHimetric(height, false)};
    if (FAILED(object_->SetExtent(DVASPECT_CONTENT, &extent))) return;
    width_ = width;
    height_ = height;
    if (inPlace_) {
        const RECT area{0, 0, width_, height_};
        inPlace_->SetObjectRects(&area, &area);
    }
}

void OleControl::SetParentWindow(HWND parent) {
    // inPlace_ marks a control that is already active. parent_ changes along with the window,
    // since Site reports it as the host.
    if (inPlace_) {
        parent_ = parent;
        SetParent(window_, parent);
        return;
    }
    Activate(parent);
}

// The control calls Site during these steps, so parent_ is set first. The client site precedes
// InitNew so that the control can read ambient properties while it initialises, and the sinks are
// connected before the verb so that notifications during activation have a receiver. The window is
// asked for after the verb, as activation is what gives the control one.
void OleControl::Activate(HWND parent) {
    parent_ = parent;
    IOleClientSite* site = static_cast<IOleClientSite*>(site_.Get());
    Check(object_->SetClientSite(site));
    if (persist_) Check(persist_->InitNew());
    propertyCookie_ = Connect(IID_IPropertyNotifySink, static_cast<IPropertyNotifySink*>(site_.Get()));
    eventCookie_ = Connect(eventIid_, site_->Events());
    ComPtr<IOleControl> control;
    if (SUCCEEDED(object_.As(&control))) control->OnAmbientPropertyChange(DISPID_UNKNOWN);
    RECT area{0, 0, width_, height_};
    Check(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, parent, &area));
    if (FAILED(object_.As(&inPlace_))) raise("The control has no in-place object");
    HWND window = nullptr;
    if (FAILED(inPlace_->GetWindow(&window)) || !window) raise("The control has no window");
    Subclass(window);
}

// A control without the connection point is simply not listened to.
DWORD OleControl::Connect(const IID& iid, IUnknown* sink) {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (SUCCEEDED(object_.As(&container)) && SUCCEEDED(container->FindConnectionPoint(iid, &point)))
        point->Advise(sink, &cookie);
    return cookie;
}

// A zero cookie means no connection. It is cleared whatever the outcome, so a second call does
// nothing.
void OleControl::Disconnect(const IID& iid, DWORD& cookie) {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (cookie && SUCCEEDED(object_.As(&container)) && SUCCEEDED(container->FindConnectionPoint(iid, &point)))
        point->Unadvise(cookie);
    cookie = 0;
}

void OleControl::SetProperty(DISPID id, const VARIANT& value) {
    ComPtr<IDispatch> dispatch;
    Check(object_.As(&dispatch));
    // A flat copy, not VariantCopy: a string or object inside still belongs to the caller and must
    // not be cleared here.
    VARIANT argument = value;  // Invoke does not change its arguments
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &named, 1, 1};
    ExceptionInfo exception;
    const HRESULT hr =
        dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, exception.get(), nullptr);
    // The control's own description and scode are preferred; without them the system's text for
    // the code and hr itself are used. FillIn runs before the fields are read, as EXCEPINFO lets a
    // server supply them late.
    if (hr == DISP_E_EXCEPTION) {
        exception.FillIn();
        const std::string message = exception->bstrDescription ? WideToAnsi(exception->bstrDescription) : std::string();
        const HRESULT code = exception->scode ? exception->scode : hr;
        raise(message.empty() ? HresultText(code) : message, code);
    }
    Check(hr);
}

void OleControl::SetProperty(DISPID id, const std::wstring& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // The length is passed, so embedded null characters are kept. The string belongs to this
    // method, which frees it on success and on error alike.
    value.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    if (!value.bstrVal) raise(HresultText(E_OUTOFMEMORY), E_OUTOFMEMORY);
    try {
        SetProperty(id, value);
    } catch (...) {
        VariantClear(&value);
        throw;
    }
    VariantClear(&value);
}

void OleControl::PaintTo(HDC dc) {
    if (!window_) return;
    // An error that the control raises while it paints is discarded: the caller's tick ends
    // normally and the next one paints again.
    try {
        // Calls the procedure from before the subclassing, so SubclassProc is not entered and a
        // paint listener may itself call PaintTo without being called again. CallWindowProcA is
        // needed because the stored value may be a special handle instead of a function address.
        CallWindowProcA(originalProc_, window_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        CallWindowProcA(originalProc_, window_, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (...) {
    }
}

// The container watches the control's window so that it never paints through a window that
// is gone, whoever destroyed it. The next procedure of the chain is kept on the window itself:
// when another procedure subclassed the window after us, ours cannot leave the chain, and it
// must still pass every message on after the container is gone.
void OleControl::Subclass(HWND window) {
    // SubclassProc is static and gets just a window handle, so it finds the container through a
    // window property.
    window_ = window;
    SetPropA(window, kSubclassProperty, this);
    originalProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OleControl::SubclassProc)));
    SetPropA(window, kNextProcProperty, reinterpret_cast<HANDLE>(originalProc_));
}

// If our procedure is still the outermost, the previous one is put back and both properties go. If
// another was installed after it, ours stays in the chain and keeps the next procedure's property,
// but loses the container's, so it no longer reaches this object. Clearing window_ turns PaintTo
// and a second call into no-ops.
void OleControl::Unsubclass() {
    if (!window_) return;
    if (IsWindow(window_)) {
        RemovePropA(window_, kSubclassProperty);
        if (GetWindowLongPtrA(window_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&OleControl::SubclassProc)) {
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc_));
            RemovePropA(window_, kNextProcProperty);
        }
    }
    window_ = nullptr;
}

LRESULT CALLBACK OleControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read first, because WM_NCDESTROY removes the property below and must still be passed on. If
    // a message arrives here after that, the property is missing and the default procedure takes
    // it.
    const auto next = reinterpret_cast<WNDPROC>(GetPropA(window, kNextProcProperty));
    if (!next) return DefWindowProcA(window, message, wParam, lParam);
    // The system sends WM_PAINT with a zero wParam; one that carries a device context is not
    // announced. A listener's error stops here, so the control still gets the message and can
    // validate its window.
    if (message == WM_PAINT && !wParam) {
        auto* self = static_cast<OleControl*>(GetPropA(window, kSubclassProperty));
        if (self && self->paintListener_) {
            try {
                self->paintListener_();
            } catch (...) {
            }
        }
    }
    if (message == WM_NCDESTROY) {
        // Unsubclass clears window_, so the container no longer touches the dying window. The
        // removals after it cover a window whose container is already gone, or one where another
        // procedure sits above ours and Unsubclass left a property.
        if (auto* self = static_cast<OleControl*>(GetPropA(window, kSubclassProperty))) self->Unsubclass();
        RemovePropA(window, kSubclassProperty);
        RemovePropA(window, kNextProcProperty);
    }
    return CallWindowProcA(next, window, message, wParam, lParam);
}

}  // namespace winapp
