// The ActiveX container against a recording control: each step of the container is one call
// on our side, and the control's log must show exactly the calls the step stands for, in
// their order. Failing calls of the control must come back as EOleError with a message.
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/olecontainer.h"

#include <gtest/gtest.h>
#include <wrl/client.h>
#include <olectl.h>

#include <map>
#include <string>
#include <vector>

using winapp::OleControl;

namespace {

// {6E1D2F30-5C4B-4A8E-9F21-3B7C0D5E8A11}: the recording control's event interface.
const IID kEventIid = {0x6E1D2F30, 0x5C4B, 0x4A8E, {0x9F, 0x21, 0x3B, 0x7C, 0x0D, 0x5E, 0x8A, 0x11}};

using Log = std::vector<std::string>;

// Declared early because a point keeps a pointer to its control, while the point's methods that
// call the control are defined below, once the control's class is complete.
class RecordingControl;

// One connection point of the recording control; it shares the control's count.
class RecordingPoint : public IConnectionPoint {
public:
    // The iid decides which interface a sink must answer for in Advise; the name only appears in
    // the log entries.
    RecordingPoint(RecordingControl* owner, const IID& iid, const char* name) : owner_(owner), iid_(iid), name_(name) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
        *iid = iid_;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Holds one reference from a successful Advise until Unadvise gives it back, and is null while
    // nothing is connected. It is public so that a test can call the sink as a control would.
    IUnknown* sink = nullptr;

private:
    // Not counted: the point is a member of its owner and so cannot outlive it.
    RecordingControl* owner_;
    IID iid_;
    std::string name_;
};

// Records every call that the container makes; calls named in fail return that result.
class RecordingControl : public IOleObject,
                         public IOleInPlaceObject,
                         public IOleControl,
                         public IPersistStreamInit,
                         public IDispatch,
                         public IConnectionPointContainer {
public:
    Log log;
    // The key is the full log text with its arguments, such as "DoVerb(-5, 0,0,192,96)". A key
    // that differs by one blank never matches, and the call then succeeds.
    std::map<std::string, HRESULT> fail;
    // Keyed like fail, but looked up first: for a call listed in both maps, Invoke answers with
    // the exception.
    std::map<std::string, std::wstring> exceptionText;  // Invoke: DISP_E_EXCEPTION with this text
    // In HIMETRIC units, 2540 to the inch, so 5080 is two inches.
    SIZEL extent{5080, 2540};                           // 192 × 96 pixels at 96 dpi
    // Starts at 1 for the test's own reference. A container that gives back everything it took
    // brings the count to 1 again.
    LONG refs = 1;
    winapp::Window window;
    IOleClientSite* site = nullptr;
    RecordingPoint propertyPoint{this, IID_IPropertyNotifySink, "PropertyNotifySink"};
    RecordingPoint eventPoint{this, kEventIid, "Events"};
    // A shallow copy: its argument pointers still belong to the caller and may be stale once
    // Invoke has returned. Only the counts can be read later, which is why the value and the named
    // id have copies of their own.
    DISPPARAMS lastPut{};
    VARIANT lastValue{};
    DISPID lastNamed = 0;

    // Destroying the window still sends messages to WindowProc, which uses this object, so that
    // comes first. The site is released here only if no SetClientSite(null) has done so already.
    ~RecordingControl() {
        window.reset();  // before the site goes
        if (site) site->Release();
        VariantClear(&lastValue);
    }

    // The call is logged before its result is looked up, so a call that is told to fail appears in
    // the log too.
    HRESULT result(const std::string& call) {
        log.push_back(call);
        const auto f = fail.find(call);
        return f == fail.end() ? S_OK : f->second;
    }

    // Each base interface carries its own IUnknown, and the casts yield different addresses.
    // IUnknown therefore goes through IOleObject every time, since COM identifies an object by
    // that one pointer.
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
        else if (riid == IID_IOleControl) *out = static_cast<IOleControl*>(this);
        else if (riid == IID_IPersistStreamInit) *out = static_cast<IPersistStreamInit*>(this);
        else if (riid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else if (riid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }  // lives on the test's stack

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* s) override {
        // The new site is referenced before the old one is released, so setting the same site
        // twice cannot drop its last reference. The site is kept even when the logged result is a
        // failure.
        if (s) s->AddRef();
        if (site) site->Release();
        site = s;
        return result(s ? "SetClientSite" : "SetClientSite(null)");
    }
    STDMETHODIMP GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return result("SetHostNames"); }
    STDMETHODIMP Close(DWORD option) override { return result("Close(" + std::to_string(option) + ")"); }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    // The log entry holds the verb and the rectangle's four edges, which makes the size part of
    // the key: a 300 by 200 area gives "DoVerb(-5, 0,0,300,200)". A failing verb returns before
    // any window is made.
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT r) override {
        const HRESULT hr =
            result("DoVerb(" + std::to_string(verb) + ", " + std::to_string(r->left) + "," + std::to_string(r->top) +
                   "," + std::to_string(r->right) + "," + std::to_string(r->bottom) + ")");
        if (FAILED(hr)) return hr;
        // The last argument hands this object to WindowProc, which stores it with the window
        // during WM_NCCREATE.
        window.reset(CreateWindowExA(0, "RecordingControlWindow", "", WS_CHILD | WS_VISIBLE, r->left, r->top,
                                     r->right - r->left, r->bottom - r->top, parent, nullptr, GetModuleHandleA(nullptr),
                                     this));
        return S_OK;
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
        const HRESULT hr = result("SetExtent(" + std::to_string(aspect) + ", " + std::to_string(size->cx) + "," +
                                  std::to_string(size->cy) + ")");
        // A refused size leaves the old extent in place, so a later GetExtent still reports what
        // the control really has.
        if (SUCCEEDED(hr)) extent = *size;
        return hr;
    }
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override {
        const HRESULT hr = result("GetExtent(" + std::to_string(aspect) + ")");
        *size = extent;
        return hr;
    }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    STDMETHODIMP GetWindow(HWND* w) override {
        *w = window.get();
        // The handle is written whatever the result is, and is null until DoVerb has made the
        // window. A caller has to go by the HRESULT.
        return result("GetWindow");
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override { return result("InPlaceDeactivate"); }
    STDMETHODIMP UIDeactivate() override { return E_NOTIMPL; }
    // Only the right and bottom edges are logged; for a rectangle that starts at 0,0 they are the
    // width and height.
    STDMETHODIMP SetObjectRects(LPCRECT r, LPCRECT) override {
        return result("SetObjectRects(" + std::to_string(r->right) + "," + std::to_string(r->bottom) + ")");
    }
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID id) override {
        return result("OnAmbientPropertyChange(" + std::to_string(id) + ")");
    }
    STDMETHODIMP FreezeEvents(BOOL) override { return E_NOTIMPL; }

    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    // Load and InitNew are logged under different names, so the log shows which way the container
    // initialised the control.
    STDMETHODIMP Load(LPSTREAM) override { return result("Load"); }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override { return result("InitNew"); }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO* exception,
                        UINT*) override {
        // The entry reads id, flags, locale: putting property 102 gives "Invoke(102, 4, 0)". The
        // argument's value is not part of it and is kept in lastValue.
        const std::string call =
            "Invoke(" + std::to_string(id) + ", " + std::to_string(flags) + ", " + std::to_string(locale) + ")";
        lastPut = *params;
        // The array of named ids may be null when the count is 0, so the count is checked first.
        lastNamed = params->cNamedArgs ? params->rgdispidNamedArgs[0] : 0;
        VariantClear(&lastValue);
        // VariantCopy duplicates a string, so the test can read it after the caller has freed its
        // own. The VariantClear above frees the copy left by the previous call.
        if (params->cArgs) VariantCopy(&lastValue, &params->rgvarg[0]);
        const auto text = exceptionText.find(call);
        if (text != exceptionText.end()) {
            // This path returns without going through result(), so it has to log the call itself.
            log.push_back(call);
            // The string passes to the caller, who must free it, as is the rule for EXCEPINFO.
            exception->bstrDescription = SysAllocString(text->second.c_str());
            exception->scode = E_FAIL;
            return DISP_E_EXCEPTION;
        }
        return result(call);
    }

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        RecordingPoint* p = iid == IID_IPropertyNotifySink ? &propertyPoint : iid == kEventIid ? &eventPoint : nullptr;
        *out = p;
        if (!p) return CONNECT_E_NOCONNECTION;
        // The reference is counted on the control, so a connection point that is never released
        // shows up in refs.
        p->AddRef();
        return S_OK;
    }

    // Until WM_NCCREATE has stored the pointer, self is null and messages go to the default
    // procedure.
    static LRESULT CALLBACK WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrA(w, GWLP_USERDATA, LONG_PTR(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<RecordingControl*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        // A WM_PAINT from the system has a wParam of 0 and falls through to the default procedure,
        // so only paints that carry a device context are logged.
        if (self && (message == WM_ERASEBKGND || message == WM_PAINT) && wParam) {
            self->log.push_back(std::string(message == WM_PAINT ? "WM_PAINT" : "WM_ERASEBKGND") +
                                (wParam == self->expectedDC ? "(dc)" : "(other)"));
            // Gives 1 for an erase, which says the background is done, and 0 for a paint.
            return message == WM_ERASEBKGND;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
    // While this is 0, no logged message can match it, because those have a nonzero wParam; they
    // are then marked "(other)".
    WPARAM expectedDC = 0;
};

// The point answers IUnknown with itself and not with the control: it shares the control's count
// but is a separate COM object.
STDMETHODIMP RecordingPoint::QueryInterface(REFIID riid, void** out) {
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *out = this;
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
STDMETHODIMP_(ULONG) RecordingPoint::AddRef() { return owner_->AddRef(); }
STDMETHODIMP_(ULONG) RecordingPoint::Release() { return owner_->Release(); }
STDMETHODIMP RecordingPoint::Advise(IUnknown* s, DWORD* cookie) {
    // The sink must answer for the interface it is connected to.
    IUnknown* typed = nullptr;
    // The reference that is kept comes from this query, not from s, so Unadvise has exactly one to
    // release.
    if (FAILED(s->QueryInterface(iid_, reinterpret_cast<void**>(&typed)))) return CONNECT_E_CANNOTCONNECT;
    sink = typed;
    *cookie = 7;
    return owner_->result("Advise(" + name_ + ")");
}
STDMETHODIMP RecordingPoint::Unadvise(DWORD cookie) {
    // The sink is released whatever the cookie is. The cookie goes into the log, where a test can
    // see that it is the 7 that Advise handed out.
    if (sink) sink->Release();
    sink = nullptr;
    return owner_->result("Unadvise(" + name_ + ", " + std::to_string(cookie) + ")");
}

// Read from the screen at run time, so that the expected sizes hold at any display scaling.
int dpiX() {
    const winapp::WindowDc screen(nullptr);
    return GetDeviceCaps(screen.get(), LOGPIXELSX);
}

// Each test's container is a local and goes before TearDown leaves OLE. The control is a member
// and outlives the container, so its log and count can still be read afterwards.
class OleContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        OleInitialize(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingControl::WindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RecordingControlWindow";
        // The class stays registered for the whole process, so from the second test on this call
        // fails and the first registration serves. The result is not checked for that reason.
        RegisterClassA(&wc);
        parent.reset(
            CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        parent.reset();
        OleUninitialize();
    }
    // MulDiv rounds to the nearest unit: 640 pixels at 96 dpi give 16933, and 480 give 12700.
    std::string himetric(int pixels, int ppi) { return std::to_string(MulDiv(pixels, 2540, ppi)); }

    winapp::Window parent;
    RecordingControl control;
};

TEST_F(OleContainerTest, CreateTakesTheNaturalExtentAsFirstSize) {
    // Computed from the real dpi so that it converts back to exactly 192 by 96 pixels; at 120 dpi
    // the width would be 4064 units.
    control.extent = SIZEL{MulDiv(192, 2540, dpiX()), MulDiv(96, 2540, dpiX())};
    OleControl host(&control, kEventIid);
    EXPECT_EQ(control.log, (Log{"GetExtent(1)"}));
    EXPECT_EQ(host.Width(), 192);
    EXPECT_EQ(host.Height(), 96);
    EXPECT_EQ(host.Handle(), nullptr);
}

TEST_F(OleContainerTest, SizeIsPassedInHimetricOnceForEachSide) {
    OleControl host(&control, kEventIid);
    // The height is read before any change, because the first SetExtent must carry the new width
    // with the old height.
    const int h = host.Height(), ppi = dpiX();
    control.log.clear();
    host.SetWidth(640);
    host.SetHeight(480);
    EXPECT_EQ(control.log, (Log{"SetExtent(1, " + himetric(640, ppi) + "," + himetric(h, ppi) + ")",
                                "SetExtent(1, " + himetric(640, ppi) + "," + himetric(480, ppi) + ")"}));
    EXPECT_EQ(host.Width(), 640);
    EXPECT_EQ(host.Height(), 480);
    // A control that refuses a size keeps its previous one.
    control.fail["SetExtent(1, " + himetric(100, ppi) + "," + himetric(480, ppi) + ")"] = E_FAIL;
    // The failing key names both sides, 100 by 480, since each setter sends the complete size.
    host.SetWidth(100);
    EXPECT_EQ(host.Width(), 640);
}

TEST_F(OleContainerTest, ActivationRunsItsStepsInOrderAndSubclassesTheWindow) {
    OleControl host(&control, kEventIid);
    // The size is set before activation because the rectangle given to DoVerb must show it.
    host.SetWidth(300);
    host.SetHeight(200);
    control.log.clear();
    host.SetParentWindow(parent.get());
    // The whole log is compared, so an extra, missing or reordered call fails the test. Both sinks
    // are expected to be connected before the verb makes the window.
    EXPECT_EQ(control.log, (Log{"SetClientSite", "InitNew", "Advise(PropertyNotifySink)", "Advise(Events)",
                                "OnAmbientPropertyChange(-1)", "DoVerb(-5, 0,0,300,200)", "GetWindow"}));
    ASSERT_NE(control.window.get(), nullptr);
    EXPECT_EQ(GetParent(control.window.get()), parent.get());
    EXPECT_EQ(host.Handle(), control.window.get());
    EXPECT_NE(GetWindowLongPtrA(control.window.get(), GWLP_WNDPROC), LONG_PTR(RecordingControl::WindowProc))
        << "the container subclasses the control's window";
}

TEST_F(OleContainerTest, SiteAnswersEachInterfaceItIsAskedFor) {
    OleControl host(&control, kEventIid);
    host.SetParentWindow(parent.get());
    ASSERT_NE(control.site, nullptr);
    Microsoft::WRL::ComPtr<IUnknown> identity;
    ASSERT_EQ(control.site->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())), S_OK);
    for (const IID* iid : {&IID_IOleClientSite, &IID_IOleInPlaceSite, &IID_IOleInPlaceFrame, &IID_IOleControlSite,
                           &IID_IDispatch, &IID_IPropertyNotifySink}) {
        Microsoft::WRL::ComPtr<IUnknown> p, back;
        ASSERT_EQ(control.site->QueryInterface(*iid, reinterpret_cast<void**>(p.GetAddressOf())), S_OK);
        // Asking any interface of a COM object for IUnknown must give the same pointer, so
        // comparing these pointers shows whether one object stands behind them all.
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(back.GetAddressOf()));
        EXPECT_EQ(back.Get(), identity.Get()) << "one object behind every site interface";
    }
    Microsoft::WRL::ComPtr<IOleInPlaceSite> inPlace;
    Microsoft::WRL::ComPtr<IOleInPlaceFrame> frame;
    ASSERT_EQ(control.site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlace.GetAddressOf())),
              S_OK);
    ASSERT_EQ(control.site->QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(frame.GetAddressOf())), S_OK);
    // Compared as raw addresses, since the two pointers have different types and each interface
    // has its own GetWindow.
    EXPECT_NE(static_cast<void*>(inPlace.Get()), static_cast<void*>(frame.Get()))
        << "the frame is not the in-place site";
    HWND w = nullptr;
    EXPECT_EQ(inPlace->GetWindow(&w), S_OK);
    EXPECT_EQ(w, parent.get());

    // Ambient properties: user mode, nothing else.
    Microsoft::WRL::ComPtr<IDispatch> ambient;
    ASSERT_EQ(control.site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ambient.GetAddressOf())), S_OK);
    DISPPARAMS none{};
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(
        ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(value.vt, VT_BOOL);
    EXPECT_EQ(value.boolVal, VARIANT_TRUE);
    EXPECT_EQ(
        ambient->Invoke(DISPID_AMBIENT_BACKCOLOR, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);

    // The event sink is an object of its own that takes the event interface and drops events.
    ASSERT_NE(control.eventPoint.sink, nullptr);
    Microsoft::WRL::ComPtr<IDispatch> events;
    ASSERT_EQ(control.eventPoint.sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(events.GetAddressOf())),
              S_OK);
    // The result, exception and argument-error pointers are all null, and the sink still has to
    // answer S_OK.
    EXPECT_EQ(events->Invoke(-609, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(OleContainerTest, PropertyPutPassesOneStringWithTheNamedArgument) {
    OleControl host(&control, kEventIid);
    host.SetParentWindow(parent.get());
    control.log.clear();
    host.SetProperty(102, std::wstring(L"C:\\movies\\Sunset.swf"));
    EXPECT_EQ(control.log, (Log{"Invoke(102, 4, 0)"}));
    EXPECT_EQ(control.lastPut.cArgs, 1u);
    EXPECT_EQ(control.lastPut.cNamedArgs, 1u);
    EXPECT_EQ(control.lastNamed, DISPID_PROPERTYPUT);
    // Reads the control's own copy, as the container's argument need not exist after SetProperty
    // has returned.
    ASSERT_EQ(control.lastValue.vt, VT_BSTR);
    EXPECT_STREQ(control.lastValue.bstrVal, L"C:\\movies\\Sunset.swf");
}

TEST_F(OleContainerTest, PaintHandsEraseThenPaintWithTheDeviceContext) {
    OleControl host(&control, kEventIid);
    const winapp::MemoryDc dc(CreateCompatibleDC(nullptr));
    host.PaintTo(dc.get());  // before activation: nothing
    host.SetParentWindow(parent.get());
    control.log.clear();
    // Set before painting, so that "(dc)" in the log proves the container passed this very context
    // and not another.
    control.expectedDC = reinterpret_cast<WPARAM>(dc.get());
    host.PaintTo(dc.get());
    EXPECT_EQ(control.log, (Log{"WM_ERASEBKGND(dc)", "WM_PAINT(dc)"}));
}

TEST_F(OleContainerTest, DestroyClosesDisconnectsAndReleasesEverything) {
    WNDPROC original = nullptr;
    {
        OleControl host(&control, kEventIid);
        host.SetParentWindow(parent.get());
        original = reinterpret_cast<WNDPROC>(RecordingControl::WindowProc);
        control.log.clear();
    }
    // The log was cleared just before the scope ended, so these entries come from the container's
    // destructor alone. The control only records InPlaceDeactivate and Close, so its window
    // survives and its procedure can be checked below.
    EXPECT_EQ(control.log, (Log{"InPlaceDeactivate", "Close(1)", "Unadvise(PropertyNotifySink, 7)",
                                "Unadvise(Events, 7)", "SetClientSite(null)"}));
    EXPECT_EQ(control.refs, 1) << "every reference the container took is given back";
    EXPECT_EQ(GetWindowLongPtrA(control.window.get(), GWLP_WNDPROC), LONG_PTR(original))
        << "the window procedure is given back";
}

// Another procedure that subclasses the control's window after the container did.
WNDPROC laterNext = nullptr;
LRESULT CALLBACK LaterSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(laterNext, window, message, wParam, lParam);
}

TEST_F(OleContainerTest, ContainerGoneUnderALaterSubclassStillPassesMessagesOn) {
    {
        OleControl host(&control, kEventIid);
        host.SetParentWindow(parent.get());
        // The call returns the procedure that was in place, here the container's, so messages run
        // from LaterSubclass through it to the control's WindowProc.
        laterNext = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control.window.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterSubclass)));
    }
    // Putting the original procedure back at this point would cut the later subclass out of the
    // chain.
    EXPECT_EQ(GetWindowLongPtrA(control.window.get(), GWLP_WNDPROC), LONG_PTR(&LaterSubclass))
        << "the later subclass stays in front";
    {
        const winapp::MemoryDc dc(CreateCompatibleDC(nullptr));
        control.expectedDC = reinterpret_cast<WPARAM>(dc.get());
        control.log.clear();
        SendMessageA(control.window.get(), WM_PAINT, control.expectedDC, 0);
        EXPECT_EQ(control.log, (Log{"WM_PAINT(dc)"})) << "the message went through the whole chain";
    }
    // Whatever is left of the container on the window goes with it.
    EXPECT_TRUE(DestroyWindow(control.window.release()));
}

