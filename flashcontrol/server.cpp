// The DLL's entry points: the class factory of the movie control, unloading, and
// registration (regsvr32, and regsvr32 /n /i:user for one user).
#include "flashcontrol/comboundary.h"
#include "flashcontrol/createcontrol.h"
#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"
#include "flashcontrol/module.h"
#include "flashcontrol/registration.h"
#include "winapp/handles.h"
#include "winapp/systemtext.h"

#include <olectl.h>

#include <cwchar>
#include <string>

using namespace flashcontrol;

namespace {

class ClassFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object: LockServer, not its references, keeps the DLL loaded.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return CreateControl(riid, out);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) LockModule();
        else UnlockModule();
        return S_OK;
    }
};

ClassFactory gFactory;

// HKEY_CLASSES_ROOT, or the user's own classes for "user".
HRESULT WithClassesKey(LPCWSTR scope, HRESULT (*action)(HKEY, const std::wstring&)) {
    return Guarded([&] {
        const std::wstring path = winapp::ModulePath(Module());
        if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
        if (!scope || _wcsicmp(scope, L"user") != 0) return action(HKEY_CLASSES_ROOT, path);
        winapp::RegistryKey classes;
        const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0,
                                            KEY_READ | KEY_WRITE, nullptr, classes.put(), nullptr);
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
        return action(classes.get(), path);
    });
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != ShockwaveFlashObjects::CLSID_ShockwaveFlash) return CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() { return ModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() { return WithClassesKey(nullptr, RegisterControl); }

STDAPI DllUnregisterServer() { return WithClassesKey(nullptr, UnregisterControl); }

// regsvr32 /n /i:user registers for the current user only.
STDAPI DllInstall(BOOL install, LPCWSTR scope) {
    return WithClassesKey(scope, install ? RegisterControl : UnregisterControl);
}
