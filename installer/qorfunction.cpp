#include "qorfunction.h"

#include "application.h"
#include "errors.h"
#include "textconv.h"

#include <objbase.h>
#include <shellapi.h>

namespace {

// Any involution of the byte values below 128 would do; XOR with a constant below 128 is
// one, and it keeps printable passwords from standing in the file as typed.
constexpr wchar_t kScrambleMask = 0x35;

// The flag of code 1 to 4 from the table; any other code counts as 1.
UINT PickFlag(int code, const UINT (&flags)[4]) { return code >= 1 && code <= 4 ? flags[code - 1] : flags[0]; }

// Drops the NULs that a buffer sized by the system keeps at its end.
void DropTrailingNuls(std::string& text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
}

} // namespace

UINT AppMessageBoxFlags(int buttons, int icon, int defaultButton) {
    // The codes are not the flag values: button code 3 is MB_YESNO (4), 4 is MB_YESNOCANCEL (3).
    static const UINT kButtons[4] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL};
    static const UINT kIcons[4] = {MB_ICONINFORMATION, MB_ICONQUESTION, MB_ICONERROR, MB_ICONWARNING};
    static const UINT kDefaults[4] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3, MB_DEFBUTTON4};
    return PickFlag(buttons, kButtons) + PickFlag(icon, kIcons) + PickFlag(defaultButton, kDefaults) + MB_TOPMOST;
}

int AppMessageBox(const std::string& text, int buttons, int icon, int defaultButton) {
    auto& application = winapp::Application::Instance();
    return application.ShowMessageBox(text, application.Title(), AppMessageBoxFlags(buttons, icon, defaultButton));
}

std::string AddTrailingBackslash(const std::string& path) {
    // Only the last byte counts, also when it is the second byte of a double-byte character.
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

void DropLastChars(std::string& text, int count) {
    if (count >= 1 && size_t(count) <= text.size()) text.erase(text.size() - size_t(count));
}

std::string GetTempDir() {
    const DWORD size = GetTempPathA(0, nullptr);
    std::string dir(size, '\0');
    if (size) GetTempPathA(size, dir.data());
    DropTrailingNuls(dir);
    return dir;
}

std::string GetWindowsDir() {
    const UINT size = GetWindowsDirectoryA(nullptr, 0);
    std::string dir(size, '\0');
    if (size) GetWindowsDirectoryA(dir.data(), size);
    DropTrailingNuls(dir);
    return AddTrailingBackslash(dir);
}

std::string GetShortPath(const std::string& path) {
    char buffer[260];
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, 259);
    // A short form that does not fit gives its needed size, not a text: no result then.
    return n < 259 ? std::string(buffer, n) : std::string();
}

std::string NewGuidString() {
    GUID guid{}; // stays all zero when no GUID can be made
    CoCreateGuid(&guid);
    LPOLESTR text = nullptr;
    const HRESULT hr = StringFromCLSID(guid, &text);
    if (FAILED(hr)) throw winapp::EOleError(winapp::systemErrorText(DWORD(hr)), hr);
    const std::string result = winapp::WideToAnsi(text);
    CoTaskMemFree(text);
    return result;
}

std::string MakeTempFileName(const std::string& extension) { return GetTempDir() + NewGuidString() + extension; }

void ShellOpen(const std::string& file, const std::string& parameters, int showCommand) {
    const std::string quoted = "\"" + file + "\"";
    ShellExecuteA(nullptr, "open", quoted.c_str(), parameters.c_str(), nullptr, showCommand);
}

void InstallScreenSaverFile(const std::string& path) {
    const std::string commandLine = "rundll32.exe desk.cpl,InstallScreenSaver \"" + GetShortPath(path) + "\"";
    WinExec(commandLine.c_str(), SW_HIDE);
}

std::wstring ScramblePin(const std::wstring& text) {
    std::wstring result = text;
    for (auto& unit : result)
        if (unit < 128) unit = wchar_t(unit ^ kScrambleMask);
    return result;
}