TEST_F(OleContainerTest, WindowDestroyedByTheControlIsNeverPaintedAgain) {
    OleControl host(&control, kEventIid);
    host.SetParentWindow(parent.get());
    DestroyWindow(control.window.release());
    EXPECT_EQ(host.Handle(), nullptr);
    control.log.clear();
    // The temporary device context lives until the end of the full expression, so it is valid
    // throughout the call.
    host.PaintTo(winapp::MemoryDc(CreateCompatibleDC(nullptr)).get());
    EXPECT_TRUE(control.log.empty());
}

// Each failing step raises EOleError with the system's or the control's message, and the
// HRESULT by which a caller tells failures apart.
TEST_F(OleContainerTest, FailingStepsRaiseTheirMessage) {
    struct Case {
        // Used as a key in fail, so it must equal the log text. The DoVerb entry relies on the 192
        // by 96 extent set in the loop.
        const char* call;
        HRESULT hr;
        const char* expectedText;  // null: the system's text for hr
    } cases[] = {
        {"SetClientSite", E_ACCESSDENIED, nullptr},
        {"InitNew", E_OUTOFMEMORY, nullptr},
        {"DoVerb(-5, 0,0,192,96)", E_INVALIDARG, nullptr},
        {"GetWindow", E_FAIL, "The control has no window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A fresh control for each case, declared before its host so that it outlives the host
        // even when activation stopped halfway.
        RecordingControl failing;
        failing.extent = SIZEL{MulDiv(192, 2540, dpiX()), MulDiv(96, 2540, dpiX())};
        failing.fail[c.call] = c.hr;
        OleControl host(&failing, kEventIid);
        try {
            host.SetParentWindow(parent.get());
            ADD_FAILURE() << "no error";
        } catch (const winapp::EOleError& e) {
            const std::string expected = c.expectedText ? c.expectedText : winapp::SystemErrorText(DWORD(c.hr));
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(e.what(), expected);
            EXPECT_EQ(e.Code(), c.hr);
        }
    }

    OleControl host(&control, kEventIid);
    host.SetParentWindow(parent.get());
    control.exceptionText["Invoke(102, 4, 0)"] = L"The movie cannot be played";
    try {
        host.SetProperty(102, std::wstring(L"x.swf"));
        ADD_FAILURE() << "no error";
    } catch (const winapp::EOleError& e) {
        EXPECT_STREQ(e.what(), "The movie cannot be played");
        EXPECT_EQ(e.Code(), E_FAIL) << "the code the control gave with its text";
    }
    control.fail["Invoke(102, 4, 0)"] = DISP_E_TYPEMISMATCH;
    // Without this the exception text would still be found first, and the plain failure would
    // never be returned.
    control.exceptionText.clear();
    try {
        host.SetProperty(102, std::wstring(L"x.swf"));
        ADD_FAILURE() << "no error";
    } catch (const winapp::EOleError& e) {
        EXPECT_EQ(e.Code(), DISP_E_TYPEMISMATCH);
    }
}

TEST_F(OleContainerTest, UnregisteredClassRaisesTheSystemsMessage) {
    // {0C6B5E2A-1D3F-4E7B-A9C8-5F4E3D2C1B0A}: registered nowhere.
    const CLSID nowhere = {0x0C6B5E2A, 0x1D3F, 0x4E7B, {0xA9, 0xC8, 0x5F, 0x4E, 0x3D, 0x2C, 0x1B, 0x0A}};
    try {
        OleControl host(nowhere, kEventIid);
        ADD_FAILURE() << "created";
    } catch (const winapp::EOleError& e) {
        // Wine's message table has no text for this code; then the code itself is the message.
        const std::string text = winapp::SystemErrorText(DWORD(REGDB_E_CLASSNOTREG));
        // 80040154 is REGDB_E_CLASSNOTREG written in hexadecimal.
        EXPECT_EQ(e.what(), text.empty() ? std::string("OLE error 80040154") : text);
        EXPECT_EQ(e.Code(), REGDB_E_CLASSNOTREG);
    }
}

}  // namespace
