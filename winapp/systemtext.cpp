#include "winapp/systemtext.h"

#include <algorithm>

namespace winapp {

std::wstring SystemText(const std::function<DWORD(wchar_t*, DWORD)>& get) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = get(text.data(), DWORD(text.size()));
        if (n == 0) return {};
        if (n < text.size()) {
            text.resize(n);
            return text;
        }
        // Cut or too small: n is the size needed, or the whole buffer when it was cut.
        if (text.size() >= 0x8000) return {};  // longer than any path Windows has
        text.resize(std::max<size_t>(n + 1, text.size() * 2));
    }
}

std::wstring ModulePath(HMODULE module) {
    return SystemText([module](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
}

std::wstring ProgramPath() { return ModulePath(nullptr); }

std::wstring TemporaryFolder() {
    return SystemText([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
}

std::wstring SystemFolder() {
    return SystemText([](wchar_t* buffer, DWORD size) { return DWORD(GetSystemDirectoryW(buffer, size)); });
}

}  // namespace winapp
