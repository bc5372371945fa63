#include "flashcontrol/registration.h"

#include "flashcontrol/interface/ShockwaveFlashObjects_TLB.h"
#include "winapp/handles.h"

#include <olectl.h>

#include <cwchar>

namespace flashcontrol {

namespace {

const wchar_t kMarker[] = L"OmberlyFlash";  // value under the class key: our DLL's path
const wchar_t kDescription[] = L"Omberly movie player control";

winapp::RegistryKey OpenKey(HKEY parent, const std::wstring& name, REGSAM access) {
    HKEY key = nullptr;
    return winapp::RegistryKey(RegOpenKeyExW(parent, name.c_str(), 0, access, &key) == ERROR_SUCCESS ? key : nullptr);
}

winapp::RegistryKey CreateKey(HKEY parent, const std::wstring& name, LONG& status) {
    HKEY key = nullptr;
    status = RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    return winapp::RegistryKey(status == ERROR_SUCCESS ? key : nullptr);
}

std::wstring ClassKeyName() {
    wchar_t guid[40];
    StringFromGUID2(ShockwaveFlashObjects::CLSID_ShockwaveFlash, guid, 40);
    return std::wstring(L"CLSID\\") + guid;
}

// A string value of any length, or empty when it is missing.
std::wstring ReadString(HKEY key, const wchar_t* subkey, const wchar_t* name) {
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    std::wstring value;
    DWORD size = 0;
    LONG status = RegGetValueW(key, subkey, name, flags, nullptr, nullptr, &size);
    // The value may grow between the two calls: ask again with the new size.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        value.resize(size / sizeof(wchar_t) + 1);
        size = DWORD(value.size() * sizeof(wchar_t));
        status = RegGetValueW(key, subkey, name, flags, nullptr, value.data(), &size);
        if (status == ERROR_SUCCESS) {
            value.resize(wcsnlen(value.c_str(), value.size()));
            return value;
        }
    }
    return {};
}

enum class Owner { None, Ours, Other };

// Ours while the class key carries our marker and names no server but the marker's DLL (a
// registration of ours cut short may name none yet); another server's when it names any other.
// Another server that rewrites InprocServer32 takes the class over even with our marker left.
Owner OwnerOf(HKEY classes, std::wstring* ourPath) {
    const winapp::RegistryKey key = OpenKey(classes, ClassKeyName(), KEY_READ);
    if (!key) return Owner::None;
    const std::wstring marker = ReadString(key.get(), nullptr, kMarker);
    const bool inproc = static_cast<bool>(OpenKey(key.get(), L"InprocServer32", KEY_READ));
    bool otherServer = false;
    for (const wchar_t* server : {L"LocalServer32", L"InprocHandler32"})
        if (OpenKey(key.get(), server, KEY_READ)) otherServer = true;
    if (inproc && _wcsicmp(ReadString(key.get(), L"InprocServer32", nullptr).c_str(), marker.c_str()) != 0)
        otherServer = true;
    if (otherServer) return Owner::Other;
    if (marker.empty()) return Owner::None;
    if (ourPath) *ourPath = marker;
    return Owner::Ours;
}

LONG SetString(HKEY key, const wchar_t* subkey, const wchar_t* name, const std::wstring& value) {
    LONG status = ERROR_SUCCESS;
    const winapp::RegistryKey sub = CreateKey(key, subkey ? subkey : L"", status);
    if (!sub) return status;
    return RegSetValueExW(sub.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

HRESULT RegisterControl(HKEY classes, const std::wstring& path) {
    if (OwnerOf(classes, nullptr) == Owner::Other) return SELFREG_E_CLASS;
    LONG status = ERROR_SUCCESS;
    const winapp::RegistryKey key = CreateKey(classes, ClassKeyName(), status);
    // The marker goes first: a registration cut short is still recognised as ours.
    if (status == ERROR_SUCCESS) status = SetString(key.get(), nullptr, kMarker, path);
    if (status == ERROR_SUCCESS) status = SetString(key.get(), nullptr, nullptr, kDescription);
    if (status == ERROR_SUCCESS) status = SetString(key.get(), L"InprocServer32", nullptr, path);
    if (status == ERROR_SUCCESS) status = SetString(key.get(), L"InprocServer32", L"ThreadingModel", L"Apartment");
    if (status == ERROR_SUCCESS) status = SetString(key.get(), L"Control", nullptr, L"");
    return HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterControl(HKEY classes, const std::wstring& path) {
    std::wstring registered;
    switch (OwnerOf(classes, &registered)) {
    case Owner::None:
        return S_OK;
    case Owner::Other:
        return SELFREG_E_CLASS;
    case Owner::Ours:
        break;
    }
    // Another copy of our DLL registered itself from elsewhere: that one stays too.
    if (_wcsicmp(registered.c_str(), path.c_str()) != 0) return SELFREG_E_CLASS;
    const LONG status = RegDeleteTreeW(classes, ClassKeyName().c_str());
    return HRESULT_FROM_WIN32(status);
}

}  // namespace flashcontrol
